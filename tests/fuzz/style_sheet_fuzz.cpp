// Feeds arbitrary bytes to the style-sheet reader. Whatever it reads, writing it with ToText
// and reading that again must give the same rules and declarations, and writing those gives
// the same text once more.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/html_style.h"

namespace {

bool SameRules(const tess::THTMLSTYLELIST& a, const tess::THTMLSTYLELIST& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (a.Selector(i) != b.Selector(i)) return false;
    const tess::THTMLSTYLE& x = *a.Style(i);
    const tess::THTMLSTYLE& y = *b.Style(i);
    if (x.Count() != y.Count()) return false;
    for (int j = 0; j < x.Count(); ++j) {
      if (x.Strings(j) != y.Strings(j)) return false;
    }
  }
  return true;
}

void Fail(const char* what) {
  std::fprintf(stderr, "style sheet: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tess::THTMLSTYLELIST sheet(text);
  for (int i = 0; i < sheet.Count(); ++i) {
    if (sheet.Selector(i).empty()) Fail("empty selector kept");
    const tess::THTMLSTYLE* style = sheet.Style(i);
    if (style == nullptr) Fail("rule without declarations");
    for (int j = 0; j < style->Count(); ++j) {
      if (style->Strings(j).empty()) Fail("empty declaration kept");
      (void)style->Values(style->Names(j));
    }
  }
  if (sheet.Style(sheet.Count()) != nullptr) Fail("style past the end");

  const std::string written = sheet.ToText();
  const tess::THTMLSTYLELIST reread(written);
  if (!SameRules(sheet, reread)) Fail("ToText does not read back the same");
  if (reread.ToText() != written) Fail("ToText is not stable");
  return 0;
}
