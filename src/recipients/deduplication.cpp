/*
 * Reads a recipients file line by line, takes the address of each record and sorts it into one of
 * five outcomes: rejected as invalid, blacklisted or duplicate, counted as empty, or kept. Kept
 * lines are held whole in KeptSet, keyed by the cut address with ASCII case folded, and can be
 * listed in key order after a finished Run. Reset clears every result and runs at the start of Run
 * and again on abort or failure, so a partial pass never leaves anything behind. WriteResult
 * writes the header line and the kept lines to a temporary file beside the target and renames it
 * over the target; ResultLines and ReportHtml format the counters with texts fetched through the
 * lookup.
 */
#include "recipients/deduplication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/files.h"
#include "recipients/recipients_file.h"
#include "recipients/recipients_reader.h"
#include "store/record_key.h"
#include "util/email_address.h"
#include "util/format.h"
#include "util/line_reader.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

// The kept records: their line bytes in an arena of large blocks (so views into it stay valid),
// one small entry per record, and an open-addressing table from the folded key to the entry.
class Deduplication::KeptSet {
 public:
  // Adds the record unless one with the same key (ASCII case ignored) is held; false then.
  bool Insert(std::string_view key, std::string_view line) {
    // Keeps the table at most half full, so a probe always meets a free slot and the loop below
    // ends. On the first insert the table is empty, so (0 + 1) * 2 > 0 makes Grow allocate 1024
    // slots.
    if ((entries_.size() + 1) * 2 > table_.size()) Grow();
    const uint64_t hash = Hash(key);
    // The high half of the hash is kept in the slot, so most slots that hold another key are
    // passed over without comparing strings.
    const uint64_t tag = hash >> 32;
    // Linear probing that wraps by masking, which works only because Grow keeps the size a power
    // of two.
    for (size_t slot = hash & (table_.size() - 1);; slot = (slot + 1) & (table_.size() - 1)) {
      const uint64_t held = table_[slot];
      if (held == 0) {
        // The entry index is stored plus one, so a used slot is never 0 even when both the tag and
        // the index are 0.
        table_[slot] = (tag << 32) | (entries_.size() + 1);
        entries_.push_back(MakeEntry(key, line));
        return true;
      }
      if ((held >> 32) == tag && SameKey(KeyOf(entries_[(held & 0xFFFFFFFFu) - 1]), key)) {
        return false;
      }
    }
  }

  size_t size() const { return entries_.size(); }

  std::vector<std::string_view> LinesInKeyOrder() const {
    // Sorts indices rather than entries, so the entries, and the table indices that point at them,
    // stay where they are.
    std::vector<uint32_t> order(entries_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      const Entry& x = entries_[a];
      const Entry& y = entries_[b];
      // The prefixes decide most comparisons; only keys with equal prefixes fall back to a full
      // comparison.
      if (x.prefix != y.prefix) return x.prefix < y.prefix;
      return CompareKeys(KeyOf(x), KeyOf(y), false) < 0;
    });
    std::vector<std::string_view> lines;
    lines.reserve(order.size());
    for (uint32_t index : order) {
      // The views point into this set's arena and stay valid only until Reset or the next Run
      // replaces kept_.
      lines.emplace_back(entries_[index].line, entries_[index].line_size);
    }
    return lines;
  }

 private:
  struct Entry {
    const char* line;
    const char* key;
    uint32_t line_size;
    uint32_t key_size;
    uint64_t prefix;  // KeyPrefix: most comparisons of the sort end there
  };
  static constexpr size_t kBlockSize = 1 << 20;

  static std::string_view KeyOf(const Entry& entry) { return {entry.key, entry.key_size}; }

  // Keys of different lengths are rejected before the byte comparison.
  static bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareKeys(a, b, false) == 0;
  }

  // Eight bytes at a time, capitals folded: keys equal without regard to case hash alike.
  static uint64_t Hash(std::string_view key) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // Mixing in the length keeps keys that differ only by trailing zero padding apart. For an
    // 11-byte key the loop hashes 8 bytes, then 3 bytes padded with zeros, then stops; for 16
    // bytes it hashes two words and stops when count reaches 0; an empty key hashes no word.
    uint64_t hash = kMultiplier ^ key.size();
    size_t i = 0;
    for (;; i += 8) {
      uint64_t word = 0;
      const size_t count = std::min<size_t>(8, key.size() - i);
      if (count == 0) break;
      std::memcpy(&word, key.data() + i, count);
      hash = (hash ^ key_detail::FoldWord(word)) * kMultiplier;
      hash ^= hash >> 29;
      if (count < 8) break;
    }
    // A final mix so that both the low bits, used for the slot, and the high bits, used for the
    // tag, depend on every byte.
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
  }

  Entry MakeEntry(std::string_view key, std::string_view line) {
    const char* stored_line = Store(line);
    // The key is nearly always a piece of the line: point into it rather than copy it again.
    const size_t at = key.empty() ? 0 : line.find(key);
    const char* stored_key = at != std::string_view::npos ? stored_line + at : Store(key);
    return {stored_line, stored_key, static_cast<uint32_t>(line.size()),
            static_cast<uint32_t>(key.size()), KeyPrefix(key, false)};
  }

  const char* Store(std::string_view bytes) {
    // The piece goes into a buffer of its own; the current block and its free space stay in use.
    if (bytes.size() > kBlockSize) {
      // A piece larger than a block gets one of its own; the current block stays in use.
      large_.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
      std::memcpy(large_.back().get(), bytes.data(), bytes.size());
      return large_.back().get();
    }
    // When the piece does not fit, the rest of the block is left unused and a new block is
    // started. block_used_ starts at kBlockSize, so the first non-empty piece always opens the
    // first block.
    if (bytes.size() > kBlockSize - block_used_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      block_used_ = 0;
    }
    char* at = blocks_.back().get() + block_used_;
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    block_used_ += bytes.size();
    return at;
  }

  void Grow() {
    // Doubling, with 1024 slots at least, keeps the size a power of two.
    std::vector<uint64_t> table(std::max<size_t>(1024, table_.size() * 2), 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const uint64_t hash = Hash(KeyOf(entries_[i]));
      size_t slot = hash & (table.size() - 1);
      while (table[slot] != 0) slot = (slot + 1) & (table.size() - 1);
      // Entries are placed again by hash under the new mask; the tags are computed afresh from the
      // keys.
      table[slot] = ((hash >> 32) << 32) | (i + 1);
    }
    table_.swap(table);
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> large_;
  size_t block_used_ = kBlockSize;  // no block yet: the first Store makes one
  std::vector<Entry> entries_;
  std::vector<uint64_t> table_;  // high half: hash tag; low half: entry index + 1, 0 when free
};

