// Reading recipients files: counting the lines of a file, reading it record by record (split
// included), analysing it, and splitting lines as a sending session does.
//
// The files come from the environment when set, so that bench/recipients_vs_tools.sh can time
// the same files with wc and awk:
//   TESSALINE_BENCH_COUNT_FILE    file whose lines BM_CountLines counts
//   TESSALINE_BENCH_RECORDS_FILE  ";"-separated file BM_ForEachRecord and BM_Analyse read
// Otherwise they are generated in the temporary folder (64 MB and 1,000,000 lines) and removed
// at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "recipients/recipients_file.h"
#include "util/delimited_file.h"

namespace {

// A realistic recipients line: quoted names, an address, a postcode and a town.
std::string RecipientLine(uint64_t i) {
  static const char* last[] = {"Dupont",  "Martin", "Bernard", "Dubois", "Thomas", "Robert",
                               "Richard", "Petit",  "Durand",  "Leroy",  "Moreau", "Lefèvre"};
  static const char* first[] = {"Anne", "Jean",   "Marie", "Pierre", "Luc", "Sophie",
                                "Paul", "Claire", "Julie", "Marc",   "Léa", "Louis"};
  static const char* towns[] = {"Paris",  "Lyon",       "Marseille",   "Toulouse", "Nice",
                                "Nantes", "Strasbourg", "Montpellier", "Bordeaux", "Lille"};
  const std::string surname = last[i % 12];
  const std::string name = first[(i / 12) % 12];
  std::string line = "\"" + surname + "\";\"" + name + "\";";
  for (const std::string& part : {name, std::string("."), surname}) {
    for (char c : part) line += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  char tail[64];
  std::snprintf(tail, sizeof tail, "%llu@example.org;%05llu;%s\n",
                static_cast<unsigned long long>(i),
                75000 + static_cast<unsigned long long>(i % 1000), towns[i % 10]);
  return line + tail;
}

class GeneratedFiles {
 public:
  ~GeneratedFiles() {
    for (const std::string& file : made_) std::filesystem::remove(file);
  }
  // The file named by the environment variable, else one made of lines (or of bytes, whichever
  // limit comes first).
  const std::string& Get(const char* variable, uint64_t lines, uint64_t bytes) {
    std::string& file = files_[variable];
    if (!file.empty()) return file;
    if (const char* given = std::getenv(variable); given && *given) return file = given;
    file = (std::filesystem::temp_directory_path() /
            ("tessaline-bench-" + std::string(variable) + "-" + std::to_string(getpid())))
               .string();
    std::ofstream out(file, std::ios::binary);
    uint64_t written = 0;
    for (uint64_t i = 0; i < lines && written < bytes; ++i) {
      const std::string line = RecipientLine(i);
      out << line;
      written += line.size();
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + file);
    made_.push_back(file);
    return file;
  }

 private:
  std::map<std::string, std::string> files_;
  std::vector<std::string> made_;
};

GeneratedFiles& Files() {
  static GeneratedFiles files;
  return files;
}

const std::string& CountFile() {
  return Files().Get("TESSALINE_BENCH_COUNT_FILE", UINT64_MAX, 64u << 20);
}
const std::string& RecordsFile() {
  return Files().Get("TESSALINE_BENCH_RECORDS_FILE", 1000000, UINT64_MAX);
}

void BM_CountLines(benchmark::State& state) {
  const std::string& file = CountFile();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
  int64_t lines = 0;
  for (auto _ : state) {
    lines = tess::CountLines(file);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ForEachRecord(benchmark::State& state) {
  const std::string& file = RecordsFile();
  tess::RecipientsFile dest;
  dest.SetRecipientsFile(file, false, -1, -1);
  if (dest.GetSeparator() != ";") state.SkipWithError("the records file is not ;-separated");
  int64_t records = 0, values = 0;
  for (auto _ : state) {
    values = 0;
    records = dest.ForEachRecord(
        [&](int64_t, const std::string&, const std::vector<std::string>& fields) {
          values += static_cast<int64_t>(fields.size());
          return true;
        });
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_ForEachRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The analysis reads 100 lines whatever the size of the file.
void BM_Analyse(benchmark::State& state) {
  const std::string& file = RecordsFile();
  tess::RecipientsFile dest;
  for (auto _ : state) {
    dest.SetRecipientsFile(file, false, -1, -1);
    benchmark::DoNotOptimize(dest.FieldCount());
  }
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMicrosecond);

// What a sending session does with each line it reads.
void BM_SplitRecord(benchmark::State& state) {
  tess::RecipientsFile dest;
  dest.SetRecipientsFile(RecordsFile(), false, -1, -1);
  std::vector<std::string> lines;
  for (uint64_t i = 0; i < 1000; ++i) {
    lines.push_back(RecipientLine(i));
    lines.back().pop_back();
  }
  tess::RecipientRecord record;
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest.SplitRecord(lines[next], record));
    next = next + 1 == lines.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitRecord);

}  // namespace

BENCHMARK_MAIN();
