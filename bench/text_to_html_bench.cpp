// The text-to-HTML converter on texts of up to 5 MB.
//
// Generation looks at each text position once and reaches only the zones that open or close
// there. The reference below is the plain rule ("for each position, for each zone in the
// list"), run on the same inputs up to the size where its quadratic cost stays measurable; the
// "ratio" counter is its time over the indexed generation's time on that input.
//
//   BM_DetectAndGenerate/N   N words each holding "@" (N mail links), 10 words a line
//   BM_GenerateIndexed/N     generation alone on that text and its zones
//   BM_GenerateReference/N   the per-position loop over all zones on the same input
//   BM_NewsletterText        5 MB of ordinary lines with links, rules and a title
//   BM_MarkInLargeText       one mark (remove the passage's styles, add one) and regeneration
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "content/style_file.h"
#include "content/text_to_html.h"

namespace {

using tess::TZone;

const std::vector<std::string> kPhrases = {"desabonn", "ne plus recevoir", "desinscri"};

// n words like "ab12@x.fr", ten to a line: about 10 bytes a word.
std::string MailWords(int n) {
  std::string text;
  text.reserve(static_cast<size_t>(n) * 11);
  for (int i = 0; i < n; ++i) {
    text += "ab" + std::to_string(i % 100) + "@x.fr";
    text += (i % 10 == 9) ? "\r\n" : " ";
  }
  return text;
}

std::string Newsletter(size_t size) {
  std::string text = "Lettre d'information de juin\r\n\r\n";
  for (int i = 0; text.size() < size; ++i) {
    text += "Bonjour, voici les nouvelles de la semaine " + std::to_string(i) +
            " : rendez-vous sur http://www.example.org/page" + std::to_string(i) +
            " ou www.exemple.fr pour en savoir plus.\r\n";
    if (i % 20 == 19) text += "----------\r\nPS: écrivez-nous à contact@example.org\r\n\r\n";
  }
  return text + "Pour vous désabonner, répondez STOP.\r\n";
}

// The plain per-position rule, written for comparison only.
std::string ReferenceGenerate(const std::string& text, const std::vector<TZone>& zones) {
  const tess::StyleSections none;
  std::vector<tess::StyleTemplate> templates;
  for (const TZone& zone : zones) templates.push_back(tess::FindStyleTemplate(none, zone.Value));
  const tess::StyleTemplate line = tess::FindStyleTemplate(none, "$line");
  std::string out, pending;
  bool line_open = true;
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
    if (line_open) line_open = false;
    bool show = true;
    for (size_t z = 0; z < zones.size(); ++z) {
      const TZone& zone = zones[z];
      if (zone.Start == i) {
        out += pending;
        pending.clear();
        out += zone.Kind == TZone::kStyle ? templates[z].opening
                                          : "<a href=\"mailto:" + zone.Value + "\">";
      }
      if (zone.Kind == TZone::kStyle && zone.Start <= i && i <= zone.Last()) {
        show = !templates[z].hides_text;
      }
    }
    const char c = text[static_cast<size_t>(i - 1)];
    if (show && c == '\n') {
      out += pending + line.closing + "\r\n";
      pending.clear();
      line_open = true;
    } else if (show && c != '\r') {
      pending += c;
    }
    for (size_t z = 0; z < zones.size(); ++z) {
      if (zones[z].Last() != i) continue;
      out += pending;
      pending.clear();
      out += zones[z].Kind == TZone::kStyle ? templates[z].closing : "</a>";
    }
  }
  return out;
}

double SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DetectAndGenerate(benchmark::State& state) {
  const std::string text = MailWords(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tess::TextToHtml converter;
    converter.SetText(text, kPhrases);
    converter.Generate();
    benchmark::DoNotOptimize(converter.Html().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["zones"] = static_cast<double>(tess::DetectZones(text, kPhrases).size());
}
BENCHMARK(BM_DetectAndGenerate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

void BM_GenerateIndexed(benchmark::State& state) {
  const std::string text = MailWords(static_cast<int>(state.range(0)));
  const std::vector<TZone> zones = tess::DetectZones(text, kPhrases);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tess::GenerateHtml(text, zones, {}).html.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GenerateIndexed)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

void BM_GenerateReference(benchmark::State& state) {
  const std::string text = MailWords(static_cast<int>(state.range(0)));
  const std::vector<TZone> zones = tess::DetectZones(text, kPhrases);
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceGenerate(text, zones).data());
  const double indexed =
      SecondsOf([&] { benchmark::DoNotOptimize(tess::GenerateHtml(text, zones, {}).html.data()); });
  const double reference =
      SecondsOf([&] { benchmark::DoNotOptimize(ReferenceGenerate(text, zones).data()); });
  state.counters["ratio"] = reference / indexed;
}
BENCHMARK(BM_GenerateReference)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NewsletterText(benchmark::State& state) {
  const std::string text = Newsletter(5 * 1024 * 1024);
  for (auto _ : state) {
    tess::TextToHtml converter;
    converter.SetText(text, kPhrases);
    converter.Generate();
    benchmark::DoNotOptimize(converter.Html().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NewsletterText)->Unit(benchmark::kMillisecond);

void BM_MarkInLargeText(benchmark::State& state) {
  tess::TextToHtml converter;
  converter.SetText(MailWords(500000), kPhrases);
  converter.Generate();
  int start = 1;
  for (auto _ : state) {
    converter.MarkText(start, 1000, (start / 1000) % 2 == 0 ? "Highlight" : "Aucun");
    start = (start + 1000) % 4000000 + 1;
  }
}
BENCHMARK(BM_MarkInLargeText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
