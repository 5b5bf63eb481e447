// The pre-send checklist runs before every send: building its page must stay far below what a
// person can notice before the window shows. The peer is the least any page costs: joining the
// same finished lines into one text. Goal: the four sections <= 100 us, whatever the ratio.
//
// Usage: checklist_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "session/checklist.h"

namespace {

tess::ChecklistInputs Inputs() {
  tess::ChecklistInputs in;
  in.hasRecipientsFile = true;
  in.recordCount = 5000;
  in.messageSize = 48000;
  in.hasHtml = true;
  in.hasObjects = true;
  in.textEmpty = false;
  in.personalised = true;
  in.senderName = "Anne";
  in.senderEmail = "anne@example.org";
  in.recipientEmail = "{Email}";
  in.replyToEmail = "anne@example.org";
  in.subject = "News";
  in.date = "{$DATE}";
  in.smtpServer = "smtp.example.org";
  in.smtpSender = "bounce@example.org";
  in.smtpPort = 587;
  in.smtpTimeout = 5;
  return in;
}

// Language texts are about this long.
std::string Text(std::string_view key) {
  return std::string(key) + " <b>" + std::string(90, 'x') + "</b> %d";
}

void BM_FourSections(benchmark::State& state) {
  tess::ChecklistPage page("/home/user/.local/share/tessaline/", "Checks before sending");
  for (auto _ : state) {
    tess::FillChecklist(page, tess::kCheckAllSections, Inputs, Text);
    benchmark::DoNotOptimize(page.Lines().data());
  }
  state.counters["items"] = static_cast<double>(page.Items().size());
}
BENCHMARK(BM_FourSections)->Unit(benchmark::kMicrosecond);

void BM_JoinFinishedLines(benchmark::State& state) {
  tess::ChecklistPage page("/home/user/.local/share/tessaline/", "Checks before sending");
  tess::FillChecklist(page, tess::kCheckAllSections, Inputs, Text);
  for (auto _ : state) benchmark::DoNotOptimize(page.Html());
}
BENCHMARK(BM_JoinFinishedLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
