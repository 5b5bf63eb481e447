// The project file of docs/formats/project.md: version 4 written and read back, the four older
// versions read (fixtures built with TQDB directly) and converted, damaged files, and a failed
// save that must leave the previous file as it was.
#include "project/project_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "recipients/recipients_file.h"
#include "store/qdb.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// ProjectDefaults stand in for the session settings that ResetProject and LoadProject fall back
// on. Later tests check which of these a loaded file keeps and which it overrides.
ProjectDefaults Defaults() {
  ProjectDefaults defaults;
  defaults.sender = "Shop <shop@example.org>";
  defaults.replyTo = "Desk <desk@example.org>";
  defaults.charset = "UTF-8";
  defaults.smtp.Server = "session.example.org";
  defaults.smtp.Sender = "bounce@example.org";
  defaults.smtp.Username = "session-user";
  defaults.smtp.Security = ssStartTls;
  return defaults;
}

// The fixture builder writes through TQDB directly, so a test can lay down any key set, including
// older versions' keys and malformed values. Close flushes the store before the loader opens it.
void BuildStore(const std::string& path, const std::function<void(TQDB&)>& fill) {
  TQDB store;
  store.SetFileName(path);
  fill(store);
  store.Close();
}

// Returns -1 when the store has no Version setting, as in a version 0 file.
int32_t StoredVersion(const std::string& path) {
  TQDB store;
  store.SetReadOnly(true);
  store.SetFileName(path);
  return store.HasSetting("Version") ? store.ReadSettingInt("Version") : -1;
}

// Every field gets a value that differs from its default, so a round trip that drops or resets any
// field makes a comparison fail.
Project FullProject() {
  Project p;
  ResetProject(p, Defaults());
  p.SetUrl("http://www.example.org/news/offer.htm?x=1");
  // Text that ends without a line end checks that loading does not append one.
  p.TextBody = "Hello {Name},\r\nsee you\r\n\r\nbye";  // no line end after the last line
  p.HtmlSource = "<p>caf\xC3\xA9</p>\r\n<img src=\"a.gif\">";
  // The explicit length of 9 keeps the embedded NUL and 0xFF bytes in the object.
  p.AddObject("a.gif", std::string("GIF89a\0\x01\xFF", 9));
  p.AddObject("sound.mid", std::string(70000, 'm'));
  p.Embed = {"a.gif"};
  p.Attachments = {"/docs/price list.pdf", "/docs/b.txt"};
  p.ResumeAddress = "last@example.org";
  p.SetHeaderValue("Subject", "Spring offer");
  p.UnsubscribeMail = "stop+{Email}@example.org";
  p.UnsubscribeWeb = "https://example.org/stop?e={Email}";
  p.Flags = kFlagFieldLine | kFlagDeduplicated;
  p.Release = 7;
  p.SentRelease = 6;
  p.ReleaseDirty = true;
  p.DestOrigin = "/old/list.txt";
  p.Charset = "ISO-8859-2";
  p.Smtp.Server = "smtp.example.org:587";
  p.Smtp.Sender = "me@example.org";
  p.Smtp.Auth = true;
  p.Smtp.Username = "me";
  p.Smtp.Password = "s3cret;=";
  p.Smtp.Timeout = 120;
  p.Smtp.Port = 587;
  p.Smtp.Security = ssTls;
  p.SetProjectId("Spring");
  // Covers a quoted item with doubled quotes inside it, and an entry whose value is empty.
  p.GlobalVars.SetCommaText("Offer=10%,\"Shop=Le \"\"Bon\"\" Coin\",Empty=");
  p.SentCount = 1234;
  p.Sessions = 3;
  p.Filtered = 12;
  p.Recipients = {"/lists/clients.txt", ";", 250, 123456};
  HistoryContext context;
  context.now = LocalTimeAt(1709600000);
  context.rootCaption = "History";
  context.sessionFormat = "Session at %s";
  AddHistoryEvent(p, "250 sent", context);
  return p;
}

