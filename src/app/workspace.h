// Workspace: the non-visual main window. It owns the open project, the settings, the language
// store, the recipients analyser and the recent-projects manager, holds the state flags and
// the option bits, and runs the user's commands. It talks to the user only through the Host,
// so the Qt window and the command line drive the same code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_tools.h"
#include "app/main_state.h"
#include "app/message_content.h"
#include "app/settings.h"
#include "app/workspace_observer.h"
#include "compose/html_objects.h"
#include "compose/mime_builder.h"
#include "platform/file_lock.h"
#include "platform/host.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "project/recent_projects.h"
#include "recipients/recipients_file.h"
#include "session/session_timer.h"
#include "smtp/smtp_client.h"
#include "smtp/smtp_setup.h"
#include "texts/language_store.h"
#include "web/web_fetcher.h"

namespace tess {

class ChecklistPage;
class Deduplication;
class TBlacklist;

// What a new project takes from the settings: sender, reply address, character set, the
// session's SMTP settings and the history key.
ProjectDefaults ProjectDefaultsFrom(const TSettings& settings);

class Workspace {
 public:
  explicit Workspace(Host& host);
  // Writes the settings back when Start ran (the window's destruction).
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Program start, in the window's order: the shipped resources are brought into the program
  // folder, the language store is opened, the settings are read (a failure leaves the values
  // read so far), the install keys written, the recent list read; then the command line: a
  // first argument made absolute against AppFolder() is opened when it ends in ".mlg" (any
  // case) and otherwise run as a batch file (an observer's RunBatchFile, else RunBatch) before the
  // last project opens. Without a project to open, or when it cannot be opened, a new project is
  // created.
  void Start(const std::vector<std::string>& args);
  // The first half of Start alone, for a front end that works on one given project without
  // the start-up rule, and without writing the settings back: resources, language, settings.
  void LoadEnvironment();
  // The second half of Start: what the window's start message does once the window shows
  // (the command line, then the project to open). The settings are written back from now on.
  void HandleStartMessage(const std::vector<std::string>& args);

  // --- State ---------------------------------------------------------------------------------
  void SetState(int flag, bool on) { main_state_.Set(flag, on); }
  bool HasState(int flag) const { return main_state_.Has(flag); }
  void SetSetupOptions(uint8_t options) { setup_options_.Assign(options); }
  bool HasSetupOption(int bit) const { return setup_options_.Has(bit); }
  uint8_t SetupOptions() const { return setup_options_.bits(); }
  // While true every message box answers OK without being shown.
  bool BatchRunning = false;
  void SetDirtyProject() { files_.SetDirty(true); }
  bool ProjectDirty() const { return files_.Dirty(); }
  // "Tessaline", then "Tessaline : " and the project's file name once one is open.
  const std::string& Caption() const { return caption_; }
  // The record count as the status bar shows it: "" when not counted.
  const std::string& RecordCountText() const { return record_count_text_; }

  // --- Texts and messages ----------------------------------------------------------------------
  std::string Lookup(std::string_view key) { return texts_.Lookup(key); }
  int MessageDialog(const std::string& text, const std::string& title, int buttons);
  void ErrorDialog(std::string_view detail);

  // --- Project commands ------------------------------------------------------------------------
  // Each first asks whether to save a changed project; a cancelled answer changes nothing.
  bool NewProject();
  bool OpenProjectFile(const std::string& file);
  bool SaveCurrentProject();  // an untitled project goes through SaveProjectAs's dialog
  bool SaveProjectAs(const std::string& file);
  bool DeleteProject();  // after confirmation: the file is removed and a new project starts
  bool CloseQuery();     // true when the project may be closed
  // Adds an event to the history under today's and the session's nodes.
  void AddHistoryEvent(std::string_view text);
  // Writes the history into the project file after a session.
  bool WriteHistory();
  // An SMTP client set up from the project's record, the trusted CA file of the settings, the
  // language's texts and the Host's event pump.
  void ConfigureSmtpClient(SmtpClient& client);

  // --- The message content: HTML version, objects, attachments, the built message ---------
  MessageContent& content() { return *content_; }
  // Tells the observers that the caption, the record count or the message size changed.
  void TellDisplayChanged();

