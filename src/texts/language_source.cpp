/*
 * Parses a language source in one pass and compiles the result into a record store. Run splits the
 * text into lines, drops a leading UTF-8 byte-order mark and each trailing CR, and hands each line
 * to OneLine. OneLine either opens a section through StartSection and Begin or appends a view of
 * the line to the current record. Finish then joins each record's lines into its text. The views
 * point into the source, but Finish copies them, so the returned records own their text.
 */
#include "texts/language_source.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"
#include "store/qdb.h"
#include "texts/language_store.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kFixedRecords[] = {"Strings", "Url", "AdsText", "AdsHtml"};

bool IsRaw(std::string_view record) { return record == "AdsText" || record == "AdsHtml"; }

// The section name of a header line, empty when the line is none.
std::string_view HeaderName(std::string_view line) {
  // Example: "[Strings]" gives "Strings"; "[]" is too short and "[a]b]" holds an inner bracket, so
  // neither is a header.
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return {};
  std::string_view name = line.substr(1, line.size() - 2);
  if (name.find_first_of("[]") != std::string_view::npos) return {};
  return name;
}

// Fixed record names are matched without regard to case but stored in their own spelling.
std::string RecordKeyOf(std::string_view name) {
  for (std::string_view fixed : kFixedRecords) {
    if (SameTextNoCase(fixed, name)) return std::string(fixed);
  }
  return std::string(name);
}

class Parser {
 public:
  LanguageSource Run(std::string_view source) {
    // The fixed records are created before any line is read so that they come first; Begin leaves
    // current_ on the last one, hence the reset.
    for (std::string_view fixed : kFixedRecords) Begin(std::string(fixed));
    current_ = kNone;
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
    size_t pos = 0;
    while (pos < source.size()) {
      size_t end = source.find('\n', pos);
      if (end == std::string_view::npos) end = source.size();
      std::string_view line = source.substr(pos, end - pos);
      // A final line without a newline still counts; a final newline adds no empty line, since pos
      // then equals the size.
      pos = end + 1;
      ++line_number_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      OneLine(line);
    }
    Finish();
    return std::move(result_);
  }

 private:
  struct Record {
    std::vector<std::string_view> lines;
    bool seen = false;
  };

  void Begin(std::string key) {
    // A section seen again reuses its first record, so its lines are appended there after the
    // error is logged.
    auto [it, added] = index_.try_emplace(key, result_.records.size());
    if (added) {
      result_.records.emplace_back(key, std::string());
      records_.emplace_back();
    }
    current_ = it->second;
  }

  void OneLine(std::string_view line) {
    std::string_view header = HeaderName(line);
    if (!header.empty()) return StartSection(header);
    if (current_ == kNone) {
      // Only a "#" in the first column marks a comment; an indented one counts as text.
      if (!TrimView(line).empty() && line.front() != '#') Error("text before the first section");
      return;
    }
    // Raw sections keep blank and "#" lines; only a header line, checked above, ends them.
    if (IsRaw(result_.records[current_].first)) {
      records_[current_].lines.push_back(line);
      return;
    }
    if (TrimView(line).empty() || line.front() == '#') return;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      Error("expected name=value");
      return;
    }
    // The repeated line is still kept; NameValueLines gives the first one when the store is read.
    if (!names_.insert(LowerAscii(line.substr(0, equals))).second) {
      result_.warnings.push_back(Where() + "\"" + std::string(line.substr(0, equals)) +
                                 "\" given again; the first one counts");
    }
    records_[current_].lines.push_back(line);
  }

  void StartSection(std::string_view name) {
    std::string key = RecordKeyOf(name);
    Begin(key);
    if (records_[current_].seen) Error("section [" + key + "] given twice");
    records_[current_].seen = true;
    names_.clear();
  }

  void Finish() {
    for (size_t i = 0; i < records_.size(); ++i) {
      std::vector<std::string_view>& lines = records_[i].lines;
      if (IsRaw(result_.records[i].first)) {
        while (!lines.empty() && TrimView(lines.back()).empty()) lines.pop_back();
      }
      std::string text;
      for (size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) text += "\r\n";
        text += lines[n];
      }
      result_.records[i].second = std::move(text);
    }
  }

  std::string Where() const { return "line " + std::to_string(line_number_) + ": "; }
  void Error(const std::string& what) { result_.errors.push_back(Where() + what); }

  static constexpr size_t kNone = static_cast<size_t>(-1);
  LanguageSource result_;
  std::vector<Record> records_;  // parallel to result_.records
  std::unordered_map<std::string, size_t> index_;
  std::unordered_set<std::string> names_;  // folded names of the current section
  size_t current_ = kNone;
  size_t line_number_ = 0;
};

}  // namespace

LanguageSource ParseLanguageSource(std::string_view source) { return Parser().Run(source); }

void WriteLanguageStore(const LanguageSource& source, const std::string& path) {
  // The store is built beside the target after any leftover from an earlier run is removed, and
  // the block below closes it before the move.
  std::string building = path + ".new";
  RemoveFile(building);
  {
    TQDB db;
    db.SetFileName(building);
    for (const auto& [key, text] : source.records) {
      db.WriteText(key, IsRaw(key) ? ScrambleText(text) : text);
    }
    db.Close();
  }
  // On a failed move the partial file is removed before throwing.
  if (!MoveFile(building, path)) {
    RemoveFile(building);
    throw EQDBFileError("Cannot write " + path);
  }
}

}  // namespace tess
