/*
 * Converts HTML to plain text by passing each item of THTMLPARSER's OnHtmlItem callback to a
 * TextRenderer, then joining the lines it collected. The renderer keeps the current line, the
 * finished lines, and flags for a pending space, PRE, and skipped SCRIPT or TITLE content. Take
 * sends text runs either to white-space collapsing or to PRE handling, and sends tags to line
 * breaks, cell tabs and block boundaries. Text runs are decoded by DecodeTextEntities. Text() is
 * called once, after the last item: it closes the open line, applies ReduceEmptyLines and drops
 * the empty lines at the end.
 */
#include "content/html_to_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "content/html_parser.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// DecodeTextEntities replaces this with a plain space after decoding, so it catches both a
// no-break space written literally and one produced by an entity.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

struct NamedCharacter {
  std::string_view name;
  char32_t code;
};

// Names that pages use often and DecodeEntities leaves alone.
constexpr std::array<NamedCharacter, 12> kTypographicNames = {{
    {"apos", 0x27},
    {"lsquo", 0x2018},
    {"rsquo", 0x2019},
    {"ldquo", 0x201C},
    {"rdquo", 0x201D},
    {"ndash", 0x2013},
    {"mdash", 0x2014},
    {"hellip", 0x2026},
    {"euro", 0x20AC},
    {"bull", 0x2022},
    {"trade", 0x2122},
    {"thinsp", 0x2009},
}};

// Elements that begin and end a line of their own.
constexpr auto kBlockNames = std::to_array<std::string_view>({
    "address", "article", "aside", "blockquote", "body",       "caption", "center", "dd",   "dir",
    "div",     "dl",      "dt",    "fieldset",   "figcaption", "figure",  "footer", "form", "h1",
    "h2",      "h3",      "h4",    "h5",         "h6",         "header",  "hr",     "li",   "main",
    "menu",    "nav",     "ol",    "p",          "pre",        "section", "table",  "tr",   "ul",
});

// Blocks that a browser sets apart with a margin: an empty line before and after.
constexpr auto kParagraphNames = std::to_array<std::string_view>({
    "blockquote",
    "dl",
    "figure",
    "h1",
    "h2",
    "h3",
    "h4",
    "h5",
    "h6",
    "menu",
    "ol",
    "p",
    "pre",
    "table",
    "ul",
});

// The comparison is exact and case-sensitive; callers pass names already lowered by TagNameOf.
template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::optional<char32_t> NumericReference(std::string_view digits) {
  int base = 10;
  // A leading "x" or "X" selects hex, so "x41" and "65" both give 0x41.
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  // Zero, values beyond the Unicode range and surrogate halves are refused, like a bare "x",
  // trailing non-digits or a uint32 overflow. DecodeTextEntities then keeps the "&" as written.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(code);
}

// The decoded text of entity ("&name;"), or nullopt when it is not one this reading knows.
std::optional<std::string> DecodeEntity(std::string_view entity) {
  // entity includes "&" and ";", so one byte is cut from each end: "&amp;" gives "amp".
  const std::string_view name = entity.substr(1, entity.size() - 2);
  std::string out;
  if (!name.empty() && name[0] == '#') {
    const std::optional<char32_t> code = NumericReference(name.substr(1));
    if (!code) return std::nullopt;
    AppendUtf8(out, *code);
    return out;
  }
  for (const NamedCharacter& named : kTypographicNames) {
    if (named.name != name) continue;
    AppendUtf8(out, named.code);
    return out;
  }
  out = DecodeEntities(entity);
  // An output equal to its input means DecodeEntities did not know the name.
  if (out == entity) return std::nullopt;
  return out;
}

// The tag name of a Tag or EndTag token's text, in lower case ("/P class=x" gives "p").
std::string TagNameOf(std::string_view tagText) {
  if (!tagText.empty() && tagText[0] == '/') tagText.remove_prefix(1);
  size_t end = 0;
  while (end < tagText.size() && !IsBlank(tagText[end]) && tagText[end] != '/') ++end;
  return LowerAscii(tagText.substr(0, end));
}

