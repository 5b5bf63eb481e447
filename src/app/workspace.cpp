/*
 * Holds the program's state without its window: settings, texts, the project, its recipients and
 * content, the recent-projects manager and the sending page, with registered observers told of
 * every change. Start runs LoadEnvironment (shared resources, texts, install keys, the desktop's
 * mail account, the stored settings, the log file) before HandleCommandLine, which runs a batch
 * file or opens a project, else a new one. The recent-projects manager calls back into
 * ResetToNewProject, LoadFile and SaveFile through the handlers WireRecentProjects installs at
 * construction. Sending goes through StartSend, which checks and saves the project before TestSend
 * or a SendingSession; BatchRun drives the same commands from a batch file and keeps the worst
 * session end.
 */
#include "app/workspace.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <stdexcept>

#include "app/resources.h"
#include "app/sending_session.h"
#include "app/session_recovery.h"
#include "compose/personalisation.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "project/history.h"
#include "project/project_file.h"
#include "recipients/blacklist.h"
#include "session/batch_file.h"
#include "session/delivery_journal.h"
#include "session/history_report.h"
#include "session/session_log.h"
#include "smtp/default_account.h"
#include "texts/message_dialogs.h"
#include "util/email_address.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The program file, for the install keys: what the desktop entry starts.
std::string ProgramFile() {
  char path[4096];
  // readlink writes no terminating null, so the string is built from the returned length, and one
  // byte of the buffer is kept free; a failure (-1) gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

ProjectDefaults ProjectDefaultsFrom(const TSettings& settings) {
  ProjectDefaults defaults;
  defaults.sender = settings.sender;
  defaults.replyTo = settings.reply_to;
  // An empty charset in the settings leaves the charset ProjectDefaults starts with.
  if (!settings.charset.empty()) defaults.charset = settings.charset;
  defaults.smtp = settings.smtp;
  defaults.historyKey = settings.history_key;
  return defaults;
}

// The content is handed the workspace's own fetcher; ImportWebPage puts another in its place for
// an import.
Workspace::Workspace(Host& host)
    : host_(host),
      web_fetcher_(host),
      lists_(std::make_unique<ListTools>(*this)),
      content_(std::make_unique<MessageContent>(*this, &web_fetcher_)) {
  WireRecentProjects();
  WireRecipients();
}

Workspace::~Workspace() {
  // Settings are written only once HandleStartMessage ran, so a workspace that never started
  // leaves the stored settings alone.
  if (started_) WriteSettings();
  lists_->CloseBlacklist();
  for (WorkspaceObserver* observer : observers_) observer->WorkspaceGone();
}

void Workspace::AddObserver(WorkspaceObserver& observer) {
  // The same observer added twice is registered, and so notified, once.
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) {
    observers_.push_back(&observer);
  }
}

void Workspace::RemoveObserver(WorkspaceObserver& observer) { std::erase(observers_, &observer); }

void Workspace::WriteSettings() {
  // Writing the settings must never keep the program from ending.
  try {
    // An untitled project leaves last_project as it was, so the next start reopens the last named
    // file.
    if (!files_.Untitled()) settings_.last_project = files_.FileName();
    settings_.setup = SetupOptions();
    settings_.WriteSettings(CurrentUserSettings());
  } catch (const std::exception&) {
  }
}

void Workspace::Start(const std::vector<std::string>& args) {
  LoadEnvironment();
  HandleStartMessage(args);
}

void Workspace::HandleStartMessage(const std::vector<std::string>& args) {
  // Set before the command line is handled, so the settings are written at destruction even when a
  // batch asks to quit.
  started_ = true;
  HandleCommandLine(args);
}

