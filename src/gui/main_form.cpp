/*
 * MainForm is the main window. It builds one page object over each tab of the generated form,
 * wires the menus, the status bar and the edit commands, and passes the user's actions on to the
 * Workspace. The Workspace answers through the nested Observer, which calls back into ShowProject,
 * RefreshDisplay, the log page and the dialogs. The start runs in two steps: PostStart keeps the
 * arguments and posts kStartEvent, and customEvent runs HandleStartMessage once that event is
 * delivered. While the Workspace is in msSending, both the tab control and ShowMainPage refuse
 * every page except the current one and the log page, and closing the window becomes an abort
 * request.
 */
#include "gui/main_form.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextEdit>
#include <map>

#include "app/settings.h"
#include "gui/attachment_pages.h"
#include "gui/check_form.h"
#include "gui/dest_page.h"
#include "gui/field_menus.h"
#include "gui/file_dialogs.h"
#include "gui/filter_page.h"
#include "gui/header_page.h"
#include "gui/html_page.h"
#include "gui/log_page.h"
#include "gui/qt_session_timer.h"
#include "gui/qt_text.h"
#include "gui/send_page.h"
#include "gui/smtp_setup_form.h"
#include "gui/text_page.h"
#include "gui/window_texts.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "ui_MainForm.h"

