/*
 * Tests RewriteHtmlForSending, which prepares an edited page for mailing. With a local base,
 * references to files in the embed list become "cid:" references and other relative references are
 * resolved against the base. A BASE element is written into the head unless the base is local, and
 * the signature goes before the first closing body or html tag. Non-ASCII text becomes numeric
 * character references. Tags the rewrite touches come back with an upper-case name and
 * double-quoted values, while other tags keep their bytes.
 */
#include "compose/send_rewrite.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tess {
namespace {

const char kSig[] = "<P>-- sig</P>";

// The context keeps only the address of embed, which stays valid because the rewrite finishes
// before this function returns.
std::string Send(std::string_view html, std::string base, const std::vector<std::string>& embed,
                 std::string signature = kSig) {
  SendRewriteContext context;
  context.base = std::move(base);
  context.embed = &embed;
  context.htmlSignature = std::move(signature);
  return RewriteHtmlForSending(html, context);
}

TEST(SendRewriteTest, LocalPageRefersToEmbeddedObjectsByContentId) {
  // Embed entries match references ignoring case, once the references are resolved against the
  // base. "/site/img/logo.gif" matches the first entry, and "m.swf" in the MOVIE param matches the
  // second. The "quality" param is left alone, and the "#top" anchor keeps its value.
  const std::vector<std::string> embed = {"/Site/IMG/LOGO.GIF", "/site/m.swf"};
  const std::string html =
      "<html><head><title>T</title></head><body>"
      "<img src='/site/img/logo.gif' alt=\"\xC3\x89t\xC3\xA9\">"
      "<img src=other.gif><a href=\"#top\">x</a><a href=next.htm>n</a>"
      "<param name=\"MOVIE\" value=\"m.swf\"><param name=quality value=high>"
      "</body></html>";
  EXPECT_EQ(Send(html, "/site/", embed),
            "<html><head><title>T</title></head><body>"
            "<IMG src=\"cid:logo.gif@tessaline\" alt=\"\xC3\x89t\xC3\xA9\">"
            "<IMG src=\"/site/other.gif\"><A href=\"#top\">x</a><A href=\"/site/next.htm\">n</a>"
            "<PARAM name=\"MOVIE\" value=\"cid:m.swf@tessaline\"><param name=quality value=high>"
            "<P>-- sig</P>\r\n</body></html>");
}

TEST(SendRewriteTest, WebReferencesBecomeRelativeToTheBaseWrittenInHead) {
  const std::vector<std::string> embed = {"http://h/d/img/logo.gif"};
  // With a web base, the embedded logo comes out as a path relative to the base rather than a
  // "cid:" reference. A root-relative reference is made absolute on the base's host, while
  // references to other hosts, "cid:" ones and the body background stay as they are.
  const std::string html =
      "<html><head lang=fr></head><body background=\"bg.gif\">"
      "<img src=\"http://h/d/img/logo.gif\"><img src=\"img/b.gif\"><img src=\"/root.gif\">"
      "<img src=\"http://other/c.gif\"><img src=\"cid:x\"></body></html>";
  EXPECT_EQ(Send(html, "http://h/d/", embed, ""),
            "<html><HEAD><BASE HREF=\"http://h/d/\"></head><BODY background=\"bg.gif\">"
            "<IMG src=\"img/logo.gif\"><IMG src=\"img/b.gif\"><IMG src=\"http://h/root.gif\">"
            "<IMG src=\"http://other/c.gif\"><IMG src=\"cid:x\"></body></html>");
}

TEST(SendRewriteTest, HeadGetsABaseUnlessTheBaseIsLocal) {
  const std::vector<std::string> none;
  // An empty base still gets a BASE holding an empty address, while a "file:" base counts as local
  // and gets none.
  EXPECT_EQ(Send("<head></head>", "", none, ""), "<HEAD><BASE HREF=\"\"></head></HTML>");
  EXPECT_EQ(Send("<head></head>", "file:///x/", none, ""), "<head></head></HTML>");
  // Without a HEAD start tag nothing says where relative references point.
  EXPECT_EQ(Send("<body><img src=a.gif></body>", "http://h/", none, ""),
            "<body><IMG src=\"a.gif\"></body>");
}

TEST(SendRewriteTest, SignatureGoesBeforeTheFirstClosingBodyOrHtmlOnly) {
  const std::vector<std::string> none;
  struct Case {
    const char* html;
    const char* signature;
    const char* expected;
  };
  // Without a closing body or html tag, the signature, if any, is appended and followed by
  // "</HTML>". Only the first closing tag gets the signature.
  const Case cases[] = {
      {"<body>a</body></body></html>", kSig, "<body>a<P>-- sig</P>\r\n</body></body></html>"},
      {"<html>a</html></html>", kSig, "<html>a<P>-- sig</P>\r\n</html></html>"},
      {"<p>a", kSig, "<p>a<P>-- sig</P>\r\n</HTML>"},
      {"<p>a", "", "<p>a</HTML>"},
      {"", kSig, "<P>-- sig</P>\r\n</HTML>"},
      // SBVAR marks the user's variables in the editor; the reader must not see the tags.
      {"<p><sbvar name=x>v</SBVAR></p></body>", "", "<p>v</p></body>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.html, "/s/", none, c.signature), c.expected);
}

TEST(SendRewriteTest, NonAsciiTextBecomesOneReferencePerCodePoint) {
  const std::vector<std::string> none;
  struct Case {
    const char* html;
    const char* expected;
  };
  // Only text content is converted: the alt value, the comment and the style sheet keep their raw
  // bytes.
  const Case cases[] = {
      {"\xC3\x89t\xC3\xA9</html>", "&#201;t&#233;</html>"},
      {"<p>\xE2\x82\xAC 5 \xF0\x9F\x98\x80</p></html>", "<p>&#8364; 5 &#128512;</p></html>"},
      // Bytes that are no UTF-8 are read as Latin-1, one reference each.
      {"\xE9t\xC3</html>", "&#233;t&#195;</html>"},
      {"\xE0\x80\x80</html>", "&#224;&#128;&#128;</html>"},
      {"<img alt=\"\xC3\xA9\"><!-- \xC3\xA9 --></html>",
       "<img alt=\"\xC3\xA9\"><!-- \xC3\xA9 --></html>"},
      {"<style>p{font:\xC3\xA9}</style></html>", "<style>p{font:\xC3\xA9}</style></html>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.html, "/s/", none, ""), c.expected) << c.html;
}

TEST(SendRewriteTest, StyleBackgroundImagesFollowTheTagRule) {
  const std::vector<std::string> embed = {"/site/bg.jpg"};
  // When a url() is rewritten, the sheet is written out again compactly, one rule between CRLFs,
  // with the function name in lower case.
  EXPECT_EQ(
      Send("<style>body { background-image: url(bg.jpg) }</style></html>", "/site/", embed, ""),
      "<style>\r\nbody{background-image:url(cid:bg.jpg@tessaline);}\r\n</style></html>");
  EXPECT_EQ(Send("<style>td {background-image:URL(http://h/d/t.png)}</style></html>", "http://h/d/",
                 embed, ""),
            "<style>\r\ntd{background-image:url(t.png);}\r\n</style></html>");
  // A sheet with nothing to rewrite keeps its own text.
  EXPECT_EQ(Send("<style> p { color : red }\n</style></html>", "/site/", embed, ""),
            "<style> p { color : red }\n</style></html>");
}

TEST(SendRewriteTest, HugeAndBrokenInputsFinish) {
  const std::vector<std::string> none;
  // Every four bytes become a two-byte sequence and "aa", which come out as the eight bytes
  // "&#233;aa". So 4,000,000 bytes give 8,000,000 plus the seven of "</HTML>".
  std::string text(4'000'000, 'a');
  for (size_t i = 0; i < text.size(); i += 4) text.replace(i, 2, "\xC3\xA9");
  const std::string out = Send(text, "/s/", none, "");
  EXPECT_EQ(out.size(), text.size() / 4 * 8 + 7);
  EXPECT_EQ(out.substr(0, 10), "&#233;aa&#");

  // 100,000 unbalanced braces must not stall the style sheet's handling; the sheet comes back
  // unchanged.
  const std::string braces = "<style>" + std::string(100'000, '{') + "</style>";
  EXPECT_EQ(Send(braces, "/s/", none, ""), braces + "</HTML>");

  // A tag that never closes swallows the closing tag fed after it: its bytes all come back.
  const std::string open = "<img src=\"" + std::string(1'000'000, 'x');
  EXPECT_EQ(Send(open, "/s/", none, ""), open + "</HTML>");
}

}  // namespace
}  // namespace tess
