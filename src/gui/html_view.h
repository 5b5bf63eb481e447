// HtmlView: the one place that knows about the HTML renderer (Qt WebEngine). It shows HTML
// held in memory against a base folder, serves the images it refers to from a callback, and
// reports the link under the pointer.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace tess::gui {

// Must run before the QApplication exists: registers the scheme the views serve their images
// through and, when running as root, turns off Chromium's sandbox (it refuses to start
// otherwise).
void PrepareHtmlViews();

class HtmlView : public QWidget {
  Q_OBJECT

 public:
  explicit HtmlView(QWidget* parent = nullptr);
  ~HtmlView() override;
};

}  // namespace tess::gui
