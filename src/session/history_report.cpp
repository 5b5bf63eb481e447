/*
 * Writes the project's history tree as an HTML page beside the project file, and holds two small
 * commands that change the history and the session count. HistoryReportLines builds the page's
 * lines, and AppendTree walks the tree without recursion. WriteHistoryReport joins the lines with
 * CR LF and writes the file atomically under a name derived from the project file.
 */
#include "session/history_report.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "project/project.h"
#include "util/text_tools.h"

namespace tess {

// Only the last dot of the file name is cut, and a dot in a folder name is ignored: "a.b.mlg"
// gives "Report a.b.html", and "Offer" gives "Report Offer.html".
std::string HistoryReportFileName(std::string_view projectFile) {
  const size_t slash = projectFile.rfind('/');
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = projectFile.substr(name_start);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string file(projectFile.substr(0, name_start));
  file += "Report ";
  file += name;
  file += ".html";
  return file;
}

namespace {

// The opening line of a node at depth (-1 the root, 0 a day, 1 a session, 2 an event);
// empty for deeper nodes, which write nothing.
std::string OpeningLine(int depth, std::string_view text) {
  switch (depth) {
    case -1:
      return "<ul type=\"square\">";
    case 0:
      return "<li><span class=\"bleu\">" + EscapeHtml(text) + "</span><ul type = \"circle\">";
    case 1:
      return "<li>" + EscapeHtml(text) + "<ul type =\"disc\">";
    case 2:
      return "<li>" + EscapeHtml(text);
    default:
      return {};
  }
}

// Each stack entry holds a node index and the next child to visit. The opening line is written on
// a node's first visit, and "</ul>" after its last child for the root, day and session levels.
// Nodes deeper than events are still walked but write nothing.
void AppendTree(const HistoryTree& tree, std::vector<std::string>& lines) {
  // Depth-first without recursion: a history read from a file may be as deep as it is long.
  const int root = tree.TopLevel().front();
  const int root_level = tree.Node(root).level;
  std::vector<std::pair<int, size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    // The reference into the stack is used up, and next_child advanced, before emplace_back, which
    // can move the stack's storage.
    auto& [index, next_child] = stack.back();
    const HistoryNode& node = tree.Node(index);
    // Depth is measured from the root: with the root at level 0, a day node at level 1 has depth
    // 0.
    const int depth = node.level - root_level - 1;
    if (next_child == 0 && depth <= 2) lines.push_back(OpeningLine(depth, node.text));
    if (next_child < node.children.size()) {
      const int child = node.children[next_child++];
      stack.emplace_back(child, 0);
      continue;
    }
    if (depth < 2) lines.push_back("</ul>");
    stack.pop_back();
  }
}

}  // namespace

std::vector<std::string> HistoryReportLines(const HistoryTree& tree, std::string_view programFolder,
                                            std::string_view caption,
                                            std::string_view projectFile) {
  std::vector<std::string> lines;
  if (tree.Empty()) return lines;
  lines.push_back("<html><head>");
  lines.push_back("<link href=\"" + EscapeHtml(programFolder) +
                  "tessaline.css\" rel=\"STYLESHEET\" type=\"text/css\">");
  lines.push_back("</head><body>");
  lines.push_back("<HR width=\"100%\">");
  lines.push_back("<div class=\"header\" align=\"center\">" + EscapeHtml(caption) + " " +
                  EscapeHtml(projectFile) + "</div>");
  lines.push_back("<HR width=\"100%\">");
  AppendTree(tree, lines);
  lines.push_back("</body></html>");
  return lines;
}

FileStatus WriteHistoryReport(const Project& project, const std::string& programFolder,
                              std::string_view caption, std::string& reportFile) {
  reportFile.clear();
  // With an empty history nothing is written and reportFile stays empty.
  if (project.History.Empty()) return FileStatus::Ok();
  std::string page;
  for (const std::string& line :
       HistoryReportLines(project.History, programFolder, caption, project.FileName)) {
    page += line;
    page += "\r\n";
  }
  const std::string file = HistoryReportFileName(project.FileName);
  if (!WriteFileAtomically(file, page)) {
    // errno is saved before building the message, whose calls could change it.
    const int error = errno;
    return FileStatus::Error(FileStatus::kWriteError,
                             "Cannot write " + file + ": " + std::strerror(error));
  }
  reportFile = file;
  return FileStatus::Ok();
}

void DeleteHistoryNode(Project& project, int index) {
  if (index < 0 || index >= project.History.Count()) return;
  project.History.DeleteNode(index);
  // The history counts as changed only when the index was in range and a node was deleted.
  project.HistoryFlags |= kHistoryChanged;
}

void ResetSessionCount(Project& project) { project.Sessions = 0; }

}  // namespace tess
