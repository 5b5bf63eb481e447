#include "cli/session_output.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "app/history_report.h"
#include "app/project_file.h"
#include "cli/cli_text.h"
#include "platform/folders.h"

namespace tess {

SessionWatch::SessionWatch(Workspace& workspace, CliHost& host, std::ostream& err)
    : workspace_(workspace), host_(host), progress_(err, ::isatty(STDERR_FILENO) != 0) {
  workspace_.OnSessionChanged = [this] { progress_.Update(workspace_.Session()); };
  host_.OnInterrupt = [this] { workspace_.AbortButClick(); };
  host_.BeforeMessage = [this] { progress_.BreakLine(); };
}

SessionWatch::~SessionWatch() {
  progress_.Finish();
  workspace_.OnSessionChanged = nullptr;
  host_.OnInterrupt = nullptr;
  host_.BeforeMessage = nullptr;
}

std::string AddedHistoryLines(const HistoryTree& history, int from) {
  std::string lines;
  for (int index = std::max(from, 0); index < history.Count(); ++index) {
    const HistoryNode& node = history.Node(index);
    lines += std::string(2 * node.level, ' ') + EscapeLineBreaks(node.text) + "\n";
  }
  return lines;
}

int StoredHistoryCount(const std::string& projectFile) {
  Project project;
  const LoadResult loaded = LoadProject(projectFile, project, ProjectDefaults());
  return loaded.status.ok() ? project.History.Count() : 0;
}

void PrintSessionOutcome(Workspace& workspace, int historyBefore, const std::string& logFile,
                         std::ostream& out, std::ostream& err) {
  out << AddedHistoryLines(workspace.project().History, historyBefore);
  if (workspace.settings().log_use && !logFile.empty()) out << "Log file: " << logFile << "\n";
  std::string report;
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
    case Workspace::SessionEnd::kRefused:
    case Workspace::SessionEnd::kFailed:
      break;
  }
  return 1;
}

}  // namespace tess