void Workspace::LoadEnvironment() {
  InstallSharedResources();
  texts_.OpenFromSettings();
  // Default setup options hold until those read from the settings replace them further down.
  main_state_.Assign(0);
  SetSetupOptions(kDefaultSetupOptions);
  texts_.SelectLanguage("");
  // Built after a language is selected, so the filters carry translated texts.
  file_filters_ = BuildFileFilters([this](std::string_view key) { return Lookup(key); });
  try {
    WriteInstallKeys(CurrentUserSettings(), ProgramFile());
  } catch (const std::exception&) {
  }
  // The desktop's mail account gives the session's server and sender until the settings say
  // otherwise.
  const DefaultAccount account = FindDefaultAccount();
  // Set before ReadSettingsSafely, so stored values replace the account's and values the settings
  // lack keep them.
  settings_.smtp = StartupSmtpSetup(account);
  settings_.test_address = account.address;
  ReadSettingsSafely();
  // The CA file is known only once the settings are read.
  web_fetcher_.client().SetCaFile(settings_.smtp_ca_file);
  SetSetupOptions(static_cast<uint8_t>(settings_.setup));
  SetUpRecentProjects();
  // The log file falls back to the file name of the Log path, then to "log.txt", and is then
  // resolved in the Log path's folder: an empty log_file with a Log path of "/data/logs/send.txt"
  // gives "send.txt" resolved in "/data/logs".
  if (settings_.log_file.empty()) settings_.log_file = FileNameOf(settings_.path(FileKind::Log));
  if (settings_.log_file.empty()) settings_.log_file = "log.txt";
  settings_.log_file = ResolveInFolder(settings_.log_file, FolderOf(settings_.path(FileKind::Log)));
  // A start never leaves the sending state set.
  SetState(msSending, false);
}

void Workspace::HandleCommandLine(const std::vector<std::string>& args) {
  SetState(msStarted, true);
  files_.ReadList();
  std::string project_file = settings_.last_project;
  const StartArgument argument = ClassifyStartArgument(args, AppFolder());
  if (argument.kind == StartArgument::kBatchFile) {
    // An observer may take the batch file by answering true; otherwise it runs here.
    const bool taken = FirstAnswer<bool>(
        [&](WorkspaceObserver& observer) { return observer.RunBatchFile(argument.path); });
    // A batch that ended with quit already asked the window to close, so no project is opened.
    if (!taken && RunBatch(argument.path).quit) {
      return;  // the window is closing: no project to open
    }
  }
  // A project named on the command line takes the place of the last one opened.
  if (argument.kind == StartArgument::kProject) project_file = argument.path;
  if (!project_file.empty()) {
    if (OpenProjectFile(project_file)) return;
    // A file that could not be read made a new project already; a missing one was reported.
    if (FileExists(project_file)) return;
  }
  // Reached when there is no project to open or the named one is missing.
  NewProject();
}

void Workspace::ReadSettingsSafely() {
  try {
    settings_.ReadSettings(CurrentUserSettings());
  } catch (const std::exception&) {
    // The values read so far stay, the others keep their defaults.
  }
}

void Workspace::SetUpRecentProjects() {
  files_.IniFileName = AppFolder() + "projects.ini";
  // A new project's default name is the translated "qsNewprojectName" plus ".mlg", in the folder
  // of the Projects path.
  files_.DefaultFileName =
      FolderOf(settings_.path(FileKind::Projects)) + Lookup("qsNewprojectName") + ".mlg";
  files_.SetDirty(false);
}

int Workspace::MessageDialog(const std::string& text, const std::string& title, int buttons) {
  return tess::MessageDialog(host_, BatchRunning, text, title, buttons);
}

void Workspace::ErrorDialog(std::string_view detail) {
  tess::ErrorDialog(host_, BatchRunning, texts_, detail);
}

// --- Project commands ---------------------------------------------------------------------------

bool Workspace::NewProject() {
  if (!files_.New()) return false;
  content_->ContentChanged();
  // ContentChanged runs first, so the fresh project ends up marked clean whatever it marked.
  files_.SetDirty(false);
  return true;
}

bool Workspace::OpenProjectFile(const std::string& file) { return files_.Open(file); }

bool Workspace::SaveCurrentProject() { return files_.Save(); }

bool Workspace::SaveProjectAs(const std::string& file) {
  // SaveAs asks for a name through ChooseSaveFile; for this call that handler answers file, and
  // the dialog handler is put back afterwards.
  auto dialog = files_.ChooseSaveFile;
  files_.ChooseSaveFile = [&file](const std::string&) { return file; };
  const bool saved = files_.SaveAs();
  files_.ChooseSaveFile = dialog;
  return saved;
}

