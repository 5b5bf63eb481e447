/*
 * Imports a page as the message's HTML version. ImportWebPage checks the location, puts a
 * progress-reporting fetcher into the message content for the span of LoadHtml, then rebuilds the
 * text version from the HTML it got. ImportFetcher wraps a WebFetcher whose pump keeps the host
 * responsive and interrupts the download once the lists report an abort; it keeps the result code
 * of its first fetch only. FetcherSwap gives the content back its previous fetcher when its scope
 * closes, exceptions included. ImportAddressOf turns a browser's "file:" address into a plain
 * path.
 */
#include "app/web_import.h"

#include "app/workspace.h"
#include "content/html_to_text.h"
#include "content/references.h"
#include "util/text_tools.h"
#include "web/web_fetcher.h"

namespace tess {

namespace {

// The download window for the page and its objects: the result code of the first download
// (the page itself, fetched before its objects) is kept.
class ImportFetcher : public ObjectFetcher {
 public:
  explicit ImportFetcher(Workspace& workspace) : fetcher_(workspace.host()) {
    Host& host = workspace.host();
    fetcher_.client().SetCaFile(workspace.settings().smtp_ca_file);
    // The pump runs between download slices; the captured workspace and host must outlive the
    // fetcher, which holds while ImportWebPage runs.
    fetcher_.client().SetPump([&workspace, &host, this] {
      host.Pump();
      if (workspace.lists().OperationAborted()) fetcher_.Interrupt();
    });
    fetcher_.Options.ShowAddress = [&host](const std::string& url) { host.ProgressLine(url); };
    fetcher_.Options.Progress = [&host](int percent) { host.ProgressPercent(percent); };
  }

  bool Fetch(const std::string& url, std::string& bytes) override {
    const bool fetched = fetcher_.Fetch(url, bytes);
    // Only the first fetch sets the code, so the objects fetched after the page cannot replace the
    // page's result.
    if (!page_code_) page_code_ = fetcher_.LastResult();
    return fetched;
  }

  std::optional<int> PageCode() const { return page_code_; }

 private:
  WebFetcher fetcher_;
  std::optional<int> page_code_;
};

// Puts the workspace's own fetcher back however the import ends.
class FetcherSwap {
 public:
  FetcherSwap(Workspace& workspace, ObjectFetcher& fetcher)
      : workspace_(workspace), saved_(workspace.content().objectFetcher()) {
    workspace.content().SetObjectFetcher(&fetcher);
  }
  ~FetcherSwap() { workspace_.content().SetObjectFetcher(saved_); }
  FetcherSwap(const FetcherSwap&) = delete;
  FetcherSwap& operator=(const FetcherSwap&) = delete;

 private:
  Workspace& workspace_;
  ObjectFetcher* saved_;
};

}  // namespace

std::string ImportAddressOf(std::string_view browserAddress) {
  constexpr std::string_view kFileScheme = "file:";
  if (!StartsWithNoCase(browserAddress, kFileScheme)) return std::string(browserAddress);
  std::string_view rest = browserAddress.substr(kFileScheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    if (StartsWithNoCase(rest, "localhost/"))
      rest.remove_prefix(std::string_view("localhost").size());
  }
  std::string path = DecodeHexEscapes(rest, '%');
  // "file:a.html" leaves "a.html", which becomes "/a.html".
  if (path.empty() || path[0] != '/') path.insert(0, 1, '/');
  return path;
}

WebImportResult ImportWebPage(Workspace& workspace, const std::string& location) {
  WebImportResult result;
  const bool web = IsWebReference(location);
  if (!web && !IsLocalPath(location)) return result;
  // Kept before loading, because LoadHtml clears the HTML first and may leave it empty.
  const std::string kept_text = workspace.project().TextBody;
  // An abort left from an earlier operation would otherwise interrupt this download at once.
  workspace.lists().ClearOperationAbort();
  ImportFetcher fetcher(workspace);
  {
    FetcherSwap swap(workspace, fetcher);
    result.Imported = workspace.content().LoadHtml(location);
  }
  // Cleared again so an abort made during this import does not carry over to the next operation.
  workspace.lists().ClearOperationAbort();
  // No recorded code means no fetch ran, which is reported as a socket error.
  if (web) result.DownloadCode = fetcher.PageCode().value_or(kDownloadSocketError);
  const std::string& html = workspace.project().HtmlSource;
  workspace.project().TextBody = Trim(html).empty() ? kept_text : HtmlToText(html);
  workspace.content().ContentChanged();
  return result;
}

}  // namespace tess
