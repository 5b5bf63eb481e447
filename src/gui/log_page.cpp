#include "gui/log_page.h"

#include "gui/main_form.h"
#include "ui_LogSheet.h"

namespace tess::gui {

LogPage::LogPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::LogSheet>()) {
  ui_->setupUi(sheet);
}

LogPage::~LogPage() = default;

void LogPage::ShowProject() {}

void LogPage::ShowSession() {}

}  // namespace tess::gui
