/*
 * Checks SettingsTree, a store of keys and typed values kept in an INI file, through the same
 * cases as the typed IniFile tests under its own names: ValueNames, KeyExists, CreateKey,
 * SubKeyNames, DeleteValue and ValueExists. The constructor's second argument is false for a
 * writable tree and true for a read-only one, as ReadOnlyTreeNeverWrites shows. Each test works on
 * a registry.ini in a fresh scratch folder and opens a new tree on the file where it must show
 * what was stored.
 */
#include "platform/settings_tree.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

constexpr const char* kSend = "Software\\Tazu Software\\Tessaline\\Send";

TEST(SettingsTreeTest, TypedValuesSurviveAFreshTree) {
  ScratchFolder scratch;
  // The folders on this path do not exist yet, so the first write has to create them; the braces
  // close the first tree before a second one reads the file.
  const std::string file = scratch.File("config/tessaline/registry.ini");
  {
    SettingsTree tree(file, false);
    EXPECT_TRUE(tree.WriteString(kSend, "Log", "/home/ann/log.txt"));
    EXPECT_TRUE(tree.WriteInteger(kSend, "MaxCount", -42));
    EXPECT_TRUE(tree.WriteBool(kSend, "QuickSend", true));
    EXPECT_TRUE(tree.WriteString(kSend, "List", "a = b\r\nc\\d\te\r\n"));
  }
  SettingsTree tree(file, false);
  EXPECT_EQ(tree.ReadString(kSend, "Log"), "/home/ann/log.txt");
  EXPECT_EQ(tree.ReadInteger(kSend, "MaxCount"), -42);
  EXPECT_EQ(tree.ReadBool(kSend, "QuickSend"), true);
  EXPECT_EQ(tree.ReadString(kSend, "List"), "a = b\r\nc\\d\te\r\n");
  // Names come back in the order they were written.
  EXPECT_EQ(tree.ValueNames(kSend),
            (std::vector<std::string>{"Log", "MaxCount", "QuickSend", "List"}));
}

TEST(SettingsTreeTest, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ScratchFolder scratch;
  SettingsTree tree(scratch.File("registry.ini"), false);
  // Leading, trailing and doubled backslashes are dropped and case is ignored, so both writes
  // reach one value; the first spelling is kept, in ValueNames and in the file's section header.
  ASSERT_TRUE(tree.WriteInteger("\\Software\\Tazu Software\\Tessaline\\Send\\", "PauseType", 5));
  EXPECT_TRUE(tree.WriteInteger("SOFTWARE\\tazu software\\\\TESSALINE\\send", "pausetype", 3));
  EXPECT_EQ(tree.ReadInteger(kSend, "PAUSETYPE"), 3);
  EXPECT_EQ(tree.ValueNames(kSend), std::vector<std::string>{"PauseType"});
  EXPECT_NE(ReadFile(tree.file_path()).find("[Software\\Tazu Software\\Tessaline\\Send]"),
            std::string::npos);
}

TEST(SettingsTreeTest, MissingValuesAndOtherTypesReadAsNothing) {
  ScratchFolder scratch;
  SettingsTree tree(scratch.File("registry.ini"), false);
  tree.WriteString(kSend, "Text", "12");
  tree.WriteInteger(kSend, "Number", 7);
  tree.WriteBool(kSend, "Flag", false);
  EXPECT_EQ(tree.ReadString(kSend, "Absent"), std::nullopt);
  EXPECT_EQ(tree.ReadString("No\\Such\\Key", "Text"), std::nullopt);
  // A text "12" does not read as an integer, nor an integer as a text.
  EXPECT_EQ(tree.ReadInteger(kSend, "Text"), std::nullopt);
  EXPECT_EQ(tree.ReadString(kSend, "Number"), std::nullopt);
  // The registry keeps booleans as integers: either reads as the other.
  EXPECT_EQ(tree.ReadBool(kSend, "Number"), true);
  EXPECT_EQ(tree.ReadInteger(kSend, "Flag"), 0);
}

