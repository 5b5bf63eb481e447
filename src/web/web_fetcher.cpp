/*
 * Downloads one document over HTTP and follows 301 redirects up to a fixed number of requests. The
 * result is the HTTP status or a negative download code. Helpers read the status code and header
 * values from the reply's header lines. WebFetcher wraps a client that pumps the host and keeps
 * the code of its last Fetch.
 */
#include "web/web_fetcher.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "util/text_tools.h"

namespace tess {

namespace {

// The status code of a status line, or nullopt when the line has fewer than three pieces
// (pieces split at spaces, empty ones skipped). A code that is not a number reads 0.
std::optional<int> StatusCodeOf(std::string_view line) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  // The loop stops after three pieces: "HTTP/1.1 200 OK" gives "HTTP/1.1", "200" and "OK", and
  // only the middle one is read.
  while (at < line.size() && pieces.size() < 3) {
    const size_t space = line.find(' ', at);
    const size_t end = space == std::string_view::npos ? line.size() : space;
    if (end > at) pieces.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (pieces.size() < 3) return std::nullopt;
  int code = 0;
  const std::string_view piece = pieces[1];
  const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), code);
  // A partial number such as "20x" also reads 0, which is neither 2xx nor 301 and so becomes the
  // result.
  if (error != std::errc() || rest != piece.data() + piece.size()) return 0;
  return code;
}

std::string HeaderValue(const std::vector<std::string>& lines, std::string_view name) {
  // Index 0 is the status line, so the search starts at 1.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (SameTextNoCase(TrimView(line.substr(0, colon)), name))
      return std::string(TrimView(line.substr(colon + 1)));
  }
  return {};
}

int FailureCode(HttpOutcome outcome) {
  switch (outcome) {
    case HttpOutcome::SocketError:
      return kDownloadSocketError;
    case HttpOutcome::TimeOut:
      return kDownloadTimeOut;
    case HttpOutcome::Cancelled:
      return kDownloadInterrupted;
    case HttpOutcome::ServerError:
    case HttpOutcome::Completed:
      break;
  }
  // DownloadDocument never passes Completed here; like ServerError it maps to -2.
  return kDownloadServerError;
}

}  // namespace

int DownloadDocument(HttpClient& client, const std::string& url, std::string& stream,
                     const DownloadOptions& options) {
  stream.clear();
  std::string address = url;
  for (int request = 0; request < kMaxDownloadRequests; ++request) {
    if (options.ShowAddress) options.ShowAddress(address);
    HttpReply reply = DownloadGet(client, address, options.Progress, options.IdleTimeOutSeconds);
    if (reply.Outcome != HttpOutcome::Completed) return FailureCode(reply.Outcome);
    // An empty reply or an unreadable status line uses up one of the kMaxDownloadRequests
    // attempts.
    if (reply.HeaderLines.empty()) continue;
    const std::optional<int> status = StatusCodeOf(reply.HeaderLines.front());
    if (!status) continue;
    if (*status >= 200 && *status <= 299) {
      stream = std::move(reply.Body);
      return *status;
    }
    if (*status != 301) return *status;
    const std::string location = HeaderValue(reply.HeaderLines, "location");
    // A relative location is taken against the address that answered.
    const std::string next = reply.RedirectUrl.empty() ? location : reply.RedirectUrl;
    // A missing Location ends the chain even when the client gave a resolved RedirectUrl.
    if (location.empty() || next == address) return *status;
    address = next;
  }
  return kDownloadServerError;
}

int DownloadWindowResult(int code) {
  if (code == 200) return mrOk;
  if (code == kDownloadInterrupted) return mrAbort;
  return mrCancel;
}

// The client's pump callback refers to host, so host must outlive the fetcher.
WebFetcher::WebFetcher(Host& host) : client_([&host] { host.Pump(); }) {}

bool WebFetcher::Fetch(const std::string& url, std::string& bytes) {
  lastResult_ = DownloadDocument(client_, url, bytes, Options);
  // Any other failure counts as done; DownloadDocument cleared bytes, and they stay empty.
  return lastResult_ != kDownloadInterrupted;
}

}  // namespace tess
