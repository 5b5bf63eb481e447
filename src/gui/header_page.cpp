#include "gui/header_page.h"

#include "gui/main_form.h"
#include "ui_HeaderSheet.h"

namespace tess::gui {

HeaderPage::HeaderPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::HeaderSheet>()) {
  ui_->setupUi(sheet);
}

HeaderPage::~HeaderPage() = default;

void HeaderPage::ShowProject() {}

}  // namespace tess::gui
