/*
 * Tests the url command. resolve joins a relative reference to a base, and an absolute reference
 * such as mailto: comes back as it is, even with an empty base. Wrong argument counts and the
 * fetch form shown exit 64 with nothing on standard output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_result.h"

namespace tess {
namespace {

TEST(UrlCommandTest, ResolvesAndRejectsWrongUsage) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"resolve", "http://h/dir/page.htm", "../img/a.gif"}, 0, "http://h/img/a.gif\n"},
      {{"resolve", "", "mailto:a@b"}, 0, "mailto:a@b\n"},
      {{"resolve", "http://h/"}, 64, ""},
      {{"fetch", "http://h/", "x"}, 64, ""},
      {{}, 64, ""},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand("url", c.args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.out, c.out);
    // Standard error is empty exactly when the command succeeds.
    EXPECT_EQ(result.err.empty(), c.code == 0);
  }
}

}  // namespace
}  // namespace tess
