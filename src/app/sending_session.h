// One sending session: the recipients file read line by line, each address checked against
// the resume point, the blacklist, the store of addresses already sent to and the address
// check, the message built once (or once per recipient when it is personalised) and handed to
// the SMTP client alone or, in quick mode, in batches of up to 100 addresses; every outcome
// journaled, counted on the session page, logged and recorded; automatic pauses; at the end a
// summary in the history, the publisher's copy and the statistics request.
//
// Exactly once: before the end of a transaction's data goes out its addresses are journaled
// as in flight, and after the reply their outcome (delivery_journal.h). A session of a saved
// project holds its journal's lock for its whole run, so a second session of the same project
// is refused. Addresses lost after the end of the data are uncertain: recorded as sent, never
// sent again unless the user asks (RetryUncertain). Addresses deferred by a 4xx are tried once
// more at the end of the session, then kept in the project for the next one, which tries them
// first.
//
// A SendingSession lives for one run of Workspace::RunSession and keeps what belongs to that
// run; what outlives it (the page values, the flags, the timers, the project's counters) is
// the Workspace's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/workspace.h"
#include "recipients/recipients_reader.h"
#include "session/delivery_journal.h"
#include "session/sent_store.h"
#include "smtp/smtp_client.h"

namespace tess {

// The most addresses one transaction carries in quick mode.
inline constexpr size_t kQuickBatchSize = 100;

// The length of a session as the history shows it: hours followed by " h" and minutes
// followed by " '" when they are not 0, then always the seconds followed by " \"". 3,903
// seconds give "1 h5 '3 \"", 42 seconds "42 \"". Hours count modulo 24.
std::string DurationText(int64_t seconds);

// The query of the statistics request for the number of messages delivered, URL-encoded:
// "prd=TLP1%2E15b&count=12".
std::string StatisticsQuery(int32_t delivered);

// What an address's state at the end of a transaction means for the session; nullopt while it
// is not settled (pending, accepted).
std::optional<Delivery> DeliveryOf(int spamState);

// The numbers a session's summary in the history gives.
struct SessionSummary {
  int32_t processed = 0, sent = 0, filtered = 0, errors = 0, doubles = 0, noMail = 0, uncertain = 0,
          deferred = 0;
  int32_t handled = 0;  // addresses handed to the SMTP client
  std::string lastAddress;
};
// The summary's history lines, in order, the session's length excepted: each count with the
// text for one or for several ("qsSentResults"...), the note that every address had been
// sent already when nothing else was, and the last address read.
std::vector<std::string> SummaryEvents(const SessionSummary& summary,
                                       const std::function<std::string(std::string_view)>& text);

class SendingSession {
 public:
  using SessionEnd = Workspace::SessionEnd;

  explicit SendingSession(Workspace::SessionContext context);
  ~SendingSession();
  SendingSession(const SendingSession&) = delete;
  SendingSession& operator=(const SendingSession&) = delete;

  // A session over the recipients file; with retryUncertain, over the project's uncertain
  // addresses only, which are sent again on purpose.
  SessionEnd Run(int32_t maxCount, std::string resumeAfter, std::string logFile,
                 bool retryUncertain = false);

 private:
  bool CheckPreconditions();
  // Takes the project's journal (refused when another session holds it), settling first what
  // an interrupted session left in it.
  bool TakeJournal();
  void Begin(int32_t maxCount);
  void SendPasses();
  // One walk through the recipients file; only: the addresses it is limited to (none: every
  // line, the main walk); it ends once limit addresses were handed to the client in the
  // session. True when it was completed (its end, or the limit), false when the session must
  // stop (abort, server failure).
  bool RunPass(SendPass pass, const std::vector<std::string>& only, int32_t limit);
  void RetryDeferred();
  // Reads lines until one goes into the batch or none is left; false when the walk ends.
  bool TakeNextRecipient();
  enum class Admission { kSkipped, kTaken, kBatchFull };
  Admission Admit(const std::string& address);
  bool InBatch(std::string_view address) const;
  void RefuseBadAddress(const std::string& address);
  bool BatchMayGrow();
  void SendBatch();
  void JournalInFlight(const TSpamRecipients& recipients);
  void JournalSettled();
  JournalCounts Counts() const;
  std::string ResultText(const TSpamRecipient& recipient) const;
  // Counts, logs and records each address of the batch sent.
  void RecordOutcomes();
  void Pause();
  void Finish();
  // Saves the store and the history: the session is then settled and its journal goes.
  void Settle();
  void WriteSummary();
  void CloseRecipients();
  void SendPublisherCopy();
  void SendStatisticsRequest();
  void ReturnToIdle();

  void AddEvent(std::string_view text);
  void BuildFor(const RecipientRecord* record);
  void UpdateRemaining();
  void SetAction(std::string text);
  void ShowCounters();
  std::string Lookup(std::string_view key) { return ws_.Lookup(key); }
  bool Has(int flag) const { return ws_.HasState(flag); }

  Workspace::SessionContext context_;
  Workspace& ws_;
  Workspace::SessionCounters& n_;
  bool test_ = false;
  bool retry_uncertain_ = false;
  bool personalised_ = false;
  bool follow_resume_ = false;
  int store_mode_ = kSentStoreUnused;
  int32_t total_ = 0;
  int32_t max_count_ = 0;  // the user's limit, 0 for none
  int32_t limit_ = 0;      // the limit of the walks through the file: the user's or its size
  int32_t pass_limit_ = 0;
  std::string resume_after_;
  std::string log_file_;
  std::string subject_;
  std::string last_address_;
  bool first_delivery_ = true;
  bool server_failed_ = false;
  // The main walk (or the walk through the uncertain addresses) reached its end or the limit.
  bool list_completed_ = false;
  std::chrono::steady_clock::time_point started_;

  // The walk under way.
  SendPass pass_ = SendPass::kMain;
  std::unordered_set<std::string> only_;  // lower case; empty in the main walk
  // Addresses the walk through the deferred ones took: the main walk passes over them.
  std::unordered_set<std::string> taken_early_;
  // A second occurrence of an address of the batch, which starts the next batch.
  std::string carry_;
  // Addresses deferred in this session, still not delivered: tried again at its end.
  std::vector<std::string> deferred_now_;
  std::unordered_set<std::string> deferred_keys_;

  // The journal's lock, taken before the session begins; the journal holds it from then on.
  FileLock pending_lock_;
  DeliveryJournal journal_;
  JournalHeader header_;
  bool began_ = false;
  std::unique_ptr<PendingAddresses> pending_;
  std::vector<bool> journaled_;          // by batch entry: its outcome is in the journal
  std::vector<JournalOutcome> settled_;  // the outcomes being journaled, kept for its capacity
  std::vector<size_t> in_flight_;        // batch entries whose data went out in this transaction

  MessageInput input_;
  std::vector<std::string> lines_;
  std::string message_;
  RecipientsReader reader_;
  RecipientRecord record_;
  TSpamRecipients batch_;
  std::unique_ptr<SmtpClient> client_;
  SentStore store_;
};

}  // namespace tess
