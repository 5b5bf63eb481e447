/*
 * Runs HttpClient and the helpers DownloadGet, VerifyLinkGet and HttpGetDiscard against a loopback
 * HTTP server from the LoopbackHttpTest fixture, whose paths give set replies: statuses,
 * redirections, slow or silent streams, broken or oversized replies, and an echo of the request.
 * The tests check the outcome and status in HttpReply, that downloads keep a redirection as the
 * reply while link checks follow it, cancellation from the pump callback, time-outs, body limits
 * and progress. A separate test makes a certificate authority of its own with the openssl command
 * and checks that https verifies both the chain and the host name.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::LoopbackHttpServer;

class HttpClientTest : public testing_support::LoopbackHttpTest {};

// Elapsed seconds on the steady clock, so that wall-clock changes cannot upset the time limits.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(HttpClientTest, DownloadReportsEachStatusWithoutFollowingRedirections) {
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  // Statuses other than 200 still give Completed: the outcome reports the transfer and the status
  // is passed on as received. /chunked must decode to the same body as /ok.
  const Case cases[] = {
      {"/ok", 200, "hello world"},    {"/found", 302, "found"},  {"/moved", 301, "moved"},
      {"/missing", 404, "not here"},  {"/error", 500, "broken"}, {"/chunked", 200, "hello world"},
      {"/short-status", 200, "body"},
  };
  HttpClient client;
  for (const Case& c : cases) {
    const HttpReply reply = DownloadGet(client, Url(c.path));
    EXPECT_EQ(reply.Outcome, HttpOutcome::Completed) << c.path << ": " << reply.ErrorText;
    EXPECT_EQ(reply.Status, c.status) << c.path;
    EXPECT_EQ(reply.Body, c.body) << c.path;
    ASSERT_FALSE(reply.HeaderLines.empty()) << c.path;
    // rfind from position 0 can only match at the start, so this checks that the first header line
    // is a status line.
    EXPECT_EQ(reply.HeaderLines.front().rfind("HTTP/1.", 0), 0u) << c.path;
  }
  // The 302 is not followed: its target comes back in RedirectUrl and its Location line stays
  // among the header lines.
  const HttpReply found = DownloadGet(client, Url("/found"));
  EXPECT_EQ(found.RedirectUrl, Url("/ok"));
  bool hasLocation = false;
  for (const std::string& line : found.HeaderLines)
    hasLocation |= line == "Location: " + Url("/ok");
  EXPECT_TRUE(hasLocation);
}

TEST_F(HttpClientTest, DownloadTakesAReplyWithoutHeadersAsBody) {
  HttpClient client;
  // A reply that does not open with a status line is taken whole as body, leaving Status at 0 and
  // no header lines.
  const HttpReply reply = DownloadGet(client, Url("/headerless"));
  EXPECT_EQ(reply.Outcome, HttpOutcome::Completed) << reply.ErrorText;
  EXPECT_TRUE(reply.HeaderLines.empty());
  EXPECT_EQ(reply.Status, 0);
  EXPECT_EQ(reply.Body, "just a body\n");
}

TEST_F(HttpClientTest, RequestsCarryTheirRequestLineAndHeaders) {
  HttpClient client;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\n";
  // The echo path sends the request back as received; the request line ends in CRLF and the lines
  // after it in a bare LF, as the expected text shows. DownloadGet adds its user agent, Accept and
  // Connection: close.
  const HttpReply download = DownloadGet(client, Url("/echo"));
  EXPECT_EQ(download.Body,
            "GET /echo HTTP/1.0\r\n" + host +
                "User-Agent: Mozilla/3.0 (compatible)\nAccept: */*\nConnection: close\n\n");

  // A request built by hand carries only the headers it names, so no Connection line appears, and
  // FollowRedirections leaves the request text unchanged.
  HttpRequest request;
  request.Url = Url("/echo");
  request.UserAgent = "Mozilla/3.0 (compatible)";
  request.Headers = {"Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"};
  request.FollowRedirections = true;
  EXPECT_EQ(client.Perform(request).Body,
            "GET /echo HTTP/1.0\r\n" + host +
                "User-Agent: Mozilla/3.0 (compatible)\n"
                "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\n\n");
}

