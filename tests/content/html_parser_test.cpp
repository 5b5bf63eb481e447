/*
 * Tests THTMLPARSER, the scanner that cuts a page into Text, Tag, EndTag, Comment and Style items.
 * It stores each item in Items and hands it to the OnHtmlItem callback, which may rewrite it and
 * append to OutputText. Given true, Parse keeps its state, so a tag, comment or white-space run
 * cut at the end of one call carries on in the next; ParseStream and ParseFile feed input in
 * pieces. Each item keeps its raw bytes in Html and a decoded, blank-collapsed form in Text, and
 * known start tags also get parsed parameters.
 */
#include "content/html_parser.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

// "Kind:TAG[Text]{Html}" for each token: what the scanner decided, in one comparable line.
std::string Describe(const THTMLITEM& item) {
  return std::string(ItemTypeName(item.ItemType)) + ":" + std::string(TagName(item.TagId)) + "[" +
         item.Text + "]{" + item.Html + "}";
}

std::vector<std::string> Describe(const THTMLITEMLIST& items) {
  std::vector<std::string> out;
  for (const THTMLITEM& item : items) out.push_back(Describe(item));
  return out;
}

// A fresh parser for each call, so no state from an earlier page leaks into the result.
std::vector<std::string> Tokens(const std::string& html) {
  THTMLPARSER parser;
  parser.Parse(html);
  return Describe(parser.Items);
}

std::string ConcatenatedHtml(const THTMLITEMLIST& items) {
  std::string out;
  for (const THTMLITEM& item : items) out += item.Html;
  return out;
}

// Parameters as "name=value" in stored order, so duplicates and empty values stay visible.
std::vector<std::string> ParamsOf(const THTMLITEM& item) {
  std::vector<std::string> out;
  for (const TTAGPARAM& param : item.Params.Params()) out.push_back(param.Name + "=" + param.Value);
  return out;
}

struct ScanCase {
  const char* name;
  std::string html;
  std::vector<std::string> tokens;
};

