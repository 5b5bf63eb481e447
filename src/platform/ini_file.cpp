#include "platform/ini_file.h"

#include <charconv>
#include <climits>
#include <optional>
#include <utility>

#include "platform/files.h"

namespace tess {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The file format has no escape for a line break, and a key cannot contain "=" or begin a
// section; both would turn one write into a different file on the next read.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::string CleanKey(std::string_view key) {
  std::string out = OneLine(TrimBlanks(key));
  for (char& c : out) {
    if (c == '=') c = ' ';
  }
  return out;
}

std::optional<int> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  long long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size() || magnitude < 0) {
    return std::nullopt;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  sections_.push_back(Section{});
  if (auto bytes = ReadWholeFile(path_)) Parse(*bytes);
}

void TIniFile::Parse(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string_view trimmed = TrimBlanks(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
      size_t close = trimmed.find(']');
      std::string_view name =
          trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      sections_.push_back(Section{std::string(TrimBlanks(name)), std::string(text), {}});
      continue;
    }
    Line line{std::string(text), {}, {}};
    size_t equals = trimmed.find('=');
    if (!trimmed.empty() && trimmed.front() != ';' && equals != std::string_view::npos) {
      line.key = std::string(TrimBlanks(trimmed.substr(0, equals)));
      line.value = std::string(StripQuotes(TrimBlanks(trimmed.substr(equals + 1))));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
  std::string_view name = TrimBlanks(section);
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (SameNoCase(sections_[i].name, name)) return &sections_[i];
  }
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view section) {
  return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

const TIniFile::Line* TIniFile::FindKey(const Section& section, std::string_view key) {
  std::string_view name = TrimBlanks(key);
  if (name.empty()) return nullptr;
  for (const Line& line : section.lines) {
    if (!line.key.empty() && SameNoCase(line.key, name)) return &line;
  }
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const Section* found = FindSection(section);
  const Line* line = found ? FindKey(*found, key) : nullptr;
  return line ? line->value : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const Section* found = FindSection(section);
  const Line* line = found ? FindKey(*found, key) : nullptr;
  if (!line) return def;
  return ParseInteger(line->value).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string name = CleanKey(key);
  // Such a key would read back as a comment or a section header.
  if (name.empty() || name.front() == '[' || name.front() == ';') return false;
  Section* target = FindSection(section);
  if (!target) {
    std::string section_name = OneLine(TrimBlanks(section));
    for (char& c : section_name) {
      if (c == ']') c = ' ';
    }
    std::vector<Line>& previous = sections_.back().lines;
    if (sections_.size() > 1 || !previous.empty()) {
      if (previous.empty() || !TrimBlanks(previous.back().text).empty()) previous.push_back({});
    }
    sections_.push_back(Section{section_name, "[" + section_name + "]", {}});
    target = &sections_.back();
  }
  std::string text = OneLine(value);
  Line fresh{name + "=" + text, name, std::string(StripQuotes(TrimBlanks(text)))};
  if (const Line* existing = FindKey(*target, name)) {
    Line& line = const_cast<Line&>(*existing);
    line.text = line.key + "=" + text;
    line.value = fresh.value;
    return Save();
  }
  // After the section's last key, so that trailing blank lines and comments stay between
  // this section and the next.
  auto insert_at = target->lines.end();
  for (auto it = target->lines.begin(); it != target->lines.end(); ++it) {
    if (!it->key.empty()) insert_at = it + 1;
  }
  if (insert_at == target->lines.end() && !target->lines.empty()) {
    bool any_key = false;
    for (const Line& line : target->lines) any_key = any_key || !line.key.empty();
    if (!any_key) insert_at = target->lines.begin();
  }
  target->lines.insert(insert_at, std::move(fresh));
  return Save();
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.empty()) keys.push_back(line.key);
    }
  }
  return keys;
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::EraseSection(std::string_view section) {
  std::string_view name = TrimBlanks(section);
  size_t before = sections_.size();
  size_t kept = 1;
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (SameNoCase(sections_[i].name, name)) continue;
    if (kept != i) sections_[kept] = std::move(sections_[i]);
    ++kept;
  }
  sections_.resize(kept);
  return sections_.size() == before ? true : Save();
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* found = FindSection(section);
  const Line* line = found ? FindKey(*found, key) : nullptr;
  if (!line) return true;
  found->lines.erase(found->lines.begin() + (line - found->lines.data()));
  return Save();
}

void TIniFile::BeginUpdate() { ++update_depth_; }

bool TIniFile::EndUpdate() {
  if (update_depth_ > 0) --update_depth_;
  if (update_depth_ > 0 || !pending_) return true;
  pending_ = false;
  return Save();
}

bool TIniFile::Save() {
  if (update_depth_ > 0) {
    pending_ = true;
    return true;
  }
  std::string bytes;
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
  return WriteFileAtomically(path_, bytes);
}

}  // namespace tess
