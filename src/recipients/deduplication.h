// Deduplication of the recipients file: keeps the first record of every address (ASCII case
// ignored), optionally drops records whose address is empty, malformed or blacklisted, counts the
// records per domain and lists the rejected addresses. The result is held in memory until it is
// written as a new recipients file (header line first, then the kept lines in address order) or
// described in an HTML report.
//
// The kept records live in one arena of line bytes with an open-addressing table over it, not in
// a record store: a store pays a few microseconds per added record, which on a list of a million
// lines costs several times what reading the file does. The order of the written file is the
// order of a case-insensitive record store (CompareKeys), so nothing outside sees the difference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/value_list.h"

namespace tess {

class RecipientsFile;

// Bits of the options byte ("Flags" under keys::dedup::kKey).
inline constexpr uint8_t kDedupNewFile = 1;         // write a new file, not over the source
inline constexpr uint8_t kDedupCheckEmail = 2;      // drop empty and invalid addresses
inline constexpr uint8_t kDedupFieldMerge = 4;      // no effect; kept with the others
inline constexpr uint8_t kDedupDomainCount = 8;     // count the records per domain
inline constexpr uint8_t kDedupDisplayReject = 16;  // list the rejected addresses
inline constexpr uint8_t kDedupBlackList = 32;      // drop blacklisted records
// The bits that mean something: 64 and 128 are written back as 0.
inline constexpr uint8_t kDedupOptionBits = 63;
inline constexpr int32_t kDefaultDedupOptions = 255;

enum class RejectReason : uint8_t { kDuplicate = 0, kInvalid = 1, kBlacklisted = 2 };

struct RejectedAddress {
  std::string address;
  RejectReason reason;
  bool operator==(const RejectedAddress&) const = default;
};

struct DedupCounters {
  int64_t read = 0;
  int64_t duplicates = 0;
  int64_t empty = 0;  // counted only with kDedupCheckEmail
  int64_t invalid = 0;
  int64_t blacklisted = 0;
};

// What a run calls while it reads; every member may be empty.
struct DedupProgress {
  std::function<void()> events;          // before each record: lets pending events run
  std::function<bool()> aborted;         // after each record: true stops the run
  std::function<void(int percent)> bar;  // when the share of bytes read changes
};

using BlacklistCheck = std::function<bool(std::string_view address)>;
using DedupLookup = std::function<std::string(std::string_view key)>;

class Deduplication {
 public:
  enum class Outcome { kFinished, kAborted, kFailed };

  Deduplication();
  ~Deduplication();
  Deduplication(const Deduplication&) = delete;
  Deduplication& operator=(const Deduplication&) = delete;

  // Reads every record of recipients' file (the field-name line passed over) and keeps the
  // first one of each address. Starts from Reset. isBlacklisted is asked only with
  // kDedupBlackList (unset: nothing is blacklisted). kFinished leaves a result; kAborted and
  // kFailed (a read error or any other fault) leave none, so a partial result can never be
  // written over the source file.
  Outcome Run(RecipientsFile& recipients, uint8_t options, const BlacklistCheck& isBlacklisted,
              const DedupProgress& progress);
  // Forgets the result, the lists and the counters.
  void Reset();

  bool HasResult() const { return has_result_; }
  uint8_t Options() const { return options_; }
  const DedupCounters& Counters() const { return counters_; }
  int64_t KeptCount() const;
  // Distinct domains among the kept records (kept only with kDedupDomainCount).
  const TValueList& DomainStats() const { return domain_stats_; }
  // In reading order (kept only with kDedupDisplayReject).
  const std::vector<RejectedAddress>& Rejected() const { return rejected_; }
  // The file that was read, and its field-name line as read ("" when it has none).
  const std::string& SourceFile() const { return source_file_; }
  const std::string& HeaderLine() const { return header_line_; }
  bool HasHeaderLine() const { return has_header_line_; }

  // The kept lines in address order (CompareKeys, ASCII case ignored).
  std::vector<std::string_view> KeptLinesInKeyOrder() const;

  // The memo's lines after a finished run: "qsDedupFinished", "qsDedupResults", then
  // "qsDedupResult1".."qsDedupResult6" with their numbers, and "qsDedupResult7" with
  // kDedupDomainCount.
  std::vector<std::string> ResultLines(const DedupLookup& lookup) const;

  // The detailed report as one run of HTML; every path, address and domain is escaped.
  // programFolder ends with "/" and holds "tessaline.css".
  std::string ReportHtml(const DedupLookup& lookup, std::string_view programFolder) const;

  // Writes the header line (when the source has one) and the kept lines in address order, each
  // followed by CR LF, to a temporary file beside target, then renames it over target (whose
  // permissions it keeps). A failure leaves target as it was and sets error. bar gets the share
  // of records written.
  bool WriteResult(const std::string& target, const std::function<void(int percent)>& bar,
                   std::string& error) const;

 private:
  class KeptSet;
  void HandleRecord(const std::string& line, std::string_view address,
                    const BlacklistCheck& isBlacklisted);
  void Reject(std::string_view address, RejectReason reason);

  uint8_t options_ = 0;
  bool has_result_ = false;
  DedupCounters counters_;
  std::unique_ptr<KeptSet> kept_;
  TValueList domain_stats_;
  std::vector<RejectedAddress> rejected_;
  std::string source_file_;
  std::string header_line_;
  bool has_header_line_ = false;
};

// Where Apply writes: with newFile, localFolder + the project's name without extension (or
// "Recipients" for an untitled project) + ".txt", numbered "-0", "-1"... when taken; otherwise
// the source file itself.
std::string DedupTargetFile(bool newFile, const std::string& projectFile,
                            const std::string& localFolder, const std::string& sourceFile);

// The folder of projectFile + "Dedouble Report " + its name without extension + ".html", made
// absolute against tempFolder (an untitled project's report lands there).
std::string DedupReportFileName(const std::string& projectFile, const std::string& tempFolder);

}  // namespace tess
