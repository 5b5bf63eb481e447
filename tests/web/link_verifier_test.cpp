/*
 * Tests three parts. CollectLinks pulls the link targets of a and area tags and resolves them
 * against a base. StatusClassKey maps an HTTP code to a text key. LinkVerifier first collects a
 * page's links, then checks each one through an HttpClient against a loopback server. Every
 * message the verifier produces goes through a text lookup and a line sink. The fixture supplies
 * KeyText and a vector as these, so each expected line is spelled out as keys. The client's pump
 * callback runs while a request is under way, which lets a test stop a run or try to re-enter it
 * in mid-request.
 */
#include "web/link_verifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"

namespace tess {
namespace {

using Lines = std::vector<std::string>;

// Every text is its key in angle brackets, so the lines show which key each one used.
std::string KeyText(std::string_view key) { return "<" + std::string(key) + ">"; }

TEST(CollectLinksTest, TakesEveryLinkTargetOfATagsAndAreaTagsResolvedForDisplay) {
  struct Case {
    const char* name;
    std::string html;
    std::string base;
    Lines links;
  };
  // Each case isolates one rule. Only a and area tags count, while link and img do not. Duplicates
  // are kept. An anchor without href gives an empty target. A cid: prefix is dropped. Relative
  // targets become absolute only against a web base. A BASE tag affects only the links after it.
  // Entities are decoded.
  const Case cases[] = {
      {"no link", "<p>text</p><img src=\"a.gif\">", "", {}},
      {"anchors without href give empty targets",
       "<a name=\"top\">x</a><A NAME=\"end\"></A>",
       "",
       {"", ""}},
      {"end tags, other tags and duplicates",
       "<a href=\"http://h/x\">1</a><link href=\"s.css\"><area href=\"http://h/x\"></a>",
       "",
       {"http://h/x", "http://h/x"}},
      {"mailto, javascript and # kept; cid: stripped",
       "<a href=\"mailto:a@b.c\"><a href=\"javascript:go()\"><a href=\"#top\"><a "
       "href=\"cid:logo\">",
       "/home/u/",
       {"mailto:a@b.c", "javascript:go()", "#top", "logo"}},
      {"relative link of a local page stays relative",
       "<a href=\"next.html\">",
       "/home/u/site/",
       {"next.html"}},
      {"relative link of a web page becomes absolute",
       "<a href=\"next.html\"><a href=\"/root.html\">",
       "http://example.org/dir/",
       {"http://example.org/dir/next.html", "http://example.org/root.html"}},
      {"a BASE tag sets the base of the links after it",
       "<a href=\"a.html\"><base href=\"http://example.org/d/page.html\"><a href=\"b.html\">",
       "/home/u/",
       {"a.html", "http://example.org/d/b.html"}},
      {"entities in href decoded", "<a href=\"http://h/?a=1&amp;b=2\">", "", {"http://h/?a=1&b=2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectLinks(c.html, c.base), c.links) << c.name;
  }
}

// Codes are classed by their hundreds. 100 to 199, zero, negative codes and anything from 600 up
// all fall into the unknown class.
TEST(StatusClassKeyTest, ClassifiesByHundreds) {
  const std::pair<int, std::string_view> cases[] = {
      {200, "qsHttpOk"},          {299, "qsHttpOk"},           {301, "qsHttpRedirection"},
      {404, "qsHttpClientError"}, {500, "qsHttpServerError"},  {599, "qsHttpServerError"},
      {0, "qsHttpUnknownError"},  {100, "qsHttpUnknownError"}, {600, "qsHttpUnknownError"},
      {-1, "qsHttpUnknownError"}, {199, "qsHttpUnknownError"}, {1000, "qsHttpUnknownError"},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(StatusClassKey(code), key) << code;
}

class LinkVerifierTest : public testing_support::LoopbackHttpTest {
 protected:
  // The sink appends every reported line to lines, so tests compare the whole output in order. The
  // client and lines members are declared before verifier, so they already exist when it is built.
  LinkVerifierTest()
      : verifier(client, KeyText, [this](const std::string& l) { lines.push_back(l); }) {}

  // A page linking to the given addresses.
  static std::string Page(const Lines& targets) {
    std::string html = "<html><body>";
    for (const std::string& target : targets) html += "<a href=\"" + target + "\">x</a>\n";
    return html + "</body></html>";
  }
  // Expected text of the line announcing that a link is being checked.
  static std::string Checking(const std::string& link) { return "<qsVerifyLink>" + link; }
  static std::string Result(int code, const std::string& key) {
    // Expected text of a result line: the numeric code in brackets, then the class key in angle
    // brackets.
    return "<qsVerifyResult>[" + std::to_string(code) + "] <" + key + ">";
  }

  HttpClient client;
  Lines lines;
  LinkVerifier verifier;
};

TEST_F(LinkVerifierTest, CountLinesForNoneOneAndSeveralLinks) {
  // With no link, Collect returns false and reports the no-link key.
  EXPECT_FALSE(verifier.Collect("<p>nothing</p>", ""));
  EXPECT_EQ(lines, Lines{"<qsNoLinkToVerify>"});
  EXPECT_EQ(verifier.Verify().Checked, 0);  // "Vérifier" is disabled: no run, no line
  EXPECT_EQ(lines.size(), 1u);

  lines.clear();
  EXPECT_TRUE(verifier.Collect(Page({"http://h/"}), ""));
  // One link gets the singular count key with no number; three links get the plural key prefixed
  // by "3".
  EXPECT_EQ(lines, (Lines{"<qsVerifyLinkCount>", "<qsClickToVerify>"}));

  lines.clear();
  EXPECT_TRUE(verifier.Collect(Page({"a", "b", "c"}), ""));
  EXPECT_EQ(lines, (Lines{"3 <qsVerifyLinksCount>", "<qsClickToVerify>"}));
  EXPECT_EQ(verifier.Links().size(), 3u);  // collecting again replaced the list
}

TEST_F(LinkVerifierTest, ReportsTheStatusOfEveryLinkInOrder) {
  // Nothing listens on this port, so the connection is refused.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/";
  const Lines targets = {
      Url("/ok"),         Url("/moved"),      Url("/found"),  Url("/missing"), Url("/error"),
      Url("/status/304"), Url("/status/600"), "mailto:a@b.c", refused,         "",
      "relative.html"};
  // The base is a local folder, so "relative.html" stays relative and cannot be fetched. The
  // trailing anchor adds an empty twelfth target.
  ASSERT_TRUE(verifier.Collect(Page(targets) + "<a name=\"top\">", "/home/u/site/"));
  lines.clear();
  const LinkRunSummary summary = verifier.Verify();

  // Targets that cannot be fetched (mailto, a refused connection, an empty or relative target) are
  // all reported as 404 client errors.
  const Lines expected = {
      Checking(Url("/ok")),
      Result(200, "qsHttpOk"),
      Checking(Url("/moved")),
      Result(200, "qsHttpOk"),  // redirections followed
      Checking(Url("/found")),
      Result(200, "qsHttpOk"),
      Checking(Url("/missing")),
      Result(404, "qsHttpClientError"),
      Checking(Url("/error")),
      Result(500, "qsHttpServerError"),
      Checking(Url("/status/304")),
      Result(304, "qsHttpRedirection"),
      Checking(Url("/status/600")),
      Result(600, "qsHttpUnknownError"),
      Checking("mailto:a@b.c"),
      Result(404, "qsHttpClientError"),
      Checking(refused),
      Result(404, "qsHttpClientError"),
      Checking(""),
      Result(404, "qsHttpClientError"),
      Checking("relative.html"),
      Result(404, "qsHttpClientError"),  // local page: stays relative
      Checking(""),
      Result(404, "qsHttpClientError"),  // the anchor
      "<qsVerifyterminate>",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(summary.Checked, 12);
  // Only the three links ending at 200 succeed. The other 12 - 3 = 9 count as failed, including
  // 304 and 600.
  EXPECT_EQ(summary.Failed, 9);
  EXPECT_FALSE(summary.Stopped);
  EXPECT_FALSE(verifier.Verifying());
}

TEST_F(LinkVerifierTest, RelativeLinkOfAWebPageIsFetchedAtItsAbsoluteAddress) {
  // The base is a web address, so "../ok" resolved against /dir/ is fetched as /ok.
  ASSERT_TRUE(verifier.Collect(Page({"../ok"}), Url("/dir/")));
  lines.clear();
  verifier.Verify();
  EXPECT_EQ(lines, (Lines{Checking(Url("/ok")), Result(200, "qsHttpOk"), "<qsVerifyterminate>"}));
}

TEST_F(LinkVerifierTest, ASecondRunAppendsTheSameLinesAgain) {
  ASSERT_TRUE(verifier.Collect(Page({Url("/ok")}), ""));
  verifier.Stop();  // between runs: the next run still goes
  lines.clear();
  verifier.Verify();
  // A finished run keeps the collected links, so a second Verify checks them again and appends the
  // same three lines.
  verifier.Verify();
  const Lines once = {Checking(Url("/ok")), Result(200, "qsHttpOk"), "<qsVerifyterminate>"};
  Lines twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(lines, twice);
}

TEST_F(LinkVerifierTest, StopDuringARequestEndsItAndTheRun) {
  ASSERT_TRUE(verifier.Collect(Page({Url("/ok"), Url("/silent"), Url("/ok")}), ""));
  lines.clear();
  int pumps = 0;
  bool reentered = false;
  client.SetPump([&] {
    // The hook acts only while /silent, which never answers, is the request in progress.
    if (lines.back() != Checking(Url("/silent"))) return;
    // While a run is under way, "Vérifier" and collecting again are refused.
    reentered = verifier.CanVerify() || verifier.Verify().Checked != 0 ||
                verifier.Collect("<a href=\"x\">", "");
    if (++pumps == 3) verifier.Stop();  // "Quitter"
  });
  const auto start = std::chrono::steady_clock::now();
  const LinkRunSummary summary = verifier.Verify();
  // The time bound shows that Stop ends the hung request rather than waiting for it to give up on
  // its own.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // The stopped link gets no result line and the third link is never checked, yet the closing line
  // is still reported.
  EXPECT_EQ(lines, (Lines{Checking(Url("/ok")), Result(200, "qsHttpOk"), Checking(Url("/silent")),
                          "<qsVerifyterminate>"}));
  EXPECT_FALSE(reentered);
  // The Collect attempted during the run was refused, so the three collected links remain.
  EXPECT_EQ(verifier.Links().size(), 3u);
  EXPECT_TRUE(summary.Stopped);
  // Only the first link finished, so Checked is 1 although a second request had started.
  EXPECT_EQ(summary.Checked, 1);
  EXPECT_FALSE(verifier.Verifying());
  EXPECT_TRUE(verifier.CanVerify());
}

}  // namespace
}  // namespace tess
