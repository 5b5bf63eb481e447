// Loading and saving a project that carries 20 MB of embedded objects, against copying the
// same file twice: the least a load and a save must do is read the bytes once and write them
// once. Goal: load + save <= 1.5 x two copies.
//
// Usage: project_bench [benchmark options]   (works in $TMPDIR)
// Besides Google Benchmark's table it prints each ratio with its goal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "project/project_file.h"

namespace {

// 20 objects of 1 MiB each give the 20 MB of embedded data that load and save must move.
constexpr int kObjects = 20;
constexpr size_t kObjectSize = 1 << 20;

class Fixture {
 public:
  // Built once per process: ComputeFolders runs before TempFolder, the folder is named with the
  // process id, and the objects hold random bytes from the fixed seed 42, so every run saves the
  // same content. A failed save is only printed; the benchmarks then skip with an error when
  // loading fails.
  Fixture() {
    tess::ComputeFolders();
    folder_ = tess::TempFolder() + "project_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder_);
    tess::Project project;
    tess::ResetProject(project, tess::ProjectDefaults());
    project.TextBody = "Hello {Name}";
    std::mt19937_64 random(42);
    for (int i = 0; i < kObjects; ++i) {
      std::string bytes(kObjectSize, '\0');
      // Filled 8 bytes at a time; 1 MiB is a multiple of 8, so no byte is left zero. memcpy writes
      // the word without any alignment requirement on the string.
      for (size_t j = 0; j + 8 <= bytes.size(); j += 8) {
        const uint64_t word = random();
        std::memcpy(&bytes[j], &word, 8);
      }
      // bytes is moved from and not used again in this iteration.
      project.AddObject("image" + std::to_string(i) + ".jpg", std::move(bytes));
    }
    const tess::FileStatus status = tess::SaveProject(File(), project, "");
    if (!status.ok()) std::fprintf(stderr, "project_bench: %s\n", status.message.c_str());
  }
  // Also removes copy1.mlg and copy2.mlg left by the copy benchmarks; it runs at static
  // destruction, after main returns.
  ~Fixture() { std::filesystem::remove_all(folder_); }
  std::string File() const { return folder_ + "offer.mlg"; }
  std::string Path(const char* name) const { return folder_ + name; }

 private:
  std::string folder_;
};

// Function-local static, built on first call; main calls it before any benchmark so building the
// fixture is never timed.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_LoadAndSave(benchmark::State& state) {
  const std::string file = Shared().File();
  for (auto _ : state) {
    tess::Project project;
    // A fresh Project each iteration, saved back over the same file, so each next iteration loads
    // what the previous one wrote.
    tess::LoadResult loaded = tess::LoadProject(file, project, tess::ProjectDefaults());
    tess::FileStatus saved = tess::SaveProject(file, project, "");
    if (!loaded.status.ok() || !saved.ok()) state.SkipWithError("load or save failed");
  }
  // The file size is counted once per iteration although it is both read and written, and it is
  // measured after the loop, from the last save.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tess::FileSize(file)));
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load(benchmark::State& state) {
  const std::string file = Shared().File();
  for (auto _ : state) {
    tess::Project project;
    if (!tess::LoadProject(file, project, tess::ProjectDefaults()).status.ok()) {
      state.SkipWithError("load failed");
    }
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State& state) {
  const std::string file = Shared().File();
  tess::Project project;
  // Loaded once outside the loop; the result is not checked here, only each save is.
  tess::LoadProject(file, project, tess::ProjectDefaults());
  for (auto _ : state) {
    if (!tess::SaveProject(file, project, "").ok()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFileTwice(benchmark::State& state) {
  const std::string file = Shared().File();
  // Overwrite is needed because copy1.mlg and copy2.mlg remain from earlier iterations and
  // benchmarks.
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  for (auto _ : state) {
    std::filesystem::copy_file(file, Shared().Path("copy1.mlg"), overwrite);
    // The second copy reads the file the first just wrote, mirroring a load followed by a save.
    std::filesystem::copy_file(Shared().Path("copy1.mlg"), Shared().Path("copy2.mlg"), overwrite);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tess::FileSize(file)));
}
BENCHMARK(BM_CopyFileTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

// A copy as an application writes one: read the whole file, write it to a new file, flushed to
// disk as a save must be.
bool ReadWriteCopy(const std::string& from, const std::string& to) {
  // && skips the write when the read fails and returns false.
  std::optional<std::string> bytes = tess::ReadWholeFile(from);
  return bytes && tess::WriteFileAtomically(to, *bytes);
}

void BM_ReadWriteTwice(benchmark::State& state) {
  const std::string file = Shared().File();
  for (auto _ : state) {
    if (!ReadWriteCopy(file, Shared().Path("copy1.mlg")) ||
        !ReadWriteCopy(Shared().Path("copy1.mlg"), Shared().Path("copy2.mlg"))) {
      state.SkipWithError("copy failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tess::FileSize(file)));
}
BENCHMARK(BM_ReadWriteTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the mean real time of each benchmark for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Only plain iteration runs are kept, not aggregates; the mean is real time over iterations,
  // e.g. 2.4 s over 40 iterations gives 0.06 s. Keys are function names, so with repetitions the
  // last run replaces earlier ones.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  // Prints nothing when either benchmark did not run, for instance when a filter left it out, or
  // when the denominator is not positive. Example: 0.090 s over 0.070 s gives 1.29, met against a
  // goal of 1.5.
  void PrintRatio(const char* what, const char* than, double goal) const {
    auto a = seconds_.find(what);
    auto b = seconds_.find(than);
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
    const double ratio = a->second / b->second;
    std::printf("%s / %s = %.2f (goal <= %.1f: %s)\n", what, than, ratio, goal,
                ratio <= goal ? "met" : "missed");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Shared();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Printed after every benchmark has reported and before Shutdown, so all means are present.
  reporter.PrintRatio("BM_LoadAndSave", "BM_CopyFileTwice", 1.5);
  reporter.PrintRatio("BM_LoadAndSave", "BM_ReadWriteTwice", 1.5);
  benchmark::Shutdown();
  return 0;
}