namespace tess::gui {

namespace {

// The start message the window posts to itself at the end of its creation.
constexpr int kStartMessage = 0x1D05;
// PostStart posts this type and customEvent matches it.
const QEvent::Type kStartEvent = static_cast<QEvent::Type>(QEvent::User + kStartMessage);

// The tag is kept as a string property. A missing or non-numeric tag gives 0.
int TagOf(const QAction* item) { return item->property("tag").toString().toInt(); }

bool IsEditControl(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

// QLineEdit::del removes the selection, or the character right of the cursor when nothing is
// selected. The text edits below remove only the selection.
void DeleteSelection(QLineEdit& line) { line.del(); }
template <class TextControl>
void DeleteSelection(TextControl& text) {
  text.textCursor().removeSelectedText();
}

// One edit command on a line or text edit.
template <class Control>
void EditControl(Control& control, int command) {
  // Any other command, kPasteField included, does nothing here; ApplyEditCommand turns kPasteField
  // into kPaste before it gets here.
  switch (command) {
    case kUndo:
      control.undo();
      break;
    case kCut:
      control.cut();
      break;
    case kCopy:
      control.copy();
      break;
    case kPaste:
      control.paste();
      break;
    case kDeleteSelection:
      DeleteSelection(control);
      break;
    case kSelectAll:
      control.selectAll();
      break;
  }
}

// An address of the language store's table: a relative one names a page of the program folder.
void OpenAddress(const std::string& address) {
  if (address.empty()) return;
  // Testing for empty first keeps address[0] valid. An address with no "://" that does not begin
  // with '/' counts as relative, so "Help/faq.htm" opens as AppFolder() + "Help/faq.htm".
  const bool relative = address.find("://") == std::string::npos && address[0] != '/';
  OpenWithDesktop(relative ? AppFolder() + address : address);
}

// The skins: Qt style sheets ("*.skn") in the program folder's Skins folder. "windows.skn",
// which need not exist, is the desktop's own look.
QString SkinsFolder() { return Q(AppFolder()) + "Skins/"; }
// RefreshSkinsMenu always lists this name, and ApplySkin treats it as an empty style sheet.
constexpr char kPlainSkin[] = "windows.skn";

}  // namespace

MainForm::MainForm(Workspace& ws, QWidget* parent)
    : QMainWindow(parent), ws_(ws), ui_(std::make_unique<Ui::MainForm>()) {
  // Every page is built before ConnectMenus and InstallEditPopups, so the scan for edit controls
  // and the menu wiring find the controls that exist by then.
  ui_->setupUi(this);
  field_menus_ = std::make_unique<FieldMenus>(*this);
  dest_page_ = std::make_unique<DestPage>(*this, ui_->DestSheet);
  header_page_ = std::make_unique<HeaderPage>(*this, ui_->HeaderSheet);
  text_page_ = std::make_unique<TextPage>(*this, ui_->TextSheet);
  html_page_ = std::make_unique<HtmlPage>(*this, ui_->HtmlSheet, ui_->SrcSheet);
  attachment_pages_ = std::make_unique<AttachmentPages>(*this, ui_->ObjSheet, ui_->FileSheet);
  filter_page_ = std::make_unique<FilterPage>(*this, ui_->FilterSheet);
  send_page_ = std::make_unique<SendPage>(*this, ui_->SendSheet);
  log_page_ = std::make_unique<LogPage>(*this, ui_->LogSheet);
  // The two dialogs are children of the window and are destroyed with it, unlike the pages held in
  // unique pointers.
  smtp_setup_form_ = new SmtpSetupForm(*this, this);
  check_form_ = new CheckForm(*this, this);

  count_panel_ = new QLabel(this);
  count_panel_->setObjectName("CountPanel");
  count_panel_->installEventFilter(this);  // a click counts the recipients now
  size_panel_ = new QLabel(this);
  size_panel_->setObjectName("SizePanel");
  link_panel_ = new QLabel(this);
  link_panel_->setObjectName("LinkPanel");
  // The stretch factors 1, 1 and 3 give the link panel three fifths of the bar's spare width.
  statusBar()->addWidget(count_panel_, 1);
  statusBar()->addWidget(size_panel_, 1);
  statusBar()->addWidget(link_panel_, 3);

  // ContentEdited restarts this single-shot timer, so a burst of edits leads to one build, an
  // interval after the last edit.
  build_timer_.setSingleShot(true);
  build_timer_.setInterval(2000);
  connect(&build_timer_, &QTimer::timeout, this, &MainForm::BuildTimerTimer);

  connect(ui_->MainPc, &QTabWidget::currentChanged, this, [this](int page) {
    // A session keeps its page: the change is undone at once (the session's own page may
    // still come forward).
    if (ws_.HasState(msSending) && page != last_page_ && page != kLogPage) {
      // The blocker keeps the reset from re-entering this handler. last_page_ only records pages
      // that were accepted.
      const QSignalBlocker blocker(ui_->MainPc);
      ui_->MainPc->setCurrentIndex(last_page_);
      return;
    }
    last_page_ = page;
  });
  connect(qApp, &QApplication::focusChanged, this, &MainForm::OnFocusChanged);
  // An application-wide filter sees key presses before any control does, which eventFilter needs
  // for the language keys.
  qApp->installEventFilter(this);

  ConnectMenus();
  InstallEditPopups();

  ui_->MainPc->setCurrentIndex(kDestPage);
  ui_->ContentPc->setCurrentIndex(kHeaderPage);
  observer_.Observe(ws_);
  // The first call, made by hand, shows the initial session state on the log page and in the
  // session menu items.
  observer_.SessionChanged();
}

MainForm::~MainForm() {
  // The controls go after this window's members: nothing they or the application say while
  // they are destroyed may reach the window any more.
  qApp->removeEventFilter(this);
  // Drops the focusChanged connection. The loop below drops the children's connections to this
  // window.
  disconnect(qApp, nullptr, this, nullptr);
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// --- What the window hears from the Workspace -------------------------------------------------

void MainForm::Observer::SessionChanged() {
  form_.log_page_->ShowSession();
  const Workspace::SessionPage& session = form_.ws_.Session();
  // The menu items mirror the page's session buttons; the resume item is enabled exactly when the
  // resume button is visible.
  form_.ui_->PauseItem->setEnabled(session.PauseEnabled);
  form_.ui_->ResumeItem->setEnabled(session.ResumeVisible);
  form_.ui_->AbortItem->setEnabled(session.AbortEnabled);
}

void MainForm::Observer::DisplayChanged() { form_.RefreshDisplay(); }

void MainForm::Observer::ProjectShown() { form_.ShowProject(); }

void MainForm::Observer::RecentListChanged() { form_.RefreshRecentList(); }

// The close is queued and runs from the event loop after the current Workspace call has returned.
void MainForm::Observer::CloseRequested() { QTimer::singleShot(0, &form_, &QWidget::close); }

std::optional<std::string> MainForm::Observer::ChooseSaveFile(const std::string& current) {
  return SaveFileOfKind(&form_, form_.ws_, FileKind::Projects, Q(current)).toStdString();
}

std::optional<std::string> MainForm::Observer::ChooseOpenFile() {
  const QStringList files = OpenFileOfKind(&form_, form_.ws_, FileKind::Projects);
  // Gives the first chosen file, or an empty string when none was chosen.
  return files.isEmpty() ? std::string() : files.first().toStdString();
}

std::optional<int> MainForm::Observer::ShowChecklist(const ChecklistPage& page,
                                                     bool& hideNextTime) {
  // The dialog may set hideNextTime through the reference.
  return form_.check_form_->Execute(page, hideNextTime);
}

std::unique_ptr<SessionTimer> MainForm::Observer::MakeTimer() {
  return std::make_unique<QtSessionTimer>();
}

std::vector<QWidget*> MainForm::Windows() {
  // The order is: this window, the extra windows, the checklist, then the SMTP setup.
  // SwitchLanguage hands this list to TranslateWindows.
  std::vector<QWidget*> windows{this};
  windows.insert(windows.end(), extra_windows_.begin(), extra_windows_.end());
  windows.push_back(check_form_);
  windows.push_back(smtp_setup_form_);
  return windows;
}

// --- Start -------------------------------------------------------------------------------------

void MainForm::PostStart(std::vector<std::string> args) {
  start_args_ = std::move(args);
  // The event is queued, so HandleStartMessage runs only when the event loop delivers posted
  // events, after the current call has returned.
  QCoreApplication::postEvent(this, new QEvent(kStartEvent));
}

void MainForm::customEvent(QEvent* event) {
  // started_ makes the start run once; a later start event goes to the base class.
  if (event->type() == kStartEvent && !started_) {
    HandleStartMessage();
    return;
  }
  QMainWindow::customEvent(event);
}

void MainForm::HandleStartMessage() {
  started_ = true;
  // started_ is already set, so RefreshSkinsMenu here also puts on the saved skin.
  RefreshSkinsMenu();
  ShowSetupOptions();
  RefreshChecklistMenu();
  RefreshRecentList();
  ws_.HandleStartMessage(start_args_);
  // The list is read again because handling the arguments may have opened a project and changed
  // the recent files.
  RefreshRecentList();
}

// --- Display ------------------------------------------------------------------------------------

void MainForm::ShowProject() {
  dest_page_->ShowProject();
  header_page_->ShowProject();
  text_page_->ShowProject();
  html_page_->ShowProject();
  attachment_pages_->ShowProject();
  filter_page_->ShowProject();
  send_page_->ShowProject();
  log_page_->ShowProject();
  // The field menus are rebuilt after every page has shown the new project.
  field_menus_->Rebuild();
  RefreshDisplay();
}

void MainForm::RefreshDisplay() {
  setWindowTitle(Q(ws_.Caption()));
  count_panel_->setText(Q(ws_.RecordCountText()));
  size_panel_->setText(Q(ws_.content().MessageSizeText()));
}

void MainForm::ShowLinkUnderPointer(const QString& link) { link_panel_->setText(link); }

bool MainForm::ShowMainPage(int page, int contentPage) {
  // The same rule as the tab handler applies here: a false result tells MenuItemClick to skip the
  // item's action.
  if (ws_.HasState(msSending) && page != ui_->MainPc->currentIndex() && page != kLogPage) {
    return false;
  }
  ui_->MainPc->setCurrentIndex(page);
  // A contentPage below zero leaves the content tab as it was.
  if (page == kContentPage && contentPage >= 0) ui_->ContentPc->setCurrentIndex(contentPage);
  return true;
}

void MainForm::ContentEdited(int intervalMs) {
  build_timer_.stop();
  // start(intervalMs) replaces the interval. BuildTimerTimer puts back 2000, so a shorter interval
  // serves one build only.
  build_timer_.start(intervalMs);
}

void MainForm::BuildTimerTimer() {
  build_timer_.setInterval(2000);
  ws_.content().ContentChanged();  // builds the message for its size, marks the project dirty
  html_page_->RefreshPreview();
  log_page_->ShowProject();
  RefreshDisplay();
}

// --- Language --------------------------------------------------------------------------------

bool MainForm::SwitchLanguage(const std::string& code) {
  // An unknown code returns false and changes nothing.
  if (!ws_.texts().SelectLanguage(code)) return false;
  TranslateWindows(ws_.texts(), Windows());
  // The status bar's texts are the store's: they are written again in the new language.
  if (ws_.recipients().OnRecordCountChanged) {
    ws_.recipients().OnRecordCountChanged(ws_.recipients().GetRecordCount(false));
  }
  RefreshDisplay();
  return true;
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // The window sees the language keys before its controls do; Alt must be the only
    // modifier.
    const auto* key = static_cast<QKeyEvent*>(event);
    static const std::map<int, std::string> kLanguages{
        {Qt::Key_F1, "fr"}, {Qt::Key_F2, "qc"}, {Qt::Key_F3, "us"}};
    const auto language = kLanguages.find(key->key());
    // The modifiers must equal Alt exactly, so Ctrl+Alt+F1 does not match. Key presses in other
    // top-level windows fail the ancestor test, since isAncestorOf only counts widgets of the same
    // window.
    if (key->modifiers() == Qt::AltModifier && language != kLanguages.end() &&
        (watched == this || isAncestorOf(qobject_cast<QWidget*>(watched)))) {
      SwitchLanguage(language->second);
      return true;
    }
  }
  // A released click on the count panel counts the recipients now; the event is consumed.
  if (watched == count_panel_ && event->type() == QEvent::MouseButtonRelease) {
    ws_.recipients().GetRecordCount(true);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Menus ----------------------------------------------------------------------------------

void MainForm::ConnectMenus() {
  // The items of the recipients, message and filter menus share one handler on their tags.
  for (QMenu* menu : {ui_->DestMenu, ui_->TextVersionMenu, ui_->HtmlVersionMenu, ui_->MessageMenu,
                      ui_->FilterMenu}) {
    for (QAction* item : menu->actions()) {
      // Submenus and separators have no tag of their own.
      if (item->menu() || item->isSeparator()) continue;
      connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(item); });
    }
  }
  // Items whose windows are still to come stay in their menus, disabled; 113 is hidden.
  for (QAction* item :
       {ui_->DestWabItem, ui_->DestDbItem, ui_->DedupItem, ui_->TextToHtmlItem, ui_->LinkCheckItem,
        ui_->SoundItem, ui_->BackgroundItem, ui_->AddFileItem}) {
    item->setEnabled(false);
  }
  ui_->DestSiblingItem->setVisible(false);
  ConnectProjectMenu();
  ConnectEditMenu();
  ConnectSendMenu();
  ConnectHelpMenu();
  connect(ui_->SkinMenu, &QMenu::aboutToShow, this, &MainForm::RefreshSkinsMenu);
  // "Do not run the checklist again" may have changed the checklist byte.
  connect(ui_->SendMenu, &QMenu::aboutToShow, this, &MainForm::RefreshChecklistMenu);
}

void MainForm::MenuItemClick(QAction* item) {
  // The first digit of the tag picks the main page, and for tags beginning with 2 the second digit
  // picks the content sub-page. For example, 221 gives page 2 (kContentPage) and sub-page 2
  // (kHtmlPage), then ImportHtml. Tag 31 shows the filter page, then ImportFile. A tag of 0, or
  // one that begins with 6 to 9, does nothing.
  const int tag = TagOf(item);
  const QString digits = QString::number(tag);
  const int page = digits.left(1).toInt();
  static const std::map<int, int> kContentPages{
      {1, kTextPage}, {2, kHtmlPage}, {3, kAttachmentsPage}};
  int content_page = -1;
  if (page == 2 && digits.size() > 1) {
    const auto sub = kContentPages.find(digits.mid(1, 1).toInt());
    if (sub != kContentPages.end()) content_page = sub->second;
  }
  static const std::map<int, int> kPages{
      {1, kDestPage}, {2, kContentPage}, {3, kFilterPage}, {4, kSendPage}, {5, kLogPage}};
  const auto shown = kPages.find(page);
  if (shown == kPages.end() || !ShowMainPage(shown->second, content_page)) return;
  switch (tag) {
    case 111:
      dest_page_->ChooseTextFile();
      break;
    case 211:
      text_page_->ImportText();
      break;
    case 212:
      text_page_->ClearText();
      break;
    case 221:
      html_page_->ImportHtml();
      break;
    case 222:
      html_page_->ExportSource();
      break;
    case 223:
      html_page_->ClearHtml();
      break;
    case 224:
      html_page_->HtmlToText();
      break;
    case 31:
      filter_page_->ImportFile();
      break;
    case 32:
      filter_page_->ClearAll();
      break;
    default:
      break;  // the tag only shows its page
  }
}

void MainForm::ConnectProjectMenu() {
  connect(ui_->NewItem, &QAction::triggered, this, [this] { ws_.NewProject(); });
  connect(ui_->OpenItem, &QAction::triggered, this, [this] { ws_.files().OpenDialog(); });
  connect(ui_->SaveItem, &QAction::triggered, this, [this] { ws_.SaveCurrentProject(); });
  connect(ui_->SaveAsItem, &QAction::triggered, this, [this] { ws_.files().SaveAs(); });
  connect(ui_->DeleteItem, &QAction::triggered, this, [this] { ws_.DeleteProject(); });
  connect(ui_->AutoSaveItem, &QAction::triggered, this, &MainForm::SetupFlagClick);
  // Recent project items are inserted before this separator.
  ui_->RecentSepItem->setSeparator(true);
  connect(ui_->QuitItem, &QAction::triggered, this, &QWidget::close);
}

void MainForm::RefreshRecentList() {
  // Deleting an action also takes it out of the menu.
  for (QAction* item : recent_items_) delete item;
  recent_items_.clear();
  const std::vector<std::string>& files = ws_.files().RecentList();
  for (size_t i = 0; i < files.size(); ++i) {
    auto* item = new QAction(Q(ws_.files().MenuCaption(static_cast<int>(i))), this);
    // The file name is copied into the handler, so it stays valid however the recent list changes
    // later.
    const std::string file = files[i];
    connect(item, &QAction::triggered, this, [this, file] { ws_.OpenProjectFile(file); });
    ui_->ProjectMenu->insertAction(ui_->RecentSepItem, item);
    recent_items_.push_back(item);
  }
  ui_->RecentSepItem->setVisible(!files.empty());
}

void MainForm::SetupFlagClick() {
  auto* signature = findChild<QAbstractButton*>("SignatureCb");
  auto* copy = findChild<QAbstractButton*>("TazuCopyCb");
  // Only the low three bits are rebuilt from the three controls; higher bits are kept. For
  // example, 0x0D becomes 0x08 before the checked flags are added back. A checkbox that is not
  // found leaves its bit clear.
  uint8_t options = ws_.SetupOptions() & ~uint8_t{0x07};
  if (ui_->AutoSaveItem->isChecked()) options |= 1 << soAutoSave;
  if (signature && signature->isChecked()) options |= 1 << soSignature;
  if (copy && copy->isChecked()) options |= 1 << soTazuCopy;
  ws_.SetSetupOptions(options);
}

void MainForm::ShowSetupOptions() {
  ui_->AutoSaveItem->setChecked(ws_.HasSetupOption(soAutoSave));
  if (auto* signature = findChild<QAbstractButton*>("SignatureCb")) {
    // The blocker keeps the checkbox's signals quiet while the stored option is shown.
    const QSignalBlocker blocker(signature);
    signature->setChecked(ws_.HasSetupOption(soSignature));
  }
  if (auto* copy = findChild<QAbstractButton*>("TazuCopyCb")) {
    const QSignalBlocker blocker(copy);
    copy->setChecked(ws_.HasSetupOption(soTazuCopy));
  }
}

void MainForm::ConnectEditMenu() {
  for (QAction* item : {ui_->UndoItem, ui_->CutItem, ui_->CopyItem, ui_->PasteItem,
                        ui_->DeleteSelItem, ui_->SelectAllItem}) {
    connect(item, &QAction::triggered, this, [this, item] {
      const int command = TagOf(item);
      // On the HTML preview only the undo acts, and it belongs to the HTML page.
      if (ui_->MainPc->currentIndex() == kContentPage && html_page_->PreviewShowing()) return;
      // edit_target_ is the last edit control of this window that had the focus. Null does
      // nothing.
      ApplyEditCommand(edit_target_, command);
    });
  }
  field_menus_->Register(ui_->EditFieldMenu, [this](const QString& field) {
    ApplyEditCommand(edit_target_, kPasteField, field);
  });
}

void MainForm::ApplyEditCommand(QWidget* target, int command, const QString& field) {
  if (!target) return;
  if (command == kPasteField) {
    // The field goes through the clipboard, as a paste of it.
    QApplication::clipboard()->setText(field);
    command = kPaste;
  }
  // At most one of the three casts matches; other widgets are ignored.
  if (auto* line = qobject_cast<QLineEdit*>(target)) EditControl(*line, command);
  if (auto* text = qobject_cast<QTextEdit*>(target)) EditControl(*text, command);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) EditControl(*plain, command);
}

void MainForm::InstallEditPopups() {
  // Each edit control's pop-up menu is the usual one plus the personalisation fields, which
  // go into the control the menu was opened on.
  popup_field_menu_ = new QMenu(this);
  popup_field_menu_->setObjectName("EditPopupFieldMenu");
  popup_field_menu_->setTitle(ui_->EditFieldMenu->title());
  field_menus_->Register(popup_field_menu_, [this](const QString& field) {
    ApplyEditCommand(popup_target_, kPasteField, field);
  });
  // Only controls that exist now get the menu. Edit controls inside spin boxes and combo boxes
  // keep their own menus.
  for (QWidget* control : findChildren<QWidget*>()) {
    const QWidget* owner = control->parentWidget();
    if (!IsEditControl(control) || qobject_cast<const QAbstractSpinBox*>(owner) ||
        qobject_cast<const QComboBox*>(owner)) {
      continue;
    }
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& position) { ShowEditPopup(control, position); });
  }
}

