// The download window without its window: fetches one document into memory over HTTP, with the
// result codes the web page import and the embedded objects act on.
//
// There is no system web cache on this platform, so the cache lookup always misses and the
// result 0 ("taken from the cache") never occurs.
#pragma once

#include <functional>
#include <string>

#include "compose/html_objects.h"
#include "platform/host.h"
#include "platform/http_client.h"

namespace tess {

// Result codes of a download besides the HTTP status of the last response.
inline constexpr int kDownloadFromCache = 0;
inline constexpr int kDownloadSocketError = -1;  // also an address that is not http(s)
inline constexpr int kDownloadServerError = -2;
inline constexpr int kDownloadTimeOut = -3;
inline constexpr int kDownloadInterrupted = -4;

// A server that keeps answering without a usable status line, or keeps redirecting to new
// addresses, is given up after this many requests with kDownloadServerError.
inline constexpr int kMaxDownloadRequests = 50;

// What the window shows while a download runs, and how long a silent server is waited for.
struct DownloadOptions {
  std::function<void(const std::string& url)> ShowAddress;  // before each request
  std::function<void(int percent)> Progress;
  int IdleTimeOutSeconds = kDownloadIdleTimeOutSeconds;
};

// Clears stream and fetches url into it:
//   - a reply without header lines, or whose status line has fewer than three pieces, is asked
//     for again;
//   - 200 to 299: the body goes into stream; the status is the result;
//   - 301: the "Location" header (name in any case) is followed unless it is empty or leads to
//     the current address, in which case its 301 is the result;
//   - any other status is the result, with stream left empty;
//   - a socket error, server error, time-out or cancellation (HttpClient::Cancel) ends with -1,
//     -2, -3 or -4.
int DownloadDocument(HttpClient& client, const std::string& url, std::string& stream,
                     const DownloadOptions& options = {});

// The window's result: mrOk for 200, mrAbort for an interruption, mrCancel otherwise.
int DownloadWindowResult(int code);

// The object fetcher of the Workspace: downloads each web object, pumping the host meanwhile.
// Fetch fails only when the download was interrupted; a failed download gives empty bytes.
class WebFetcher : public ObjectFetcher {
 public:
  explicit WebFetcher(Host& host);

  bool Fetch(const std::string& url, std::string& bytes) override;
  // "Interrompre": ends the download in progress with kDownloadInterrupted.
  void Interrupt() { client_.Cancel(); }

  // The result code of the last Fetch.
  int LastResult() const { return lastResult_; }
  HttpClient& client() { return client_; }

  DownloadOptions Options;

 private:
  HttpClient client_;
  int lastResult_ = kDownloadFromCache;
};

}  // namespace tess