bool Workspace::DeleteProject() {
  const std::string file = files_.FileName();
  const int answer = MessageDialog(Format(Lookup("qsDeleteProjectWarning"), {file}),
                                   Lookup("qsDeleteProjectCaption"), mbOK | mbCancel);
  // Only Cancel stops; any other answer deletes the file.
  if (answer == mrCancel) return false;
  RemoveFile(file);
  // Cleared before NewProject so no save question is asked about the deleted project.
  files_.SetDirty(false);
  NewProject();
  files_.ReadList();
  return true;
}

bool Workspace::CloseQuery() { return files_.CloseQuery(); }

void Workspace::AddHistoryEvent(std::string_view text) {
  HistoryContext context;
  context.now = CurrentLocalTime();
  context.rootCaption = Lookup("qsHistorycaption");
  // The session header takes the test wording while msTestSession is set.
  context.sessionFormat = Lookup(HasState(msTestSession) ? "qsBeginTestSession" : "qsBeginSession");
  tess::AddHistoryEvent(project_, text, context);
}

bool Workspace::WriteHistory() {
  // A project with no file has nowhere to keep a history, which counts as success.
  if (project_.FileName.empty()) return true;
  const FileStatus status = tess::WriteHistory(project_, settings_.history_key);
  if (status.ok()) return true;
  MessageDialog(Lookup("qsWriteHistoryError"), Lookup("qsWriteHistory"), mbOK);
  return false;
}

// --- HTML version and its objects ---------------------------------------------------------------

void Workspace::ConfigureSmtpClient(SmtpClient& client) {
  client.Setup(project_.Smtp);
  client.CaFile = settings_.smtp_ca_file;
  client.Texts = [this](std::string_view key) { return Lookup(key); };
  // The abort button is obeyed between transactions, so that the one under way completes
  // and every address handed to the server gets its true result.
  client.Pump = [this] { ProcessEvents(); };
}

// --- Sending

namespace {

constexpr int kTestGridRecords = 50;  // the records the recipients page shows

// The pause list's delays in seconds, by index.
constexpr int kPauseDelays[] = {1, 10, 30, 60, 300, 600, 1800, 3600, 7200, 10800, 21600, 36000};

constexpr int kProgressResetMs = 3000;

}  // namespace

std::string Workspace::CounterText(int64_t value) {
  // The page's counters are refreshed twice per message: a plain conversion, not a Format.
  if (value < 0) return Format("%.5d", {value});
  // 24 bytes hold any int64_t in decimal, at most 20 characters.
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  std::string text(length < 5 ? 5 - length : 0, '0');
  return text.append(digits, length);
}

int Workspace::PauseDelaySeconds(int index) {
  const int count = static_cast<int>(std::size(kPauseDelays));
  // An index out of range, negative included, gives the first delay of 1 second; index 4 gives
  // 300.
  return kPauseDelays[index >= 0 && index < count ? index : 0];
}

Workspace::SessionEnd Workspace::StartSend() {
  if (HasState(msSending)) return SessionEnd::kRefused;
  // ForgetCurrent makes the next history event open a session node of its own.
  project_.History.ForgetCurrent();
  if (project_.Charset.empty()) project_.Charset = settings_.charset;
  content_->UpdatePersonalisedFlag();
  // With the checklist on, any answer but OK refuses the session; its argument tells whether the
  // HTML version has content.
  if (settings_.check_list != 0 && RunChecklist(!Trim(project_.HtmlSource).empty()) != mrOk) {
    return SessionEnd::kRefused;
  }
  // Another program sending this project must not see its file replaced under it.
  if (!files_.Untitled() && !project_.FileName.empty()) {
    const std::string journal = DeliveryJournal::PathFor(project_.FileName);
    FileLock probe;
    // Only a busy journal refuses; a journal that does not exist lets the session go on.
    if (probe.TryLock(journal, false) == FileLock::Result::kBusy) {
      ErrorDialog(Format(Lookup("qsProjectBusy"), {JournalHolder(journal)}));
      return SessionEnd::kRefused;
    }
  }
  SaveCurrentProject();
  // The project is saved first; still untitled or without a file (save cancelled or failed), it
  // cannot be sent.
  if (files_.Untitled() || project_.FileName.empty()) {
    MessageDialog(Lookup("qsNoSave"), Lookup("qsSendProject"), mbOK);
    return SessionEnd::kRefused;
  }
  // Keeping addresses in the emails database needs a project id.
  if (settings_.emails_db_use && project_.ProjectId.empty()) {
    MessageDialog(Lookup("qsNeedId"), Lookup("qsSendProject"), mbOK);
    return SessionEnd::kRefused;
  }
  SetState(msTestSession, settings_.test1 || settings_.test2);
  // test1 sends a single test message; test2 runs a session capped at test_count, otherwise
  // max_count applies, and resume passes the stored ResumeAddress, else an empty one.
  if (settings_.test1) return TestSend() ? SessionEnd::kCompleted : SessionEnd::kServerFailed;
  const int32_t count = settings_.test2 ? settings_.test_count : settings_.max_count;
  return RunSession(count, settings_.resume ? project_.ResumeAddress : std::string(),
                    settings_.log_file);
}