void MainForm::ShowEditPopup(QWidget* control, const QPoint& position) {
  QMenu* menu = nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(control)) menu = line->createStandardContextMenu();
  if (auto* text = qobject_cast<QTextEdit*>(control)) menu = text->createStandardContextMenu();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    menu = plain->createStandardContextMenu();
  }
  if (!menu) return;
  menu->addSeparator();
  menu->addMenu(popup_field_menu_);
  // The target is set before exec, which blocks until the menu closes. addMenu does not take
  // ownership, so deleting the standard menu leaves popup_field_menu_ alive.
  popup_target_ = control;
  menu->exec(control->mapToGlobal(position));
  delete menu;
}

void MainForm::OnFocusChanged(QWidget*, QWidget* now) {
  // Focus moving to a non-edit control or to another window keeps the previous target, so the Edit
  // menu acts on the last edit control used.
  if (now && IsEditControl(now) && isAncestorOf(now)) edit_target_ = now;
}

void MainForm::ConnectSendMenu() {
  connect(ui_->SendItem, &QAction::triggered, this, [this] {
    // The page keeps its button out of reach during a session; the menu item must refuse.
    if (!ws_.HasState(msSending)) send_page_->StartSend();
  });
  connect(ui_->PauseItem, &QAction::triggered, this, [this] { ws_.TogglePause(); });
  connect(ui_->ResumeItem, &QAction::triggered, this, [this] { ws_.Resume(); });
  connect(ui_->AbortItem, &QAction::triggered, this, [this] { ws_.RequestAbort(); });
  connect(ui_->BatchItem, &QAction::triggered, this, [this] { send_page_->MakeBatchFile(); });
  for (QAction* item :
       {ui_->CheckDestItem, ui_->CheckContentItem, ui_->CheckHeaderItem, ui_->CheckSendParamItem}) {
    connect(item, &QAction::triggered, this,
            [this, item] { SetChecklistByte(ws_.settings().check_list ^ (1 << TagOf(item))); });
  }
  connect(ui_->CheckAllItem, &QAction::triggered, this, [this] { SetChecklistByte(15); });
  connect(ui_->CheckNoneItem, &QAction::triggered, this, [this] { SetChecklistByte(0); });
}