Deduplication::Deduplication() : kept_(std::make_unique<KeptSet>()) {}
Deduplication::~Deduplication() = default;

void Deduplication::Reset() {
  // Replacing the set frees its whole arena at once; shrink_to_fit below also gives back the
  // memory of a long rejected list.
  kept_ = std::make_unique<KeptSet>();
  has_result_ = false;
  counters_ = DedupCounters();
  domain_stats_.Clear();
  rejected_.clear();
  rejected_.shrink_to_fit();
  header_line_.clear();
  has_header_line_ = false;
}

int64_t Deduplication::KeptCount() const { return static_cast<int64_t>(kept_->size()); }

Deduplication::Outcome Deduplication::Run(RecipientsFile& recipients, uint8_t options,
                                          const BlacklistCheck& isBlacklisted,
                                          const DedupProgress& progress) {
  Reset();
  options_ = options;
  source_file_ = recipients.FileName();
  try {
    // Called only for its effect: the analysed separator is what SplitRecord uses.
    recipients.GetSeparator();  // SplitRecord splits with the analysed separator
    const bool field_line = recipients.FirstLineFlag();
    if (field_line) {
      // The header line is read on its own here; has_header_line_ stays false when the file cannot
      // be read, and WriteResult then writes no header.
      LineReader first(source_file_);
      has_header_line_ = first.is_open() && first.ReadLine(header_line_);
    }
    RecipientsReader reader;
    if (!reader.Open(source_file_, field_line)) throw std::runtime_error("cannot open");
    // At least 1, so an empty or unreadable size never divides by zero below.
    const int64_t size = std::max<int64_t>(FileSizeOf(source_file_), 1);
    int64_t done = 0;
    int percent = 0;
    RecipientRecord record;
    std::string line;
    while (reader.NextLine(line)) {
      if (progress.events) progress.events();
      ++counters_.read;
      const std::string address = recipients.SplitRecord(line, record);
      HandleRecord(line, TrimView(address), isBlacklisted);
      // Each line is counted as its bytes plus 2 for the line end, clamped to the size so the
      // percentage stops at 100. With a size of 1000 and a 48-byte line, done becomes 50, which is
      // 5 percent.
      done = std::min(done + static_cast<int64_t>(line.size()) + 2, size);
      // The bar is called only when the whole percentage changes.
      if (const int now = static_cast<int>(done * 100 / size); now != percent) {
        percent = now;
        if (progress.bar) progress.bar(percent);
      }
      // Checked after every line; an abort clears everything, just like a failure does.
      if (progress.aborted && progress.aborted()) {
        Reset();
        return Outcome::kAborted;
      }
    }
  } catch (const std::exception&) {
    // A list read in part must never pass for the whole list: nothing is kept.
    Reset();
    return Outcome::kFailed;
  }
  // Set only on a full pass; every other exit has already called Reset.
  has_result_ = true;
  return Outcome::kFinished;
}

