#include "cli/url_command.h"

#include <sstream>

#include <gtest/gtest.h>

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
    std::ostringstream out, err;
    EXPECT_EQ(RunUrlCommand(c.args, out, err), c.code);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str().empty(), c.code == 0);
  }
}

}  // namespace
}  // namespace tess
