// RecipientsFile: the analyser of the open project's recipients file.
//
// A recipients file is a delimited text file the program never converts. The analyser looks at
// its first 100 lines to find the separator (TAB, ";", ",", "/" or "$"; a line feed when the
// file holds one address per line; none), whether the first line holds field names, and which
// column holds the address (named "Email"). The other columns are named after the first line
// or "%1", "%2"... It keeps the record count and the values of the first record as a sample,
// and re-analyses the file when it changes on disk (CheckFileChange, run every second by the
// front end's timer).
//
// The front end is told through OnFileSet (after every SetRecipientsFile, the analysis done)
// and OnRecordCountChanged (when the count changes otherwise). Both may be empty.
//
// Lines are read through LineReader: valid UTF-8 as it is, anything else taken as
// Windows-1252 and converted, a UTF-8 byte order mark dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recipients/recipient_record.h"

namespace tess {

class RecipientsFile {
 public:
  // Lines looked at by the analysis.
  static constexpr int kAnalysedLines = 100;
  // Files smaller than this are counted by CheckFileChange; larger ones only when asked.
  static constexpr int64_t kAutoCountSize = 102400;
  // Separator() before the file has been analysed.
  static constexpr std::string_view kNotAnalysed = "??";
  // Separator() of a file of one address per line.
  static constexpr std::string_view kLineSeparator = "\n";

  std::function<void()> OnFileSet;
  std::function<void(int64_t count)> OnRecordCountChanged;

  // Makes file the recipients file (a file that does not exist leaves the name empty), reads
  // its stamp and size, takes fieldLine as the first-line flag and analyses it, then calls
  // OnFileSet. storedCount (-1: none) is kept as the record count when storedStamp is -1 or
  // equals the file's stamp, so a count saved with a project survives until the file changes.
  void SetRecipientsFile(const std::string& file, bool fieldLine, int32_t storedStamp,
                         int64_t storedCount);

  const std::string& FileName() const { return file_name_; }
  int32_t FileStamp() const { return file_stamp_; }  // -1 when there is no file
  int64_t FileSize() const { return file_size_; }    // 0 when there is no file
  // The first line holds field names. The project keeps it in its flags.
  bool FirstLineFlag() const { return first_line_flag_; }

  // "??" (kNotAnalysed) when there is no file; "" when none was found; "\n" for one value per
  // line; else one of TAB ; , / $. Analyses first when the file has not been analysed.
  std::string GetSeparator();
  // The separator as it stands, without analysing.
  const std::string& Separator() const { return separator_; }

  // The record count, -1 when not counted. With countNow, an uncounted file is counted first
  // (the field-name line excluded); that may read a large file through. A read error leaves the
  // count at -1.
  int64_t GetRecordCount(bool countNow);
  // Stores the count and calls OnRecordCountChanged when it differs from the one held.
  void SetRecordCount(int64_t n);

  int FieldCount() const { return static_cast<int>(field_names_.size()); }
  std::string FieldName(int i) const;  // "" outside 0..FieldCount()-1
  // tess::FieldIndex over FieldNames(): a name (ASCII case ignored) or "%n"; -1 when none.
  int FieldIndex(std::string_view name) const;
  const std::vector<std::string>& FieldNames() const { return field_names_; }
  // The first line in lower case when it holds field names, else "".
  const std::string& HeaderLine() const { return header_line_; }
  // The first record's values in lower case, one per field.
  const std::vector<std::string>& SampleValues() const { return sample_values_; }
  bool HasEmailField() const;  // a column is named "Email"

  // Splits a record line with the current separator into record (padded with empty values to
  // FieldCount()) and returns its "Email" value ("" when there is no such column). Without a
  // separator (none, a line feed, or not analysed) the whole line, trimmed and unquoted, is the
  // only value.
  std::string SplitRecord(std::string_view line, RecipientRecord& record) const;
  std::string GetField(const RecipientRecord& record, std::string_view name) const;
  // Puts address into the "Email" column of record when there is one within record.
  void SetEmailInRecord(RecipientRecord& record, std::string_view address) const;

  // Called with each record in file order: its number (from 1, the field-name line not
  // counted), the line as read (UTF-8) and its values as split (not padded). Empty lines are
  // numbered but not handed on. Returning false stops the reading.
  using RecordCallback = std::function<bool(int64_t number, const std::string& line,
                                            const std::vector<std::string>& values)>;
  // Reads the file with ReadDelimitedFile and the analysed separator (when none was found,
  // ReadDelimitedFile looks for one itself, the space included). Returns the number of records
  // visited (empty ones and the one that stopped the reading included), -1 when the file does
  // not exist. A read error is passed on as std::system_error.
  int64_t ForEachRecord(const RecordCallback& callback);
  // The record numbered number (from 1, after any field-name line), split and padded as
  // SplitRecord does; false when the file has fewer records.
  bool ReadRecord(int64_t number, RecipientRecord& record);

  // The watch: when the file's stamp differs from FileStamp(), sets the file again (its
  // first-line flag detected afresh, any stored count dropped); then counts the file if it
  // exists, is uncounted and is smaller than kAutoCountSize. True when anything changed.
  bool CheckFileChange();

 private:
  // Works out separator, first-line flag, field names and sample from the file's first lines.
  void Analyse();
  void AnalyseLines(const std::vector<std::string>& lines);
  // Chooses the line feed as separator when nine lines in ten are bare addresses.
  void CheckOneAddressPerLine(const std::vector<std::string>& lines);
  // Chooses the separator by votes when neither the first line nor the addresses told.
  void VoteSeparator(const std::vector<std::string>& lines, const std::string& candidates);
  void NameFields(const std::vector<std::string>& lines, int emailColumn, int columns);
  void TakeSample(const std::vector<std::string>& lines, int columns);

  std::string file_name_;
  int32_t file_stamp_ = -1;
  int64_t file_size_ = 0;
  std::string separator_{kNotAnalysed};
  int64_t record_count_ = -1;
  std::vector<std::string> field_names_;
  std::string header_line_;
  std::vector<std::string> sample_values_;
  bool first_line_flag_ = false;
};

}  // namespace tess
