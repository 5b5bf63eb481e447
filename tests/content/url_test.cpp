#include "content/url.h"

#include <string>

#include <gtest/gtest.h>

namespace tess {
namespace {

struct ParseCase {
  std::string text;
  int scheme;
  std::string host;
  int port;
  std::string path;
  std::string document;
  std::string query;
};

TEST(TUrlTest, SplitsTextIntoItsParts) {
  const ParseCase cases[] = {
      {"http://h", usHttp, "h", -1, "/", "", ""},
      {"HTTP://H/A", usHttp, "H", -1, "/", "A", ""},
      {"https://www.x.org:8080/dir/sub/page.htm?a=1&b=2", usHttps, "www.x.org", 8080, "/dir/sub/",
       "page.htm?a=1&b=2", "?a=1&b=2"},
      {"FTP://h/pub/", usFtp, "h", -1, "/pub/", "", ""},
      {"news:comp.lang", usNews, "", -1, "/", "comp.lang", ""},
      {"mailto:Someone@X.org?subject=a//b", usMailto, "Someone@X.org?subject=a//b", -1, "", "", ""},
      {"file:///home/u/a.gif", usFile, "", -1, "/home/u/", "a.gif", ""},
      // No scheme of the table: the default scheme and a path from the root.
      {"", usHttp, "", -1, "/", "", ""},
      {"page.htm?x=1", usHttp, "", -1, "/", "page.htm?x=1", "?x=1"},
      {"?x", usHttp, "", -1, "/", "?x", "?x"},
      {"gopher://h/x", usHttp, "pher", 80, "//h/", "x", ""},
      // "//" anywhere means an authority, and the first two bytes are dropped as if they were it.
      {"a//b/c", usHttp, "", -1, "/b/", "c", ""},
      // The query is cut off before "//" is looked for.
      {"p?u=//x", usHttp, "", -1, "/", "p?u=/x", "?u=//x"},
      // Ports: only after the host of a URL with a path; anything but digits gives 80.
      {"http://h:8080", usHttp, "h:8080", -1, "/", "", ""},
      {"http://h:/x", usHttp, "h", 80, "/", "x", ""},
      {"http://h:web/x", usHttp, "h", 80, "/", "x", ""},
      {"http://h:-1/x", usHttp, "h", 80, "/", "x", ""},
      {"http://h:1:2/x", usHttp, "h", 80, "/", "x", ""},
      {"http://h:99999999999/x", usHttp, "h", 80, "/", "x", ""},
      {"http://h:0/x", usHttp, "h", 0, "/", "x", ""},
      // Dot segments: ".." takes the segment before it, but never the root's.
      {"http://h/a/b/../../../c", usHttp, "h", -1, "/", "c", ""},
      {"http://h/../x", usHttp, "h", -1, "/", "x", ""},
      {"http://h/a/./b/./c", usHttp, "h", -1, "/a/b/", "c", ""},
      // ".." is applied while "./" is still there, and removes it instead of "a/".
      {"http://h/a/./../b", usHttp, "h", -1, "/a/", "b", ""},
      {"http://h/a\\b\\..\\c.htm", usHttp, "h", -1, "/a\\", "c.htm", ""},
      {"http://h/a/...x/", usHttp, "h", -1, "/a/...x/", "", ""},
      // Doubled separators shrink in the document (the query too) but not in the path.
      {"http://h/x/p.php?u=http://y//z", usHttp, "h", -1, "/x/", "p.php?u=http:/y/z",
       "?u=http://y//z"},
      {"http://h/a//b", usHttp, "h", -1, "/a//", "b", ""},
      {"http://h/p?a=\\\\\\\\b", usHttp, "h", -1, "/", "p?a=\\b", "?a=\\\\\\\\b"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TUrl url(c.text);
    EXPECT_EQ(url.Scheme, c.scheme);
    EXPECT_EQ(url.Host, c.host);
    EXPECT_EQ(url.Port, c.port);
    EXPECT_EQ(url.Path, c.path);
    EXPECT_EQ(url.Document, c.document);
    EXPECT_EQ(url.Query, c.query);
  }
}

TEST(TUrlTest, FullUrlPutsThePartsBackTogether) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h", "http://h/"},
      {"HTTP://H/A", "http://H/A"},
      {"http://h:8080/dir/x.htm?q=1", "http://h:8080/dir/x.htm?q=1"},
      {"http://h:8080", "http://h:8080/"},
      {"http://h:x/", "http://h:80/"},
      {"file:///home/u/a.gif", "file:///home/u/a.gif"},
      {"mailto:a@b", "mailto://a@b"},
      {"", "http:///"},
      {"www.x.org/a", "http:///www.x.org/a"},
  };
  for (const auto& [text, full] : cases) EXPECT_EQ(TUrl(text).FullUrl(), full) << text;
}

TEST(TUrlTest, LongPartsAreCutAt255Bytes) {
  const std::string a300(300, 'a');
  // After the scheme only 255 bytes are kept, "//h/" included: the URL loses its end.
  EXPECT_EQ(TUrl("http://h/" + a300).FullUrl(), "http://h/" + std::string(251, 'a'));
  EXPECT_EQ(TUrl("http://" + a300).Host, std::string(253, 'a'));
  EXPECT_EQ(TUrl("//" + a300 + "/x").Host, std::string(255, 'a'));
  EXPECT_EQ(TUrl("mailto:" + a300).Host, std::string(255, 'a'));
  const TUrl query("p?" + a300);
  EXPECT_EQ(query.Query, "?" + std::string(254, 'a'));
  EXPECT_EQ(query.Document, "p?" + std::string(254, 'a'));
  // A path without authority or scheme is not cut.
  EXPECT_EQ(TUrl(a300 + "/x").Path, "/" + a300 + "/");
}

struct ResolveCase {
  std::string base;
  std::string reference;
  std::string expected;
};

TEST(AbsoluteUrlTest, ResolvesAgainstTheBase) {
  const ResolveCase cases[] = {
      {"http://h/dir/", "img/a.gif", "http://h/dir/img/a.gif"},
      {"http://h/dir/", "../img/a.gif", "http://h/img/a.gif"},
      {"http://h/dir/", "/img/a.gif", "http://h/img/a.gif"},
      {"http://h/dir/", "./a.gif", "http://h/dir/a.gif"},
      {"http://h/a/b/", "../../../x", "http://h/x"},
      {"https://h/dir/page.htm", "a.gif", "https://h/dir/a.gif"},
      {"http://h:8080/dir/", "a.gif", "http://h:8080/dir/a.gif"},
      {"HTTP://H/Dir/", "A.GIF", "http://H/Dir/A.GIF"},
      {"http://h/dir/", "", "http://h/dir/"},
      {"http://h/dir/page.htm", "?x=1", "http://h/dir/?x=1"},
      {"http://h/dir/page.htm", "#top", "http://h/dir/#top"},
      {"http://h/dir/", "go.php?u=http://x/y", "http://h/dir/go.php?u=http:/x/y"},
      {"http://h/dir/", "https://o/x", "https://o/x"},
      // With an authority nothing comes from the base, the scheme neither.
      {"https://h/dir/", "//cdn.x/lib.js", "http://cdn.x/lib.js"},
      // A network path on a web page is just a relative reference.
      {"http://h/dir/", "\\\\server\\share\\a.gif", "http://h/dir/\\\\server\\share\\a.gif"},
      {"http://h/dir/", "mailto:A@B", "mailto:A@B"},
      {"http://h/dir/", "MAILTO:a@b?s=x//y", "MAILTO:a@b?s=x//y"},
      {"", "img/a.gif", "http:///img/a.gif"},
      {"", "http://h", "http://h/"},
      // A mailto base has no path to resolve against: the reference stands alone.
      {"mailto:a@b", "img/a.gif", "http:///img/a.gif"},
      {"mailto:a@b", "", "http:///"},
      {"mailto:a@b", "//h/x", "http://h/x"},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(AbsoluteUrl(c.reference, c.base), c.expected)
        << "base " << c.base << " ref " << c.reference;
  }
}

TEST(AbsoluteUrlTest, ResolveOnATUrlMatchesAbsoluteUrl) {
  const TUrl base("https://h:81/a/b/page.htm?q");
  EXPECT_EQ(base.Resolve("../c.gif"), "https://h:81/a/c.gif");
  EXPECT_EQ(base.Resolve(""), "https://h:81/a/b/");
  const TUrl child("x/y.htm", &base);
  EXPECT_EQ(child.Scheme, usHttps);
  EXPECT_EQ(child.Port, 81);
  EXPECT_EQ(child.Path, "/a/b/x/");
}

TEST(BaseUrlTest, DropsTheDocument) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h:8080/dir/page.htm?x=1", "http://h:8080/dir/"},
      {"http://h", "http://h/"},
      {"http://h:8080", "http://h:8080/"},
      {"https://h/a/b", "https://h/a/"},
      {"http://h/a/?x=http://y/z", "http://h/a/"},
      {"mailto:x@y", "mailto://x@y"},
  };
  for (const auto& [url, base] : cases) EXPECT_EQ(BaseUrl(url), base) << url;
}

TEST(TUrlTest, LongInputsTakeLinearTime) {
  // Ten megabytes of dot segments and separators; quadratic work would not finish in time.
  std::string dots;
  for (int i = 0; i < 1'250'000; ++i) dots += "abcd/../";
  const TUrl url(dots + "x/y");
  EXPECT_EQ(url.Path, "/x/");
  EXPECT_EQ(url.Document, "y");
  std::string segments;
  for (int i = 0; i < 5'000'000; ++i) segments += "a\\";
  EXPECT_EQ(TUrl(segments + "q").Path, "/" + segments);
  EXPECT_EQ(AbsoluteUrl(std::string(10'000'000, 'a'), "http://h/").size(), 10'000'000u + 9);
}

}  // namespace
}  // namespace tess