void Deduplication::HandleRecord(const std::string& line, std::string_view address,
                                 const BlacklistCheck& isBlacklisted) {
  // With kDedupCheckEmail off, every address goes this way, empty ones included: the first empty
  // address is kept and later ones count as duplicates.
  if (!(options_ & kDedupCheckEmail) || IsValidEmail(address)) {
    // The blacklist is checked before the duplicate test, so every repeat of a blacklisted address
    // counts as blacklisted and none of them enters the set.
    if ((options_ & kDedupBlackList) && isBlacklisted && isBlacklisted(address)) {
      Reject(address, RejectReason::kBlacklisted);
      ++counters_.blacklisted;
    } else if (!kept_->Insert(CutKey(address), line)) {
      Reject(address, RejectReason::kDuplicate);
      ++counters_.duplicates;
    } else if (options_ & kDedupDomainCount) {
      // Only kept records are counted by domain.
      domain_stats_.AddValue(EmailDomain(address), 1);
    }
  } else if (!address.empty()) {
    Reject(address, RejectReason::kInvalid);
    ++counters_.invalid;
  } else {
    ++counters_.empty;
  }
}

void Deduplication::Reject(std::string_view address, RejectReason reason) {
  // The counters are kept either way; only the list for the report depends on kDedupDisplayReject.
  if (options_ & kDedupDisplayReject) rejected_.push_back({std::string(address), reason});
}

std::vector<std::string_view> Deduplication::KeptLinesInKeyOrder() const {
  return kept_->LinesInKeyOrder();
}

namespace {

// "qsDedupResult1".."qsDedupResult6", and "qsDedupResult7" with the domain count, formatted.
std::vector<std::string> CountTexts(const Deduplication& run, const DedupLookup& lookup) {
  const DedupCounters& c = run.Counters();
  // Same order as keys below: read, kept, duplicates, empty, invalid, blacklisted.
  const int64_t numbers[] = {c.read,  run.KeptCount(), c.duplicates,
                             c.empty, c.invalid,       c.blacklisted};
  const char* const keys[] = {"qsDedupResult1", "qsDedupResult2", "qsDedupResult3",
                              "qsDedupResult4", "qsDedupResult5", "qsDedupResult6"};
  std::vector<std::string> texts;
  for (size_t i = 0; i < std::size(numbers); ++i) {
    texts.push_back(Format(lookup(keys[i]), {numbers[i]}));
  }
  if (run.Options() & kDedupDomainCount) {
    texts.push_back(
        Format(lookup("qsDedupResult7"), {static_cast<int64_t>(run.DomainStats().Count())}));
  }
  return texts;
}

constexpr std::string_view kRule = "<HR width=\"100%\">";
constexpr std::string_view kTitleStart = "<div style=\"title\" align=\"center\">";

void AppendTitle(std::string& html, const std::string& title) {
  html.append(kRule).append(kTitleStart).append(title).append("</div>").append(kRule);
}

void AppendDomainTable(std::string& html, TValueList domains, const DedupLookup& lookup) {
  // domains is taken by value, so sorting it leaves domain_stats_ in its order.
  domains.SortByValue();
  AppendTitle(html, lookup("qsDomainsStat"));
  html += "<table width=\"100%\" cols=\"3\" border=\"0\">";
  html += "<td class=\"header\">" + lookup("qsDomainCaption") + "</td>";
  html += "<td class=\"header\" width=\"80\">" + lookup("qsCountCaption") + "</td>";
  html += "<td class=\"header\" width=\"80\">" + lookup("qsPercentCaption") + "</td>";
  for (size_t i = 0; i < domains.Count(); ++i) {
    html += "<tr><td>" + EscapeHtml(domains.Name(i)) + "</td>";
    html += "<td width=\"80\" align=\"center\">" + std::to_string(domains.Value(i)) + "</td>";
    html += "<td width=\"80\" align=\"center\">" + domains.PercentText(i) + "</td></tr>";
  }
  html += "</table>";
}

std::string ReasonText(RejectReason reason, const DedupLookup& lookup) {
  switch (reason) {
    case RejectReason::kDuplicate:
      return lookup("qsDouble");
    case RejectReason::kInvalid:
      return lookup("qsInvalid");
    case RejectReason::kBlacklisted:
      return lookup("qsBlackList");
  }
  return "";
}

void AppendRejectedTable(std::string& html, const std::vector<RejectedAddress>& rejected,
                         const DedupLookup& lookup) {
  html += "<HR>";
  html.append(kTitleStart);
  html += lookup(rejected.empty() ? "qsNoEmailRejected" : "qsRejectedEmails");
  html += "</div><HR><table width=\"100%\" cols=\"2\">";
  for (const RejectedAddress& entry : rejected) {
    html += "<tr><td>" + EscapeHtml(entry.address) + "</td><td>" +
            ReasonText(entry.reason, lookup) + "</td></tr>";
  }
  html += "</table>";
}

}  // namespace