TEST_F(HttpClientTest, LinkVerifierFollowsRedirectionsAndGives404ForFailures) {
  struct Case {
    std::string url;
    int code;
  };
  // A loopback port on which nothing listens, so connecting is refused.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/";
  // Absolute and relative redirections are followed to the final 200. Refused connections, unknown
  // hosts, schemes other than http, relative and empty addresses all give 404, while a server
  // status such as 500 is passed through.
  const Case cases[] = {
      {Url("/ok"), 200},
      {Url("/moved"), 200},
      {Url("/moved-relative"), 200},
      {Url("/found"), 200},
      {Url("/missing"), 404},
      {Url("/error"), 500},
      {Url("/same"), 301},  // a redirection loop ends on its last response
      {refused, 404},
      {"http://no-such-host.invalid/", 404},
      {"mailto:someone@example.com", 404},
      {"page.html", 404},
      {"", 404},
  };
  HttpClient client;
  for (const Case& c : cases) EXPECT_EQ(VerifyLinkGet(client, c.url).Code, c.code) << c.url;
  // The reason comes from the final reply after the redirection, not from the 301.
  EXPECT_EQ(VerifyLinkGet(client, Url("/moved")).Reason, "OK");
}

TEST_F(HttpClientTest, CancelFromThePumpEndsARequestInProgress) {
  // The pump cancels once 0.3 s have passed; it has to be called again and again while the request
  // waits, for a server that sends slowly and for one that sends nothing, or the cancel would not
  // come within 5 s.
  for (const char* path : {"/slow", "/silent"}) {
    int pumps = 0;
    HttpClient client;
    const auto start = std::chrono::steady_clock::now();
    client.SetPump([&] {
      ++pumps;
      if (SecondsSince(start) > 0.3) client.Cancel();
    });
    const HttpReply reply = DownloadGet(client, Url(path));
    EXPECT_EQ(reply.Outcome, HttpOutcome::Cancelled) << path;
    EXPECT_EQ(reply.ErrorText, kHttpAbortedText);
    EXPECT_LT(SecondsSince(start), 5.0) << path;
    EXPECT_GT(pumps, 2) << path;

    const auto again = std::chrono::steady_clock::now();
    // The pump is still installed and its 0.3 s are long past, so it cancels this link check too,
    // which then reports 404 with the abort text.
    const LinkStatus status = VerifyLinkGet(client, Url(path));
    EXPECT_EQ(status.Code, 404) << path;
    EXPECT_EQ(status.Reason, kHttpAbortedText) << path;
    EXPECT_LT(SecondsSince(again), 5.0) << path;
  }
}

TEST_F(HttpClientTest, CancelBetweenRequestsDoesNotSpoilTheNextOne) {
  HttpClient client;
  // A Cancel made while no request runs does not carry over to the next request.
  client.Cancel();
  EXPECT_EQ(DownloadGet(client, Url("/ok")).Outcome, HttpOutcome::Completed);
}

TEST_F(HttpClientTest, SilentServersTimeOut) {
  HttpClient client;
  auto start = std::chrono::steady_clock::now();
  // The last argument is a time-out, here 1: both the silent and the slow server end in TimeOut,
  // and together within 4 s.
  EXPECT_EQ(DownloadGet(client, Url("/silent"), {}, 1).Outcome, HttpOutcome::TimeOut);
  EXPECT_EQ(DownloadGet(client, Url("/slow"), {}, 1).Outcome, HttpOutcome::TimeOut);
  EXPECT_LT(SecondsSince(start), 4.0);

  start = std::chrono::steady_clock::now();
  // HttpGetDiscard tells whether a response arrived at all: a 404 counts, a silent server does
  // not.
  EXPECT_FALSE(HttpGetDiscard(client, Url("/silent"), 1));
  EXPECT_LT(SecondsSince(start), 4.0);
  EXPECT_TRUE(HttpGetDiscard(client, Url("/big"), 10));
  EXPECT_TRUE(HttpGetDiscard(client, Url("/missing"), 10));  // any response counts
}

