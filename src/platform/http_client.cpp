/*
 * Runs one HTTP GET at a time through a libcurl multi handle that drives a single easy handle, so
 * the wait is cut into poll slices with the front end's pump called between them. Perform checks
 * the address, builds the handles and header list, and lets SetUp point every callback at a
 * Transfer on its stack that collects header lines, body bytes, progress and the time of the last
 * activity. It then loops until the transfer ends, Cancel sets the flag or the server stays silent
 * too long, reads libcurl's final result and the status, and maps them to an HttpOutcome with an
 * error text. The three helpers at the end fill an HttpRequest for their use and call Perform.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace tess {

namespace {

// Short enough for the window to stay responsive, long enough not to spin.
constexpr int kPollSliceMs = 50;

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible)";
constexpr const char* kLinkAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// curl_global_init must run once per process before any handle exists; call_once does that from
// the first HttpClient built.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// With these deleters every early return of Perform frees the handles and the header list.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// libcurl would guess a scheme for "www.example.com" or "page.html" and go looking for the host;
// anything but an http(s) address is refused before any network access instead.
bool IsHttpAddress(std::string_view url) {
  return StartsWithAsciiNoCase(url, "http://") || StartsWithAsciiNoCase(url, "https://");
}

// What the callbacks of one transfer fill.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpReply* reply = nullptr;
  size_t bodyBytes = 0;
  bool bodyTooLarge = false;
  // -1 makes the first percentage reported, even 0.
  int lastPercent = -1;
  // When the server last sent something (or the request started).
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
};

// libcurl's own low-speed check averages over several seconds; silence is what counts here.
bool IdleTooLong(const Transfer& transfer) {
  // Checked only between poll slices, so a time-out can fire up to one slice plus one pump run
  // late.
  const int idle = transfer.request->IdleTimeOutSeconds;
  return idle > 0 &&
         std::chrono::steady_clock::now() - transfer.lastActivity >= std::chrono::seconds(idle);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // The sum is checked before appending: with a limit of 10, 8 bytes received and 4 more arriving,
  // 12 > 10 stops the transfer and the 8 kept bytes stay. Dropped bodies count too.
  if (transfer.bodyBytes + bytes > transfer.request->MaxBodyBytes) {
    transfer.bodyTooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  transfer.bodyBytes += bytes;
  transfer.lastActivity = std::chrono::steady_clock::now();
  if (transfer.request->KeepBody) transfer.reply->Body.append(data, bytes);
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  transfer.lastActivity = std::chrono::steady_clock::now();
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // The blank line that ends the headers is not stored.
  if (line.empty()) return bytes;
  // Each response of a redirection chain starts with its status line; only the last one counts.
  if (StartsWithAsciiNoCase(line, "http/")) transfer.reply->HeaderLines.clear();
  transfer.reply->HeaderLines.emplace_back(line);
  return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  // A total of 0 or less means no announced length, so no callback is made.
  if (!transfer.request->Progress || total <= 0) return 0;
  // Clamping keeps the value within 0..100: now 250 of total 1000 gives 25, and now 1500 of 1000
  // gives 100.
  const curl_off_t clamped = now < 0 ? 0 : (now > total ? total : now);
  const int percent = static_cast<int>(clamped * 100 / total);
  if (percent != transfer.lastPercent) {
    transfer.lastPercent = percent;
    transfer.request->Progress(percent);
  }
  return 0;
}

// OnBody's refusal surfaces as CURLE_WRITE_ERROR, so an oversized body counts as a server error;
// every code not listed, such as resolution or connection failures, is a socket error.
HttpOutcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpOutcome::Completed;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpOutcome::TimeOut;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      return HttpOutcome::ServerError;
    default:
      return HttpOutcome::SocketError;
  }
}

void SetUp(CURL* easy, const HttpRequest& request, const std::string& caFile, curl_slist* headers,
           Transfer& transfer, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // An empty proxy string keeps libcurl from using proxies named in the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // libcurl keeps the pointers to errorBuffer, headers and transfer; Perform keeps all three alive
  // until the handle is removed.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  if (!request.UserAgent.empty())
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (request.FollowRedirections) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirections));
  }
  if (request.AllowHeaderlessReply) curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
  if (request.TimeOutSeconds > 0)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeOutSeconds) * 1000);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  // The transfer-info callback is called only once this is set to 0.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// Status stays 0 and HeaderLines empty, as for a request that never reached a server.
HttpReply Failed(HttpOutcome outcome, std::string text) {
  HttpReply reply;
  reply.Outcome = outcome;
  reply.ErrorText = std::move(text);
  return reply;
}

// The reason phrase of a status line: what follows the code.
std::string ReasonOf(const std::vector<std::string>& headerLines) {
  // "HTTP/1.1 404 Not Found" gives "Not Found"; "HTTP/1.0 200" has no second space and gives "".
  if (headerLines.empty()) return {};
  const std::string& line = headerLines.front();
  const size_t first = line.find(' ');
  if (first == std::string::npos) return {};
  const size_t second = line.find(' ', first + 1);
  return second == std::string::npos ? std::string() : line.substr(second + 1);
}

}  // namespace

HttpClient::HttpClient(PumpFunction pump) : pump_(std::move(pump)) { InitialiseCurlOnce(); }

HttpReply HttpClient::Perform(const HttpRequest& request) {
  // Cleared here, so a Cancel made between requests never reaches the next one.
  cancelled_ = false;
  if (!IsHttpAddress(request.Url))
    return Failed(HttpOutcome::SocketError, "Unsupported address: " + request.Url);
  // c_str() would cut the address at the NUL and libcurl would fetch a different one.
  if (request.Url.find('\0') != std::string::npos)
    return Failed(HttpOutcome::SocketError, "Malformed address");

  EasyHandle easy(curl_easy_init());
  MultiHandle multi(curl_multi_init());
  if (!easy || !multi) return Failed(HttpOutcome::SocketError, "The HTTP client cannot start");
  HeaderList headers;
  for (const std::string& header : request.Headers) {
    // On failure headers still owns the earlier list and frees it on return.
    curl_slist* longer = curl_slist_append(headers.get(), header.c_str());
    if (longer == nullptr) return Failed(HttpOutcome::SocketError, "Out of memory");
    (void)headers.release();
    headers.reset(longer);
  }

  HttpReply reply;
  // The callbacks write into reply through this, so reply must outlive the transfer.
  Transfer transfer{&request, &reply};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  SetUp(easy.get(), request, caFile_, headers.get(), transfer, errorBuffer);
  curl_multi_add_handle(multi.get(), easy.get());

  int running = 1;
  bool idle = false;
  while (true) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running == 0 || cancelled_) break;
    idle = IdleTooLong(transfer);
    if (idle) break;
    // Waits at most one slice for socket activity, then lets the front end run.
    curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);
    if (pump_) pump_();
    // The pump may have called Cancel; checking here avoids one more curl_multi_perform.
    if (cancelled_) break;
  }

  // Stays a receive error, hence a socket error, when the loop ended before libcurl reported the
  // transfer done.
  CURLcode code = CURLE_RECV_ERROR;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  char* redirect = nullptr;
  // The text belongs to the easy handle, so it is copied into reply before the handle is freed on
  // return.
  curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &redirect);
  if (redirect != nullptr) reply.RedirectUrl = redirect;
  // Removed before the unique_ptrs clean up the multi and easy handles.
  curl_multi_remove_handle(multi.get(), easy.get());

  // No header lines means no status line arrived, whatever libcurl reports.
  reply.Status = reply.HeaderLines.empty() ? 0 : static_cast<int>(status);
  // A Cancel that came after the transfer finished does not turn a complete reply into a cancelled
  // one.
  if (cancelled_ && running != 0) {
    reply.Outcome = HttpOutcome::Cancelled;
    reply.ErrorText = kHttpAbortedText;
    return reply;
  }
  if (idle) {
    reply.Outcome = HttpOutcome::TimeOut;
    reply.ErrorText =
        "No reply from the server for " + std::to_string(request.IdleTimeOutSeconds) + " seconds";
    return reply;
  }
  reply.Outcome = OutcomeOf(code);
  // The outcome is already a server error through CURLE_WRITE_ERROR; only the text is made
  // specific.
  if (transfer.bodyTooLarge) {
    reply.ErrorText = "The reply is too large";
  } else if (code != CURLE_OK) {
    // libcurl's error buffer is usually more detailed than the generic text for the code.
    reply.ErrorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  }
  return reply;
}

bool HttpGetDiscard(HttpClient& client, const std::string& url, int timeOutSeconds) {
  HttpRequest request;
  request.Url = url;
  request.UserAgent = kUserAgent;
  request.TimeOutSeconds = timeOutSeconds;
  request.KeepBody = false;
  // Any completed response counts, whatever its status, including 404 or 500.
  return client.Perform(request).Outcome == HttpOutcome::Completed;
}

LinkStatus VerifyLinkGet(HttpClient& client, const std::string& url) {
  HttpRequest request;
  request.Url = url;
  request.UserAgent = kUserAgent;
  request.Headers = {kLinkAccept};
  request.FollowRedirections = true;
  request.KeepBody = false;
  const HttpReply reply = client.Perform(request);
  if (reply.Outcome == HttpOutcome::Cancelled) return {404, kHttpAbortedText};
  // A reply with no status line has Status 0 and is reported as 404 with libcurl's error text.
  if (reply.Status == 0) return {404, reply.ErrorText};
  return {reply.Status, ReasonOf(reply.HeaderLines)};
}

HttpReply DownloadGet(HttpClient& client, const std::string& url, std::function<void(int)> progress,
                      int idleTimeOutSeconds) {
  HttpRequest request;
  request.Url = url;
  request.UserAgent = kUserAgent;
  request.Headers = {"Accept: */*", "Connection: close"};
  request.IdleTimeOutSeconds = idleTimeOutSeconds;
  // Lets a server that sends no status line still deliver its body.
  request.AllowHeaderlessReply = true;
  request.Progress = std::move(progress);
  return client.Perform(request);
}

}  // namespace tess