Workspace::SessionEnd Workspace::RunSession(int32_t maxCount, const std::string& resumeAfter,
                                            const std::string& logFile) {
  SendingSession session(MakeSessionContext());
  return session.Run(maxCount, resumeAfter, logFile);
}

Workspace::SessionEnd Workspace::RetryUncertain(const std::string& logFile) {
  if (HasState(msSending)) return SessionEnd::kRefused;
  project_.History.ForgetCurrent();
  SetState(msTestSession, false);
  SendingSession session(MakeSessionContext());
  // A session with count 0 and no resume address, with true as last argument; never a test
  // session.
  return session.Run(0, "", logFile, true);
}

bool Workspace::RecoverInterruptedSession() {
  if (project_.FileName.empty() || HasState(msSending)) return false;
  FileLock lock;
  // Busy: the session still runs in another process; missing: nothing was interrupted.
  if (lock.TryLock(DeliveryJournal::PathFor(project_.FileName), false) !=
      FileLock::Result::kLocked) {
    return false;
  }
  if (!SettleInterruptedSession(lock)) return false;
  // The journal is removed only when settling succeeded; otherwise it stays for a later attempt.
  lock.RemoveAndRelease();
  return true;
}

bool Workspace::SettleInterruptedSession(FileLock& lock) {
  SessionRecovery recovery(*this);
  return recovery.Settle(lock);
}

void Workspace::RequestAbort() { SetState(msAbortRequested, true); }

void Workspace::TogglePause() {
  SetState(msPaused, !HasState(msPaused));
  // Either way the pause button is disabled and Resume shown, until Resume enables the pause
  // button again.
  session_.PauseEnabled = false;
  session_.ResumeVisible = true;
  SessionChanged();
}

void Workspace::Resume() {
  SetState(msPaused, false);
  session_.PauseEnabled = true;
  SessionChanged();
}

void Workspace::PauseTimerElapsed() {
  // Stopped first so the pause ends once per elapse.
  PauseTimer().Stop();
  SetState(msPaused, false);
}

void Workspace::ProgressTimerElapsed() {
  ProgressTimer().Stop();
  // The progress bar goes back to empty and the page is told.
  session_.Progress = 0;
  SessionChanged();
}

void Workspace::ProcessEvents() {
  host_.Pump();
  // Polling lets timers that rely on it fire while long operations pump events here.
  if (pause_timer_) pause_timer_->Poll();
  if (pb_timer_) pb_timer_->Poll();
}

SessionTimer& Workspace::PauseTimer() {
  // Made on first use, its handler bound once.
  if (!pause_timer_) {
    pause_timer_ = MakeSessionTimer();
    pause_timer_->OnTimer = [this] { PauseTimerElapsed(); };
  }
  return *pause_timer_;
}

SessionTimer& Workspace::ProgressTimer() {
  if (!pb_timer_) {
    pb_timer_ = MakeSessionTimer();
    pb_timer_->OnTimer = [this] { ProgressTimerElapsed(); };
  }
  return *pb_timer_;
}