// Collects the lines of the rendered page token by token.
class TextRenderer {
 public:
  void Take(const THTMLITEM& item) {
    if (skipping_script_) {
      // Only the token's raw text is searched, so everything the parser made of a script body is
      // dropped, up to and including the token that holds the closing tag.
      if (FindNoCase(item.Html, "</script") != std::string::npos) skipping_script_ = false;
      return;
    }
    if (skipping_title_) {
      if (item.ItemType == THTMLItemType::EndTag && TagNameOf(item.Text) == "title") {
        skipping_title_ = false;
      }
      return;
    }
    switch (item.ItemType) {
      case THTMLItemType::Text:
        TakeText(item.Html);
        break;
      case THTMLItemType::Tag:
      case THTMLItemType::EndTag:
        // The blanks go first so that they count before the tag may end the line.
        TakeLeadingBlanks(item.Html);
        TakeTag(item);
        break;
      default:  // comments and style sheets show nothing
        TakeLeadingBlanks(item.Html);
        break;
    }
  }

  std::string Text() {
    EndLine();
    std::vector<std::string> lines = ReduceEmptyLines(lines_);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "\r\n";
      text += lines[i];
    }
    return text;
  }

 private:
  void TakeTag(const THTMLITEM& item) {
    const bool closing = item.ItemType == THTMLItemType::EndTag;
    const std::string name = TagNameOf(item.Text);
    if (name == "br") {
      BreakLine();
    } else if (name == "script") {
      // A self-closed "<script .../>" has no body, so skipping is not started.
      skipping_script_ = !closing && FindNoCase(item.Html, "/>") == std::string::npos;
    } else if (name == "title") {
      skipping_title_ = !closing;
    } else if (name == "td" || name == "th") {
      // The first cell starts on an empty line, because TR is a block, so it gets no tab:
      // "<tr><td>a<td>b" gives "a\tb". Clearing pending_space_ keeps a space from following the
      // tab.
      if (!closing && !line_.empty()) Append("\t");
      pending_space_ = false;
    } else if (IsOneOf(name, kBlockNames)) {
      EndLine();
      // Both the opening and the closing tag add an empty line, and doubles are collapsed later.
      // "<p>a</p><p>b</p>" collects "", "a", "", "", "b", "", which Text() turns into
      // "a\r\n\r\nb".
      if (IsOneOf(name, kParagraphNames)) lines_.emplace_back();
      if (name == "pre") {
        inside_pre_ = !closing;
        // pre_start_ lets TakePreText drop the line break that follows <PRE>.
        pre_start_ = !closing;
      }
    }
  }

  // White space standing before a tag belongs to the tag's token; it still separates words.
  void TakeLeadingBlanks(std::string_view html) {
    const size_t open = html.find('<');
    // When there is no "<", npos keeps the whole text.
    const std::string_view blanks = html.substr(0, open);
    if (blanks.empty()) return;
    if (inside_pre_) {
      TakePreText(blanks);
    } else {
      pending_space_ = true;
    }
  }

  // Leading blanks only set pending_space_, inner runs become one space, and a trailing space is
  // deferred as pending so that a line end can drop it. " a  b " gives a pending space, then "a
  // b", then another pending space.
  void TakeText(std::string_view raw) {
    if (inside_pre_) {
      TakePreText(raw);
      return;
    }
    std::string collapsed;
    for (char c : raw) {
      if (IsBlank(c)) {
        if (collapsed.empty()) {
          pending_space_ = true;
        } else if (collapsed.back() != ' ') {
          collapsed += ' ';
        }
      } else {
        collapsed += c;
      }
    }
    const bool trailing_space = !collapsed.empty() && collapsed.back() == ' ';
    if (trailing_space) collapsed.pop_back();
    // Decoding comes after collapsing, so spaces produced by entities are kept as written.
    if (!collapsed.empty()) Append(DecodeTextEntities(collapsed));
    if (trailing_space) pending_space_ = true;
  }

  // Inside PRE every line break of the source is one of the page.
  void TakePreText(std::string_view raw) {
    if (pre_start_) {
      // A line break right after <PRE> is not shown.
      if (raw.starts_with("\r\n")) raw.remove_prefix(2);
      if (raw.starts_with("\n")) raw.remove_prefix(1);
      // Any first run inside PRE clears pre_start_, including blanks passed on by
      // TakeLeadingBlanks.
      pre_start_ = false;
    }
    size_t at = 0;
    while (true) {
      // Each LF finishes a line with BreakLine, and a CR before it is dropped. The text after the
      // last LF stays in line_ for the next run.
      const size_t feed = raw.find('\n', at);
      std::string_view piece =
          raw.substr(at, feed == std::string_view::npos ? raw.npos : feed - at);
      if (piece.ends_with('\r')) piece.remove_suffix(1);
      line_ += DecodeTextEntities(piece);
      if (feed == std::string_view::npos) break;
      BreakLine();
      at = feed + 1;
    }
  }

  void Append(std::string_view text) {
    // A pending space is written only between content, never at the start of a line or after a
    // cell tab.
    if (pending_space_ && !line_.empty() && line_.back() != ' ' && line_.back() != '\t') {
      line_ += ' ';
    }
    pending_space_ = false;
    line_ += text;
  }

  // BR: the line ends even when it is empty.
  void BreakLine() {
    while (!line_.empty() && (line_.back() == ' ' || line_.back() == '\t')) line_.pop_back();
    lines_.push_back(std::move(line_));
    // Clearing after the move leaves line_ in a known empty state.
    line_.clear();
    pending_space_ = false;
  }

  // A block: a new line unless the current one is still empty.
  void EndLine() {
    // A line holding only blanks is discarded, so blocks that meet add no line of their own.
    if (Trim(line_).empty()) {
      line_.clear();
      pending_space_ = false;
      return;
    }
    BreakLine();
  }

  std::vector<std::string> lines_;
  std::string line_;
  bool pending_space_ = false;
  bool inside_pre_ = false;
  bool pre_start_ = false;
  bool skipping_script_ = false;
  bool skipping_title_ = false;
};

}  // namespace

