// The recent-projects manager: "projects.ini", the list rules, and the save query that the
// new / open / close flows go through.
#include "project/recent_projects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// The ini holds 14 existing files plus a missing path at File1 and a second copy of files[0] at
// File2. Reading drops both, leaving files[0]..files[13] in key order, and the cut to the default
// maximum keeps files[0]..files[9]. The whole read raises OnListChanged once, not once per entry.
TEST(RecentListTest, ReadDropsMissingAndDuplicateFilesAndCutsToMaxList) {
  ScratchFolder folder;
  std::vector<std::string> files;
  for (int i = 0; i < 14; ++i) {
    files.push_back(folder.File("p" + std::to_string(i) + ".mlg"));
    WriteFile(files.back(), "x");
  }
  const std::string ini = folder.File("projects.ini");
  // A comment line and an [Other] section come before [RecentFiles], so the checks after WriteList
  // can show that only the recent-files keys are rewritten and the rest of the file stays.
  std::string text = "; kept\r\n[Other]\r\nKey=1\r\n[RecentFiles]\r\n";
  text += "File0=" + files[0] + "\r\nFile1=" + folder.File("gone.mlg") + "\r\n";
  text += "File2=" + files[0] + "\r\n";
  // Keys File3..File15 hold files[1]..files[13], so the list read back has to close the gaps left
  // by the dropped File1 and File2.
  for (int i = 1; i < 14; ++i) text += "File" + std::to_string(i + 2) + "=" + files[i] + "\r\n";
  WriteFile(ini, text);

  RecentProjects menu;
  menu.IniFileName = ini;
  int changes = 0;
  menu.OnListChanged = [&] { ++changes; };
  menu.ReadList();
  ASSERT_EQ(menu.RecentList().size(), 10u);
  EXPECT_EQ(menu.RecentList()[0], files[0]);
  EXPECT_EQ(menu.RecentList()[1], files[1]);
  EXPECT_EQ(menu.RecentList()[9], files[9]);
  EXPECT_EQ(changes, 1);

  // files[5] is already at row 5, so adding it moves it to the front instead of adding a copy: the
  // size stays 10 and files[0] shifts to row 1.
  menu.AddToList(files[5]);
  EXPECT_EQ(menu.RecentList()[0], files[5]);
  EXPECT_EQ(menu.RecentList().size(), 10u);
  ASSERT_TRUE(menu.WriteList());

  // Read back through IniFile, the keys are renumbered from File0 in list order, with exactly ten
  // of them.
  IniFile written(ini);
  EXPECT_EQ(written.ReadString("Other", "Key", ""), "1");
  EXPECT_EQ(written.KeyNames("RecentFiles").size(), 10u);
  EXPECT_EQ(written.ReadString("RecentFiles", "File0", ""), files[5]);
  EXPECT_EQ(written.ReadString("RecentFiles", "File1", ""), files[0]);
  EXPECT_NE(ReadFile(ini).find("; kept"), std::string::npos);
}

// 99 is clamped to 35, one row for each shortcut character: digits 1..9, then A..Z. Adding 40
// paths keeps the 35 newest, newest first, so row 0 is /p/39 and row 34 is /p/5.
TEST(RecentListTest, MaxListAndShortcutCaptions) {
  RecentProjects menu;
  menu.SetMaxList(99);
  EXPECT_EQ(menu.MaxList(), 35);
  for (int i = 0; i < 40; ++i) menu.AddToList("/p/" + std::to_string(i) + ".mlg");
  EXPECT_EQ(menu.RecentList().size(), 35u);
  EXPECT_EQ(menu.MenuCaption(0), "/p/39.mlg");
  menu.AddShortcut = true;
  // With AddShortcut, rows 0..8 get "&1".."&9" and row 9 gets "&A", so row 34 gets "&Z". Row 35
  // lies past the list and gives an empty caption.
  EXPECT_EQ(menu.MenuCaption(0), "&1 /p/39.mlg");
  EXPECT_EQ(menu.MenuCaption(9), "&A /p/30.mlg");
  EXPECT_EQ(menu.MenuCaption(34), "&Z /p/5.mlg");
  EXPECT_EQ(menu.MenuCaption(35), "");
  // Lowering the maximum cuts the list that is already there, not only later additions.
  menu.SetMaxList(2);
  EXPECT_EQ(menu.RecentList().size(), 2u);
}

// A manager wired to recorded handlers, as the Workspace wires it to its own.
struct Flows {
  RecentProjects menu;
  std::vector<std::string> calls;
  // mrCancel is the default, so a test that does not set an answer sees the flow stop at the save
  // query.
  int answer = mrCancel;
  std::string save_choice;
  // This is what mruSave returns. false lets a test show that a Yes followed by a failed save
  // abandons the operation.
  bool save_ok = true;

  // Each handler records its call in calls, so a test can check which callbacks ran and in what
  // order. ChooseSaveFile returns save_choice, and an empty choice is taken as a cancelled save-as
  // dialog.
  Flows() {
    menu.DefaultFileName = "/projects/New project.mlg";
    menu.mruNew = [this] {
      calls.push_back("new");
      return true;
    };
    menu.mruOpen = [this](const std::string& f) {
      calls.push_back("open " + f);
      return true;
    };
    menu.mruSave = [this](const std::string& f) {
      calls.push_back("save " + f);
      return save_ok;
    };
    menu.mruSaveQuery = [this](const std::string& f) {
      calls.push_back("query " + f);
      return answer;
    };
    menu.mruNotFound = [this](const std::string& f) { calls.push_back("missing " + f); };
    menu.ChooseSaveFile = [this](const std::string&) { return save_choice; };
  }
};

