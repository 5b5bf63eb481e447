// A fixture for tests of TQDB: a scratch folder for containers and a temporary folder of the
// test's own for the working files, so that a test can see what the store leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "support/test_support.h"

namespace qdb_testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TMPDIR");
    had_tmpdir_ = previous != nullptr;
    if (had_tmpdir_) saved_tmpdir_ = previous;
    temp_ = scratch_.File("tmp/");
    std::filesystem::create_directory(temp_);
    ::setenv("TMPDIR", temp_.c_str(), 1);
    tess::ComputeFolders();
  }

  void TearDown() override {
    if (had_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    tess::ComputeFolders();
  }

  std::string Path(const std::string& name) const { return scratch_.File(name); }

  // Names of the files in the working files' folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(temp_)) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  testing_support::ScratchFolder scratch_;
  std::string temp_;

 private:
  bool had_tmpdir_ = false;
  std::string saved_tmpdir_;
};

}  // namespace qdb_testing
