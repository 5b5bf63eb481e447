/*
 * Parses style files into sections and resolves a style name to its template. LoadStyleFile reads
 * and converts the file's bytes, ParseStyleFile cuts the text into sections through ParseHeader,
 * and FindStyleTemplate looks a name up among those sections. When no section matches, it falls
 * back to the built-in defaults of kStyles, and SplitTemplate cuts the chosen text at "~~".
 */
#include "content/style_file.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kLineStyle = "$line";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineWrapper(std::string_view name) {
  return SameTextNoCase(name, "$Odd-Line") || SameTextNoCase(name, "$Even-Line");
}

// The name of a header line and the text after its "]"; nullopt when line is no header.
struct Header {
  std::string name;
  std::string_view rest;
};

// rest is a view into line, so it lives only as long as the text behind line; ParseStyleFile
// appends it within the same step.
std::optional<Header> ParseHeader(std::string_view line) {
  const size_t open = line.find_first_not_of(" \t");
  if (open == std::string_view::npos || line[open] != '[') return std::nullopt;
  const size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string name = Trim(line.substr(open + 1, close - open - 1));
  if (name.empty()) return std::nullopt;
  return Header{std::move(name), line.substr(close + 1)};
}

// The search stops at the first match, which is how the first of two sections with one name wins.
const TStyleObj* FindSection(const StyleSections& sections, std::string_view name) {
  for (const StyleSection& section : sections) {
    if (SameTextNoCase(section.name, name)) return &section.style;
  }
  return nullptr;
}

}  // namespace

int StyleIndex(std::string_view name) {
  for (size_t i = 0; i < kStyles.size(); ++i) {
    if (SameTextNoCase(kStyles[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool IsStructuralStyle(std::string_view name) { return !name.empty() && name.front() == '$'; }

StyleSections ParseStyleFile(std::string_view text) {
  StyleSections sections;
  for (std::string_view line : TextLines(text)) {
    if (std::optional<Header> header = ParseHeader(line)) {
      sections.push_back({std::move(header->name), {}});
      // A header written with trailing blanks alone adds no line of blanks to the template.
      if (!TrimView(header->rest).empty()) {
        sections.back().style.Template.append(header->rest).append("\r\n");
      }
    } else if (!sections.empty()) {
      sections.back().style.Template.append(line).append("\r\n");
    }
  }
  return sections;
}

StyleSections LoadStyleFile(const std::string& path) {
  if (!FileExists(path)) return {};
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) throw std::system_error(errno, std::generic_category(), "reading " + path);
  std::string text = TextToUtf8(*bytes);
  // The mark is looked for after conversion, so it is compared as UTF-8 bytes.
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  return ParseStyleFile(text);
}

StyleTemplate SplitTemplate(std::string_view templ) {
  const size_t mark = templ.find("~~");
  // Without "~~", e.g. "<HR>" gives opening "<HR>", an empty closing and hides_text, so the
  // covered text is dropped.
  if (mark == std::string_view::npos) return {std::string(templ), {}, true};
  return {std::string(templ.substr(0, mark)), std::string(templ.substr(mark + 2)), false};
}

StyleTemplate FindStyleTemplate(const StyleSections& sections, std::string_view name) {
  const TStyleObj* section = FindSection(sections, name);
  // A wrapper takes its own non-blank section, else the "$line" section. name becomes "$line", so
  // the default lookup below uses that of "$line" too: with no sections, "~~<BR>" gives an empty
  // opening and closing "<BR>".
  if (IsLineWrapper(name)) {
    if (section != nullptr && TrimView(section->Template).empty()) section = nullptr;
    if (section == nullptr) section = FindSection(sections, kLineStyle);
    name = kLineStyle;
  }
  if (section != nullptr) return SplitTemplate(section->Template);
  const int index = StyleIndex(name);
  // An unknown name gives empty parts with hides_text false, so its text is still output.
  if (index < 0) return {};
  return SplitTemplate(kStyles[static_cast<size_t>(index)].default_template);
}

}  // namespace tess
