// Style files of the text-to-HTML converter (".sty") and the templates they hold.
//
// A style file gives, for each named style, an HTML template in which "~~" stands for the text
// the style is applied to. The file is a list of sections:
//
//   [title]
//   <H3>~~</H3>
//
// A header line is one whose first non-blank character is "["; its name is the text up to the
// first "]" after it, trimmed, and must not be empty (otherwise the line is not a header). The
// template of a section is every line up to the next header, each followed by CR LF; text after
// the "]" of the header (when it is not blank) is its first line, taken as written. Lines before
// the first header are ignored. Names compare without regard to ASCII case, and when a name
// occurs twice the first section wins. Files are read as UTF-8, or as Windows-1252 when they
// are not valid UTF-8; a leading byte-order mark is dropped.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// One of the named styles: its name, the language key of its caption and the template used
// when the loaded file has no section of that name.
struct StyleInfo {
  std::string_view name;
  std::string_view hint_key;
  std::string_view default_template;
};

// The named styles in their fixed order (menus, the style editor's pages, new style files).
// Names beginning with "$" are structural: "$page" wraps the document, "$Odd-Line" and
// "$Even-Line" each output line, "$Rule" replaces ruler lines. The others are text styles.
inline constexpr std::array<StyleInfo, 11> kStyles = {{
    {"$page", "qshbPage", R"(<HTML><HEAD></HEAD><BODY BGCOLOR="white">~~</BODY></HTML>)"},
    {"$line", "qshbLine", "~~<BR>"},
    {"$Odd-Line", "qshbOddLine", ""},
    {"$Even-Line", "qshbEvenLine", ""},
    {"$Rule", "qshbRule", "<HR>"},
    {"title", "qshbTitle", "<H3>~~</H3>"},
    {"Subtitle", "qshbSubtitle", "<H4>~~</H4>"},
    {"Highlight", "qshbHighlight", "<B>~~</B>"},
    {"Signature", "qshbSignature", "<B>~~</B>"},
    {"Post-scriptum", "qshbPostscriptum", "<I>~~</I>"},
    {"Unsubscribe", "qshbUnsubscribe", R"(<hr><span style="font-size:x-small">~~</span>)"},
}};

// Index in kStyles of the style named name (ASCII case ignored), -1 when none.
int StyleIndex(std::string_view name);
// A structural style ("$page", "$line"...): its name begins with "$".
bool IsStructuralStyle(std::string_view name);

// One loaded section of a style file.
struct TStyleObj {
  std::string Template;
};

struct StyleSection {
  std::string name;
  TStyleObj style;
};

// The sections of a style file, in file order (duplicates kept; the first of a name wins).
using StyleSections = std::vector<StyleSection>;

// Reads the sections from the text of a style file. Any bytes are accepted.
StyleSections ParseStyleFile(std::string_view text);
// Reads the style file at path. A missing file is not an error: it gives no sections, so every
// template comes from the built-in defaults. A file that exists but cannot be read throws
// std::system_error.
StyleSections LoadStyleFile(const std::string& path);

// A template cut at its first "~~": the markup before and after the text. A template without
// "~~" is all opening part and hides the text it is applied to.
struct StyleTemplate {
  std::string opening;
  std::string closing;
  bool hides_text = false;
};

StyleTemplate SplitTemplate(std::string_view templ);

// The template of a style name: the first section of that name; for "$Odd-Line" and
// "$Even-Line" without a section of their own, the "$line" section; then the built-in default
// (the odd and even lines falling back to the default of "$line"). A name that is none of these
// is unknown: empty opening and closing parts, and its text is shown.
// A blank "$Odd-Line" or "$Even-Line" section (a new style file holds an empty line there)
// counts as no section: taken literally it would drop the line breaks of every line.
StyleTemplate FindStyleTemplate(const StyleSections& sections, std::string_view name);

}  // namespace tess