void MainForm::SetChecklistByte(int value) {
  // Only four bits are kept; 15 means all four checks.
  ws_.settings().check_list = value & 15;
  RefreshChecklistMenu();
}

void MainForm::RefreshChecklistMenu() {
  const int value = ws_.settings().check_list;
  for (QAction* item :
       {ui_->CheckDestItem, ui_->CheckContentItem, ui_->CheckHeaderItem, ui_->CheckSendParamItem}) {
    item->setChecked(value & (1 << TagOf(item)));
  }
  ui_->CheckAllItem->setEnabled(value != 15);
  ui_->CheckNoneItem->setEnabled(value != 0);
}

void MainForm::ConnectHelpMenu() {
  connect(ui_->HelpIndexItem, &QAction::triggered, this,
          [] { OpenWithDesktop(AppFolder() + "Help/Chap1.htm"); });
  connect(ui_->FaqItem, &QAction::triggered, this,
          [this] { OpenAddress(ws_.texts().ExpandUrlKeys("~F")); });
  connect(ui_->WebSiteItem, &QAction::triggered, this,
          [this] { OpenAddress(ws_.texts().ExpandUrlKeys("~G")); });
  connect(ui_->AboutItem, &QAction::triggered, this,
          [this] { ws_.MessageDialog("Tessaline " TESSALINE_VERSION, "Tessaline", mbOK); });
}