Workspace::SessionContext Workspace::MakeSessionContext() {
  // The timers go in as getters, so a session that never pauses or shows progress never makes
  // them.
  return SessionContext{*this,
                        session_,
                        [this] { SessionChanged(); },
                        [this]() -> SessionTimer& { return PauseTimer(); },
                        [this]() -> SessionTimer& { return ProgressTimer(); },
                        web_fetcher_};
}

void Workspace::TellDisplayChanged() {
  Notify([](WorkspaceObserver& observer) { observer.DisplayChanged(); });
}

std::unique_ptr<SessionTimer> Workspace::MakeSessionTimer() {
  std::unique_ptr<SessionTimer> timer = FirstAnswer<std::unique_ptr<SessionTimer>>(
      [](WorkspaceObserver& observer) { return observer.MakeTimer(); });
  // The first observer's timer is used; without one, a PolledTimer, which fires through
  // ProcessEvents.
  return timer ? std::move(timer) : std::make_unique<PolledTimer>();
}

void Workspace::SessionChanged() {
  Notify([](WorkspaceObserver& observer) { observer.SessionChanged(); });
}

bool Workspace::TestSend() {
  // The trimmed address is written back into the settings.
  settings_.test_address = Trim(settings_.test_address);
  const std::string address = settings_.test_address;
  if (!IsValidEmail(address, true)) {
    ErrorDialog(Lookup("qsBadTestEmail"));
    return false;
  }
  if (project_.Smtp.Sender.empty()) {
    ErrorDialog(Lookup("qsNoSenderField"));
    return false;
  }
  AddHistoryEvent("");
  // A fresh page, so counters from an earlier session do not show.
  session_ = SessionPage{};
  session_.Address = address;
  // Shows "00001" to do.
  session_.Todo = CounterText(1);

  RecipientRecord record;
  const bool personalised = content_->UpdatePersonalisedFlag();
  // A personalised message gets a blank record holding the test address; the recipients file is
  // then searched for a record whose address (ASCII case ignored) is the test address, and its
  // fields fill the record, up to the shorter record's length.
  if (personalised) {
    recipients_.SplitRecord("", record);
    recipients_.SetEmailInRecord(record, address);
    bool found = false;
    recipients_.ForEachRecord(
        [&](int64_t number, const std::string& line, const std::vector<std::string>&) {
          RecipientRecord row;
          if (SameTextNoCase(Trim(recipients_.SplitRecord(line, row)), address)) {
            for (size_t i = 0; i < row.size() && i < record.size(); ++i) record[i] = row[i];
            found = true;
          }
          // The search stops at the first match or once the record number reaches
          // kTestGridRecords.
          return !found && number < kTestGridRecords;
        });
    // With no match the user can cancel, or send with the fields left blank.
    if (!found && MessageDialog(Lookup("qsNoMergeFields"), Lookup("qsSendTest"), mbOK | mbCancel) ==
                      mrCancel) {
      return false;
    }
  }

  SmtpClient client;
  ConfigureSmtpClient(client);
  MessageInput input = content_->MessageInputFor(true, "");
  input.EightBit = content_->EightBitThrough(client);
  // The record is merged only when the message is personalised.
  const MergeInput merge{personalised ? &record : nullptr, recipients_.FieldNames(),
                         project_.GlobalVars};
  std::vector<std::string> lines;
  content_->KeepMessageSize(tess::BuildMessage(input, merge, lines));

  AddHistoryEvent(Lookup("qsMailTest") + " " + address);
  AddHistoryEvent(Lookup("qsSmtpServer") + client.Server);
  std::string message;
  // Lines are joined with CR LF, as SMTP needs.
  for (const std::string& line : lines) message.append(line).append("\r\n");
  TSpamRecipients batch = {{address, spPending}};
  bool sent = true;
  try {
    client.Send(batch, message);
  } catch (const SmtpError&) {
    sent = false;
  }
  // An SmtpError counts as failure; otherwise success needs the recipient's state to be
  // spDelivered after Send.
  sent = sent && batch[0].State == spDelivered;
  session_.Todo = CounterText(0);
  (sent ? session_.Sent : session_.Errors) = CounterText(1);
  AddHistoryEvent(Lookup(sent ? "qsCorrectlySent" : "qsSendError"));
  client.Close();
  AddHistoryEvent(Format(Lookup("qsEndTestSession"), {FormatShortDateTime(CurrentLocalTime())}));
  SessionChanged();
  Notify([](WorkspaceObserver& observer) { observer.DisplayChanged(); });
  return sent;
}

