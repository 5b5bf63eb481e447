/*
 * Runs the deduplication of a recipients file through a Workspace: the file and project are
 * checked, the environment loaded, and the file made the recipients file of the opened or a new
 * project. The run can be aborted with Ctrl-C, and DedupHost sends its progress lines to out. A
 * report page and the apply follow only when asked, and the apply saves the project only when one
 * was given.
 */
#include "cli/dedup_command.h"

#include <cstdint>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/deduplication.h"

namespace tess {

namespace {

struct DedupOptions {
  std::string file;
  std::string project;
  std::string report;
  // Only a value of 0 or more replaces the settings' dedup flags; --options is checked to 0..255,
  // so -1 can only mean it was not given.
  int32_t options = -1;  // -1: those of the settings
  bool apply = false;
};

// The window's memo on standard output; message boxes and notices on standard error.
class DedupHost : public CliHost {
 public:
  DedupHost(std::ostream& out, std::ostream& err) : CliHost(err), out_(out) {}
  void ProgressLine(const std::string& line) override { out_ << line << "\n"; }

 private:
  std::ostream& out_;
};

// Opens the project or starts an untitled one, then makes file its recipients file.
bool LoadRecipients(Workspace& workspace, const DedupOptions& options, std::ostream& err) {
  if (!options.project.empty()) {
    const std::string project = Absolute(options.project);
    if (!FileExists(project)) {
      err << "tessaline-cli dedup: no such project: " << options.project << "\n";
      return false;
    }
    // A project that exists but fails to open gives false without a message of its own here.
    if (!workspace.OpenProjectFile(project)) return false;
  } else {
    workspace.NewProject();
  }
  workspace.recipients().SetRecipientsFile(Absolute(options.file), false, -1, -1);
  return true;
}

int Apply(Workspace& workspace, const DedupOptions& options, std::ostream& out) {
  // Read after any --options override, so the bit given on the command line decides whether a new
  // file is written.
  const bool new_file = workspace.settings().dedup_flags & kDedupNewFile;
  switch (workspace.lists().DedupApply(new_file)) {
    case ListTools::DedupApplied::kWritten:
      out << "target: " << workspace.lists().DedupTarget() << "\n";
      break;
    case ListTools::DedupApplied::kFailed:
      return kExitFailed;
    default:
      break;  // nothing dropped, or nothing left: the lines said so
  }
  // Without --project the untitled project is left unsaved; a failed save turns a written result
  // into exit 1.
  if (!options.project.empty() && !workspace.SaveCurrentProject()) return kExitFailed;
  return kExitDone;
}

int Dedup(const DedupOptions& options, std::ostream& out, std::ostream& err) {
  // Checked before any workspace is built, so a wrong path costs no environment load.
  if (!FileExists(Absolute(options.file))) {
    err << "tessaline-cli dedup: no such file: " << options.file << "\n";
    return kExitFailed;
  }
  DedupHost host(out, err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  if (!LoadRecipients(workspace, options, err)) return kExitFailed;
  // Set after the environment and project are loaded, so nothing loaded afterwards replaces it.
  if (options.options >= 0) workspace.settings().dedup_flags = options.options;

  // The guard covers the run: a first Ctrl-C calls OnInterrupt, which aborts the workspace's list
  // operation.
  InterruptGuard guard;
  host.OnInterrupt = [&workspace] { workspace.lists().AbortOperation(); };
  host.InterruptText =
      "Interrupted: stopping after the line under way (Ctrl-C again to quit at once)";
  if (!workspace.lists().DedupRun()) {
    // Only an empty file or one without an Email column gets a message of its own here; any other
    // failure of the run gives exit 1 without one.
    if (!workspace.recipients().HasEmailField() || FileSize(Absolute(options.file)) == 0) {
      err << "tessaline-cli dedup: " << options.file << " is empty or has no Email column\n";
    }
    return kExitFailed;
  }
  if (!options.report.empty()) {
    const std::string report = Absolute(options.report);
    const std::string html = workspace.lists().DedupResult().ReportHtml(
        [&workspace](std::string_view key) { return workspace.Lookup(key); }, AppFolder());
    // The report's folder is created first, so a report path in a folder that does not exist yet
    // still works.
    if (!CreateFolders(FolderOf(report)) || !WriteFileAtomically(report, html)) {
      err << "tessaline-cli dedup: cannot write the report " << options.report << "\n";
      return kExitFailed;
    }
    out << "report: " << report << "\n";
  }
  return options.apply ? Apply(workspace, options, out) : kExitDone;
}

}  // namespace

void DefineDedupCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "dedup",
      "Removes the repeated addresses of a recipients file, as the recipients file of P.mlg or "
      "of a new project, and prints the counts; --apply writes the result and prints its name.");
  DedupOptions& options = tree.Keep<DedupOptions>();
  AddArgument(command, "FILE", options.file, "the recipients file");
  AddValue(command, "--options", options.options, "BYTE",
           "added: 1 write a new file, 2 drop invalid addresses, 8 count the domains, 16 list "
           "the rejected, 32 drop blacklisted addresses (default: those of the settings)")
      ->check(NumberIn(0, 255));
  AddValue(command, "--report", options.report, "OUT.html", "write the report page to OUT.html");
  AddFlag(command, "--apply", options.apply, "write the result and print its name");
  AddValue(command, "--project", options.project, "P.mlg",
           "the project whose recipients file FILE becomes (saved after --apply)");
  // The action reads the kept options by reference when it runs, after the parse has filled them.
  tree.SetAction(command, [&tree, &options] { return Dedup(options, tree.out, tree.err); });
}

}  // namespace tess
