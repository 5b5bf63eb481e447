/*
 * Keeps a settings tree of keys holding named string, integer and boolean values in a plain text
 * file, with key paths and value names compared without regard to ASCII case. Every public reader
 * and writer first calls Refresh, which rereads the file only when its identity differs from the
 * one last loaded or saved, and then works on the in-memory map keyed by the folded, normalised
 * path. Each change that is made rewrites the whole file through Save. The file holds "[path]"
 * headers, ";" comment lines and "name=type:payload" lines with backslash escapes. Two
 * process-wide trees are built on first use: a writable one for the user and a read-only one for
 * the machine.
 */
#include "platform/settings_tree.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/files.h"
#include "platform/folders.h"

namespace tess {

namespace {

// Only A to Z fold, so bytes outside ASCII, UTF-8 included, must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
  return folded;
}

bool SameName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

// "\A\\B\" and "A\B" name the same key.
std::string NormalisedPath(std::string_view key) {
  // Empty segments are skipped. For "\A\\B\" the segments are "", "A", "", "B" and "", giving
  // "A\B". The loop runs while start <= size so the text after the last backslash is taken, and
  // start = size + 1 ends it.
  std::string path;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) {
      if (!path.empty()) path += '\\';
      path.append(key.substr(start, end - start));
    }
    start = end + 1;
  }
  return path;
}

std::string Escaped(std::string_view text, bool is_name) {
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
        // A name's "=" is escaped so NameEnd finds the real separator, and a leading "[" or ";" is
        // escaped so the line is not read back as a header or comment. Value text never starts a
        // line, so it needs neither.
        if (is_name && (c == '=' || (i == 0 && (c == '[' || c == ';')))) out += '\\';
        out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash is kept. Any escaped character other than n, r and t stands for
    // itself, so "\\" gives "\" and "\=" gives "=".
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
size_t NameEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the escaped character, so "a\=b=c" splits at the second "=".
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<SettingsTree::Value> ParseValue(std::string_view line) {
  size_t equals = NameEnd(line);
  // A line with no separator or an empty name is ignored by Refresh.
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  SettingsTree::Value value;
  value.name = Unescaped(line.substr(0, equals));
  std::string_view typed = line.substr(equals + 1);
  if (typed.substr(0, 4) == "str:") {
    value.type = SettingsTree::Type::String;
    value.text = Unescaped(typed.substr(4));
    return value;
  }
  bool is_int = typed.substr(0, 4) == "int:";
  bool is_bool = typed.substr(0, 5) == "bool:";
  if (!is_int && !is_bool) return std::nullopt;
  std::string digits(typed.substr(is_int ? 4 : 5));
  char* end = nullptr;
  long long number = std::strtoll(digits.c_str(), &end, 10);
  // Rejects an empty number, trailing characters or a value outside int32_t. For example,
  // "int:12x" and "int:3000000000" are dropped.
  if (digits.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
    return std::nullopt;
  }
  value.type = is_int ? SettingsTree::Type::Integer : SettingsTree::Type::Boolean;
  // A boolean is stored as 0 or 1, so "bool:5" reads back as 1.
  value.number = is_bool ? (number != 0) : static_cast<int32_t>(number);
  return value;
}

std::string FormatValue(const SettingsTree::Value& value) {
  std::string line = Escaped(value.name, true) + "=";
  switch (value.type) {
    case SettingsTree::Type::String:
      return line + "str:" + Escaped(value.text, false);
    case SettingsTree::Type::Integer:
      return line + "int:" + std::to_string(value.number);
    case SettingsTree::Type::Boolean:
      return line + "bool:" + (value.number ? "1" : "0");
  }
  return line;
}

}  // namespace

SettingsTree::SettingsTree(std::string file_path, bool read_only)
    : file_path_(std::move(file_path)), read_only_(read_only) {}

