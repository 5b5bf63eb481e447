// The checklist shown before a sending starts: the page of findings, each linked to the page of
// the main window where it is fixed; the user confirms the sending or abandons it.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CheckForm;
}

namespace tess {
class ChecklistPage;
}

namespace tess::gui {

class MainForm;

class CheckForm : public QDialog {
  Q_OBJECT

 public:
  CheckForm(MainForm& form, QWidget* parent);
  ~CheckForm() override;

  // Shows page modally: mrOk when the sending is confirmed, mrCancel when it is abandoned or a
  // link took the user to a page of the main window. hideNextTime receives the state of "do not
  // run the checklist again".
  int Execute(const ChecklistPage& page, bool& hideNextTime);

  Ui::CheckForm& ui() { return *ui_; }

 private:
  void OpenLink(const QUrl& target);

  MainForm& form_;
  std::unique_ptr<Ui::CheckForm> ui_;
  const ChecklistPage* page_ = nullptr;
};

}  // namespace tess::gui