std::vector<std::string> Deduplication::ResultLines(const DedupLookup& lookup) const {
  std::vector<std::string> lines = {lookup("qsDedupFinished"), lookup("qsDedupResults")};
  for (std::string& text : CountTexts(*this, lookup)) lines.push_back(std::move(text));
  return lines;
}

std::string Deduplication::ReportHtml(const DedupLookup& lookup,
                                      std::string_view programFolder) const {
  std::string html = "<html><head><link href=\"";
  // The folder is put straight before "tessaline.css", so it must end with a path separator.
  html += EscapeHtml(programFolder);
  html += "tessaline.css\" rel=\"STYLESHEET\" type=\"text/css\"></head><body>";
  AppendTitle(html, lookup("qsDedupTitle"));
  html +=
      "<PRE>" + Format(lookup("qsSourceFile") + " : %s ", {EscapeHtml(source_file_)}) + "</PRE>";
  const std::vector<std::string> counts = CountTexts(*this, lookup);
  for (size_t i = 0; i < counts.size(); ++i) {
    html += counts[i];
    // The six counts get a break each; the seventh, present only with the domain count, does not.
    if (i < 6) html += "<BR>";  // the domain count, last, has no break after it
  }
  if (options_ & kDedupDomainCount) AppendDomainTable(html, domain_stats_, lookup);
  if (options_ & kDedupDisplayReject) AppendRejectedTable(html, rejected_, lookup);
  html += "</body></html>";
  return html;
}

namespace {

// Writes the result into an open temporary file; false with errno set on failure.
bool WriteLines(int fd, const std::string* header, const std::vector<std::string_view>& lines,
                const std::function<void(int percent)>& bar) {
  constexpr size_t kChunk = 1 << 20;
  std::string chunk;
  // Room beyond the flush size, since the line that passes it is appended before the flush.
  chunk.reserve(kChunk + 4096);
  if (header) chunk.append(*header).append("\r\n");
  int percent = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    chunk.append(lines[i]).append("\r\n");
    if (chunk.size() >= kChunk) {
      if (!WriteAll(fd, chunk.data(), chunk.size())) return false;
      chunk.clear();
    }
    // lines is not empty inside the loop, so there is no division by zero; with no lines only the
    // header is written.
    const int now = static_cast<int>((i + 1) * 100 / lines.size());
    if (now != percent && bar) bar(now);
    percent = now;
  }
  // The data is flushed to disk before the caller renames the file, so the target is replaced only
  // by a complete file.
  return WriteAll(fd, chunk.data(), chunk.size()) && ::fsync(fd) == 0;
}

}  // namespace

bool Deduplication::WriteResult(const std::string& target,
                                const std::function<void(int percent)>& bar,
                                std::string& error) const {
  const std::string folder = FolderOf(target).empty() ? "./" : FolderOf(target);
  // The temporary file sits in the target's folder, so the rename stays within one file system and
  // replaces the target in a single step.
  const std::string temp = CreateTempFile(folder, "." + FileNameOf(target) + ".");
  if (temp.empty()) {
    error = "Cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 &&
            WriteLines(fd, has_header_line_ ? &header_line_ : nullptr, KeptLinesInKeyOrder(), bar);
  // A failing close also fails the write.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  // The file replaced keeps its permissions; a new one gets the usual ones.
  struct stat info;
  const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  // On any failure the target is left untouched and the temporary file is removed; the message
  // uses errno from the last call that failed.
  ok = ok && ::chmod(temp.c_str(), mode) == 0 && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    error = "Cannot write " + target + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
  }
  return ok;
}

std::string DedupTargetFile(bool newFile, const std::string& projectFile,
                            const std::string& localFolder, const std::string& sourceFile) {
  // Without newFile the result replaces the source file.
  if (!newFile) return sourceFile;
  // The name is the project's base name, or "Recipients" when there is no project;
  // FreeNumberedName then picks the name actually used in localFolder.
  const std::string name = projectFile.empty() ? "Recipients" : BaseName(projectFile);
  return FreeNumberedName(EnsureFolder(localFolder) + name + ".txt");
}

std::string DedupReportFileName(const std::string& projectFile, const std::string& tempFolder) {
  // The name is built from the project's folder and base name, then resolved through tempFolder.
  return ResolveInFolder(
      FolderOf(projectFile) + "Dedouble Report " + BaseName(projectFile) + ".html", tempFolder);
}

}  // namespace tess
