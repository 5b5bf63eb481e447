// One sending session: the recipients file read line by line, each address checked against
// the resume point, the blacklist and the store of addresses already sent to, the message
// built once (or once per recipient when it is personalised) and handed to the SMTP client
// alone or, in quick mode, in batches of up to 100 addresses; every outcome counted on the
// session page, logged and recorded; automatic pauses; at the end a summary in the history,
// the publisher's copy and the statistics request.
//
// A SendingSession lives for one run of Workspace::RunSession and keeps what belongs to that
// run; what outlives it (the page values, the flags, the timers, the project's counters) is
// the Workspace's.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sent_store.h"
#include "app/workspace.h"
#include "recipients/recipients_reader.h"
#include "send/spam.h"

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

class SendingSession {
 public:
  using SessionEnd = Workspace::SessionEnd;

  explicit SendingSession(Workspace& workspace);
  ~SendingSession();
  SendingSession(const SendingSession&) = delete;
  SendingSession& operator=(const SendingSession&) = delete;

  SessionEnd Run(int32_t maxCount, std::string resumeAfter, std::string logFile);

 private:
  bool CheckPreconditions();
  void Begin(int32_t maxCount);
  void MainLoop();
  // Reads lines until one goes into the batch or none is left; false at the end of the file.
  bool TakeNextRecipient();
  bool BatchMayGrow();
  void SendBatch();
  // Counts, logs and records each address of the batch sent; transactionFailed: the client
  // gave up on the whole transaction with the error resultText.
  void RecordOutcomes(const std::string& resultText, bool transactionFailed);
  void Pause();
  void Finish();
  void WriteSummary();
  void CloseRecipients();
  void SendPublisherCopy();
  void SendStatisticsRequest();
  void ReturnToIdle();

  void BuildFor(const RecipientRecord* record);
  void UpdateRemaining();
  void SetAction(std::string text);
  void ShowCounters();
  std::string Lookup(std::string_view key) { return ws_.Lookup(key); }
  bool Has(int flag) const { return ws_.HasState(flag); }

  Workspace& ws_;
  Workspace::SessionCounters& n_;
  bool test_ = false;
  bool personalised_ = false;
  int store_mode_ = kSentStoreUnused;
  int32_t total_ = 0;
  int32_t limit_ = 0;
  std::string resume_after_;
  std::string log_file_;
  std::string subject_;
  std::string last_address_;
  bool first_delivery_ = true;
  bool server_failed_ = false;
  std::chrono::steady_clock::time_point started_;

  MessageInput input_;
  std::vector<std::string> lines_;
  std::string message_;
  RecipientsReader reader_;
  RecipientRecord record_;
  TSpamRecipients batch_;
  std::unique_ptr<TSPAM> client_;
  SentStore store_;
};

}  // namespace tess