// --- The message
// ----------------------------------------------------------------------------------

// --- Handlers of the recent-projects manager ----------------------------------------------------

void Workspace::WireRecentProjects() {
  // Resets in place and always reports success.
  files_.mruNew = [this] {
    ResetToNewProject();
    return true;
  };
  files_.mruOpen = [this](const std::string& file) { return LoadFile(file); };
  files_.mruSave = [this](const std::string& file) { return SaveFile(file); };
  files_.mruSaveQuery = [this](const std::string& file) {
    // With auto-save on, a changed project is saved without asking, as if Yes.
    if (HasSetupOption(soAutoSave)) return static_cast<int>(mrYes);
    return MessageDialog(Format(Lookup("qsFileChanged"), {file}), Lookup("qsFileChangedCaption"),
                         mbYes | mbNo | mbCancel);
  };
  files_.mruNotFound = [this](const std::string& file) {
    MessageDialog(Format(Lookup("qsFileNotFound"), {file}), Lookup("qsLoadProject"), mbOK);
  };
  files_.mruNewFormCaption = [this](const std::string& file) { SetCaption(file); };
  // With no answer the file name is empty.
  files_.ChooseOpenFile = [this] {
    return FirstAnswer<std::optional<std::string>>(
               [](WorkspaceObserver& observer) { return observer.ChooseOpenFile(); })
        .value_or(std::string());
  };
  files_.OnListChanged = [this] {
    Notify([](WorkspaceObserver& observer) { observer.RecentListChanged(); });
  };
  files_.ChooseSaveFile = [this](const std::string& current) {
    return FirstAnswer<std::optional<std::string>>(
               [&](WorkspaceObserver& observer) { return observer.ChooseSaveFile(current); })
        .value_or(std::string());
  };
}

void Workspace::ResetToNewProject() {
  ResetProject(project_, ProjectDefaultsFrom(settings_));
  // The new project has no recipients file.
  recipients_.SetRecipientsFile("", false, -1, -1);
  header_ = HeaderFieldsOf(project_);
  smtp_page_.Show(project_.Smtp);
  content_->ClearBackground();
  content_->ListAttachments();
  files_.SetDirty(false);
  Notify([](WorkspaceObserver& observer) { observer.ProjectShown(); });
}

bool Workspace::LoadFile(const std::string& file) {
  const LoadResult result = LoadProject(file, project_, ProjectDefaultsFrom(settings_));
  // An unreadable file is reported and a new project replaces what LoadProject left; the dirty
  // flag is cleared first so no save question follows.
  if (!result.status.ok()) {
    ErrorDialog(Lookup("qsOpenError") + file);
    files_.SetDirty(false);
    NewProject();
    return false;
  }
  // loading_ keeps OnFileSet from marking the project dirty or dropping its resume address and
  // deduplicated flag while stored recipients are applied.
  loading_ = true;
  ApplyStoredRecipients(project_, recipients_);
  loading_ = false;
  header_ = HeaderFieldsOf(project_);
  smtp_page_.Show(project_.Smtp);
  content_->ListAttachments();
  // The objects the HTML refers to are looked for again, as the page is shown.
  if (content_->FramesIn()) {
    MessageDialog(Lookup("qsFrames"), "Attention", mbOK);
  }
  // The running total over all projects can never be below one project's count.
  settings_.sent_count = std::max(settings_.sent_count, project_.SentCount);
  // The file becomes the Projects path of the settings.
  settings_.path(FileKind::Projects) = file;
  // Before anything is sent or shown, a session this project lost in a crash is settled.
  RecoverInterruptedSession();
  files_.SetDirty(false);
  Notify([](WorkspaceObserver& observer) { observer.ProjectShown(); });
  return true;
}

