/*
 * Checks how references in HTML are classified, how a document's base follows its location, and
 * how a reference is resolved for display and for sending. Also checks the content identifier made
 * for an embedded object. Each table names the reference in its failure message.
 */
#include "content/references.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

TEST(ReferenceKindTest, Classifies) {
  struct Case {
    std::string text;
    bool local, web, cid;
  };
  // Local means a path starting with "/" or a "file:" scheme in any case. Web covers http, https,
  // ftp, javascript and mailto in any case. A cid reference must be in lower case.
  const Case cases[] = {
      {"/home/u/a.gif", true, false, false},
      {"/", true, false, false},
      {"FILE:///home/u/a.gif", true, false, false},
      {"file://", true, false, false},
      {"//server/share/a.gif", false, false, false},  // scheme-relative, not a file
      {"C:\\dir\\a.gif", false, false, false},
      {"img/a.gif", false, false, false},
      {"", false, false, false},
      {"HTTP://h/", false, true, false},
      {"https:x", false, true, false},
      {"ftp://h/f", false, true, false},
      {"JavaScript:go()", false, true, false},
      {"mailto:a@b", false, true, false},
      {"news:comp.lang", false, false, false},
      {"httpx://h", false, false, false},
      {"cid:logo.gif", false, false, true},
      {"CID:logo.gif", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalPath(c.text), c.local) << c.text;
    EXPECT_EQ(IsWebReference(c.text), c.web) << c.text;
    EXPECT_EQ(IsCid(c.text), c.cid) << c.text;
  }
}

TEST(DocumentLocationTest, DerivesTheBaseFromTheLocation) {
  DocumentLocation doc;
  // The base is the location up to and including its last "/".
  doc.SetLocation("/home/u/site/index.html");
  EXPECT_EQ(doc.Base, "/home/u/site/");
  EXPECT_TRUE(doc.BaseIsLocal());

  doc.SetLocation("FILE:///home/u/page.htm");
  EXPECT_EQ(doc.Base, "FILE:///home/u/");
  EXPECT_TRUE(doc.BaseIsLocal());

  // The query is cut off with the file name, since the base ends at the last "/" before it.
  doc.SetLocation("http://h:8080/dir/page.htm?x=1");
  EXPECT_EQ(doc.Url, "http://h:8080/dir/page.htm?x=1");
  EXPECT_EQ(doc.Base, "http://h:8080/dir/");
  EXPECT_FALSE(doc.BaseIsLocal());

  // Url always takes the new value, but Base changes only for a local or web location.
  doc.SetLocation("about:blank");  // neither local nor web: the base stays
  EXPECT_EQ(doc.Url, "about:blank");
  EXPECT_EQ(doc.Base, "http://h:8080/dir/");

  doc.SetLocation("");
  EXPECT_EQ(doc.Url, "");
  EXPECT_EQ(doc.Base, "http://h:8080/dir/");

  doc.SetBaseFrom("https://cdn.x/lib/");  // a BASE tag moves the base only
  EXPECT_EQ(doc.Url, "");
  EXPECT_EQ(doc.Base, "https://cdn.x/lib/");
}

struct ResolutionCase {
  std::string ref;
  std::string base;
  std::string display;
  std::string sending;
};