// Each field of the full project must come back unchanged from a version 4 file, apart from the
// derived values checked separately.
TEST(ProjectFileTest, Version4RoundTripKeepsEveryField) {
  ScratchFolder folder;
  const std::string file = folder.File("Spring.mlg");
  Project saved = FullProject();
  ASSERT_TRUE(SaveProject(file, saved, "History").ok());
  EXPECT_EQ(saved.FileName, file);
  // A successful save clears the history's changed flag.
  EXPECT_EQ(saved.HistoryFlags & kHistoryChanged, 0);

  Project loaded;
  LoadResult result = LoadProject(file, loaded, Defaults());
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(result.version, 4);
  EXPECT_FALSE(result.converted);
  EXPECT_EQ(loaded.FileName, file);
  EXPECT_EQ(loaded.Url, saved.Url);
  EXPECT_EQ(loaded.Base, "http://www.example.org/news/");
  EXPECT_EQ(loaded.TextBody, saved.TextBody);
  EXPECT_EQ(loaded.HtmlSource, saved.HtmlSource);
  ASSERT_EQ(loaded.Objects.size(), 2u);
  EXPECT_EQ(loaded.Objects[0].name, "a.gif");
  EXPECT_EQ(loaded.Objects[0].bytes, saved.Objects[0].bytes);
  EXPECT_EQ(loaded.Objects[1].bytes, saved.Objects[1].bytes);
  EXPECT_EQ(loaded.Embed, saved.Embed);
  EXPECT_EQ(loaded.Attachments, saved.Attachments);
  EXPECT_EQ(loaded.ResumeAddress, saved.ResumeAddress);
  EXPECT_EQ(loaded.HeaderLines, saved.HeaderLines);
  EXPECT_EQ(loaded.UnsubscribeMail, saved.UnsubscribeMail);
  EXPECT_EQ(loaded.UnsubscribeWeb, saved.UnsubscribeWeb);
  EXPECT_EQ(loaded.Flags, saved.Flags);
  EXPECT_EQ(loaded.Release, 7);
  EXPECT_EQ(loaded.SentRelease, 6);
  EXPECT_TRUE(loaded.ReleaseDirty);
  EXPECT_EQ(loaded.DestOrigin, saved.DestOrigin);
  EXPECT_EQ(loaded.Charset, "ISO-8859-2");
  EXPECT_EQ(loaded.Smtp.Server, saved.Smtp.Server);
  EXPECT_EQ(loaded.Smtp.Sender, saved.Smtp.Sender);
  EXPECT_EQ(loaded.Smtp.Auth, true);
  EXPECT_EQ(loaded.Smtp.Username, "me");
  EXPECT_EQ(loaded.Smtp.Password, "s3cret;=");
  EXPECT_EQ(loaded.Smtp.Timeout, 120);
  EXPECT_EQ(loaded.Smtp.Port, 587);
  EXPECT_EQ(loaded.Smtp.Security, ssTls);
  // The id set as "Spring" is stored lowercased.
  EXPECT_EQ(loaded.ProjectId, "spring");
  EXPECT_EQ(loaded.GlobalVars.Entries(), saved.GlobalVars.Entries());
  EXPECT_EQ(loaded.SentCount, 1234);
  EXPECT_EQ(loaded.Sessions, 3);
  EXPECT_EQ(loaded.Filtered, 12);
  // After loading, HistoryFlags holds exactly kHistoryCopyPending, whatever flags the saved
  // project had.
  EXPECT_EQ(loaded.HistoryFlags, kHistoryCopyPending);
  EXPECT_EQ(loaded.History.Text(), saved.History.Text());
  EXPECT_EQ(loaded.Recipients.file, "/lists/clients.txt");
  EXPECT_EQ(loaded.Recipients.recordCount, 250);
  EXPECT_EQ(loaded.Recipients.fileStamp, 123456);
}

// Reads the raw settings to pin down the byte layout SaveProject writes.
TEST(ProjectFileTest, StoredBytesFollowTheEncodings) {
  ScratchFolder folder;
  const std::string file = folder.File("enc.mlg");
  Project p = FullProject();
  p.GlobalVars.SetCommaText("\"\"");  // one empty item
  ASSERT_TRUE(SaveProject(file, p, "Journal").ok());

  TQDB store;
  store.SetReadOnly(true);
  store.SetFileName(file);
  // Version is stored as a 4-byte little-endian integer.
  EXPECT_EQ(store.ReadSettingBody("Version"), std::string("\4\0\0\0", 4));
  // The body is stored with a terminating NUL byte.
  EXPECT_EQ(store.ReadSettingBody("Text"), p.TextBody + '\0');
  EXPECT_EQ(store.ReadSettingText("Files"), "/docs/price list.pdf\r\n/docs/b.txt\r\n");
  EXPECT_EQ(store.ReadSettingBody("ReleaseDirty"), std::string("\1", 1));
  EXPECT_EQ(store.ReadSettingText("Charset"), "ISO-8859-2");  // written as "CharSet"
  EXPECT_EQ(store.ReadSettingText("GlobalVars"), "\"\"");
  // The name passed to SaveProject is stored as HistoryKey. It is also the key of the history
  // record, which the lowercase seek still finds.
  EXPECT_EQ(store.ReadSettingText("HistoryKey"), "Journal");
  ASSERT_TRUE(store.SeekKey("journal"));
  EXPECT_EQ(store.ReadRecord(), p.History.Text());
  // Object records are keyed by object name, and the uppercase seek finds "a.gif".
  ASSERT_TRUE(store.SeekKey("A.GIF"));
  EXPECT_EQ(store.ReadRecord(), p.Objects[0].bytes);
}

