/*
 * Tests how a project is handed to an external editor. ExternalEditorFile names a file in the
 * folder after the project without its last extension, adding "-0", "-1" and so on until the
 * exists callback reports a free name. ExternalEditorCommandLine puts the file in place of each
 * "%1", or appends it quoted when there is none.
 */
#include "content/html_editor.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

TEST(ExternalEditorTest, FileTakesTheProjectNameAndTheFirstFreeNumber) {
  std::set<std::string> existing;
  const auto exists = [&](const std::string& file) { return existing.count(file) > 0; };
  EXPECT_EQ(ExternalEditorFile("/d/Local/", "/p/Offre.v2.mlg", exists), "/d/Local/Offre.v2.html");
  // "Offre.html" and "Offre-0.html" are taken, so the first free number is 1. In the next case
  // "-0" is free even though "-1" is taken.
  existing = {"/d/Local/Offre.html", "/d/Local/Offre-0.html"};
  EXPECT_EQ(ExternalEditorFile("/d/Local/", "/p/Offre.mlg", exists), "/d/Local/Offre-1.html");
  existing = {"/d/Local/Offre.html", "/d/Local/Offre-1.html"};
  EXPECT_EQ(ExternalEditorFile("/d/Local/", "Offre.mlg", exists), "/d/Local/Offre-0.html");
}

TEST(ExternalEditorTest, CommandLinePutsTheFileInPlaceOfEveryPlaceholder) {
  EXPECT_EQ(ExternalEditorCommandLine("editor", "/t/a b.html"), "editor \"/t/a b.html\"");
  EXPECT_EQ(ExternalEditorCommandLine("editor --open \"%1\"", "/t/a b.html"),
            "editor --open \"/t/a b.html\"");
  EXPECT_EQ(ExternalEditorCommandLine("ed %1 %1", "f"), "ed f f");
  EXPECT_EQ(ExternalEditorCommandLine("ed %2", "f"), "ed %2 \"f\"");
}

}  // namespace
}  // namespace tess
