#include "gui/html_page.h"

#include "gui/main_form.h"
#include "ui_HtmlSheet.h"
#include "ui_SrcSheet.h"

namespace tess::gui {

HtmlPage::HtmlPage(MainForm& form, QWidget* htmlSheet, QWidget* srcSheet)
    : form_(form),
      html_ui_(std::make_unique<Ui::HtmlSheet>()),
      src_ui_(std::make_unique<Ui::SrcSheet>()) {
  html_ui_->setupUi(htmlSheet);
  src_ui_->setupUi(srcSheet);
}

HtmlPage::~HtmlPage() = default;

void HtmlPage::ShowProject() {}
void HtmlPage::RefreshPreview() {}
bool HtmlPage::PreviewShowing() const { return false; }
void HtmlPage::ImportHtml() {}
void HtmlPage::ExportSource() {}
void HtmlPage::ClearHtml() {}
void HtmlPage::HtmlToText() {}

}  // namespace tess::gui