bool Workspace::SaveFile(const std::string& file) {
  // Saving under another existing name asks first; No cancels, Yes overwrites.
  if (file != files_.FileName() && FileExists(file) &&
      MessageDialog(Lookup("qsFileAlreadyExists"), file, mbYes | mbNo) == mrNo) {
    return false;
  }
  // What the fields hold now is what is saved, even when no build has run since the last edit.
  RebuildHeaderLines(project_, header_, settings_.sender, settings_.reply_to);
  // The current recipients are copied into the project before it is written.
  TakeRecipients(project_, recipients_);
  const FileStatus status = SaveProject(file, project_, settings_.history_key);
  if (!status.ok()) {
    MessageDialog(Lookup("qsWriteError"), Lookup("qsWriteProject"), mbOK);
    return false;
  }
  settings_.path(FileKind::Projects) = file;
  // The character set and the SMTP settings of the project saved last are the ones new
  // projects start with.
  settings_.charset = project_.Charset;
  settings_.smtp = project_.Smtp;
  return true;
}

// --- Recipients file ----------------------------------------------------------------------------

void Workspace::WireRecipients() {
  recipients_.OnFileSet = [this] {
    // A project being loaded keeps what its file recorded.
    if (!loading_) {
      // A new recipients file drops the resume point and the deduplicated flag, which belonged to
      // the previous file.
      SetDirtyProject();
      project_.ResumeAddress.clear();
      project_.Flags &= static_cast<uint8_t>(~kFlagDeduplicated);
    }
    // The page shows the new file before the warning about it, so the user sees what it is
    // about.
    Notify([](WorkspaceObserver& observer) { observer.RecipientsChanged(); });
    if (!recipients_.FileName().empty() && !recipients_.HasEmailField()) {
      MessageDialog(Lookup("qsNoEMailFieldWarning"), "Attention", mbOK);
    }
    // The shown count is refreshed for the new file.
    ShowRecordCount(recipients_.GetRecordCount(false));
  };
  recipients_.OnRecordCountChanged = [this](int64_t count) { ShowRecordCount(count); };
}

void Workspace::ShowRecordCount(int64_t count) {
  // A negative count clears the text.
  record_count_text_ = count < 0
                           ? std::string()
                           : Format(Lookup("qsRecipientsCount"), {static_cast<int64_t>(count)});
  Notify([](WorkspaceObserver& observer) { observer.DisplayChanged(); });
}

// --- The log file and the history --------------------------------------------------------------

bool Workspace::EditLogFile() { return tess::EditLogFile(settings_.log_file); }

bool Workspace::ClearLogFile() { return tess::ClearLogFile(settings_.log_file); }

void Workspace::DeleteHistoryNode(int index) {
  tess::DeleteHistoryNode(project_, index);
  SetDirtyProject();
}

void Workspace::ResetSessionCount() {
  tess::ResetSessionCount(project_);
  SetDirtyProject();
  SessionChanged();
}

std::string Workspace::HistoryReport(bool open) {
  std::string file;
  const FileStatus status = WriteHistoryReport(project_, AppFolder(), Lookup("qsHtmlReport"), file);
  if (!status.ok()) {
    ErrorDialog(status.message);
    return "";
  }
  if (open && !file.empty()) OpenWithDesktop(file);
  return file;
}

// --- Batch files ---------------------------------------------------------------------------------

namespace {

// How bad a session's end is, for the batch's overall outcome.
int Severity(Workspace::SessionEnd end) {
  // Used to keep the worst end: kCompleted is best, kFailed worst, and a value outside the cases
  // counts as kFailed.
  switch (end) {
    case Workspace::SessionEnd::kCompleted:
      return 0;
    case Workspace::SessionEnd::kRefused:
      return 1;
    case Workspace::SessionEnd::kStopped:
      return 2;
    case Workspace::SessionEnd::kServerFailed:
      return 3;
    case Workspace::SessionEnd::kFailed:
      return 4;
  }
  return 4;
}

}  // namespace

// The batch runner's view of the program: the window's commands, run without the user.
class Workspace::BatchRun : public BatchActions {
 public:
  BatchRun(Workspace& workspace, BatchOutcome& outcome) : ws_(workspace), outcome_(outcome) {}

