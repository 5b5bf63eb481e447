/*
 * Checks ImportWebPage and ImportAddressOf, using a loopback HTTP server shared by the whole
 * suite. The server is started once, and each test is skipped if it is not running. Each test
 * begins with a workspace whose project already holds HTML, a text version and one embedded image,
 * so the assertions can tell what an import replaced, cleared or kept. ProgressHost records the
 * addresses and percentages the download window receives, and its ScriptedHost base records
 * message boxes, which shows whether any question was asked.
 */
#include "app/web_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"
#include "util/text_tools.h"
#include "web/web_fetcher.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::LoopbackHttpServer;

// What the download window shows: the address of every request and the bar.
class ProgressHost : public ScriptedHost {
 public:
  void ProgressLine(const std::string& line) override { lines.push_back(line); }
  void ProgressPercent(int percent) override { last_percent = percent; }
  std::vector<std::string> lines;
  // -1 marks that no percentage has been reported yet.
  int last_percent = -1;
};

class WebImportTest : public WorkspaceTest {
 protected:
  // A single server for the suite saves starting one per test; it is released in
  // TearDownTestSuite.
  static void SetUpTestSuite() { server_ = std::make_unique<LoopbackHttpServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    WorkspaceTest::SetUp();
    // When the server failed to start, GTEST_SKIP marks the test skipped.
    if (!server_->Running()) GTEST_SKIP() << "python3 could not start the loopback server";
    // progress_ is the workspace's host, so every download line and message box of the import
    // lands in it.
    workspace_ = std::make_unique<Workspace>(progress_);
    workspace_->Start({});
    // A message already written: the import replaces its HTML, and its text when it can.
    Project& project = workspace_->project();
    project.HtmlSource = "<p>old page</p>";
    project.TextBody = "old text\r\n";
    project.Objects.push_back({"/old/logo.gif", "GIF89a"});
    project.Embed.push_back("/old/logo.gif");
  }
  void TearDown() override {
    workspace_.reset();
    WorkspaceTest::TearDown();
  }
  static std::string Url(const std::string& path) { return server_->Url(path); }

  // An inline static member can be defined inside the class, so no separate out-of-class
  // definition is needed.
  inline static std::unique_ptr<LoopbackHttpServer> server_;
  ProgressHost progress_;
  std::unique_ptr<Workspace> workspace_;
};

// Both addresses must give code 200 and the same project. The HTML keeps its entities, the text is
// regenerated without a question, the old image is replaced by the page's own image, the progress
// lines run from the page to the image, and the project becomes dirty.
TEST_F(WebImportTest, APageBecomesTheHtmlVersionAndItsText) {
  for (const char* path : {"/page", "/page-moved"}) {
    // The fetcher is saved before the import so the test can check afterwards that the import
    // restored the workspace's own fetcher.
    ObjectFetcher* const own_fetcher = workspace_->content().objectFetcher();
    const WebImportResult result = ImportWebPage(*workspace_, Url(path));
    EXPECT_TRUE(result.Imported);
    EXPECT_EQ(result.DownloadCode, 200) << path;
    const Project& project = workspace_->project();
    EXPECT_NE(project.HtmlSource.find("<h1>Caf&eacute;"), std::string::npos) << path;
    // Regenerated without asking: no script, no title, entities decoded.
    EXPECT_EQ(project.TextBody, "Café & thé\r\n\r\nHello world") << path;
    EXPECT_TRUE(progress_.shown.empty());
    // The old image went with the cleared HTML; the page's own came through the same window.
    ASSERT_EQ(project.Objects.size(), 1u) << path;
    EXPECT_EQ(project.Objects[0].name, Url("/ok"));
    EXPECT_EQ(project.Objects[0].bytes, "hello world");
    EXPECT_EQ(project.Embed, std::vector<std::string>{Url("/ok")});
    EXPECT_EQ(progress_.lines.front(), Url(path));
    EXPECT_EQ(progress_.lines.back(), Url("/ok"));
    EXPECT_EQ(workspace_->content().objectFetcher(), own_fetcher);
    EXPECT_TRUE(workspace_->ProjectDirty());
    // The lines are cleared so the second address's first line is checked on its own.
    progress_.lines.clear();
  }
}

