// THTMLPARSER on a 5 MB newsletter page: the sending rewrite's shape, a callback that rebuilds
// every IMG tag and appends every token's Html to OutputText; plain tokenizing into Items; and
// entity decoding alone.
//
// Usage: html_parser_bench [--write-page FILE] [Google Benchmark options]
//   --write-page FILE   write the page the benchmarks use to FILE and stop
//   TESS_HTML_BENCH_PAGE=FILE   use that file's bytes instead of the generated page
// bench/html_parser_vs_python.sh compares the rewrite pass with Python's html.parser on the same
// file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "content/html_parser.h"
#include "platform/files.h"

namespace {

constexpr size_t kPageSize = 5 * 1024 * 1024;

// One article block of a mailing: layout tables, images, tracked links with entity-encoded query
// strings, accented text written with entities, a conditional comment, CR LF line ends.
std::string Article(size_t n) {
  std::string id = std::to_string(n);
  return "<!-- article " + id +
         " -->\r\n"
         "<table width=\"600\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
         "bgcolor='#FFFFFF'>\r\n  <tr>\r\n    <td width=\"180\" valign=top nowrap>\r\n"
         "      <a href=\"http://www.example.org/produits/fiche.php?id=" +
         id + "&amp;src=lettre&amp;utm_medium=email\" target=_blank><img src=\"images/produit" +
         id + ".jpg\" width=\"160\" height=\"120\" border=\"0\" alt=\"Produit n&deg; " + id +
         "\"></a>\r\n    </td>\r\n    <td valign=\"top\" class=\"texte\">\r\n"
         "      <h2 style=\"color:#336699;font-family:Arial\">Nouveaut&eacute; " +
         id +
         " &ndash; d&eacute;couvrez l'&eacute;t&eacute;</h2>\r\n"
         "      <p>Bonjour {Prenom},<br>\r\n      nous avons le plaisir de vous pr&eacute;senter "
         "notre <b>s&eacute;lection</b> de la semaine&nbsp;: des prix <i>tr&egrave;s</i> "
         "doux, &laquo;&nbsp;livr&eacute;s chez vous&nbsp;&raquo; en 48&nbsp;h. "
         "Offre valable jusqu'au 31/08 &amp; dans la limite des stocks.</p>\r\n"
         "      <p align=\"right\"><a href=\"http://www.example.org/panier.php?add=" +
         id +
         "\"><font face=\"Verdana, Arial\" size=\"2\" color=\"#CC0000\">Commander &gt;&gt;</font>"
         "</a></p>\r\n    </td>\r\n  </tr>\r\n</table>\r\n"
         "<img src=\"images/sep.gif\" width=\"600\" height=\"1\"><br />\r\n";
}

std::string GeneratedPage() {
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "<title>Lettre d'information &ndash; &eacute;t&eacute;</title>\r\n"
      "<style type=\"text/css\">\r\n<!--\r\nbody { background: #fff url(images/fond.gif); }\r\n"
      ".texte { font: 12px Arial, sans-serif; color: #333; }\r\n-->\r\n</style>\r\n"
      "<script language=\"JavaScript\">\r\nfunction ouvre(u) { if (u.length > 0 && u != '') "
      "window.open(u); }\r\n</script>\r\n</head>\r\n"
      "<body bgcolor=\"#EEEEEE\" background=\"images/fond.gif\" topmargin=0 leftmargin=0>\r\n"
      "<center>\r\n";
  for (size_t n = 0; page.size() < kPageSize; ++n) page += Article(n);
  page += "</center>\r\n</body>\r\n</html>\r\n";
  return page;
}

const std::string& Page() {
  static const std::string page = [] {
    const char* path = std::getenv("TESS_HTML_BENCH_PAGE");
    if (path == nullptr || *path == 0) return GeneratedPage();
    std::optional<std::string> bytes = tess::ReadWholeFile(path);
    if (!bytes) {
      std::fprintf(stderr, "html_parser_bench: cannot read %s\n", path);
      std::exit(1);
    }
    return *bytes;
  }();
  return page;
}

void RewriteCallback(tess::THTMLPARSER& sender, tess::THTMLITEM& item) {
  if (item.ItemType == tess::THTMLItemType::Tag && item.TagId == tess::THTMLTag::IMG) {
    item.Rebuild();
  }
  sender.OutputText += item.Html;
}

void BM_TokenizeAndRebuild(benchmark::State& state) {
  const std::string& page = Page();
  tess::THTMLPARSER parser;
  parser.OnHtmlItem = RewriteCallback;
  for (auto _ : state) {
    parser.Parse(page);
    benchmark::DoNotOptimize(parser.OutputText.data());
  }
  state.counters["tokens"] = static_cast<double>(parser.Items.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_TokenizeAndRebuild)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state) {
  const std::string& page = Page();
  tess::THTMLPARSER parser;
  for (auto _ : state) {
    parser.Parse(page);
    benchmark::DoNotOptimize(parser.Items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_DecodeEntities(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    std::string decoded = tess::DecodeEntities(page);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_DecodeEntities)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--write-page") == 0) {
      if (!tess::WriteFileAtomically(argv[i + 1], Page())) {
        std::fprintf(stderr, "html_parser_bench: cannot write %s\n", argv[i + 1]);
        return 1;
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