  // --- Sending --------------------------------------------------------------------------------
  // The numbers of the session under way (or of the last one).
  struct SessionCounters {
    int32_t processed = 0;   // lines read
    int32_t remaining = 0;   // lines still to send, at most the limit
    int32_t sent = 0;        // delivered
    int32_t errors = 0;      // refused or failed
    int32_t filtered = 0;    // blacklisted
    int32_t doubles = 0;     // already sent by this project
    int32_t noMail = 0;      // lines without an address
    int32_t handled = 0;     // addresses handed to the client
    int32_t sincePause = 0;  // delivered since the last automatic pause
    int32_t uncertain = 0;   // lost after the end of the data: the server may have them
    int32_t deferred = 0;    // deferred by the server (4xx), still waiting
  };
  // The session page: the six counters, each "%.5d", the address in hand, the current action,
  // the progress bar and the state of the pause, resume and abort controls.
  struct SessionPage {
    std::string Processed = "00000", Todo = "00000", Sent = "00000", Errors = "00000",
                Filtered = "00000", Doubles = "00000", Uncertain = "00000", Deferred = "00000";
    std::string Address, Action;
    int32_t Progress = 0, ProgressMax = 0;
    bool PauseEnabled = false, ResumeVisible = false, AbortEnabled = false;
    SessionCounters Counts;
  };
  const SessionPage& Session() const { return session_; }

  // What a sending session, or the settling of an interrupted one, changes beyond the public
  // face of the Workspace: the session page and its timers, and the fetcher of the statistics
  // request. The Workspace hands it to the engines it runs.
  struct SessionContext {
    Workspace& workspace;
    SessionPage& page;
    std::function<void()> pageChanged;
    std::function<SessionTimer&()> pauseTimer;
    std::function<SessionTimer&()> progressTimer;
    WebFetcher& webFetcher;
  };

  // How a send command or a session ended.
  enum class SessionEnd {
    kRefused,       // refused before it began: its message was shown, nothing changed
    kCompleted,     // ran to its end (end of file, limit or the user's abort), summary written
    kServerFailed,  // ended with "qsSessionAborted": a whole batch failed (server unreachable
                    // or refusing); the summary was written
    kFailed,        // left by an unexpected error (reported); what was sent is settled
    kStopped,       // the user stopped it (abort, Ctrl-C, SIGTERM) before the end of the list;
                    // the summary was written and the resume point follows the last delivery
  };
  // The send command: with the sending page's choice (settings().test1, test2, send, resume),
  // the test count, the limit, the resume address (project().ResumeAddress) and the log file
  // field. Saves the project first; a test choice runs TestSend or a test session.
  SessionEnd StartSend();
  // One session over the recipients file: a test session when msTestSession is set. maxCount
  // 0 means no limit; resumeAfter not empty skips the lines up to the one with exactly that
  // address. Refused while a session runs.
  SessionEnd RunSession(int32_t maxCount, const std::string& resumeAfter,
                        const std::string& logFile);
  // A session over the project's uncertain addresses only: they are sent again on purpose
  // (the store of addresses already sent to does not stop them).
  SessionEnd RetryUncertain(const std::string& logFile);
  // Settles what an interrupted session of the open project left in its journal (a crash, a
  // kill, a power cut): the store of addresses already sent to, the counters, the resume point,
  // the uncertain and deferred addresses, the log and the history become what they would have
  // been had the session ended at its last record; its addresses in flight are uncertain. The
  // journal then goes. Nothing happens while another process runs that session (its lock is
  // held) or when there is no journal. Opening a project calls it. True when one was settled.
  bool RecoverInterruptedSession();
  // The same with the journal's lock held already (a session about to start); the journal is
  // emptied, not removed, and the lock stays held.
  bool SettleInterruptedSession(FileLock& lock);
  // The commands of the session page: stop at the next step, pause (again: go on), go on;
  // and what the automatic pause's timer and the progress bar's timer do when they elapse.
  void RequestAbort();
  void TogglePause();
  void Resume();
  void PauseTimerElapsed();
  void ProgressTimerElapsed();
  // Lets the front end's events run, then the polled timers: what a session does between
  // its steps.
  void ProcessEvents();
  // The delay of a pause-list index in seconds (a missing choice counts as index 0).
  static int PauseDelaySeconds(int index);
  // A counter as the session page shows it: "%.5d".
  static std::string CounterText(int64_t value);

  // One message to the test address of the sending page (settings().test_address), with the
  // record of that address among the first records of the file when the message is
  // personalised. The project's counters, log and sent-addresses store stay as they are.
  // True when the server accepted the message.
  bool TestSend();

  // --- The log file and the history of the session page ------------------------------------
  // "Editer" and "Effacer" on the log file field (settings().log_file).
  bool EditLogFile();
  bool ClearLogFile();
  // "&Supprimer" of the history's menu; the project counts as changed.
  void DeleteHistoryNode(int index);
  // "Remise à zéro": the project's session count back to 0.
  void ResetSessionCount();
  // "Historique Html": writes the report beside the project and, with open, hands it to the
  // desktop; returns the file ("" for an empty history). A write error is shown.
  std::string HistoryReport(bool open);

  // --- The list tools: blacklist and deduplication -------------------------------------------
  ListTools& lists() { return *lists_; }

