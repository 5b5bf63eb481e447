/*
 * Binds the send sheet's controls to the Workspace's settings, SMTP fields and project. Each edit
 * writes its value straight into the model. ShowProject copies the model back into every control
 * with signals blocked, so those writes do not echo back. The sheet reloads from the model each
 * time it is shown and after a send. The send mode decides which controls for the store of
 * addresses are enabled, through Test1RbChange and then EmailsDbUseCbChange. The two commands
 * start a session, following it to the log page, or write a batch file.
 */
#include "gui/send_page.h"

#include <QEvent>
#include <QSignalBlocker>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui/file_dialogs.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "gui/smtp_setup_form.h"
#include "ui_SendSheet.h"

namespace tess::gui {

namespace {

// The pause lengths of PauseCombo, in index order (Workspace::PauseDelaySeconds).
constexpr std::array<const char*, 12> kPauseDelayKeys = {
    "qsDelay0", "qsDelay1", "qsDelay2", "qsDelay3", "qsDelay4",  "qsDelay5",
    "qsDelay6", "qsDelay7", "qsDelay8", "qsDelay9", "qsDelay10", "qsDelay11"};
// The mode captions of EmailsDbCheckCombo in index order; the index is kept as
// settings.emails_db_check.
constexpr std::array<const char*, 3> kEmailsDbModeKeys = {"qsMailDb0", "qsMaildb1", "qsMaildb2"};

}  // namespace

SendPage::SendPage(MainForm& form, QWidget* sheet)
    : form_(form), sheet_(sheet), ui_(std::make_unique<Ui::SendSheet>()) {
  ui_->setupUi(sheet);
  // The combos are filled before ShowProject sets their indexes; setting an index on an empty
  // combo would leave no item selected.
  FillLists();
  ConnectSendChoice();
  ConnectServer();
  ConnectLog();
  ConnectOptions();
  ConnectEmailsDb();
  connect(ui_->MakeBatchBut, &QPushButton::clicked, this, &SendPage::MakeBatchFile);
  connect(ui_->SendBut, &QPushButton::clicked, this, &SendPage::StartSend);
  // Values changed while the sheet was hidden appear when it shows again, through eventFilter.
  sheet->installEventFilter(this);
  ShowProject();
}

SendPage::~SendPage() = default;

void SendPage::FillLists() {
  Workspace& ws = form_.ws();
  // The item order must match the index the settings keep: item i gets key i's caption.
  for (const char* key : kPauseDelayKeys) ui_->PauseCombo->addItem(Q(ws.Lookup(key)));
  for (const char* key : kEmailsDbModeKeys) ui_->EmailsDbCheckCombo->addItem(Q(ws.Lookup(key)));
}

// --- Showing the model ----------------------------------------------------------------------

bool SendPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sheet_ && event->type() == QEvent::Show) ShowProject();
  // The event is not consumed, so the sheet still handles its Show normally.
  return QObject::eventFilter(watched, event);
}

void SendPage::ShowProject() {
  Workspace& ws = form_.ws();
  const TSettings& settings = ws.settings();
  const Project& project = ws.project();
  const QList<QWidget*> controls = sheet_->findChildren<QWidget*>();
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  // Each blocker lives until the method returns. That keeps setText and setValue below from firing
  // the connected lambdas, which would write the values back and mark the project dirty for the
  // project fields.
  for (QWidget* control : controls) blockers.push_back(std::make_unique<QSignalBlocker>(control));

  ShowSendChoice();
  const SmtpSetupFields& smtp = ws.SmtpFields();
  ui_->SmtpHostEdit->setText(Q(smtp.SmtpHost));
  ui_->SmtpSenderEdit->setText(Q(smtp.SmtpSender));
  ui_->Logfileedit->setText(Q(settings.log_file));
  ui_->LogUseCb->setChecked(settings.log_use);
  ui_->QuickCb->setChecked(settings.quick_send);
  ui_->MaxCountEdit->setValue(settings.max_count);
  ui_->PauseCountEdit->setValue(settings.pause_count);
  ui_->PauseCombo->setCurrentIndex(settings.pause_type);
  ui_->EmailsDbUseCb->setChecked(settings.emails_db_use);
  ui_->EmailsDbCheckCombo->setCurrentIndex(settings.emails_db_check);
  ui_->ProjectIdEdit->setText(Q(project.ProjectId));
  ui_->ReleaseEdit->setValue(project.Release);
  // The blocked toggles never reached Test1RbChange, so the enabled states are worked out here
  // directly.
  Test1RbChange();
}

