// What "send" and "run" share around a sending session: the progress line and Ctrl-C while it
// runs, and what they print after it.
#pragma once

#include <iosfwd>
#include <string>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/session_progress.h"
#include "project/history.h"

namespace tess {

// Shows the progress of the workspace's sessions on err and turns Ctrl-C into an abort
// request while it lives. Make it after the workspace, before the session starts.
class SessionWatch : public WorkspaceObserver {
 public:
  SessionWatch(Workspace& workspace, CliHost& host, std::ostream& err);
  ~SessionWatch() override;
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  // Ends the line of a session still shown, before the results are printed.
  void Finish() { progress_.Finish(); }
  void SessionChanged() override { progress_.Update(workspace_.Session()); }

 private:
  Workspace& workspace_;
  CliHost& host_;
  InterruptGuard interrupts_;
  SessionProgress progress_;
};

// The history nodes from index `from` on (those a session added: the tree only appends), one
// per line, indented two spaces per level.
std::string AddedHistoryLines(const HistoryTree& history, int from);

// The number of history nodes of a project file as it is on disk; 0 when it cannot be read.
int StoredHistoryCount(const std::string& projectFile);

// After a session: the history lines it added, "Log file: PATH" when logging is on, and
// "History report: PATH" once the report page of the open project is written.
void PrintSessionOutcome(Workspace& workspace, int historyBefore, const std::string& logFile,
                         std::ostream& out, std::ostream& err);

// The exit status of a session's end: 0 completed, 1 refused or failed, 3 server failure,
// 4 stopped before the end of the list.
int SessionExitCode(Workspace::SessionEnd end);

// The last line printed after a session of projectFile (as the user named it): how it ended,
// how far it got and, when something is left to do, the command that does it. Empty for a
// session refused or failed (its error was shown already).
std::string SessionEndLine(const Workspace& workspace, Workspace::SessionEnd end,
                           const std::string& projectFile);

}  // namespace tess
