// The header page of the message: sender, reply address, recipient, subject.
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class HeaderSheet;
}

namespace tess::gui {

class MainForm;

class HeaderPage : public QObject {
  Q_OBJECT

 public:
  HeaderPage(MainForm& form, QWidget* sheet);
  ~HeaderPage() override;

  // Shows the open project's values.
  void ShowProject();

 private:
  MainForm& form_;
  std::unique_ptr<Ui::HeaderSheet> ui_;
};

}  // namespace tess::gui
