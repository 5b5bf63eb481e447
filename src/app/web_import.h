// Importing the HTML version of the message from a web page (or a local page): what the
// "Importer" button of the HTML sub-tabs does once the web-import dialog closed with OK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

class Workspace;

// The address that "Url courante du navigateur" puts into the address line. A "file:" address
// (any case) becomes the path of its file: "file://" and an optional "localhost" go, "%XX"
// escapes are decoded (a browser writes a space as "%20"), and a path left without its leading
// "/" gets one. Any other address is taken unchanged.
std::string ImportAddressOf(std::string_view browserAddress);

struct WebImportResult {
  // The location was a local path or a web address: the HTML version was replaced.
  bool Imported = false;
  // For a web address, the download's result code (see web_fetcher.h): 200 when the page
  // came, kDownloadInterrupted after "Interrompre" (Workspace::AbortOperation), otherwise the
  // failure. nullopt for a local page or a refused location.
  std::optional<int> DownloadCode;
};

// Replaces the HTML version by the page at location through Workspace::LoadHtml (the HTML and
// its objects are cleared first, so a failed or interrupted download leaves an empty HTML
// version), downloading the page and its web objects with the workspace's host pumped between
// slices: every requested address goes to host().ProgressLine, the percentage to
// host().ProgressPercent, and AbortOperation interrupts the download under way. Then the text
// version is regenerated from the HTML (HtmlToText), without asking. When the import left no
// HTML at all (a failed download, an empty page) the text version is kept as it was.
WebImportResult ImportWebPage(Workspace& workspace, const std::string& location);

}  // namespace tess
