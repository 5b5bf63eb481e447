// Feeds arbitrary bytes to the style-file reader, then, cut in two at the first zero byte (or in
// the middle), as a style file and a text to the converter, and marks a slice of the output as a
// selection would. The sections must keep their order and names, the offsets must follow the
// output, marking must leave only zones that cover something, and valid UTF-8 in must give valid
// UTF-8 out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "content/style_file.h"
#include "content/text_to_html.h"
#include "util/text_encoding.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "style file: %s\n", what);
  std::abort();
}

void CheckSections(const tess::StyleSections& sections) {
  for (const tess::StyleSection& section : sections) {
    if (section.name.empty()) Fail("empty section name");
    if (!section.style.Template.empty() && !section.style.Template.ends_with("\r\n")) {
      Fail("template line without CR LF");
    }
  }
  for (const tess::StyleInfo& info : tess::kStyles) {
    (void)tess::FindStyleTemplate(sections, info.name);
  }
}

void CheckOffsets(const tess::TextToHtml& converter) {
  int64_t end = 0;
  for (const tess::TOffset& offset : converter.Offsets()) {
    if (offset.OutputPos < end || offset.Length < 0) Fail("offsets out of order");
    end = offset.OutputPos + offset.Length;
    if (end > static_cast<int64_t>(converter.Html().size())) Fail("offset past the output");
    if (offset.Length > 0 && (offset.SourceStart < 1 ||
                              offset.SourceStart > static_cast<int64_t>(converter.Text().size()))) {
      Fail("piece outside the text");
    }
  }
}

void CheckZones(const tess::TextToHtml& converter) {
  for (const tess::TZone& zone : converter.Zones()) {
    if (zone.Length < 1 || zone.Start < 1 ||
        zone.Last() > static_cast<int>(converter.Text().size())) {
      Fail("zone outside the text");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckSections(tess::ParseStyleFile(bytes));

  size_t cut = bytes.find('\0');
  if (cut == std::string_view::npos) cut = size / 2;
  const std::string_view style = bytes.substr(0, cut);
  const std::string_view text = bytes.substr(cut < size ? cut + 1 : size);

  tess::TextToHtml converter;
  converter.SetText(std::string(text), {"desabonn", "", "ne plus recevoir"});
  converter.SetSections(tess::ParseStyleFile(style));
  converter.Generate();
  CheckZones(converter);
  CheckOffsets(converter);

  const int64_t html_size = static_cast<int64_t>(converter.Html().size());
  const int64_t first = size > 0 ? data[0] * html_size / 256 : 0;
  const int64_t length = size > 1 ? data[1] % 64 + 1 : 1;
  const std::string_view name = tess::kStyles[size > 2 ? data[2] % tess::kStyles.size() : 5].name;
  converter.MarkPassage(first, size > 3 && data[3] % 2 ? -1 : first + length - 1, length, name);
  converter.MarkPassage(first, -1, length, tess::kNoStyle);
  CheckZones(converter);
  CheckOffsets(converter);
  if (tess::IsValidUtf8(style) && tess::IsValidUtf8(text) && !tess::IsValidUtf8(converter.Html())) {
    Fail("a UTF-8 character cut by markup");
  }
  converter.RemoveAllStyles();
  if (converter.HasStyleZones()) Fail("style zone left after removing all");
  return 0;
}
