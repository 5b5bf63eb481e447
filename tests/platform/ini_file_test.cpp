/*
 * Exercises IniFile in two modes: Plain, where values are untyped text as in classic INI files,
 * and Typed, where each value carries a str:, int: or bool: prefix and keys and texts are escaped
 * so any string reads back. The tests cover case-blind names, trimming and quotes; writes going
 * straight to the file while comments and other sections stay; deferred writes between BeginUpdate
 * and EndUpdate; refusal of names that would not read back; backslash-separated section paths with
 * parents; two objects on one file; read-only access; failed writes; and damaged lines that are
 * ignored yet kept.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

constexpr IniFile::Values kTyped = IniFile::Values::Typed;
// A backslash-separated section path; in typed mode its parts form parent sections.
constexpr const char* kSend = "Software\\Tazu Software\\Tessaline\\Send";

// --- Plain values, as private-profile files hold them

TEST(IniFileTest, ReadsValuesWithoutRegardToCaseAndTrimsAndUnquotes) {
  ScratchFolder folder;
  // CRLF line ends, a quoted value padded with spaces, a $-prefixed number, a value with junk
  // after its digits, a line without '=', a repeated key and a section name padded inside its
  // brackets.
  WriteFile(folder.File("a.ini"),
            "\xEF\xBB\xBF; comment\r\n[Main]\r\n  Name = \"Tessaline\" \r\nCount=$1F\r\n"
            "Neg=-12\r\nBad=12x\r\nFlag=1\r\nnoequals\r\nName=second\r\n[ other ]\r\nx=1\r\n");
  IniFile ini(folder.File("a.ini"));
  // The first Name line wins, and the quotes and surrounding spaces are removed.
  EXPECT_EQ(ini.ReadString("MAIN", "name", "?"), "Tessaline");
  EXPECT_EQ(ini.ReadString("main", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("missing", "name", "def"), "def");
  // $1F reads as hexadecimal: 31.
  EXPECT_EQ(ini.ReadInteger("main", "count", 0), 31);
  EXPECT_EQ(ini.ReadInteger("main", "neg", 0), -12);
  // 12x is not a whole number: the default comes back, or nullopt when no default is given.
  EXPECT_EQ(ini.ReadInteger("main", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("main", "bad"), std::nullopt);
  EXPECT_TRUE(ini.ReadBool("main", "flag", false));
  EXPECT_TRUE(ini.ReadBool("main", "missing", true));
  EXPECT_EQ(ini.ReadString("Other", "X", ""), "1");
  // KeyNames keeps the file's spelling and order, lists a repeated key twice, and leaves out the
  // line without '='.
  EXPECT_EQ(ini.KeyNames("main"),
            (std::vector<std::string>{"Name", "Count", "Neg", "Bad", "Flag", "Name"}));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("none"));
}

TEST(IniFileTest, WritesThroughAndKeepsTheRestOfTheFile) {
  ScratchFolder folder;
  std::string path = folder.File("b.ini");
  WriteFile(path, "; keep me\n[One]\nA=1\n\n; about two\n[Two]\nB=2\n");
  IniFile ini(path);
  // Each write reaches the file at once: a changed value is replaced in place, a new key goes
  // after the last key of its section, and a new section goes at the end after a blank line.
  EXPECT_TRUE(ini.WriteString("one", "a", "changed"));
  EXPECT_TRUE(ini.WriteInteger("ONE", "C", -5));
  EXPECT_TRUE(ini.WriteBool("Three", "Flag", true));
  // CR and LF in a plain value become spaces so it stays on one line: "line1\r\nline2" is written
  // as "line1  line2".
  EXPECT_TRUE(ini.WriteString("Three", "Text", "line1\r\nline2"));
  EXPECT_EQ(ReadFile(path),
            "; keep me\n[One]\nA=changed\nC=-5\n\n; about two\n[Two]\nB=2\n\n"
            "[Three]\nFlag=1\nText=line1  line2\n");
  IniFile again(path);
  EXPECT_EQ(again.ReadInteger("one", "c", 0), -5);
  EXPECT_TRUE(again.ReadBool("three", "flag", false));

  // Deleting A removes only its line, while erasing a section removes its header and lines up to
  // the next header.
  EXPECT_TRUE(again.DeleteKey("one", "A"));
  EXPECT_TRUE(again.EraseSection("two"));
  // The comment before [Two] lies inside [One], so it stays.
  EXPECT_EQ(ReadFile(path),
            "; keep me\n[One]\nC=-5\n\n; about two\n[Three]\nFlag=1\nText=line1  line2\n");
}

TEST(IniFileTest, DeferredWritesReachTheFileOnce) {
  ScratchFolder folder;
  std::string path = folder.File("c.ini");
  IniFile ini(path);
  // Between BeginUpdate and EndUpdate writes wait in the object: the file is not yet created,
  // reads see the waiting value, and EndUpdate writes the object's content over what was put in
  // the file meanwhile, so [Elsewhere] is gone.
  ini.BeginUpdate();
  ini.WriteString("S", "K", "v");
  EXPECT_FALSE(testing_support::FileExists(path));
  // Waiting changes are not lost to a change of the file made meanwhile.
  WriteFile(path, "[Elsewhere]\nX=1\n");
  EXPECT_EQ(ini.ReadString("S", "K"), "v");
  EXPECT_TRUE(ini.EndUpdate());
  EXPECT_EQ(ReadFile(path), "[S]\nK=v\n");
}

TEST(IniFileTest, RefusesKeysThatWouldNotReadBack) {
  ScratchFolder folder;
  IniFile ini(folder.File("d.ini"));
  // An empty key, a key opening with ';' or '[', and an empty section name are refused.
  EXPECT_FALSE(ini.WriteString("S", "", "v"));
  EXPECT_FALSE(ini.WriteString("S", ";x", "v"));
  EXPECT_FALSE(ini.WriteString("S", "[x", "v"));
  EXPECT_FALSE(ini.WriteString("", "k", "v"));
  // An '=' inside a plain key is accepted but written as a space, so the key reads back as "a b".
  EXPECT_TRUE(ini.WriteString("S", "a=b", "v"));
  EXPECT_EQ(IniFile(folder.File("d.ini")).ReadString("S", "a b", ""), "v");
}

TEST(IniFileTest, HeadersNeedTheirBracketAndRepeatedNamesReadFirstWins) {
  ScratchFolder folder;
  const std::string path = folder.File("e.ini");
  WriteFile(path,
            "[A]\nx=1\n[B\ny=2\n"  // "[B" opens nothing: y belongs to A
            "[a]\nx=3\nz=4\n");    // a second A: its keys are found after the first's
  IniFile ini(path);
  // A line opening with '[' but lacking ']' is not a header, so B does not exist.
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadString("A", "y"), "2");
  EXPECT_EQ(ini.ReadString("A", "x"), "1");
  EXPECT_EQ(ini.ReadString("A", "z"), "4");
  // A name given twice lists the keys of both sections in file order.
  EXPECT_EQ(ini.KeyNames("a"), (std::vector<std::string>{"x", "y", "x", "z"}));

  // A deleted key is gone from every section; a write changes the first line of a key.
  EXPECT_TRUE(ini.WriteString("A", "z", "5"));
  EXPECT_TRUE(ini.DeleteKey("A", "x"));
  // x is gone from both A sections, z changed in the second, and the unclosed "[B" line stays.
  EXPECT_EQ(ReadFile(path), "[A]\n[B\ny=2\n[a]\nz=5\n");
}

// --- Typed values, as the settings tree holds them

TEST(IniFileTest, TypedValuesSurviveAFreshObject) {
  ScratchFolder scratch;
  // The braces end the first object before a second one reads the file; the folders on this path
  // do not exist yet, so the first write has to create them.
  const std::string file = scratch.File("config/tessaline/registry.ini");
  {
    IniFile tree(file, kTyped);
    EXPECT_TRUE(tree.WriteString(kSend, "Log", "/home/ann/log.txt"));
    EXPECT_TRUE(tree.WriteInteger(kSend, "MaxCount", -42));
    EXPECT_TRUE(tree.WriteBool(kSend, "QuickSend", true));
    EXPECT_TRUE(tree.WriteString(kSend, "List", "a = b\r\nc\\d\te\r\n"));
    EXPECT_TRUE(tree.WriteString(kSend, "Spaced", "  both ends  "));
    EXPECT_TRUE(tree.WriteString(kSend, "Quoted", "\"as is\""));
  }
  IniFile tree(file, kTyped);
  EXPECT_EQ(tree.ReadString(kSend, "Log"), "/home/ann/log.txt");
  EXPECT_EQ(tree.ReadInteger(kSend, "MaxCount"), -42);
  EXPECT_EQ(tree.ReadBool(kSend, "QuickSend"), true);
  EXPECT_EQ(tree.ReadString(kSend, "List"), "a = b\r\nc\\d\te\r\n");
  EXPECT_EQ(tree.ReadString(kSend, "Spaced"), "  both ends  ");
  EXPECT_EQ(tree.ReadString(kSend, "Quoted"), "\"as is\"");
  EXPECT_EQ(tree.KeyNames(kSend),
            (std::vector<std::string>{"Log", "MaxCount", "QuickSend", "List", "Spaced", "Quoted"}));
  // Typed lines carry their type prefix; in texts CR, LF, tab and backslash are escaped, while
  // spaces and quotes are written as they are.
  EXPECT_EQ(ReadFile(file),
            "[Software\\Tazu Software\\Tessaline\\Send]\n"
            "Log=str:/home/ann/log.txt\nMaxCount=int:-42\nQuickSend=bool:1\n"
            "List=str:a = b\\r\\nc\\\\d\\te\\r\\n\nSpaced=str:  both ends  \n"
            "Quoted=str:\"as is\"\n");
}

TEST(IniFileTest, KeyAndSectionNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ScratchFolder scratch;
  IniFile tree(scratch.File("registry.ini"), kTyped);
  // Section paths compare without case, with leading, trailing and doubled backslashes dropped, so
  // both writes reach one key; the first spelling of section and key is the one kept.
  ASSERT_TRUE(tree.WriteInteger("\\Software\\Tazu Software\\Tessaline\\Send\\", "PauseType", 5));
  EXPECT_TRUE(tree.WriteInteger("SOFTWARE\\tazu software\\\\TESSALINE\\send", "pausetype", 3));
  EXPECT_EQ(tree.ReadInteger(kSend, "PAUSETYPE"), 3);
  EXPECT_EQ(tree.KeyNames(kSend), std::vector<std::string>{"PauseType"});
  EXPECT_NE(ReadFile(tree.path()).find("[Software\\Tazu Software\\Tessaline\\Send]"),
            std::string::npos);
}

TEST(IniFileTest, MissingValuesAndOtherTypesReadAsNothing) {
  ScratchFolder scratch;
  IniFile tree(scratch.File("registry.ini"), kTyped);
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

TEST(IniFileTest, SectionsExistThroughTheirSubsections) {
  ScratchFolder scratch;
  IniFile tree(scratch.File("registry.ini"), kTyped);
  // A section exists once it or a section below it is created or written; only whole path parts
  // count.
  EXPECT_FALSE(tree.SectionExists("Software\\Tazu Software"));
  ASSERT_TRUE(tree.CreateSection("Software\\Tazu Software\\Tessaline\\Smtp"));
  tree.WriteBool("Software\\Tazu Software\\Tessaline\\Actions", "Send", false);
  EXPECT_TRUE(tree.SectionExists("software\\tazu software"));
  EXPECT_TRUE(tree.SectionExists("Software\\Tazu Software\\Tessaline\\Smtp"));
  EXPECT_FALSE(tree.SectionExists("Software\\Tazu"));  // a prefix of a name is not a parent
  // Only the next path part is listed; Actions comes before Smtp although Smtp was created first,
  // so the order is not that of creation.
  EXPECT_EQ(tree.SubsectionNames("Software\\Tazu Software\\Tessaline"),
            (std::vector<std::string>{"Actions", "Smtp"}));
}

TEST(IniFileTest, TwoObjectsOnOneFileKeepEachOthersWrites) {
  // Runs in both modes: each object finds the values the other wrote between its own writes, so
  // neither overwrites the other's keys.
  for (IniFile::Values values : {IniFile::Values::Plain, kTyped}) {
    SCOPED_TRACE(values == kTyped ? "typed" : "plain");
    ScratchFolder scratch;
    IniFile first(scratch.File("registry.ini"), values);
    IniFile second(scratch.File("registry.ini"), values);
    first.WriteString(kSend, "A", "1");
    second.WriteString(kSend, "B", "2");
    first.WriteString(kSend, "C", "3");
    EXPECT_EQ(second.ReadString(kSend, "A"), "1");
    EXPECT_EQ(second.ReadString(kSend, "C"), "3");
    EXPECT_EQ(first.ReadString(kSend, "B"), "2");
  }
}

TEST(IniFileTest, ReadOnlyFileIsNeverWritten) {
  ScratchFolder scratch;
  const std::string file = scratch.File("machine.ini");
  WriteFile(file, "[Software\\Tazu Software\\Tessaline]\nLanguage=str:fr\n");
  // Opened read only, every changing call returns false and the file's bytes stay the same, while
  // reads work and ignore case.
  IniFile tree(file, kTyped, IniFile::Access::ReadOnly);
  EXPECT_EQ(tree.ReadString("Software\\Tazu Software\\Tessaline", "language"), "fr");
  EXPECT_FALSE(tree.WriteString("Software\\Tazu Software\\Tessaline", "Language", "us"));
  EXPECT_FALSE(tree.CreateSection("Other"));
  EXPECT_FALSE(tree.DeleteKey("Software\\Tazu Software\\Tessaline", "Language"));
  EXPECT_FALSE(tree.EraseSection("Software\\Tazu Software\\Tessaline"));
  EXPECT_EQ(tree.ReadString("Software\\Tazu Software\\Tessaline", "language"), "fr");
  EXPECT_EQ(ReadFile(file), "[Software\\Tazu Software\\Tessaline]\nLanguage=str:fr\n");
}

TEST(IniFileTest, FailedWriteKeepsTheFileAndForgetsTheValue) {
  for (IniFile::Values values : {IniFile::Values::Plain, kTyped}) {
    SCOPED_TRACE(values == kTyped ? "typed" : "plain");
    ScratchFolder scratch;
    // A plain file named blocker sits where the folder should be, so registry.ini cannot be made;
    // the failed write must not leave the value in memory either.
    WriteFile(scratch.File("blocker"), "a file where a folder should be");
    IniFile tree(scratch.File("blocker/registry.ini"), values);
    EXPECT_FALSE(tree.WriteInteger(kSend, "MaxCount", 1));
    EXPECT_EQ(tree.ReadInteger(kSend, "MaxCount"), std::nullopt);
  }
}

TEST(IniFileTest, DamagedTypedLinesHoldNothingButStay) {
  ScratchFolder scratch;
  const std::string file = scratch.File("registry.ini");
  // Lines outside the typed form are neither read nor removed: a value before any header, a value
  // without type prefix, an integer too large to hold, and an empty name; an escaped '=' in a name
  // is read back unescaped.
  WriteFile(file,
            "Orphan=str:before any key\r\n"
            "[Software\\X]\r\n"
            "; a comment\r\n"
            "Good=int:12\r\n"
            "NoType=12\r\n"
            "Big=int:99999999999\r\n"
            "=str:no name\r\n"
            "Eq\\=Name=str:v\r\n");
  IniFile tree(file, kTyped);
  EXPECT_EQ(tree.KeyNames("Software\\X"), (std::vector<std::string>{"Good", "Eq=Name"}));
  EXPECT_EQ(tree.ReadInteger("Software\\X", "Good"), 12);
  EXPECT_FALSE(tree.KeyExists("Software\\X", "NoType"));
  // Deleting ignores case too.
  EXPECT_TRUE(tree.DeleteKey("Software\\X", "GOOD"));
  EXPECT_FALSE(tree.KeyExists("Software\\X", "Good"));
  // The delete rewrote the file with LF line ends in place of CRLF, and a read-only object still
  // reads the escaped name from it.
  EXPECT_EQ(IniFile(file, kTyped, IniFile::Access::ReadOnly).ReadString("Software\\X", "Eq=Name"),
            "v");
  // What the program does not understand is the user's: it stays in the file.
  EXPECT_EQ(ReadFile(file),
            "Orphan=str:before any key\n[Software\\X]\n; a comment\nNoType=12\n"
            "Big=int:99999999999\n=str:no name\nEq\\=Name=str:v\n");
}

// Each key and value is written, then its raw line must appear whole in the file and a fresh
// object must read the value back: '=' is escaped in keys but not in values, a leading '[' or ';'
// in a key is escaped, a backslash is doubled, and tab and LF become \t and \n.
TEST(IniFileTest, TypedKeysAndTextsAreEscaped) {
  ScratchFolder scratch;
  const std::string file = scratch.File("registry.ini");
  IniFile tree(file, kTyped);
  const struct {
    std::string key, value, line;
  } cases[] = {
      {"Plain", "x", "Plain=str:x"},
      {"a=b", "1=2", "a\\=b=str:1=2"},
      {"[Section", "v", "\\[Section=str:v"},
      {";Comment", "v", "\\;Comment=str:v"},
      {"back\\slash", "C:\\dir\\", "back\\\\slash=str:C:\\\\dir\\\\"},
      {"tab\tkey", "line\nbreak", "tab\\tkey=str:line\\nbreak"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(tree.WriteString("S", c.key, c.value)) << c.key;
  }
  const std::string text = ReadFile(file);
  IniFile fresh(file, kTyped);
  for (const auto& c : cases) {
    EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << c.line;
    EXPECT_EQ(fresh.ReadString("S", c.key), c.value) << c.key;
  }
}

}  // namespace
}  // namespace tess
