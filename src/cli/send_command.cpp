/*
 * Defines the "send" subcommand. DefineSendCommand binds the command line to a SendOptions kept by
 * the command tree, and the action runs Send. Send rejects conflicting choices, checks that the
 * files exist, opens the project in a new Workspace and may swap its recipients file. It then
 * either lists the uncertain deliveries, or turns the options into the sending page's settings and
 * runs one session under a SessionWatch. Afterwards it saves the project and the sent counter,
 * prints the outcome with the session_output helpers and maps the session's end to the exit code.
 */
#include "cli/send_command.h"

#include <cstdint>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/session_output.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tess {

namespace {

// The values the options write into. It lives in the command tree (Keep), so the references handed
// to the option parser stay valid until the action runs.
struct SendOptions {
  std::string project;
  std::string recipients;
  std::string log;
  int32_t limit = -1;       // -1: that of the settings
  int32_t testCount = 0;    // 0: no test
  std::string resumeAfter;  // empty with resume: the project's saved address
  bool listUncertain = false;
  bool retryUncertain = false;
  // Set when the options are defined and read by Resume(). The option's count is used because
  // "--resume" given without a value leaves resumeAfter empty, so resumeAfter alone cannot tell
  // whether the option was given.
  const CLI::Option* resume = nullptr;
  bool Resume() const { return resume->count() > 0; }
};

// The choices that cannot go together; "" when they can.
std::string ChoiceProblem(const SendOptions& options) {
  if (options.Resume() && options.testCount > 0)
    return "--resume and --test-count exclude each other";
  // Counts the four choices given. For example, --uncertain with --retry-uncertain gives 2 and is
  // refused below. --resume with --test-count has already been answered by its own message above.
  const int choices = int{options.Resume()} + int{options.testCount > 0} +
                      int{options.listUncertain} + int{options.retryUncertain};
  if ((options.listUncertain || options.retryUncertain) && choices > 1) {
    return "--uncertain and --retry-uncertain go alone (no --resume nor --test-count)";
  }
  return "";
}

// The sending page's choice, exactly one of its four buttons.
void ApplyChoice(const SendOptions& options, Workspace& workspace) {
  // Exactly one of test2, resume and send ends up true: test2 when a test count is given, resume
  // when --resume is, send otherwise. Since --uncertain and --retry-uncertain go alone, a retry
  // always runs with send set.
  TSettings& settings = workspace.settings();
  settings.test1 = false;
  settings.test2 = options.testCount > 0;
  settings.resume = options.Resume();
  settings.send = !settings.test2 && !settings.resume;
  if (options.testCount > 0) settings.test_count = options.testCount;
  // An empty value keeps the resume address already stored in the project, which is checked after
  // this call.
  if (!options.resumeAfter.empty()) workspace.project().ResumeAddress = options.resumeAfter;
  // The default of -1 leaves the settings' max_count as it is; 0 is passed on.
  if (options.limit >= 0) settings.max_count = options.limit;
  if (!options.log.empty()) settings.log_file = Absolute(options.log);
}

int Send(const SendOptions& options, std::ostream& out, std::ostream& err) {
  // A conflict is thrown as a UsageError for the command tree to report, not returned as an exit
  // code.
  if (std::string problem = ChoiceProblem(options); !problem.empty()) throw UsageError(problem);
  const std::string project = Absolute(options.project);
  if (!FileExists(project)) {
    err << "tessaline-cli send: no such project: " << options.project << "\n";
    return kExitFailed;
  }
  // An empty result skips the existence check and keeps the project's own recipients file.
  const std::string recipients = Absolute(options.recipients);
  if (!recipients.empty() && !FileExists(recipients)) {
    err << "tessaline-cli send: no such recipients file: " << options.recipients << "\n";
    return kExitFailed;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  // A project that fails to open gives exit 1, and nothing is written to err here.
  if (!workspace.OpenProjectFile(project)) return kExitFailed;
  if (!recipients.empty()) {
    // Done after the project is opened, so that the given file replaces the project's own. The
    // project is then marked as changed.
    workspace.recipients().SetRecipientsFile(recipients, false, -1, -1);
    workspace.SetDirtyProject();
  }
  // Taken before ApplyChoice, so listing changes no setting and nothing is saved on this path.
  if (options.listUncertain) {
    for (const std::string& address : workspace.project().Uncertain) out << address << "\n";
    return kExitDone;
  }
  if (options.retryUncertain && workspace.project().Uncertain.empty()) {
    err << "tessaline-cli send: the project holds no uncertain delivery to send again\n";
    return kExitDone;
  }
  ApplyChoice(options, workspace);
  // Checked after ApplyChoice, because --resume ADDRESS has just set the address there.
  if (options.Resume() && workspace.project().ResumeAddress.empty()) {
    err << "tessaline-cli send: the project holds no address to resume after: give one with "
           "--resume ADDRESS\n";
    return kExitFailed;
  }

  // The count before the session; AddedHistoryLines prints every node from this index on.
  const int history_before = workspace.project().History.Count();
  Workspace::SessionEnd end;
  {
    // Scoped so that the watch's destructor ends the progress line and unhooks Ctrl-C before the
    // outcome is printed.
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

}  // namespace

void DefineSendCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "send",
      "A sending session of a project: the whole list, at most N messages, after an address, "
      "or a test on the first addresses; its progress on standard error, then the history lines "
      "added, the log file, the history report and how far it got. Ctrl-C, SIGTERM or SIGHUP "
      "stops after the message under way (exit 4), and --resume goes on from there; a second "
      "Ctrl-C quits at once. --uncertain lists the addresses whose delivery is uncertain "
      "(connection lost after the message was sent), never sent again unless "
      "--retry-uncertain.");
  SendOptions& options = tree.Keep<SendOptions>();
  AddArgument(command, "PROJECT.mlg", options.project, "the project");
  AddValue(command, "--recipients", options.recipients, "FILE",
           "send to this recipients file instead of the project's");
  AddValue(command, "--limit", options.limit, "N", "at most N messages (0: all)")
      ->check(NumberIn(0, 100000));
  // expected(0, 1) lets --resume stand without a value. The returned option is kept so that
  // Resume() can read its count.
  options.resume = AddValue(command, "--resume", options.resumeAfter, "ADDR",
                            "go on after ADDR, or after the project's resume point")
                       ->expected(0, 1);
  AddValue(command, "--log", options.log, "FILE", "the log file of this session");
  AddValue(command, "--test-count", options.testCount, "N",
           "a test on the first N addresses (1 to 10)")
      ->check(NumberIn(1, 10));
  AddFlag(command, "--uncertain", options.listUncertain,
          "list the uncertain deliveries, one per line, and send nothing");
  AddFlag(command, "--retry-uncertain", options.retryUncertain,
          "send the uncertain deliveries again, on purpose");
  tree.SetAction(command, [&tree, &options] { return Send(options, tree.out, tree.err); });
}

}  // namespace tess
