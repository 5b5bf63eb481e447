/*
 * Tests how a project's HTML is loaded and analysed. LoadHtml reads a page from disk or through an
 * ObjectFetcher. AnalyseHtml makes references absolute, collects the objects they name into the
 * object and embed lists, and reads the page background. RewriteHtmlForSending then writes the
 * source for the message. Page owns the strings and vectors that its HtmlDocument is built on, so
 * calls through page.doc change Page's members in place. Other tests cover switching web objects
 * in and out of the embed list, preview kinds, attachment sizes, and huge or broken sources.
 */
#include "compose/html_objects.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compose/send_rewrite.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

// The download window, scripted: known addresses give their bytes, any other is an abort.
class FakeFetcher : public ObjectFetcher {
 public:
  // pages maps each known address to the bytes it serves; asked records every request in order,
  // including ones that fail.
  std::map<std::string, std::string> pages;
  std::vector<std::string> asked;

  // An unknown address returns false and leaves bytes untouched, which the analysis treats as a
  // failed download.
  bool Fetch(const std::string& url, std::string& bytes) override {
    asked.push_back(url);
    auto found = pages.find(url);
    if (found == pages.end()) return false;
    bytes = found->second;
    return true;
  }
};

// A project's HTML parts, owned here.
struct Page {
  std::string source, url, base;
  std::vector<ProjectObject> objects;
  std::vector<std::string> embed;
  PageBackground background;
  // doc is declared last because it is built on the members above, which must exist first.
  HtmlDocument doc{source, url, base, objects, embed, background};

