// The main window: the five pages over the Workspace, the menus and their dispatch, the status
// bar, the build timer, the caption, the window placement and the close query. Every command
// is a Workspace call; the pages (one class per page, each over its own form) bind their
// controls to the Workspace's fields.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace.h"

class QAction;
class QLabel;
class QMenu;

namespace Ui {
class MainForm;
}

namespace tess::gui {

class AttachmentPages;
class CheckForm;
class DestPage;
class FieldMenus;
class FilterPage;
class HeaderPage;
class HtmlPage;
class LogPage;
class SendPage;
class SmtpSetupForm;
class TextPage;

// Indexes of MainPc's pages and of ContentPc's sub-pages.
enum MainPage : int { kDestPage = 0, kContentPage, kFilterPage, kSendPage, kLogPage };
enum ContentPage : int {
  kHeaderPage = 0,
  kTextPage,
  kHtmlPage,
  kSourcePage,
  kObjectsPage,
  kAttachmentsPage
};

// Edit commands, the tags of the Edit menu's items.
enum EditCommand : int {
  kUndo = 0,
  kCut,
  kCopy,
  kPaste,
  kPasteField,
  kDeleteSelection,
  kSelectAll
};

class MainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainForm(Workspace& ws, QWidget* parent = nullptr);
  ~MainForm() override;

  Workspace& ws() { return ws_; }
  Ui::MainForm& ui() { return *ui_; }

  // The windows of the program in creation order: this one first, then its dialogs. The
  // message box window is the Host's and is added by whoever made it.
  std::vector<QWidget*> Windows();
  void AddWindow(QWidget* window) {
    if (window) extra_windows_.push_back(window);
  }

  // Posts the start message; its handler runs once the event loop runs: the skins menu, the
  // command line (Workspace::HandleStartMessage) and the first project.
  void PostStart(std::vector<std::string> args);
  bool Started() const { return started_; }

  // A header field, the text or the HTML source changed: the build timer starts again (2,000
  // ms, or intervalMs when a command asks for a quicker refresh).
  void ContentEdited(int intervalMs = 2000);
  QTimer& BuildTimer() { return build_timer_; }

  FieldMenus& fieldMenus() { return *field_menus_; }
  SmtpSetupForm& smtpSetupForm() { return *smtp_setup_form_; }
  CheckForm& checkForm() { return *check_form_; }

  // The edit control that last had the focus, and the Edit commands on a control (also the
  // pop-up menus' handler).
  QWidget* EditTarget() const { return edit_target_; }
  static void ApplyEditCommand(QWidget* target, int command, const QString& field = {});

  // Every page shows the open project's values again.
  void ShowProject();
  // Caption and status bar panels from the Workspace.
  void RefreshDisplay();
  // The link under the pointer, for the status bar's third panel.
  void ShowLinkUnderPointer(const QString& link);

  // Shows a page (while a session runs, only the follow-up page) and, for the message page, a
  // sub-page.
  bool ShowMainPage(int page, int contentPage = -1);

  // Alt+F1, Alt+F2, Alt+F3: the interface language becomes "fr", "qc", "us" when its file
  // exists, and every window is translated again. True when the language changed.
  bool SwitchLanguage(const std::string& code);

  // The window's state and bounds as the settings keep them (centred 700 by 600 the first
  // time).
  void RestorePlacement();

  // The menu dispatch on the item's tag.
  void MenuItemClick(QAction* item);

  // The three controls of the setup options ("Sauvegarde automatique", SignatureCb and
  // TazuCopyCb) were clicked: their states become the option bits. ShowSetupOptions sets the
  // controls from the bits.
  void SetupFlagClick();
  void ShowSetupOptions();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  void ConnectMenus();
  void ConnectProjectMenu();
  void ConnectEditMenu();
  void ConnectSendMenu();
  void ConnectHelpMenu();
  void RefreshRecentList();
  void RefreshSkinsMenu();
  void ApplySkin(const QString& file);
  void RefreshChecklistMenu();
  void SetChecklistByte(int value);
  void BuildTimerTimer();
  void SavePlacement();
  void HandleStartMessage();
  void OnFocusChanged(QWidget* old, QWidget* now);
  void InstallEditPopups();
  void ShowEditPopup(QWidget* control, const QPoint& position);

  Workspace& ws_;
  std::unique_ptr<Ui::MainForm> ui_;
  std::unique_ptr<FieldMenus> field_menus_;
  std::unique_ptr<DestPage> dest_page_;
  std::unique_ptr<HeaderPage> header_page_;
  std::unique_ptr<TextPage> text_page_;
  std::unique_ptr<HtmlPage> html_page_;
  std::unique_ptr<AttachmentPages> attachment_pages_;
  std::unique_ptr<FilterPage> filter_page_;
  std::unique_ptr<SendPage> send_page_;
  std::unique_ptr<LogPage> log_page_;
  SmtpSetupForm* smtp_setup_form_ = nullptr;
  CheckForm* check_form_ = nullptr;
  std::vector<QWidget*> extra_windows_;
  QTimer build_timer_;
  QPointer<QWidget> edit_target_;
  QPointer<QWidget> popup_target_;  // the control whose pop-up menu is open
  QMenu* popup_field_menu_ = nullptr;
  QLabel* count_panel_ = nullptr;
  QLabel* size_panel_ = nullptr;
  QLabel* link_panel_ = nullptr;
  std::vector<QAction*> recent_items_;
  std::vector<std::string> start_args_;
  int last_page_ = kDestPage;
  bool started_ = false;

  // What the window hears from the Workspace and answers for it. Declared last, so that it
  // stops watching before anything else of the window goes.
  class Observer : public WorkspaceObserver {
   public:
    explicit Observer(MainForm& form) : form_(form) {}
    void SessionChanged() override;
    void DisplayChanged() override;
    void ProjectShown() override;
    void RecentListChanged() override;
    void CloseRequested() override;
    std::optional<std::string> ChooseSaveFile(const std::string& current) override;
    std::optional<std::string> ChooseOpenFile() override;
    std::optional<int> ShowChecklist(const ChecklistPage& page, bool& hideNextTime) override;
    std::unique_ptr<SessionTimer> MakeTimer() override;

   private:
    MainForm& form_;
  };
  Observer observer_{*this};
};

}  // namespace tess::gui