// --- Skins ---------------------------------------------------------------------------------

void MainForm::RefreshSkinsMenu() {
  ui_->SkinMenu->clear();
  QStringList skins = QDir(SkinsFolder()).entryList({"*.skn"}, QDir::Files, QDir::Name);
  // The list is sorted by name; the plain skin goes first when the folder has no file of that name
  // (in any case).
  if (!skins.contains(kPlainSkin, Qt::CaseInsensitive)) skins.prepend(kPlainSkin);
  const QString current = Q(ws_.settings().skin);
  for (const QString& skin : skins) {
    QAction* item = ui_->SkinMenu->addAction(QFileInfo(skin).completeBaseName());
    item->setCheckable(true);
    item->setChecked(skin.compare(current, Qt::CaseInsensitive) == 0);
    connect(item, &QAction::triggered, this, [this, skin] { ApplySkin(skin); });
  }
  // Before the start, the menu is only built. The static flag puts the saved skin on once per
  // program run.
  if (!started_) return;
  // The skin kept in the settings is put on once, at the start.
  static bool applied = false;
  if (!applied) {
    applied = true;
    ApplySkin(current);
  }
}

void MainForm::ApplySkin(const QString& file) {
  QString sheet;
  QFile skin(SkinsFolder() + file);
  // The plain skin or a file that cannot be read gives an empty style sheet, which is the default
  // look. The choice is stored either way.
  if (file.compare(kPlainSkin, Qt::CaseInsensitive) != 0 && skin.open(QIODevice::ReadOnly)) {
    sheet = QString::fromUtf8(skin.readAll());
  }
  qApp->setStyleSheet(sheet);
  ws_.settings().skin = file.toStdString();
}