TEST(HtmlScannerTest, CutsTokensAsDesigned) {
  // A tag's Text is everything between its angle brackets, and its id comes from the first word,
  // so "br/" is unknown while "br /" is BR. A comment's Text is just "!". Script content is
  // scanned as ordinary text, so "<b" inside it starts an unknown tag. Of the control bytes, \x01
  // and \x13 become spaces in Text while \x14 is kept.
  const std::vector<ScanCase> cases = {
      {"space survives only in Html",
       "Hello <b>World</b>",
       {"Text:UNKNOWN[Hello]{Hello }", "Tag:B[b]{<b>}", "Text:UNKNOWN[World]{World}",
        "EndTag:B[/b]{</b>}"}},
      {"white space between tags joins the next tag",
       "<P>\n  <IMG SRC=a.gif>",
       {"Tag:P[P]{<P>}", "Tag:IMG[IMG SRC=a.gif]{\n  <IMG SRC=a.gif>}"}},
      {"white space collapses; leading and trailing dropped from Text",
       " \t a \t\r\n b  <i>",
       {"Text:UNKNOWN[a b]{ \t a \t\r\n b  }", "Tag:I[i]{<i>}"}},
      {"trailing white space belongs to no token",
       "<b>x</b>\n\n",
       {"Tag:B[b]{<b>}", "Text:UNKNOWN[x]{x}", "EndTag:B[/b]{</b>}"}},
      {"a quoted > still ends the tag",
       R"(<a title="x>y" href="z">)",
       {R"(Tag:A[a title="x]{<a title="x>})", R"(Text:UNKNOWN[y" href="z">]{y" href="z">})"}},
      {"tag names ignore case",
       "<Img><img><IMG>",
       {"Tag:IMG[Img]{<Img>}", "Tag:IMG[img]{<img>}", "Tag:IMG[IMG]{<IMG>}"}},
      {"slash glued to the name makes it unknown",
       "<br/><br />",
       {"Tag:UNKNOWN[br/]{<br/>}", "Tag:BR[br /]{<br />}"}},
      {"leading white space and line breaks inside the tag",
       "< b\n>< /b>",
       {"Tag:B[ b\n]{< b\n>}", "EndTag:B[ /b]{< /b>}"}},
      {"unknown and empty names",
       "<foo a=b></foo><></></ b>",
       {"Tag:UNKNOWN[foo a=b]{<foo a=b>}", "EndTag:UNKNOWN[/foo]{</foo>}", "Tag:UNKNOWN[]{<>}",
        "EndTag:UNKNOWN[/]{</>}", "EndTag:UNKNOWN[/ b]{</ b>}"}},
      {"a comment may hold >",
       "<!-- a > b -->x",
       {"Comment:UNKNOWN[!]{<!-- a > b -->}", "Text:UNKNOWN[x]{x}"}},
      {"declarations end at the first >",
       "<!DOCTYPE html><!><!->",
       {"Comment:UNKNOWN[!]{<!DOCTYPE html>}", "Comment:UNKNOWN[!]{<!>}",
        "Comment:UNKNOWN[!]{<!->}"}},
      {"opening dashes never close",
       "<!-->a--><!--->b--><!---->",
       {"Comment:UNKNOWN[!]{<!-->a-->}", "Comment:UNKNOWN[!]{<!--->b-->}",
        "Comment:UNKNOWN[!]{<!---->}"}},
      {"a > after a single dash goes on",
       "<!-- -> -- >-->",
       {"Comment:UNKNOWN[!]{<!-- -> -- >-->}"}},
      {"! after a blank is no comment", "< !x>", {"Tag:UNKNOWN[ !x]{< !x>}"}},
      {"script text is scanned like any text",
       "<script>if (a<b) x;</script>",
       {"Tag:SCRIPT[script]{<script>}", "Text:UNKNOWN[if (a]{if (a}",
        "Tag:UNKNOWN[b) x;</script]{<b) x;</script>}"}},
      {"text in a style element",
       "<style>p { x }</style>q",
       {"Tag:STYLE[style]{<style>}", "Style:UNKNOWN[p { x }]{p { x }}",
        "EndTag:STYLE[/style]{</style>}", "Text:UNKNOWN[q]{q}"}},
      {"a commented style sheet is a Comment",
       "<style><!-- p {} --></style>",
       {"Tag:STYLE[style]{<style>}", "Comment:UNKNOWN[!]{<!-- p {} -->}",
        "EndTag:STYLE[/style]{</style>}"}},
      {"entities decode in text, not in tags",
       "<a title='&amp;'>&eacute;t&eacute; &lt;b&gt;",
       {"Tag:A[a title='&amp;']{<a title='&amp;'>}",
        "Text:UNKNOWN[été <b>]{&eacute;t&eacute; &lt;b&gt;}"}},
      {"unfinished tag at the end is text", "a<b", {"Text:UNKNOWN[a]{a}", "Text:UNKNOWN[b]{<b}"}},
      {"unfinished comment at the end is text", "<!-- x > y", {"Text:UNKNOWN[!]{<!-- x > y}"}},
      {"a bare < at the end stays pending", "a <", {"Text:UNKNOWN[a]{a }"}},
      {"control bytes in text become spaces",
       "a\x01"
       "b\x13"
       "c\x14",
       {"Text:UNKNOWN[a b c\x14]{a\x01"
        "b\x13"
        "c\x14}"}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(Tokens(c.html), c.tokens) << c.name;
  }
}

TEST(HtmlScannerTest, EveryByteLandsInOneHtml) {
  // Each page with the white space that no token claims: what follows the last tag or comment.
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
       "<html>\r\n<head>\r\n<title>Lettre d'information &ndash; mars</title>\r\n"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
       "<style type=\"text/css\">\r\n<!--\r\nbody { background: url(fond.jpg) }\r\n"
       "td.x { color: #333 }\r\n-->\r\n</style>\r\n"
       "<script language=\"JavaScript\">\r\nfunction f(a,b){ if (a<b && b>a) return 1; }\r\n"
       "</script>\r\n</head>\r\n"
       "<body bgcolor=#FFFFFF background='fond.jpg' onload=\"f(1,2)\">\r\n"
       "<table width=\"600\" border=0 cellpadding=\"0\"><tr><td nowrap width=\"5\">\r\n"
       "  <a href=\"http://example.org/?a=1&amp;b=2\"><img src=\"images/logo.gif\" "
       "alt='Le \"logo\"' border=0 /></a>\r\n"
       "  </td><td>Bonjour {Prenom},<br>\r\nvoici les nouvelles&nbsp;: caf&eacute; &amp; "
       "th&eacute;.</td></tr></table>\r\n"
       "<!-- compteur -- ne pas toucher --><img src=\"http://stats.example.org/c.gif?id=7\" "
       "width=1 height=1>\r\n</body>\r\n</html>\r\n\r\n",
       "\r\n\r\n"},
      {"<html><body><p>Un <b>gras</b> et un <i>italique</i><p>Deux\n\n<ul><li>un<li>deux</ul>"
       "<form action=go><input type=text name=q value=\"a b\"><select><option selected>x"
       "</select></form><embed src=son.wav autostart=true><bgsound src=\"son.mid\">"
       "<![CDATA[ x ]]><? php ?><a href=\"#haut\">haut</a>   ",
       "   "},
      {"plain text with no tags at all\n and a second line\n", ""},
  };
  // Each page gets a fresh parser whose callback appends every Html, so Items and OutputText must
  // both rebuild the page up to the leftover that Current() still holds.
  for (const auto& [page, leftover] : pages) {
    THTMLPARSER parser;
    parser.OnHtmlItem = [](THTMLPARSER& sender, THTMLITEM& item) {
      sender.OutputText += item.Html;
    };
    ASSERT_TRUE(parser.Parse(page));
    const std::string kept = page.substr(0, page.size() - leftover.size());
    EXPECT_EQ(ConcatenatedHtml(parser.Items), kept);
    EXPECT_EQ(parser.OutputText, kept);
    EXPECT_EQ(parser.Current().Html, leftover);
  }
}

