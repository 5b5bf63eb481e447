#include "cli/check_command.h"

#include <charconv>
#include <exception>
#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"
#include "session/checklist.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr int kErrorsFound = 1;
constexpr int kFileProblem = 2;
constexpr int kUsage = 64;

struct CheckOptions {
  std::string project;
  std::optional<int32_t> sections;
  std::string output;
};

std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

std::string ParseSections(const std::string& text, std::optional<int32_t>& sections) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > kCheckAllSections) {
    return "--sections takes a number from 0 to 15: " + text;
  }
  sections = value;
  return "";
}

std::string ParseOptions(const std::vector<std::string>& args, CheckOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    std::string problem;
    if (word == "--sections" && has_value) {
      problem = ParseSections(args[++i], options.sections);
    } else if (word == "-o" && has_value) {
      options.output = args[++i];
    } else if (word.starts_with("-") || !options.project.empty()) {
      problem = "unexpected " + word;
    } else {
      options.project = word;
    }
    if (!problem.empty()) return problem;
  }
  return options.project.empty() ? "PROJECT.mlg is missing" : "";
}

// Builds the message as it stands, so that the content section knows its size.
bool BuildForSize(Workspace& workspace, std::ostream& err) {
  try {
    std::vector<std::string> lines;
    workspace.BuildMessage(lines, true, "", nullptr);
    return true;
  } catch (const std::exception& error) {
    err << "tessaline-cli check: the message cannot be built: " << error.what() << "\n";
    return false;
  }
}

void PrintItems(const ChecklistPage& page, std::ostream& out) {
  for (const CheckItem& item : page.Items()) {
    out << LevelName(item.level) << ": " << EscapeLineBreaks(item.text) << "\n";
  }
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CheckOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli check: " << problem << "\n" << CheckUsage();
    return kUsage;
  }
  const std::string project = Absolute(options.project);
  if (!FileExists(project)) {
    err << "tessaline-cli check: no such project: " << options.project << "\n";
    return kFileProblem;
  }
  CliHost host(err);
  Workspace workspace(host);
  // A check looks at the project as it is: no web object is fetched.
  workspace.SetObjectFetcher(nullptr);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return kFileProblem;
  if (options.sections) workspace.settings().check_list = *options.sections;
  if (workspace.settings().check_list == 0) return 0;

  // What the window's file watch would have done by now: a small file is counted.
  workspace.recipients().CheckFileChange();
  const bool built = BuildForSize(workspace, err);
  bool has_errors = false;
  std::string page_html;
  FunctionObserver viewer;
  viewer.showChecklist = [&](const ChecklistPage& page, bool&) {
    PrintItems(page, out);
    has_errors = page.HasErrors();
    page_html = page.Html();
    return int{mrOk};
  };
  viewer.Observe(workspace);
  workspace.RunChecklist(!Trim(workspace.project().HtmlSource).empty());
  if (!options.output.empty() && !WriteFileAtomically(Absolute(options.output), page_html)) {
    err << "tessaline-cli check: cannot write " << options.output << "\n";
    return kFileProblem;
  }
  return has_errors || !built ? kErrorsFound : 0;
}

const char* CheckUsage() {
  return "  tessaline-cli check PROJECT.mlg [--sections N] [-o OUT.html]\n"
         "                                         the pre-send checklist, one line per item\n"
         "                                         (title, info, advice, error); N: 1\n"
         "                                         recipients, 2 content, 4 header, 8 sending,\n"
         "                                         added (default: the settings'); exit 1 when\n"
         "                                         an error is reported\n";
}

}  // namespace tess