void SendPage::ShowSendChoice() {
  Workspace& ws = form_.ws();
  const TSettings& settings = ws.settings();
  const QSignalBlocker test1(ui_->Test1Rb), test2(ui_->Test2Rb), send(ui_->SendRb),
      resume(ui_->ResumeRb), address(ui_->TestEmailEdit), count(ui_->TestCountEdit),
      resumeAddress(ui_->ResumeEdit);
  // Checking one radio button unchecks the others; one that is checked cannot be unchecked.
  QRadioButton* choice = settings.test2    ? ui_->Test2Rb
                         : settings.send   ? ui_->SendRb
                         : settings.resume ? ui_->ResumeRb
                                           : ui_->Test1Rb;
  // Priority picks the button: with test2 and send both set, Test2Rb is checked; with none of
  // test2, send and resume set, Test1Rb is.
  choice->setChecked(true);
  ui_->TestEmailEdit->setText(Q(settings.test_address));
  ui_->TestCountEdit->setValue(settings.test_count);
  ui_->ResumeEdit->setText(Q(ws.project().ResumeAddress));
  // Enabled states follow the new choice, since the blocked toggle did not run TakeSendChoice.
  Test1RbChange();
}

// --- The send mode -------------------------------------------------------------------------

void SendPage::ConnectSendChoice() {
  Workspace& ws = form_.ws();
  for (QRadioButton* choice : {ui_->Test1Rb, ui_->Test2Rb, ui_->SendRb, ui_->ResumeRb}) {
    connect(choice, &QRadioButton::toggled, this, [this](bool on) {
      // Only the button turned on acts, so one change runs TakeSendChoice once rather than again
      // for the button turned off.
      if (on) TakeSendChoice();
    });
  }
  connect(ui_->TestEmailEdit, &QLineEdit::textChanged, this,
          [&ws](const QString& text) { ws.settings().test_address = text.toStdString(); });
  connect(ui_->TestCountEdit, &QSpinBox::valueChanged, this,
          [&ws](int count) { ws.settings().test_count = count; });
  connect(ui_->ResumeEdit, &QLineEdit::textChanged, this, [&ws](const QString& text) {
    // The resume address belongs to the project, so this edit marks it dirty.
    ws.project().ResumeAddress = text.toStdString();
    ws.SetDirtyProject();
  });
}

void SendPage::TakeSendChoice() {
  TSettings& settings = form_.ws().settings();
  // All four buttons are read rather than just the sender, so the four flags copy the group's
  // state.
  settings.test1 = ui_->Test1Rb->isChecked();
  settings.test2 = ui_->Test2Rb->isChecked();
  settings.send = ui_->SendRb->isChecked();
  settings.resume = ui_->ResumeRb->isChecked();
  Test1RbChange();
}

void SendPage::Test1RbChange() {
  // For example, with Test1Rb checked and EmailsDbUseCb checked, the box is disabled and so is the
  // combo.
  const bool single_test = ui_->Test1Rb->isChecked();
  ui_->EmailsDbUseCb->setEnabled(!single_test);
  EmailsDbUseCbChange();
}

void SendPage::EmailsDbUseCbChange() {
  // The combo needs the box both enabled and checked: a checked box that a single test disabled
  // still disables the combo.
  ui_->EmailsDbCheckCombo->setEnabled(ui_->EmailsDbUseCb->isEnabled() &&
                                      ui_->EmailsDbUseCb->isChecked());
}

// --- Server and sender ------------------------------------------------------------------------

void SendPage::ConnectServer() {
  Workspace& ws = form_.ws();
  connect(ui_->SmtpHostEdit, &QLineEdit::textChanged, this, [&ws](const QString& text) {
    ws.SmtpFields().SmtpHost = text.toStdString();
    // Every keystroke writes through and calls TakeSmtpChange; ShowProject's blockers keep its own
    // setText from doing so.
    ws.TakeSmtpChange();
  });
  connect(ui_->SmtpSenderEdit, &QLineEdit::textChanged, this, [&ws](const QString& text) {
    ws.SmtpFields().SmtpSender = text.toStdString();
    ws.TakeSmtpChange();
  });
  connect(ui_->SmtpSetupBut, &QPushButton::clicked, this,
          [this] { form_.smtpSetupForm().Execute(); });
}

// --- Log file -----------------------------------------------------------------------------

void SendPage::ConnectLog() {
  Workspace& ws = form_.ws();
  connect(ui_->Logfileedit, &QLineEdit::textChanged, this,
          [&ws](const QString& text) { ws.settings().log_file = text.toStdString(); });
  connect(ui_->LogUseCb, &QCheckBox::toggled, this, [&ws](bool on) { ws.settings().log_use = on; });
  connect(ui_->LogBrowseBut, &QPushButton::clicked, this, &SendPage::ChooseLogFile);
  connect(ui_->LogEditBut, &QPushButton::clicked, this, [&ws] { ws.EditLogFile(); });
  connect(ui_->LogClearBut, &QPushButton::clicked, this, [&ws] { ws.ClearLogFile(); });
}

