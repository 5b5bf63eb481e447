// The text version of the message.
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class TextSheet;
}

namespace tess::gui {

class MainForm;

class TextPage : public QObject {
  Q_OBJECT

 public:
  TextPage(MainForm& form, QWidget* sheet);
  ~TextPage() override;

  // Shows the open project's values.
  void ShowProject();
  void ImportText();  // tag 211
  void ClearText();   // tag 212

 private:
  MainForm& form_;
  std::unique_ptr<Ui::TextSheet> ui_;
};

}  // namespace tess::gui
