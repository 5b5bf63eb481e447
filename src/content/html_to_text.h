// The plain text of an HTML page, as a reader sees it on screen: what the text version of a
// message becomes when the HTML version is imported from a file or the web.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The page as text, lines ended by CR LF (none after the last line):
//   - white space collapses to one space, except inside PRE where lines and spaces stay;
//   - BR ends the line; block elements (P, DIV, LI, TR, headings, HTML5 sections...) start a
//     new line, and paragraphs, headings, lists, tables, quotations and PRE stand between
//     empty lines; cells of a table row are separated by a tab;
//   - entities are decoded (DecodeEntities, plus numeric references and the common
//     typographic names); a no-break space becomes a plain space;
//   - scripts, style sheets, comments and the title are dropped;
//   - trailing blanks of each line go, then ReduceEmptyLines, and the empty lines at the end.
std::string HtmlToText(std::string_view html);

// The text version's rule for the empty lines of a converted page: every empty line that
// follows another empty line is removed, then a leading empty line. A line of blanks counts
// as empty.
std::vector<std::string> ReduceEmptyLines(const std::vector<std::string>& lines);

// Decodes the entities of a text run in one pass, so that a decoded "&" never starts another
// entity: numeric references ("&#233;", "&#xE9;"), the names DecodeEntities knows, and
// "&apos;", quotes, dashes, "&hellip;", "&euro;", "&bull;", "&trade;". Anything else stays as
// written.
std::string DecodeTextEntities(std::string_view text);

}  // namespace tess
