// Reads a text file from outside the program one line at a time, through a 16 KB buffer, so
// that a recipients file of any size costs the same memory.
//
// Lines end at CR LF or at a lone LF (a lone CR stays in the line). A last line without an
// ending still counts as a line; an ending at the very end of the file does not start another
// one. A UTF-8 byte order mark at the start of the file is dropped. Each line is handed on as
// UTF-8: as it is when it is valid UTF-8, else converted from Windows-1252 (see
// text_encoding.h), so one file may mix both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tess {

class LineReader {
 public:
  static constexpr size_t kBufferSize = 16 * 1024;

  LineReader();
  // Opens path at once; check is_open().
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Closes any file being read and opens path; false when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool is_open() const { return file_ != nullptr; }

  // The next line, without its ending, in UTF-8. False at the end of the file (line is then
  // empty) or when no file is open. A read error throws std::system_error.
  bool ReadLine(std::string& line);
  // Moves past the next line without decoding it; false at the end of the file.
  bool SkipLine();

  // How many lines ReadLine and SkipLine have passed.
  int64_t lines_read() const { return lines_read_; }

 private:
  // Makes buffered bytes available; false at the end of the file.
  bool Fill();
  // Passes the next line's bytes (ending removed) to raw when keep is set. False at the end.
  bool NextRawLine(std::string* raw);

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t position_ = 0;
  size_t end_ = 0;
  bool at_file_start_ = true;
  int64_t lines_read_ = 0;
};

}  // namespace tess
