/*
 * Tests "html tokens FILE", which prints one tab-separated line per HTML token: the kind, a tag
 * name or UNKNOWN, the raw token text with control characters and backslashes escaped, then for
 * tags one name=value column per attribute. Exit codes are the named constants from
 * cli/exit_codes.h.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/exit_codes.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

CommandResult Html(const std::vector<std::string>& args) { return RunCommand("html", args); }

TEST(HtmlCommandTest, TokensPrintsOneEscapedLinePerToken) {
  ScratchFolder scratch;
  const std::string page = scratch.File("page.html");
  // The page mixes a doctype, a tag split by CRLF with a tab in a double-quoted value and a
  // backslash in a single-quoted one, an entity, a style block, and an unknown tag.
  WriteFile(page,
            "<!DOCTYPE html>\n<a\r\nhref=\"x\ty\" title='a\\b'>Caf&eacute;</a>"
            "<style>p {}</style><foo bar=1>\n");
  CommandResult got = Html({"tokens", page});
  EXPECT_EQ(got.code, kExitDone);
  EXPECT_EQ(got.err, "");
  // The doctype comes out as a Comment with text "!", attribute columns lose their quotes, the
  // entity is decoded in the Text token, and the style content is its own Style token.
  EXPECT_EQ(got.out,
            "Comment\tUNKNOWN\t!\n"
            "Tag\tA\ta\\r\\nhref=\"x\\ty\" title='a\\\\b'\thref=x y\ttitle=a\\\\b\n"
            "Text\tUNKNOWN\tCafé\n"
            "EndTag\tA\t/a\n"
            "Tag\tSTYLE\tstyle\n"
            "Style\tUNKNOWN\tp {}\n"
            "EndTag\tSTYLE\t/style\n"
            "Tag\tUNKNOWN\tfoo bar=1\n");

  // An empty file prints nothing and still ends with kExitDone.
  WriteFile(page, "");
  got = Html({"tokens", page});
  EXPECT_EQ(got.code, kExitDone);
  EXPECT_EQ(got.out, "");
}

TEST(HtmlCommandTest, MissingFilesAndBadUsage) {
  ScratchFolder scratch;
  CommandResult missing = Html({"tokens", scratch.File("none.html")});
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos);
  // A folder given as FILE also fails.
  EXPECT_EQ(Html({"tokens", scratch.path()}).code, kExitFailed);

  // Each usage error, the misspelt "token" included, prints nothing on stdout and names "html
  // tokens FILE" on stderr.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"tokens"}, {"tokens", "a", "b"}, {"token", "a"}}) {
    CommandResult got = Html(args);
    EXPECT_EQ(got.code, kExitUsage) << args.size();
    EXPECT_NE(got.err.find("html tokens FILE"), std::string::npos);
    EXPECT_EQ(got.out, "");
  }
}

}  // namespace
}  // namespace tess
