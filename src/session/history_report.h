// The history report: the project's history tree written as an HTML page beside the project
// file ("Historique Html"), and the other commands of the session page that act on the history
// and its counters.
//
// Page, one line each, CR LF after every line:
//   <html><head>
//   <link href="<program folder>tessaline.css" rel="STYLESHEET" type="text/css">
//   </head><body>
//   <HR width="100%">
//   <div class="header" align="center"><caption> <project file></div>
//   <HR width="100%">
//   the tree, as nested lists (below)
//   </body></html>
// The tree walk starts at the root (the first top-level node), whose own text is not written:
// the root gives <ul type="square">, a day node <li><span class="bleu">text</span><ul type =
// "circle">, a session node <li>text<ul type ="disc">, an event <li>text. The root, day and
// session nodes close their list with </ul> after their children; list items stay open.
// Nodes below the events write nothing. Every text and path is escaped: an address or subject
// holding "<" or "&" stays text in the user's browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "project/history.h"

namespace tess {

struct Project;

// The folder of projectFile + "Report " + its name without the extension + ".html":
// "/mail/Offer.mlg" gives "/mail/Report Offer.html".
std::string HistoryReportFileName(std::string_view projectFile);

// The page's lines (without line ends). programFolder ends with "/"; caption is the text of
// "qsHtmlReport". An empty tree gives no lines.
std::vector<std::string> HistoryReportLines(const HistoryTree& tree, std::string_view programFolder,
                                            std::string_view caption, std::string_view projectFile);

// Writes the report of the project's history as HistoryReportFileName(project.FileName),
// replacing an existing file (atomically: a failure keeps the previous one), and sets
// reportFile to it. With an empty history nothing is written, reportFile is cleared and the
// result is ok. A file that cannot be written gives kWriteError with the system's text.
FileStatus WriteHistoryReport(const Project& project, const std::string& programFolder,
                              std::string_view caption, std::string& reportFile);

// "&Supprimer" of the history's menu: deletes the node and everything under it (see
// HistoryTree::DeleteNode) and counts the history as changed, so that it is saved again.
void DeleteHistoryNode(Project& project, int index);

// "Remise à zéro": the project's session count back to 0; the caller shows the counters again.
void ResetSessionCount(Project& project);

}  // namespace tess
