/*
 * Keeps one scratch home per test process in a function-static string: PrepareScratchHome makes it
 * under /tmp and has it removed at exit, and ResetScratchHome empties it between cases except for
 * its runtime folder. Both then point HOME, TESSALINE_HOME and the XDG variables into it and
 * recompute the program's folders, so every setting, the program folder and the documents stay
 * inside it.
 */
#include "gui/gui_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/folders.h"

namespace tess::gui::test {

namespace {

std::string& Home() {
  static std::string home;
  return home;
}

void PointFoldersAt(const std::string& home) {
  // The final argument 1 overwrites a variable that is already set. ComputeFolders has to come
  // after these calls, because it reads the new values.
  setenv("HOME", home.c_str(), 1);
  setenv("TESSALINE_HOME", (home + "app").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "runtime").c_str(), 1);
  std::filesystem::create_directories(home + "runtime");
  // Limits the runtime folder to its owner (read, write and execute), the permissions an XDG
  // runtime folder is given.
  std::filesystem::permissions(home + "runtime", std::filesystem::perms::owner_all);
  ComputeFolders();
}

}  // namespace

void PrepareScratchHome() {
  char pattern[] = "/tmp/tessaline-gui-XXXXXX";
  Home() = std::string(mkdtemp(pattern)) + "/";
  PointFoldersAt(Home());
  std::atexit([] { std::filesystem::remove_all(Home()); });
}

void ResetScratchHome() {
  // The runtime folder is skipped, so it keeps the permissions it was given when it was created.
  for (const auto& entry : std::filesystem::directory_iterator(Home())) {
    if (entry.path().filename() != "runtime") std::filesystem::remove_all(entry.path());
  }
  PointFoldersAt(Home());
}

std::string ScratchHome() { return Home(); }

std::string WriteScratchFile(const std::string& relativePath, const std::string& text) {
  const std::filesystem::path path = Home() + relativePath;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace tess::gui::test
