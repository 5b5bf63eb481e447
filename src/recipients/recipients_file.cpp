#include "recipients/recipients_file.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "util/delimited_file.h"
#include "util/email_address.h"
#include "util/line_reader.h"
#include "util/splitting.h"
#include "util/text_tools.h"
#include "util/value_list.h"

namespace tess {

namespace {

// Separators the analysis chooses from, in order of preference. No space: in a line of names or
// addresses a space is more often part of a value than a separator.
constexpr std::string_view kCandidates = "\t;,/$";

// Words that give away a line of field names.
constexpr std::string_view kTokens[] = {
    "mail",      "e-mail",  "email",    "nom",     "prenom",    "ville", "cp",      "codepost",
    "cpost",     "adresse", "pays",     "tel",     "telephone", "fax",   "numero",  "name",
    "firstname", "surname", "lastname", "address", "city",      "zip",   "country",
};

// What cuts the first line into words when looking for those tokens.
constexpr std::string_view kWordDelimiters = " ,;:.\t";

using Lines = std::vector<std::string>;

// One value for the whole line, as SplitQuoted gives for a separator the line does not hold.
void SplitWhole(std::string_view line, std::vector<std::string>& values) {
  values.clear();
  if (!line.empty()) values.push_back(Unquote(line));
}

// Splits with a one-character separator; "", a line feed and "??" leave the line whole.
void SplitOn(std::string_view line, std::string_view separator, std::vector<std::string>& values) {
  if (separator.size() == 1 && separator.front() != '\n') {
    SplitQuoted(line, values, separator.front());
  } else {
    SplitWhole(line, values);
  }
}

bool HoldsFieldToken(const std::string& line) {
  std::vector<std::string> words;
  SplitOnChars(line, words, kWordDelimiters, soUnquote | soRemoveAccents);
  return std::any_of(words.begin(), words.end(), [](const std::string& word) {
    return std::any_of(std::begin(kTokens), std::end(kTokens),
                       [&](std::string_view token) { return SameTextNoCase(word, token); });
  });
}

bool AnyUrl(const Lines& lines) {
  // "https://" as well: today's addresses would otherwise make "/" look like the separator.
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("http://") != std::string::npos || line.find("https://") != std::string::npos;
  });
}

// The address column the lines suggest for a separator, and the number of columns.
struct EmailColumnVote {
  int column = -1;
  int columns = 0;
};

// Each line votes for the column of its first valid address; the most voted column wins, the
// one that was voted for first on a tie.
EmailColumnVote VoteEmailColumn(const Lines& lines, std::string_view separator) {
  EmailColumnVote result;
  std::vector<std::string> values;
  std::vector<int64_t> votes;
  std::vector<int> first_voted;
  for (const std::string& line : lines) {
    SplitOn(line, separator, values);
    result.columns = std::max(result.columns, static_cast<int>(values.size()));
    auto address = std::find_if(values.begin(), values.end(),
                                [](const std::string& value) { return IsValidEmail(value); });
    if (address == values.end()) continue;
    const auto column = static_cast<size_t>(address - values.begin());
    if (votes.size() <= column) votes.resize(column + 1);
    if (votes[column]++ == 0) first_voted.push_back(static_cast<int>(column));
  }
  int64_t best = 0;
  for (int column : first_voted) {
    if (votes[column] > best) {
      best = votes[column];
      result.column = column;
    }
  }
  return result;
}

// Up to RecipientsFile::kAnalysedLines lines in lower case. A read error ends the reading and is
// passed on; a file that cannot be opened gives no lines.
Lines ReadHead(const std::string& fileName) {
  Lines lines;
  LineReader reader;
  if (!reader.Open(fileName)) return lines;
  std::string line;
  while (lines.size() < static_cast<size_t>(RecipientsFile::kAnalysedLines) &&
         reader.ReadLine(line)) {
    lines.push_back(LowerAscii(line));
  }
  return lines;
}

}  // namespace

