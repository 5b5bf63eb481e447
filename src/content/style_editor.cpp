/*
 * Reads and writes a style file divided into pages by "[name]" header lines, one page per entry of
 * kStyles. StylePagesOf strips a UTF-8 BOM, converts the text with TextToUtf8, and adds each line
 * to the page named by the header above it. Lines before any header, or under a name StyleIndex
 * does not know, are dropped. StyleFileTextOf writes the pages in kStyles order and skips pages
 * without a non-blank line. StyleEditor::Open sets path_ only after a successful read, and Save
 * writes nothing while path_ is empty.
 */
#include "content/style_editor.h"

#include <optional>

#include "platform/files.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// pages[i] and kStyles[i] must name the same style, in both reading and writing.
static_assert(std::size(kStyles) == kStylePageCount);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct StyleHeader {
  std::string_view name;
  std::string_view rest;  // the text after "]"
};

// "  [ Body ]x" gives name "Body" and rest "x". A blank name is not a header, so a line such as
// "[]" is page content.
std::optional<StyleHeader> HeaderOf(std::string_view line) {
  const size_t open = line.find_first_not_of(" \t");
  if (open == std::string_view::npos || line[open] != '[') return std::nullopt;
  const size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(open + 1, close - open - 1);
  while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  return StyleHeader{name, line.substr(close + 1)};
}

bool HasContent(const StylePageLines& lines) {
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t\r\n") != std::string::npos) return true;
  }
  return false;
}

std::string_view WithoutBom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

std::string StyleNameOf(const std::string& path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  // "dot > 0" keeps a name that begins with its only dot, such as ".style", whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

StylePages StylePagesOf(std::string_view fileText) {
  StylePages pages;
  const std::string text = TextToUtf8(WithoutBom(fileText));
  StylePageLines* current = nullptr;
  for (std::string_view line : TextLines(text)) {
    if (const auto header = HeaderOf(line)) {
      const int page = StyleIndex(header->name);
      // An unknown name sets current to null, so its lines are dropped until the next known
      // header.
      current = page < 0 ? nullptr : &pages[static_cast<size_t>(page)];
      // Text after "]" on a header line becomes the page's first line.
      if (current && !header->rest.empty()) current->emplace_back(header->rest);
    } else if (current) {
      current->emplace_back(line);
    }
  }
  return pages;
}

std::string StyleFileTextOf(const StylePages& pages) {
  std::string text;
  for (size_t i = 0; i < kStylePageCount; ++i) {
    if (!HasContent(pages[i])) continue;
    text += "[" + std::string(kStyles[i].name) + "]\r\n";
    for (const std::string& line : pages[i]) text += line + "\r\n";
  }
  return text;
}

bool StyleEditor::Open(const std::string& path) {
  path_.clear();
  // Clearing first means a failed read leaves no path, so a later Save returns false.
  pages_ = {};
  // The folder is created even when the file is missing; a missing file is not an error and opens
  // with empty pages.
  CreateFolders(FolderOf(path));
  if (FileExists(path)) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return false;
    pages_ = StylePagesOf(*bytes);
  }
  path_ = path;
  return true;
}

std::string StyleEditor::Title(std::string_view captionText) const {
  return std::string(captionText) + " " + StyleNameOf(path_);
}

bool StyleEditor::Save() const {
  return !path_.empty() && WriteFileAtomically(path_, StyleFileTextOf(pages_));
}

}  // namespace tess
