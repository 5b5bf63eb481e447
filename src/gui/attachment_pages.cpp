#include "gui/attachment_pages.h"

#include "gui/main_form.h"
#include "ui_FileSheet.h"
#include "ui_ObjSheet.h"

namespace tess::gui {

AttachmentPages::AttachmentPages(MainForm& form, QWidget* objSheet, QWidget* fileSheet)
    : form_(form),
      obj_ui_(std::make_unique<Ui::ObjSheet>()),
      file_ui_(std::make_unique<Ui::FileSheet>()) {
  obj_ui_->setupUi(objSheet);
  file_ui_->setupUi(fileSheet);
}

AttachmentPages::~AttachmentPages() = default;

void AttachmentPages::ShowProject() {}

}  // namespace tess::gui
