/*
 * Writes and reads back a text journal of a sending session: one tab-separated record per line,
 * with fields escaped so that no TAB or line break appears inside one. DeliveryJournal::Start
 * empties the locked file and writes the magic line and the begin record. It flushes the file and
 * its folder, then starts a thread that calls fdatasync every 100 ms when Write has left unsynced_
 * set. History, InFlight and Settled build their records in buffer_ through Record and pass them
 * to Write, and a failed write clears healthy_ and blocks every later write. ParseJournal turns
 * those records back into JournalContents, and PendingAddresses keeps the uncertain and deferred
 * lists in step with each outcome.
 */
#include "session/delivery_journal.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>

#include "platform/files.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// ParseJournal rejects a text whose first line does not start with these two fields.
constexpr std::string_view kMagic = "tessaline-journal";
constexpr std::string_view kFormatVersion = "1";
// The flusher's wait between two checks of unsynced_.
constexpr auto kFlushInterval = std::chrono::milliseconds(100);
// The mark that the store of addresses already sent to holds every outcome.
constexpr std::string_view kStoredRecord = "stored\n";
// The record kind without its line end, compared by ParseJournal with a line's first field:
// "stored\n" gives "stored".
constexpr std::string_view kStoredKind = kStoredRecord.substr(0, kStoredRecord.size() - 1);

// Every TAB starts a new field, so the result always holds at least one field: "a\t\tb" gives "a",
// "", "b", and an empty line gives one empty field, which is why f[0] can always be read.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // On the last field npos is passed as the length, which takes the rest of the line.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a text that is wholly a number passes: "12x" and "" fail, and from_chars also fails when
  // the value does not fit Number.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Only "0" and "1" are flags; anything else fails the record.
bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

// A record's fields, appended to a text that may hold other records already: each field
// escaped, after a TAB; End() ends the line. A session writes two records per transaction, so
// they are built in place, without a string per field.
class Record {
 public:
  // The kind goes first on the line and is not escaped; each field then adds its own leading TAB.
  Record(std::string& text, std::string_view kind) : text_(text) { text_ += kind; }
  Record& operator<<(std::string_view field) {
    text_ += '\t';
    AppendEscapedLineBreaks(text_, field);
    return *this;
  }
  Record& operator<<(int64_t number) {
    // 24 characters hold any int64_t in decimal with its sign.
    char digits[24];
    text_ += '\t';
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    return *this;
  }
  // Flags are written as "1" or "0", as ParseFlag reads them, and a char as a one-character field,
  // as pass and delivery codes are read.
  Record& operator<<(bool flag) { return *this << std::string_view(flag ? "1" : "0"); }
  Record& operator<<(char code) { return *this << std::string_view(&code, 1); }
  void End() { text_ += '\n'; }

 private:
  std::string& text_;
};

// The field indexes follow the order Start writes them in: f[1] the session id, f[2] the pid, and
// so on up to f[15] the base resume address. A record of fewer than 16 fields fails, and numbers
// are read as int64_t before they are narrowed.
bool ParseBegin(const std::vector<std::string_view>& f, JournalHeader& h) {
  if (f.size() < 16) return false;
  int64_t storeMode = 0, release = 0, sent = 0, sessions = 0, filtered = 0;
  if (!ParseNumber(f[2], h.pid) || !ParseNumber(f[3], h.startedAt) || !ParseFlag(f[4], h.test) ||
      !ParseNumber(f[5], storeMode) || !ParseNumber(f[6], release) ||
      !ParseFlag(f[7], h.followResume) || !ParseFlag(f[8], h.logUse) || !ParseNumber(f[9], sent) ||
      !ParseNumber(f[10], sessions) || !ParseNumber(f[11], filtered)) {
    return false;
  }
  h.sessionId = UnescapeJournalField(f[1]);
  h.storeMode = static_cast<int>(storeMode);
  h.release = static_cast<int32_t>(release);
  h.baseSent = static_cast<int32_t>(sent);
  h.baseSessions = static_cast<int32_t>(sessions);
  h.baseFiltered = static_cast<int32_t>(filtered);
  h.projectId = UnescapeJournalField(f[12]);
  h.logFile = UnescapeJournalField(f[13]);
  h.subject = UnescapeJournalField(f[14]);
  h.baseResume = UnescapeJournalField(f[15]);
  return true;
}