struct ParamCase {
  std::string tag;
  std::vector<std::string> params;
};

TEST(HtmlScannerTest, ReadsParameters) {
  // A bare name followed by another parameter is dropped, while one at the end is kept with an
  // empty value. Quotes of either kind are removed. In a quoted value, line breaks vanish and a
  // tab becomes a space. Named entities are decoded once but "&#38;" is not. Duplicate names are
  // all kept, a name-less "=x" is dropped, a lone "/" becomes a parameter named "/", and unknown
  // tags get none.
  const std::vector<ParamCase> cases = {
      {R"(<IMG src="a.gif" alt='it"s'>)", {"src=a.gif", "alt=it\"s"}},
      {R"(<a x='"' y="'">)", {"x=\"", "y='"}},
      {R"(<td nowrap width="5">)", {"width=5"}},
      {R"(<td width="5" nowrap>)", {"width=5", "nowrap="}},
      {"<a =x href=y>", {"href=y"}},
      {R"(<a href=b"c"d>)", {"href=bc", "d="}},
      {R"(<a href = "x y"  >)", {"href=x y"}},
      {"<a href= c>", {"href=c"}},
      {"<a b='' c>", {"b=", "c="}},
      {"<a b=>", {"b="}},
      {"<br />", {"/="}},
      {R"(<img src="a" />)", {"src=a", "/="}},
      {"<a href=\"x\r\ny\"\r\nid=\tz>", {"href=xy", "id=z"}},
      {"<a title=\"a\tb\">", {"title=a b"}},
      {R"(<a href="?a=1&amp;b=&lt;&#38;">)", {"href=?a=1&b=<&#38;"}},
      {"<a title='&amp;lt;'>", {"title=&lt;"}},
      {"<p A=1 a=2 Ab>", {"A=1", "a=2", "Ab="}},
      {"<P\nclass=x>", {"class=x"}},
      {"<foo a=b>", {}},
      {"<unknown a=b>", {}},
  };
  for (const ParamCase& c : cases) {
    THTMLPARSER parser;
    parser.Parse(c.tag);
    // Every case is a single tag, so the item under test is always the first.
    ASSERT_EQ(parser.Items.size(), 1u) << c.tag;
    EXPECT_EQ(ParamsOf(parser.Items[0]), c.params) << c.tag;
  }
}

TEST(HtmlScannerTest, OnlyKnownStartTagsCarryParameters) {
  THTMLPARSER parser;
  // A callback that adds parameters to every token must not leak them into the next one.
  parser.OnHtmlItem = [](THTMLPARSER&, THTMLITEM& item) { item.Params.AddParam("x", "1"); };
  // Five items: the a start tag, the text, the a end tag with its own words, an unknown tag and a
  // comment. Only the first is a known start tag. Items stores each token before the callback
  // runs, so the "x=1" the callback adds never shows here.
  parser.Parse("<a href=x>t</a href=y><foo z=1><!-- c -->");
  ASSERT_EQ(parser.Items.size(), 5u);
  EXPECT_EQ(ParamsOf(parser.Items[0]), std::vector<std::string>{"href=x"});
  for (size_t i = 1; i < parser.Items.size(); ++i) {
    EXPECT_EQ(parser.Items[i].Params.Count(), 0) << Describe(parser.Items[i]);
  }
}

TEST(HtmlParamListTest, LooksUpByNameIgnoringCase) {
  TTAGPARAMLIST list;
  list.AddParam("SRC", "a");
  list.AddParam("src", "b");
  list.AddParam("alt", "");
  // Lookups ignore case and return the first match, so "Src" finds "a" from "SRC" rather than "b".
  EXPECT_EQ(list.GetParam("Src"), "a");
  EXPECT_TRUE(list.HasParam("ALT"));
  EXPECT_FALSE(list.HasParam("width"));
  EXPECT_EQ(list.GetParam("width"), "");

  // SetParam changes only the first matching entry and adds nothing for a missing name, so the
  // count stays three.
  list.SetParam("src", "c");
  list.SetParam("width", "5");  // does not add
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ParamValue(0), "c");
  EXPECT_EQ(list.ParamValue(1), "b");

  // DeleteParam removes only the first match, leaving the lower-case "src" at index 0. Indexes
  // outside 0 to Count() - 1, such as 2 and -1 below, give empty strings.
  list.DeleteParam("sRc");
  EXPECT_EQ(list.GetParam("src"), "b");
  EXPECT_EQ(list.ParamName(0), "src");
  EXPECT_EQ(list.ParamName(2), "");
  EXPECT_EQ(list.ParamValue(-1), "");
  list.DeleteParam("none");
  EXPECT_EQ(list.Count(), 2);

  TTAGPARAMLIST copy;
  copy.AddParam("old", "x");
  // Assign replaces the old contents rather than merging them, and assigning a list to itself
  // leaves it intact. The copy is independent, so clearing the source leaves the copy with its two
  // entries.
  copy.Assign(list);
  EXPECT_EQ(copy, list);
  copy.Assign(copy);
  EXPECT_EQ(copy, list);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(copy.Count(), 2);
}

TEST(HtmlItemTest, RebuildWritesTableNameAndQuotedParameters) {
  THTMLPARSER parser;
  // Items are P, IMG with "\n  " before it, A, the A end tag and the text "x".
  parser.Parse("<P>\n  <img SRC=a.gif alt='it\"s' nowrap><a href=\"?a=1&amp;b=2\"></a>x");
  ASSERT_EQ(parser.Items.size(), 5u);

  THTMLITEM image = parser.Items[1].Clone();
  image.Params.SetParam("src", "b.gif");
  image.Rebuild();
  // Rebuild writes the table's upper-case name and drops the leading white space. It keeps each
  // parameter name as stored and puts every value in double quotes without escaping, so the inner
  // quote stays raw and the bare nowrap gets an empty value.
  EXPECT_EQ(image.Html, R"(<IMG SRC="b.gif" alt="it"s" nowrap="">)");
  EXPECT_EQ(parser.Items[1].Html, "\n  <img SRC=a.gif alt='it\"s' nowrap>");  // a copy

  THTMLITEM link;
  link.Assign(parser.Items[2]);
  link.Rebuild();
  EXPECT_EQ(link.Html, R"(<A href="?a=1&b=2">)");  // the decoded ampersand stays decoded

  for (size_t i : {3u, 4u}) {  // EndTag and Text keep their source
    THTMLITEM other = parser.Items[i];
    other.Rebuild();
    EXPECT_EQ(other.Html, parser.Items[i].Html);
  }
}

TEST(HtmlParserTest, CallbackRewritesOneTagAndLeavesEveryOtherByte) {
  const std::string before =
      "<html>\n<body>\n<p>Voir\n  <img  src=\"old.gif\"\n width=10>"
      " ici &amp; l&agrave;</p><img src=keep.gif>\n</body></html>\n";
  const std::string after =
      "<html>\n<body>\n<p>Voir\n  <IMG src=\"new.gif\" width=\"10\">"
      " ici &amp; l&agrave;</p><img src=keep.gif>\n</body></html>";
  THTMLPARSER parser;
  // Only the image whose src is "old.gif" is rebuilt, and every other item's Html is copied as
  // read. The "\n  " before the image belongs to the preceding text's Html, so it survives the
  // rebuild.
  parser.OnHtmlItem = [](THTMLPARSER& sender, THTMLITEM& item) {
    if (item.TagId == THTMLTag::IMG && item.Params.GetParam("src") == "old.gif") {
      item.Params.SetParam("src", "new.gif");
      item.Rebuild();
    }
    sender.OutputText += item.Html;
  };
  ASSERT_TRUE(parser.Parse(before));
  // The final newline is white space that no later tag claims, so it never reaches the callback.
  EXPECT_EQ(parser.OutputText, after);
  // Items keep the tokens as they were read, before the callback touched them.
  EXPECT_EQ(ConcatenatedHtml(parser.Items), before.substr(0, before.size() - 1));
  // Index 4 is the image, counting html, body, p and the text "Voir" before it.
  EXPECT_EQ(parser.Items[4].Params.GetParam("src"), "old.gif");
}

TEST(HtmlParserTest, InsideStyleFlagFollowsStyleTagsBeforeTheCallback) {
  THTMLPARSER parser;
  std::vector<std::string> seen;
  parser.OnHtmlItem = [&seen](THTMLPARSER& sender, THTMLITEM& item) {
    seen.push_back(std::string(ItemTypeName(item.ItemType)) + (sender.InsideStyle() ? "+" : "-"));
  };
  parser.Parse("a<STYLE type=text/css>p{}<b>q</b></Style >z<style>w");
  // The flag turns on at the STYLE start tag and off at its end tag before the callback runs. Text
  // inside the element comes as Style items, while tags inside it stay ordinary Tag and EndTag
  // items.
  EXPECT_EQ(seen, (std::vector<std::string>{"Text-", "Tag+", "Style+", "Tag+", "Style+", "EndTag+",
                                            "EndTag-", "Text-", "Tag+", "Style+"}));
  // The flag lasts across a keep-state call and goes with a reset.
  parser.Parse("v", true);
  EXPECT_EQ(seen.back(), "Style+");
  parser.Parse("v");
  EXPECT_EQ(seen.back(), "Text-");
}

TEST(HtmlParserTest, KeepStateCarriesOn) {
  THTMLPARSER parser;
  parser.OnHtmlItem = [](THTMLPARSER& sender, THTMLITEM& item) { sender.OutputText += item.Html; };
  ASSERT_TRUE(parser.Parse("<html><body>Salut\n"));
  // With true, the second call appends to Items and OutputText instead of starting over.
  ASSERT_TRUE(parser.Parse("</HTML>", true));
  EXPECT_EQ(
      Describe(parser.Items),
      (std::vector<std::string>{"Tag:HTML[html]{<html>}", "Tag:BODY[body]{<body>}",
                                "Text:UNKNOWN[Salut]{Salut\n}", "EndTag:HTML[/HTML]{</HTML>}"}));
  EXPECT_EQ(parser.OutputText, "<html><body>Salut\n</HTML>");

  // The end of input hands out an unfinished tag as text but keeps the scanner in the tag.
  ASSERT_TRUE(parser.Parse("x <a hr"));
  ASSERT_TRUE(parser.Parse("ef=y>", true));
  EXPECT_EQ(Describe(parser.Items),
            (std::vector<std::string>{"Text:UNKNOWN[x]{x }", "Text:UNKNOWN[a hr]{<a hr}",
                                      "Tag:UNKNOWN[ef=y]{ef=y>}"}));

  // A trailing white space run and a bare "<" wait for the next call.
  ASSERT_TRUE(parser.Parse("<b>  <"));
  ASSERT_TRUE(parser.Parse("i>", true));
  // The two spaces and the "<" held back by the first call join the "<i>" of the second, so the
  // tag's Html begins with them.
  EXPECT_EQ(Describe(parser.Items).back(), "Tag:I[i]{  <i>}");

  ASSERT_TRUE(parser.Parse("<!-- a"));
  // A comment carried across calls resumes as a Comment whose Text is empty, because the "!" went
  // with the first piece.
  ASSERT_TRUE(parser.Parse(" -->b", true));
  EXPECT_EQ(Describe(parser.Items),
            (std::vector<std::string>{"Text:UNKNOWN[!]{<!-- a}", "Comment:UNKNOWN[]{ -->}",
                                      "Text:UNKNOWN[b]{b}"}));
}

TEST(HtmlParserTest, EmptyParseChangesNothingAndResetClearsAll) {
  THTMLPARSER parser;
  parser.UserFlag = 7;
  parser.OnHtmlItem = [](THTMLPARSER& sender, THTMLITEM& item) { sender.OutputText += item.Html; };
  ASSERT_TRUE(parser.Parse("<b>x"));
  // Empty input returns false and changes nothing, with or without keep-state.
  EXPECT_FALSE(parser.Parse(""));
  EXPECT_FALSE(parser.Parse("", true));
  EXPECT_EQ(parser.Items.size(), 2u);
  EXPECT_EQ(parser.OutputText, "<b>x");

  ASSERT_TRUE(parser.Parse("<i>"));  // without keep-state: a fresh start
  EXPECT_EQ(parser.Items.size(), 1u);
  EXPECT_EQ(parser.OutputText, "<i>");

  parser.Parse("<style>a <");
  parser.Reset();
  EXPECT_TRUE(parser.Items.empty());
  EXPECT_EQ(parser.OutputText, "");
  // Reset empties Items, OutputText, the current item and the style flag, but leaves UserFlag. The
  // "<" pending from the earlier call is dropped, so "x>" scans as text.
  EXPECT_EQ(parser.Current(), THTMLITEM());
  EXPECT_FALSE(parser.InsideStyle());
  EXPECT_EQ(parser.UserFlag, 7);
  parser.Parse("x>");  // back in the text state
  EXPECT_EQ(Describe(parser.Items), std::vector<std::string>{"Text:UNKNOWN[x>]{x>}"});
}

TEST(HtmlParserTest, StreamBlocksDoNotCutTokens) {
  // Tokens that straddle the 1,024-byte block boundaries at several offsets: a tag, a comment
  // with its closing dashes split, an entity and a white space run.
  const std::string pieces[] = {"<a href=\"http://example.org/page\">", "<!-- note -->",
                                "caf&eacute;  cr&egrave;me", "\r\n  \t"};
  for (const std::string& piece : pieces) {
    // before runs from 1024 minus the piece's length up to 1024, so the block boundary falls at
    // every offset inside the piece and at both its ends.
    for (size_t before = 1024 - piece.size(); before <= 1024; ++before) {
      std::string page(before, 'x');
      page += piece;
      page += "<b>end</b>";
      THTMLPARSER whole, streamed;
      whole.Parse(page);
      ASSERT_TRUE(streamed.ParseStream(page));
      // Matching a single Parse of the whole page shows that the block cuts leave no mark on any
      // item.
      ASSERT_EQ(streamed.Items, whole.Items) << piece << " at " << before;
    }
  }
  THTMLPARSER parser;
  parser.Parse("<b>");
  EXPECT_TRUE(parser.ParseStream(""));  // unlike Parse, an empty stream still resets
  EXPECT_TRUE(parser.Items.empty());
}

TEST(HtmlParserTest, FileNameParsesWhenAutoParseIsSet) {
  ScratchFolder scratch;
  const std::string file = scratch.File("page.html");
  WriteFile(file, "<p>Bonjour</p>\n");

  THTMLPARSER parser;
  // Left as constructed, the parser parses the file as soon as its name is set: P, text and end P,
  // with the trailing newline unclaimed.
  parser.SetFileName(file);
  EXPECT_EQ(parser.FileName(), file);
  EXPECT_EQ(parser.Items.size(), 3u);

  THTMLPARSER manual;
  manual.AutoParse = false;
  manual.Parse("<b>");
  manual.SetFileName(file);
  EXPECT_TRUE(manual.Items.empty());  // the setter resets, and parses nothing
  EXPECT_TRUE(manual.ParseFile());
  EXPECT_EQ(Describe(manual.Items), Describe(parser.Items));

  manual.SetFileName(scratch.File("missing.html"));
  EXPECT_TRUE(manual.Items.empty());
  manual.Parse("<b>");
  // A failed ParseFile leaves the items of the earlier Parse in place.
  EXPECT_FALSE(manual.ParseFile());
  EXPECT_EQ(manual.Items.size(), 1u);
  parser.SetFileName(scratch.path());  // a folder names no file
  EXPECT_TRUE(parser.Items.empty());
  EXPECT_FALSE(parser.ParseFile());
}

TEST(HtmlParserTest, HugeUnfinishedTokensStayLinear) {
  const size_t size = 10 * 1024 * 1024;
  THTMLPARSER parser;
  // Text drops the leading "<", so it holds the eight bytes "a href=\"" plus the ten MiB of x.
  parser.Parse("<a href=\"" + std::string(size, 'x'));
  ASSERT_EQ(parser.Items.size(), 1u);
  EXPECT_EQ(parser.Items[0].Text.size(), size + 8);

  parser.Parse("<!--" + std::string(size, '-'));
  ASSERT_EQ(parser.Items.size(), 1u);
  EXPECT_EQ(parser.Items[0].Html.size(), size + 4);

  // Each " a=&lt; " is eight bytes, giving size / 8 parameters, every one named "a" with the
  // decoded value "<".
  std::string many = "<img";
  for (size_t i = 0; i < size / 8; ++i) many += " a=&lt; ";
  many += ">";
  parser.Parse(many);
  ASSERT_EQ(parser.Items.size(), 1u);
  EXPECT_EQ(parser.Items[0].Params.Count(), static_cast<int>(size / 8));
  EXPECT_EQ(parser.Items[0].Params.ParamValue(7), "<");

  // Ten MiB each of ampersands, blanks and "<" must finish in linear time and come out as exactly
  // two items.
  parser.Parse(std::string(size, '&') + std::string(size, ' ') + "<" + std::string(size, '<'));
  EXPECT_EQ(parser.Items.size(), 2u);
}

TEST(HtmlTagTableTest, NamesAndIdentifiers) {
  // Every id below UNKNOWN must map to a name that looks up back to the same id.
  for (int id = 0; id < static_cast<int>(THTMLTag::UNKNOWN); ++id) {
    THTMLTag tag = static_cast<THTMLTag>(id);
    EXPECT_EQ(LookupTag(TagName(tag)), tag) << TagName(tag);
  }
  // Identifiers other parts of the program store and compare.
  const std::pair<const char*, int> fixed[] = {
      {"html", 0},    {"Body", 1},       {"HEAD", 2},      {"base", 4},   {"style", 6},
      {"link", 7},    {"a", 49},         {"img", 50},      {"area", 51},  {"table", 53},
      {"td", 55},     {"tr", 56},        {"form", 58},     {"frame", 64}, {"iframe", 67},
      {"script", 71}, {"noscript", 72},  {"param", 80},    {"embed", 81}, {"bgsound", 84},
      {"sbvar", 85},  {"blockquote", 9}, {"plaintext", 39}};
  for (const auto& [name, id] : fixed) EXPECT_EQ(static_cast<int>(LookupTag(name)), id) << name;
  EXPECT_EQ(TagName(THTMLTag::UNKNOWN), "UNKNOWN");
  EXPECT_EQ(static_cast<int>(THTMLTag::UNKNOWN), 86);
  // Lookup needs the whole name, so names with extra or glued characters, and non-ASCII bytes, are
  // unknown.
  for (const char* name : {"", "unknown", "br/", "imgx", "blockquotes", "\xC3\xA9"}) {
    EXPECT_EQ(LookupTag(name), THTMLTag::UNKNOWN) << name;
  }
  EXPECT_EQ(ItemTypeName(THTMLItemType::Tag), "Tag");
  EXPECT_EQ(ItemTypeName(THTMLItemType::Comment), "Comment");
  EXPECT_EQ(ItemTypeName(THTMLItemType::Style), "Style");
  EXPECT_EQ(static_cast<int>(THTMLItemType::Style), 6);
}

TEST(HtmlEntitiesTest, DecodesTheTable) {
  // Named entities need their exact case and a semicolon, and names outside the table such as
  // "notin" are kept. Numeric references are left as written. Decoding runs once, so "&amp;lt;"
  // yields "&lt;". NUL, \x13, tab, LF and CR each become a space, while \x14 stays.
  const std::pair<std::string, std::string> cases[] = {
      {"&quot;&amp;&lt;&gt;", "\"&<>"},
      {"&amp;lt;", "&lt;"},
      {"&eacute;t&eacute;", "été"},
      {"&Eacute;", "É"},
      {"&EACUTE; &#233; &#xE9;", "&EACUTE; &#233; &#xE9;"},
      {"&&amp; & &amp &nbsp &unknown; &notin; &;", "&& & &amp &nbsp &unknown; &notin; &;"},
      {"x&copy;2024&reg;", "x©2024®"},
      {std::string("a\0b\x13\t\n\r", 7) + "\x14" + "c", std::string("a b    \x14") + "c"},
      {"&am\x01p;", "&am p;"},
      {"é&gt;ü", "é>ü"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeEntities(in), out) << in;

  // The Latin-1 names of HTML 4 in code order, from 160 to 255.
  const char* names =
      "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg "
      "plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest "
      "Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute "
      "Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc "
      "Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring aelig ccedil egrave eacute "
      "ecirc euml igrave iacute icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide "
      "oslash ugrave uacute ucirc uuml yacute thorn yuml";
  // code counts up from 160, one per name, and each value is expected as two UTF-8 bytes: 0xC0 |
  // code >> 6, then 0x80 | code & 63. So 160 gives 0xC2 0xA0 and 255 gives 0xC3 0xBF.
  unsigned code = 160;
  std::string rest = names;
  for (size_t start = 0; start < rest.size(); ++code) {
    size_t end = std::min(rest.find(' ', start), rest.size());
    std::string name = rest.substr(start, end - start);
    std::string utf8 = {static_cast<char>(0xC0 | (code >> 6)),
                        static_cast<char>(0x80 | (code & 63))};
    EXPECT_EQ(DecodeEntities("&" + name + ";"), utf8) << name;
    start = end + 1;
  }
  // The list holds 96 names, so code ends at 256 only if none is missing or extra.
  EXPECT_EQ(code, 256u);
}

}  // namespace
}  // namespace tess
