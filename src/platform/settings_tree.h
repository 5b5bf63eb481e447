// The settings tree: the program's registry, kept in a text file.
//
// A tree holds keys named by backslash-separated paths ("Software\Tazu Software\Tessaline\Send";
// leading, trailing and doubled backslashes do not count). Each key holds named values of three
// types: string, integer (32-bit) and boolean. Key and value names compare without regard to
// ASCII case and keep the spelling they were created with.
//
// File format: one section per key, one line per value, the type before the value:
//
//   [Software\Tazu Software\Tessaline\Send]
//   QuickSend=bool:1
//   MaxCount=int:0
//   Log=str:/home/ann/tessaline.log
//
// In names and string values "\\", "\n", "\r" and "\t" stand for a backslash, LF, CR and TAB,
// "\=" for "=" in a name, and a name that would begin with "[" or ";" has it escaped the same
// way. Lines that do not parse are ignored.
//
// A read sees the file as it is now: the tree reloads it when the file was replaced or changed.
// Every write reloads, changes and then replaces the file atomically, so two programs that share
// the file lose none of each other's writes (but the last writer of one value wins).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace tess {

class SettingsTree {
 public:
  enum class Type { String, Integer, Boolean };
  struct Value {
    std::string name;  // as first written
    Type type = Type::String;
    std::string text;    // for strings
    int32_t number = 0;  // for integers and booleans (0 or 1)
  };

  // A tree backed by file_path. A read-only tree never writes the file; its writes fail.
  SettingsTree(std::string file_path, bool read_only);

  const std::string& file_path() const { return file_path_; }
  bool read_only() const { return read_only_; }

  // A key exists when it was created or holds values, or when one of its sub-keys exists.
  bool KeyExists(std::string_view key);
  // Creates the key (and so its parents); true when it exists afterwards.
  bool CreateKey(std::string_view key);
  bool ValueExists(std::string_view key, std::string_view name);

  // Reads give nullopt when the key or value is missing or holds another type. Booleans may be
  // read as integers and integers as booleans (any value but 0 is true), as the registry stores
  // booleans as integers.
  std::optional<std::string> ReadString(std::string_view key, std::string_view name);
  std::optional<int32_t> ReadInteger(std::string_view key, std::string_view name);
  std::optional<bool> ReadBool(std::string_view key, std::string_view name);

  // Writes create the key when missing. False when the tree is read-only or the file could not
  // be replaced (the value is then not kept).
  bool WriteString(std::string_view key, std::string_view name, std::string_view value);
  bool WriteInteger(std::string_view key, std::string_view name, int32_t value);
  bool WriteBool(std::string_view key, std::string_view name, bool value);
  bool DeleteValue(std::string_view key, std::string_view name);

  // Names of the values of a key, in file order; of the direct sub-keys of a key, sorted.
  std::vector<std::string> ValueNames(std::string_view key);
  std::vector<std::string> SubKeyNames(std::string_view key);

 private:
  struct Key {
    std::string path;  // as first written, normalised
    std::vector<Value> values;
  };

  void Refresh();
  bool Write(std::string_view key, Value value);
  bool Save();
  Key* FindKey(std::string_view key);
  Value* FindValue(std::string_view key, std::string_view name);

  std::string file_path_;
  bool read_only_;
  std::optional<FileIdentity> loaded_identity_;
  bool loaded_ = false;
  std::map<std::string, Key> keys_;  // by folded normalised path
};

// The current user's tree: $XDG_CONFIG_HOME/tessaline/registry.ini (~/.config/tessaline/).
SettingsTree& CurrentUserSettings();
// The machine's read-only tree: /etc/xdg/tessaline/registry.ini, or the file named by
// $TESSALINE_SYSTEM_SETTINGS (tests use it).
SettingsTree& LocalMachineSettings();
// Points both trees at their files again, after the environment changed (tests use it).
void ResetSettingsTrees();

}  // namespace tess