  // --- Pre-send checklist ---------------------------------------------------------------------
  // Builds the checklist page of the sections chosen in settings().check_list from the
  // workspace's state, shows it through the observers (WorkspaceObserver::ShowChecklist) and
  // returns the answer (mrOk to go on).
  // hasHtml: the HTML source, trimmed, is not empty. Confirming with "do not show again" turns
  // the checklist off (settings().check_list = 0). A batch run answers OK unseen.
  int RunChecklist(bool hasHtml);

  // --- Batch files ---------------------------------------------------------------------------
  struct BatchOutcome {
    bool ran = false;               // the batch file existed
    bool projectLoaded = false;     // its project could be opened
    bool recipientsFound = false;   // its recipients file existed
    std::string projectRecipients;  // the project's recipients file, when the batch names none
    bool quit = false;              // its actions held a quit
    // The worst end of its tests and sessions (kCompleted when none ran).
    SessionEnd worstSession = SessionEnd::kCompleted;
    int sessionsRun = 0;  // its "send" actions
  };
  // Runs a batch file as the program does when started with it.
  BatchOutcome RunBatch(const std::string& file);
  const BatchOutcome& LastBatch() const { return last_batch_; }
  // Writes a batch file for the open project and the sending page's choice into file.
  bool MakeBatchFile(const std::string& file);

  // --- Parts -----------------------------------------------------------------------------------
  Host& host() { return host_; }
  Project& project() { return project_; }
  TSettings& settings() { return settings_; }
  RecipientsFile& recipients() { return recipients_; }
  TLanguageStore& texts() { return texts_; }
  RecentProjects& files() { return files_; }
  // The SMTP fields of the sending page and the "Propriétés" dialog, showing the project's
  // record; after an edit the front end calls TakeSmtpChange().
  SmtpSetupFields& SmtpFields() { return smtp_page_.fields; }
  void TakeSmtpChange() {
    if (smtp_page_.Change(project_.Smtp)) SetDirtyProject();
  }
  // The fifteen file-dialog filters, in the language of the start.
  const std::array<std::string, kFileKindCount>& FileFilters() const { return file_filters_; }
  // The header fields of the message page, filled when a project is created or opened.
  HeaderFields& header() { return header_; }

  // --- Observers ---------------------------------------------------------------------------
  // WorkspaceObserver::Observe and its destructor call these.
  void AddObserver(WorkspaceObserver& observer);
  void RemoveObserver(WorkspaceObserver& observer);

 private:
  // What the window's start message does once the window shows.
  void HandleCommandLine(const std::vector<std::string>& args);
  void WireRecentProjects();
  void WireRecipients();
  bool LoadFile(const std::string& file);
  bool SaveFile(const std::string& file);
  void ResetToNewProject();
  void ShowRecordCount(int64_t count);
  void SetCaption(const std::string& file);
  void ReadSettingsSafely();
  void WriteSettings();
  void SetUpRecentProjects();

  Host& host_;
  TLanguageStore texts_;
  TSettings settings_;
  Project project_;
  RecipientsFile recipients_;
  RecentProjects files_;
  WebFetcher web_fetcher_;
  HeaderFields header_;
  SmtpSetupPage smtp_page_;
  std::array<std::string, kFileKindCount> file_filters_;
  TFlagByte main_state_;
  TFlagByte setup_options_{kDefaultSetupOptions};
  std::string caption_ = "Tessaline";
  std::string record_count_text_;
  class BatchRun;
  // Tells every observer, in the order they began; one that stops meanwhile is skipped.
  template <typename Call>
  void Notify(Call call) {
    const std::vector<WorkspaceObserver*> observers = observers_;
    for (WorkspaceObserver* observer : observers) {
      if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
        call(*observer);
      }
    }
  }
  // The first answer an observer gives, in the order they began; Answer{} when none does.
  template <typename Answer, typename Ask>
  Answer FirstAnswer(Ask ask) {
    const std::vector<WorkspaceObserver*> observers = observers_;
    for (WorkspaceObserver* observer : observers) {
      if (Answer answer = ask(*observer)) return answer;
    }
    return Answer{};
  }
  std::vector<WorkspaceObserver*> observers_;
  std::unique_ptr<ListTools> lists_;
  std::unique_ptr<MessageContent> content_;
  SessionContext MakeSessionContext();
  std::unique_ptr<SessionTimer> MakeSessionTimer();
  SessionTimer& PauseTimer();
  SessionTimer& ProgressTimer();
  void SessionChanged();

  SessionPage session_;
  std::unique_ptr<SessionTimer> pause_timer_, pb_timer_;
  BatchOutcome last_batch_;
  bool started_ = false;
  bool loading_ = false;  // the stored recipients file is being set during a load
};

}  // namespace tess
