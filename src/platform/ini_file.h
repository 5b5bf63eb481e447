// An INI file read and written the way private-profile files are: "[Section]" lines open a
// section, "Key=Value" lines hold values, lines beginning with ";" are comments.
//
// Reading: section and key names compare without regard to ASCII case and are trimmed of
// spaces and tabs; a value is the text after the first "=", trimmed, with one pair of enclosing
// double or single quotes removed. The first matching section and key win. Lines without "="
// inside a section are kept but hold no value. CR LF and LF line ends are both read.
//
// Writing: every change is written through to disk at once, atomically (the previous file
// survives a failed write), as "Key=Value" lines. An existing key keeps its line and spelling;
// a new key goes after the last line with a key of its section; a new section is appended at the
// end. Comments, blank lines and everything else in the file are kept. A line break cannot live
// in a value, so CR and LF in written values become spaces. The object only rereads the file
// when it is constructed; writes from elsewhere in between are overwritten.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TIniFile {
 public:
  // Reads path when it exists; a missing or unreadable file starts empty.
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Decimal, or hexadecimal with a "$" or "0x" prefix, optionally signed; def when the value is
  // missing, not a whole number or outside int.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // ReadInteger(section, key, def ? 1 : 0) != 0, as the value is stored as "1" or "0".
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Each returns false when the file could not be written (the change is kept in memory).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  // Between these two calls the writes above only change the object; EndUpdate writes the file
  // once when anything changed (false when that write failed). Calls nest. Writing many keys
  // one by one would replace the file each time.
  void BeginUpdate();
  bool EndUpdate();

  // Key names of the first matching section in file order (as spelled in the file).
  std::vector<std::string> ReadSection(std::string_view section) const;
  bool SectionExists(std::string_view section) const;
  // Removes every section of that name with its lines; no write when there is none.
  bool EraseSection(std::string_view section);
  // Removes the key's line from the first matching section; no write when there is none.
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string text;  // as read or written, without the line end
    std::string key;   // empty for comments, blank and malformed lines
    std::string value;
  };
  struct Section {
    std::string name;  // empty for the lines before the first section header
    std::string header;
    std::vector<Line> lines;
  };

  const Section* FindSection(std::string_view section) const;
  Section* FindSection(std::string_view section);
  static const Line* FindKey(const Section& section, std::string_view key);
  void Parse(std::string_view bytes);
  bool Save();

  std::string path_;
  std::vector<Section> sections_;  // sections_[0] holds the lines before any header
  int update_depth_ = 0;
  bool pending_ = false;
};

}  // namespace tess
