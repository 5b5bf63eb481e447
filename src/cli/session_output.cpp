/*
 * Holds the helpers that "send" and "run" share around a session. SessionWatch observes the
 * workspace for the progress line and wires the CliHost callbacks: Ctrl-C becomes an abort
 * request, and any host message first breaks the progress line. Its destructor finishes the line
 * and unhooks both callbacks. After the session, PrintSessionOutcome prints what the history
 * gained, the log file and the report path. SessionExitCode and SessionEndLine map the SessionEnd
 * to a status and a closing line.
 */
#include "cli/session_output.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "platform/folders.h"
#include "project/project_file.h"
#include "session/history_report.h"
#include "util/text_tools.h"

namespace tess {

SessionWatch::SessionWatch(Workspace& workspace, CliHost& host, std::ostream& err)
    : workspace_(workspace), host_(host), progress_(err, ::isatty(STDERR_FILENO) != 0) {
  Observe(workspace_);
  host_.OnInterrupt = [this] { workspace_.RequestAbort(); };
  host_.BeforeMessage = [this] { progress_.BreakLine(); };
}

SessionWatch::~SessionWatch() {
  progress_.Finish();
  // Both callbacks capture this watch, so they are cleared before it goes away.
  host_.OnInterrupt = nullptr;
  host_.BeforeMessage = nullptr;
}

std::string AddedHistoryLines(const HistoryTree& history, int from) {
  std::string lines;
  // A negative from counts as 0; a from at or past Count() gives an empty string.
  for (int index = std::max(from, 0); index < history.Count(); ++index) {
    const HistoryNode& node = history.Node(index);
    // A node at level 2 is indented four spaces; line breaks in its text are escaped, so each node
    // stays on one line.
    lines += std::string(2 * node.level, ' ') + EscapeLineBreaks(node.text) + "\n";
  }
  return lines;
}

int StoredHistoryCount(const std::string& projectFile) {
  Project project;
  const LoadResult loaded = LoadProject(projectFile, project, ProjectDefaults());
  // A project that cannot be loaded counts as having no history, so every node present after the
  // session is printed as added.
  return loaded.status.ok() ? project.History.Count() : 0;
}

void PrintSessionOutcome(Workspace& workspace, int historyBefore, const std::string& logFile,
                         std::ostream& out, std::ostream& err) {
  out << AddedHistoryLines(workspace.project().History, historyBefore);
  if (workspace.settings().log_use && !logFile.empty()) out << "Log file: " << logFile << "\n";
  std::string report;
  // An empty report path with a successful status prints nothing.
  const FileStatus written = WriteHistoryReport(workspace.project(), AppFolder(),
                                                workspace.Lookup("qsHtmlReport"), report);
  if (!written.ok()) {
    err << "tessaline-cli: the history report could not be written: " << written.message << "\n";
  } else if (!report.empty()) {
    out << "History report: " << report << "\n";
  }
}

int SessionExitCode(Workspace::SessionEnd end) {
  switch (end) {
    case Workspace::SessionEnd::kCompleted:
      return 0;
    case Workspace::SessionEnd::kServerFailed:
      return 3;
    case Workspace::SessionEnd::kStopped:
      return 4;
    case Workspace::SessionEnd::kRefused:
    case Workspace::SessionEnd::kFailed:
      break;
  }
  // kRefused and kFailed reach this return, as does any value the switch does not name.
  return 1;
}

std::string SessionEndLine(const Workspace& workspace, Workspace::SessionEnd end,
                           const std::string& projectFile) {
  const Workspace::SessionCounters& n = workspace.Session().Counts;
  const std::string command = "tessaline-cli send " + projectFile;
  std::string line;
  switch (end) {
    case Workspace::SessionEnd::kRefused:
    case Workspace::SessionEnd::kFailed:
      return "";
    case Workspace::SessionEnd::kCompleted:
      // Every line read was a double and nothing was handled. For example, doubles 5 gives "Done:
      // nothing sent: every address (5) had already been sent this project."
      if (n.doubles > 0 && n.handled == 0) {
        line = "Done: nothing sent: every address (" + std::to_string(n.doubles) +
               ") had already been sent this project.";
      } else {
        line = "Done: " + std::to_string(n.processed) + " lines read, " + std::to_string(n.sent) +
               " sent, " + std::to_string(n.errors) + " errors.";
      }
      break;
    case Workspace::SessionEnd::kStopped:
    case Workspace::SessionEnd::kServerFailed:
      // The same sentence serves both ends; only the opening word differs. It ends with the
      // --resume command to go on.
      line = std::string(end == Workspace::SessionEnd::kStopped ? "Stopped"
                                                                : "Stopped by a server failure") +
             " after " + std::to_string(n.processed) + " of " +
             std::to_string(workspace.Session().ProgressMax) + " lines: " + std::to_string(n.sent) +
             " sent. To go on: " + command + " --resume";
      break;
  }
  // These notes follow a completed or stopped line only; refused and failed sessions have already
  // returned an empty string.
  if (n.uncertain > 0) {
    line += " " + std::to_string(n.uncertain) + (n.uncertain == 1 ? " delivery" : " deliveries") +
            " uncertain (never re-sent): " + command + " --uncertain lists them.";
  }
  if (n.deferred > 0) {
    line += " " + std::to_string(n.deferred) + (n.deferred == 1 ? " address" : " addresses") +
            " deferred by the server: the next send tries them first.";
  }
  return line + "\n";
}

}  // namespace tess
