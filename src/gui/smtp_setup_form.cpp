#include "gui/smtp_setup_form.h"

#include "gui/main_form.h"
#include "ui_SmtpSetupForm.h"

namespace tess::gui {

SmtpSetupForm::SmtpSetupForm(MainForm& form, QWidget* parent)
    : QDialog(parent), form_(form), ui_(std::make_unique<Ui::SmtpSetupForm>()) {
  ui_->setupUi(this);
}

SmtpSetupForm::~SmtpSetupForm() = default;

bool SmtpSetupForm::Execute() { return exec() == QDialog::Accepted; }

}  // namespace tess::gui
