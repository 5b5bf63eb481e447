#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

TEST(IniFileTest, ReadsValuesWithoutRegardToCaseAndTrimsAndUnquotes) {
  ScratchFolder folder;
  WriteFile(folder.File("a.ini"),
            "\xEF\xBB\xBF; comment\r\n[Main]\r\n  Name = \"Tessaline\" \r\nCount=$1F\r\n"
            "Neg=-12\r\nBad=12x\r\nFlag=1\r\nnoequals\r\nName=second\r\n[ other ]\r\nx=1\r\n");
  TIniFile ini(folder.File("a.ini"));
  EXPECT_EQ(ini.ReadString("MAIN", "name", "?"), "Tessaline");
  EXPECT_EQ(ini.ReadString("main", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("missing", "name", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("main", "count", 0), 31);
  EXPECT_EQ(ini.ReadInteger("main", "neg", 0), -12);
  EXPECT_EQ(ini.ReadInteger("main", "bad", 7), 7);
  EXPECT_TRUE(ini.ReadBool("main", "flag", false));
  EXPECT_TRUE(ini.ReadBool("main", "missing", true));
  EXPECT_EQ(ini.ReadString("Other", "X", ""), "1");
  EXPECT_EQ(ini.ReadSection("main"),
            (std::vector<std::string>{"Name", "Count", "Neg", "Bad", "Flag", "Name"}));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("none"));
}

TEST(IniFileTest, WritesThroughAndKeepsTheRestOfTheFile) {
  ScratchFolder folder;
  std::string path = folder.File("b.ini");
  WriteFile(path, "; keep me\n[One]\nA=1\n\n; about two\n[Two]\nB=2\n");
  TIniFile ini(path);
  EXPECT_TRUE(ini.WriteString("one", "a", "changed"));
  EXPECT_TRUE(ini.WriteInteger("ONE", "C", -5));
  EXPECT_TRUE(ini.WriteBool("Three", "Flag", true));
  EXPECT_TRUE(ini.WriteString("Three", "Text", "line1\r\nline2"));
  EXPECT_EQ(ReadFile(path),
            "; keep me\n[One]\nA=changed\nC=-5\n\n; about two\n[Two]\nB=2\n\n"
            "[Three]\nFlag=1\nText=line1  line2\n");
  TIniFile again(path);
  EXPECT_EQ(again.ReadInteger("one", "c", 0), -5);
  EXPECT_TRUE(again.ReadBool("three", "flag", false));

  EXPECT_TRUE(again.DeleteKey("one", "A"));
  EXPECT_TRUE(again.EraseSection("two"));
  // The comment before [Two] lies inside [One], so it stays.
  EXPECT_EQ(ReadFile(path),
            "; keep me\n[One]\nC=-5\n\n; about two\n[Three]\nFlag=1\nText=line1  line2\n");
}

TEST(IniFileTest, DeferredWritesReachTheFileOnce) {
  ScratchFolder folder;
  std::string path = folder.File("c.ini");
  TIniFile ini(path);
  ini.BeginUpdate();
  ini.WriteString("S", "K", "v");
  EXPECT_FALSE(testing_support::FileExists(path));
  EXPECT_TRUE(ini.EndUpdate());
  EXPECT_EQ(ReadFile(path), "[S]\nK=v\n");
}

TEST(IniFileTest, RefusesKeysThatWouldNotReadBack) {
  ScratchFolder folder;
  TIniFile ini(folder.File("d.ini"));
  EXPECT_FALSE(ini.WriteString("S", "", "v"));
  EXPECT_FALSE(ini.WriteString("S", ";x", "v"));
  EXPECT_FALSE(ini.WriteString("S", "[x", "v"));
  EXPECT_TRUE(ini.WriteString("S", "a=b", "v"));
  EXPECT_EQ(TIniFile(folder.File("d.ini")).ReadString("S", "a b", ""), "v");
}

}  // namespace
}  // namespace tess
