#include "content/html_parser.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/files.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::array<std::string_view, 7> kItemTypeNames = {"Tag",     "EndTag", "Text", "Space",
                                                            "Comment", "Break",  "Style"};

constexpr std::array<std::string_view, 87> kTagNames = {
    "HTML",     "BODY",       "HEAD",    "TITLE",  "BASE",    "META",   "STYLE",    "LINK",
    "ADDRESS",  "BLOCKQUOTE", "DIV",     "SPAN",   "P",       "H1",     "H2",       "H3",
    "H4",       "H5",         "H6",      "PRE",    "XMP",     "DIR",    "DL",       "DT",
    "DD",       "MENU",       "OL",      "UL",     "LI",      "B",      "BASEFONT", "BIG",
    "BLINK",    "CITE",       "I",       "CODE",   "EM",      "FONT",   "KBD",      "PLAINTEXT",
    "S",        "SMALL",      "STRIKE",  "STRONG", "SUB",     "SUP",    "TT",       "U",
    "VAR",      "A",          "IMG",     "AREA",   "MAP",     "TABLE",  "CAPTION",  "TD",
    "TR",       "TH",         "FORM",    "INPUT",  "SELECT",  "OPTION", "TEXTAREA", "ISINDEX",
    "FRAME",    "FRAMESET",   "NOFRAME", "IFRAME", "LAYER",   "ILAYER", "NOLAYER",  "SCRIPT",
    "NOSCRIPT", "SERVER",     "BR",      "CENTER", "HR",      "NOBR",   "WBR",      "APPLET",
    "PARAM",    "EMBED",      "NOEMBED", "OBJECT", "BGSOUND", "SBVAR",  "UNKNOWN"};
static_assert(kTagNames.size() == static_cast<size_t>(THTMLTag::UNKNOWN) + 1);
static_assert(static_cast<int>(THTMLTag::A) == 49 && static_cast<int>(THTMLTag::BGSOUND) == 84);
constexpr size_t kLongestTagName = 10;  // "BLOCKQUOTE"

struct Entity {
  std::string_view name;
  unsigned code;
};

// Order matters only to readers: a name is matched up to its ";", so at most one row fits.
constexpr std::array<Entity, 100> kEntities = {{
    {"quot", 34},    {"amp", 38},     {"lt", 60},      {"gt", 62},      {"nbsp", 160},
    {"iexcl", 161},  {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167},   {"uml", 168},    {"copy", 169},   {"ordf", 170},
    {"laquo", 171},  {"not", 172},    {"shy", 173},    {"reg", 174},    {"macr", 175},
    {"deg", 176},    {"plusmn", 177}, {"sup2", 178},   {"sup3", 179},   {"acute", 180},
    {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},  {"sup1", 185},
    {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195},
    {"Auml", 196},   {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200},
    {"Eacute", 201}, {"Ecirc", 202},  {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205},
    {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209}, {"Ograve", 210},
    {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},   {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225},
    {"acirc", 226},  {"atilde", 227}, {"auml", 228},   {"aring", 229},  {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},  {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"iuml", 239},   {"eth", 240},
    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},  {"otilde", 245},
    {"ouml", 246},   {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251},  {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
}};
constexpr size_t kShortestEntityName = 2;
constexpr size_t kLongestEntityName = 6;

// The rows of each name length, so a lookup compares a few names of the right length only.
const std::array<std::vector<uint8_t>, kLongestTagName + 1>& TagsByLength() {
  static const auto* const rows = [] {
    auto* built = new std::array<std::vector<uint8_t>, kLongestTagName + 1>;
    for (size_t i = 0; i + 1 < kTagNames.size(); ++i) {
      (*built)[kTagNames[i].size()].push_back(static_cast<uint8_t>(i));
    }
    return built;
  }();
  return *rows;
}

const std::unordered_map<std::string_view, unsigned>& EntitiesByName() {
  static const auto* const map = [] {
    auto* built = new std::unordered_map<std::string_view, unsigned>;
    for (const Entity& entity : kEntities) built->emplace(entity.name, entity.code);
    return built;
  }();
  return *map;
}

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The entity whose "&name;" starts at text[amp], as the code of its character; 0 when none.
// Names hold no ";", so only the text up to the first ";" can be a name.
unsigned EntityAt(std::string_view text, size_t amp, size_t& length) {
  size_t last = std::min(text.size(), amp + 2 + kLongestEntityName);
  for (size_t i = amp + 1 + kShortestEntityName; i < last; ++i) {
    if (text[i] != ';') continue;
    auto found = EntitiesByName().find(text.substr(amp + 1, i - amp - 1));
    if (found == EntitiesByName().end()) return 0;
    length = i - amp + 1;
    return found->second;
  }
  return 0;
}

