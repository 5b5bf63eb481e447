/*
 * A modal dialog that edits the SMTP part of the open project's record. Execute loads the
 * Workspace's SMTP form values into the controls and runs the dialog. On OK it writes the controls
 * back and lets the Workspace take the change. OK and Cancel are wired straight to accept and
 * reject, so the record is written only after exec returns Accepted.
 */
#include "gui/smtp_setup_form.h"

#include "gui/main_form.h"
#include "ui_SmtpSetupForm.h"

namespace tess::gui {

SmtpSetupForm::SmtpSetupForm(MainForm& form, QWidget* parent)
    : QDialog(parent), form_(form), ui_(std::make_unique<Ui::SmtpSetupForm>()) {
  ui_->setupUi(this);
  connect(ui_->OkBut, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->CancelBut, &QPushButton::clicked, this, &QDialog::reject);
}

SmtpSetupForm::~SmtpSetupForm() = default;

bool SmtpSetupForm::Execute() {
  ShowValues(form_.ws().SmtpFields().Form);
  if (exec() != QDialog::Accepted) return false;
  // The sending page's server and sender are already in the fields: only the dialog's part
  // changes before the whole record is taken.
  form_.ws().SmtpFields().Form = Values();
  form_.ws().TakeSmtpChange();
  return true;
}

void SmtpSetupForm::ShowValues(const SmtpSetupFormValues& values) {
  ui_->PortEdit->setValue(values.Port);
  ui_->TimeoutEdit->setValue(values.Timeout);
  ui_->AUthCb->setChecked(values.Auth);
  ui_->AuthUsername->setText(QString::fromStdString(values.Username));
  ui_->AuthPassword->setText(QString::fromStdString(values.Password));
  const int security = values.Security;
  // A stored index outside the combo's range, such as -1 or one past the last entry, falls back to
  // ssAuto instead of leaving the combo with no selection.
  ui_->SecurityCombo->setCurrentIndex(
      security >= 0 && security < ui_->SecurityCombo->count() ? security : ssAuto);
}

SmtpSetupFormValues SmtpSetupForm::Values() const {
  SmtpSetupFormValues values;
  values.Port = ui_->PortEdit->value();
  values.Timeout = ui_->TimeoutEdit->value();
  values.Auth = ui_->AUthCb->isChecked();
  values.Username = ui_->AuthUsername->text().toStdString();
  values.Password = ui_->AuthPassword->text().toStdString();
  values.Security = ui_->SecurityCombo->currentIndex();
  return values;
}

}  // namespace tess::gui
