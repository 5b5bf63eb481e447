/*
 * Tests the t2h command, which turns a text file into an HTML page. Output goes to standard
 * output, or to the file named by -o. ScratchProgramTest sets up the program folders so detection
 * uses the build's language files. --mark start:length:style forces a style onto a span of
 * characters, --style takes a page template from a file, and refusals leave a message on standard
 * error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/exit_codes.h"
#include "cli/scratch_program.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// This wrapper surrounds every page body when no style file is given.
const std::string kPageOpen = "<HTML><HEAD></HEAD><BODY BGCOLOR=\"white\">";
const std::string kPageClose = "</BODY></HTML>";

class T2hCommandTest : public ScratchProgramTest {
 protected:
  std::string TextFile(const std::string& bytes) {
    const std::string path = scratch_.File("text.txt");
    WriteFile(path, bytes);
    return path;
  }
};

TEST_F(T2hCommandTest, DetectsWithTheLanguageStoreAndWritesTheFile) {
  const std::string text =
      TextFile("Bonjour à tous\nVisitez www.Exemple.fr\r\nPour vous désabonner, répondez STOP\n");
  const std::string output = scratch_.File("out.html");
  const CommandResult result = RunCommand("t2h", {text, "-o", output});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // The first line is detected as a title (H3). The www address becomes a lower-case http link.
  // The unsubscribe line goes into small print after a rule. LF and CR LF both end as <BR>\r\n.
  EXPECT_EQ(ReadFile(output),
            kPageOpen +
                "<H3>Bonjour à tous<BR>\r\n</H3>Visitez <a href=\"http://www.exemple.fr\">"
                "www.Exemple.fr</a>&nbsp;<BR>\r\n<hr><span style=\"font-size:x-small\">"
                "Pour vous désabonner, répondez STOP<BR>\r\n</span>" +
                kPageClose);
}

TEST_F(T2hCommandTest, MarksCountCharactersAndApplyInOrder) {
  const std::string text = TextFile("élan vital.\nTitle line\n");
  // Positions are 1-based and count characters, so é is one. Marks apply in the order given: 6:5
  // bolds "vital", 1:1 bolds é, and 8:2 with AUCUN then strips "ta" out of the bold, leaving vi
  // and l.
  const CommandResult result =
      RunCommand("t2h", {text, "--mark", "6:5:highlight", "--mark", "1:1:Signature", "--mark",
                         "13:5:none", "--mark", "8:2:AUCUN"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The title is not on line 0, so "Title line" stays plain; "none" on it changes nothing.
  EXPECT_EQ(result.out,
            kPageOpen + "<B>é</B>lan <B>vi</B>ta<B>l</B>.<BR>\r\nTitle line<BR>\r\n" + kPageClose);
}

TEST_F(T2hCommandTest, NoneCutsADetectedStyle) {
  // Without the mark the whole line would be an H3 title. Marking characters 1 to 5 as none leaves
  // "Title" plain, and the H3 opens after it.
  const CommandResult result = RunCommand("t2h", {TextFile("Title line\n"), "--mark", "1:5:none"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, kPageOpen + "Title<H3> line<BR>\r\n</H3>" + kPageClose);
}

TEST_F(T2hCommandTest, UsesTheStyleFile) {
  const std::string style = scratch_.File("mine.sty");
  // The style file has [$page] and [$line] sections, with ~~ marking where content goes. Each line
  // is wrapped in <p>, followed by its own CR LF and the template's.
  WriteFile(style, "[$page]\r\n<html><body>~~</body></html>\r\n[$line]<p>~~</p>\r\n");
  const CommandResult result = RunCommand("t2h", {TextFile("a.\nb"), "--style", style});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "<html><body><p>a.</p>\r\n\r\n<p>b</p>\r\n\r\n</body></html>\r\n");
}

TEST_F(T2hCommandTest, RefusesBadArgumentsAndMissingFiles) {
  const std::string text = TextFile("abc\n");
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // Refused marks include start 0, length 0, a non-numeric length and a missing style. So are the
  // section name "$page", the unknown "bold", and 4:3, which ends at character 6 of a 5-character
  // text. Two input files or an unknown option are usage errors too; unreadable inputs and outputs
  // give kExitFailed.
  const Case cases[] = {
      {{}, kExitUsage},
      {{text, "--mark"}, kExitUsage},
      {{text, "--mark", "0:1:title"}, kExitUsage},
      {{text, "--mark", "1:0:title"}, kExitUsage},
      {{text, "--mark", "1:x:title"}, kExitUsage},
      {{text, "--mark", "1:1"}, kExitUsage},
      {{text, "--mark", "1:1:$page"}, kExitUsage},
      {{text, "--mark", "1:1:bold"}, kExitUsage},
      {{text, "--mark", "4:3:title"}, kExitUsage},  // past the end of the text
      {{text, "--colour", "red"}, kExitUsage},
      {{text, text}, kExitUsage},
      {{scratch_.File("none.txt")}, kExitFailed},
      {{text, "--style", scratch_.File("none.sty")}, kExitFailed},
      {{text, "-o", scratch_.File("no/such/folder/out.html")}, kExitFailed},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand("t2h", c.args);
    EXPECT_EQ(result.code, c.code) << testing::PrintToString(c.args);
    EXPECT_FALSE(result.err.empty()) << testing::PrintToString(c.args);
  }
  // "abc\n" holds five characters once its LF became CR LF: a mark may end on the LF.
  EXPECT_EQ(RunCommand("t2h", {text, "--mark", "3:3:title"}).code, kExitDone);
}

}  // namespace
}  // namespace tess
