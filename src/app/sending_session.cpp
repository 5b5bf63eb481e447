/*
 * Runs one mail-sending session for the workspace's project. Run checks the preconditions and
 * locks the delivery journal. Begin loads the sent-address store, sets up the SMTP client and the
 * message, and resets the counters. SendPasses then walks the recipient file once per pass, and
 * Finish settles everything. Each pass gathers admitted addresses into batch_, with journaled_ as
 * its parallel flags, and SendBatch hands them to the client, whose BeforeData and
 * AfterTransaction hooks write in-flight and settled addresses to the journal. RecordOutcomes
 * moves each result into the counters n_, the project, the settings, the log and the store, and an
 * exception from any step is caught in Run, which settles what was sent and returns to idle.
 */
#include "app/sending_session.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <random>

#include "content/url.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "platform/settings_keys.h"
#include "session/session_log.h"
#include "util/email_address.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// Time-out handed to HttpGetDiscard for the statistics request.
constexpr int kStatisticsTimeOutSeconds = 10;
// Length of each idle wait while paused or waiting for a deferred retry, so an abort or a resume
// is noticed within about this many milliseconds.
constexpr int kPauseWaitSliceMs = 50;

// Reserves the exact size, then ends every line, the last included, with CRLF. For {"A", "BC"} it
// reserves 7 and returns "A\r\nBC\r\n", and an empty list gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

// Wall-clock seconds since the epoch, stamped on journal entries and on the header. Elapsed
// session time uses the steady clock instead.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sixteen random hexadecimal digits: a journal's session never shares its identifier.
std::string NewSessionId() {
  std::random_device entropy;
  std::string id;
  // Each digit is one draw from random_device taken modulo 16.
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[entropy() % 16];
  return id;
}

}  // namespace

// Hours and minutes appear only when not zero, while seconds always appear. For example, 3725
// gives "1 h2 '5 \"" and 45 gives "45 \"".
std::string DurationText(int64_t seconds) {
  const int64_t hours = (seconds / 3600) % 24;
  const int64_t minutes = (seconds / 60) % 60;
  std::string text;
  if (hours != 0) text += std::to_string(hours) + " h";
  if (minutes != 0) text += std::to_string(minutes) + " '";
  return text + std::to_string(seconds % 60) + " \"";
}

// The version value and the delivered count are joined first and the whole query is URL-encoded
// once, so 42 delivered ends it with count=42 before encoding.
std::string StatisticsQuery(int32_t delivered) {
  return UrlEncodeQuery("prd=TLP" + std::string(keys::kVersionValue) +
                        "&count=" + std::to_string(delivered));
}