  void BeginBatch(const std::string& batchFile) override {
    ws_.BatchRunning = true;
    ws_.caption_ = "Tessaline in batch mode : " + batchFile;
    ws_.Notify([](WorkspaceObserver& observer) { observer.DisplayChanged(); });
  }
  bool OpenProject(const std::string& projectFile) override {
    // A project counts as loaded only when it opened and is not untitled.
    outcome_.projectLoaded = ws_.OpenProjectFile(projectFile) && !ws_.files_.Untitled();
    if (outcome_.projectLoaded) ws_.content().UpdatePersonalisedFlag();
    return outcome_.projectLoaded;
  }
  std::string SendingLogFile() override { return ws_.settings_.log_file; }
  std::string ProjectRecipientsFile() override {
    // The recipients file is kept in the outcome as well.
    return outcome_.projectRecipients = ws_.recipients_.FileName();
  }
  void SetRecipients(const std::string& file) override {
    outcome_.recipientsFound = true;
    ws_.recipients_.SetRecipientsFile(file, false, -1, -1);
  }
  // Each action opens a session node of its own in the history, as from the window.
  void Test() override {
    ws_.project_.History.ForgetCurrent();
    ws_.SetState(msTestSession, true);
    ws_.TestSend();
  }
  void Send(int64_t limit, const std::string& resumeAddress, const std::string& logFile) override {
    ws_.project_.History.ForgetCurrent();
    ws_.SetState(msTestSession, false);
    // The limit is clamped to 0..INT32_MAX: -5 gives 0, 5000000000 gives 2147483647.
    const auto maxCount = static_cast<int32_t>(std::clamp<int64_t>(limit, 0, INT32_MAX));
    ++outcome_.sessionsRun;
    Note(ws_.RunSession(maxCount, resumeAddress, logFile));
  }
  void Log(const std::string& fileName, const std::string& entry) override {
    LogAppend(ws_.settings_.log_use, fileName, entry);
  }
  void EndBatch(bool quit) override {
    // Marked clean so closing after the batch asks no save question; the caption returns to the
    // project's file.
    ws_.files_.SetDirty(false);
    ws_.BatchRunning = false;
    ws_.SetCaption(ws_.files_.FileName());
    outcome_.quit = quit;
    if (quit) ws_.Notify([](WorkspaceObserver& observer) { observer.CloseRequested(); });
  }

 private:
  void Note(SessionEnd end) {
    // Ties keep the end noted first.
    if (Severity(end) > Severity(outcome_.worstSession)) outcome_.worstSession = end;
  }

  Workspace& ws_;
  BatchOutcome& outcome_;
};

Workspace::BatchOutcome Workspace::RunBatch(const std::string& file) {
  // BatchRun fills last_batch_ directly; a missing file leaves ran false and runs nothing.
  last_batch_ = BatchOutcome{};
  BatchRun actions(*this, last_batch_);
  last_batch_.ran = FileExists(file);
  if (last_batch_.ran) tess::RunBatchFile(file, actions);
  return last_batch_;
}

bool Workspace::MakeBatchFile(const std::string& file) {
  BatchFileValues values;
  values.project = files_.Untitled() ? std::string() : files_.FileName();
  values.recipients = recipients_.FileName();
  values.log = settings_.log_file;
  // The choice goes by priority: test2, then send, then resume, else the test address.
  values.choice = settings_.test2    ? BatchSendChoice::kTestFirst
                  : settings_.send   ? BatchSendChoice::kWholeFile
                  : settings_.resume ? BatchSendChoice::kResume
                                     : BatchSendChoice::kTestAddress;
  values.testCount = settings_.test_count;
  values.resumeAddress = project_.ResumeAddress;
  settings_.path(FileKind::Batch) = file;
  return MakeBatch(file, values);
}

void Workspace::SetCaption(const std::string& file) {
  // The caption shows the file name only, without its folder.
  caption_ = "Tessaline : " + FileNameOf(file);
  Notify([](WorkspaceObserver& observer) { observer.DisplayChanged(); });
}

}  // namespace tess
