/*
 * Checks the URL string helpers, query encoding and the picking of a last segment, an extension
 * and a shortened form, each going from one string to another.
 */
#include "content/url.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

// Only spaces become "+" and the listed punctuation "%" plus upper-case hex ("." is 0x2E); "%",
// "&", "=" and non-ASCII bytes pass unchanged.
TEST(UrlEncodeQueryTest, SpacesAndPunctuationOnly) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"a b.c", "a+b%2Ec"},
      {"100% & a=b", "100%+&+a=b"},
      {",;:/\\\"?", "%2C%3B%3A%2F%5C%22%3F"},
      {"é", "é"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncodeQuery(c.text), c.expected) << c.text;
}

TEST(UrlLastSegmentTest, AfterLastSlashBeforeQuery) {
  struct Case {
    std::string url, expected;
  } cases[] = {
      {"http://h/a/pic.gif?x=/y", "pic.gif"},
      {"http://h/a/", ""},
      {"pic.gif", "pic.gif"},
      {"http://h/a?b/c", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlLastSegment(c.url), c.expected) << c.url;
}

// The extension keeps the query, drops trailing blanks, and treats "\\" and ":" like "/".
TEST(UrlExtensionTest, LowerCasedAfterLastDotOfLastSegment) {
  struct Case {
    std::string url, expected;
  } cases[] = {
      {"http://h/a/Pic.GIF", "gif"},
      {"http://h/a/pic.gif?v=2", "gif?v=2"},  // the query stays
      {"http://h/a.b/file", ""},              // the dot is in a folder
      {"C:\\x.y\\photo.jpeg ", "jpeg"},
      {"http://h/a/arch.tar.gz", "gz"},
      {"mailto:a.b", "b"},  // ":" counts as "/"
      {"http://host.com", "com"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlExtension(c.url), c.expected) << c.url;
}

// The ellipsis goes in even with no folder between host and last piece.
TEST(ShortenUrlTest, KeepsSchemeHostAndLastPiece) {
  struct Case {
    std::string url, expected;
  } cases[] = {
      {"http://www.example.com/news/2024/page.html", "http://www.example.com/.../page.html"},
      {"http://www.example.com", "http://www.example.com"},
      {"http://www.example.com/", "http://www.example.com/"},
      {"http://h/page.html", "http://h/.../page.html"},
      {"a/b/c", "a//b/.../c"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenUrl(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace tess