void SendPage::ChooseLogFile() {
  const QStringList files =
      OpenFileOfKind(&form_, form_.ws(), FileKind::Log, ui_->Logfileedit->text());
  // A cancelled dialog returns an empty list and leaves the path alone. A chosen file goes through
  // setText, so the textChanged handler stores it in the settings.
  if (!files.isEmpty()) ui_->Logfileedit->setText(files.first());
}

// --- Options ---------------------------------------------------------------------------------

void SendPage::ConnectOptions() {
  Workspace& ws = form_.ws();
  connect(ui_->QuickCb, &QCheckBox::toggled, this,
          [&ws](bool on) { ws.settings().quick_send = on; });
  connect(ui_->MaxCountEdit, &QSpinBox::valueChanged, this,
          [&ws](int count) { ws.settings().max_count = count; });
  connect(ui_->PauseCountEdit, &QSpinBox::valueChanged, this,
          [&ws](int count) { ws.settings().pause_count = count; });
  connect(ui_->PauseCombo, &QComboBox::currentIndexChanged, this,
          [&ws](int index) { ws.settings().pause_type = index; });
  for (QCheckBox* option : {ui_->SignatureCb, ui_->TazuCopyCb}) {
    // Connected on clicked, not toggled, so only user clicks reach SetupFlagClick. ShowProject
    // does not set these two; MainForm::ShowSetupOptions does.
    connect(option, &QCheckBox::clicked, &form_, &MainForm::SetupFlagClick);
  }
}

// --- Store of addresses already sent to, project identifier and release ---------------------

void SendPage::ConnectEmailsDb() {
  Workspace& ws = form_.ws();
  connect(ui_->EmailsDbUseCb, &QCheckBox::toggled, this, [this, &ws](bool on) {
    ws.settings().emails_db_use = on;
    // The combo's enabled state is worked out again at once from the box.
    EmailsDbUseCbChange();
  });
  connect(ui_->EmailsDbCheckCombo, &QComboBox::currentIndexChanged, this,
          [&ws](int index) { ws.settings().emails_db_check = index; });
  connect(ui_->ProjectIdEdit, &QLineEdit::textChanged, this, [&ws](const QString& text) {
    // SetProjectId may store a cleaned form, so the model can differ from the typed text until
    // editingFinished.
    ws.project().SetProjectId(text.toStdString());
    ws.SetDirtyProject();
  });
  // The identifier is kept cleaned (lower case, no ";" nor "="): the field shows that once the
  // user leaves it, not while typing.
  connect(ui_->ProjectIdEdit, &QLineEdit::editingFinished, this, [this, &ws] {
    // Blocked so that putting back the cleaned identifier does not call SetProjectId again or mark
    // the project dirty.
    const QSignalBlocker blocker(ui_->ProjectIdEdit);
    ui_->ProjectIdEdit->setText(Q(ws.project().ProjectId));
  });
  connect(ui_->ReleaseEdit, &QSpinBox::valueChanged, this, [&ws](int release) {
    ws.project().Release = release;
    ws.SetDirtyProject();
  });
}

// --- Commands --------------------------------------------------------------------------------

void SendPage::StartSend() {
  Workspace& ws = form_.ws();
  // A click while a session is sending does nothing.
  if (ws.HasState(msSending)) return;
  // The first change of the session page means the test or the session has begun: its page
  // shows from then on. A refused command changes nothing there and leaves this page.
  class FollowUp : public WorkspaceObserver {
   public:
    explicit FollowUp(MainForm& form) : form_(form) {}
    void SessionChanged() override {
      // ShowMainPage returns false while refused, so later changes try again until the log page
      // has shown once.
      if (!shown_) shown_ = form_.ShowMainPage(kLogPage);
    }

   private:
    MainForm& form_;
    bool shown_ = false;
  } follow_up(form_);
  // follow_up lives on this stack frame, so it hears only session changes raised before this
  // method returns.
  follow_up.Observe(ws);
  // Whatever happens, the page reloads below, since the call may have changed settings and project
  // fields behind the blocked controls.
  ws.StartSend();
  // The session moves the resume point and may switch the mode, a test trims its address and
  // the save before it may have given the project its identifier.
  ShowProject();
}

void SendPage::MakeBatchFile() {
  Workspace& ws = form_.ws();
  const QString file =
      SaveFileOfKind(&form_, ws, FileKind::Batch, Q(ws.settings().path(FileKind::Batch)));
  if (file.isEmpty()) return;
  // An empty name means the dialog was cancelled; a failed write passes the file name to
  // ErrorDialog.
  if (!ws.MakeBatchFile(file.toStdString())) ws.ErrorDialog(file.toStdString());
}

}  // namespace tess::gui
