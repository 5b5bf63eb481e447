// Feeds arbitrary bytes to THTMLPARSER. Every byte must land in the Html of exactly one token
// (the few that no token claims wait in Current(): white space, then at most one "<"); a
// callback sees the same tokens that Items keeps; a memory stream cut in 1,024-byte blocks and a
// text fed in two keep-state calls cut the same way; and a rebuilt known tag whose values need
// no escaping reads back as the same tag.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/html_parser.h"

namespace {

using tess::THTMLITEM;
using tess::THTMLItemType;
using tess::THTMLPARSER;
using tess::THTMLTag;

void Check(bool condition) {
  if (!condition) abort();
}

std::string Concatenated(const THTMLPARSER& parser) {
  std::string out;
  for (const THTMLITEM& item : parser.Items) out += item.Html;
  return out + parser.Current().Html;
}

bool IsUnclaimed(std::string_view rest) {
  if (!rest.empty() && rest.back() == '<') rest.remove_suffix(1);
  return rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool RebuildsCleanly(const THTMLITEM& item) {
  for (const tess::TTAGPARAM& param : item.Params.Params()) {
    if (param.Value.find_first_of("\"&>") != std::string::npos) return false;
  }
  return true;
}

void CheckRebuild(const THTMLITEM& item) {
  THTMLITEM copy = item.Clone();
  copy.Rebuild();
  if (item.ItemType != THTMLItemType::Tag) {
    Check(copy.Html == item.Html);
    return;
  }
  if (item.TagId == THTMLTag::UNKNOWN || !RebuildsCleanly(item)) return;
  THTMLPARSER again;
  Check(again.Parse(copy.Html));
  Check(again.Items.size() == 1);
  Check(again.Items[0].ItemType == THTMLItemType::Tag);
  Check(again.Items[0].TagId == item.TagId);
  Check(again.Items[0].Params == item.Params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  THTMLPARSER parser;
  size_t seen = 0;
  parser.OnHtmlItem = [&seen](THTMLPARSER& sender, THTMLITEM& item) {
    Check(seen < sender.Items.size() && item == sender.Items[seen]);
    ++seen;
    sender.OutputText += item.Html;
  };
  bool parsed = parser.Parse(input);
  Check(parsed == !input.empty());
  Check(seen == parser.Items.size());
  Check(Concatenated(parser) == input);
  Check(IsUnclaimed(parser.Current().Html));
  Check(parser.OutputText + parser.Current().Html == input);
  for (const THTMLITEM& item : parser.Items) {
    Check(!item.Html.empty());
    Check(item.Params.Count() == 0 ||
          (item.ItemType == THTMLItemType::Tag && item.TagId != THTMLTag::UNKNOWN));
    CheckRebuild(item);
  }

  THTMLPARSER streamed;
  Check(streamed.ParseStream(input));
  Check(streamed.Items == parser.Items);

  // Two calls: the first flushes its unfinished token, but no byte may be lost or doubled.
  if (size > 1) {
    THTMLPARSER split;
    size_t cut = data[0] % size;
    if (cut == 0) cut = 1;
    split.Parse(input.substr(0, cut));
    split.Parse(input.substr(cut), true);
    Check(Concatenated(split) == input);
  }
  return 0;
}
