/*
 * Tests two helpers. ParseMimeTypes reads a mime.types-style table, and ContentTypeOfExtension
 * looks up a type by file extension. OpenWithDesktop is also checked: it must hand a path to
 * whichever xdg-open is found first on PATH. A fake xdg-open script, placed ahead of the real one,
 * records its first argument so the test can read it back.
 */
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/content_types.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

TEST(ContentTypesTest, MimeTypesTable) {
  // Comment lines are skipped, extensions are stored in lower case (JPE becomes jpe), and a type
  // with no extensions adds nothing. That leaves 3 entries: jpeg, jpg and jpe.
  ContentTypeTable table = ParseMimeTypes(
      "# comment jpg\n"
      "image/jpeg\t\tjpeg jpg JPE\n"
      "image/x-other\tjpg\n"
      "application/x-empty\n");
  EXPECT_EQ(table.at("jpg"), "image/jpeg");  // the first line wins
  EXPECT_EQ(table.at("jpe"), "image/jpeg");
  EXPECT_EQ(table.count("comment"), 0u);
  EXPECT_EQ(table.size(), 3u);
}

TEST(ContentTypesTest, ExtensionLookup) {
  // A leading dot is dropped and case is ignored. An unknown extension, an empty string and a lone
  // "." all give an empty type.
  EXPECT_EQ(ContentTypeOfExtension(".PNG"), "image/png");
  EXPECT_EQ(ContentTypeOfExtension("gif"), "image/gif");
  EXPECT_EQ(ContentTypeOfExtension(".no-such-extension"), "");
  EXPECT_EQ(ContentTypeOfExtension(""), "");
  EXPECT_EQ(ContentTypeOfExtension("."), "");
}

TEST(DesktopTest, HandsThePathToXdgOpen) {
  ScratchFolder scratch;
  const std::string log = scratch.File("opened");
  const std::string fake = scratch.File("xdg-open");
  // The script writes to a .part file and then renames it, so the polling loop never reads a
  // half-written log.
  WriteFile(fake, "#!/bin/sh\nprintf '%s' \"$1\" > '" + log + ".part' && mv '" + log + ".part' '" +
                      log + "'\n");
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  // The scratch folder goes first on PATH, so the fake script is found before any installed
  // xdg-open.
  setenv("PATH", (scratch.path() + ":" + saved).c_str(), 1);

  // The path contains spaces, yet it must reach the script as its single first argument.
  EXPECT_TRUE(OpenWithDesktop("/home/ann/report with spaces.html"));
  // The viewer runs in the background: wait for it a little.
  for (int i = 0; i < 200 && !FileExists(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // PATH is restored before the ASSERT below, so a failing ASSERT cannot leave it changed for
  // later tests.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(FileExists(log));
  EXPECT_EQ(ReadFile(log), "/home/ann/report with spaces.html");
  // An empty path returns false.
  EXPECT_FALSE(OpenWithDesktop(""));
}

}  // namespace
}  // namespace tess
