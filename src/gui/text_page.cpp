#include "gui/text_page.h"

#include "gui/main_form.h"
#include "ui_TextSheet.h"

namespace tess::gui {

TextPage::TextPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::TextSheet>()) {
  ui_->setupUi(sheet);
}

TextPage::~TextPage() = default;

void TextPage::ShowProject() {}

void TextPage::ImportText() {}

void TextPage::ClearText() {}

}  // namespace tess::gui
