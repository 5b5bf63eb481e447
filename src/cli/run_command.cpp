#include "cli/run_command.h"

#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/session_output.h"
#include "platform/files.h"
#include "session/batch_file.h"

namespace tess {

namespace {

int BatchExitCode(const Workspace::BatchOutcome& batch) {
  if (!batch.ran || !batch.projectLoaded || !batch.recipientsFound) return kExitFailed;
  return SessionExitCode(batch.worstSession);
}

int RunBatch(const std::string& name, std::ostream& out, std::ostream& err) {
  // Start resolves a relative name against the program folder; the shell's is meant here.
  const std::string file = Absolute(name);
  const std::optional<BatchPlan> plan = FileExists(file) ? ReadBatchFile(file) : std::nullopt;
  if (!plan) {
    err << "tessaline-cli run: no such batch file: " << name << "\n";
    return kExitFailed;
  }
  // The workspace opens the batch's project itself: what its history held before comes from
  // the file.
  const int history_before = StoredHistoryCount(plan->project);

  CliHost host(err);
  Workspace workspace(host);
  {
    SessionWatch watch(workspace, host, err);
    // The outcome is taken while the batch's project is still the open one: at its quit,
    // which closes the window, or else right after the batch, before Start opens the last
    // project.
    bool printed = false;
    auto print_outcome = [&] {
      watch.Finish();
      const Workspace::BatchOutcome& batch = workspace.LastBatch();
      // A project that could not be opened was reported by the workspace itself.
      if (printed || !batch.projectLoaded) return;
      printed = true;
      if (!batch.recipientsFound) {
        const std::string recipients =
            plan->recipients.empty() ? batch.projectRecipients : plan->recipients;
        err << "tessaline-cli run: the recipients file "
            << (recipients.empty() ? "is not set" : recipients + " does not exist")
            << ": no action was run\n";
        return;
      }
      const std::string log = plan->log.empty() ? workspace.settings().log_file : plan->log;
      PrintSessionOutcome(workspace, history_before, log, out, err);
      if (batch.sessionsRun > 0)
        out << SessionEndLine(workspace, batch.worstSession, plan->project);
    };
    FunctionObserver batch_watch;
    batch_watch.onCloseRequested = print_outcome;
    // A batch that quits is left to Start, which then opens no other project.
    if (!plan->quit) {
      batch_watch.runBatchFile = [&](const std::string& path) {
        workspace.RunBatch(path);
        print_outcome();
        return true;
      };
    }
    batch_watch.Observe(workspace);
    workspace.Start({file});
    // A batch that stopped before its quit (no recipients file) was not printed yet; the
    // outcome then says only why it stopped.
    if (!workspace.LastBatch().recipientsFound) print_outcome();
  }
  return BatchExitCode(workspace.LastBatch());
}

}  // namespace

void DefineRunCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "run",
      "Runs a batch file (Project=, Recipients=, Log=, Resume=, Actions=Test;Send N;Quit) as the "
      "program does when started with it; prints the history lines added, the log file and the "
      "history report.");
  std::string& file = tree.Keep<std::string>();
  AddArgument(command, "FILE.sbb", file, "the batch file");
  tree.SetAction(command, [&tree, &file] { return RunBatch(file, tree.out, tree.err); });
}

}  // namespace tess
