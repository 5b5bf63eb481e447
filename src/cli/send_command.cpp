#include "cli/send_command.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/session_output.h"
#include "platform/files.h"
#include "platform/settings_tree.h"

namespace tess {

namespace {

constexpr int kNotLoaded = 1;
constexpr int kUsage = 64;

struct SendOptions {
  std::string project;
  std::string recipients;
  std::string log;
  std::optional<int32_t> limit;
  std::optional<int32_t> testCount;
  bool resume = false;
  std::string resumeAfter;  // empty with resume: the project's saved address
  bool listUncertain = false;
  bool retryUncertain = false;
};

std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

// The value of an option taking a number in [low, high], or "" and the problem.
std::string ParseNumber(const std::string& option, const std::string& text, int32_t low,
                        int32_t high, std::optional<int32_t>& number) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
           ": " + text;
  }
  number = value;
  return "";
}

std::string ParseOptions(const std::vector<std::string>& args, SendOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    std::string problem;
    if (word == "--recipients" && has_value) {
      options.recipients = args[++i];
    } else if (word == "--log" && has_value) {
      options.log = args[++i];
    } else if (word == "--limit" && has_value) {
      problem = ParseNumber(word, args[++i], 0, 100000, options.limit);
    } else if (word == "--test-count" && has_value) {
      problem = ParseNumber(word, args[++i], 1, 10, options.testCount);
    } else if (word == "--uncertain") {
      options.listUncertain = true;
    } else if (word == "--retry-uncertain") {
      options.retryUncertain = true;
    } else if (word == "--resume") {
      options.resume = true;
      // The address is optional: a following option is not one.
      if (has_value && !args[i + 1].starts_with("--")) options.resumeAfter = args[++i];
    } else if (word.starts_with("-") || !options.project.empty()) {
      problem = "unexpected " + word;
    } else {
      options.project = word;
    }
    if (!problem.empty()) return problem;
  }
  if (options.resume && options.testCount) return "--resume and --test-count exclude each other";
  const int choices = int{options.resume} + int{options.testCount.has_value()} +
                      int{options.listUncertain} + int{options.retryUncertain};
  if ((options.listUncertain || options.retryUncertain) && choices > 1) {
    return "--uncertain and --retry-uncertain go alone (no --resume nor --test-count)";
  }
  return options.project.empty() ? "PROJECT.mlg is missing" : "";
}

// The sending page's choice, exactly one of its four buttons.
void ApplyChoice(const SendOptions& options, Workspace& workspace) {
  TSettings& settings = workspace.settings();
  settings.test1 = false;
  settings.test2 = options.testCount.has_value();
  settings.resume = options.resume;
  settings.send = !settings.test2 && !settings.resume;
  if (options.testCount) settings.test_count = *options.testCount;
  if (!options.resumeAfter.empty()) workspace.project().ResumeAddress = options.resumeAfter;
  if (options.limit) settings.max_count = *options.limit;
  if (!options.log.empty()) settings.log_file = Absolute(options.log);
}

}  // namespace

int RunSendCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SendOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli send: " << problem << "\n" << SendUsage();
    return kUsage;
  }
  const std::string project = Absolute(options.project);
  if (!FileExists(project)) {
    err << "tessaline-cli send: no such project: " << options.project << "\n";
    return kNotLoaded;
  }
  const std::string recipients = Absolute(options.recipients);
  if (!recipients.empty() && !FileExists(recipients)) {
    err << "tessaline-cli send: no such recipients file: " << options.recipients << "\n";
    return kNotLoaded;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return kNotLoaded;
  if (!recipients.empty()) {
    workspace.recipients().SetRecipientsFile(recipients, false, -1, -1);
    workspace.SetDirtyProject();
  }
  if (options.listUncertain) {
    for (const std::string& address : workspace.project().Uncertain) out << address << "\n";
    return 0;
  }
  if (options.retryUncertain && workspace.project().Uncertain.empty()) {
    err << "tessaline-cli send: the project holds no uncertain delivery to send again\n";
    return 0;
  }
  ApplyChoice(options, workspace);
  if (options.resume && workspace.project().ResumeAddress.empty()) {
    err << "tessaline-cli send: the project holds no address to resume after: give one with "
           "--resume ADDRESS\n";
    return kNotLoaded;
  }

  const int history_before = workspace.project().History.Count();
  Workspace::SessionEnd end;
  {
    SessionWatch watch(workspace, host, err);
    end = options.retryUncertain ? workspace.RetryUncertain(workspace.settings().log_file)
                                 : workspace.StartSend();
  }
  // The resume point moved and the sent counter grew: both must outlive this run. The other
  // settings stay as the user left them: the options of this command are for this run only.
  workspace.SaveCurrentProject();
  workspace.settings().WriteSentCount(CurrentUserSettings());
  PrintSessionOutcome(workspace, history_before, workspace.settings().log_file, out, err);
  out << SessionEndLine(workspace, end, options.project);
  return SessionExitCode(end);
}

const char* SendUsage() {
  return "  tessaline-cli send PROJECT.mlg [--recipients FILE] [--limit N] [--resume [ADDR]]\n"
         "        [--log FILE] [--test-count N]\n"
         "                                         a sending session: the whole file, at most\n"
         "                                         N messages (0 = all), after ADDR (or the\n"
         "                                         project's resume point), or a test on the\n"
         "                                         first N (1-10) addresses; prints the\n"
         "                                         history lines added, the log file, the\n"
         "                                         history report and how far it got; Ctrl-C\n"
         "                                         or SIGTERM stops after the message under\n"
         "                                         way (exit 4), and --resume goes on from there\n"
         "  tessaline-cli send PROJECT.mlg --uncertain\n"
         "                                         the addresses whose delivery is uncertain\n"
         "                                         (connection lost after the message was\n"
         "                                         sent), one per line; never re-sent unless\n"
         "  tessaline-cli send PROJECT.mlg --retry-uncertain [--log FILE]\n"
         "                                         sends them again, on purpose\n";
}

}  // namespace tess