TEST(SettingsTreeTest, KeysExistThroughTheirSubKeys) {
  ScratchFolder scratch;
  SettingsTree tree(scratch.File("registry.ini"), false);
  // A key exists once it or a key below it is created or written to.
  EXPECT_FALSE(tree.KeyExists("Software\\Tazu Software"));
  ASSERT_TRUE(tree.CreateKey("Software\\Tazu Software\\Tessaline\\Smtp"));
  tree.WriteBool("Software\\Tazu Software\\Tessaline\\Actions", "Send", false);
  EXPECT_TRUE(tree.KeyExists("software\\tazu software"));
  EXPECT_TRUE(tree.KeyExists("Software\\Tazu Software\\Tessaline\\Smtp"));
  EXPECT_FALSE(tree.KeyExists("Software\\Tazu"));  // a prefix of a name is not a parent
  // Only the next path part is listed, Actions before Smtp although Smtp was created first.
  EXPECT_EQ(tree.SubKeyNames("Software\\Tazu Software\\Tessaline"),
            (std::vector<std::string>{"Actions", "Smtp"}));
}

TEST(SettingsTreeTest, TwoTreesOnOneFileKeepEachOthersWrites) {
  ScratchFolder scratch;
  SettingsTree first(scratch.File("registry.ini"), false);
  SettingsTree second(scratch.File("registry.ini"), false);
  // Each tree finds the values the other wrote between its own writes, so neither overwrites the
  // other's changes.
  first.WriteString(kSend, "A", "1");
  second.WriteString(kSend, "B", "2");
  first.WriteString(kSend, "C", "3");
  EXPECT_EQ(second.ReadString(kSend, "A"), "1");
  EXPECT_EQ(second.ReadString(kSend, "C"), "3");
  EXPECT_EQ(first.ReadString(kSend, "B"), "2");
}

TEST(SettingsTreeTest, ReadOnlyTreeNeverWrites) {
  ScratchFolder scratch;
  const std::string file = scratch.File("machine.ini");
  WriteFile(file, "[Software\\Tazu Software\\Tessaline]\nLanguage=str:fr\n");
  // true opens the tree read only: reads work and ignore case, while writing and key creation
  // return false and the file's bytes stay the same.
  SettingsTree tree(file, true);
  EXPECT_EQ(tree.ReadString("Software\\Tazu Software\\Tessaline", "language"), "fr");
  EXPECT_FALSE(tree.WriteString("Software\\Tazu Software\\Tessaline", "Language", "us"));
  EXPECT_FALSE(tree.CreateKey("Other"));
  EXPECT_EQ(ReadFile(file), "[Software\\Tazu Software\\Tessaline]\nLanguage=str:fr\n");
}

TEST(SettingsTreeTest, FailedWriteKeepsTheFileAndForgetsTheValue) {
  ScratchFolder scratch;
  WriteFile(scratch.File("blocker"), "a file where a folder should be");
  // blocker is a plain file, so blocker/registry.ini cannot be made; the failed write must leave
  // no value behind in memory.
  SettingsTree tree(scratch.File("blocker/registry.ini"), false);
  EXPECT_FALSE(tree.WriteInteger(kSend, "MaxCount", 1));
  EXPECT_EQ(tree.ReadInteger(kSend, "MaxCount"), std::nullopt);
}

TEST(SettingsTreeTest, DamagedLinesAreSkipped) {
  ScratchFolder scratch;
  const std::string file = scratch.File("registry.ini");
  // Damaged lines are not listed: a value before any key, a value without type, an integer too
  // large to hold and an empty name; the escaped '=' is unescaped in the name.
  WriteFile(file,
            "Orphan=str:before any key\r\n"
            "[Software\\X]\r\n"
            "Good=int:12\r\n"
            "NoType=12\r\n"
            "Big=int:99999999999\r\n"
            "=str:no name\r\n"
            "Eq\\=Name=str:v\r\n");
  SettingsTree tree(file, false);
  EXPECT_EQ(tree.ValueNames("Software\\X"), (std::vector<std::string>{"Good", "Eq=Name"}));
  EXPECT_EQ(tree.ReadInteger("Software\\X", "Good"), 12);
  // Deleting matches the name without regard to case.
  EXPECT_TRUE(tree.DeleteValue("Software\\X", "GOOD"));
  EXPECT_FALSE(tree.ValueExists("Software\\X", "Good"));
  // A read-only tree on the same file still reads the escaped name after the delete rewrote the
  // file.
  EXPECT_EQ(SettingsTree(file, true).ReadString("Software\\X", "Eq=Name"), "v");
}

}  // namespace
}  // namespace tess
