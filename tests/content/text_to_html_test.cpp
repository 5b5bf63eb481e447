/*
 * Checks the plain-text-to-HTML conversion end to end. The detectors turn text into zones whose
 * starts are 1-based byte positions. GenerateHtml writes text, zones and style sections into HTML,
 * along with offsets that map output pieces back to text bytes. TextToHtml holds all of these. A
 * converter is fed by SetText (text and unsubscribe phrases), then SetSections, then Generate.
 * MarkText and MarkPassage then edit the zones, and Html already shows the result, as the UTF-8
 * test proves by never calling Generate.
 */
#include "content/text_to_html.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tess {
namespace {

// The wrapper the built-in defaults put around every page; Body expects it at both ends of the
// output.
const std::string kPageOpen = "<HTML><HEAD></HEAD><BODY BGCOLOR=\"white\">";
const std::string kPageClose = "</BODY></HTML>";
// Unsubscribe phrases: a line holding any of them matches regardless of case or accents, so
// "DESABONNER" and "désinscrire" below both count.
const std::vector<std::string> kFrenchPhrases = {"desabonn", "ne plus recevoir", "desinscri"};

// Start is a 1-based byte position and length a byte count, so Style(1, 12, ...) covers all of
// "Title line\r\n", its CR LF included.
TZone Style(int start, int length, std::string name) {
  return {TZone::kStyle, start, length, std::move(name)};
}

// With the default empty style file the built-in templates apply, as the title test shows; Html is
// read only after Generate.
std::string Convert(const std::string& text, const std::string& style_file = "") {
  TextToHtml converter;
  converter.SetText(text, kFrenchPhrases);
  converter.SetSections(ParseStyleFile(style_file));
  converter.Generate();
  return converter.Html();
}

// The output between the default page's opening and closing parts.
std::string Body(const std::string& text) {
  const std::string html = Convert(text);
  EXPECT_TRUE(html.starts_with(kPageOpen) && html.ends_with(kPageClose)) << html;
  return html.substr(kPageOpen.size(), html.size() - kPageOpen.size() - kPageClose.size());
}

TEST(TextToHtmlTest, TitleExampleWithTheBuiltInDefaults) {
  // The title zone spans 12 bytes including the line's CR LF, so </H3> comes after that line's
  // <BR>\r\n; the empty line is written as &nbsp;<BR>.
  EXPECT_EQ(Convert("Title line\r\n\r\nBody\r\n"),
            "<HTML><HEAD></HEAD><BODY BGCOLOR=\"white\"><H3>Title line<BR>\r\n"
            "</H3>&nbsp;<BR>\r\nBody<BR>\r\n</BODY></HTML>");
}

TEST(DetectWebLinksTest, LinksHttpFirstThenWww) {
  struct Case {
    std::string text;
    std::vector<TZone> expected;
  };
  const Case cases[] = {
      {"see WWW.Example.COM/Page, now", {{TZone::kWebLink, 5, 20, "http://www.example.com/page"}}},
      {"HTTP://A.b/x;y", {{TZone::kWebLink, 1, 12, "http://a.b/x"}}},
      {"a\thttp://x.org\r\nwww.y.org",
       {{TZone::kWebLink, 3, 12, "http://x.org"}, {TZone::kWebLink, 17, 9, "http://www.y.org"}}},
      // A "www." address before an "http://" one further on is never linked.
      {"www.a.com http://b.com www.c.com",
       {{TZone::kWebLink, 11, 12, "http://b.com"}, {TZone::kWebLink, 24, 9, "http://www.c.com"}}},
      {"http://", {{TZone::kWebLink, 1, 7, "http://"}}},
      {"no link here, wwwx", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectWebLinks(c.text), c.expected) << c.text;
}

TEST(DetectMailLinksTest, EveryWordWithAnAtSignIsAnAddress) {
  struct Case {
    std::string text;
    std::vector<TZone> expected;
  };
  // An address is the whole word holding an "@", up to a space, comma or semicolon, lower-cased
  // with no check of its form: "x@y@z" is one address and a lone "@" is one too.
  const Case cases[] = {
      {"Write to Anne@Example.ORG;bob@x.fr",
       {{TZone::kMailLink, 10, 16, "anne@example.org"}, {TZone::kMailLink, 27, 8, "bob@x.fr"}}},
      {"a @ b", {{TZone::kMailLink, 3, 1, "@"}}},
      {"@", {{TZone::kMailLink, 1, 1, "@"}}},
      {"x@y@z,w", {{TZone::kMailLink, 1, 5, "x@y@z"}}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectMailLinks(c.text), c.expected) << c.text;
}

TEST(DetectLineStylesTest, ClassifiesLinesEndedByALineFeed) {
  struct Case {
    std::string text;
    std::vector<TZone> expected;
  };
  // Line zones include the line's end bytes. In the rule case the lines start at bytes 1, 5, 10,
  // 16, 23 and 28, and only runs of four equal "-", "=" or "*" match, "====\n" taking 5 bytes for
  // its lone LF. In the unsubscribe case the lines start at 5, 37 and 55.
  const Case cases[] = {
      {"Title line\r\nbody\r\n", {Style(1, 12, "title")}},
      {"Dear all:\r\n", {}},
      {"lower case\r\n", {}},
      {"Été 2026\r\n", {Style(1, 12, "title")}},
      {"  Ab \r\n", {}},
      // Only line 0 can be a title; an empty first line leaves the text without one.
      {"\r\nTitle line\r\n", {}},
      {"x.\r\nTitle\r\n", {}},
      // A first line of more than two characters is tested for nothing else.
      {"PS: later\r\n", {Style(1, 11, "title")}},
      {"ps: later\r\n", {}},
      {"Ps\r\nPS: later\r\nps : again\r\n",
       {Style(5, 11, "Post-scriptum"), Style(16, 12, "Post-scriptum")}},
      {"a.\r\n---\r\n----\r\n- - -\r\n====\n****\r\n*=*=\r\n",
       {Style(10, 6, "$rule"), Style(23, 5, "$rule"), Style(28, 6, "$rule")}},
      {"x.\r\nPour vous DESABONNER, écrivez\r\nne plus recevoir\r\nse désinscrire\r\n",
       {Style(5, 32, "Unsubscribe"), Style(37, 18, "Unsubscribe"), Style(55, 17, "Unsubscribe")}},
      // A last line without line feed is never classified.
      {"a.\r\n----", {}},
      {"Title", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectLineStyles(c.text, kFrenchPhrases), c.expected) << c.text;
  }
}

TEST(DetectLineStylesTest, EmptyPhrasesNeverMatch) {
  // An empty phrase is found in no line, and an empty list matches nothing either.
  EXPECT_TRUE(DetectLineStyles("x.\r\nanything\r\n", {"", "", ""}).empty());
  EXPECT_TRUE(DetectLineStyles("x.\r\nanything\r\n", {}).empty());
}

TEST(TextToHtmlTest, WritesLinesZonesAndLinks) {
  struct Case {
    const char* what;
    std::string text;
    std::string body;
  };
  // A line with no pending text at its end is written as &nbsp;<BR>. The web link comes before the
  // title in the zone list, so <a> opens before <H3> and closes first.
  const Case cases[] = {
      {"the rule's text and line feed are hidden", "a.\r\n----\r\nb\r\n",
       "a.<BR>\r\n<HR>b<BR>\r\n"},
      {"trailing blanks go at a line feed, not at the end", "x. \t \r\n  \r\ny  ",
       "x.<BR>\r\n&nbsp;<BR>\r\ny  <BR>\r\n"},
      {"links as written, targets lower-cased", "see WWW.Example.com now\r\n",
       "see <a href=\"http://www.example.com\">WWW.Example.com</a> now<BR>\r\n"},
      {"a lone @ is a mail link", "a @ b\r\n", "a <a href=\"mailto:@\">@</a> b<BR>\r\n"},
      {"zones opening together open in list order, tags unbalanced", "HTTP://X.ORG now\r\n",
       "<a href=\"http://x.org\"><H3>HTTP://X.ORG</a> now<BR>\r\n</H3>"},
      // The link's closing takes the pending text, so the line's own text is empty.
      {"a line ending with a link", "a http://x.org\r\n",
       "a <a href=\"http://x.org\">http://x.org</a>&nbsp;<BR>\r\n"},
      {"nothing is escaped", "<b>x</b> & y.\r\n", "<b>x</b> & y.<BR>\r\n"},
      {"the last line is wrapped without a line feed", "a.\r\nend", "a.<BR>\r\nend<BR>\r\n"},
      {"an empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.text), c.body) << c.what;
}

TEST(TextToHtmlTest, StyleFileTemplatesApply) {
  struct Case {
    const char* what;
    std::string style_file;
    std::string text;
    std::string html;
  };
  // In a style file "~~" stands for the content, section names match in any case, and each
  // template is kept ending in CR LF, which gives the page's final CR LF. Lines count from 0, so
  // the first line takes $even-line.
  const Case cases[] = {
      {"a page without closing part gives no closing tags", "[$page]<html><body>~~", "a.\r\nb\r\n",
       "<html><body>a.<BR>\r\nb<BR>\r\n\r\n"},
      {"odd and even wrappers", "[$page]~~\r\n[$Odd-Line]\r\n<o>~~</o>\r\n[$even-line]<e>~~</e>",
       "a.\r\nb\r\nc\r\n", "<e>a.</e>\r\n\r\n<o>b</o>\r\n\r\n<e>c</e>\r\n\r\n\r\n"},
      {"odd and even lines fall back to $line", "[$page]~~\r\n[$LINE]<p>~~</p>", "a.\r\nb\r\n",
       "<p>a.</p>\r\n\r\n<p>b</p>\r\n\r\n\r\n"},
      {"blank odd and even sections of a new file fall back too",
       "[$page]~~\r\n[$line]<p>~~</p>\r\n[$Odd-Line]\r\n\r\n[$Even-Line]\r\n\r\n", "a.\r\nb",
       "<p>a.</p>\r\n\r\n<p>b</p>\r\n\r\n\r\n"},
      {"a rule template that shows its text", "[$page]~~\r\n[$rule]<hr title=\"~~\">",
       "a.\r\n----\r\nb\r\n", "a.<BR>\r\n<hr title=\"----<BR>\r\n\">\r\nb<BR>\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.text, c.style_file), c.html) << c.what;
}

TEST(GenerateHtmlTest, ZonesThatCannotOpenAreLeftOut) {
  // Zones starting at 0 or past the 3-byte text, and zones of zero or negative length, are
  // dropped; only the link over byte 2 shows.
  const std::vector<TZone> zones = {Style(0, 2, "title"),
                                    Style(9, 1, "title"),
                                    Style(2, 0, "title"),
                                    Style(2, -3, "title"),
                                    {TZone::kWebLink, 2, 1, "http://x"}};
  EXPECT_EQ(GenerateHtml("abc", zones, {}).html,
            kPageOpen + "a<a href=\"http://x\">b</a>c<BR>\r\n" + kPageClose);
}

TEST(GenerateHtmlTest, OffsetsMapEveryPieceBackToTheText) {
  const GeneratedHtml out = GenerateHtml("ab\r\n\r\nc", {Style(2, 1, "Highlight")}, {});
  ASSERT_EQ(out.html, kPageOpen + "a<B>b</B>&nbsp;<BR>\r\n&nbsp;<BR>\r\nc<BR>\r\n" + kPageClose);
  const int64_t page = static_cast<int64_t>(kPageOpen.size());
  const std::vector<TOffset> expected = {
      {1, page, 1},        // "a" before the zone opens
      {2, page + 4, 1},    // "b" before the zone closes
      {-1, page + 9, 0},   // the end of line 0, nothing pending
      {-1, page + 21, 0},  // the empty line 1
  };
  EXPECT_EQ(out.offsets, expected);
  // SourcePosition adds the distance into a piece to its source start: page + 1 ends {1, page, 1}
  // and gives 2. Markup and zero-length pieces give -1.
  EXPECT_EQ(SourcePosition(out.offsets, page), 1);
  EXPECT_EQ(SourcePosition(out.offsets, page + 1), 2);  // the end of a piece counts
  EXPECT_EQ(SourcePosition(out.offsets, page + 4), 2);
  EXPECT_EQ(SourcePosition(out.offsets, page + 2), -1);  // inside "<B>"
  EXPECT_EQ(SourcePosition(out.offsets, page + 9), -1);
  EXPECT_EQ(SourcePosition(out.offsets, 0), -1);
  EXPECT_EQ(SourcePosition({}, 0), -1);
}

TEST(RemoveStyleZonesTest, CutsSplitsAndKeepsLinks) {
  struct Case {
    const char* what;
    std::vector<TZone> zones;
    int first, last;
    std::vector<TZone> expected;
  };
  const TZone link = {TZone::kWebLink, 1, 20, "http://x"};
  // first and last are inclusive: Style(1, 10) covers 1..10, so removing 4..6 puts 7..10 in its
  // place and 1..3 after it. A web link over the passage is kept, and the result tells whether the
  // list changed.
  const Case cases[] = {
      {"split around the passage, the right part first",
       {Style(1, 10, "a")},
       4,
       6,
       {Style(7, 4, "a"), Style(1, 3, "a")}},
      {"start cut", {Style(5, 6, "a")}, 1, 6, {Style(7, 4, "a")}},
      {"end cut", {Style(1, 6, "a")}, 4, 9, {Style(1, 3, "a")}},
      {"same start is a cut, not a split", {Style(4, 7, "a")}, 4, 6, {Style(7, 4, "a")}},
      {"covered zones go", {Style(4, 3, "a"), Style(5, 1, "b")}, 4, 6, {}},
      {"links and zones outside stay",
       {link, Style(1, 3, "a"), Style(7, 2, "b")},
       4,
       6,
       {link, Style(1, 3, "a"), Style(7, 2, "b")}},
  };
  for (const Case& c : cases) {
    std::vector<TZone> zones = c.zones;
    const bool changed = RemoveStyleZones(zones, c.first, c.last);
    EXPECT_EQ(zones, c.expected) << c.what;
    EXPECT_EQ(changed, zones != c.zones) << c.what;
  }
}

// The first line is lower case, so the fixture starts without style zones. Find gives a part's
// byte index in the HTML, the kind of output position MarkPassage takes.
class MarkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    converter_.SetText("abcdefghij\r\nsecond line\r\n", {});
    converter_.Generate();
  }
  size_t Find(const std::string& part) const {
    const size_t at = converter_.Html().find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return at;
  }
  TextToHtml converter_;
};

TEST_F(MarkingTest, MarkingInsideAZoneSplitsItAndAucunLeavesAGap) {
  ASSERT_FALSE(converter_.HasStyleZones());
  EXPECT_TRUE(converter_.MarkText(1, 10, "Highlight"));
  // Marking bytes 4..6 splits the Highlight zone as RemoveStyleZones does, then appends the
  // Subtitle zone.
  EXPECT_TRUE(converter_.MarkText(4, 3, "Subtitle"));
  EXPECT_EQ(converter_.Zones(),
            (std::vector<TZone>{Style(7, 4, "Highlight"), Style(1, 3, "Highlight"),
                                Style(4, 3, "Subtitle")}));
  EXPECT_TRUE(
      converter_.Html().starts_with(kPageOpen + "<B>abc</B><H4>def</H4><B>ghij</B>&nbsp;<BR>"))
      << converter_.Html();

  // kNoStyle removes the style zones over the range without adding one, leaving "def" unstyled.
  EXPECT_TRUE(converter_.MarkText(4, 3, kNoStyle));
  EXPECT_TRUE(converter_.Html().starts_with(kPageOpen + "<B>abc</B>def<B>ghij</B>&nbsp;<BR>"))
      << converter_.Html();
  EXPECT_FALSE(converter_.MarkText(4, 3, "aucun"));  // nothing left to remove

  // RemoveAllStyles reports whether any style zone was there to remove.
  EXPECT_TRUE(converter_.RemoveAllStyles());
  EXPECT_FALSE(converter_.HasStyleZones());
  EXPECT_FALSE(converter_.RemoveAllStyles());
}

TEST_F(MarkingTest, SelectionsMapBackThroughTheOffsets) {
  // "second " is 7 bytes, so line + 7 to line + 10 is "line", source bytes 20..23 after the
  // 12-byte first line.
  const int64_t line = static_cast<int64_t>(Find("second"));
  // "line" selected, the renderer giving both ends.
  EXPECT_TRUE(converter_.MarkPassage(line + 7, line + 10, 4, "Signature"));
  EXPECT_EQ(converter_.Zones().back(), Style(20, 4, "Signature"));

  // A selection ending on the markup after the text steps back over the tags and line break.
  const int64_t first = static_cast<int64_t>(Find("abcdefghij"));
  const int64_t after = static_cast<int64_t>(Find("<BR>\r\nsecond"));
  // first + 2 is "c", source byte 3. after + 5 is the LF of "<BR>\r\n", which steps back to "j" at
  // byte 10, so the zone covers 3..10 in 8 bytes rather than the 9 given.
  EXPECT_TRUE(converter_.MarkPassage(first + 2, after + 5, 9, "Highlight"));
  EXPECT_EQ(converter_.Zones().back(), Style(3, 8, "Highlight"));

  // Without an offset for the last position, the first plus the length is used.
  EXPECT_TRUE(converter_.MarkPassage(first, -1, 2, "title"));
  EXPECT_EQ(converter_.Zones().back(), Style(1, 2, "title"));
}

TEST_F(MarkingTest, SelectionsOutsideTheTextChangeNothing) {
  // The text is 25 bytes, so a start of 100 lies outside it. Starts in markup, zero lengths and
  // out-of-range positions return false and leave the zones unchanged.
  const std::vector<TZone> before = converter_.Zones();
  EXPECT_FALSE(converter_.MarkPassage(0, 5, 6, "title"));  // inside "<HTML>"
  EXPECT_FALSE(converter_.MarkPassage(-1, -1, 3, "title"));
  EXPECT_FALSE(converter_.MarkPassage(static_cast<int64_t>(Find("abc")), -1, 0, "title"));
  EXPECT_FALSE(converter_.MarkPassage(1000000, 1000001, 2, "title"));
  EXPECT_FALSE(converter_.MarkText(0, 0, "title"));
  EXPECT_FALSE(converter_.MarkText(100, 5, "title"));
  EXPECT_EQ(converter_.Zones(), before);
}

TEST(TextToHtmlTest, MarksWidenToWholeUtf8Characters) {
  TextToHtml converter;
  converter.SetText("a\xC3\xA9\xE2\x82\xAC z", {});
  // Bytes 3 and 4 are the second byte of "é" and the first of "€".
  EXPECT_TRUE(converter.MarkText(3, 2, "Highlight"));
  // Byte 3 widens back to the start of "é" at 2 and byte 4 forward to the end of "€" at 6, so the
  // zone covers 2..6, 5 bytes.
  EXPECT_EQ(converter.Zones().back(), Style(2, 5, "Highlight"));
  EXPECT_EQ(converter.Html(), kPageOpen + "a<B>\xC3\xA9\xE2\x82\xAC</B> z<BR>\r\n" + kPageClose);
}

}  // namespace
}  // namespace tess
