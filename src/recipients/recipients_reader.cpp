/*
 * Hands out record lines one at a time: Fetch holds at most one line ahead, so AtEnd can peek
 * without losing it and NextLine hands that line over and counts it.
 */
#include "recipients/recipients_reader.h"

#include <utility>

namespace tess {

bool RecipientsReader::Open(const std::string& fileName, bool skipFieldLine) {
  // Closing first drops any held line and resets the count, so nothing from an earlier file
  // carries over.
  Close();
  if (!reader_.Open(fileName)) return false;
  skip_field_line_ = skipFieldLine;
  return true;
}

void RecipientsReader::Close() {
  reader_.Close();
  ahead_.clear();
  has_ahead_ = false;
  skip_field_line_ = false;
  lines_read_ = 0;
}

bool RecipientsReader::Fetch() {
  if (has_ahead_) return true;
  if (skip_field_line_) {
    // Cleared first: the field-name line is passed over once, even if reading it fails.
    skip_field_line_ = false;
    if (!reader_.SkipLine()) return false;
  }
  has_ahead_ = reader_.ReadLine(ahead_);
  return has_ahead_;
}

bool RecipientsReader::NextLine(std::string& line) {
  if (!Fetch()) {
    line.clear();
    return false;
  }
  // The swap hands the held line over without copying it.
  std::swap(line, ahead_);
  has_ahead_ = false;
  ++lines_read_;
  return true;
}

bool RecipientsReader::AtEnd() { return !Fetch(); }

}  // namespace tess
