/*
 * Checks HtmlToText, which renders HTML as plain text with CR LF line breaks, and the two steps it
 * is tested with separately: DecodeTextEntities and ReduceEmptyLines. The tables list input and
 * expected text, and each failure message shows the input.
 */
#include "content/html_to_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

TEST(HtmlToTextTest, RendersBlocksBreaksAndWhiteSpace) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Block tags give one line break, and paragraphs, headings and lists add an empty line after
  // them. Table cells are joined by a tab and rows by CR LF. Text inside pre keeps its blanks, but
  // the line break right after the opening tag and the one before the closing tag are dropped.
  const Case cases[] = {
      {"", ""},
      {"plain words", "plain words"},
      {"  spread \r\n  over\tlines  ", "spread over lines"},
      // White space between two inline tags belongs to the second tag's token.
      {"<b>Hello</b> <i>world</i>", "Hello world"},
      {"<b>Hel</b><i>lo</i>", "Hello"},
      {"one<br>two<BR/>three", "one\r\ntwo\r\nthree"},
      {"one<br><br><br><br>two", "one\r\n\r\ntwo"},  // runs of empty lines shrink to one
      {"<div>a</div><div>b</div>", "a\r\nb"},
      {"<div><div>nested</div></div>", "nested"},
      {"<p>first</p><p>second</p>", "first\r\n\r\nsecond"},
      {"<h1>Title</h1>text", "Title\r\n\r\ntext"},
      {"<ul><li>a</li><li>b</li></ul>after", "a\r\nb\r\n\r\nafter"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><th>3</th><td>4</td></tr></table>", "1\t2\r\n3\t4"},
      {"<section>new</section><article>tags</article>", "new\r\ntags"},
      {"<p>  padded  </p>", "padded"},
      {"<pre>\n  keep   this\n\tand this\n</pre>", "  keep   this\r\n\tand this"},
      {"<pre>a &lt; b</pre>", "a < b"},
      {"<p>\r\n</p><br><p>text</p><br><br>", "text"},  // no leading or trailing empty line
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

TEST(HtmlToTextTest, DropsWhatIsNotShown) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Head content, scripts, comments and images give no text. A script's "<" does not end the
  // skipping before the script's end tag.
  const Case cases[] = {
      {"<html><head><title>Tab caption</title><style>p { color: red }</style></head>"
       "<body><p>shown</p></body></html>",
       "shown"},
      {"a<script>document.write('<p>hidden</p>');</script>b", "ab"},
      // A comparison in a script opens what looks like a tag up to the end tag's ">".
      {"a<SCRIPT>if (x<y) go();</SCRIPT> b", "a b"},
      {"a<script src=\"x.js\"/>b", "ab"},
      {"a<!-- a comment -->b", "ab"},
      {"<img src=\"logo.gif\" alt=\"Logo\">caption", "caption"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

TEST(HtmlToTextTest, DecodesEntitiesOnce) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // Numeric references in decimal and in hex with either "x" or "X" are decoded. Malformed
  // references, unknown names, zero and values past the last Unicode code point stay as written. A
  // name without its ";" is also not decoded.
  const Case cases[] = {
      {"Caf&eacute; &amp; th&#233; &#xE9;t&#XE9;", "Café & thé été"},
      {"&lt;b&gt; &quot;q&quot; &apos;s&apos;", "<b> \"q\" 's'"},
      {"&rsquo;&ldquo;&rdquo;&ndash;&mdash;&hellip;&euro;",
       "\u2019\u201C\u201D\u2013\u2014\u2026\u20AC"},
      {"a&nbsp;b&#160;c", "a b c"},
      {"&amp;lt; &amp;#233;", "&lt; &#233;"},  // a decoded "&" starts nothing
      {"R&D; &unknown; &#; &#xZZ; &#0; &#1114112; & alone",
       "R&D; &unknown; &#; &#xZZ; &#0; "
       "&#1114112; & alone"},
      {"&#128512;", "\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTextEntities(c.text), c.decoded) << c.text;
  // HtmlToText applies the same decoding, and the references to blanks become plain blanks between
  // the words.
  EXPECT_EQ(HtmlToText("<p>Caf&eacute;&nbsp;&amp;&#32;th&eacute;</p>"), "Café & thé");
}

TEST(HtmlToTextTest, ReducesEmptyLinesAsTheTextVersionWants) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(ReduceEmptyLines({}), Lines{});
  // Leading blank lines go, blank includes lines of only spaces or tabs, and each run of blanks
  // becomes one empty line. One empty line after the last text line stays.
  EXPECT_EQ(ReduceEmptyLines({"", "", "a", "", " ", "\t", "b", ""}), (Lines{"a", "", "b", ""}));
  EXPECT_EQ(ReduceEmptyLines({"a", "b"}), (Lines{"a", "b"}));
  // Input made only of blank lines gives no lines at all.
  EXPECT_EQ(ReduceEmptyLines({"  "}), Lines{});
}

}  // namespace
}  // namespace tess
