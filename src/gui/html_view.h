// HtmlView: the one place that knows about the HTML renderer (Qt WebEngine). It shows HTML
// held in memory against a base folder, serves the images it refers to from a callback, and
// reports the link under the pointer.
//
// How the images reach the page: a page whose base is a local folder (or none) is itself
// served through the view's own URL scheme, at "tessobj://page" followed by the base folder,
// so that every reference in it (relative, or an absolute path) comes back to the view as a
// path that the callback is asked for. A page whose base is a web address is loaded against
// that address, and each web request the callback knows is redirected to the scheme. Nothing
// else is read from the disk: a reference the callback does not know shows no picture, and the
// page shown is exactly the source given, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace tess::gui {

// Must run before the QApplication exists: registers the scheme the views serve their images
// through and, when running as root, turns off Chromium's sandbox (it refuses to start
// otherwise).
void PrepareHtmlViews();

class HtmlView : public QWidget {
  Q_OBJECT

 public:
  // The bytes of an object by its reference (an absolute local path or a web address), or
  // nothing when the page has no such object.
  using ImageSource = std::function<std::optional<QByteArray>(const QString& name)>;

  explicit HtmlView(QWidget* parent = nullptr);
  ~HtmlView() override;

  void SetImageSource(ImageSource source) { image_source_ = std::move(source); }
  // Shows html against base: a local folder (relative references resolve in it) or a web
  // address. loadFinished follows.
  void SetHtml(const QString& html, const QString& base);
  // An empty page.
  void Clear();
  const QString& Html() const { return html_; }

  // Runs a script in the page; done receives its result (tests, and the renderer's later uses).
  void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done);

  // The source of the document served under the scheme (the scheme handler's part).
  const QByteArray& DocumentBytes() const { return document_; }
  std::optional<QByteArray> ImageBytes(const QString& name) const;

 signals:
  // The target of the link under the pointer, "" when it leaves the link.
  void linkHovered(const QString& link);
  // A link of the page was clicked; the view stays on its page.
  void linkClicked(const QUrl& target);
  void loadFinished(bool ok);

 private:
  ImageSource image_source_;
  QString html_;
  QByteArray document_;
  int generation_ = 0;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

}  // namespace tess::gui