TEST(ReferenceResolutionTest, ForDisplayAndForSending) {
  const std::string web = "http://h/dir/";
  const std::string local = "/home/u/site/";
  const ResolutionCase cases[] = {
      {"", web, "", ""},
      {"", local, "", ""},
      {"cid:logo.gif", web, "logo.gif", "cid:logo.gif"},
      {"http://o/a.gif", local, "http://o/a.gif", "http://o/a.gif"},
      {"javascript:go()", web, "javascript:go()", "javascript:go()"},
      {"mailto:a@b", web, "mailto:a@b", "mailto:a@b"},
      // Relative references: left relative for display on a page from disk, made a file path
      // for sending; made absolute against a web base for both.
      {"img/a.gif", local, "img/a.gif", "/home/u/site/img/a.gif"},
      {"img/a.gif", "file:///home/u/site/", "img/a.gif", "/home/u/site/img/a.gif"},
      {"../img/./a.gif", "FILE:///home/u/site/", "../img/./a.gif", "/home/u/img/a.gif"},
      {"./a/./b/../c.gif", local, "./a/./b/../c.gif", "/home/u/site/a/c.gif"},
      {"../../../../../a.gif", local, "../../../../../a.gif", "/a.gif"},
      {"img//a.gif", local, "img//a.gif", "/home/u/site/img/a.gif"},
      {"img/..", local, "img/..", "/home/u/site/"},
      {"img/a.gif", "file:///home/u/site", "img/a.gif", "/home/u/site/img/a.gif"},
      {"img/a.gif", "file://host/x/", "img/a.gif", "/host/x/img/a.gif"},
      {"img/a.gif", web, "http://h/dir/img/a.gif", "http://h/dir/img/a.gif"},
      {"../a.gif", web, "http://h/a.gif", "http://h/a.gif"},
      // Local paths stay as they are, except that on a web page "/" starts at the server's root.
      {"/abs/a.gif", local, "/abs/a.gif", "/abs/a.gif"},
      {"file:///abs/a.gif", local, "file:///abs/a.gif", "file:///abs/a.gif"},
      {"file:///abs/a.gif", web, "file:///abs/a.gif", "file:///abs/a.gif"},
      {"/img/a.gif", web, "http://h/img/a.gif", "http://h/img/a.gif"},
      {"/img/a.gif", "", "/img/a.gif", "/img/a.gif"},
      // Scheme-relative on the web; a path of its own on disk.
      {"//cdn.x/a.js", web, "http://cdn.x/a.js", "http://cdn.x/a.js"},
      {"//server/share/a.gif", local, "//server/share/a.gif", "//server/share/a.gif"},
      // Without any base a relative reference is read from an empty host.
      {"img/a.gif", "", "http:///img/a.gif", "http:///img/a.gif"},
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE("ref " + c.ref + " base " + c.base);
    EXPECT_EQ(ResolveForDisplay(c.ref, c.base), c.display);
    EXPECT_EQ(ResolveForSending(c.ref, c.base), c.sending);
  }
}

TEST(ReferenceResolutionTest, SendingLooksAtTheTextOnly) {
  // The base points into a folder that does not exist; resolving must only join text, and must not
  // create the folder.
  testing_support::ScratchFolder scratch;
  const std::string base = scratch.File("missing/site/");
  EXPECT_EQ(ResolveForSending("img/a.gif", "file://" + base), base + "img/a.gif");
  EXPECT_FALSE(testing_support::FileExists(scratch.File("missing")));
}

TEST(ContentIdTest, NamesTheEmbeddedObject) {
  // A local path gives its file name with "@" and a fixed domain appended, or "_" when the path
  // ends in "/". A blank, any byte outside ASCII, "_", "@", "<" and ">" are written as "_"
  // followed by two upper-case hex digits. A "." at the start, at the end or right after another
  // "." is escaped the same way. A cid reference loses its prefix; anything else is returned
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/logo.gif", "logo.gif@tessaline"},
      {"file:///home/u/Logo.GIF", "Logo.GIF@tessaline"},
      {"/home/u/", "_@tessaline"},
      // A message identifier holds no blank nor anything outside ASCII; "_" escapes, itself too.
      {"/home/u/logo \xC3\xA9t\xC3\xA9_1.png", "logo_20_C3_A9t_C3_A9_5F1.png@tessaline"},
      {"/home/u/.hidden..png.", "_2Ehidden._2Epng_2E@tessaline"},
      {"/home/u/a@b<c>.png", "a_40b_3Cc_3E.png@tessaline"},
      {"cid:logo.gif", "logo.gif"},
      {"http://h/logo.gif", "http://h/logo.gif"},
      {"img/logo.gif", "img/logo.gif"},
  };
  for (const auto& [ref, id] : cases) EXPECT_EQ(ContentId(ref), id) << ref;
}

}  // namespace
}  // namespace tess
