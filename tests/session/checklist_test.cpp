/*
 * These tests cover the checklist: an HTML page that is built item by item, with each item wrapped
 * according to its level. Four section functions turn ChecklistInputs into items, looking up each
 * text by key. FillChecklist picks sections from a bit set, clears the page first, and closes it
 * with an error item if a lookup or the input builder throws. Smaller helpers cover the transfer
 * time, link targets, the menu bits and saving. Each test passes KeyText so items show their keys,
 * and Summary reduces items to "level:text>link" for comparison.
 */
#include "session/checklist.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "support/test_support.h"
#include "util/format.h"

namespace tess {
namespace {

using testing_support::ReadFile;

// Keys stand for their texts, so an item shows which rule produced it; the two keys that take
// a number keep a format.
std::string KeyText(std::string_view key) {
  // A section formats only these two keys with a number, giving items like "qsCheck3 50". Other
  // keys have any extra text joined straight on, as in "qsCheck10qsCheck11".
  if (key == "qsCheck3" || key == "qsCheck8") return std::string(key) + " %d";
  return std::string(key);
}

// An item as "level:text>link", short enough to list a whole section in a table.
std::vector<std::string> Summary(const ChecklistPage& page) {
  std::vector<std::string> lines;
  for (const CheckItem& item : page.Items()) {
    // LevelName yields the short names used in the tables: "title", "info", "advice", "warning"
    // and "error".
    std::string line = std::string(LevelName(item.level)) + ":" + item.text;
    if (!item.link.empty()) line += ">" + item.link;
    lines.push_back(line);
  }
  return lines;
}

using SectionFunction = void (*)(ChecklistPage&, const ChecklistInputs&, const CheckTexts&);

// Each call builds a fresh page, so no items carry over from an earlier case.
std::vector<std::string> Items(SectionFunction section, const ChecklistInputs& in) {
  ChecklistPage page("/app/", "Title");
  section(page, in, KeyText);
  return Summary(page);
}

// Inputs that pass every check: each case below spoils one thing.
ChecklistInputs Sound() {
  ChecklistInputs in;
  in.hasRecipientsFile = true;
  in.recordCount = 50;
  in.deduplicated = true;
  in.messageSize = 2000;
  in.hasHtml = false;
  in.textEmpty = false;
  in.senderName = "Anne";
  in.senderEmail = "anne@example.org";
  in.recipientEmail = "{Email}";
  in.replyToEmail = "anne@example.org";
  in.subject = "News";
  in.date = "{$DATE}";
  in.smtpServer = "smtp.example.org";
  in.smtpSender = "bounce@example.org";
  in.pauseCount = 50;
  return in;
}

using Lines = std::vector<std::string>;

// --- The page -----------------------------------------------------------------------------------

TEST(ChecklistPageTest, EachLevelIsWrappedAsItsTableSays) {
  // Titles, advice and errors carry an image and line breaks, warnings carry only line breaks, and
  // information is plain. A link wraps the whole div in an anchor. The first item is Lines()[5],
  // because the blank line, three head lines and the header div come first.
  const struct {
    CheckLevel level;
    const char* link;
    const char* line;
  } cases[] = {
      {CheckLevel::kTitle, "",
       "<br><div class=\"check_title\"><img src=\"skin50\" align=\"absmiddle\" border=\"0\">"
       "T %style%</div><br>"},
      {CheckLevel::kInfo, "", "<div class=\"check_info\">T %style%</div>"},
      {CheckLevel::kInfo, "dest", "<a href=\"dest\"><div class=\"check_info\">T %style%</div></a>"},
      {CheckLevel::kAdvice, "send",
       "<br><a href=\"send\"><div class=\"check_advice\"><img src=\"skin51\" align=\"absmiddle\" "
       "border=\"0\">T %style%</div></a><br>"},
      {CheckLevel::kWarning, "", "<br><div class=\"check_warning\">T %style%</div><br>"},
      {CheckLevel::kError, "",
       "<br><div class=\"check_error\"><img src=\"skin52\" align=\"absmiddle\" border=\"0\">"
       "T %style%</div><br>"},
  };
  for (const auto& c : cases) {
    ChecklistPage page("/app/", "Title");
    page.AddCheckItem("T <span class=\"%style%\">", c.level, c.link);
    std::string expected = c.line;
    // "%style%" in the text names the class of the item's own level.
    const std::string css(StyleOf(c.level).cssClass);
    // 9 is the length of "T %style%". AddCheckItem puts text in as given but replaces "%style%"
    // with the level's CSS class.
    expected.replace(expected.find("T %style%"), 9, "T <span class=\"" + css + "\">");
    EXPECT_EQ(page.Lines()[5], expected) << LevelName(c.level);
  }
}

// No lines exist until the first item. The folder in the stylesheet link has its "&" escaped as
// "&amp;". Html joins the lines with CRLF, and since the first line is empty, it starts with
// "\r\n".
TEST(ChecklistPageTest, TheFirstItemCreatesThePageAndItemsFollowInOrder) {
  ChecklistPage page("/home/a&b/", "Checks");
  EXPECT_TRUE(page.Lines().empty());
  page.AddCheckItem("one", CheckLevel::kInfo);
  page.AddCheckItem("two", CheckLevel::kInfo);
  const Lines expected = {
      "",
      "<html><head>",
      "<link href=\"/home/a&amp;b/tessaline.css\" rel=\"STYLESHEET\" type=\"text/css\">",
      "</head><body>",
      "<div class=\"header\">Checks</div>",
      "<div class=\"check_info\">one</div>",
      "<div class=\"check_info\">two</div>",
      "</body></html>",
  };
  EXPECT_EQ(page.Lines(), expected);
  EXPECT_EQ(page.Html().substr(0, 16), "\r\n<html><head>\r\n");

  page.Clear();
  EXPECT_TRUE(page.Lines().empty());
  EXPECT_TRUE(page.Items().empty());
}

// CheckError and CheckAdvice turn each "<" and ">" into an entity followed by a space, which is
// why "</b> word" shows two spaces. CheckInfo and AddCheckItem leave markup as it is.
TEST(ChecklistPageTest, ErrorsAndAdviceNeutraliseMarkupWhileInformationKeepsIt) {
  ChecklistPage page("/app/", "T");
  page.CheckError("a <b>bold</b> word", "header");
  page.CheckAdvice("x>y");
  page.CheckInfo("a <b>bold</b> word");
  const Lines& lines = page.Lines();
  EXPECT_NE(lines[5].find(">a &lt b&gt bold&lt /b&gt  word</div>"), std::string::npos) << lines[5];
  EXPECT_NE(lines[6].find(">x&gt y</div>"), std::string::npos) << lines[6];
  EXPECT_EQ(lines[7], "<div class=\"check_info\">a <b>bold</b> word</div>");
  // The items keep the text as it was given.
  EXPECT_EQ(page.Items()[0].text, "a <b>bold</b> word");
  EXPECT_EQ(page.Items()[1].text, "x>y");
}

// Only errors set SectionProblem, and the next title resets it. HasErrors stays set for the rest
// of the page.
TEST(ChecklistPageTest, ErrorsSetTheSectionProblemAndTitlesClearIt) {
  ChecklistPage page("/app/", "T");
  EXPECT_FALSE(page.SectionProblem());
  page.CheckAdvice("advice");
  EXPECT_FALSE(page.SectionProblem());
  EXPECT_FALSE(page.HasErrors());
  page.CheckError("error");
  EXPECT_TRUE(page.SectionProblem());
  page.CheckTitle("next section");
  EXPECT_FALSE(page.SectionProblem());
  EXPECT_TRUE(page.HasErrors());
}

// --- The sections -------------------------------------------------------------------------------

TEST(ChecklistSectionsTest, Recipients) {
  // With no file or zero records, the section gives an error linked to "dest" and stops. A counted
  // list shows its count. An undeduplicated list adds qsCheck4, plus advice qsCheck5 when the
  // count is over 100 or unknown (-1). The closing qsCheck6 appears whenever there was no error.
  const struct {
    const char* name;
    bool hasFile;
    int64_t count;
    bool deduplicated;
    Lines items;
  } cases[] = {
      {"no file", false, -1, true, {"title:qsCheck1", "error:qsCheck2>dest"}},
      {"empty file", true, 0, true, {"title:qsCheck1", "error:qsCheck2>dest"}},
      {"50 deduplicated",
       true,
       50,
       true,
       {"title:qsCheck1", "info:qsCheck3 50>dest", "info:qsCheck6"}},
      {"50 not deduplicated",
       true,
       50,
       false,
       {"title:qsCheck1", "info:qsCheck3 50>dest", "info:qsCheck4", "info:qsCheck6"}},
      {"100 not deduplicated",
       true,
       100,
       false,
       {"title:qsCheck1", "info:qsCheck3 100>dest", "info:qsCheck4", "info:qsCheck6"}},
      {"101 not deduplicated",
       true,
       101,
       false,
       {"title:qsCheck1", "info:qsCheck3 101>dest", "info:qsCheck4", "advice:qsCheck5>dest",
        "info:qsCheck6"}},
      {"uncounted",
       true,
       -1,
       false,
       {"title:qsCheck1", "info:qsCheck4", "advice:qsCheck5>dest", "info:qsCheck6"}},
      {"uncounted deduplicated", true, -1, true, {"title:qsCheck1", "info:qsCheck6"}},
  };
  for (const auto& c : cases) {
    ChecklistInputs in = Sound();
    in.hasRecipientsFile = c.hasFile;
    in.recordCount = c.count;
    in.deduplicated = c.deduplicated;
    EXPECT_EQ(Items(CheckRecipientsSection, in), c.items) << c.name;
  }
}

TEST(ChecklistSectionsTest, ContentSizeAndVersions) {
  // At 5600 bytes a second, 35000 bytes take 6.25 seconds, shown truncated as 06 s. Without HTML,
  // the section gives qsCheck16 and advice linked to "src".
  const Lines head = {"title:qsCheck7", "info:qsCheck8 35000", "info:qsCheck900 h 00 m 06 s"};
  ChecklistInputs in = Sound();
  in.messageSize = 35000;
  EXPECT_EQ(Items(CheckContentSection, in),
            (Lines{head[0], head[1], head[2], "info:qsCheck16", "advice:qsCheck18>src",
                   "info:qsCheck21", "info:qsCheck24"}));

  // Only HTML over 35000 bytes gets the size advice. qsCheck11 is appended when there are objects,
  // and qsCheck12 as well when they are embedded. The advice linked to "obj" appears only for
  // objects that are not embedded.
  const struct {
    const char* name;
    bool hasObjects, hasEmbed;
    Lines tail;
  } heavy[] = {
      {"no objects",
       false,
       false,
       {"advice:qsCheck10>content", "info:qsCheck13", "advice:qsCheck14", "info:qsCheck21",
        "info:qsCheck24"}},
      {"objects on the web",
       true,
       false,
       {"advice:qsCheck10qsCheck11>content", "info:qsCheck13", "advice:qsCheck14",
        "advice:qsCheck15>obj", "info:qsCheck21", "info:qsCheck24"}},
      {"objects embedded",
       true,
       true,
       {"advice:qsCheck10qsCheck11qsCheck12>content", "info:qsCheck13", "advice:qsCheck14",
        "info:qsCheck21", "info:qsCheck24"}},
  };
  for (const auto& c : heavy) {
    in = Sound();
    in.messageSize = 35001;
    in.hasHtml = true;
    in.hasObjects = c.hasObjects;
    in.hasEmbed = c.hasEmbed;
    Lines expected = {"title:qsCheck7", "info:qsCheck8 35001", "info:qsCheck900 h 00 m 06 s"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(Items(CheckContentSection, in), expected) << c.name;
  }
}

// Empty text gives an error linked to "text" in place of the "src" advice. Personalised content
// adds qsCheck19. The closing qsCheck21 and qsCheck24 do not follow the error.
TEST(ChecklistSectionsTest, ContentEmptyMessagePersonalisationAndRelease) {
  ChecklistInputs in = Sound();
  in.textEmpty = true;
  in.personalised = true;
  EXPECT_EQ(Items(CheckContentSection, in),
            (Lines{"title:qsCheck7", "info:qsCheck8 2000", "info:qsCheck900 h 00 m 00 s",
                   "info:qsCheck16", "error:qsCheck17>text", "info:qsCheck19"}));

  // A changed message under the release already sent, while sent addresses are recorded.
  const struct {
    bool dirty, recorded;
    int32_t release, sent;
    bool error;
  } releases[] = {
      {true, true, 3, 3, true},  {false, true, 3, 3, false}, {true, false, 3, 3, false},
      {true, true, 4, 3, false}, {true, true, 1, -1, false},
  };
  // The release error appears only when the message is dirty, sent addresses are recorded, and the
  // release equals the one already sent. A sent release of -1 never matches.
  for (const auto& r : releases) {
    in = Sound();
    in.releaseDirty = r.dirty;
    in.emailsDbUse = r.recorded;
    in.release = r.release;
    in.sentRelease = r.sent;
    const Lines items = Items(CheckContentSection, in);
    EXPECT_EQ(items.back(), r.error ? "error:qsCheck23>content" : "info:qsCheck24")
        << r.dirty << r.recorded << r.release << r.sent;
  }
}

// Each field that fails gives an error linked to "header", and the closing qsCheck32 appears only
// when no error occurred. Default inputs miss everything except the sender address check, because
// an empty address is not a bad one.
TEST(ChecklistSectionsTest, Header) {
  const Lines fine = {"title:qsCheck25", "info:qsCheck32"};
  EXPECT_EQ(Items(CheckHeaderSection, Sound()), fine);

  const struct {
    const char* name;
    void (*spoil)(ChecklistInputs&);
    Lines errors;
  } cases[] = {
      {"no sender",
       [](ChecklistInputs& in) { in.senderName = in.senderEmail = ""; },
       {"error:qsCheck26>header"}},
      // An empty sender address with a name is not a bad address.
      {"name only", [](ChecklistInputs& in) { in.senderEmail = ""; }, {}},
      {"bad sender",
       [](ChecklistInputs& in) { in.senderEmail = "anne.example.org"; },
       {"error:qsCheck27>header"}},
      {"no recipient",
       [](ChecklistInputs& in) { in.recipientEmail = ""; },
       {"error:qsCheck28>header"}},
      {"name for recipient",
       [](ChecklistInputs& in) {
         in.recipientEmail = "";
         in.recipientName = "{Prénom}";
       },
       {}},
      {"empty reply-to",
       [](ChecklistInputs& in) { in.replyToEmail = ""; },
       {"error:qsCheck29>header"}},
      {"bad reply-to",
       [](ChecklistInputs& in) { in.replyToEmail = "a@b@c"; },
       {"error:qsCheck29>header"}},
      {"no subject", [](ChecklistInputs& in) { in.subject = ""; }, {"error:qsCheck30>header"}},
      {"no date", [](ChecklistInputs& in) { in.date = ""; }, {"error:qsCheck31>header"}},
      {"everything",
       [](ChecklistInputs& in) { in = ChecklistInputs{}; },
       {"error:qsCheck26>header", "error:qsCheck28>header", "error:qsCheck29>header",
        "error:qsCheck30>header", "error:qsCheck31>header"}},
  };
  for (const auto& c : cases) {
    ChecklistInputs in = Sound();
    c.spoil(in);
    Lines expected = {"title:qsCheck25"};
    expected.insert(expected.end(), c.errors.begin(), c.errors.end());
    // Cases with no errors expect the closing item again. Cases with errors end straight after
    // them.
    if (c.errors.empty()) expected.push_back("info:qsCheck32");
    EXPECT_EQ(Items(CheckHeaderSection, in), expected) << c.name;
  }
}

// A missing way out is advised against only for a counted list over 100, and blanks count as
// missing. Any unsubscribe address, even a mailto or one with fields, is enough. A web page that,
// once trimmed, does not start with "https" (in any case) or a field gets the https advice,
// whatever the count and even beside an address.
TEST(ChecklistSectionsTest, HeaderUnsubscribeAdvice) {
  const struct {
    const char* name;
    int64_t count;
    const char* mail;
    const char* web;
    Lines advice;  // between the title and the closing information
  } cases[] = {
      {"100 recipients, no way out", 100, "", "", {}},
      {"101 recipients, no way out", 101, "", "", {"advice:qsCheckUnsubscribe>header"}},
      // Only a counted list is known to be long.
      {"uncounted, no way out", -1, "", "", {}},
      {"blanks are no address", 101, "  ", "\t", {"advice:qsCheckUnsubscribe>header"}},
      {"address", 101, "desinscription@exemple.fr", "", {}},
      {"address with a field", 101, "mailto:stop+{Email}@exemple.fr", "", {}},
      {"https page", 101, "", "https://exemple.fr/stop?e={Email}", {}},
      {"HTTPS in capitals", 101, "", "HTTPS://EXEMPLE.FR/STOP", {}},
      {"http page", 101, "", "http://exemple.fr/stop", {"advice:qsCheckUnsubscribeHttps>header"}},
      {"http page, short list",
       5,
       "",
       "http://exemple.fr/stop",
       {"advice:qsCheckUnsubscribeHttps>header"}},
      {"http page beside an address",
       101,
       "stop@exemple.fr",
       " http://exemple.fr/stop ",
       {"advice:qsCheckUnsubscribeHttps>header"}},
      {"page without a scheme",
       5,
       "",
       "exemple.fr/stop",
       {"advice:qsCheckUnsubscribeHttps>header"}},
      // A field may hold the whole address, scheme included.
      {"page from a field", 101, "", "{Lien}", {}},
      {"field after http",
       101,
       "",
       "http://{Domaine}/stop",
       {"advice:qsCheckUnsubscribeHttps>header"}},
  };
  for (const auto& c : cases) {
    ChecklistInputs in = Sound();
    in.recordCount = c.count;
    in.unsubscribeMail = c.mail;
    in.unsubscribeWeb = c.web;
    Lines expected = {"title:qsCheck25"};
    expected.insert(expected.end(), c.advice.begin(), c.advice.end());
    // Advice never stops the sending: the header still reads as complete.
    expected.push_back("info:qsCheck32");
    EXPECT_EQ(Items(CheckHeaderSection, in), expected) << c.name;
  }
}

// Port 587 gets advice. A time-out of 1 is an error, 2 to 9 gets advice, and 10 passes. A missing
// server or envelope sender is an error, and an unrecorded sending gets advice. Fewer than 20 per
// pause gets advice only on a counted list over 100. More than 100 per pause gets advice only on
// an uncounted list.
TEST(ChecklistSectionsTest, SendingParameters) {
  const struct {
    const char* name;
    void (*change)(ChecklistInputs&);
    Lines items;  // between the title and the closing information
    bool problem;
  } cases[] = {
      {"sound", [](ChecklistInputs&) {}, {}, false},
      {"port 587",
       [](ChecklistInputs& in) { in.smtpPort = 587; },
       {"advice:qsCheck42>send"},
       false},
      {"time-out 1",
       [](ChecklistInputs& in) { in.smtpTimeout = 1; },
       {"error:qsCheck43>send"},
       true},
      {"time-out 2",
       [](ChecklistInputs& in) { in.smtpTimeout = 2; },
       {"advice:qsCheck43>send"},
       false},
      {"time-out 5",
       [](ChecklistInputs& in) { in.smtpTimeout = 5; },
       {"advice:qsCheck43>send"},
       false},
      {"time-out 9",
       [](ChecklistInputs& in) { in.smtpTimeout = 9; },
       {"advice:qsCheck43>send"},
       false},
      {"time-out 10", [](ChecklistInputs& in) { in.smtpTimeout = 10; }, {}, false},
      {"no server",
       [](ChecklistInputs& in) { in.smtpServer = ""; },
       {"error:qsCheck34>send"},
       true},
      {"no envelope sender",
       [](ChecklistInputs& in) { in.smtpSender = ""; },
       {"error:qsCheck35>send", "advice:qsCheck36"},
       true},
      {"not recorded",
       [](ChecklistInputs& in) { in.emailsDbUse = false; },
       {"advice:qsCheck37>send"},
       false},
      // Pauses matter only for long lists, or lists not counted.
      {"few per pause, short list", [](ChecklistInputs& in) { in.pauseCount = 5; }, {}, false},
      {"few per pause, long list",
       [](ChecklistInputs& in) {
         in.pauseCount = 19;
         in.recordCount = 101;
       },
       {"advice:qsCheck38>send"},
       false},
      {"20 per pause, long list",
       [](ChecklistInputs& in) {
         in.pauseCount = 20;
         in.recordCount = 101;
       },
       {},
       false},
      {"100 per pause, uncounted",
       [](ChecklistInputs& in) {
         in.pauseCount = 100;
         in.recordCount = -1;
       },
       {},
       false},
      {"many per pause, uncounted",
       [](ChecklistInputs& in) {
         in.pauseCount = 101;
         in.recordCount = -1;
       },
       {"advice:qsCheck39>send"},
       false},
      {"many per pause, 100 records",
       [](ChecklistInputs& in) {
         in.pauseCount = 1000;
         in.recordCount = 100;
       },
       {},
       false},
  };
  for (const auto& c : cases) {
    ChecklistInputs in = Sound();
    c.change(in);
    Lines expected = {"title:qsCheck33"};
    expected.insert(expected.end(), c.items.begin(), c.items.end());
    // Errors drop the closing qsCheck41, while advice keeps it.
    if (!c.problem) expected.push_back("info:qsCheck41");
    EXPECT_EQ(Items(CheckSendingSection, in), expected) << c.name;
  }
}

// The bits only switch sections on or off. The order is always recipients, content, header,
// sending. The earlier error is gone, so FillChecklist clears the page first.
TEST(ChecklistSectionsTest, TheByteChoosesTheSectionsInTheirFixedOrder) {
  const struct {
    int32_t sections;
    Lines titles;
  } cases[] = {
      {0, {}},
      {kCheckSending | kCheckRecipients, {"qsCheck1", "qsCheck33"}},
      {kCheckHeader | kCheckContent, {"qsCheck7", "qsCheck25"}},
      {kCheckAllSections, {"qsCheck1", "qsCheck7", "qsCheck25", "qsCheck33"}},
  };
  for (const auto& c : cases) {
    ChecklistPage page("/app/", "T");
    page.CheckError("left from an earlier run");
    FillChecklist(page, c.sections, Sound, KeyText);
    Lines titles;
    for (const CheckItem& item : page.Items()) {
      if (item.level == CheckLevel::kTitle) titles.push_back(item.text);
    }
    EXPECT_EQ(titles, c.titles) << c.sections;
    EXPECT_FALSE(page.HasErrors());
  }
}

TEST(ChecklistSectionsTest, AFailureEndsThePageWithTheErrorItem) {
  ChecklistPage page("/app/", "T");
  // The lookup throws at the content title. The recipients items already added stay, and one
  // "Error" information item ends the page. The count is missing from qsCheck3 because this lookup
  // has no format.
  FillChecklist(page, kCheckAllSections, Sound, [](std::string_view key) -> std::string {
    if (key == "qsCheck7") throw std::runtime_error("store damaged");
    return std::string(key);
  });
  EXPECT_EQ(Summary(page),
            (Lines{"title:qsCheck1", "info:qsCheck3>dest", "info:qsCheck6", "info:Error"}));

  // The input builder throws before any section runs, so the cleared page holds only the error
  // item.
  FillChecklist(
      page, kCheckAllSections, []() -> ChecklistInputs { throw std::runtime_error("unreadable"); },
      KeyText);
  EXPECT_EQ(Summary(page), (Lines{"info:Error"}));
}

TEST(ChecklistTest, TransferTime) {
  const struct {
    int64_t size;
    const char* text;
  } cases[] = {
      {0, "00 h 00 m 00 s"},
      {5599, "00 h 00 m 00 s"},
      {56000, "00 h 00 m 10 s"},
      {5600LL * 3661, "01 h 01 m 01 s"},
      {5600LL * (24 * 3600 + 59), "00 h 00 m 59 s"},
      {-1, "00 h 00 m 00 s"},
  };
  // The time is the size divided by 5600 bytes a second, truncated, so 56000 gives 10 s. Hours
  // wrap at 24, so a day plus 59 s shows only 59 s. Negative sizes show zero.
  for (const auto& c : cases) EXPECT_EQ(TransferTimeText(c.size), c.text) << c.size;
}

TEST(ChecklistTest, LinkNamesSelectPagesAndTabs) {
  const struct {
    const char* link;
    CheckLinkTarget target;
  } cases[] = {
      {"dest", {MainPage::kDestSheet, ContentPage::kNone}},
      {"Content", {MainPage::kContentSheet, ContentPage::kNone}},
      {"HEADER", {MainPage::kHeaderSheet, ContentPage::kNone}},
      {"filter", {MainPage::kFilterSheet, ContentPage::kNone}},
      {"send", {MainPage::kSendSheet, ContentPage::kNone}},
      {"text", {MainPage::kContentSheet, ContentPage::kTextSheet}},
      {"src", {MainPage::kContentSheet, ContentPage::kSrcSheet}},
      {"Obj", {MainPage::kContentSheet, ContentPage::kObjSheet}},
      {"files", {MainPage::kContentSheet, ContentPage::kFileSheet}},
      {"", {}},
      {"dest ", {}},
      {"http://example.org/", {}},
  };
  // Names match in any case but exactly, so "dest " and a URL give the empty target. The "text",
  // "src", "Obj" and "files" tabs also select the content page.
  for (const auto& c : cases) EXPECT_EQ(LinkTarget(c.link), c.target) << c.link;
}

TEST(ChecklistTest, MenuState) {
  using Checked = std::array<bool, 4>;
  // The array mirrors bits 0 to 3. The first flag is set while not all sections are on, and the
  // second while any section is on.
  EXPECT_EQ(ChecklistMenu(15), (ChecklistMenuState{Checked{true, true, true, true}, false, true}));
  EXPECT_EQ(ChecklistMenu(0), (ChecklistMenuState{Checked{}, true, false}));
  EXPECT_EQ(ChecklistMenu(5), (ChecklistMenuState{Checked{true, false, true, false}, true, true}));

  // The index counts bits from 0, so index 1 flips the value 2 (15 becomes 13). Indexes outside 0
  // to 3, such as 4 or -1, change nothing.
  EXPECT_EQ(ToggleChecklistSection(15, 1), 13);
  EXPECT_EQ(ToggleChecklistSection(13, 1), 15);
  EXPECT_EQ(ToggleChecklistSection(0, 3), 8);
  EXPECT_EQ(ToggleChecklistSection(6, 4), 6);
  EXPECT_EQ(ToggleChecklistSection(6, -1), 6);

  // Only a confirmation with the box ticked turns the checklist off.
  EXPECT_EQ(ChecklistAfterClose(15, mrOk, true), 0);
  EXPECT_EQ(ChecklistAfterClose(15, mrOk, false), 15);
  EXPECT_EQ(ChecklistAfterClose(15, mrCancel, true), 15);
  // A checklist turned off shows the same menu as section bits of 0.
  EXPECT_EQ(ChecklistMenu(ChecklistAfterClose(15, mrOk, true)),
            (ChecklistMenuState{Checked{}, true, false}));
}

TEST(ChecklistTest, PrintSavesThePageInTheFolder) {
  testing_support::ScratchFolder folder;
  ChecklistPage page(folder.path(), "T");
  page.CheckTitle("Recipients");
  // The page is saved as "checklist.html" in the folder, whose path ends in a separator, and the
  // full name is returned. When the file cannot be written, an empty string is returned.
  const std::string file = SaveChecklistPage(page, folder.path());
  EXPECT_EQ(file, folder.path() + "checklist.html");
  EXPECT_EQ(ReadFile(file), page.Html());
  // The first newline sits at index 1, just after the leading "\r" of the empty first line.
  EXPECT_EQ(page.Html().find("\n"), 1u);
  EXPECT_EQ(SaveChecklistPage(page, folder.File("missing") + "/"), "");
}

// --- In the workspace
// -----------------------------------------------------------------------------

}  // namespace
}  // namespace tess