// --- Placement and close -------------------------------------------------------------------

void MainForm::RestorePlacement() {
  const WindowPlacement& placement = ws_.settings().window;
  if (placement.centred) {
    // The pages may need more than 700 by 600; the window is centred at the size it will have.
    resize(QSize(700, 600).expandedTo(minimumSizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  } else {
    setGeometry(placement.left, placement.top, placement.width, placement.height);
  }
  // 2 is maximised, 1 is minimised, and any other value keeps the normal state.
  if (placement.state == 2) setWindowState(Qt::WindowMaximized);
  if (placement.state == 1) setWindowState(Qt::WindowMinimized);
}

void MainForm::SavePlacement() {
  WindowPlacement& placement = ws_.settings().window;
  placement.state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
  // Bounds are saved only in the normal state, so a maximised or minimised window keeps its last
  // normal bounds. centred is cleared once real bounds are stored.
  if (placement.state == 0) {
    const QRect bounds = geometry();
    placement.left = bounds.left();
    placement.top = bounds.top();
    placement.width = bounds.width();
    placement.height = bounds.height();
    placement.centred = false;
  }
}

void MainForm::closeEvent(QCloseEvent* event) {
  if (ws_.HasState(msSending)) {
    // Closing during a session asks it to stop; the window stays until it has.
    ws_.RequestAbort();
    event->ignore();
    return;
  }
  // When the Workspace's close query refuses, the window stays open and its placement is not
  // saved.
  if (!ws_.CloseQuery()) {
    event->ignore();
    return;
  }
  SavePlacement();
  event->accept();
}

}  // namespace tess::gui
