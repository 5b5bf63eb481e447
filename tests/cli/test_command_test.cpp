#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

// Runs the test command on a project that uses the simulator server. A valid --to address sends
// and exits 0, a malformed one exits 1, a missing project 2, and no --to 64. The environment is
// set and put back inside the test itself rather than by ScratchProgramTest.
TEST(TestCommandTest, SendsThroughTheSimulatorAndRefusesBadAddresses) {
  testing_support::ScratchFolder scratch;
  testing_support::EnvironmentGuard environment;
  environment.Set("TESSALINE_HOME", scratch.File("home"));
  environment.Set("XDG_CONFIG_HOME", scratch.File("config"));
  ComputeFolders();
  ResetSettingsTrees();
  const std::string project = scratch.File("p.mlg");
  ASSERT_EQ(RunCommand("project", {"new", project, "--subject", "Hello", "--smtp", "simul",
                                   "--smtp-sender", "bounce@example.org"})
                .code,
            0);

  const CommandResult sent = RunCommand("test", {project, "--to", "anne@example.org"});
  EXPECT_EQ(sent.code, 0) << sent.err;
  EXPECT_NE(sent.out.find("anne@example.org"), std::string::npos) << sent.out;
  EXPECT_EQ(RunCommand("test", {project, "--to", "not an address"}).code, 1);
  EXPECT_EQ(RunCommand("test", {scratch.File("none.mlg"), "--to", "a@b.org"}).code, 2);
  EXPECT_EQ(RunCommand("test", {project}).code, 64);

  // Restoring the environment alone is not enough: folders and settings trees were computed from
  // it, so both are recomputed for later tests.
  environment.Restore();
  ComputeFolders();
  ResetSettingsTrees();
}

}  // namespace
}  // namespace tess
