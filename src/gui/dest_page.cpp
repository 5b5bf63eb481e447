#include "gui/dest_page.h"

#include "gui/main_form.h"
#include "ui_DestSheet.h"

namespace tess::gui {

DestPage::DestPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::DestSheet>()) {
  ui_->setupUi(sheet);
}

DestPage::~DestPage() = default;

void DestPage::ShowProject() {}

void DestPage::ChooseTextFile() {}

}  // namespace tess::gui