  std::vector<std::string> ObjectNames() const {
    std::vector<std::string> names;
    for (const ProjectObject& object : objects) names.push_back(object.name);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST(AnalyseHtmlTest, LocalPageIsRewrittenCollectedAndSentByContentId) {
  ScratchFolder folder;
  const std::string dir = folder.path();
  WriteFile(folder.File("index.htm"),
            "  <html><head><title>T</title></head>\r\n"
            "<body background=bg.gif bgcolor=\"#336699\"><img src=img/logo.gif alt=x>"
            "<noscript><img src=ns.gif></noscript><a href=\"#top\">t</a><a href=p2.htm>p</a>"
            "<style>td { background-image: url(cell.png) }</style></body></html>\r\n");
  WriteFile(folder.File("bg.gif"), "BG");
  WriteFile(folder.File("cell.png"), "CELL");
  ASSERT_TRUE(CreateFolders(dir + "img"));
  WriteFile(folder.File("img/logo.gif"), "LOGO");

  Page page;
  // No fetcher is needed because every object is a local file.
  const auto analysis = LoadHtml(page.doc, dir + "index.htm", nullptr);
  ASSERT_TRUE(analysis.has_value());
  EXPECT_TRUE(analysis->Ran);
  EXPECT_TRUE(analysis->ObjectsChanged);
  EXPECT_FALSE(analysis->FramesMet);
  EXPECT_EQ(page.url, dir + "index.htm");
  EXPECT_EQ(page.base, dir);
  // Leading blanks are trimmed. Rewritten tags get upper-case names and quoted absolute values,
  // while #top stays as it is. The style text is reformatted. The image inside noscript and the
  // p2.htm link are made absolute but not collected as objects.
  EXPECT_EQ(page.source, "<html><head><title>T</title></head>\r\n<BODY background=\"" + dir +
                             "bg.gif\" bgcolor=\"#336699\"><IMG src=\"" + dir +
                             "img/logo.gif\" alt=\"x\"><noscript><IMG src=\"" + dir +
                             "ns.gif\"></noscript><A href=\"#top\">t</a><A href=\"" + dir +
                             "p2.htm\">p</a><style>\r\ntd{background-image:url(" + dir +
                             "cell.png);}\r\n</style></body></html>");
  const Names expected = {dir + "bg.gif", dir + "img/logo.gif", dir + "cell.png"};
  EXPECT_EQ(page.ObjectNames(), expected);
  EXPECT_EQ(page.embed, expected);
  EXPECT_EQ(page.objects[1].bytes, "LOGO");
  // "#336699" is stored with its bytes reversed, red in the low byte, as 0x996633. "red" in the
  // web test gives 0x0000FF by the same order.
  EXPECT_EQ(page.background.Colour, 0x996633u);
  EXPECT_EQ(page.background.Image, dir + "bg.gif");

  SendRewriteContext context{page.base, &page.embed, ""};
  const std::string sent = RewriteHtmlForSending(page.source, context);
  EXPECT_NE(sent.find("<IMG src=\"cid:logo.gif@tessaline\" alt=\"x\">"), std::string::npos) << sent;
  EXPECT_NE(sent.find("url(cid:cell.png@tessaline)"), std::string::npos) << sent;
  EXPECT_NE(sent.find("<IMG src=\"" + dir + "ns.gif\">"), std::string::npos) << sent;
}

TEST(AnalyseHtmlTest, WebPageLosesItsBaseTagAndIsSentRelativeToIt) {
  FakeFetcher web;
  // The BASE tag sets the base to its folder and is removed from the source. /b.gif resolves to
  // the base host's root. body, iframe and anchors are left alone, while LINK, IMG, FORM and PARAM
  // values are rewritten.
  web.pages["http://h/d/index.htm"] =
      "<html><head><base href=\"http://cdn/x/index.htm\"><link rel=stylesheet href=s.css>"
      "</head><body bgcolor=red><img src=a.gif><img src=/b.gif><iframe src=f.htm></iframe>"
      "<form action=go.cgi><param name=Movie value=m.swf></body></html>";
  web.pages["http://cdn/x/s.css"] = "p{}";
  web.pages["http://cdn/x/a.gif"] = "A";
  web.pages["http://cdn/b.gif"] = "B";
  web.pages["http://cdn/x/m.swf"] = "M";

  Page page;
  const auto analysis = LoadHtml(page.doc, "http://h/d/index.htm", &web);
  ASSERT_TRUE(analysis.has_value());
  EXPECT_TRUE(analysis->FramesMet);
  EXPECT_EQ(page.url, "http://h/d/index.htm");
  EXPECT_EQ(page.base, "http://cdn/x/");
  EXPECT_EQ(page.source,
            "<html><head><LINK rel=\"stylesheet\" href=\"http://cdn/x/s.css\"></head>"
            "<body bgcolor=red><IMG src=\"http://cdn/x/a.gif\"><IMG src=\"http://cdn/b.gif\">"
            "<iframe src=f.htm></iframe><FORM action=\"http://cdn/x/go.cgi\">"
            "<PARAM name=\"Movie\" value=\"http://cdn/x/m.swf\"></body></html>");
  const Names objects = {"http://cdn/x/s.css", "http://cdn/x/a.gif", "http://cdn/b.gif",
                         "http://cdn/x/m.swf"};
  EXPECT_EQ(page.ObjectNames(), objects);
  EXPECT_EQ(page.embed, objects);
  Names asked = {"http://h/d/index.htm"};
  asked.insert(asked.end(), objects.begin(), objects.end());
  // The page is fetched first, then each object in document order; the form action and iframe are
  // never fetched.
  EXPECT_EQ(web.asked, asked);
  EXPECT_EQ(page.background.Colour, 0x0000FFu);

  // Switched out of the message, a web image is still found through the BASE tag.
  ASSERT_TRUE(SwitchEmbed(page.objects, page.embed, 1));
  SendRewriteContext context{page.base, &page.embed, ""};
  EXPECT_EQ(RewriteHtmlForSending(page.source, context),
            "<html><HEAD><BASE HREF=\"http://cdn/x/\"><LINK rel=\"stylesheet\" href=\"s.css\">"
            "</head><body bgcolor=red><IMG src=\"a.gif\"><IMG src=\"http://cdn/b.gif\">"
            "<iframe src=f.htm></iframe><FORM action=\"go.cgi\">"
            "<PARAM name=\"Movie\" value=\"m.swf\"></body></html>");
}

TEST(AnalyseHtmlTest, FailedLoadStopsTheStepAndStaleObjectsLeave) {
  ScratchFolder folder;
  const std::string dir = folder.path();
  WriteFile(folder.File("a.gif"), "A");
  WriteFile(folder.File("c.gif"), "C");
  Page page;
  page.base = dir;
  page.source = "<img src=a.gif><img src=missing.gif><img src=c.gif><img src=A.GIF>";
  // Loading missing.gif fails, so this pass stops there. It is listed with empty bytes but not
  // embedded, and c.gif is not reached yet.
  EXPECT_TRUE(AnalyseHtml(page.doc, nullptr).ObjectsChanged);
  EXPECT_EQ(page.ObjectNames(), (Names{dir + "a.gif", dir + "missing.gif"}));
  EXPECT_EQ(page.embed, Names{dir + "a.gif"});
  EXPECT_EQ(page.objects[1].bytes, "");

  // The failed object is held now, so the next analysis goes on past it.
  EXPECT_TRUE(AnalyseHtml(page.doc, nullptr).ObjectsChanged);
  EXPECT_EQ(page.ObjectNames(), (Names{dir + "a.gif", dir + "missing.gif", dir + "c.gif"}));
  EXPECT_EQ(page.embed, (Names{dir + "a.gif", dir + "c.gif"}));
  // A.GIF matches the existing a.gif ignoring case, so the third pass finds nothing new.
  EXPECT_FALSE(AnalyseHtml(page.doc, nullptr).ObjectsChanged);

  page.source = "<img src=\"" + dir + "C.GIF\">";
  page.embed.push_back("http://elsewhere/kept.gif");
  EXPECT_TRUE(AnalyseHtml(page.doc, nullptr).ObjectsChanged);
  // Local objects no longer referenced leave both lists, and the kept object takes the name
  // already held, c.gif. The http entry, which is not among the objects, stays in embed.
  EXPECT_EQ(page.ObjectNames(), Names{dir + "c.gif"});
  EXPECT_EQ(page.embed, (Names{dir + "c.gif", "http://elsewhere/kept.gif"}));

  // An emptied source is not analysed: the objects stay until the HTML is cleared.
  page.source = " \r\n";
  EXPECT_FALSE(AnalyseHtml(page.doc, nullptr).Ran);
  EXPECT_EQ(page.source, "");
  EXPECT_EQ(page.objects.size(), 1u);
  page.background.Colour = 0;
  ClearHtml(page.doc);
  EXPECT_TRUE(page.objects.empty());
  EXPECT_TRUE(page.embed.empty());
  EXPECT_EQ(page.background.Colour, kPageWhite);
  EXPECT_EQ(page.base, dir);
}

TEST(AnalyseHtmlTest, WebObjectsFailWithoutAFetcherAndOddLocationsAreRefused) {
  Page page;
  page.base = "http://h/";
  page.source = "<img src=a.gif><img src=b.gif>";
  // Without a fetcher the first web object fails and stops the pass, so only a.gif is listed, and
  // it is not embedded.
  AnalyseHtml(page.doc, nullptr);
  EXPECT_EQ(page.ObjectNames(), Names{"http://h/a.gif"});
  EXPECT_TRUE(page.embed.empty());

  page.source = "kept";
  // A relative path and a cid: address are both refused, and the source stays as it was.
  EXPECT_FALSE(LoadHtml(page.doc, "index.htm", nullptr).has_value());
  EXPECT_FALSE(LoadHtml(page.doc, "cid:x", nullptr).has_value());
  EXPECT_EQ(page.source, "kept");

  std::string buffer = "old";
  // A failed LoadObject leaves the buffer unchanged.
  EXPECT_FALSE(LoadObject("file:///no/such/file.gif", buffer, nullptr));
  EXPECT_FALSE(LoadObject("cid:logo.gif", buffer, nullptr));
  EXPECT_EQ(buffer, "old");
}

TEST(EmbedSwitchTest, OnlyWebObjectsSwitchButThePreviewMenuTakesAny) {
  const std::vector<ProjectObject> objects = {
      {"/s/local.gif", "L"}, {"http://h/a.gif", "A"}, {"http://h/b.gif", "B"}};
  std::vector<std::string> embed = {"/s/local.gif", "HTTP://H/A.GIF"};

  EmbedAllWebObjects(objects, embed);
  EXPECT_EQ(embed, (Names{"/s/local.gif", "HTTP://H/A.GIF", "http://h/b.gif"}));
  // Index 0 is a local object and 3 and -1 are out of range, so all three are refused. Index 1
  // toggles a.gif out and then back in at the end of the list.
  EXPECT_FALSE(SwitchEmbed(objects, embed, 0));
  EXPECT_FALSE(SwitchEmbed(objects, embed, 3));
  EXPECT_FALSE(SwitchEmbed(objects, embed, -1));
  EXPECT_TRUE(SwitchEmbed(objects, embed, 1));
  EXPECT_EQ(embed, (Names{"/s/local.gif", "http://h/b.gif"}));
  EXPECT_TRUE(SwitchEmbed(objects, embed, 1));
  EXPECT_EQ(embed, (Names{"/s/local.gif", "http://h/b.gif", "http://h/a.gif"}));
  EmbedNoWebObjects(embed);
  EXPECT_EQ(embed, Names{"/s/local.gif"});

  // Remove and add match names ignoring case. Add refuses a name already embedded or not among the
  // objects, and a relative name is resolved against the base given.
  EXPECT_TRUE(RemoveImageFromEmbed(embed, "/S/LOCAL.GIF", "/s/"));
  EXPECT_FALSE(RemoveImageFromEmbed(embed, "/s/local.gif", "/s/"));
  EXPECT_TRUE(AddImageToEmbed(objects, embed, "/s/local.gif", "/s/"));
  EXPECT_FALSE(AddImageToEmbed(objects, embed, "/s/local.gif", "/s/"));
  EXPECT_FALSE(AddImageToEmbed(objects, embed, "/s/unknown.gif", "/s/"));
  // The preview shows web images by their full address.
  EXPECT_TRUE(AddImageToEmbed(objects, embed, "b.gif", "http://h/"));
  EXPECT_EQ(embed, (Names{"/s/local.gif", "http://h/b.gif"}));
}

TEST(PreviewKindTest, ChosenByExtension) {
  // The kind comes from the extension, ignoring case: jpg and bmp are images, css and no extension
  // are documents, and swf is other.
  EXPECT_EQ(PreviewKindOf("/s/a.JPG"), ObjectPreviewKind::Image);
  EXPECT_EQ(PreviewKindOf("http://h/a.bmp"), ObjectPreviewKind::Image);
  EXPECT_EQ(PreviewKindOf("http://h/s.css"), ObjectPreviewKind::Document);
  EXPECT_EQ(PreviewKindOf("/s/readme"), ObjectPreviewKind::Document);
  EXPECT_EQ(PreviewKindOf("/s/m.swf"), ObjectPreviewKind::Other);
}

TEST(AttachmentListTest, SizesAreCachedAndRowsCountFromTheHeading) {
  ScratchFolder folder;
  WriteFile(folder.File("a.txt"), "12345");
  WriteFile(folder.File("gone.txt"), "x");
  AttachmentList list;
  list.SetPaths({folder.File("a.txt"), folder.File("gone.txt")});
  list.Add(folder.File("a.txt"));
  ASSERT_EQ(list.Count(), 3);
  // Duplicate paths are kept. Size stays -1 until SizeText first reads the file, and from then on
  // it is cached.
  EXPECT_EQ(list.At(0).Size, -1);

  ASSERT_EQ(std::remove(folder.File("gone.txt").c_str()), 0);
  EXPECT_EQ(list.SizeText(0), "5");
  EXPECT_EQ(list.At(0).Size, 5);
  // A file gone before its first read shows " not available", with a leading space.
  EXPECT_EQ(list.SizeText(1), " not available");
  WriteFile(folder.File("a.txt"), "1");
  EXPECT_EQ(list.SizeText(0), "5");  // cached
  EXPECT_EQ(list.SizeText(2), "1");

  // Rows count from 1, because row 0 is the heading. With three paths, 0 and 4 are refused and 2
  // removes gone.txt.
  EXPECT_FALSE(list.RemoveRow(0));
  EXPECT_FALSE(list.RemoveRow(4));
  EXPECT_TRUE(list.RemoveRow(2));
  EXPECT_EQ(list.Paths(), (Names{folder.File("a.txt"), folder.File("a.txt")}));
}

TEST(AnalyseHtmlTest, HugeAndBrokenSourcesFinish) {
  Page page;
  page.base = "/s/";
  // The source holds three million characters, 100000 unclosed braces in a style and an
  // unterminated img attribute. The analysis must finish, leave the source unchanged and collect
  // nothing.
  page.source = "<p>" + std::string(3'000'000, 'x') + "<style>" + std::string(100'000, '{') +
                "</style><img src=\"" + std::string(1'000'000, 'y');
  const std::string before = page.source;
  EXPECT_TRUE(AnalyseHtml(page.doc, nullptr).Ran);
  EXPECT_EQ(page.source, before);
  EXPECT_TRUE(page.objects.empty());
}

}  // namespace
}  // namespace tess