// These are the characters of the SendPass and Delivery enumerators; checking them first means
// that only declared values are cast.
bool IsPass(char c) { return c == 'M' || c == 'F' || c == 'U'; }
bool IsDelivery(char c) { return std::string_view("DRUFEBP").find(c) != std::string_view::npos; }

// Outcome fields: f[1] time, f[2] pass code, f[3] delivery code, f[4] address, f[5] the log's
// text. Each code must be exactly one character.
bool ParseOutcome(const std::vector<std::string_view>& f, JournalOutcome& outcome) {
  if (f.size() < 6 || f[2].size() != 1 || f[3].size() != 1) return false;
  if (!ParseNumber(f[1], outcome.time) || !IsPass(f[2][0]) || !IsDelivery(f[3][0])) return false;
  outcome.pass = static_cast<SendPass>(f[2][0]);
  outcome.delivery = static_cast<Delivery>(f[3][0]);
  outcome.address = UnescapeJournalField(f[4]);
  outcome.result = UnescapeJournalField(f[5]);
  return true;
}

bool ParseCounts(const std::vector<std::string_view>& f, JournalCounts& counts) {
  if (f.size() < 6) return false;
  // The record is read into a temporary, so a bad count record leaves the counts read so far
  // untouched.
  JournalCounts read;
  if (!ParseNumber(f[1], read.processed) || !ParseNumber(f[2], read.filtered) ||
      !ParseNumber(f[3], read.doubles) || !ParseNumber(f[4], read.noMail)) {
    return false;
  }
  read.lastAddress = UnescapeJournalField(f[5]);
  counts = std::move(read);
  return true;
}

// Removes every in-flight entry whose address is exactly equal, case included, whatever its pass.
void ForgetInFlight(std::vector<JournalContents::Flight>& inFlight, std::string_view address) {
  std::erase_if(inFlight, [&](const JournalContents::Flight& f) { return f.address == address; });
}

}  // namespace

bool RecordedAsSent(Delivery delivery) {
  return delivery == Delivery::kDelivered || delivery == Delivery::kRefused ||
         delivery == Delivery::kUncertain;
}

// Reads only the first two lines and does not check the magic line. It returns 0 when the file
// cannot be read, has fewer than two lines, has no "begin" record or has a pid that does not
// parse.
int64_t JournalHolder(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, begin;
  if (!std::getline(in, magic) || !std::getline(in, begin)) return 0;
  const std::vector<std::string_view> f = SplitFields(begin);
  int64_t pid = 0;
  return f.size() > 2 && f[0] == "begin" && ParseNumber(f[2], pid) ? pid : 0;
}

std::string EscapeJournalField(std::string_view field) { return EscapeLineBreaks(field); }

// A backslash followed by t, n or r gives TAB, LF or CR, and followed by any other character gives
// that character, so "\\\\" gives one backslash. A lone backslash at the end is kept as it is.
std::string UnescapeJournalField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// The first complete line must be the magic line and the second the begin record, or there is
// nothing to replay. After them, records that are unknown or fail to parse are skipped one by one.
std::optional<JournalContents> ParseJournal(std::string_view text) {
  JournalContents contents;
  bool header = false, begun = false;
  size_t groupStart = 0;  // where the outcomes of the group under way begin
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // A text that does not end in '\n' stops here, so its unfinished last record is never read.
    if (end == std::string_view::npos) break;  // cut short: never completely written
    const std::vector<std::string_view> f = SplitFields(text.substr(start, end - start));
    start = end + 1;
    if (!header) {
      header = f.size() >= 2 && f[0] == kMagic && f[1] == kFormatVersion;
      if (!header) return std::nullopt;
      continue;
    }
    if (!begun) {
      begun = f[0] == "begin" && ParseBegin(f, contents.header);
      if (!begun) return std::nullopt;
      // lastTime starts at the session's start and only grows with the times of history and
      // outcome records.
      contents.lastTime = contents.header.startedAt;
      continue;
    }
    if (f[0] == "history" && f.size() >= 3) {
      JournalHistoryEvent event;
      if (!ParseNumber(f[1], event.time)) continue;
      event.text = UnescapeJournalField(f[2]);
      contents.lastTime = std::max(contents.lastTime, event.time);
      contents.history.push_back(std::move(event));
    } else if (f[0] == "flight" && f.size() >= 2 && f[1].size() == 1 && IsPass(f[1][0])) {
      for (size_t i = 2; i < f.size(); ++i) {
        contents.inFlight.push_back({static_cast<SendPass>(f[1][0]), UnescapeJournalField(f[i])});
      }
    } else if (f[0] == "outcome") {
      JournalOutcome outcome;
      if (!ParseOutcome(f, outcome)) continue;
      // The entries that no outcome removes are the ones ParseJournal returns as still in flight.
      ForgetInFlight(contents.inFlight, outcome.address);
      contents.lastTime = std::max(contents.lastTime, outcome.time);
      contents.outcomes.push_back(std::move(outcome));
    } else if (f[0] == "count") {
      if (!ParseCounts(f, contents.counts)) continue;
      contents.lastGroupStart = groupStart;
      groupStart = contents.outcomes.size();
    } else if (f[0] == kStoredKind) {
      contents.storeSaved = true;
    }
  }
  if (!begun) return std::nullopt;
  // A group cut short by a power cut, without its count record, is the last one.
  if (groupStart < contents.outcomes.size()) contents.lastGroupStart = groupStart;
  return contents;
}