void RecipientsFile::SetRecipientsFile(const std::string& file, bool fieldLine, int32_t storedStamp,
                                       int64_t storedCount) {
  file_name_ = FileExists(file) ? file : std::string();
  separator_ = kNotAnalysed;
  record_count_ = -1;
  file_stamp_ = tess::FileStamp(file_name_);
  file_size_ = std::max<int64_t>(tess::FileSize(file_name_), 0);
  first_line_flag_ = fieldLine;
  if (storedCount != -1 && (storedStamp == -1 || storedStamp == file_stamp_)) {
    record_count_ = storedCount;
  }
  Analyse();
  if (OnFileSet) OnFileSet();
}

std::string RecipientsFile::GetSeparator() {
  if (separator_ == kNotAnalysed) Analyse();
  return separator_;
}

int64_t RecipientsFile::GetRecordCount(bool countNow) {
  if (countNow && record_count_ == -1) {
    try {
      int64_t count = CountLines(file_name_);
      if (count > 0 && first_line_flag_) --count;
      SetRecordCount(count);
    } catch (const std::system_error&) {
      // Left uncounted: the caller shows no count, and the watch tries again.
    }
  }
  return record_count_;
}

void RecipientsFile::SetRecordCount(int64_t n) {
  if (n == record_count_) return;
  record_count_ = n;
  if (OnRecordCountChanged) OnRecordCountChanged(n);
}

std::string RecipientsFile::FieldName(int i) const {
  if (i < 0 || i >= FieldCount()) return {};
  return field_names_[i];
}

int RecipientsFile::FieldIndex(std::string_view name) const {
  return tess::FieldIndex(field_names_, name);
}

bool RecipientsFile::HasEmailField() const {
  return std::any_of(field_names_.begin(), field_names_.end(),
                     [](const std::string& name) { return SameTextNoCase(name, kEmailFieldName); });
}

std::string RecipientsFile::SplitRecord(std::string_view line, RecipientRecord& record) const {
  SplitOn(line, separator_, record);
  if (record.size() < field_names_.size()) record.resize(field_names_.size());
  return GetField(record, kEmailFieldName);
}

std::string RecipientsFile::GetField(const RecipientRecord& record, std::string_view name) const {
  return tess::GetField(record, field_names_, name);
}

void RecipientsFile::SetEmailInRecord(RecipientRecord& record, std::string_view address) const {
  const int column = FieldIndex(kEmailFieldName);
  if (column >= 0 && static_cast<size_t>(column) < record.size()) record[column] = address;
}

int64_t RecipientsFile::ForEachRecord(const RecordCallback& callback) {
  const std::string separator = GetSeparator();
  return ReadDelimitedFile(file_name_, separator, first_line_flag_ ? 2 : 1, callback);
}

bool RecipientsFile::ReadRecord(int64_t number, RecipientRecord& record) {
  bool found = false;
  ForEachRecord([&](int64_t current, const std::string& line, const std::vector<std::string>&) {
    if (current < number) return true;
    // An empty line is numbered but never handed over: passing its number means it was empty.
    SplitRecord(current == number ? std::string_view(line) : std::string_view(), record);
    found = true;
    return false;
  });
  return found;
}

bool RecipientsFile::CheckFileChange() {
  bool changed = false;
  if (tess::FileStamp(file_name_) != file_stamp_) {
    SetRecipientsFile(file_name_, false, -1, -1);
    changed = true;
  }
  if (!file_name_.empty() && FileExists(file_name_) && record_count_ == -1 &&
      file_size_ < kAutoCountSize) {
    changed = GetRecordCount(true) != -1 || changed;
  }
  return changed;
}

void RecipientsFile::Analyse() {
  separator_ = kNotAnalysed;
  field_names_.clear();
  header_line_.clear();
  sample_values_.clear();
  if (!FileExists(file_name_)) {
    first_line_flag_ = false;
    return;
  }
  separator_.clear();
  Lines lines;
  try {
    lines = ReadHead(file_name_);
  } catch (const std::system_error&) {
    return;  // nothing found yet: no separator, no fields
  }
  if (!lines.empty()) AnalyseLines(lines);
}