std::string DecodeTextEntities(std::string_view text) {
  // The ";" is looked for only within 12 bytes of the "&", the "&" included. A longer candidate is
  // not decoded, and neither is a "&" without a near ";". Such an "&" is copied, and scanning
  // resumes right after it.
  constexpr size_t kLongestEntity = 12;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, amp - at));
    const size_t semicolon = text.substr(amp, kLongestEntity).find(';');
    std::optional<std::string> decoded;
    if (semicolon != std::string_view::npos)
      decoded = DecodeEntity(text.substr(amp, semicolon + 1));
    if (decoded) {
      out += *decoded;
      // Scanning resumes after the ";", so "&amp;lt;" gives "&lt;" and is not decoded again.
      at = amp + semicolon + 1;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  return ReplaceAll(out, kNoBreakSpace, " ");
}

std::vector<std::string> ReduceEmptyLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  bool previous_empty = false;
  for (const std::string& line : lines) {
    const bool empty = Trim(line).empty();
    if (empty && previous_empty) continue;
    // Blank lines are stored as "", so a run of blanks never survives as a line.
    kept.push_back(empty ? std::string() : line);
    previous_empty = empty;
  }
  // Doubles are already gone, so at most one leading empty line is left here.
  if (!kept.empty() && kept.front().empty()) kept.erase(kept.begin());
  return kept;
}

std::string HtmlToText(std::string_view html) {
  TextRenderer renderer;
  THTMLPARSER parser;
  parser.OnHtmlItem = [&renderer](THTMLPARSER& sender, THTMLITEM& item) {
    renderer.Take(item);
    sender.Items.clear();  // never read: a large page is not held twice
  };
  parser.Parse(html);
  return renderer.Text();
}

}  // namespace tess
