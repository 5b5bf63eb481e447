#include "gui/html_view.h"

#include <unistd.h>

#include <QBuffer>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace tess::gui {

namespace {

constexpr char kScheme[] = "tessobj";
// The hosts of the scheme: the page and the local references beside it, and web objects.
constexpr char kPageHost[] = "page";
constexpr char kWebHost[] = "web";
// The document's own name in its base folder; a name no message refers to.
constexpr char kDocumentName[] = ".tessaline-preview.html";

bool IsWebBase(const QString& base) {
  for (const char* scheme : {"http:", "https:", "ftp:"}) {
    if (base.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
  }
  return false;
}

QString FolderOf(QString base) {
  if (!base.startsWith('/')) base.prepend('/');
  if (!base.endsWith('/')) base.append('/');
  return base;
}

QUrl PageUrl(const QString& path) {
  QUrl url;
  url.setScheme(kScheme);
  url.setHost(kPageHost);
  url.setPath(path);
  return url;
}

QUrl WebObjectUrl(const QString& name) {
  return QUrl(QString(kScheme) + "://" + kWebHost + "/" +
              QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

// The reference an URL of the scheme stands for.
QString ReferenceOf(const QUrl& url) {
  if (url.host() == kWebHost) return QUrl::fromPercentEncoding(url.path().mid(1).toLatin1());
  return url.path(QUrl::FullyDecoded);
}

class SchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  SchemeHandler(HtmlView& view, const QString& documentPath, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), view_(view), document_path_(documentPath) {}

  void SetDocumentPath(const QString& path) { document_path_ = path; }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url.host() == kPageHost && url.path(QUrl::FullyDecoded) == document_path_) {
      Reply(job, "text/html;charset=utf-8", view_.DocumentBytes());
      return;
    }
    const QString name = ReferenceOf(url);
    const std::optional<QByteArray> bytes = view_.ImageBytes(name);
    if (!bytes) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    Reply(job, QMimeDatabase().mimeTypeForFileNameAndData(name, *bytes).name().toUtf8(), *bytes);
  }

 private:
  static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& data) {
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
  }

  HtmlView& view_;
  QString document_path_;
};

// A page loaded against a web address asks the network for its objects: those the view holds
// are taken from it instead, as the message will carry them.
class WebObjectRedirector : public QWebEngineUrlRequestInterceptor {
 public:
  WebObjectRedirector(HtmlView& view, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), view_(view) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    if (url.scheme() != "http" && url.scheme() != "https" && url.scheme() != "ftp") return;
    for (const QString& name : {url.toString(), url.toString(QUrl::FullyEncoded)}) {
      if (view_.ImageBytes(name)) {
        info.redirect(WebObjectUrl(name));
        return;
      }
    }
  }

 private:
  HtmlView& view_;
};

// The preview shows the message: a click on a link does not take it elsewhere, it is handed
// to the view's owner.
class PreviewPage : public QWebEnginePage {
 public:
  PreviewPage(QWebEngineProfile* profile, HtmlView& view)
      : QWebEnginePage(profile, &view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
    if (type != NavigationTypeLinkClicked) return true;
    emit view_.linkClicked(url);
    return false;
  }

 private:
  HtmlView& view_;
};

}  // namespace

void PrepareHtmlViews() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  if (geteuid() == 0) {
    // Chromium will not start its sandbox as root; the flags already given are kept.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
      flags = (flags.trimmed() + " --no-sandbox").trimmed();
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
  }
}

HtmlView::HtmlView(QWidget* parent) : QWidget(parent) {
  profile_ = new QWebEngineProfile(this);  // off the record: nothing is written to the disk
  auto* handler = new SchemeHandler(*this, QString(), profile_);
  profile_->installUrlSchemeHandler(kScheme, handler);
  profile_->setUrlRequestInterceptor(new WebObjectRedirector(*this, profile_));
  page_ = new PreviewPage(profile_, *this);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);

  connect(page_, &QWebEnginePage::loadFinished, this, &HtmlView::loadFinished);
  connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& link) {
    const QUrl url(link);
    if (url.scheme() != kScheme) {
      emit linkHovered(link);
      return;
    }
    // A link of the page itself shows as the reference it stands for.
    QString shown = ReferenceOf(url);
    if (shown.endsWith(kDocumentName)) shown.clear();
    if (url.hasFragment()) shown += "#" + url.fragment();
    emit linkHovered(shown);
  });
}

HtmlView::~HtmlView() {
  // The page must go before its profile, and the view that shows it before the page.
  delete view_;
  delete page_;
  delete profile_;
}

void HtmlView::SetHtml(const QString& html, const QString& base) {
  html_ = html;
  document_ = html.toUtf8();
  auto* handler = static_cast<SchemeHandler*>(
      const_cast<QWebEngineUrlSchemeHandler*>(profile_->urlSchemeHandler(kScheme)));
  if (IsWebBase(base)) {
    handler->SetDocumentPath(QString());
    page_->setHtml(html, QUrl(base));
    return;
  }
  const QString document_path = FolderOf(base) + kDocumentName;
  handler->SetDocumentPath(document_path);
  // A new query each time: the renderer must not take the last page from its cache.
  QUrl url = PageUrl(document_path);
  url.setQuery(QString::number(++generation_));
  page_->load(url);
}

void HtmlView::Clear() {
  html_.clear();
  document_.clear();
  page_->setHtml(QString());
}

void HtmlView::RunJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
  page_->runJavaScript(script, [done = std::move(done)](const QVariant& result) {
    if (done) done(result);
  });
}

std::optional<QByteArray> HtmlView::ImageBytes(const QString& name) const {
  if (!image_source_ || name.isEmpty()) return std::nullopt;
  return image_source_(name);
}

}  // namespace tess::gui
