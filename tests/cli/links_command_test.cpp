/*
 * Tests the links command, which takes an HTML file or a project, checks each link of the page
 * against a loopback HTTP server, and prints a French report: the count, then a "Vérification de"
 * and a "Résultat" line per link, then a closing line. SetUp skips every test when the python3
 * server is not running. Exit 1 means a link failed and 0 that all answered or there were none.
 * Exit 2 means the input could not be read, and 64 a usage error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::LoopbackHttpServer;
using testing_support::WriteFile;

// Splits on '\n' and drops the separators; a trailing newline adds no empty line, but empty lines
// in the middle are kept. Example: "a\n\nb\n" gives {"a", "", "b"}, and "" gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class LinksCommandTest : public ScratchProgramTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    if (!server_.Running()) GTEST_SKIP() << "python3 could not start the loopback server";
  }
  // An HTML file in the scratch folder.
  std::string Page(const std::string& name, const std::string& body) {
    // Wraps body in html and body tags and returns the file's path.
    const std::string file = scratch_.File(name);
    WriteFile(file, "<html><body>" + body + "</body></html>");
    return file;
  }

  LoopbackHttpServer server_;
};

TEST_F(LinksCommandTest, HtmlFilePrintsTheReportInTheLanguageOfTheSettings) {
  // Three links: one answering, one missing, and a relative next.html.
  const std::string page =
      Page("page.html", "<a href=\"" + server_.Url("/ok") + "\">ok</a>" + "<a href=\"" +
                            server_.Url("/missing") + "\">gone</a><a href=\"next.html\">next</a>");
  const CommandResult result = RunCommand("links", {page});
  // The 404s make the exit 1.
  EXPECT_EQ(result.code, 1) << result.err;  // a link failed
  const std::vector<std::string> expected = {
      "3 liens à vérifier.",
      "Cliquez sur Vérifier pour tester les liens.",
      "Vérification de " + server_.Url("/ok"),
      "Résultat : [200] Lien valide",
      "Vérification de " + server_.Url("/missing"),
      "Résultat : [404] Page introuvable ou accès refusé",
      "Vérification de next.html",  // a page read from disk keeps its relative links
      "Résultat : [404] Page introuvable ou accès refusé",
      "Vérification terminée.",
  };
  EXPECT_EQ(SplitLines(result.out), expected) << result.out;
}

TEST_F(LinksCommandTest, ExitZeroWhenEveryLinkAnswersOrThereIsNone) {
  // A single area link to /moved is reported as [200], so the redirect is followed, and exit is 0.
  const std::string good = Page("good.html", "<area href=\"" + server_.Url("/moved") + "\">");
  const CommandResult answered = RunCommand("links", {good});
  EXPECT_EQ(answered.code, 0) << answered.out << answered.err;
  EXPECT_NE(answered.out.find("[200]"), std::string::npos) << answered.out;

  const CommandResult none = RunCommand("links", {Page("none.html", "<p>rien</p>")});
  EXPECT_EQ(none.code, 0) << none.err;
  // A page without links prints only this one line.
  EXPECT_EQ(none.out, "Cette page ne contient aucun lien.\n");
}

TEST_F(LinksCommandTest, ProjectChecksTheLinksOfItsHtmlVersion) {
  // Besides the /error link, an anchor with only a name counts as a second link with an empty
  // address.
  const std::string page =
      Page("letter.html", "<a href=\"" + server_.Url("/error") + "\">x</a><a name=\"top\"></a>");
  const std::string project = scratch_.File("p.mlg");
  const CommandResult made = RunCommand("project", {"new", project, "--html", page});
  ASSERT_EQ(made.code, 0) << made.err;

  const CommandResult result = RunCommand("links", {project});
  EXPECT_EQ(result.code, 1) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  // Count line, instruction line, two pairs of lines, closing line.
  ASSERT_EQ(lines.size(), 7u) << result.out;
  EXPECT_EQ(lines[0], "2 liens à vérifier.");
  EXPECT_EQ(lines[2], "Vérification de " + server_.Url("/error"));
  EXPECT_EQ(lines[3], "Résultat : [500] Erreur du serveur");
  EXPECT_EQ(lines[4], "Vérification de ");
  EXPECT_EQ(lines[5], "Résultat : [404] Page introuvable ou accès refusé");
}

TEST_F(LinksCommandTest, UsageAndUnreadableInput) {
  EXPECT_EQ(RunCommand("links", {}).code, 64);
  EXPECT_EQ(RunCommand("links", {"a.html", "b.html"}).code, 64);
  EXPECT_EQ(RunCommand("links", {"--all"}).code, 64);

  // A missing file exits 2 and names the file on stderr.
  const CommandResult missing = RunCommand("links", {scratch_.File("nowhere.html")});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("nowhere.html"), std::string::npos);

  // Not a project file, although named like one.
  WriteFile(scratch_.File("broken.mlg"), "not a project");
  // The .mlg name alone does not make the file usable: it still exits 2.
  EXPECT_EQ(RunCommand("links", {scratch_.File("broken.mlg")}).code, 2);
}

}  // namespace
}  // namespace tess