// Only final states map to a Delivery. Any other state, such as spPending or spAccepted, gives
// nullopt, and callers then leave that recipient unsettled.
std::optional<Delivery> DeliveryOf(int spamState) {
  switch (spamState) {
    case spDelivered:
      return Delivery::kDelivered;
    case spRefused:
      return Delivery::kRefused;
    case spUncertain:
      return Delivery::kUncertain;
    case spDeferred:
      return Delivery::kDeferred;
    case spUnsent:
      return Delivery::kUnsent;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> SummaryEvents(const SessionSummary& summary,
                                       const std::function<std::string(std::string_view)>& text) {
  std::vector<std::string> lines;
  // One text for 1 (or, for the first two, for 0 and 1), another formatted with the count.
  auto add = [&](int32_t count, const char* one, const char* many, bool always) {
    // With counts 0, 1 and 5, processed gives the one-text formatted with 0, then with 1, then the
    // many-text with 5. Filtered gives nothing, then the plain one-text, then the many-text with
    // 5.
    if (count > 1) {
      lines.push_back(Format(text(many), {count}));
    } else if (always) {
      lines.push_back(Format(text(one), {count}));
    } else if (count == 1) {
      lines.push_back(text(one));
    }
  };
  add(summary.processed, "qsDoneResult", "qsDoneResults", true);
  add(summary.sent, "qsSentResult", "qsSentResults", true);
  add(summary.filtered, "qsFilteredResult", "qsFilteredResults", false);
  add(summary.errors, "qsErrorResult", "qsErrorResults", false);
  add(summary.doubles, "qsDoubleResult", "qsDoubleResults", false);
  add(summary.noMail, "qsNoMailResult", "qsNoMailResults", false);
  add(summary.uncertain, "qsUncertainResult", "qsUncertainResults", false);
  add(summary.deferred, "qsDeferredResult", "qsDeferredResults", false);
  // Doubles were found but nothing was handled, so every address this session met had been sent
  // before.
  if (summary.doubles > 0 && summary.handled == 0) lines.push_back(text("qsAllAlreadySent"));
  lines.push_back(Format(text("qsLastEmailResult"), {summary.lastAddress}));
  return lines;
}

// ws_ and n_ are read from context_ after it is moved in, so context_ must be declared before them
// in the class.
SendingSession::SendingSession(Workspace::SessionContext context)
    : context_(std::move(context)), ws_(context_.workspace), n_(context_.page.Counts) {}

SendingSession::~SendingSession() = default;

Workspace::SessionEnd SendingSession::Run(int32_t maxCount, std::string resumeAfter,
                                          std::string logFile, bool retryUncertain) {
  // A session already sending, a failed check or an unavailable journal refuses before any state
  // changes. In the last two cases the dialog has already been shown.
  if (Has(msSending) || !CheckPreconditions() || !TakeJournal()) return SessionEnd::kRefused;
  // A retry of uncertain addresses runs no main pass, so a resume point would never be used.
  resume_after_ = retryUncertain ? std::string() : std::move(resumeAfter);
  log_file_ = std::move(logFile);
  test_ = Has(msTestSession);
  retry_uncertain_ = retryUncertain;
  try {
    Begin(maxCount);
    SendPasses();
    Finish();
  } catch (const std::exception& error) {
    // Whatever went wrong, what was sent is settled as it would be at the end, so that the
    // next session neither mails it again nor forgets the rest.
    CloseRecipients();
    // began_ is set only after the journal started and pending_ exists. A failure before that has
    // nothing to summarise or settle.
    if (began_) {
      AddEvent(Lookup("qsSendError") + error.what());
      WriteSummary();
      Settle();
    }
    ReturnToIdle();
    ws_.ErrorDialog(error.what());
    return SessionEnd::kFailed;
  }
  if (server_failed_) return SessionEnd::kServerFailed;
  // Once the list was completed, a later abort during the deferred retry still reports kCompleted.
  // A server failure takes precedence over both results.
  return list_completed_ || !Has(msAbortRequested) ? SessionEnd::kCompleted : SessionEnd::kStopped;
}

bool SendingSession::CheckPreconditions() {
  // The checks run in this order, and only the first one that fails is reported.
  const char* refusal = nullptr;
  if (!FileExists(ws_.recipients().FileName())) {
    refusal = "qsDestFileNotExists";
  } else if (!ws_.recipients().HasEmailField()) {
    refusal = "qsNoEmailField";
  } else if (ws_.project().Smtp.Sender.empty()) {
    refusal = "qsNoSenderField";
  }
  if (refusal) ws_.ErrorDialog(Lookup(refusal));
  return refusal == nullptr;
}

bool SendingSession::TakeJournal() {
  // An untitled project has nowhere to keep a journal; the window saves a project before it
  // sends it, so only a caller of RunSession itself meets this.
  if (ws_.project().FileName.empty()) return true;
  const std::string path = DeliveryJournal::PathFor(ws_.project().FileName);
  FileLock lock;
  // Only a lock actually taken lets the session go on. A busy lock names its holder, and any other
  // result names the journal path.
  switch (lock.TryLock(path, true)) {
    case FileLock::Result::kLocked:
      break;
    case FileLock::Result::kBusy:
      ws_.ErrorDialog(Format(Lookup("qsProjectBusy"), {JournalHolder(path)}));
      return false;
    default:
      ws_.ErrorDialog(Format(Lookup("qsJournalError"), {path}));
      return false;
  }
  // A session that was interrupted after this project was opened (in another program) is
  // settled before this one starts; one that cannot be saved must not be overwritten (its
  // error was shown).
  if (!ws_.SettleInterruptedSession(lock)) return false;
  // The identifier, process and start time go into the header, which Begin completes and hands to
  // the journal together with the lock.
  header_.sessionId = NewSessionId();
  header_.pid = ::getpid();
  header_.startedAt = Now();
  // The lock waits here until Begin passes it to journal_.Start.
  pending_lock_ = std::move(lock);
  return true;
}

void SendingSession::Begin(int32_t maxCount) {
  Project& project = ws_.project();
  TSettings& settings = ws_.settings();
  store_mode_ = SentStoreMode(settings.emails_db_use, settings.emails_db_check);
  // Only a real main-list session whose settings send or resume moves the project's resume
  // address. Test and retry sessions leave it alone.
  follow_resume_ = !test_ && !retry_uncertain_ && (settings.send || settings.resume);
  subject_ = ws_.header().Subject;
  // A relative log file name is taken inside the program's folder.
  if (!log_file_.empty()) log_file_ = ResolveInFolder(log_file_, AppFolder());

  // The lock is held only when TakeJournal took one, so an untitled project sends without a
  // journal. The header keeps the project's counts and resume address as they were before the
  // session.
  if (pending_lock_.Locked()) {
    header_.test = test_;
    header_.storeMode = store_mode_;
    header_.projectId = project.ProjectId;
    header_.release = project.Release;
    header_.followResume = follow_resume_;
    header_.logUse = settings.log_use;
    header_.logFile = log_file_;
    header_.subject = subject_;
    header_.baseSent = project.SentCount;
    header_.baseSessions = project.Sessions;
    header_.baseFiltered = project.Filtered;
    header_.baseResume = project.ResumeAddress;
    // The path is copied before the lock is moved into Start. A failed Start ends the session
    // through Run's handler.
    const std::string path = pending_lock_.path();
    if (!journal_.Start(std::move(pending_lock_), header_)) {
      throw std::runtime_error(Format(Lookup("qsJournalError"), {path}));
    }
  }
  // Starts from the project's uncertain and deferred lists, and RecordOutcomes applies each
  // delivery to it.
  pending_ = std::make_unique<PendingAddresses>(project.Uncertain, project.Deferred);
  began_ = true;

  AddEvent("");
  // Test sessions are not added to the project's session count.
  if (!test_) ++project.Sessions;
  AddEvent(Format(Lookup("qsSessionProjectRelease"), {project.Release}));

  if (store_mode_ != kSentStoreUnused) {
    ws_.host().ShowNotice(Lookup("qsEmailsDbLoad"), "");
    const SentStoreLoadResult loaded = store_.LoadSentStore(settings.emails_db);
    ws_.host().HideNotice();
    // Without the store the session could send twice to the same people: it does not start.
    if (!loaded.opened || !loaded.error.empty()) {
      throw std::runtime_error(loaded.error.empty() ? "Cannot open " + settings.emails_db
                                                    : loaded.error);
    }
  }

  client_ = std::make_unique<SmtpClient>();
  ws_.SetState(msSending, true);
  ws_.ConfigureSmtpClient(*client_);
  client_->LogFile = settings.smtp_log_file;
  // The client reports the recipients before it sends the data and again after each transaction,
  // so the journal knows what may have reached the server.
  client_->BeforeData = [this](const TSpamRecipients& recipients) { JournalInFlight(recipients); };
  client_->AfterTransaction = [this](const TSpamRecipients&) { JournalSettled(); };
  AddEvent(Lookup("qsSmtpServer") + client_->Server);

  int64_t total = ws_.recipients().GetRecordCount(false);
  // -1 means no count was at hand. An event tells the user before the second call, which passes
  // true.
  if (total == -1) {
    AddEvent(Lookup("qsGetRecCount"));
    total = ws_.recipients().GetRecordCount(true);
  }
  // With 500 records, maxCount 100 gives limit 100 and maxCount 0 gives 500. A negative maxCount
  // gives min(-5, 500) = -5, which is raised to 0. A count above INT32_MAX is clamped to it.
  total_ = static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
  max_count_ = std::max(maxCount, 0);
  limit_ = std::max(maxCount != 0 ? std::min(maxCount, total_) : total_, 0);

  // Taken afresh: a stale answer would send "{field}" as it stands to every recipient.
  personalised_ = ws_.content().UpdatePersonalisedFlag();
  input_ = ws_.content().MessageInputFor(true, "");
  input_.EightBit = ws_.content().EightBitThrough(*client_);
  // One message serves every recipient when nothing is personalised; otherwise Admit builds one
  // per recipient.
  if (!personalised_) BuildFor(nullptr);

  // Counters are reset only here, so the events written earlier in Begin do not move them.
  n_ = Workspace::SessionCounters{};
  n_.remaining = limit_;
  Workspace::SessionPage& page = context_.page;
  page.ProgressMax = limit_;
  page.Progress = 0;
  page.Address.clear();
  started_ = std::chrono::steady_clock::now();
  // Flags left by an earlier session are cleared before the first pass reads them.
  ws_.SetState(msAbortRequested, false);
  ws_.SetState(msPaused, false);
  page.PauseEnabled = page.AbortEnabled = true;
  page.ResumeVisible = false;
  first_delivery_ = true;
  if (!resume_after_.empty()) page.Action = Format(Lookup("qsResumeAction"), {resume_after_});
  ShowCounters();
}

void SendingSession::SendPasses() {
  // Retry mode walks only the uncertain list. Otherwise the order is: deferred addresses (not in a
  // test), then the main list, then a retry of what was deferred in this session, which runs only
  // if the main list was completed.
  if (retry_uncertain_) {
    list_completed_ = RunPass(SendPass::kUncertain, ws_.project().Uncertain, limit_);
    return;
  }
  // The addresses a server deferred in an earlier session go first: the resume point may be
  // past them already.
  const std::vector<std::string> deferred = ws_.project().Deferred;
  // An aborted or unfinished deferred pass skips the main pass and leaves list_completed_ false.
  if (!test_ && !deferred.empty() && !RunPass(SendPass::kDeferred, deferred, limit_)) return;
  list_completed_ = RunPass(SendPass::kMain, {}, limit_);
  if (list_completed_) RetryDeferred();
}

// Reads the recipient file from its start, admitting addresses into batches and sending each
// batch. It stops at the limit, at the end of the file, on an abort or, for a restricted pass,
// after the last listed address. Listed addresses are matched in lowercase, and an empty list on a
// restricted pass leaves nothing to do.
bool SendingSession::RunPass(SendPass pass, const std::vector<std::string>& only, int32_t limit) {
  pass_ = pass;
  pass_limit_ = limit;
  only_.clear();
  for (const std::string& address : only) only_.insert(LowerAscii(address));
  if (pass != SendPass::kMain && only_.empty()) return true;
  if (!reader_.Open(ws_.recipients().FileName(), ws_.recipients().FirstLineFlag())) {
    throw std::runtime_error("Cannot read " + ws_.recipients().FileName());
  }
  for (;;) {
    ws_.ProcessEvents();
    // n_.handled keeps counting across passes, so limit is compared with all the recipients
    // handled this session.
    if (Has(msAbortRequested) || n_.handled >= limit) break;
    const bool taken = TakeNextRecipient();
    // An abort seen while lines were skipped drops the batch being gathered: none of it was
    // handed to the server.
    if (Has(msAbortRequested)) break;
    // A quick-mode batch keeps gathering. A refused or full take sends what has been gathered.
    if (taken && BatchMayGrow()) continue;
    if (batch_.empty()) break;
    SendBatch();
    // A journal that can no longer be written stops the session through Run's handler.
    if (!journal_.Healthy()) {
      const std::string path = DeliveryJournal::PathFor(ws_.project().FileName);
      throw std::runtime_error(Format(Lookup("qsJournalError"), {path}));
    }
    if (n_.handled >= limit) break;
    // sincePause counts only deliveries. After pause_count of them the session pauses for the
    // delay the settings choose, given to the timer in milliseconds.
    if (n_.sincePause >= ws_.settings().pause_count) {
      ws_.SetState(msPaused, true);
      context_.pauseTimer().Start(Workspace::PauseDelaySeconds(ws_.settings().pause_type) * 1000);
      n_.sincePause = 0;
    }
    if (Has(msPaused)) Pause();
  }
  batch_.clear();
  journaled_.clear();
  carry_.clear();
  // With only {a, b} and both found before the file ends, only_ is empty and the pass counts as
  // completed.
  const bool completed = !Has(msAbortRequested) && (n_.handled >= limit || reader_.AtEnd() ||
                                                    (!only.empty() && only_.empty()));
  // Only the main pass goes through CloseRecipients, which clears the resume point when the file
  // was read to its end.
  if (pass == SendPass::kMain) {
    CloseRecipients();
  } else {
    reader_.Close();
  }
  return completed;
}

void SendingSession::RetryDeferred() {
  // Only the user's limit holds here: the addresses were counted in the file's size already.
  const int32_t limit = max_count_ > 0 ? max_count_ : INT32_MAX;
  const int delay = ws_.settings().deferred_retry;
  // A negative delay turns the retry off. Nothing deferred, a reached limit or an abort skips it
  // too.
  if (deferred_now_.empty() || delay < 0 || n_.handled >= limit || Has(msAbortRequested)) return;
  // Nothing goes out for a while: the connection is not kept idle, the journal is on the disk.
  client_->Close();
  journal_.Sync();
  SetAction(Format(Lookup("qsDeferredWait"), {delay}));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(delay);
  while (!Has(msAbortRequested) && std::chrono::steady_clock::now() < until) {
    ws_.host().Idle(kPauseWaitSliceMs);
    ws_.ProcessEvents();
  }
  if (Has(msAbortRequested)) return;
  // A copy is needed because RecordOutcomes erases served addresses from deferred_now_, while
  // RunPass still reads its argument at the end of the pass.
  const std::vector<std::string> again = deferred_now_;
  RunPass(SendPass::kDeferred, again, limit);
}

bool SendingSession::TakeNextRecipient() {
  // An address pushed out of the previous batch comes first, and it is taken only if Admit accepts
  // it now.
  if (!carry_.empty()) {
    const std::string address = std::move(carry_);
    carry_.clear();
    return Admit(address) == Admission::kTaken;
  }
  const bool main = pass_ == SendPass::kMain;
  std::string line;
  // A restricted pass stops reading once every listed address has been met.
  while (!(!main && only_.empty()) && reader_.NextLine(line)) {
    // On the main pass every line counts as processed, and a line with an empty address also
    // counts as without mail.
    if (main) ++n_.processed;
    const std::string address = Trim(ws_.recipients().SplitRecord(line, record_));
    Admission admission = Admission::kSkipped;
    if (address.empty()) {
      if (main) ++n_.noMail;
    } else if (!main) {
      // Only the first line of each address counts: its record is the one personalised.
      if (only_.erase(LowerAscii(address)) != 0) admission = Admit(address);
    } else if (!resume_after_.empty()) {
      // Lines up to and including the resume address are skipped, matched exactly as written.
      // Lines after it are admitted.
      if (address == resume_after_) resume_after_.clear();
    } else if (taken_early_.empty() || taken_early_.count(LowerAscii(address)) == 0) {
      admission = Admit(address);
    }
    if (admission == Admission::kTaken) return true;
    // A full batch returns false, with the address left in carry_ for the next call.
    if (admission == Admission::kBatchFull) return false;
    ShowCounters();
    // Skipped lines still let the window breathe and an abort stop the walk.
    ws_.ProcessEvents();
    if (Has(msAbortRequested)) return false;
  }
  return false;
}

// The checks run in this order: blacklist, sent store, address syntax, then the batch under way.
// The first check that stops an address decides how it is counted.
SendingSession::Admission SendingSession::Admit(const std::string& address) {
  Project& project = ws_.project();
  context_.page.Action.clear();
  // Only the main pass reads new lines, so only it lowers the remaining count.
  if (pass_ == SendPass::kMain) UpdateRemaining();
  context_.page.Address = last_address_ = address;
  // The uncertain addresses were recorded as sent on purpose: the store does not stop them
  // when the user asks for them again.
  const bool checkStore = !test_ && pass_ != SendPass::kUncertain;
  // storeSkips also decides what happens to an address met twice within one batch.
  const bool storeSkips =
      checkStore && (store_mode_ == kSentStoreSameProject || store_mode_ == kSentStoreSameRelease);
  if (ws_.lists().Blacklisted(address)) {
    ++n_.filtered;
    ++project.Filtered;
    return Admission::kSkipped;
  }
  if (checkStore &&
      store_.IsAlreadySent(address, store_mode_, project.ProjectId, project.Release)) {
    ++n_.doubles;
    return Admission::kSkipped;
  }
  if (!IsSendableAddress(address)) {
    RefuseBadAddress(address);
    return Admission::kSkipped;
  }
  if (InBatch(address)) {
    // The batch under way serves it already; without the store's check the address gets its
    // own message, as it would outside quick mode, but never a second RCPT in one transaction.
    if (storeSkips) {
      ++n_.doubles;
      return Admission::kSkipped;
    }
    carry_ = address;
    return Admission::kBatchFull;
  }
  // batch_ and journaled_ grow together, and their indexes must stay paired for JournalSettled.
  batch_.push_back({address, spPending, {}});
  journaled_.push_back(false);
  if (pass_ == SendPass::kDeferred) taken_early_.insert(LowerAscii(address));
  if (personalised_) {
    SetAction(Format(Lookup("qsPerso"), {address}));
    // record_ still holds the line just split, so the message is built for it. BatchMayGrow then
    // keeps the batch at one address.
    BuildFor(&record_);
  }
  ShowCounters();
  return Admission::kTaken;
}

bool SendingSession::InBatch(std::string_view address) const {
  // A case-insensitive linear scan over a batch that holds at most kQuickBatchSize addresses.
  return std::any_of(batch_.begin(), batch_.end(),
                     [&](const TSpamRecipient& r) { return SameTextNoCase(r.Address, address); });
}

void SendingSession::RefuseBadAddress(const std::string& address) {
  ++n_.errors;
  const std::string result = Lookup("qsBadAddress");
  // A bad address never reaches the batch, so it is settled in the journal here, one entry at a
  // time.
  journal_.Settled({{Now(), pass_, Delivery::kBadAddress, address, result}}, Counts());
  LogAppend(ws_.settings().log_use, log_file_, LogEntryText(address, subject_, result));
}

bool SendingSession::BatchMayGrow() {
  const TSettings& settings = ws_.settings();
  const int32_t size = static_cast<int32_t>(batch_.size());
  // With pause_count 10 and sincePause 7, a batch of 2 may grow (9 < 10) but one of 3 may not
  // (10). The same sum checked against pass_limit_ keeps a batch from passing the limit.
  return !personalised_ && settings.quick_send && carry_.empty() &&
         batch_.size() < kQuickBatchSize && !reader_.AtEnd() && !Has(msPaused) &&
         size + n_.sincePause < settings.pause_count && size + n_.handled < pass_limit_;
}

void SendingSession::SendBatch() {
  SetAction(batch_.size() == 1 ? Format(Lookup("qsSend"), {1})
                               : Format(Lookup("qsSends"), {static_cast<int64_t>(batch_.size())}));
  // Only SmtpError is caught here; any other exception goes on to Run. When at least one address
  // in the batch was delivered, the session continues after the error.
  try {
    client_->Send(batch_, message_);
  } catch (const SmtpError& error) {
    const std::string result = error.what();
    SetAction(Lookup("qsSessionAborted"));
    AddEvent(Lookup("qsSendError") + result);
    const bool none_delivered = std::none_of(batch_.begin(), batch_.end(),
                                             [](const auto& r) { return r.State == spDelivered; });
    if (none_delivered) {
      AddEvent(Lookup("qsSessionAborted"));
      ws_.SetState(msAbortRequested, true);
      server_failed_ = true;
    }
  }
  // The addresses the client gave up on are settled only now.
  JournalSettled();
  // The counters, project, log and store are updated after the journal. handled then counts every
  // address in the batch, whatever its result.
  RecordOutcomes();
  n_.handled += static_cast<int32_t>(batch_.size());
  UpdateRemaining();
  batch_.clear();
  journaled_.clear();
  context_.page.Progress = n_.processed;
  ShowCounters();
}

// Called by the client before DATA. The accepted recipients are written as in flight, and their
// batch indexes are kept in in_flight_ for JournalSettled.
void SendingSession::JournalInFlight(const TSpamRecipients& recipients) {
  std::vector<std::string_view> addresses;
  in_flight_.clear();
  for (size_t i = 0; i < recipients.size(); ++i) {
    if (recipients[i].State != spAccepted) continue;
    addresses.push_back(recipients[i].Address);
    in_flight_.push_back(i);
  }
  journal_.InFlight(pass_, addresses, Counts());
}

void SendingSession::JournalSettled() {
  // settled_ is a member reused between calls, so it is cleared first.
  std::vector<JournalOutcome>& outcomes = settled_;
  outcomes.clear();
  const int64_t now = Now();
  for (size_t i = 0; i < batch_.size(); ++i) {
    const std::optional<Delivery> delivery = DeliveryOf(batch_[i].State);
    // journaled_ keeps an address from being settled twice, once from AfterTransaction and again
    // from SendBatch. Recipients whose state is not yet final wait for a later call.
    if (journaled_[i] || !delivery) continue;
    journaled_[i] = true;
    outcomes.push_back({now, pass_, *delivery, batch_[i].Address, ResultText(batch_[i])});
  }
  // Data that went out without its end: nothing reached the server, the addresses go back.
  for (size_t i : in_flight_) {
    if (batch_[i].State == spPending) {
      outcomes.push_back({now, pass_, Delivery::kReturned, batch_[i].Address, ""});
    }
  }
  in_flight_.clear();
  if (!outcomes.empty()) journal_.Settled(outcomes, Counts());
}

// The running counts and the last address, written with each journal entry.
JournalCounts SendingSession::Counts() const {
  return {n_.processed, n_.filtered, n_.doubles, n_.noMail, last_address_};
}

std::string SendingSession::ResultText(const TSpamRecipient& recipient) const {
  switch (recipient.State) {
    case spDelivered:
      return "OK";
    case spRefused:
      return ws_.Lookup("qsBadAddress");
    case spUncertain:
      return ws_.Lookup("qsUncertainSend");
    case spDeferred:
      return Format(ws_.Lookup("qsDeferredSend"), {recipient.Reply});
    default:
      // Every try failed: the failure's own text.
      return recipient.Reply;
  }
}

// Each recipient with a final state updates, in this order, the session, project and settings
// counters, the deferred list, the resume point, pending_, the log and the sent store.
void SendingSession::RecordOutcomes() {
  Project& project = ws_.project();
  TSettings& settings = ws_.settings();
  for (const TSpamRecipient& recipient : batch_) {
    const std::optional<Delivery> delivery = DeliveryOf(recipient.State);
    if (!delivery) continue;
    switch (*delivery) {
      case Delivery::kDelivered:
        ++n_.sent;
        ++project.SentCount;
        ++settings.sent_count;
        ++n_.sincePause;
        if (first_delivery_) {
          first_delivery_ = false;
          AddEvent(Format(Lookup("qsFirstEmailResult"), {recipient.Address}));
        }
        break;
      case Delivery::kUncertain:
        ++n_.uncertain;
        break;
      case Delivery::kDeferred:
        // Lowercased keys keep one entry per address in deferred_now_, however often that address
        // is deferred.
        if (deferred_keys_.insert(LowerAscii(recipient.Address)).second) {
          deferred_now_.push_back(recipient.Address);
        }
        break;
      default:
        ++n_.errors;
    }
    // A deferred address served later in the session is no longer waiting.
    if (*delivery != Delivery::kDeferred && *delivery != Delivery::kUnsent &&
        !deferred_keys_.empty() && deferred_keys_.erase(LowerAscii(recipient.Address)) != 0) {
      std::erase_if(deferred_now_,
                    [&](const std::string& a) { return SameTextNoCase(a, recipient.Address); });
    }
    // Example: an address deferred on the main pass and delivered on the retry pass is erased
    // above, so n_.deferred drops by one.
    n_.deferred = static_cast<int32_t>(deferred_now_.size());
    // Whatever may have reached the server moves the resume point past it.
    if (follow_resume_ && pass_ == SendPass::kMain &&
        (*delivery == Delivery::kDelivered || *delivery == Delivery::kUncertain)) {
      project.ResumeAddress = recipient.Address;
      // A resume point now exists, so the settings switch from send to resume. CloseRecipients
      // switches them back at the end of the file.
      settings.send = false;
      settings.resume = true;
      ws_.SetDirtyProject();
    }
    // pending_ follows every final result, deferred and unsent included.
    pending_->Apply(recipient.Address, *delivery);
    LogAppend(settings.log_use, log_file_,
              LogEntryText(recipient.Address, subject_, ResultText(recipient)));
    // An address the server refused is remembered like a delivered one, so that it is not
    // tried again and again; one that never reached a server must go out with the next
    // session.
    if (store_mode_ != kSentStoreUnused && RecordedAsSent(*delivery) &&
        store_.RecordSent(recipient.Address, project.ProjectId, project.Release)) {
      // A successful record makes the project's current release the one sent.
      project.SentRelease = project.Release;
      project.ReleaseDirty = false;
    }
  }
}

void SendingSession::Pause() {
  // Nothing goes out while paused, so the connection is closed and the journal written to disk
  // first.
  client_->Close();
  journal_.Sync();
  SessionTimer& timer = context_.pauseTimer();
  const int delay = timer.Interval() / 1000;
  if (!timer.Running()) {
    SetAction(Lookup("qsSessionPaused"));
  } else {
    // A running timer shows its delay in seconds, using the singular text for exactly 1.
    SetAction(Format(Lookup(delay == 1 ? "qsTimerPause" : "qsTimerPauses"), {delay}));
  }
  context_.page.ResumeVisible = true;
  context_.pageChanged();
  // The wait ends when msPaused is cleared elsewhere, by the timer or by the user, or when an
  // abort is requested.
  while (Has(msPaused) && !Has(msAbortRequested)) {
    ws_.host().Idle(kPauseWaitSliceMs);
    ws_.ProcessEvents();
  }
  context_.page.PauseEnabled = true;
  context_.page.ResumeVisible = false;
  context_.pageChanged();
}

// The order matters. The summary is written while the counters are final, the publisher copy goes
// out before the client closes, and Settle runs before the statistics request and the return to
// idle.
void SendingSession::Finish() {
  context_.progressTimer().Start(3000);
  context_.page.Progress = context_.page.ProgressMax;
  WriteSummary();
  if (!test_) SendPublisherCopy();
  client_->Close();
  const std::string now = FormatShortDateTime(CurrentLocalTime());
  AddEvent(Format(Lookup(test_ ? "qsEndTestSession" : "qsEndSession"), {now}));
  SetAction(Lookup("qsHistoryUpdate"));
  Settle();
  // Statistics are sent only by a real session with more than three deliveries.
  if (!test_ && n_.sent > 3) SendStatisticsRequest();
  ReturnToIdle();
}

void SendingSession::Settle() {
  // The store is saved first. A failed save shows its error and leaves the journal unfinished.
  bool storeSaved = true;
  if (store_.IsOpen()) {
    if (store_.Dirty()) ws_.host().ShowNotice(Lookup("qsEmailsDbSave"), "");
    const std::string error = store_.SaveSentStore();
    ws_.host().HideNotice();
    storeSaved = error.empty();
    if (storeSaved) {
      journal_.StoreSaved();
    } else {
      ws_.ErrorDialog(Format(Lookup("qsSentStoreError"), {error}));
    }
  }
  // The session's identifier is set in the project before the history is written.
  ws_.project().SettledJournal = header_.sessionId;
  const bool historySaved = ws_.WriteHistory();
  // Whatever could not be saved is saved from the journal when the project is next opened.
  if (storeSaved && historySaved) {
    journal_.Finish();
  } else {
    journal_.Abandon();
  }
}

// Logs the summary lines and the time elapsed on the steady clock since Begin.
void SendingSession::WriteSummary() {
  SessionSummary summary{n_.processed, n_.sent,      n_.filtered, n_.errors,  n_.doubles,
                         n_.noMail,    n_.uncertain, n_.deferred, n_.handled, last_address_};
  for (const std::string& line :
       SummaryEvents(summary, [this](std::string_view key) { return Lookup(key); })) {
    AddEvent(line);
  }
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  AddEvent(Format(Lookup("qsSessionLength"), {DurationText(seconds)}));
}

void SendingSession::CloseRecipients() {
  if (!reader_.IsOpen()) return;
  // A reader that throws on AtEnd is treated as not at the end.
  bool atEnd = false;
  try {
    atEnd = reader_.AtEnd();
  } catch (const std::exception&) {
  }
  reader_.Close();
  // Only a main pass read to its end clears the resume point and turns resume back into send. A
  // partial or restricted read keeps both as they are.
  if (!atEnd || pass_ != SendPass::kMain) return;
  TSettings& settings = ws_.settings();
  if (!ws_.project().ResumeAddress.empty()) ws_.SetDirtyProject();
  ws_.project().ResumeAddress.clear();
  if (settings.resume) {
    settings.resume = false;
    settings.send = true;
  }
}

void SendingSession::SendPublisherCopy() {
  // The copy goes out only when the setup option is set and the publisher address expands to
  // something.
  if (!ws_.HasSetupOption(soTazuCopy)) return;
  const std::string publisher = ws_.texts().ExpandUrlKeys("~@");
  if (publisher.empty()) return;
  try {
    RecipientRecord record;
    // Builds an empty record in which only the email field is set, so the merge fills the message
    // as for a recipient without data.
    ws_.recipients().SplitRecord("", record);
    ws_.recipients().SetEmailInRecord(record, publisher);
    MessageInput input = input_;
    input.ExtraHeaderLine = Format("Tessaline-ID:%.6d", {n_.sent});
    const MergeInput merge{&record, ws_.recipients().FieldNames(), ws_.project().GlobalVars};
    std::vector<std::string> lines;
    BuildMessage(input, merge, lines);
    TSpamRecipients copy = {{publisher, spPending, {}}};
    // The copy is nobody's delivery: it stays out of the journal.
    client_->BeforeData = nullptr;
    client_->AfterTransaction = nullptr;
    // The hooks stay cleared, and nothing else is sent on this client before Finish closes it.
    client_->Send(copy, JoinLines(lines));
    // The copy-pending flag is cleared only when the send did not throw.
    ws_.project().HistoryFlags &= static_cast<uint8_t>(~kHistoryCopyPending);
    ws_.project().HistoryFlags |= kHistoryChanged;
  } catch (const std::exception&) {
    // The copy is a courtesy: its failure is nobody's concern.
  }
}

void SendingSession::SendStatisticsRequest() {
  const std::string base = ws_.texts().ExpandUrlKeys("~S");
  if (base.empty()) return;
  // The answer is discarded, and the request has its own short time-out.
  HttpGetDiscard(context_.webFetcher.client(), base + "?" + StatisticsQuery(n_.sent),
                 kStatisticsTimeOutSeconds);
}

// Runs at every end of a session, after Finish or from Run's handler. It also handles a client
// that was never created.
void SendingSession::ReturnToIdle() {
  Workspace::SessionPage& page = context_.page;
  ws_.SetState(msSending, false);
  page.Action = Lookup("qsEnd");
  page.PauseEnabled = page.AbortEnabled = page.ResumeVisible = false;
  if (client_) client_->Close();
  journal_.Abandon();
  client_.reset();  // writes the transcript, when one is kept
  ShowCounters();
}

void SendingSession::AddEvent(std::string_view text) {
  // Every event goes both to the history shown and to the journal, stamped with its time.
  ws_.AddHistoryEvent(text);
  journal_.History(Now(), text);
}

void SendingSession::BuildFor(const RecipientRecord* record) {
  // A null record merges without any recipient data, for the one message shared by all recipients.
  const MergeInput merge{record, ws_.recipients().FieldNames(), ws_.project().GlobalVars};
  ws_.content().KeepMessageSize(BuildMessage(input_, merge, lines_));
  message_ = JoinLines(lines_);
}

// Example: total 100 and processed 105 give min(remaining, -5), which is then raised to 0.
void SendingSession::UpdateRemaining() {
  // A file that grew since it was counted must not show a negative count.
  n_.remaining = std::max(0, std::min(n_.remaining, total_ - n_.processed));
}

void SendingSession::SetAction(std::string text) {
  // Every page change is announced at once.
  context_.page.Action = std::move(text);
  context_.pageChanged();
}

void SendingSession::ShowCounters() {
  Workspace::SessionPage& page = context_.page;
  page.Processed = Workspace::CounterText(n_.processed);
  page.Todo = Workspace::CounterText(n_.remaining);
  page.Sent = Workspace::CounterText(n_.sent);
  page.Errors = Workspace::CounterText(n_.errors);
  page.Filtered = Workspace::CounterText(n_.filtered);
  page.Doubles = Workspace::CounterText(n_.doubles);
  page.Uncertain = Workspace::CounterText(n_.uncertain);
  page.Deferred = Workspace::CounterText(n_.deferred);
  context_.pageChanged();
}

}  // namespace tess