// --- PendingAddresses ----------------------------------------------------------------------

void PendingAddresses::List::Add(std::string_view address) {
  // keys holds the lower-case form, so only the first spelling of an address is appended to items.
  if (keys.insert(LowerAscii(address)).second) items.emplace_back(address);
}

void PendingAddresses::List::Remove(std::string_view address) {
  // The set is checked first, which skips the scan of items for an address that is not listed.
  // Every item equal without regard to case is then removed.
  if (keys.empty() || keys.erase(LowerAscii(address)) == 0) return;
  std::erase_if(items, [&](const std::string& item) { return SameTextNoCase(item, address); });
}

bool PendingAddresses::List::Has(std::string_view address) const {
  return !keys.empty() && keys.count(LowerAscii(address)) != 0;
}

// Each List refers to the caller's vector. The constructor takes its items out and adds them back,
// which fills keys and keeps only the first of the spellings that differ in ASCII case alone.
PendingAddresses::PendingAddresses(std::vector<std::string>& uncertain,
                                   std::vector<std::string>& deferred)
    : uncertain_{uncertain, {}}, deferred_{deferred, {}} {
  for (List* list : {&uncertain_, &deferred_}) {
    std::vector<std::string> items;
    items.swap(list->items);
    for (const std::string& item : items) list->Add(item);
  }
}

// The lists are changed in place, so the caller's vectors change with them.
void PendingAddresses::Apply(std::string_view address, Delivery delivery) {
  switch (delivery) {
    case Delivery::kDelivered:
    case Delivery::kRefused:
      uncertain_.Remove(address);
      deferred_.Remove(address);
      break;
    case Delivery::kUncertain:
      uncertain_.Add(address);
      deferred_.Remove(address);
      break;
    case Delivery::kDeferred:
      deferred_.Add(address);
      uncertain_.Remove(address);
      break;
    case Delivery::kUnsent:
    case Delivery::kBadAddress:
    case Delivery::kReturned:
      break;
  }
}

bool PendingAddresses::IsDeferred(std::string_view address) const { return deferred_.Has(address); }

bool PendingAddresses::IsUncertain(std::string_view address) const {
  return uncertain_.Has(address);
}

// --- DeliveryJournal -----------------------------------------------------------------------

std::string DeliveryJournal::PathFor(const std::string& projectFile) {
  // "Offer.mlg" gives "Offer.mlg.journal".
  return projectFile + ".journal";
}

// The file is left on disk for a replay: only the flusher is stopped, a final flush is made and
// the lock is released.
DeliveryJournal::~DeliveryJournal() { Abandon(); }