// Text and Html are stored with CR LF whatever they held, and a header value can never split
// the stored list of header lines.
TEST(ProjectFileTest, WritingStoresCrLfAndHeaderValuesOnOneLine) {
  ScratchFolder folder;
  const std::string file = folder.File("lines.mlg");
  Project p = FullProject();
  // Lone LF, lone CR and CR LF all appear in one body.
  p.TextBody = "a\nb\rc\r\n";
  p.HtmlSource = "<p>\n</p>";
  // The CR LF inside the From value would otherwise start a new stored header line.
  p.SetHeaderValue("From", "Jean\r\nBcc: x@evil.example <j@example.org>");
  ASSERT_TRUE(SaveProject(file, p, "History").ok());

  TQDB store;
  store.SetReadOnly(true);
  store.SetFileName(file);
  EXPECT_EQ(store.ReadSettingText("Text"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(store.ReadSettingText("Html"), "<p>\r\n</p>");
  Project loaded;
  ASSERT_TRUE(LoadProject(file, loaded, Defaults()).status.ok());
  // The CR LF comes back as a single space, so the value stays on one line.
  EXPECT_EQ(loaded.HeaderValue("From"), "Jean Bcc: x@evil.example <j@example.org>");
  EXPECT_EQ(loaded.HeaderLines, p.HeaderLines);
}

// A version 4 file that lacks most settings and holds two malformed ones, to show what the loader
// fills in from the defaults.
TEST(ProjectFileTest, ReadingAppliesDefaultsAndLineEndRules) {
  ScratchFolder folder;
  const std::string file = folder.File("Autumn Sale.MLG");
  BuildStore(file, [](TQDB& s) {
    s.WriteSettingInt("Version", 4);
    s.WriteSettingText("Text", "a\nb\rc\r\nd");
    // Lone CR and lone LF both split the list, and the repeated "x.gif" is kept once.
    s.WriteSettingText("Embed", "x.gif\ry.gif\nx.gif\r\n");
    s.WriteSettingText("Base", "file:///pages/site/index.htm");
    s.WriteSettingText("Url", "/elsewhere/page.htm");
    s.WriteSettingText("SmtpHost", "stored.example.org");
    s.WriteSettingText("Release", "ab");   // not 4 bytes: reads as 0
    s.WriteSettingInt("ReleaseDirty", 1);  // not 1 byte: reads as false
    s.WriteSettingInt("HistoryFlags", 3);
  });
  Project p;
  LoadResult result = LoadProject(file, p, Defaults());
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(p.TextBody, "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(p.Embed, (std::vector<std::string>{"x.gif", "y.gif"}));
  EXPECT_EQ(p.Url, "/elsewhere/page.htm");
  EXPECT_EQ(p.Base, "file:///pages/site/");
  EXPECT_EQ(p.Smtp.Server, "stored.example.org");
  EXPECT_EQ(p.Smtp.Sender, "bounce@example.org");  // kept from the session settings
  EXPECT_EQ(p.Smtp.Username, "session-user");
  // Timeout and Port fall back to 60 and 25, since Defaults sets neither.
  EXPECT_EQ(p.Smtp.Timeout, 60);
  EXPECT_EQ(p.Smtp.Port, 25);
  EXPECT_EQ(p.Smtp.Security, ssAuto);  // files from before the choice: not the session's value
  // Without a stored Id, the id is the file's base name lowercased: "Autumn Sale.MLG" gives
  // "autumn sale".
  EXPECT_EQ(p.ProjectId, "autumn sale");
  // Charset falls back to the session default.
  EXPECT_EQ(p.Charset, "UTF-8");
  EXPECT_TRUE(p.HeaderLines.empty());
  EXPECT_EQ(p.Release, 0);
  EXPECT_FALSE(p.ReleaseDirty);
  EXPECT_EQ(p.HistoryFlags, 3);
  // A file already at version 4 is not rewritten.
  EXPECT_FALSE(result.converted);
}

// Checks how the Id setting is chosen: a given id is cleaned, and an empty one is made from the
// file name.
TEST(ProjectFileTest, IdIsCleanedAndANewOneIsTheBaseNameWithARandomSuffix) {
  ScratchFolder folder;
  struct Case {
    std::string id, file, stored;  // stored: a prefix followed by "_" and six characters
  };
  const Case cases[] = {
      {"", "Spring.mlg", "spring_"},
      {"My;Id=2", "x.mlg", "myid2"},
      {"", "a.mlg.MLG", "a_"},
  };
  // Each case resets a fresh project, so an id from an earlier case cannot carry over.
  for (const Case& c : cases) {
    Project p;
    ResetProject(p, Defaults());
    p.SetProjectId(c.id);
    ASSERT_TRUE(SaveProject(folder.File(c.file), p, "").ok());
    TQDB store;
    store.SetReadOnly(true);
    store.SetFileName(folder.File(c.file));
    const std::string id = store.ReadSettingText("Id");
    if (c.id.empty()) {
      EXPECT_TRUE(id.starts_with(c.stored)) << id;
      EXPECT_EQ(id.size(), c.stored.size() + 6) << id;
      // A generated id passes through CleanProjectId unchanged, so its six-character suffix uses
      // only characters the cleaner keeps.
      EXPECT_EQ(id, CleanProjectId(id)) << id;
    } else {
      // "My;Id=2" becomes "myid2": ';' and '=' are dropped and the rest is lowercased.
      EXPECT_EQ(id, c.stored) << c.file;
    }
  }
  // Two new projects of the same name, in different folders, never share the sent-addresses
  // store's records.
  Project first, second;
  ResetProject(first, Defaults());
  ResetProject(second, Defaults());
  ASSERT_TRUE(CreateFolders(folder.File("a")) && CreateFolders(folder.File("b")));
  ASSERT_TRUE(SaveProject(folder.File("a/newsletter.mlg"), first, "").ok());
  ASSERT_TRUE(SaveProject(folder.File("b/newsletter.mlg"), second, "").ok());
  // Both base names are "newsletter", so the ids can differ only through the random suffix.
  EXPECT_NE(first.ProjectId, second.ProjectId);
  // One the file already holds is kept.
  Project reloaded;
  ASSERT_TRUE(LoadProject(folder.File("a/newsletter.mlg"), reloaded, Defaults()).status.ok());
  EXPECT_EQ(reloaded.ProjectId, first.ProjectId);
}

TEST(ProjectFileTest, AFileHoldingAPasswordIsForItsOwnerOnly) {
  ScratchFolder folder;
  const std::string file = folder.File("secret.mlg");
  Project p;
  ResetProject(p, Defaults());
  ASSERT_TRUE(SaveProject(file, p, "").ok());
  auto mode = [&] {
    struct stat info;
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 0777;
  };
  // The mode is widened first, so the next save has to narrow it.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  p.Smtp.Password = "s3cret";
  ASSERT_TRUE(SaveProject(file, p, "").ok());
  // A stored SMTP password makes the save set the file to owner read and write only.
  EXPECT_EQ(mode(), 0600u);
  // A session's history write and a later save keep it so.
  p.History.AddEvent("x", HistoryContext{});
  ASSERT_TRUE(WriteHistory(p, "").ok());
  EXPECT_EQ(mode(), 0600u);
  ASSERT_TRUE(SaveProject(file, p, "").ok());
  EXPECT_EQ(mode(), 0600u);
  // Without a password the file keeps the mode its owner gave it.
  p.Smtp.Password.clear();
  // Once the password is cleared, the save leaves alone the mode that was set by hand.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(SaveProject(file, p, "").ok());
  EXPECT_EQ(mode(), 0640u);
}

// Checks how object names map to record keys: long names are cut, and names that differ only in
// case share one key.
TEST(ProjectFileTest, ObjectKeysAreCutTo255BytesAndSharedKeysStoredOnce) {
  ScratchFolder folder;
  const std::string file = folder.File("objects.mlg");
  Project p;
  ResetProject(p, Defaults());
  // The name is 304 bytes long, longer than the 255-byte key limit.
  const std::string long_name = std::string(300, 'n') + ".gif";
  p.AddObject(long_name, "long");
  p.AddObject("Logo.GIF", "first");
  p.AddObject("logo.gif", "second");  // same key in a case-insensitive store
  ASSERT_TRUE(SaveProject(file, p, "History").ok());
  {
    TQDB store;
    store.SetReadOnly(true);
    store.SetFileName(file);
    // Three objects and one history record, yet only three records, because the two logo names
    // share a key.
    EXPECT_EQ(store.RecordCount(), 3);  // two objects and the history
    // The record key is the first 255 bytes of the name.
    EXPECT_TRUE(store.SeekKey(long_name.substr(0, 255)));
  }
  Project loaded;
  ASSERT_TRUE(LoadProject(file, loaded, Defaults()).status.ok());
  ASSERT_EQ(loaded.Objects.size(), 3u);
  // The full name comes back even though the key was cut, so names are not read from the keys.
  EXPECT_EQ(loaded.Objects[0].name, long_name);
  EXPECT_EQ(loaded.Objects[0].bytes, "long");
  EXPECT_EQ(loaded.Objects[1].bytes, "first");
  // The first object written under a shared key keeps it, and the later one's bytes are not
  // stored.
  EXPECT_EQ(loaded.Objects[2].bytes, "first");  // the one key holds the first object's bytes
}

// Version 0 files have no Version setting and use '*'-prefixed text keys. Objects are listed under
// Embed and External, and loading converts the file to version 4.
TEST(ProjectFileTest, Version0ObjectsComeFromEmbedAndExternalAndFileBecomesVersion4) {
  ScratchFolder folder;
  const std::string file = folder.File("old0.mlg");
  BuildStore(file, [](TQDB& s) {
    s.WriteText("*Embed", "a.gif\r\n");
    s.WriteText("*External", "b.gif\r\n");
    s.WriteText("*Text", "line1\nline2");
    s.WriteText("*Dest", "/lists/old.txt");
    s.WriteText("*SenderEmail", "old@example.org");
    s.WriteText("*SenderAlias", "Old Shop");
    s.WriteText("*Subject", "Hello");
    s.AddRecord("a.gif", "AAAA");
    s.AddRecord("b.gif", "BBBB");
    s.WriteSettingInt("Speed", 40);
  });
  Project p;
  LoadResult result = LoadProject(file, p, Defaults());
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(result.version, 0);
  ASSERT_EQ(p.Objects.size(), 2u);
  EXPECT_EQ(p.Objects[0].name, "a.gif");
  EXPECT_EQ(p.Objects[0].bytes, "AAAA");
  EXPECT_EQ(p.Objects[1].name, "b.gif");
  EXPECT_EQ(p.Objects[1].bytes, "BBBB");
  EXPECT_EQ(p.Embed, std::vector<std::string>{"a.gif"});
  EXPECT_EQ(p.TextBody, "line1\r\nline2");
  // The old sender alias and email are joined into one From value.
  EXPECT_EQ(p.HeaderValue("From"), "Old Shop <old@example.org>");
  EXPECT_EQ(p.HeaderValue("Subject"), "Hello");
  // A converted file gets a "{$DATE}" Date header.
  EXPECT_EQ(p.HeaderValue("Date"), "{$DATE}");
  EXPECT_EQ(p.Recipients.file, "/lists/old.txt");
  EXPECT_EQ(p.DestOrigin, "/lists/old.txt");
  // Older files store no record count, so the count reads as -1.
  EXPECT_EQ(p.Recipients.recordCount, -1);
  EXPECT_EQ(p.Flags & kFlagFieldLine, 0);
  // The Speed setting of a version 0 file is read as SentCount.
  EXPECT_EQ(p.SentCount, 40);

  EXPECT_TRUE(result.converted);
  EXPECT_TRUE(result.conversion.ok()) << result.conversion.message;
  // After the conversion the file on disk reads as version 4.
  EXPECT_EQ(StoredVersion(file), 4);
  Project again;
  ASSERT_TRUE(LoadProject(file, again, Defaults()).status.ok());
  EXPECT_EQ(again.Objects[1].bytes, "BBBB");
  // Reloading the converted file gives the file's base name as the id, with no random suffix.
  EXPECT_EQ(again.ProjectId, "old0");
  EXPECT_EQ(again.SentCount, 40);
}

// Version 1 still uses '*'-prefixed text keys next to a Version setting. Versions 2 and 3 use
// plain settings, and each version is read with its own key names.
TEST(ProjectFileTest, Versions1To3ReadTheirOwnKeys) {
  ScratchFolder folder;
  BuildStore(folder.File("v1.mlg"), [](TQDB& s) {
    s.WriteSettingInt("Version", 1);
    s.WriteText("*Objects", "o.png\r\n");
    s.WriteText("*Embed", "");
    s.WriteText("*Url", "C:\\Site\\page.htm");
    s.WriteText("*RecipientEmail", "{Email}");
    s.AddRecord("o.png", "PNG");
  });
  BuildStore(folder.File("v2.mlg"), [](TQDB& s) {
    s.WriteSettingInt("Version", 2);
    s.WriteSettingText("Objects", "o.png\r\n");
    s.WriteSettingText("SenderEmail", "two@example.org");
    s.WriteSettingText("Dest", "/lists/two.txt");
    s.WriteSettingBool("FieldLine", true);
    s.WriteSettingInt("RecCount", 99);
    s.WriteSettingText("Resume", "r@example.org");
    s.AddRecord("o.png", "PNG");
  });
  BuildStore(folder.File("v3.mlg"), [](TQDB& s) {
    s.WriteSettingInt("Version", 3);
    s.WriteSettingText("Header", "Subject=Three\r\nFrom=T <t@example.org>\r\n");
    s.WriteSettingText("Dest", "/lists/three.txt");
    s.WriteSettingInt("RecCount", 5);
    s.WriteSettingText("CharSet", "ignored-in-3");
  });

  Project v1;
  ASSERT_TRUE(LoadProject(folder.File("v1.mlg"), v1, Defaults()).status.ok());
  ASSERT_EQ(v1.Objects.size(), 1u);
  EXPECT_EQ(v1.Objects[0].bytes, "PNG");
  EXPECT_TRUE(v1.Embed.empty());
  // A backslash counts as a separator when Base is cut from Url: "C:\Site\page.htm" gives
  // "C:\Site\".
  EXPECT_EQ(v1.Base, "C:\\Site\\");
  // A lone recipient email becomes a To value with an empty name.
  EXPECT_EQ(v1.HeaderValue("To"), " <{Email}>");

  Project v2;
  ASSERT_TRUE(LoadProject(folder.File("v2.mlg"), v2, Defaults()).status.ok());
  EXPECT_EQ(v2.Objects[0].bytes, "PNG");
  // A sender email with no alias gives a From value with an empty name.
  EXPECT_EQ(v2.HeaderValue("From"), " <two@example.org>");
  // Reply-To is missing from the file, so it takes the session default.
  EXPECT_EQ(v2.HeaderValue("Reply-To"), "Desk <desk@example.org>");
  EXPECT_NE(v2.Flags & kFlagFieldLine, 0);
  EXPECT_EQ(v2.Recipients.recordCount, 99);
  EXPECT_EQ(v2.Recipients.fileStamp, -1);  // no date check for older files
  EXPECT_EQ(v2.DestOrigin, "/lists/two.txt");
  EXPECT_EQ(v2.ResumeAddress, "r@example.org");

  Project v3;
  ASSERT_TRUE(LoadProject(folder.File("v3.mlg"), v3, Defaults()).status.ok());
  EXPECT_EQ(v3.HeaderLines, (std::vector<std::string>{"Subject=Three", "From=T <t@example.org>"}));
  // A version 3 file loads with Release 1.
  EXPECT_EQ(v3.Release, 1);
  // Version 3 files do not read CharSet, so the session default applies.
  EXPECT_EQ(v3.Charset, "UTF-8");
  EXPECT_EQ(v3.Recipients.recordCount, 5);
  // Loading converted every older file to version 4.
  for (const char* name : {"v1.mlg", "v2.mlg", "v3.mlg"}) {
    EXPECT_EQ(StoredVersion(folder.File(name)), 4) << name;
  }
}

// The saved record count is used only while the recipients file keeps the stamp saved with it.
TEST(ProjectFileTest, StoredCountHoldsOnlyWhileTheRecipientsFileKeepsItsStamp) {
  ScratchFolder folder;
  const std::string list = folder.File("list.txt");
  WriteFile(list, "Email;Name\r\na@example.org;A\r\nb@example.org;B\r\n");
  for (bool sameStamp : {true, false}) {
    Project p;
    ResetProject(p, Defaults());
    p.Flags = kFlagFieldLine;
    // The saved stamp either matches the file's stamp or is off by one.
    p.Recipients = {list, ";", 777, sameStamp ? FileStamp(list) : FileStamp(list) + 1};
    const std::string file = folder.File("count.mlg");
    ASSERT_TRUE(SaveProject(file, p, "").ok());
    Project loaded;
    ASSERT_TRUE(LoadProject(file, loaded, Defaults()).status.ok());
    RecipientsFile dest;
    ApplyStoredRecipients(loaded, dest);
    EXPECT_EQ(dest.FileName(), list);
    // With a stale stamp the count is dropped to -1 rather than trusting 777.
    EXPECT_EQ(dest.GetRecordCount(false), sameStamp ? 777 : -1);
    // Applying the stored recipients leaves the project's Flags alone.
    EXPECT_EQ(loaded.Flags, kFlagFieldLine);
  }
}

// WriteHistory after a save must store the updated counters, and a later plain save must keep
// them.
TEST(ProjectFileTest, PlainSaveAfterWriteHistoryKeepsTheCounters) {
  ScratchFolder folder;
  const std::string file = folder.File("session.mlg");
  Project p = FullProject();
  ASSERT_TRUE(SaveProject(file, p, "").ok());
  p.SentCount += 10;
  p.Sessions += 1;
  HistoryContext context;
  context.now = LocalTimeAt(1709700000);
  context.sessionFormat = "S %s";
  AddHistoryEvent(p, "10 sent", context);
  ASSERT_TRUE(WriteHistory(p, "").ok());
  // WriteHistory clears the changed flag, just as a full save does.
  EXPECT_EQ(p.HistoryFlags & kHistoryChanged, 0);

  Project reloaded;
  ASSERT_TRUE(LoadProject(file, reloaded, Defaults()).status.ok());
  // 1234 + 10 = 1244 sent, and 3 + 1 = 4 sessions.
  EXPECT_EQ(reloaded.SentCount, 1244);
  EXPECT_EQ(reloaded.Sessions, 4);
  EXPECT_EQ(reloaded.History.Text(), p.History.Text());
  // A plain save of the reloaded project keeps the counters, Filtered included.
  ASSERT_TRUE(SaveProject(file, reloaded, "").ok());
  Project third;
  ASSERT_TRUE(LoadProject(file, third, Defaults()).status.ok());
  EXPECT_EQ(third.SentCount, 1244);
  EXPECT_EQ(third.Filtered, 12);
  EXPECT_EQ(third.Sessions, 4);
}

// Feeds the loader non-store files, truncations and single flipped bytes. Each must end in a
// status, and every failure must carry a message.
TEST(ProjectFileTest, DamagedFilesGiveAnErrorStatusNeverACrash) {
  ScratchFolder folder;
  const std::string good = folder.File("good.mlg");
  Project p = FullProject();
  ASSERT_TRUE(SaveProject(good, p, "").ok());
  const std::string bytes = ReadFile(good);

  std::vector<std::string> damaged = {"", "QDB", "not a store at all\r\n",
                                      std::string(5000, '\xFF')};
  // The step of size / 97 + 1 gives about 97 truncations whatever the file's size: a 9,700-byte
  // file steps by 101.
  for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 97 + 1) {
    damaged.push_back(bytes.substr(0, cut));
  }
  // Entries before this index, the non-stores and the truncations, must all fail. Later entries
  // may load.
  const size_t must_fail = damaged.size();
  // XOR with 0x5A changes four bits of one byte per copy, starting at byte 4, in about 61 copies.
  for (size_t at = 4; at < bytes.size(); at += bytes.size() / 61 + 1) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    damaged.push_back(flipped);
  }
  const std::string file = folder.File("damaged.mlg");
  for (size_t i = 0; i < damaged.size(); ++i) {
    WriteFile(file, damaged[i]);
    Project loaded;
    LoadResult result = LoadProject(file, loaded, Defaults());
    // Every non-store and every truncation is refused; a flipped byte may still read.
    if (i < must_fail) {
      EXPECT_FALSE(result.status.ok()) << "case " << i;
    }
    if (!result.status.ok()) {
      EXPECT_FALSE(result.status.message.empty()) << "case " << i;
    }
  }

  Project missing;
  // A missing file gives kOpenError, and loading does not create it.
  EXPECT_EQ(LoadProject(folder.File("none.mlg"), missing, Defaults()).status.code,
            FileStatus::kOpenError);
  EXPECT_FALSE(FileExists(folder.File("none.mlg")));
  // An empty path gives kEmptyName.
  EXPECT_EQ(LoadProject("", missing, Defaults()).status.code, FileStatus::kEmptyName);

  // WriteHistory on a file that is not a store fails without touching it and keeps kHistoryChanged
  // set.
  WriteFile(file, "garbage");
  Project history_target = FullProject();
  history_target.FileName = file;
  history_target.HistoryFlags |= kHistoryChanged;
  EXPECT_FALSE(WriteHistory(history_target, "").ok());
  EXPECT_NE(history_target.HistoryFlags & kHistoryChanged, 0);
  EXPECT_EQ(ReadFile(file), "garbage");
}

// A file-size limit makes the store's writes fail part-way, as a full disk would.
class FileSizeLimit {
 public:
  // Lowers only the soft RLIMIT_FSIZE and keeps the old limits to restore. SIGXFSZ is ignored, so
  // a write past the limit fails with EFBIG instead of ending the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and the signal handler, so the later tests can write freely.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_handler_;
};

// A save that fails part-way must leave the earlier file byte for byte. It must also keep the
// project unsaved and leave no other file in the folder.
TEST(ProjectFileTest, FailedSaveLeavesThePreviousFileIntact) {
  ScratchFolder folder;
  const std::string file = folder.File("keep.mlg");
  Project first;
  ResetProject(first, Defaults());
  first.TextBody = "first version";
  ASSERT_TRUE(SaveProject(file, first, "").ok());
  const std::string before = ReadFile(file);

  Project second = FullProject();
  // The 2 << 20 = 2 MiB object is far larger than the 256 KiB limit below, so the write has to
  // fail.
  second.AddObject("big.bin", std::string(2 << 20, 'b'));
  second.HistoryFlags |= kHistoryChanged;
  FileStatus status;
  {
    // The limit lives only inside this block, so the ReadFile checks after it are not limited.
    FileSizeLimit limit(256 * 1024);
    status = SaveProject(file, second, "");
  }
  EXPECT_EQ(status.code, FileStatus::kWriteError);
  EXPECT_FALSE(status.message.empty());
  EXPECT_EQ(ReadFile(file), before);
  // FileName is set only on success.
  EXPECT_TRUE(second.FileName.empty());
  // The history changed flag stays set, so the history is saved later.
  EXPECT_NE(second.HistoryFlags & kHistoryChanged, 0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  // The folder holds only the original file, with no partly written file beside it.
  EXPECT_EQ(left, std::vector<std::string>{"keep.mlg"});
}

// A name without an extension is refused, and neither the name itself nor a ".QDB" form of it is
// created.
TEST(ProjectFileTest, NamesWithoutExtensionAreRefused) {
  ScratchFolder folder;
  Project p;
  ResetProject(p, Defaults());
  EXPECT_EQ(SaveProject(folder.File("noext"), p, "").code, FileStatus::kWriteError);
  EXPECT_FALSE(FileExists(folder.File("noext")));
  EXPECT_FALSE(FileExists(folder.File("noext.QDB")));
}

TEST(ProjectEncodingTest, ListsAndGlobalVars) {
  // Every item, the empty one included, ends with CR LF, and SplitList reads that text back as the
  // same three items.
  EXPECT_EQ(ListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(SplitList("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  // A lone CR or LF also ends an item, and empty text gives no items.
  EXPECT_EQ(SplitList("a\rb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitList("").empty());
  // "\r\r\n\n" holds a lone CR, then CR LF, then a lone LF, and each becomes one CR LF.
  EXPECT_EQ(WithCrLf("\r\r\n\n"), "\r\n\r\n\r\n");
  TGlobalVars vars;
  // A single empty item is written as two quotes, so it is not lost as an empty list.
  vars.SetCommaText("\"\"");
  EXPECT_EQ(GlobalVarsText(vars), "\"\"");
  vars.SetCommaText("A=1,\"B=x y\"");
  EXPECT_EQ(GlobalVarsText(vars), "A=1,\"B=x y\"");
}

}  // namespace
}  // namespace tess
