/*
 * Keeps an INI file in memory as sections of lines, each line holding its text as read or written
 * and, when it parses, its key and value, so that saving writes untouched lines back as they were.
 * Reads and writes start from Refresh, which parses the file again only when its identity on disk
 * changed and no change is waiting to be saved. A change edits the cached lines and then calls
 * Changed, which saves at once or, between BeginUpdate and the outermost EndUpdate, only marks the
 * cache. Names are matched after ASCII case folding, and values are kept either plain or with a
 * type prefix and escapes, as each object was built with. The two settings trees at the end are
 * single objects created on first use.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/folders.h"

namespace tess {

namespace {

// Only 'A' to 'Z' change, 'A' (65) becoming 'a' (97); every other byte passes as it is, UTF-8
// sequences included, so case is ignored for ASCII letters only.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
  return folded;
}

// Lengths are compared first, so names of different length never reach the per-byte loop.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

// Only spaces and tabs count as blanks; a text of nothing else gives an empty view, which callers
// take as a missing name.
std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// One pair only, and only when the first and last characters are the same quote: "'a\"" stays as
// it is, and a single quote character is kept.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// "\A\\B\" and "A\B" name the same section.
std::string NormalisedPath(std::string_view section) {
  std::string path;
  size_t start = 0;
  // Looping while start <= size also takes the segment after the last backslash; empty segments
  // are skipped. "\A\\B\" appends "A" at end 2 and "\B" at end 5, skips the empty segments at 0, 3
  // and 6, and gives "A\B"; an empty text gives "".
  while (start <= section.size()) {
    size_t end = section.find('\\', start);
    if (end == std::string_view::npos) end = section.size();
    if (end > start) {
      if (!path.empty()) path += '\\';
      path.append(section.substr(start, end - start));
    }
    start = end + 1;
  }
  return path;
}

// Plain files have no escape for a line break: it would turn one write into a different file
// on the next read.
std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// A section name as a header line can hold it, normalised: what names are compared by.
std::string SectionName(std::string_view section) {
  std::string name = OneLine(section);
  // Parse ends a header name at its first ']', so "a]b" would read back as section "a"; the space
  // keeps the whole name. Blanks around inner backslashes stay, as Parse keeps them too.
  std::replace(name.begin(), name.end(), ']', ' ');
  return NormalisedPath(TrimBlanks(name));
}

std::string FoldedSectionName(std::string_view section) { return Folded(SectionName(section)); }

// --- Plain values

std::optional<int32_t> ParsePlainInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  // One sign is taken here; from_chars accepts a further '-', so "--5" gives magnitude -5 and is
  // refused by the test below.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // "$1F" and "0x1F" both read as 31, "-0x10" as -16; a bare "0x" leaves nothing and reads as
  // nullopt, while a lone "0" stays decimal.
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  // Parsing into long long lets -2147483648 through: its magnitude does not fit int32_t but fits
  // here, and the range test after negation accepts it.
  long long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size() || magnitude < 0) {
    return std::nullopt;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The key a plain write stores, nullopt when it would not read back as a key.
std::optional<std::string> PlainKey(std::string_view key) {
  std::string out = OneLine(TrimBlanks(key));
  // Parse splits a plain line at its first '=', so one in the key becomes a space; a leading '['
  // would make the line a header and a leading ';' a comment, so such keys are refused.
  std::replace(out.begin(), out.end(), '=', ' ');
  if (out.empty() || out.front() == '[' || out.front() == ';') return std::nullopt;
  return out;
}

// --- Typed values

struct TypedValue {
  // The type decides whether text or number holds the value; DecodeTyped fills only that one.
  enum Type { String, Integer, Boolean } type = String;
  std::string text;    // strings
  int32_t number = 0;  // integers and booleans (0 or 1)
};

// For keys every '=' is escaped so TypedKeyEnd finds the separator, and a first '[' or ';' is
// escaped so Parse does not see a header or a comment: "a=b" becomes "a\=b", ";x" becomes "\;x".
// Values keep '=' as it is, since a key ends at its first unescaped '='.
std::string Escaped(std::string_view text, bool is_key) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (is_key && (c == '=' || (i == 0 && (c == '[' || c == ';')))) out += '\\';
        out += c;
    }
  }
  return out;
}

// After a backslash only n, r and t mean something else; any other character stands for itself, so
// "\=" gives '='. A backslash at the very end is kept.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return out;
}

// The position of the first "=" that is not escaped, npos when none.
size_t TypedKeyEnd(std::string_view line) {
  // The character after a backslash is passed over: in a\=b=str:x the '=' at index 2 is skipped
  // and 4 is returned.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The three prefixes are matched with their case; any other value is nullopt, which Parse uses to
// give such a line no key. A text is unescaped here, so cached values keep their escapes until
// read.
std::optional<TypedValue> DecodeTyped(std::string_view stored) {
  TypedValue value;
  if (stored.substr(0, 4) == "str:") {
    value.text = Unescaped(stored.substr(4));
    return value;
  }
  bool is_int = stored.substr(0, 4) == "int:";
  bool is_bool = stored.substr(0, 5) == "bool:";
  if (!is_int && !is_bool) return std::nullopt;
  std::string digits(stored.substr(is_int ? 4 : 5));
  char* end = nullptr;
  // strtoll skips leading whitespace and takes a sign; end must reach the terminator, so "int:5x"
  // fails, and an overflowing number lands outside the int32 range and fails as well. A boolean
  // keeps only zero or not: "bool:2" reads as 1.
  long long number = std::strtoll(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
    return std::nullopt;
  }
  value.type = is_int ? TypedValue::Integer : TypedValue::Boolean;
  value.number = is_bool ? (number != 0) : static_cast<int32_t>(number);
  return value;
}

}  // namespace

IniFile::IniFile(std::string path, Values values, Access access)
    : path_(std::move(path)), values_(values), access_(access) {}

// const so that reading methods can call it; it only touches the mutable cache. A missing file has
// no identity and parses as empty, leaving only the root section; a file that disappears after
// loading changes identity to none and reads as empty.
void IniFile::Refresh() const {
  if (changed_) return;  // an update is under way: its changes are not on disk yet
  std::optional<FileIdentity> identity = IdentityOf(path_);
  if (loaded_ && identity == identity_) return;
  loaded_ = true;
  identity_ = identity;
  std::optional<std::string> bytes = identity ? ReadWholeFile(path_) : std::nullopt;
  Parse(bytes ? std::string_view(*bytes) : std::string_view());
}

void IniFile::Parse(std::string_view bytes) const {
  // Index 0 is the root, rebuilt on every parse, so lines before the first header always land
  // there.
  sections_.assign(1, Section{});
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  size_t pos = 0;
  // A trailing LF adds no empty line, so a file ending in LF is written back by Save with the same
  // lines; CR LF ends come back as LF, a BOM is not written back, and a last line without LF is
  // still read.
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string_view trimmed = TrimBlanks(text);
    size_t close = trimmed.find(']');
    // The line's own text becomes the header, so Save rewrites it as spelled; the name is only
    // what lies between '[' and the first ']'.
    if (!trimmed.empty() && trimmed.front() == '[' && close != std::string_view::npos) {
      std::string name = NormalisedPath(TrimBlanks(trimmed.substr(1, close - 1)));
      std::string folded = Folded(name);
      sections_.push_back(Section{std::move(name), std::move(folded), std::string(text), {}});
      continue;
    }
    // Every line is kept with its text; an empty key marks one that reads as nothing, such as a
    // comment or a typed line whose value has no known type.
    Line line{std::string(text), {}, {}};
    if (!trimmed.empty() && trimmed.front() != ';') {
      if (values_ == Values::Plain) {
        size_t equals = trimmed.find('=');
        if (equals != std::string_view::npos) {
          line.key = std::string(TrimBlanks(trimmed.substr(0, equals)));
          line.value = std::string(StripQuotes(TrimBlanks(trimmed.substr(equals + 1))));
        }
      } else {
        // Spaces at the end belong to the value: only the start of the line is trimmed.
        std::string_view body = TrimLeadingBlanks(text);
        size_t equals = TypedKeyEnd(body);
        // The value is stored undecoded, prefix and escapes included, and decoded again on each
        // read.
        if (equals != std::string_view::npos && DecodeTyped(body.substr(equals + 1))) {
          line.key = Unescaped(TrimBlanks(body.substr(0, equals)));
          line.value = std::string(body.substr(equals + 1));
        }
      }
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

// Sections are searched in file order and lines in order within each, so the first matching line
// wins. Index 0 is skipped, so keys before any header are never found. The pointer goes into
// sections_ and holds only until the next parse or change of those lines.
const IniFile::Line* IniFile::FindLine(std::string_view section, std::string_view key) const {
  Refresh();
  const std::string folded = FoldedSectionName(section);
  const std::string_view name = TrimBlanks(key);
  if (folded.empty() || name.empty()) return nullptr;
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].folded != folded) continue;
    for (const Line& line : sections_[i].lines) {
      if (!line.key.empty() && SameNoCase(line.key, name)) return &line;
    }
  }
  return nullptr;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  const Line* line = FindLine(section, key);
  if (!line) return std::nullopt;
  // Plain values carry no type, so any value reads as a string.
  if (values_ == Values::Plain) return line->value;
  std::optional<TypedValue> value = DecodeTyped(line->value);
  if (!value || value->type != TypedValue::String) return std::nullopt;
  return std::move(value->text);
}

std::optional<int32_t> IniFile::ReadInteger(std::string_view section, std::string_view key) const {
  const Line* line = FindLine(section, key);
  if (!line) return std::nullopt;
  if (values_ == Values::Plain) return ParsePlainInteger(line->value);
  std::optional<TypedValue> value = DecodeTyped(line->value);
  // Integers and booleans both give their number; a text is refused.
  if (!value || value->type == TypedValue::String) return std::nullopt;
  return value->number;
}

std::optional<bool> IniFile::ReadBool(std::string_view section, std::string_view key) const {
  std::optional<int32_t> number = ReadInteger(section, key);
  if (!number) return std::nullopt;
  // Any non-zero integer is true: plain "$10" reads as true.
  return *number != 0;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  std::optional<std::string> value = ReadString(section, key);
  return value ? std::move(*value) : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  return ReadInteger(section, key).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadBool(section, key).value_or(def);
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const {
  return FindLine(section, key) != nullptr;
}

// The pointer goes into sections_ and is invalidated by any later push_back. This does not
// refresh: callers do that first.
IniFile::Section* IniFile::FindOrAddSection(std::string_view section) {
  std::string name = SectionName(section);
  if (name.empty()) return nullptr;  // values live in sections, never in the root
  std::string folded = Folded(name);
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].folded == folded) return &sections_[i];
  }
  // A blank line between sections, as people write them.
  std::vector<Line>& previous = sections_.back().lines;
  // In an empty file no blank line is added and the file starts with the header; after "[A]"
  // holding "k=1", a blank line goes after "k=1" before the new header, and none when the previous
  // section already ends with a blank line.
  if (sections_.size() > 1 || !previous.empty()) {
    if (previous.empty() || !TrimBlanks(previous.back().text).empty()) previous.push_back({});
  }
  // Built from the normalised name, so "\A\\B" is written as "[A\B]".
  std::string header = "[" + name + "]";
  sections_.push_back(Section{std::move(name), std::move(folded), std::move(header), {}});
  return &sections_.back();
}

// value is the whole text after '=', already prefixed or escaped by the caller. FindLine must come
// before FindOrAddSection, as it is the call that refreshes the cache, so the change applies to
// the file as it is now.
bool IniFile::Write(std::string_view section, std::string_view key, std::string value) {
  if (read_only()) return false;
  std::optional<std::string> name;
  if (values_ == Values::Plain) {
    name = PlainKey(key);
  } else if (!TrimBlanks(key).empty()) {
    name = std::string(key);
  }
  if (!name) return false;
  auto key_text = [this](const std::string& key_name) {
    return values_ == Values::Plain ? key_name : Escaped(key_name, true);
  };
  // For plain files the cached value is what Parse would make of the written text, trimmed and
  // unquoted, so reads before and after the next parse agree.
  std::string stored =
      values_ == Values::Plain ? std::string(StripQuotes(TrimBlanks(value))) : value;

  if (const Line* existing = FindLine(section, *name)) {  // reads the file again when it changed
    Line& line = const_cast<Line&>(*existing);
    // The key keeps its spelling from the file, escaped again for typed files; the rest of the
    // line is rebuilt, spacing around '=' included.
    line.text = key_text(line.key) + "=" + value;
    line.value = std::move(stored);
    return Changed();
  }
  Section* target = FindOrAddSection(section);
  if (!target) return false;
  // After the section's last key, so that blank lines and comments at its end stay between this
  // section and the next.
  auto insert_at = target->lines.end();
  // With lines "k=1", "" and ";c" the new key goes right after "k=1"; with only comments or blanks
  // it goes first; with no lines it is appended.
  auto last_key = std::find_if(target->lines.rbegin(), target->lines.rend(),
                               [](const Line& line) { return !line.key.empty(); });
  if (last_key != target->lines.rend()) {
    // base() of a reverse iterator is the position just after the element it refers to, here the
    // last key.
    insert_at = last_key.base();
  } else if (!target->lines.empty()) {
    insert_at = target->lines.begin();
  }
  Line fresh{key_text(*name) + "=" + value, std::string(TrimBlanks(*name)), std::move(stored)};
  target->lines.insert(insert_at, std::move(fresh));
  return Changed();
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Plain files have no escapes, so line breaks become spaces; in typed files "a", LF, "b" is
  // stored as str:a\nb, the backslash and n being two characters.
  if (values_ == Values::Plain) return Write(section, key, OneLine(value));
  return Write(section, key, "str:" + Escaped(value, false));
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  // -5 is written as "-5" in plain files and "int:-5" in typed ones.
  return Write(section, key, (values_ == Values::Plain ? "" : "int:") + std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return Write(section, key,
               (values_ == Values::Plain ? "" : "bool:") + std::string(value ? "1" : "0"));
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  // A missing key already counts as deleted, so this is true even for a read-only file.
  if (!KeyExists(section, key)) return true;
  if (read_only()) return false;
  const std::string folded = FoldedSectionName(section);
  const std::string_view name = TrimBlanks(key);
  // Every section of that name loses every line of the key, not only the first one FindLine would
  // find.
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].folded != folded) continue;
    std::erase_if(sections_[i].lines, [&](const Line& line) {
      return !line.key.empty() && SameNoCase(line.key, name);
    });
  }
  return Changed();
}

bool IniFile::SectionExists(std::string_view section) const {
  Refresh();
  const std::string folded = FoldedSectionName(section);
  if (folded.empty()) return true;  // the root
  for (size_t i = 1; i < sections_.size(); ++i) {
    const std::string& name = sections_[i].folded;
    // The match must end at a path boundary: "a" matches sections "a" and "a\b" but not "ab".
    if (name.compare(0, folded.size(), folded) == 0 &&
        (name.size() == folded.size() || name[folded.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

bool IniFile::CreateSection(std::string_view section) {
  // A read-only file still reports true when the section is already there.
  if (read_only()) return SectionExists(section);
  Refresh();
  // Refreshing first means the count and the search both see the current file; when the section is
  // found the count is unchanged and nothing is saved.
  const size_t before = sections_.size();
  const std::string folded = FoldedSectionName(section);
  if (folded.empty()) return true;
  if (!FindOrAddSection(section)) return false;
  return sections_.size() == before || Changed();
}

bool IniFile::EraseSection(std::string_view section) {
  Refresh();
  const std::string folded = FoldedSectionName(section);
  // The root is excluded by address, as its folded name is empty and an empty argument would
  // otherwise match it.
  auto named = [&](const Section& s) { return &s != &sections_[0] && s.folded == folded; };
  // When no section matches, the result is true without writing, even for a read-only file.
  if (std::none_of(sections_.begin(), sections_.end(), named)) return true;
  if (read_only()) return false;
  std::erase_if(sections_, named);
  return Changed();
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  Refresh();
  const std::string folded = FoldedSectionName(section);
  std::vector<std::string> keys;
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].folded != folded) continue;
    for (const Line& line : sections_[i].lines) {
      // Keys as held in Line::key: trimmed and, for typed files, unescaped.
      if (!line.key.empty()) keys.push_back(line.key);
    }
  }
  return keys;
}

std::vector<std::string> IniFile::SubsectionNames(std::string_view section) const {
  Refresh();
  std::string prefix = FoldedSectionName(section);
  // For the root the prefix stays empty, so each section gives its first path component.
  if (!prefix.empty()) prefix += '\\';
  std::vector<std::string> names;
  for (size_t i = 1; i < sections_.size(); ++i) {
    const Section& below = sections_[i];
    // Sections no longer than the prefix, the named section itself among them, are skipped, as are
    // those outside it.
    if (below.folded.size() <= prefix.size() || below.folded.compare(0, prefix.size(), prefix)) {
      continue;
    }
    // Querying "a" over "A\B\C", "a\b" and "A\D": the prefix is "a\", the first gives "B\C", cut
    // to "B"; "b" is then a duplicate ignoring case; "D" follows, so the result is B, D spelled as
    // first seen. Without a backslash find gives npos and min keeps the whole rest.
    std::string child = below.name.substr(prefix.size());
    child.resize(std::min(child.size(), child.find('\\')));
    auto same = [&](const std::string& name) { return SameNoCase(name, child); };
    if (std::none_of(names.begin(), names.end(), same)) names.push_back(std::move(child));
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });
  return names;
}

void IniFile::BeginUpdate() { ++update_depth_; }

bool IniFile::EndUpdate() {
  // An unmatched EndUpdate leaves the depth at zero; only the outermost call saves, and only when
  // something changed.
  if (update_depth_ > 0) --update_depth_;
  if (update_depth_ > 0 || !changed_) return true;
  return Save();
}

bool IniFile::Changed() {
  // Inside an update the change only marks the cache, which also keeps Refresh from reading the
  // file again until Save clears the mark.
  changed_ = true;
  return update_depth_ > 0 || Save();
}

bool IniFile::Save() {
  // Cleared first so Refresh works again after this call whether or not the write succeeds.
  changed_ = false;
  std::string bytes;
  // The root has no header, so its lines come first; every line, blank ones included, ends with
  // LF.
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    if (i > 0) {
      bytes += section.header;
      bytes += '\n';
    }
    for (const Line& line : section.lines) {
      bytes += line.text;
      bytes += '\n';
    }
  }
  if (!CreateFolders(FolderOf(path_)) || !WriteFileAtomically(path_, bytes)) {
    loaded_ = false;  // forget the change: the next read shows what the file holds
    return false;
  }
  // Recording the new identity makes the next Refresh take the file just written as already
  // loaded.
  identity_ = IdentityOf(path_);
  return true;
}

namespace {

// Function-local statics: each tree lives until ResetSettingsTrees or the end of the program.
std::unique_ptr<IniFile>& UserTree() {
  static std::unique_ptr<IniFile> tree;
  return tree;
}

std::unique_ptr<IniFile>& MachineTree() {
  static std::unique_ptr<IniFile> tree;
  return tree;
}

}  // namespace

// Built on first call, typed and writable, at the folder ConfigFolder gives at that moment.
IniFile& CurrentUserSettings() {
  auto& tree = UserTree();
  if (!tree) {
    tree = std::make_unique<IniFile>(ConfigFolder() + "tessaline/registry.ini",
                                     IniFile::Values::Typed);
  }
  return *tree;
}

IniFile& LocalMachineSettings() {
  auto& tree = MachineTree();
  if (!tree) {
    // A non-empty value of this environment variable replaces the default path; an empty one is
    // ignored.
    const char* override_path = std::getenv("TESSALINE_SYSTEM_SETTINGS");
    tree = std::make_unique<IniFile>(
        override_path && *override_path ? override_path : "/etc/xdg/tessaline/registry.ini",
        IniFile::Values::Typed, IniFile::Access::ReadOnly);
  }
  return *tree;
}

void ResetSettingsTrees() {
  // References obtained earlier from either accessor must not be used after this; the next call
  // builds a new object and reads the environment again.
  UserTree().reset();
  MachineTree().reset();
}

}  // namespace tess