TEST_F(HttpClientTest, BrokenRepliesAreServerErrorsAndUnreachableOnesSocketErrors) {
  struct Case {
    std::string url;
    HttpOutcome outcome;
  };
  // Replies cut short or empty count as server errors; a refused connection, an ftp or file
  // address and a URL holding a NUL byte give SocketError. The length 19 keeps the NUL and the x
  // after it in the string.
  const Case cases[] = {
      {Url("/truncated"), HttpOutcome::ServerError},
      {Url("/empty-reply"), HttpOutcome::ServerError},
      {"http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/",
       HttpOutcome::SocketError},
      {"ftp://127.0.0.1/file", HttpOutcome::SocketError},
      {"file:///etc/passwd", HttpOutcome::SocketError},
      {std::string("http://127.0.0.1/\0x", 19), HttpOutcome::SocketError},
  };
  HttpClient client;
  for (const Case& c : cases) {
    const HttpReply reply = DownloadGet(client, c.url);
    EXPECT_EQ(reply.Outcome, c.outcome) << c.url;
    // Every failure carries some error text.
    EXPECT_FALSE(reply.ErrorText.empty()) << c.url;
  }
}

TEST_F(HttpClientTest, BodiesOverTheLimitFailAndDiscardedBodiesAreNotKept) {
  HttpClient client;
  HttpRequest request;
  request.Url = Url("/big");
  // The /big body, 256 KiB as the progress test shows, exceeds 1000 bytes, so the read stops with
  // ServerError.
  request.MaxBodyBytes = 1000;
  const HttpReply tooLarge = client.Perform(request);
  EXPECT_EQ(tooLarge.Outcome, HttpOutcome::ServerError);
  EXPECT_EQ(tooLarge.ErrorText, "The reply is too large");

  // At 1 MiB the body fits; with KeepBody false it is read through but none of it is stored.
  request.MaxBodyBytes = size_t{1} << 20;
  request.KeepBody = false;
  const HttpReply dropped = client.Perform(request);
  EXPECT_EQ(dropped.Outcome, HttpOutcome::Completed);
  EXPECT_TRUE(dropped.Body.empty());
}

TEST_F(HttpClientTest, ProgressClimbsToOneHundred) {
  std::vector<int> seen;
  HttpClient client;
  const HttpReply reply =
      DownloadGet(client, Url("/big"), [&](int percent) { seen.push_back(percent); });
  EXPECT_EQ(reply.Body.size(), 256u * 1024u);
  ASSERT_GT(seen.size(), 2u);
  EXPECT_EQ(seen.back(), 100);
  // Each report must be strictly above the one before, so a percentage is not reported twice, and
  // the last must be 100.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

// "https:" goes through OpenSSL with the peer verified: against a CA of the test's own, with
// the host name checked.
TEST(HttpClientTls, HttpsIsFetchedAndVerified) {
  testing_support::ScratchFolder folder;
  const std::string ca = folder.File("ca.pem"), key = folder.File("server.key"),
                    cert = folder.File("server.pem"), conf = folder.File("ext.cnf");
  testing_support::WriteFile(conf, "subjectAltName=IP:127.0.0.1\n");
  const std::string dir = folder.path();
  const std::string commands =
      "cd '" + dir +
      "' && (openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
      "-subj /CN=TestCA && openssl req -newkey rsa:2048 -nodes -keyout server.key -out "
      "server.csr -subj /CN=127.0.0.1 && openssl x509 -req -in server.csr -CA ca.pem -CAkey "
      "ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf)";
  // Without the openssl command the test is skipped rather than failed; the commands' output is
  // thrown away.
  if (std::system((commands + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "the openssl command is missing";
  LoopbackHttpServer server({"--tls", cert, key});
  ASSERT_TRUE(server.Running());

  HttpClient client;
  EXPECT_EQ(DownloadGet(client, server.Url("/ok", "https")).Outcome, HttpOutcome::SocketError)
      << "a certificate from an unknown CA is refused";
  // From here the client trusts the generated CA.
  client.SetCaFile(ca);
  const HttpReply reply = DownloadGet(client, server.Url("/ok", "https"));
  EXPECT_EQ(reply.Outcome, HttpOutcome::Completed) << reply.ErrorText;
  EXPECT_EQ(reply.Body, "hello world");
  // A redirection over https is followed as well.
  EXPECT_EQ(VerifyLinkGet(client, server.Url("/moved", "https")).Code, 200);
  const std::string byName = "https://localhost:" + std::to_string(server.Port()) + "/ok";
  EXPECT_EQ(DownloadGet(client, byName).Outcome, HttpOutcome::SocketError)
      << "the certificate names 127.0.0.1 only";
}

}  // namespace
}  // namespace tess
