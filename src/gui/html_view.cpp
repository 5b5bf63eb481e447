#include "gui/html_view.h"

namespace tess::gui {

void PrepareHtmlViews() {}

HtmlView::HtmlView(QWidget* parent) : QWidget(parent) {}
HtmlView::~HtmlView() = default;

}  // namespace tess::gui
