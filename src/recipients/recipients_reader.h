// RecipientsReader: the recipients file read line by line, as a sending session walks it.
//
// Lines come as LineReader gives them: in UTF-8 (a line that is not valid UTF-8 is converted
// from Windows-1252), a UTF-8 byte order mark dropped, CR LF or LF endings removed. The reader
// holds one line ahead at most, so a file of any size costs the same memory.
#pragma once

#include <cstdint>
#include <string>

#include "util/line_reader.h"

namespace tess {

class RecipientsReader {
 public:
  RecipientsReader() = default;
  RecipientsReader(const RecipientsReader&) = delete;
  RecipientsReader& operator=(const RecipientsReader&) = delete;

  // Closes any file being read and opens fileName. With skipFieldLine the file's first line
  // holds field names and is passed over before the first record. False when the file cannot
  // be opened (the reader is then closed).
  bool Open(const std::string& fileName, bool skipFieldLine);
  void Close();
  bool IsOpen() const { return reader_.is_open(); }

  // The next record line. False at the end of the file or when no file is open (line is then
  // empty). A read error throws std::system_error.
  bool NextLine(std::string& line);
  // True when NextLine would return false. May read ahead one line (and so may throw as
  // NextLine does).
  bool AtEnd();
  // Record lines handed out by NextLine since Open; the field-name line is not one.
  int64_t LinesRead() const { return lines_read_; }

 private:
  // Reads the next record into ahead_ unless one is held already; false at the end.
  bool Fetch();

  LineReader reader_;
  std::string ahead_;
  bool has_ahead_ = false;
  bool skip_field_line_ = false;
  int64_t lines_read_ = 0;
};

}  // namespace tess
