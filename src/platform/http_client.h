// The HTTP client (libcurl): one blocking GET at a time that keeps the window responsive.
//
// Each wait is cut into short poll slices; after every slice the pump function runs, so the
// front end can repaint and its "Interrompre" or "Quitter" button can call Cancel(), which ends
// the request in progress. Proxies from the environment are ignored. "http:" and "https:"
// addresses are fetched; "https:" peers are verified against the system's CA store.
//
// Three requests serve the program: the statistics request (HttpGetDiscard), the link verifier
// (VerifyLinkGet) and the download window (DownloadGet). None of them throws.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tess {

// How a request ended.
enum class HttpOutcome {
  Completed,    // a whole response arrived (whatever its status)
  SocketError,  // name resolution, connection, sending or receiving failed; unsupported address
  ServerError,  // the server broke the protocol: malformed or truncated reply, nothing sent
  TimeOut,
  Cancelled,
};

// The text of a cancelled request.
inline constexpr const char* kHttpAbortedText = "Connection aborted on request";

struct HttpRequest {
  std::string Url;
  std::vector<std::string> Headers;  // "Name: value", sent after Host and User-Agent
  std::string UserAgent;
  bool FollowRedirections = false;          // at most kMaxRedirections of them
  int TimeOutSeconds = 0;                   // the whole exchange; 0: no limit
  int IdleTimeOutSeconds = 0;               // no byte received for this long; 0: no limit
  bool KeepBody = true;                     // false: the body is read and dropped
  bool AllowHeaderlessReply = false;        // a reply without a status line is all body
  size_t MaxBodyBytes = size_t{256} << 20;  // a longer body fails the request as a server error
  // Called with 0..100 whenever the percentage of the announced body length changes (never
  // when the server announces no length).
  std::function<void(int)> Progress;
};

inline constexpr int kMaxRedirections = 20;

struct HttpReply {
  HttpOutcome Outcome = HttpOutcome::Completed;
  int Status = 0;  // status code of the last response; 0 when no status line came
  // The header lines of the last response without their line ends, the status line first (none
  // at all for a reply without headers).
  std::vector<std::string> HeaderLines;
  std::string Body;  // empty unless KeepBody
  // Where an unfollowed redirection of the last response leads, made absolute; "" when none.
  std::string RedirectUrl;
  std::string ErrorText;  // what went wrong when Outcome is not Completed
};

class HttpClient {
 public:
  using PumpFunction = std::function<void()>;

  explicit HttpClient(PumpFunction pump = {});
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void SetPump(PumpFunction pump) { pump_ = std::move(pump); }
  // Trusts the certificates of this PEM file in place of the system's CA bundle ("" for the
  // bundle).
  void SetCaFile(std::string path) { caFile_ = std::move(path); }

  // Runs one exchange to its end. The cancel flag is cleared when the request starts; a
  // Cancel() during it (from the pump, typically) ends it with HttpOutcome::Cancelled.
  HttpReply Perform(const HttpRequest& request);

  // Ends the request in progress at its next wait slice; no effect between requests.
  void Cancel() { cancelled_ = true; }

 private:
  PumpFunction pump_;
  std::string caFile_;
  bool cancelled_ = false;
};

// The statistics request: a GET with a time-out whose reply is read and dropped. True when a
// response arrived in time; every failure gives false.
bool HttpGetDiscard(HttpClient& client, const std::string& url, int timeOutSeconds);

// The status a link check reports, and the reason phrase of the last status line (or what
// went wrong).
struct LinkStatus {
  int Code = 0;
  std::string Reason;
};

// The link verifier's GET: "HTTP/1.0", user agent "Mozilla/3.0 (compatible)", the accept header
// "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", redirections followed, no time
// limit. The code is that of the last response; a request that got no response (unresolvable
// name, refused connection, an address that is not http(s)) and a cancelled one give 404, the
// latter with the reason kHttpAbortedText.
LinkStatus VerifyLinkGet(HttpClient& client, const std::string& url);

// The download window's GET: "HTTP/1.0" with "Accept: */*", a user agent and "Connection: close";
// redirections are not followed; the body is kept. A reply without headers is allowed (it has
// no header lines). idleTimeOutSeconds bounds the silence of the server.
inline constexpr int kDownloadIdleTimeOutSeconds = 60;
HttpReply DownloadGet(HttpClient& client, const std::string& url,
                      std::function<void(int)> progress = {},
                      int idleTimeOutSeconds = kDownloadIdleTimeOutSeconds);

}  // namespace tess