void SettingsTree::Refresh() {
  std::optional<FileIdentity> identity = IdentityOf(file_path_);
  // A missing file gives a nullopt identity. Two nullopts compare equal, so an absent file is not
  // retried until it appears or loaded_ is cleared.
  if (loaded_ && identity == loaded_identity_) return;
  keys_.clear();
  loaded_ = true;
  loaded_identity_ = identity;
  std::optional<std::string> content = identity ? ReadWholeFile(file_path_) : std::nullopt;
  if (!content) return;

  Key* current = nullptr;
  size_t start = 0;
  while (start < content->size()) {
    size_t end = content->find('\n', start);
    if (end == std::string::npos) end = content->size();
    std::string_view line(content->data() + start, end - start);
    start = end + 1;
    // Accepts CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string path = NormalisedPath(line.substr(1, line.size() - 2));
      Key& key = keys_[Folded(path)];
      // Headers differing only in case merge into one key, which keeps the first spelling.
      if (key.path.empty()) key.path = path;
      current = &key;
      continue;
    }
    // Value lines before the first header have no key and are ignored.
    std::optional<Value> value = current ? ParseValue(line) : std::nullopt;
    if (!value) continue;
    auto same = std::find_if(current->values.begin(), current->values.end(),
                             [&](const Value& v) { return SameName(v.name, value->name); });
    // A later line with the same name replaces the earlier one in the earlier one's position.
    if (same == current->values.end()) {
      current->values.push_back(std::move(*value));
    } else {
      *same = std::move(*value);
    }
  }
}

SettingsTree::Key* SettingsTree::FindKey(std::string_view key) {
  // Does not call Refresh, so callers do that first.
  auto found = keys_.find(Folded(NormalisedPath(key)));
  return found == keys_.end() ? nullptr : &found->second;
}

