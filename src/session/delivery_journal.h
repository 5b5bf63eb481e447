// The delivery journal: what a sending session did, written as it happens, so that a session
// stopped by a crash, a kill or a power cut can be settled afterwards exactly as if it had
// ended at that point, and no address is ever mailed twice or silently never mailed.
//
// Each session of a saved project writes the file PROJECT.mlg.journal beside the project
// (format: docs/formats/journal.md). Before the end of a transaction's data goes to the server
// the addresses in flight are written; after the server's reply their outcome is. Every record
// is written to the file before the next transaction starts, and the file is flushed to the
// disk at least every 100 ms while records come. The file is locked (FileLock) while its
// session runs: the lock is the project's "a session is under way" mark, and it dies with its
// process. A settled session removes its journal; a journal found at the next opening of the
// project, unlocked, belongs to an interrupted session and is replayed then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/file_lock.h"

namespace tess {

// What became of one address handed to a session.
enum class Delivery : char {
  kDelivered = 'D',   // the server acknowledged the message
  kRefused = 'R',     // the server refused the address
  kUncertain = 'U',   // the connection was lost after the end of the data: the server may
                      // have the message, so it is never sent again blindly
  kDeferred = 'F',    // a transient refusal (4xx): not delivered, to be tried again
  kUnsent = 'E',      // never reached a server: every try of the transaction failed
  kBadAddress = 'B',  // not an address that can go to a server: never offered
  kReturned = 'P',    // was in flight, came back before the end of the data left: not sent
};

// Which walk through the recipients file an outcome belongs to.
enum class SendPass : char {
  kMain = 'M',       // the file from its start (or after the resume address)
  kDeferred = 'F',   // only the addresses deferred before
  kUncertain = 'U',  // only the uncertain addresses, re-sent on the user's demand
};

// Whether the address counts as handed to a server: the store of addresses already sent to
// records it, so that a later session skips it.
bool RecordedAsSent(Delivery delivery);

// The session as it began.
struct JournalHeader {
  std::string sessionId;  // unique: the project file remembers the last one settled
  int64_t pid = 0;
  int64_t startedAt = 0;  // seconds since the epoch
  bool test = false;      // a test session
  int storeMode = 0;      // the sent-addresses store's mode (0: not used)
  std::string projectId;
  int32_t release = 0;
  bool followResume = false;  // deliveries move the resume point
  bool logUse = false;
  std::string logFile;
  std::string subject;  // as the log writes it
  // The project's values before the session changed them.
  int32_t baseSent = 0, baseSessions = 0, baseFiltered = 0;
  std::string baseResume;
};

struct JournalOutcome {
  int64_t time = 0;
  SendPass pass = SendPass::kMain;
  Delivery delivery = Delivery::kDelivered;
  std::string address;
  std::string result;  // the text the log gives the address
};

// The counters that move outside transactions, as they stood at a record.
struct JournalCounts {
  int32_t processed = 0, filtered = 0, doubles = 0, noMail = 0;
  std::string lastAddress;  // the last address read
};

struct JournalHistoryEvent {
  int64_t time = 0;
  std::string text;
};

// A journal as read back.
struct JournalContents {
  JournalHeader header;
  std::vector<JournalHistoryEvent> history;
  std::vector<JournalOutcome> outcomes;
  // Addresses in flight at the end, whose outcome never came: uncertain.
  struct Flight {
    SendPass pass = SendPass::kMain;
    std::string address;
    bool operator==(const Flight&) const = default;
  };
  std::vector<Flight> inFlight;
  JournalCounts counts;
  int64_t lastTime = 0;  // the time of the last record
  // The outcomes of the last settled transaction begin here: the only ones whose log lines a
  // crash may have kept from being written.
  size_t lastGroupStart = 0;
  bool storeSaved = false;  // the store of addresses already sent to holds the outcomes
};

// Reads a journal's text. nullopt when it holds no complete header and begin record (a session
// killed before its first record: nothing to settle). A last line without its line end (a
// write cut short by a power cut) is ignored; unknown records are skipped.
std::optional<JournalContents> ParseJournal(std::string_view text);

// The process that holds the journal at path, as its begin record says; 0 when unknown.
int64_t JournalHolder(const std::string& path);

// The text of one field of a record: backslash, TAB, CR and LF escaped.
std::string EscapeJournalField(std::string_view field);
std::string UnescapeJournalField(std::string_view field);

// The project's lists of addresses still to serve: uncertain ones (listed for the user, never
// re-sent unless asked) and deferred ones (tried first by the next session). Addresses compare
// without regard to ASCII case; the order of first insertion is kept.
class PendingAddresses {
 public:
  PendingAddresses(std::vector<std::string>& uncertain, std::vector<std::string>& deferred);
  // Moves address to the list its latest outcome puts it in: delivered or refused leaves both
  // lists, uncertain and deferred join theirs (and leave the other), the other outcomes change
  // nothing.
  void Apply(std::string_view address, Delivery delivery);
  bool IsDeferred(std::string_view address) const;
  bool IsUncertain(std::string_view address) const;

 private:
  struct List {
    std::vector<std::string>& items;
    std::unordered_set<std::string> keys;
    void Add(std::string_view address);
    void Remove(std::string_view address);
    bool Has(std::string_view address) const;
  };
  List uncertain_, deferred_;
};

// Writes a session's journal. Record writes are plain writes (a killed process loses none);
// a thread flushes them to the disk (fdatasync) within 100 ms.
class DeliveryJournal {
 public:
  // The journal of the project saved as projectFile.
  static std::string PathFor(const std::string& projectFile);

  DeliveryJournal() = default;
  // Stops flushing and leaves the file as it is (a session that was not settled must be
  // replayed).
  ~DeliveryJournal();
  DeliveryJournal(const DeliveryJournal&) = delete;
  DeliveryJournal& operator=(const DeliveryJournal&) = delete;

  // Starts the journal in the locked file (emptied first) with the header and begin record.
  // False when the file cannot be written: the session must not start.
  bool Start(FileLock lock, const JournalHeader& header);
  bool Active() const { return lock_.Locked(); }
  // False once a write failed: what follows may not be on the disk, so the session stops.
  bool Healthy() const { return healthy_; }

  void History(int64_t time, std::string_view text);
  // The addresses whose message data goes out now, with the counters as they stand.
  void InFlight(SendPass pass, const std::vector<std::string_view>& addresses,
                const JournalCounts& counts);
  // Outcomes (of one transaction, or of addresses settled outside one), with the counters.
  void Settled(const std::vector<JournalOutcome>& outcomes, const JournalCounts& counts);
  // The store of addresses already sent to was saved with every outcome.
  void StoreSaved();
  // The same mark, appended to the journal of an interrupted session held by lock while it is
  // settled, and flushed. False when it could not be written.
  static bool MarkStoreSaved(FileLock& lock);
  // Flushes to the disk now (before a wait, at the end).
  void Sync();
  // The session is settled: the file is removed, then unlocked.
  void Finish();
  // Stops writing; the file stays for a replay, and is unlocked.
  void Abandon();

 private:
  void Write(const std::string& record);
  void AppendCounts(const JournalCounts& counts);
  void StopFlusher();

  FileLock lock_;
  bool healthy_ = true;
  std::string buffer_;  // the record being written, kept for its capacity
  std::thread flusher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> unsynced_ = false;
};

}  // namespace tess