bool DeliveryJournal::Start(FileLock lock, const JournalHeader& h) {
  // Stops the flusher of a journal already under way and releases its lock before this one is
  // taken.
  Abandon();
  // Truncating and rewinding makes the magic line the file's first line. A lock that is not held
  // fails here, and the journal then holds no lock.
  if (!lock.Locked() || ::ftruncate(lock.fd(), 0) != 0 || ::lseek(lock.fd(), 0, SEEK_SET) != 0) {
    return false;
  }
  // lock_ must be set before Write, which writes nothing without it.
  lock_ = std::move(lock);
  healthy_ = true;
  std::string text;
  Record(text, kMagic) << kFormatVersion;
  text += '\n';
  Record begin(text, "begin");
  // The order must match the indexes ParseBegin reads.
  begin << std::string_view(h.sessionId) << h.pid << h.startedAt << h.test << int64_t{h.storeMode}
        << int64_t{h.release} << h.followResume << h.logUse << int64_t{h.baseSent}
        << int64_t{h.baseSessions} << int64_t{h.baseFiltered} << std::string_view(h.projectId)
        << std::string_view(h.logFile) << std::string_view(h.subject)
        << std::string_view(h.baseResume);
  begin.End();
  Write(text);
  // The new file must outlive a power cut too: its name lives in the folder.
  Sync();
  SyncFolderOf(lock_.path());
  // healthy_ reflects the write above and the fdatasync in Sync.
  if (!healthy_) {
    Abandon();
    return false;
  }
  stopping_ = false;
  // The thread waits up to 100 ms, or less when woken, then syncs only if a record came since the
  // last sync. exchange reads and clears the flag in one step.
  flusher_ = std::thread([this] {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stopping_) {
      wake_.wait_for(hold, kFlushInterval);
      if (unsynced_.exchange(false)) ::fdatasync(lock_.fd());
    }
  });
  return true;
}

// After a failure nothing more is written.
void DeliveryJournal::Write(const std::string& record) {
  if (!lock_.Locked() || !healthy_) return;
  if (!WriteAll(lock_.fd(), record.data(), record.size())) healthy_ = false;
  unsynced_ = true;
}

void DeliveryJournal::History(int64_t time, std::string_view text) {
  // buffer_ is cleared and reused, so its capacity serves every record.
  buffer_.clear();
  Record record(buffer_, "history");
  record << time << text;
  record.End();
  Write(buffer_);
}

void DeliveryJournal::InFlight(SendPass pass, const std::vector<std::string_view>& addresses,
                               const JournalCounts& counts) {
  buffer_.clear();
  Record record(buffer_, "flight");
  record << static_cast<char>(pass);
  for (std::string_view address : addresses) record << address;
  record.End();
  // The flight record and its count record go to the file in one write.
  AppendCounts(counts);
  Write(buffer_);
}

// Appends to buffer_ without clearing it; each caller clears it first.
void DeliveryJournal::AppendCounts(const JournalCounts& counts) {
  Record count(buffer_, "count");
  count << int64_t{counts.processed} << int64_t{counts.filtered} << int64_t{counts.doubles}
        << int64_t{counts.noMail} << std::string_view(counts.lastAddress);
  count.End();
}

void DeliveryJournal::Settled(const std::vector<JournalOutcome>& outcomes,
                              const JournalCounts& counts) {
  buffer_.clear();
  // All outcomes of the call and the closing count go out in one write, so the count ends the
  // group as ParseJournal expects.
  for (const JournalOutcome& o : outcomes) {
    Record record(buffer_, "outcome");
    record << o.time << static_cast<char>(o.pass) << static_cast<char>(o.delivery)
           << std::string_view(o.address) << std::string_view(o.result);
    record.End();
  }
  AppendCounts(counts);
  Write(buffer_);
}

void DeliveryJournal::StoreSaved() {
  Write(std::string(kStoredRecord));
  // The mark is flushed at once rather than left to the flusher.
  Sync();
}

// Appends to another session's journal through the given lock: it seeks to the end, then writes
// and flushes. It is true only when all three steps succeed.
bool DeliveryJournal::MarkStoreSaved(FileLock& lock) {
  return lock.Locked() && ::lseek(lock.fd(), 0, SEEK_END) >= 0 &&
         WriteAll(lock.fd(), kStoredRecord.data(), kStoredRecord.size()) &&
         ::fdatasync(lock.fd()) == 0;
}

void DeliveryJournal::Sync() {
  if (!lock_.Locked()) return;
  // The flag is cleared before the flush, so the flusher does not repeat it. A failed flush marks
  // the journal unhealthy.
  unsynced_ = false;
  if (::fdatasync(lock_.fd()) != 0) healthy_ = false;
}

void DeliveryJournal::StopFlusher() {
  if (!flusher_.joinable()) return;
  {
    // stopping_ is set under the mutex, so the flusher cannot miss it between its check and its
    // wait.
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  flusher_.join();
}

void DeliveryJournal::Finish() {
  StopFlusher();
  // The flusher is stopped before the file is removed. There is no final flush, since the file is
  // deleted.
  lock_.RemoveAndRelease();
}

void DeliveryJournal::Abandon() {
  // StopFlusher and Sync return at once when there is no thread or lock, so the destructor and
  // Start can call this on an idle journal.
  StopFlusher();
  Sync();
  lock_.Release();
}

}  // namespace tess