SettingsTree::Value* SettingsTree::FindValue(std::string_view key, std::string_view name) {
  Refresh();
  Key* found = FindKey(key);
  if (!found) return nullptr;
  for (Value& value : found->values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

bool SettingsTree::KeyExists(std::string_view key) {
  Refresh();
  std::string folded = Folded(NormalisedPath(key));
  if (folded.empty()) return true;  // the root
  // A key also exists when only its descendants are stored. The check looks at the first stored
  // key that sorts at or after the path: an exact match, or one that starts with the path followed
  // by a backslash, such as "a\b" for "a".
  auto it = keys_.lower_bound(folded);
  if (it == keys_.end()) return false;
  return it->first == folded ||
         (it->first.size() > folded.size() && it->first.compare(0, folded.size(), folded) == 0 &&
          it->first[folded.size()] == '\\');
}

bool SettingsTree::CreateKey(std::string_view key) {
  // A read-only tree never writes and only reports whether the key is there.
  if (read_only_) return KeyExists(key);
  Refresh();
  std::string path = NormalisedPath(key);
  // The root and an existing key report success without rewriting the file.
  if (path.empty() || FindKey(path)) return true;
  keys_[Folded(path)].path = path;
  return Save();
}

bool SettingsTree::ValueExists(std::string_view key, std::string_view name) {
  return FindValue(key, name) != nullptr;
}

std::optional<std::string> SettingsTree::ReadString(std::string_view key, std::string_view name) {
  const Value* value = FindValue(key, name);
  if (!value || value->type != Type::String) return std::nullopt;
  return value->text;
}

std::optional<int32_t> SettingsTree::ReadInteger(std::string_view key, std::string_view name) {
  const Value* value = FindValue(key, name);
  // Both integers and booleans read as numbers here. Only strings are refused.
  if (!value || value->type == Type::String) return std::nullopt;
  return value->number;
}

std::optional<bool> SettingsTree::ReadBool(std::string_view key, std::string_view name) {
  std::optional<int32_t> number = ReadInteger(key, name);
  if (!number) return std::nullopt;
  return *number != 0;
}

bool SettingsTree::Write(std::string_view key, Value value) {
  if (read_only_) return false;
  Refresh();
  std::string path = NormalisedPath(key);
  if (path.empty()) return false;  // values live in keys, never in the root
  Key& target = keys_[Folded(path)];
  if (target.path.empty()) target.path = path;
  auto same = std::find_if(target.values.begin(), target.values.end(),
                           [&](const Value& v) { return SameName(v.name, value.name); });
  if (same == target.values.end()) {
    target.values.push_back(std::move(value));
  } else {
    // Keeps the stored spelling, so writing "Checklist" over "CheckList" leaves the name
    // "CheckList".
    value.name = same->name;
    *same = std::move(value);
  }
  // The result is Save's. On failure the change is forgotten at the next Refresh.
  return Save();
}

bool SettingsTree::WriteString(std::string_view key, std::string_view name,
                               std::string_view value) {
  return Write(key, Value{std::string(name), Type::String, std::string(value), 0});
}

bool SettingsTree::WriteInteger(std::string_view key, std::string_view name, int32_t value) {
  return Write(key, Value{std::string(name), Type::Integer, {}, value});
}

bool SettingsTree::WriteBool(std::string_view key, std::string_view name, bool value) {
  return Write(key, Value{std::string(name), Type::Boolean, {}, value ? 1 : 0});
}

bool SettingsTree::DeleteValue(std::string_view key, std::string_view name) {
  if (read_only_) return false;
  Refresh();
  Key* found = FindKey(key);
  if (!found) return false;
  auto before = found->values.size();
  std::erase_if(found->values, [&](const Value& v) { return SameName(v.name, name); });
  // Reports false without saving when no value matched.
  return found->values.size() != before && Save();
}

std::vector<std::string> SettingsTree::ValueNames(std::string_view key) {
  Refresh();
  std::vector<std::string> names;
  if (Key* found = FindKey(key)) {
    for (const Value& value : found->values) names.push_back(value.name);
  }
  return names;
}

std::vector<std::string> SettingsTree::SubKeyNames(std::string_view key) {
  Refresh();
  std::string prefix = Folded(NormalisedPath(key));
  // The trailing backslash keeps "A" from matching "AB".
  if (!prefix.empty()) prefix += '\\';
  std::set<std::string> folded_seen;
  std::vector<std::string> names;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
    // The keys in the map are sorted, so all keys under the prefix are adjacent, and the first one
    // outside it ends the scan.
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    size_t end = it->first.find('\\', prefix.size());
    // Positions found in the folded key apply to the stored spelling, because ASCII folding keeps
    // lengths. Only the first component after the prefix is taken, so "A\B" and "A\B\C" both give
    // "B", and the set keeps one of them.
    std::string child = it->second.path.substr(
        prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    if (folded_seen.insert(Folded(child)).second) names.push_back(child);
  }
  return names;
}

bool SettingsTree::Save() {
  // Keys are written in folded order. Comment lines and unparsed lines from the old file are not
  // kept.
  std::string text = "; Tessaline settings\n";
  for (const auto& [folded, key] : keys_) {
    text += "\n[" + key.path + "]\n";
    for (const Value& value : key.values) text += FormatValue(value) + "\n";
  }
  if (!CreateFolders(FolderOf(file_path_)) || !WriteFileAtomically(file_path_, text)) {
    loaded_ = false;  // forget the change: the next read shows what the file holds
    return false;
  }
  // Records the new identity so that this process's own write does not trigger a reload.
  loaded_identity_ = IdentityOf(file_path_);
  return true;
}

namespace {

std::unique_ptr<SettingsTree>& UserTree() {
  // Function-local statics are created on first call. The trees live until ResetSettingsTrees or
  // exit.
  static std::unique_ptr<SettingsTree> tree;
  return tree;
}

std::unique_ptr<SettingsTree>& MachineTree() {
  static std::unique_ptr<SettingsTree> tree;
  return tree;
}

}  // namespace

SettingsTree& CurrentUserSettings() {
  auto& tree = UserTree();
  if (!tree)
    tree = std::make_unique<SettingsTree>(ConfigFolder() + "tessaline/registry.ini", false);
  return *tree;
}

SettingsTree& LocalMachineSettings() {
  auto& tree = MachineTree();
  if (!tree) {
    // A non-empty TESSALINE_SYSTEM_SETTINGS replaces the default path. An empty one is ignored.
    const char* override_path = std::getenv("TESSALINE_SYSTEM_SETTINGS");
    tree = std::make_unique<SettingsTree>(
        override_path && *override_path ? override_path : "/etc/xdg/tessaline/registry.ini", true);
  }
  return *tree;
}

void ResetSettingsTrees() {
  // The next accessor call builds a fresh tree that rereads its file.
  UserTree().reset();
  MachineTree().reset();
}

}  // namespace tess
