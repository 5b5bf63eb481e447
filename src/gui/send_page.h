// The sending page: the send mode, server and sender, log file, options and the send button.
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

  // Shows the open project's values.
  void ShowProject();
  // The send button and the Send menu item.
  void StartSend();
  // "Créer un fichier batch".
  void MakeBatchFile();

 private:
  MainForm& form_;
  std::unique_ptr<Ui::SendSheet> ui_;
};

}  // namespace tess::gui
