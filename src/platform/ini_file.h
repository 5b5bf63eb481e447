// An INI file, read and written in place: the program's settings tree ("registry.ini") and its
// private-profile files ("forms.ini", "projects.ini").
//
// Syntax. Lines end with LF or CR LF; a UTF-8 byte order mark at the start is skipped. A line
// whose text, without its surrounding spaces and tabs, begins with "[" and holds a "]" opens a
// section named by the text between them. A line beginning with ";" is a comment. Any other line
// with a "=" holds a key (the text before it, trimmed of spaces and tabs) and its value (the text
// after it). Lines of no section (before the first header) and lines that hold nothing are kept
// as they are, but read as nothing.
//
// Names. A section name is a backslash-separated path: leading, trailing and doubled backslashes
// do not count, so "\A\\B\" and "A\B" name one section. A section exists when the file holds it
// or a section below it ("A" exists while "A\B" does). Section and key names compare without
// regard to ASCII case. When a section or a key appears more than once, the first wins: a key is
// looked up through every section of its name, in file order.
//
// Values come in one of two kinds, chosen for the whole file:
//
//   Plain, as private-profile files hold them:   Typed, as the settings tree holds them:
//     [Main]                                        [Software\Tazu Software\Tessaline\Send]
//     Name = "Tessaline"                            QuickSend=bool:1
//     Count=$1F                                     MaxCount=int:0
//                                                   Log=str:/home/ann/tessaline.log
//
// Plain values are read trimmed, with one pair of enclosing double or single quotes removed.
// An integer is decimal, or hexadecimal with a "$" or "0x" prefix, optionally signed, within 32
// bits; a boolean is an integer (anything but 0 is true) and is written as "1" or "0". Nothing is
// escaped: CR and LF in written values become spaces, so do "=" in written keys, and a key that
// would begin with "[" or ";" is refused.
//
// Typed values carry their type: "str:" and a text, "int:" and a decimal 32-bit integer, "bool:"
// and 0 or 1. In keys and texts "\\", "\n", "\r" and "\t" stand for a backslash, LF, CR and TAB,
// "\=" for "=" in a key, and a key that would begin with "[" or ";" has it escaped the same way. A
// line whose value has no type holds nothing. A text never reads as a number nor a number as a
// text; booleans and integers read as each other, as the registry stores booleans as integers.
//
// Reading sees the file as it is now: the object reads it again whenever it was replaced or
// changed since. A write reads it again the same way, changes the one value and replaces the file
// atomically (creating its folder when missing), so two programs that share a file lose none of
// each other's writes; the last writer of one value wins. An existing key keeps its line and its
// spelling; a new key goes after the last key of its section, a new section at the end of the
// file. Comments, blank lines and lines that hold nothing are kept. When the file cannot be
// replaced, it stays as it was and the object forgets the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace tess {

class IniFile {
 public:
  enum class Values { Plain, Typed };
  enum class Access { ReadWrite, ReadOnly };  // a read-only file is never written: writes fail

  // Nothing is read yet: a missing or unreadable file reads as an empty one.
  explicit IniFile(std::string path, Values values = Values::Plain,
                   Access access = Access::ReadWrite);

  const std::string& path() const { return path_; }
  bool read_only() const { return access_ == Access::ReadOnly; }

  // nullopt when the section or the key is missing, or when the value does not read as the type
  // asked for (a plain integer that is not a whole number, a typed value of another type).
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::optional<int32_t> ReadInteger(std::string_view section, std::string_view key) const;
  std::optional<bool> ReadBool(std::string_view section, std::string_view key) const;
  // The same, with def for nullopt.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // Whether the section holds the key with a value (of any type).
  bool KeyExists(std::string_view section, std::string_view key) const;

  // Writes create the section when missing. False when the file is read-only, when the section
  // name is empty or the key cannot be written (see above), or when the file could not be
  // replaced.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes every line of the key in every section of that name; true when none is left.
  bool DeleteKey(std::string_view section, std::string_view key);

  bool SectionExists(std::string_view section) const;
  // Adds the section, without keys, unless the file holds it; true when it does afterwards.
  bool CreateSection(std::string_view section);
  // Removes every section of that name with its lines; true when none is left.
  bool EraseSection(std::string_view section);
  // The keys of every section of that name, in file order and as spelled in the file.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The names of the sections directly below section, each once, sorted.
  std::vector<std::string> SubsectionNames(std::string_view section) const;

  // Between these two calls writes only change the object: EndUpdate writes the file once when
  // anything changed (false when that failed). Calls nest. The file is not read again while
  // changes wait, so writes made elsewhere in the meantime are lost. Writing many keys one by one
  // would replace the file each time.
  void BeginUpdate();
  bool EndUpdate();

 private:
  struct Line {
    std::string text;   // as read or written, without the line end
    std::string key;    // empty when the line holds nothing
    std::string value;  // plain: trimmed and unquoted; typed: with its type, still escaped
  };
  struct Section {
    std::string name;    // normalised; empty for the lines before the first header
    std::string folded;  // name in lower case, for comparisons
    std::string header;
    std::vector<Line> lines;
  };

  void Refresh() const;
  void Parse(std::string_view bytes) const;
  const Line* FindLine(std::string_view section, std::string_view key) const;
  Section* FindOrAddSection(std::string_view section);
  bool Write(std::string_view section, std::string_view key, std::string value);
  bool Changed();
  bool Save();

  std::string path_;
  Values values_;
  Access access_;
  // What the file held when last read or written, with this object's changes. sections_[0]
  // holds the lines before any header.
  mutable std::vector<Section> sections_;
  mutable std::optional<FileIdentity> identity_;
  mutable bool loaded_ = false;
  int update_depth_ = 0;
  bool changed_ = false;  // changes not written yet, inside an update
};

// The settings tree of the current user: $XDG_CONFIG_HOME/tessaline/registry.ini
// (~/.config/tessaline/), typed.
IniFile& CurrentUserSettings();
// The machine's read-only settings tree: /etc/xdg/tessaline/registry.ini, or the file named by
// $TESSALINE_SYSTEM_SETTINGS (tests use it).
IniFile& LocalMachineSettings();
// Points both at their files again, after the environment changed (tests use it).
void ResetSettingsTrees();

}  // namespace tess
