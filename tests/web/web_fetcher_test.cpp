/*
 * Tests DownloadDocument, which fetches an address into a string and returns either the HTTP
 * status or a kDownload code. It follows some redirections and calls ShowAddress once for each
 * request. WebFetcher wraps the same download around a host, whose Pump is called during
 * transfers, so Interrupt can end a fetch. DownloadWindowResult maps a result code to a window
 * result, and LoadObject loads through a fetcher.
 */
#include "web/web_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "support/loopback_http_server.h"

namespace tess {
namespace {

using testing_support::LoopbackHttpServer;

// A host whose Pump runs what the test asks, as the window's "Interrompre" would.
class PumpingHost : public SilentHost {
 public:
  // Counts each call and runs the test's hook, which may call Interrupt on the fetcher.
  void Pump() override {
    ++pumps;
    if (onPump) onPump();
  }
  std::function<void()> onPump;
  int pumps = 0;
};

class WebFetcherTest : public testing_support::LoopbackHttpTest {};

TEST_F(WebFetcherTest, ResultCodesAndWhatTheStreamHolds) {
  struct Case {
    std::string url;
    int code;
    std::string stream;
    int requests;
    int windowResult;
  };
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/";
  // A 301 is followed and counts two requests, also when its target is relative. Only 200 gives
  // mrOk. A truncated body is a server error. A refused connection, a non-HTTP scheme or an empty
  // address is a socket error.
  const Case cases[] = {
      {Url("/ok"), 200, "hello world", 1, mrOk},
      {Url("/chunked"), 200, "hello world", 1, mrOk},
      {Url("/moved"), 200, "hello world", 2, mrOk},
      {Url("/moved-relative"), 200, "hello world", 2, mrOk},
      {Url("/same"), 301, "", 1, mrCancel},   // a 301 to itself stops
      {Url("/found"), 302, "", 1, mrCancel},  // 302 is not followed
      {Url("/missing"), 404, "", 1, mrCancel},
      {Url("/error"), 500, "", 1, mrCancel},
      {Url("/truncated"), kDownloadServerError, "", 1, mrCancel},
      {refused, kDownloadSocketError, "", 1, mrCancel},
      {"ftp://127.0.0.1/file", kDownloadSocketError, "", 1, mrCancel},
      {"", kDownloadSocketError, "", 1, mrCancel},
  };
  HttpClient client;
  for (const Case& c : cases) {
    int requests = 0;
    DownloadOptions options;
    // ShowAddress is called once for each request, so counting its calls counts the requests,
    // including redirections.
    options.ShowAddress = [&](const std::string&) { ++requests; };
    // The stream is pre-filled to show that it is replaced, and is empty after any failure.
    std::string stream = "left over";
    const int code = DownloadDocument(client, c.url, stream, options);
    EXPECT_EQ(code, c.code) << c.url;
    EXPECT_EQ(stream, c.stream) << c.url;
    EXPECT_EQ(requests, c.requests) << c.url;
    EXPECT_EQ(DownloadWindowResult(code), c.windowResult) << c.url;
  }
}

TEST_F(WebFetcherTest, SilenceEndsWithTheTimeOutCode) {
  HttpClient client;
  DownloadOptions options;
  // A one-second idle limit makes the never-answering /silent end quickly with the time-out code.
  options.IdleTimeOutSeconds = 1;
  std::string stream;
  EXPECT_EQ(DownloadDocument(client, Url("/silent"), stream, options), kDownloadTimeOut);
}

// A reply without headers, or with a status line of two pieces, is asked for again until the
// user interrupts, or, with nobody there to interrupt, until the client gives up.
TEST_F(WebFetcherTest, UnusableRepliesAreAskedAgainUntilInterrupted) {
  for (const char* path : {"/headerless", "/short-status"}) {
    PumpingHost host;
    WebFetcher fetcher(host);
    int requests = 0;
    fetcher.Options.ShowAddress = [&](const std::string& url) {
      EXPECT_EQ(url, Url(path));
      ++requests;
    };
    host.onPump = [&] {
      // The interrupt comes only after the fourth request, proving the unusable reply was asked
      // for again at least three times.
      if (requests >= 4) fetcher.Interrupt();
    };
    std::string bytes = "old";
    // Fetch returns false only because it was interrupted, and it clears the bytes.
    EXPECT_FALSE(fetcher.Fetch(Url(path), bytes)) << path;
    EXPECT_EQ(fetcher.LastResult(), kDownloadInterrupted) << path;
    EXPECT_GE(requests, 4) << path;
    EXPECT_TRUE(bytes.empty()) << path;

    HttpClient client;
    DownloadOptions options;
    requests = 0;
    options.ShowAddress = [&](const std::string&) { ++requests; };
    // Without a host to interrupt, the download stops after kMaxDownloadRequests attempts and
    // reports a server error.
    EXPECT_EQ(DownloadDocument(client, Url(path), bytes, options), kDownloadServerError);
    EXPECT_EQ(requests, kMaxDownloadRequests);
  }
}

TEST_F(WebFetcherTest, FetchFailsOnlyWhenInterrupted) {
  PumpingHost host;
  WebFetcher fetcher(host);
  std::string bytes;
  EXPECT_TRUE(fetcher.Fetch(Url("/moved"), bytes));
  EXPECT_EQ(bytes, "hello world");
  EXPECT_EQ(fetcher.LastResult(), 200);

  // An HTTP error still counts as a completed fetch; only the result code and the empty body show
  // the 404.
  EXPECT_TRUE(fetcher.Fetch(Url("/missing"), bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(fetcher.LastResult(), 404);

  const auto start = std::chrono::steady_clock::now();
  // The slow transfer is interrupted from Pump once 200 ms have passed.
  host.onPump = [&] {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200))
      fetcher.Interrupt();
  };
  EXPECT_FALSE(fetcher.Fetch(Url("/slow"), bytes));
  EXPECT_EQ(fetcher.LastResult(), kDownloadInterrupted);
  EXPECT_EQ(DownloadWindowResult(fetcher.LastResult()), mrAbort);
  // Pump was called while the transfer was under way, which is what lets the interrupt reach it.
  EXPECT_GT(host.pumps, 0);
}

TEST_F(WebFetcherTest, EmbeddedObjectsLoadThroughTheFetcher) {
  PumpingHost host;
  WebFetcher fetcher(host);
  std::string buffer;
  // Passing the fetcher makes LoadObject fetch the address through it, filling the buffer with the
  // body.
  EXPECT_TRUE(LoadObject(Url("/ok"), buffer, &fetcher));
  EXPECT_EQ(buffer, "hello world");
}

}  // namespace
}  // namespace tess
