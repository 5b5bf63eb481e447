// The store of addresses already sent to, at the size a long-lived installation reaches: a
// million addresses. One session's three steps are timed apart: LoadSentStore, a run of
// RecordSent calls (half to addresses already in the store, half to new ones), SaveSentStore
// (compaction, index, container). Each runs at half size and at full size, so that the ratio
// of the two shows whether a step grows faster than the store: ~2 is linear.
//
// Usage: sent_store_bench [google benchmark flags]
// The stores are built once per size in the temporary folder and removed at exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "session/sent_store.h"
#include "store/qdb.h"

namespace {

using tess::SentStore;

std::string Address(int64_t i) {
  // Scrambled so that keys arrive in no particular order, as in a real recipients file.
  uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
  return "user" + std::to_string(scrambled) + "." + std::to_string(i) + "@example" +
         std::to_string(scrambled % 97) + ".org";
}

// A prepared container of `count` addresses, each with one send of one of ten releases.
class Fixture {
 public:
  ~Fixture() {
    for (const auto& [count, file] : files_) tess::RemoveFile(file);
    tess::RemoveFile(Working());
  }

  const std::string& Prepared(int64_t count) {
    auto found = files_.find(count);
    if (found != files_.end()) return found->second;
    const std::string file = tess::TempFolder() + "sent_store_bench_" + std::to_string(count) +
                             "_" + std::to_string(getpid()) + ".edb";
    tess::RemoveFile(file);
    tess::TQDB db;
    db.SetFileName(file);
    db.WriteSettingText("Version", "0");
    std::string projects;
    for (int r = 0; r < 10; ++r) {
      projects += "news-" + std::to_string(r) + "=" + std::to_string(count / 10) + "\r\n";
    }
    db.WriteSettingText("Projects", projects);
    for (int64_t i = 0; i < count; ++i) {
      db.AddRecord(Address(i), ">news-" + std::to_string(i % 10) + "=01/02/24 10:00:00");
    }
    db.Close();
    return files_.emplace(count, file).first->second;
  }

  // A fresh copy of the prepared store, since every session changes its file.
  std::string FreshCopy(int64_t count) {
    const std::string working = Working();
    tess::RemoveFile(working);
    if (!tess::CopyFile(Prepared(count), working)) std::abort();
    return working;
  }

 private:
  static std::string Working() {
    return tess::TempFolder() + "sent_store_bench_work_" + std::to_string(getpid()) + ".edb";
  }
  std::map<int64_t, std::string> files_;
};

Fixture& Stores() {
  static Fixture fixture;
  return fixture;
}

void Open(SentStore& store, const std::string& file) {
  if (!store.LoadSentStore(file).opened) std::abort();
}

// Sends to `records` addresses: every other one already in the store.
void RecordRun(SentStore& store, int64_t count, int64_t records) {
  for (int64_t i = 0; i < records; ++i) {
    int64_t n = i % 2 == 0 ? (i * 7) % count : count + i;
    store.RecordSent(Address(n), "news", 10);
  }
}

void BM_LoadSentStore(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = Stores().FreshCopy(count);
    SentStore store;
    state.ResumeTiming();
    Open(store, file);
    state.PauseTiming();
    store.SaveSentStore();
    state.ResumeTiming();
  }
  state.counters["addresses"] = static_cast<double>(count);
}

void BM_RecordSent(benchmark::State& state) {
  const int64_t count = state.range(0);
  const int64_t records = state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = Stores().FreshCopy(count);
    SentStore store;
    Open(store, file);
    state.ResumeTiming();
    RecordRun(store, count, records);
    state.PauseTiming();
    store.SaveSentStore();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_SaveSentStore(benchmark::State& state) {
  const int64_t count = state.range(0);
  const int64_t records = state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = Stores().FreshCopy(count);
    SentStore store;
    Open(store, file);
    RecordRun(store, count, records);
    state.ResumeTiming();
    if (!store.SaveSentStore().empty()) std::abort();
  }
  state.counters["addresses"] = static_cast<double>(count + records / 2);
}

// Half and full size: the times should roughly double, never quadruple.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({500'000, 50'000})->Args({1'000'000, 100'000});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_LoadSentStore)->Apply(Sizes);
BENCHMARK(BM_RecordSent)->Apply(Sizes);
BENCHMARK(BM_SaveSentStore)->Apply(Sizes);

// Prints the runs as usual, then the full-size time over the half-size time of each step.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      (run.run_name.args.starts_with("500000") ? half_ : full_)[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nfull size / half size (2 = linear):\n");
    for (const auto& [name, full] : full_) {
      auto half = half_.find(name);
      if (half != half_.end() && half->second > 0) {
        std::printf("  %-20s %.2f\n", name.c_str(), full / half->second);
      }
    }
  }

 private:
  std::map<std::string, double> half_;
  std::map<std::string, double> full_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