// Decodes in place: every replacement is shorter than what it replaces, so writing never
// overtakes reading. A name holding a control byte matches no entity either before or after that
// byte's replacement, which lets both steps share one pass.
void DecodeInPlace(std::string& text) {
  size_t write = 0;
  for (size_t read = 0; read < text.size();) {
    char c = text[read];
    // Codes 0 to 19 become a space, as runs of white space do in text; other choices would leave
    // control characters in values that end up in attributes and headers.
    if (static_cast<unsigned char>(c) < 20) {
      text[write++] = ' ';
      ++read;
      continue;
    }
    size_t length = 0;
    unsigned code = c == '&' ? EntityAt(text, read, length) : 0;
    if (code == 0) {
      text[write++] = c;
      ++read;
      continue;
    }
    if (code < 0x80) {
      text[write++] = static_cast<char>(code);
    } else {
      text[write++] = static_cast<char>(0xC0 | (code >> 6));
      text[write++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    read += length;
  }
  text.resize(write);
}

enum class ParamPhase { Name, AfterName, Value };

// Reads one parameter from tag[pos...], leaving pos after the last byte it used. Every call uses
// at least one byte, so a tag's parameters are read in one walk over its text. Bytes kept for the
// name or the value are appended by runs: a run ends at the first byte that is not kept.
void ReadParam(std::string_view tag, size_t& pos, std::string& name, std::string& value) {
  constexpr size_t kNone = std::string_view::npos;
  name.clear();
  value.clear();
  ParamPhase phase = ParamPhase::Name;
  char quote = 0;
  size_t run = kNone;
  std::string* target = &name;
  auto flush = [&](size_t end) {
    if (run == kNone) return;
    target->append(tag.data() + run, end - run);
    run = kNone;
  };
  auto keep = [&](std::string& to, size_t at) {
    if (run != kNone) return;
    run = at;
    target = &to;
  };
  while (pos < tag.size()) {
    size_t at = pos++;
    char c = tag[at];
    if (c == '\n' || c == '\r') {
      flush(at);
      continue;
    }
    bool blank = c == ' ' || c == '\t';
    switch (phase) {
      case ParamPhase::Name:
        if (blank) {
          flush(at);
          if (!name.empty()) phase = ParamPhase::AfterName;
        } else if (c == '=') {
          flush(at);
          phase = ParamPhase::Value;
        } else {
          keep(name, at);
        }
        break;
      case ParamPhase::AfterName:
        if (c == '=') {
          phase = ParamPhase::Value;
        } else if (!blank) {
          // A parameter without a value, followed by another: the first one is lost.
          name.clear();
          keep(name, at);
          phase = ParamPhase::Name;
        }
        break;
      case ParamPhase::Value:
        if (quote != 0) {
          if (c == quote) {
            flush(at);
            return;
          }
          keep(value, at);
        } else if (blank) {
          flush(at);
          if (!value.empty()) return;
        } else if (c == '"' || c == '\'') {
          flush(at);
          quote = c;
        } else {
          keep(value, at);
        }
        break;
    }
  }
  flush(pos);
}

}  // namespace

std::string_view ItemTypeName(THTMLItemType type) {
  size_t index = static_cast<size_t>(type);
  return index < kItemTypeNames.size() ? kItemTypeNames[index] : std::string_view("Unknown");
}

std::string_view TagName(THTMLTag tag) {
  size_t index = static_cast<size_t>(tag);
  return index < kTagNames.size() ? kTagNames[index] : kTagNames.back();
}

THTMLTag LookupTag(std::string_view name) {
  if (name.empty() || name.size() > kLongestTagName) return THTMLTag::UNKNOWN;
  char upper[kLongestTagName];
  for (size_t i = 0; i < name.size(); ++i) upper[i] = UpperAscii(name[i]);
  for (uint8_t row : TagsByLength()[name.size()]) {
    const char* candidate = kTagNames[row].data();
    if (candidate[0] == upper[0] && std::memcmp(candidate, upper, name.size()) == 0) {
      return static_cast<THTMLTag>(row);
    }
  }
  return THTMLTag::UNKNOWN;
}

std::string DecodeEntities(std::string_view text) {
  std::string decoded(text);
  DecodeInPlace(decoded);
  return decoded;
}

// TTAGPARAMLIST

std::vector<TTAGPARAM>::iterator TTAGPARAMLIST::Find(std::string_view name) {
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    if (SameTextNoCase(it->Name, name)) return it;
  }
  return params_.end();
}

