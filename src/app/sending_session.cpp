#include "app/sending_session.h"

#include <algorithm>
#include <exception>

#include "app/session_log.h"
#include "app/settings_keys.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/text_tools.h"
#include "util/urls.h"

namespace tess {

namespace {

constexpr int kStatisticsTimeOutSeconds = 10;
constexpr int kPauseWaitSliceMs = 50;

std::string JoinLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace

std::string DurationText(int64_t seconds) {
  const int64_t hours = (seconds / 3600) % 24;
  const int64_t minutes = (seconds / 60) % 60;
  std::string text;
  if (hours != 0) text += std::to_string(hours) + " h";
  if (minutes != 0) text += std::to_string(minutes) + " '";
  return text + std::to_string(seconds % 60) + " \"";
}

std::string StatisticsQuery(int32_t delivered) {
  return UrlEncodeQuery("prd=TLP" + std::string(keys::kVersionValue) +
                        "&count=" + std::to_string(delivered));
}

SendingSession::SendingSession(Workspace& workspace)
    : ws_(workspace), n_(workspace.session_.Counts) {}

SendingSession::~SendingSession() = default;

Workspace::SessionEnd SendingSession::Run(int32_t maxCount, std::string resumeAfter,
                                          std::string logFile) {
  if (Has(msSending) || !CheckPreconditions()) return SessionEnd::kRefused;
  resume_after_ = std::move(resumeAfter);
  log_file_ = std::move(logFile);
  test_ = Has(msTestSession);
  try {
    Begin(maxCount);
    MainLoop();
    Finish();
  } catch (const std::exception& error) {
    CloseRecipients();
    ReturnToIdle();
    ws_.ErrorDialog(error.what());
    return SessionEnd::kFailed;
  }
  return server_failed_ ? SessionEnd::kServerFailed : SessionEnd::kCompleted;
}

bool SendingSession::CheckPreconditions() {
  const char* refusal = nullptr;
  if (!FileExists(ws_.recipients_.FileName())) {
    refusal = "qsDestFileNotExists";
  } else if (!ws_.recipients_.HasEmailField()) {
    refusal = "qsNoEmailField";
  } else if (ws_.project_.Smtp.Sender.empty()) {
    refusal = "qsNoSenderField";
  }
  if (refusal) ws_.ErrorDialog(Lookup(refusal));
  return refusal == nullptr;
}

void SendingSession::Begin(int32_t maxCount) {
  Project& project = ws_.project_;
  TSettings& settings = ws_.settings_;
  ws_.AddHistoryEvent("");
  if (!test_) ++project.Sessions;
  ws_.AddHistoryEvent(Format(Lookup("qsSessionProjectRelease"), {project.Release}));

  store_mode_ = SentStoreMode(settings.emails_db_use, settings.emails_db_check);
  if (store_mode_ != kSentStoreUnused) {
    ws_.host_.ShowNotice(Lookup("qsEmailsDbLoad"), "");
    const SentStoreLoadResult loaded = store_.LoadSentStore(settings.emails_db);
    ws_.host_.HideNotice();
    // Without the store the session could send twice to the same people: it does not start.
    if (!loaded.opened || !loaded.error.empty()) {
      throw std::runtime_error(loaded.error.empty() ? "Cannot open " + settings.emails_db
                                                    : loaded.error);
    }
  }

  client_ = std::make_unique<TSPAM>();
  ws_.SetState(msSending, true);
  ws_.ConfigureSmtpClient(*client_);
  client_->LogFile = settings.smtp.logfile;
  ws_.AddHistoryEvent(Lookup("qsSmtpServer") + client_->Server);

  if (!log_file_.empty()) log_file_ = ResolveInFolder(log_file_, AppFolder());

  int64_t total = ws_.recipients_.GetRecordCount(false);
  if (total == -1) {
    ws_.AddHistoryEvent(Lookup("qsGetRecCount"));
    total = ws_.recipients_.GetRecordCount(true);
  }
  total_ = static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
  limit_ = std::max(maxCount != 0 ? std::min(maxCount, total_) : total_, 0);

  if (!reader_.Open(ws_.recipients_.FileName(), ws_.recipients_.FirstLineFlag())) {
    throw std::runtime_error("Cannot read " + ws_.recipients_.FileName());
  }
  subject_ = ws_.header_.Subject;
  // Taken afresh: a stale answer would send "{field}" as it stands to every recipient.
  personalised_ = ws_.UpdatePersonalisedFlag();
  input_ = ws_.MessageInputFor(true, "");
  if (!personalised_) BuildFor(nullptr);

  n_ = Workspace::SessionCounters{};
  n_.remaining = limit_;
  Workspace::SessionPage& page = ws_.session_;
  page.ProgressMax = limit_;
  page.Progress = 0;
  page.Address.clear();
  started_ = std::chrono::steady_clock::now();
  ws_.SetState(msAbortRequested, false);
  ws_.SetState(msPaused, false);
  page.PauseEnabled = page.AbortEnabled = true;
  page.ResumeVisible = false;
  first_delivery_ = true;
  if (!resume_after_.empty()) page.Action = Format(Lookup("qsResumeAction"), {resume_after_});
  ShowCounters();
}

void SendingSession::MainLoop() {
  for (;;) {
    ws_.ProcessEvents();
    if (Has(msAbortRequested) || limit_ == 0) return;
    const bool taken = TakeNextRecipient();
    // An abort seen while lines were skipped drops the batch being gathered: none of it was
    // handed to the server.
    if (Has(msAbortRequested)) return;
    if (taken && BatchMayGrow()) continue;
    if (batch_.empty()) return;
    SendBatch();
    if (n_.handled >= limit_) return;
    if (n_.sincePause >= ws_.settings_.pause_count) {
      ws_.SetState(msPaused, true);
      ws_.PauseTimer().Start(Workspace::PauseDelaySeconds(ws_.settings_.pause_type) * 1000);
      n_.sincePause = 0;
    }
    if (Has(msPaused)) Pause();
  }
}

bool SendingSession::TakeNextRecipient() {
  std::string line;
  while (reader_.NextLine(line)) {
    ++n_.processed;
    const std::string address = Trim(ws_.recipients_.SplitRecord(line, record_));
    if (address.empty()) {
      ++n_.noMail;
    } else if (!resume_after_.empty()) {
      if (address == resume_after_) resume_after_.clear();
    } else {
      ws_.session_.Action.clear();
      UpdateRemaining();
      ws_.session_.Address = last_address_ = address;
      if (ws_.Blacklisted(address)) {
        ++n_.filtered;
        ++ws_.project_.Filtered;
      } else if (!test_ && store_.IsAlreadySent(address, store_mode_, ws_.project_.ProjectId,
                                                ws_.project_.Release)) {
        ++n_.doubles;
      } else {
        batch_.push_back({address, spPending});
        if (personalised_) {
          SetAction(Format(Lookup("qsPerso"), {address}));
          BuildFor(&record_);
        }
        ShowCounters();
        return true;
      }
    }
    ShowCounters();
    // Skipped lines still let the window breathe and an abort stop the walk.
    ws_.ProcessEvents();
    if (Has(msAbortRequested)) return false;
  }
  return false;
}

bool SendingSession::BatchMayGrow() {
  const TSettings& settings = ws_.settings_;
  const int32_t size = static_cast<int32_t>(batch_.size());
  return !personalised_ && settings.quick_send && batch_.size() < kQuickBatchSize &&
         !reader_.AtEnd() && !Has(msPaused) && size + n_.sincePause < settings.pause_count &&
         size + n_.handled < limit_;
}

void SendingSession::SendBatch() {
  std::string result = "OK";
  bool failed = false;
  SetAction(batch_.size() == 1 ? Format(Lookup("qsSend"), {1})
                               : Format(Lookup("qsSends"), {static_cast<int64_t>(batch_.size())}));
  try {
    client_->Send(batch_, message_);
  } catch (const ESpamError& error) {
    failed = true;
    result = error.what();
    SetAction(Lookup("qsSessionAborted"));
    ws_.AddHistoryEvent(Lookup("qsSendError") + result);
    const bool none_delivered = std::none_of(batch_.begin(), batch_.end(),
                                             [](const auto& r) { return r.State == spDelivered; });
    if (none_delivered) {
      ws_.AddHistoryEvent(Lookup("qsSessionAborted"));
      ws_.SetState(msAbortRequested, true);
      server_failed_ = true;
    }
  }
  RecordOutcomes(result, failed);
  n_.handled += static_cast<int32_t>(batch_.size());
  UpdateRemaining();
  batch_.clear();
  ws_.session_.Progress = n_.processed;
  ShowCounters();
}

void SendingSession::RecordOutcomes(const std::string& resultText, bool transactionFailed) {
  Project& project = ws_.project_;
  TSettings& settings = ws_.settings_;
  const bool followResume = settings.send || settings.resume;
  for (const TSpamRecipient& recipient : batch_) {
    std::string result;
    if (recipient.State == spDelivered) {
      result = "OK";
      ++n_.sent;
      ++project.SentCount;
      ++settings.sent_count;
      ++n_.sincePause;
      if (first_delivery_) {
        first_delivery_ = false;
        ws_.AddHistoryEvent(Format(Lookup("qsFirstEmailResult"), {recipient.Address}));
      }
      if (followResume) {
        project.ResumeAddress = recipient.Address;
        settings.send = false;
        settings.resume = true;
        ws_.SetDirtyProject();
      }
    } else {
      result = resultText == "OK" ? Lookup("qsBadAddress") : resultText;
      ++n_.errors;
    }
    LogAppend(settings.log_use, log_file_, LogEntryText(recipient.Address, subject_, result));
    // An address the server refused is remembered like a delivered one, so that it is not
    // tried again and again; one that never reached a server, because the transaction
    // failed, must go out with the next session.
    const bool handedOver = recipient.State == spDelivered || !transactionFailed;
    if (store_mode_ != kSentStoreUnused && handedOver &&
        store_.RecordSent(recipient.Address, project.ProjectId, project.Release)) {
      project.SentRelease = project.Release;
      project.ReleaseDirty = false;
    }
  }
}

void SendingSession::Pause() {
  client_->Close();
  SessionTimer& timer = ws_.PauseTimer();
  const int delay = timer.Interval() / 1000;
  if (!timer.Running()) {
    SetAction(Lookup("qsSessionPaused"));
  } else {
    SetAction(Format(Lookup(delay == 1 ? "qsTimerPause" : "qsTimerPauses"), {delay}));
  }
  ws_.session_.ResumeVisible = true;
  ws_.SessionChanged();
  while (Has(msPaused) && !Has(msAbortRequested)) {
    ws_.host_.Idle(kPauseWaitSliceMs);
    ws_.ProcessEvents();
  }
  ws_.session_.PauseEnabled = true;
  ws_.session_.ResumeVisible = false;
  ws_.SessionChanged();
}

void SendingSession::Finish() {
  ws_.PbTimer().Start(3000);
  ws_.session_.Progress = ws_.session_.ProgressMax;
  WriteSummary();
  CloseRecipients();
  if (!test_) SendPublisherCopy();
  client_->Close();
  const std::string now = FormatShortDateTime(CurrentLocalTime());
  ws_.AddHistoryEvent(Format(Lookup(test_ ? "qsEndTestSession" : "qsEndSession"), {now}));
  SetAction(Lookup("qsHistoryUpdate"));
  ws_.WriteHistory();
  if (!test_ && n_.sent > 3) SendStatisticsRequest();
  ReturnToIdle();
}

void SendingSession::WriteSummary() {
  // One text for 1 (or, for the first two, for 0 and 1), another formatted with the count.
  auto add = [this](int32_t count, const char* one, const char* many, bool always) {
    if (count > 1) {
      ws_.AddHistoryEvent(Format(Lookup(many), {count}));
    } else if (always) {
      ws_.AddHistoryEvent(Format(Lookup(one), {count}));
    } else if (count == 1) {
      ws_.AddHistoryEvent(Lookup(one));
    }
  };
  add(n_.processed, "qsDoneResult", "qsDoneResults", true);
  add(n_.sent, "qsSentResult", "qsSentResults", true);
  add(n_.filtered, "qsFilteredResult", "qsFilteredResults", false);
  add(n_.errors, "qsErrorResult", "qsErrorResults", false);
  add(n_.doubles, "qsDoubleResult", "qsDoubleResults", false);
  add(n_.noMail, "qsNoMailResult", "qsNoMailResults", false);
  ws_.AddHistoryEvent(Format(Lookup("qsLastEmailResult"), {last_address_}));
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  ws_.AddHistoryEvent(Format(Lookup("qsSessionLength"), {DurationText(seconds)}));
}

void SendingSession::CloseRecipients() {
  if (!reader_.IsOpen()) return;
  bool atEnd = false;
  try {
    atEnd = reader_.AtEnd();
  } catch (const std::exception&) {
  }
  reader_.Close();
  if (!atEnd) return;
  TSettings& settings = ws_.settings_;
  if (!ws_.project_.ResumeAddress.empty()) ws_.SetDirtyProject();
  ws_.project_.ResumeAddress.clear();
  if (settings.resume) {
    settings.resume = false;
    settings.send = true;
  }
}

void SendingSession::SendPublisherCopy() {
  if (!ws_.HasSetupOption(soTazuCopy)) return;
  const std::string publisher = ws_.texts_.ExpandUrlKeys("~@");
  if (publisher.empty()) return;
  try {
    RecipientRecord record;
    ws_.recipients_.SplitRecord("", record);
    ws_.recipients_.SetEmailInRecord(record, publisher);
    std::vector<std::string> lines;
    ws_.BuildMessage(lines, true, Format("Tessaline-ID:%.6d", {n_.sent}), &record);
    TSpamRecipients copy = {{publisher, spPending}};
    client_->Send(copy, JoinLines(lines));
    ws_.project_.HistoryFlags &= static_cast<uint8_t>(~kHistoryCopyPending);
    ws_.project_.HistoryFlags |= kHistoryChanged;
  } catch (const std::exception&) {
    // The copy is a courtesy: its failure is nobody's concern.
  }
}

void SendingSession::SendStatisticsRequest() {
  const std::string base = ws_.texts_.ExpandUrlKeys("~S");
  if (base.empty()) return;
  HttpGetDiscard(ws_.web_fetcher_.client(), base + "?" + StatisticsQuery(n_.sent),
                 kStatisticsTimeOutSeconds);
}

void SendingSession::ReturnToIdle() {
  Workspace::SessionPage& page = ws_.session_;
  ws_.SetState(msSending, false);
  page.Action = Lookup("qsEnd");
  page.PauseEnabled = page.AbortEnabled = page.ResumeVisible = false;
  if (client_) client_->Close();
  if (store_mode_ != kSentStoreUnused && store_.IsOpen()) {
    if (store_.Dirty()) ws_.host_.ShowNotice(Lookup("qsEmailsDbSave"), "");
    store_.SaveSentStore();
    ws_.host_.HideNotice();
  }
  client_.reset();  // writes the transcript, when one is kept
  ShowCounters();
}

void SendingSession::BuildFor(const RecipientRecord* record) {
  const MergeInput merge{record, ws_.recipients_.FieldNames(), ws_.project_.GlobalVars};
  ws_.last_message_size_ = BuildMessage(input_, merge, lines_);
  message_ = JoinLines(lines_);
}

void SendingSession::UpdateRemaining() {
  // A file that grew since it was counted must not show a negative count.
  n_.remaining = std::max(0, std::min(n_.remaining, total_ - n_.processed));
}

void SendingSession::SetAction(std::string text) {
  ws_.session_.Action = std::move(text);
  ws_.SessionChanged();
}

void SendingSession::ShowCounters() {
  Workspace::SessionPage& page = ws_.session_;
  page.Processed = Workspace::CounterText(n_.processed);
  page.Todo = Workspace::CounterText(n_.remaining);
  page.Sent = Workspace::CounterText(n_.sent);
  page.Errors = Workspace::CounterText(n_.errors);
  page.Filtered = Workspace::CounterText(n_.filtered);
  page.Doubles = Workspace::CounterText(n_.doubles);
  ws_.SessionChanged();
}

}  // namespace tess
