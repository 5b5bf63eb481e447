// The program of a command-line test runs in a scratch folder: HOME, the program folder
// ("home/"), the settings ("config/") and the data ("data/") are there, the language files are
// those of the build. Everything is put back after the test.
#pragma once

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {

class ScratchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Set("HOME", scratch_.path());
    environment_.Set("TESSALINE_HOME", scratch_.File("home"));
    environment_.Set("TESSALINE_DATA", TESSALINE_BINARY_DIR "/share/tessaline");
    environment_.Set("XDG_CONFIG_HOME", scratch_.File("config"));
    environment_.Set("XDG_DATA_HOME", scratch_.File("data"));
    ComputeFolders();
    ResetSettingsTrees();
  }
  void TearDown() override {
    environment_.Restore();
    ComputeFolders();
    ResetSettingsTrees();
  }

  testing_support::ScratchFolder scratch_;
  testing_support::EnvironmentGuard environment_;
};

}  // namespace tess
