// The sending page: the send mode, server and sender, log file, options and the send button.
// Every control writes its setting or project field as soon as it changes, so a send or a
// batch file always sees what the page shows.
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class SendSheet;
}

namespace tess::gui {

class MainForm;

class SendPage : public QObject {
  Q_OBJECT

 public:
  SendPage(MainForm& form, QWidget* sheet);
  ~SendPage() override;

  // Shows the open project's values and the sending settings.
  void ShowProject();
  // The send button and the Send menu item: the follow-up page shows once the test or the
  // session begins; afterwards the page shows the resume point the session left.
  void StartSend();
  // "Créer un fichier batch".
  void MakeBatchFile();

 protected:
  // The page shows the model afresh whenever it comes into view: a save gives the project its
  // identifier, a batch run moves the resume point, without the page being told.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillLists();
  void ConnectSendChoice();
  void ConnectServer();
  void ConnectLog();
  void ConnectOptions();
  void ConnectEmailsDb();
  void ShowSendChoice();
  void TakeSendChoice();
  // While the single-address test is chosen the store of addresses already sent to plays no
  // part, so its controls are disabled; otherwise the check list follows its box.
  void Test1RbChange();
  void EmailsDbUseCbChange();
  void ChooseLogFile();

  MainForm& form_;
  QWidget* sheet_;
  std::unique_ptr<Ui::SendSheet> ui_;
};

}  // namespace tess::gui
