// The program's own message box ("msgform"): a message centred over the main window with the
// requested buttons, optionally the "do not show this again" check box, and the same window
// without buttons as the notice shown while long work runs.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class msgform;
}

namespace tess {
class TLanguageStore;
}

namespace tess::gui {

class MsgForm : public QDialog {
  Q_OBJECT

 public:
  // The window has no Qt parent, so that it stays out of the owner's list of named controls;
  // it is centred over owner (or the screen when owner is null) each time it shows. The button
  // captions come from store's current language now; a null store keeps the built-in ones.
  MsgForm(QWidget* owner, TLanguageStore* store);
  ~MsgForm() override;

  // Shows text ("|" = line break) under title with the buttons (MessageButtons flags) and
  // waits; returns the ModalResult of the button pressed. When noMore is not null the check
  // box is shown cleared and *noMore receives its state; the panel is hidden again afterwards.
  // A notice shown at the time gives way to the message and comes back after it.
  int Execute(const std::string& text, const std::string& title, int buttons, bool* noMore);
  // Shows text without buttons and returns at once; the notice stays until HideNotice.
  void ShowNotice(const std::string& text, const std::string& title);
  void HideNotice();
  bool NoticeShown() const { return notice_.has_value(); }
  // A line under the notice's text (progress of the work under way); empty hides it.
  void SetStatus(const QString& status);

  // The result of closing the box without a button (Escape, the window manager): Cancel when
  // offered, else No, else OK, else Abort.
  static int ResultWithoutButton(int buttons);

  Ui::msgform& ui() { return *ui_; }

 protected:
  void reject() override;

 private:
  struct Notice {
    std::string text;
    std::string title;
  };

  void SetCaptions(TLanguageStore& store);
  void ConnectButtons();
  void Prepare(const std::string& text, const std::string& title, int buttons);
  void ShowButtons(int buttons);
  void FitLabelTo(const QString& text);
  void CentreOnOwner();
  void ShowNoticeWindow();

  QPointer<QWidget> owner_;
  std::unique_ptr<Ui::msgform> ui_;
  int buttons_ = 0;
  bool executing_ = false;
  std::optional<Notice> notice_;
};

}  // namespace tess::gui