// A failed download leaves an empty HTML version (it was cleared first) and the text as it
// was: a page that never came has no text to replace it with.
TEST_F(WebImportTest, AFailedDownloadEmptiesTheHtmlAndKeepsTheText) {
  // Every case still counts as imported and records its address in Url. The codes come back as
  // they are: a 302 is not followed, a 301 pointing to itself stops, and a closed port or a
  // non-HTTP scheme gives kDownloadSocketError.
  struct Case {
    std::string url;
    int code;
  };
  const Case cases[] = {
      {Url("/missing"), 404},
      {Url("/found"), 302},  // not followed
      {Url("/same"), 301},   // a redirection to itself stops
      {"http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/",
       kDownloadSocketError},
      {"ftp://127.0.0.1/page.html", kDownloadSocketError},
  };
  for (const Case& c : cases) {
    // The HTML is restored before each case so that every case has to clear it again.
    workspace_->project().HtmlSource = "<p>old page</p>";
    const WebImportResult result = ImportWebPage(*workspace_, c.url);
    EXPECT_TRUE(result.Imported) << c.url;
    EXPECT_EQ(result.DownloadCode, c.code) << c.url;
    EXPECT_EQ(workspace_->project().HtmlSource, "") << c.url;
    EXPECT_TRUE(workspace_->project().Objects.empty()) << c.url;
    EXPECT_EQ(workspace_->project().TextBody, "old text\r\n") << c.url;
    EXPECT_EQ(workspace_->project().Url, c.url);
  }
}

// onPump runs while the download waits, so the abort lands in the middle of the slow response. The
// result must be kDownloadInterrupted, and the abort flag must be cleared once the import returns.
TEST_F(WebImportTest, InterruptingLeavesAnEmptyHtmlVersion) {
  progress_.onPump = [this] { workspace_->lists().AbortOperation(); };
  const WebImportResult result = ImportWebPage(*workspace_, Url("/slow"));
  EXPECT_EQ(result.DownloadCode, kDownloadInterrupted);
  EXPECT_EQ(workspace_->project().HtmlSource, "");
  EXPECT_EQ(workspace_->project().TextBody, "old text\r\n");
  // The abort request belonged to this download only.
  EXPECT_FALSE(workspace_->lists().OperationAborted());
}

// After ImportAddressOf turns %20 back into a space, a local file is read without any download:
// the code is 0, no progress lines appear, &nbsp; becomes a space and the paragraphs become lines
// separated by a blank line. A bare relative name is refused, and the HTML is left untouched.
TEST_F(WebImportTest, LocalPagesAreReadDirectlyAndOtherLocationsRefused) {
  const std::string page = home_.File("page one.html");
  testing_support::WriteFile(page, "<p>Local&nbsp;page</p><p>second</p>");
  const WebImportResult local =
      ImportWebPage(*workspace_, ImportAddressOf("file://" + ReplaceAll(page, " ", "%20")));
  EXPECT_TRUE(local.Imported);
  EXPECT_FALSE(local.DownloadCode);
  EXPECT_EQ(workspace_->project().TextBody, "Local page\r\n\r\nsecond");
  EXPECT_TRUE(progress_.lines.empty());

  const std::string html = workspace_->project().HtmlSource;
  const WebImportResult refused = ImportWebPage(*workspace_, "page.html");
  EXPECT_FALSE(refused.Imported);
  EXPECT_FALSE(refused.DownloadCode);
  EXPECT_EQ(workspace_->project().HtmlSource, html);
}

// The scheme is matched in any case, and a localhost host or a single slash after "file:" both
// give a plain path. Percent escapes are decoded byte by byte, so %C3%A9 gives é, while escapes
// that are cut short or not hex stay as written. Other schemes, plain paths and the empty string
// pass through unchanged.
TEST(ImportAddressTest, FileAddressesBecomePaths) {
  struct Case {
    const char* address;
    const char* location;
  };
  const Case cases[] = {
      {"file:///home/anne/page.html", "/home/anne/page.html"},
      {"FILE:///home/anne/page.html", "/home/anne/page.html"},
      {"file://localhost/srv/a.htm", "/srv/a.htm"},
      {"file:/srv/a.htm", "/srv/a.htm"},
      {"file:///home/anne/my%20page%C3%A9.html", "/home/anne/my pageé.html"},
      {"file:///a%2", "/a%2"},
      {"file:///a%zz", "/a%zz"},
      {"http://example.com/a%20b.html", "http://example.com/a%20b.html"},
      {"https://example.com/", "https://example.com/"},
      {"/already/a/path", "/already/a/path"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportAddressOf(c.address), c.location) << c.address;
}

}  // namespace
}  // namespace tess
