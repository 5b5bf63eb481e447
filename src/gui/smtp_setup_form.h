// "Propriétés" of the sending page: the SMTP server's port, time-out, security and
// authentication, over the Workspace's SMTP fields.
#pragma once

#include <QDialog>
#include <memory>

#include "smtp/smtp_setup.h"

namespace Ui {
class SmtpSetupForm;
}

namespace tess::gui {

class MainForm;

class SmtpSetupForm : public QDialog {
  Q_OBJECT

 public:
  SmtpSetupForm(MainForm& form, QWidget* parent);
  ~SmtpSetupForm() override;

  // Shows the fields of the open project's server and, on OK, takes the changes into the
  // project's record (the project then counts as changed). Cancel leaves the record and the
  // fields as they were. True on OK.
  bool Execute();

 private:
  void ShowValues(const SmtpSetupFormValues& values);
  SmtpSetupFormValues Values() const;

  MainForm& form_;
  std::unique_ptr<Ui::SmtpSetupForm> ui_;
};

}  // namespace tess::gui
