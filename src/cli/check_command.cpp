/*
 * Runs the pre-send checklist of a project and prints its items. Check opens the project in a
 * Workspace with no object fetcher, may override the settings' section mask, lets the recipients
 * file be counted, builds the message once so its size is known and then runs the checklist. A
 * FunctionObserver's showChecklist callback stands in for the window: it prints each item and
 * keeps the page's error state and HTML for the exit code and the -o file.
 */
#include "cli/check_command.h"

#include <cstdint>
#include <exception>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "session/checklist.h"
#include "util/text_tools.h"

namespace tess {

namespace {

struct CheckOptions {
  std::string project;
  // Any value from 0 up replaces the settings' mask for this run only; the default -1 keeps it.
  int32_t sections = -1;  // -1: those of the settings
  std::string output;
};

// Builds the message as it stands, so that the content section knows its size.
bool BuildForSize(Workspace& workspace, std::ostream& err) {
  try {
    std::vector<std::string> lines;
    // The lines are thrown away; only the side effect on the content section matters here.
    workspace.content().BuildMessage(lines, true, "", nullptr);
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

int Check(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  const std::string project = Absolute(options.project);
  if (!FileExists(project)) {
    err << "tessaline-cli check: no such project: " << options.project << "\n";
    return kExitFileError;
  }
  CliHost host(err);
  Workspace workspace(host);
  // A check looks at the project as it is: no web object is fetched.
  workspace.content().SetObjectFetcher(nullptr);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return kExitFileError;
  if (options.sections >= 0) workspace.settings().check_list = options.sections;
  // A mask of 0 ends here with success, before anything is built, and no -o file is written.
  if (workspace.settings().check_list == 0) return kExitDone;

  // What the window's file watch would have done by now: a small file is counted.
  workspace.recipients().CheckFileChange();
  // A failed build is noted rather than fatal: the checklist still runs, and the exit becomes
  // kExitFailed.
  const bool built = BuildForSize(workspace, err);
  bool has_errors = false;
  std::string page_html;
  FunctionObserver viewer;
  // has_errors and page_html are set only here, so they stay false and "" if RunChecklist never
  // shows a page; answering mrOk closes the page as the OK button would.
  viewer.showChecklist = [&](const ChecklistPage& page, bool&) {
    PrintItems(page, out);
    has_errors = page.HasErrors();
    page_html = page.Html();
    return int{mrOk};
  };
  viewer.Observe(workspace);
  // The argument tells RunChecklist whether the project has HTML source other than blanks.
  workspace.RunChecklist(!Trim(workspace.project().HtmlSource).empty());
  // The page is written even when it reports errors; those still decide the exit code below.
  if (!options.output.empty() && !WriteFileAtomically(Absolute(options.output), page_html)) {
    err << "tessaline-cli check: cannot write " << options.output << "\n";
    return kExitFileError;
  }
  return has_errors || !built ? kExitFailed : kExitDone;
}

}  // namespace

void DefineCheckCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "check",
                               "The pre-send checklist of a project, one line per item: title, "
                               "info, advice or error, then the text; exit 1 when an error is "
                               "reported.");
  CheckOptions& options = tree.Keep<CheckOptions>();
  AddArgument(command, "PROJECT.mlg", options.project, "the project");
  AddValue(command, "--sections", options.sections, "N",
           "the sections to check, added: 1 recipients, 2 content, 4 header, 8 sending; 0 "
           "checks nothing (default: those of the settings)")
      ->check(NumberIn(0, kCheckAllSections));
  AddValue(command, "-o", options.output, "OUT.html", "also write the checklist page to OUT.html");
  tree.SetAction(command, [&tree, &options] { return Check(options, tree.out, tree.err); });
}

}  // namespace tess
