// A Workspace in a scratch program folder, with a Host that records every message box.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {

using testing_support::ScratchFolder;

// Records every message box and answers with the queued results (OK when none is queued).
class ScriptedHost : public Host {
 public:
  struct Shown {
    std::string text, title;
    int buttons;
  };
  int ShowMessage(const std::string& text, const std::string& title, int buttons,
                  bool* noMore) override {
    shown.push_back({text, title, buttons});
    if (noMore) *noMore = false;
    if (answers.empty()) return mrOk;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowNotice(const std::string&, const std::string&) override {}
  void HideNotice() override {}
  void Pump() override {
    if (onPump) onPump();
  }

  std::vector<Shown> shown;
  std::deque<int> answers;
  // What the window's events do during long work: a session's buttons, typically.
  std::function<void()> onPump;
};

// A program folder, settings and the language files of the build, all in a scratch folder.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Set("TESSALINE_HOME", home_.path());
    environment_.Set("TESSALINE_DATA", TESSALINE_BINARY_DIR "/share/tessaline");
    environment_.Set("XDG_CONFIG_HOME", home_.File("config"));
    environment_.Set("XDG_DATA_HOME", home_.File("data"));
    environment_.Set("HOME", home_.path());
    ComputeFolders();
    ResetSettingsTrees();
  }
  void TearDown() override {
    environment_.Restore();
    ComputeFolders();
    ResetSettingsTrees();
  }

  std::unique_ptr<Workspace> Started(const std::vector<std::string>& args = {}) {
    auto workspace = std::make_unique<Workspace>(host_);
    workspace->Start(args);
    return workspace;
  }

  // A saved project whose subject is subject.
  std::string SavedProject(const std::string& name, const std::string& subject) {
    auto workspace = Started();
    workspace->header().Subject = subject;
    const std::string file = home_.File(name);
    EXPECT_TRUE(workspace->SaveProjectAs(file));
    return file;
  }

  ScratchFolder home_;
  testing_support::EnvironmentGuard environment_;
  ScriptedHost host_;
};

}  // namespace tess
