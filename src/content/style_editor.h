// The style editor's file logic: one style file of the text-to-HTML converter opened as 11
// pages of lines, one page per style in the order of kStyles, and written back on "Valider".
// The window (TStyleForm) puts each page in a multi-line editor and takes it back before
// saving.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "content/style_file.h"

namespace tess {

using StylePageLines = std::vector<std::string>;
inline constexpr size_t kStylePageCount = 11;
using StylePages = std::array<StylePageLines, kStylePageCount>;

// The pages read from the text of a style file: a header line ("[" as its first non-blank
// character, then a non-empty name and "]") naming one of the styles, in any case, starts
// that style's page, with the text after "]" as its first line; other lines go to the
// current page as written. Lines before the first header and under a header of another
// name are dropped.
StylePages StylePagesOf(std::string_view fileText);

// The text of a style file holding the pages: for each style, in table order, whose page has
// more than blanks and line breaks, "[" + the style's name + "]" and the page's lines, each
// line ended by CR LF. No page with content gives the empty text.
std::string StyleFileTextOf(const StylePages& pages);

class StyleEditor {
 public:
  // Takes the style file at path: creates its folder when missing (a failure shows later, when
  // saving), then loads it; a missing file gives 11 empty pages. False, with no path kept, when
  // the file exists but cannot be read: saving the empty pages would then wipe it.
  bool Open(const std::string& path);

  // qsStyleEditCaption's text, a space and the style's name (the file name without ".sty").
  std::string Title(std::string_view captionText) const;

  // Replaces the file by the pages (StyleFileTextOf), through a temporary file beside it so that
  // a failed save leaves the previous file whole. False when no file is open or writing fails.
  bool Save() const;

  const std::string& path() const { return path_; }
  StylePages& pages() { return pages_; }
  const StylePages& pages() const { return pages_; }

 private:
  std::string path_;
  StylePages pages_;
};

}  // namespace tess