// Each case starts from a dirty current.mlg and opens other.mlg. Cancel stops, No goes on without
// saving, and Yes goes on only if the save succeeds. For an untitled file, Yes goes through
// ChooseSaveFile first, so an empty choice stops before any save.
TEST(FileMenuFlowTest, SaveQueryDecidesWhetherTheOperationGoesOn) {
  ScratchFolder folder;
  const std::string other = folder.File("other.mlg");
  WriteFile(other, "x");
  struct Case {
    bool untitled;
    int answer;
    std::string save_choice;
    bool save_ok;
    bool proceeds;
  };
  const Case cases[] = {
      {false, mrCancel, "", true, false},
      {false, mrNo, "", true, true},
      {false, mrYes, "", true, true},
      {false, mrYes, "", false, false},  // a failed save abandons
      {true, mrYes, "", true, false},    // the save-as dialog was cancelled
      {true, mrYes, folder.File("named.mlg"), true, true},
  };
  for (const Case& c : cases) {
    Flows f;
    f.menu.SetFileName(folder.File("current.mlg"));
    f.menu.SetUntitled(c.untitled);
    f.menu.SetDirty(true);
    f.answer = c.answer;
    f.save_choice = c.save_choice;
    f.save_ok = c.save_ok;
    // When the flow stops, nothing changes: the name stays current.mlg and the dirty flag stays
    // set. When it goes on, the last call recorded is the open of other.mlg and the newly opened
    // file is clean.
    EXPECT_EQ(f.menu.Open(other), c.proceeds) << c.answer << " " << c.save_choice;
    EXPECT_EQ(f.menu.FileName(), c.proceeds ? other : folder.File("current.mlg"));
    EXPECT_EQ(f.menu.Dirty(), !c.proceeds);
    EXPECT_EQ(f.calls.back() == "open " + other, c.proceeds);
  }
}

TEST(FileMenuFlowTest, NewOpenAndSaveAsKeepTheFlagsAndTheList) {
  ScratchFolder folder;
  Flows f;
  std::string caption;
  f.menu.mruNewFormCaption = [&](const std::string& file) { caption = file; };

  // With a clean project, New asks nothing: it calls mruNew, marks the project untitled and names
  // it DefaultFileName. That name also reaches the caption handler.
  ASSERT_TRUE(f.menu.New());
  EXPECT_TRUE(f.menu.Untitled());
  EXPECT_EQ(f.menu.FileName(), "/projects/New project.mlg");
  EXPECT_EQ(caption, "/projects/New project.mlg");

  f.menu.SetDirty(true);
  f.save_choice = "";
  f.answer = mrYes;
  EXPECT_FALSE(f.menu.New());  // Yes, then the save-as dialog cancelled: nothing changes
  EXPECT_TRUE(f.menu.SaveAsCancelled());
  EXPECT_TRUE(f.menu.Dirty());
  // The query was asked about the untitled default name, and no save was recorded, because the
  // save-as choice came back empty.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"new", "query /projects/New project.mlg"}));

  f.save_choice = folder.File("saved.mlg");
  // A chosen path clears both the untitled and the dirty flags, puts the path at the head of the
  // recent list and passes it to the caption handler.
  ASSERT_TRUE(f.menu.SaveAs());
  EXPECT_FALSE(f.menu.Untitled());
  EXPECT_FALSE(f.menu.Dirty());
  EXPECT_EQ(f.menu.RecentList(), std::vector<std::string>{folder.File("saved.mlg")});
  EXPECT_EQ(caption, folder.File("saved.mlg"));

  // A listed file that has gone: the owner is told and the entry leaves the list.
  f.menu.AddToList(folder.File("gone.mlg"));
  // The missing file goes to mruNotFound instead of mruOpen, Open reports false, and the entry
  // just added is removed again.
  EXPECT_FALSE(f.menu.Open(folder.File("gone.mlg")));
  EXPECT_EQ(f.calls.back(), "missing " + folder.File("gone.mlg"));
  EXPECT_EQ(f.menu.RecentList(), std::vector<std::string>{folder.File("saved.mlg")});
}

// A manager that never read the list leaves the ini byte for byte as it was. Once ReadList has
// run, the destructor writes the list back, and an emptied list removes the RecentFiles section
// altogether.
TEST(FileMenuFlowTest, DestructorWritesTheListOnlyWhenItWasRead) {
  ScratchFolder folder;
  const std::string ini = folder.File("projects.ini");
  // The single entry names a path that does not exist, so reading it leaves an empty list.
  WriteFile(ini, "[RecentFiles]\r\nFile0=/nowhere/a.mlg\r\n");
  {
    RecentProjects untouched;
    untouched.IniFileName = ini;
  }
  EXPECT_EQ(ReadFile(ini), "[RecentFiles]\r\nFile0=/nowhere/a.mlg\r\n");
  {
    RecentProjects menu;
    menu.IniFileName = ini;
    menu.ReadList();  // drops the missing file
  }
  EXPECT_FALSE(IniFile(ini).SectionExists("RecentFiles"));
}

}  // namespace
}  // namespace tess