std::vector<TTAGPARAM>::const_iterator TTAGPARAMLIST::Find(std::string_view name) const {
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    if (SameTextNoCase(it->Name, name)) return it;
  }
  return params_.end();
}

void TTAGPARAMLIST::AddParam(std::string_view name, std::string_view value) {
  params_.push_back({std::string(name), std::string(value)});
}

void TTAGPARAMLIST::SetParam(std::string_view name, std::string_view value) {
  auto found = Find(name);
  if (found != params_.end()) found->Value = value;
}

void TTAGPARAMLIST::DeleteParam(std::string_view name) {
  auto found = Find(name);
  if (found != params_.end()) params_.erase(found);
}

std::string TTAGPARAMLIST::GetParam(std::string_view name) const {
  auto found = Find(name);
  return found != params_.end() ? found->Value : std::string();
}

bool TTAGPARAMLIST::HasParam(std::string_view name) const { return Find(name) != params_.end(); }

std::string TTAGPARAMLIST::ParamName(int index) const {
  return index >= 0 && index < Count() ? params_[static_cast<size_t>(index)].Name : std::string();
}

std::string TTAGPARAMLIST::ParamValue(int index) const {
  return index >= 0 && index < Count() ? params_[static_cast<size_t>(index)].Value : std::string();
}

void TTAGPARAMLIST::Assign(const TTAGPARAMLIST& other) {
  if (&other != this) params_ = other.params_;
}

// THTMLITEM

void THTMLITEM::Rebuild() {
  if (ItemType != THTMLItemType::Tag) return;
  std::string html = "<";
  html += TagName(TagId);
  for (const TTAGPARAM& param : Params.Params()) {
    html += ' ';
    html += param.Name;
    html += "=\"";
    html += param.Value;
    html += '"';
  }
  html += '>';
  Html = std::move(html);
}

// THTMLPARSER

void THTMLPARSER::Reset() {
  state_ = State::Text;
  Items.clear();
  current_.ItemType = THTMLItemType::Text;
  current_.Text.clear();
  current_.TagId = THTMLTag::UNKNOWN;
  current_.Params.Clear();
  current_.Html.clear();
  pending_space_ = false;
  inside_style_ = false;
  comment_start_size_ = 0;
  comment_end_size_ = 0;
  OutputText.clear();
}

bool THTMLPARSER::Parse(std::string_view text, bool keepState) {
  if (text.empty()) return false;
  if (!keepState) Reset();
  Feed(text);
  FlushText();
  return true;
}

bool THTMLPARSER::ParseStream(std::string_view bytes) {
  constexpr size_t kBlock = 1024;
  Reset();
  for (size_t offset = 0; offset < bytes.size(); offset += kBlock) {
    Feed(bytes.substr(offset, kBlock));
  }
  FlushText();
  return true;
}

bool THTMLPARSER::ParseFile() {
  if (!FileExists(file_name_)) return false;
  std::optional<std::string> bytes = ReadWholeFile(file_name_);
  if (!bytes) {
    int error = errno != 0 ? errno : EIO;
    throw std::system_error(error, std::generic_category(), "cannot read " + file_name_);
  }
  return ParseStream(*bytes);
}

void THTMLPARSER::SetFileName(const std::string& name) {
  Reset();
  file_name_ = name;
  if (AutoParse && FileExists(name)) ParseFile();
}

