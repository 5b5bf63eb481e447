/*
 * Checks two small pieces of start-up state: TFlagByte, a byte of on/off bits addressed by index,
 * and ClassifyStartArgument, which sorts the first command-line argument into none, project or
 * batch file and gives its path resolved against the application folder.
 */
#include "app/main_state.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

TEST(FlagByteTest, SetsAndReadsBitsInRangeOnly) {
  TFlagByte state;
  state.Set(msSending, true);
  state.Set(msTestSession, true);
  EXPECT_TRUE(state.Has(msSending));
  EXPECT_TRUE(state.Has(msTestSession));
  EXPECT_FALSE(state.Has(msPaused));
  // Clearing msSending leaves 0b0100'0000, so msSending is bit 3 and msTestSession is bit 6.
  EXPECT_EQ(state.bits(), 0b0100'1000);
  state.Set(msSending, false);
  EXPECT_EQ(state.bits(), 0b0100'0000);

  // Indices outside 0 to 7 are ignored by Set, and Has reports them as unset, so the byte keeps
  // its value.
  state.Set(8, true);
  state.Set(-1, true);
  EXPECT_EQ(state.bits(), 0b0100'0000);
  EXPECT_FALSE(state.Has(8));
  EXPECT_FALSE(state.Has(-1));

  TFlagByte options(kDefaultSetupOptions);
  EXPECT_FALSE(options.Has(soAutoSave));
  EXPECT_TRUE(options.Has(soSignature));
  EXPECT_TRUE(options.Has(soTazuCopy));
  EXPECT_FALSE(options.Has(soEightBit));
}

TEST(StartArgumentTest, ExtensionInAnyCaseDecidesAndPathsFollowTheAppFolder) {
  testing_support::ScratchFolder app;
  struct Case {
    std::vector<std::string> args;
    StartArgument::Kind kind;
    std::string path;
  };
  // Only the first argument counts, and an empty one counts as none. The .mlg ending decides in
  // any case of letters, while "archive.mlg.bak" or a bare name is a batch file. A path that is
  // already absolute, such as app.File(...), is kept as it is, and a relative one is joined to the
  // application folder.
  const Case cases[] = {
      {{}, StartArgument::kNone, ""},
      {{""}, StartArgument::kNone, ""},
      {{"june.mlg"}, StartArgument::kProject, app.File("june.mlg")},
      {{"Projects/JUNE.MLG", "ignored"}, StartArgument::kProject, app.File("Projects/JUNE.MLG")},
      {{app.File("run/B.SBB")}, StartArgument::kBatchFile, app.File("run/B.SBB")},
      {{"nightly"}, StartArgument::kBatchFile, app.File("nightly")},
      {{"archive.mlg.bak"}, StartArgument::kBatchFile, app.File("archive.mlg.bak")},
  };
  for (const Case& c : cases) {
    StartArgument got = ClassifyStartArgument(c.args, app.path());
    EXPECT_EQ(got.kind, c.kind) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(got.path, c.path) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

}  // namespace
}  // namespace tess
