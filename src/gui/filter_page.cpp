#include "gui/filter_page.h"

#include "gui/main_form.h"
#include "ui_FilterSheet.h"

namespace tess::gui {

FilterPage::FilterPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::FilterSheet>()) {
  ui_->setupUi(sheet);
}

FilterPage::~FilterPage() = default;

void FilterPage::ShowProject() {}

void FilterPage::ImportFile() {}

void FilterPage::ClearAll() {}

}  // namespace tess::gui
