// The header page of the message: sender, reply address, recipient, subject, and where a
// recipient unsubscribes (an address and a web page).
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

class QLineEdit;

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
  // A personalisation field goes in at the cursor of the header field last in focus (the
  // subject until another had the focus).
  void InsertField(const QString& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Bind(QLineEdit* edit, std::string& value);

  MainForm& form_;
  std::unique_ptr<Ui::HeaderSheet> ui_;
  QPointer<QLineEdit> field_target_;
};

}  // namespace tess::gui