// Every byte is examined once, in order, by the state machine; the strings of Current grow by
// whole ranges of the block instead of a byte at a time, since std::string's appends are calls
// that cost more than the scanning. html_from and run_from mark what the state machine has
// already given to Html and Text but is not yet written there.
void THTMLPARSER::Feed(std::string_view bytes) {
  constexpr size_t kNone = std::string_view::npos;
  size_t html_from = 0;
  size_t run_from = state_ == State::InTag ? 0 : kNone;  // a tag carries on from the last block
  auto take_html = [&](size_t end) {
    current_.Html.append(bytes.data() + html_from, end - html_from);
    html_from = end;
  };
  auto take_run = [&](size_t end) {
    if (run_from == kNone) return;
    current_.Text.append(bytes.data() + run_from, end - run_from);
    run_from = kNone;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    switch (state_) {
      case State::Text:
        if (IsTagSpace(c)) {
          take_run(i);
          pending_space_ = true;
        } else if (c == '<') {
          take_run(i);
          if (!current_.Text.empty()) {
            take_html(i);
            FlushText();
          }
          state_ = State::InTag;
          run_from = i + 1;
        } else if (run_from == kNone) {
          if (pending_space_ && !current_.Text.empty()) current_.Text += ' ';
          pending_space_ = false;
          run_from = i;
        }
        break;
      case State::InTag:
        if (c == '>') {
          take_run(i);
          take_html(i + 1);
          current_.ItemType = THTMLItemType::Tag;
          AnalyseTag();
          Complete();
          state_ = State::Text;
        } else if (c == '!' && run_from == i && current_.Text.empty()) {
          run_from = kNone;
          current_.Text += c;
          comment_start_size_ = 0;
          comment_end_size_ = 0;
          state_ = State::InComment;
        }
        break;
      case State::InComment:
        if (c == '>' && CommentEndsHere()) {
          take_html(i + 1);
          current_.ItemType = THTMLItemType::Comment;
          current_.TagId = THTMLTag::UNKNOWN;
          Complete();
          state_ = State::Text;
        } else {
          PushCommentByte(c);
        }
        break;
    }
  }
  take_run(bytes.size());
  take_html(bytes.size());
}

// A ">" ends a comment opened by anything but "--", or one whose last two bytes were "--"; the
// two opening dashes sit in the first pair and never count as closing ones.
bool THTMLPARSER::CommentEndsHere() const {
  bool opened_with_dashes =
      comment_start_size_ == 2 && comment_start_[0] == '-' && comment_start_[1] == '-';
  bool closed_with_dashes =
      comment_end_size_ == 2 && comment_end_[0] == '-' && comment_end_[1] == '-';
  return !opened_with_dashes || closed_with_dashes;
}

void THTMLPARSER::PushCommentByte(char c) {
  if (comment_start_size_ < 2) {
    comment_start_[comment_start_size_++] = c;
  } else if (comment_end_size_ == 0) {
    comment_end_[0] = c;
    comment_end_size_ = 1;
  } else {
    comment_end_[0] = comment_end_[comment_end_size_ - 1];
    comment_end_[1] = c;
    comment_end_size_ = 2;
  }
}

void THTMLPARSER::FlushText() {
  if (current_.Text.empty()) return;
  DecodeInPlace(current_.Text);
  current_.ItemType = inside_style_ ? THTMLItemType::Style : THTMLItemType::Text;
  current_.TagId = THTMLTag::UNKNOWN;
  Complete();
}

void THTMLPARSER::AnalyseTag() {
  std::string_view text = current_.Text;
  size_t start = 0;
  while (start < text.size() && IsTagSpace(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsTagSpace(text[end])) ++end;
  std::string_view name = text.substr(start, end - start);
  if (!name.empty() && name[0] == '/') {
    current_.ItemType = THTMLItemType::EndTag;
    name.remove_prefix(1);
  }
  THTMLTag tag = LookupTag(name);
  if (tag == THTMLTag::UNKNOWN) return;
  current_.TagId = tag;
  if (current_.ItemType == THTMLItemType::EndTag) return;
  current_.Params.Clear();
  std::string param_name, param_value;
  for (size_t pos = end; pos < text.size();) {
    ReadParam(text, pos, param_name, param_value);
    if (param_name.empty()) continue;
    DecodeInPlace(param_value);
    current_.Params.AddParam(param_name, param_value);
  }
}

void THTMLPARSER::Complete() {
  Items.push_back(current_);
  if (current_.TagId == THTMLTag::STYLE) {
    if (current_.ItemType == THTMLItemType::Tag) inside_style_ = true;
    if (current_.ItemType == THTMLItemType::EndTag) inside_style_ = false;
  }
  if (OnHtmlItem) OnHtmlItem(*this, current_);
  // Parameters go too: a token other than a known Tag never carries any, even when the callback
  // added some.
  current_.Text.clear();
  current_.Html.clear();
  current_.TagId = THTMLTag::UNKNOWN;
  current_.Params.Clear();
}

}  // namespace tess
