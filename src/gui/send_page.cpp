#include "gui/send_page.h"

#include "gui/main_form.h"
#include "ui_SendSheet.h"

namespace tess::gui {

SendPage::SendPage(MainForm& form, QWidget* sheet) : form_(form), ui_(std::make_unique<Ui::SendSheet>()) {
  ui_->setupUi(sheet);
}

SendPage::~SendPage() = default;

void SendPage::ShowProject() {}

void SendPage::StartSend() {}

void SendPage::MakeBatchFile() {}

}  // namespace tess::gui