void RecipientsFile::AnalyseLines(const Lines& lines) {
  std::string candidates(kCandidates);
  if (AnyUrl(lines)) candidates.erase(candidates.find('/'), 1);
  if (!first_line_flag_ && HoldsFieldToken(lines.front())) first_line_flag_ = true;
  if (first_line_flag_) separator_ = GuessSeparator(lines.front(), candidates);
  if (separator_.empty()) CheckOneAddressPerLine(lines);
  if (separator_.empty()) VoteSeparator(lines, candidates);
  const EmailColumnVote email = VoteEmailColumn(lines, separator_);
  NameFields(lines, email.column, email.columns);
  TakeSample(lines, email.columns);
}

void RecipientsFile::CheckOneAddressPerLine(const Lines& lines) {
  if (IsValidEmail(lines.front())) first_line_flag_ = false;
  // Every line is counted: a first line still taken for names is no address and adds nothing,
  // and a first address counts like the others, so that nine lines in ten always suffice.
  const auto addresses = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return IsValidEmail(line); });
  // At least one address too: nine tenths of a single line round down to none, which would
  // take any one-line file for an address list.
  if (addresses > 0 && static_cast<size_t>(addresses) >= lines.size() * 9 / 10) {
    separator_ = kLineSeparator;
  }
}

void RecipientsFile::VoteSeparator(const Lines& lines, const std::string& candidates) {
  first_line_flag_ = false;
  const auto half = static_cast<int64_t>(lines.size() / 2);
  TValueList votes;
  // A separator under which some line shows an address gets a vote. That decides only for
  // files of up to three lines; longer ones vote line by line.
  for (char candidate : candidates) {
    const std::string separator(1, candidate);
    if (VoteEmailColumn(lines, separator).column >= 0) votes.AddValue(separator, 1);
  }
  votes.SortByValue();
  if (votes.Count() == 0 || votes.Value(0) < half) {
    votes.Clear();
    for (const std::string& line : lines) votes.AddValue(GuessSeparator(line, candidates), 1);
    votes.SortByValue();
  }
  if (votes.Count() == 0 || votes.Value(0) < half) return;
  // Each candidate loses one vote more than the one before it, so the earlier wins close calls.
  for (size_t k = 0; k < candidates.size(); ++k) {
    votes.AddValue(std::string(1, candidates[k]), -static_cast<int64_t>(k + 1));
  }
  votes.SortByValue();
  separator_ = votes.Name(0);
}

void RecipientsFile::NameFields(const Lines& lines, int emailColumn, int columns) {
  field_names_.resize(columns);
  for (int i = 0; i < columns; ++i) field_names_[i] = "%" + std::to_string(i + 1);
  if (first_line_flag_) {
    std::vector<std::string> names;
    SplitOn(lines.front(), separator_, names);
    for (size_t i = 0; i < names.size() && i < field_names_.size(); ++i) {
      field_names_[i] = CapitalizeName(names[i]);
    }
    // A valid address where the names put the address column: the line was data after all.
    // Its values stay as the names all the same.
    if (emailColumn >= 0 && static_cast<size_t>(emailColumn) < names.size() &&
        IsValidEmail(names[emailColumn])) {
      first_line_flag_ = false;
    }
  }
  if (emailColumn >= 0 && emailColumn < columns) field_names_[emailColumn] = kEmailFieldName;
}

void RecipientsFile::TakeSample(const Lines& lines, int columns) {
  header_line_ = first_line_flag_ ? lines.front() : std::string();
  sample_values_.assign(columns, std::string());
  const size_t record = first_line_flag_ ? 1 : 0;
  if (record >= lines.size()) return;
  std::vector<std::string> values;
  SplitOn(lines[record], separator_, values);
  for (size_t i = 0; i < values.size() && i < sample_values_.size(); ++i) {
    sample_values_[i] = std::move(values[i]);
  }
}

}  // namespace tess
