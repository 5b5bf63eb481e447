// BuildMessage on a personalised mailing: 20 KB of HTML holding 30 fields, a 10 KB text
// version, two embedded 50 KB images and a 100 KB attachment, built once per recipient.
//
// Usage: mime_builder_bench [--write-fixture DIR] [--run DIR RECORDS] [Google Benchmark options]
//   --write-fixture DIR   write the message, its files and 10,000 recipients to DIR and stop
//   --run DIR RECORDS     build the message of DIR for its first RECORDS recipients, each
//                         joined into the bytes sent, and print "messages seconds bytes"
// bench/mime_vs_python.sh compares --run with Python's email package on the same fixture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>
#include "compose/mime_builder.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/recipient_record.h"
#include "util/text_tools.h"

namespace {

// Every record line carries the address and then 30 values, and Filled cycles the placeholders
// {Field1} to {Field30} through both bodies, so each message merges all of them several times.
constexpr int kFieldCount = 30;
constexpr int kRecordCount = 10000;
constexpr size_t kHtmlSize = 20 * 1024;
constexpr size_t kTextSize = 10 * 1024;
constexpr size_t kImageSize = 50 * 1024;
constexpr size_t kAttachmentSize = 100 * 1024;

// One-based: index 0 gives "Field1", so the header of records.txt and the {FieldN} placeholders in
// the bodies use the same names.
std::string FieldName(int i) { return "Field" + std::to_string(i + 1); }

// Deterministic incompressible bytes, as images and PDF files are.
std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Linear congruential step; each byte is the top 8 bits of the new state, because the low bits
    // of such a generator repeat with short periods. The seeds 1, 2 and 3 make the three files
    // differ, and the same seed always gives the same bytes.
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Paragraphs of accented French until size, the fields spread through them.
std::string Filled(std::string_view open, std::string_view close, size_t size, bool html) {
  std::string body(open);
  // A paragraph is appended whole while body plus close is still short of size, so the result is
  // at least size and overshoots by less than one paragraph. Field n % 30 is used, so with enough
  // paragraphs every field appears.
  for (int n = 0; body.size() + close.size() < size; ++n) {
    std::string field = "{" + FieldName(n % kFieldCount) + "}";
    if (html) {
      body += "<p class=\"texte\">Bonjour " + field +
              ", voici notre s\xC3\xA9lection de l'\xC3\xA9t\xC3\xA9 : des prix tr\xC3\xA8s "
              "doux, livr\xC3\xA9s chez vous en 48 h. <a href=\"http://www.example.org/p.php?id=" +
              std::to_string(n) + "\">Commander</a></p>\r\n";
    } else {
      body += "Bonjour " + field +
              ", voici notre s\xC3\xA9lection de l'\xC3\xA9t\xC3\xA9 : des prix tr\xC3\xA8s "
              "doux, livr\xC3\xA9s chez vous en 48 h. Commander : http://www.example.org/p.php\r\n";
    }
  }
  body += close;
  return body;
}

struct Fixture {
  tess::MessageInput input;
  std::vector<std::string> fieldNames;
  std::vector<tess::RecipientRecord> records;
};

std::string RecordLine(int n) {
  std::string line = "client" + std::to_string(n) + "@example.org";
  for (int i = 0; i < kFieldCount; ++i) {
    line += ";";
    // Fields 0, 3, 6 and so on get an accented value, the others "ValeurI"; the record number
    // appended makes every record's values distinct.
    line += i % 3 == 0 ? "Ren\xC3\xA9" : "Valeur" + std::to_string(i);
    line += std::to_string(n);
  }
  return line;
}

bool WriteFixture(const std::string& dir) {
  // A trailing slash is added so file names can be appended directly.
  std::string folder = dir.back() == '/' ? dir : dir + "/";
  tess::CreateFolders(folder);
  // The two img src values are the absolute paths that LoadFixture later lists in Objects and
  // Embed, so the fixture must be loaded from the same folder string it was written with.
  std::string html =
      Filled("<html><head><title>Lettre</title></head><body>\r\n<img src=\"" + folder +
                 "banner.jpg\"><br>\r\n<img src=\"" + folder + "logo.png\"><br>\r\n",
             "</body></html>\r\n", kHtmlSize, true);
  std::string text = Filled("", "", kTextSize, false);
  std::string header = "Email";
  for (int i = 0; i < kFieldCount; ++i) header += ";" + FieldName(i);
  std::string records = header + "\r\n";
  for (int n = 0; n < kRecordCount; ++n) records += RecordLine(n) + "\r\n";
  // && stops at the first failed write and returns false, leaving later files unwritten.
  return tess::WriteFileAtomically(folder + "message.html", html) &&
         tess::WriteFileAtomically(folder + "message.txt", text) &&
         tess::WriteFileAtomically(folder + "banner.jpg", NoiseBytes(kImageSize, 1)) &&
         tess::WriteFileAtomically(folder + "logo.png", NoiseBytes(kImageSize, 2)) &&
         tess::WriteFileAtomically(folder + "brochure.pdf", NoiseBytes(kAttachmentSize, 3)) &&
         tess::WriteFileAtomically(folder + "records.txt", records);
}

// Exits the process with status 1 rather than returning, so callers always get the bytes.
std::string MustRead(const std::string& path) {
  std::optional<std::string> bytes = tess::ReadWholeFile(path);
  if (!bytes) {
    std::fprintf(stderr, "mime_builder_bench: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return *bytes;
}

Fixture LoadFixture(const std::string& dir) {
  std::string folder = dir.back() == '/' ? dir : dir + "/";
  Fixture fixture;
  tess::MessageInput& in = fixture.input;
  // Several values hold placeholders ({Field1}, {Field2}, {Email}, {$DATE}), so headers as well as
  // bodies carry fields to merge per record.
  in.HeaderValues = {"Boutique \xC3\x89t\xC3\xA9 <ventes@example.org>",
                     "{Field1} {Field2} <{Email}>",
                     "Service client <sav@example.org>",
                     "{Field1}, notre s\xC3\xA9lection de l'\xC3\xA9t\xC3\xA9",
                     "{$DATE}",
                     "normal",
                     "",
                     "1.0"};
  in.HtmlSource = MustRead(folder + "message.html");
  in.TextBody = MustRead(folder + "message.txt");
  // Each object pairs a path with bytes read here, once, so the timed builds read no image files;
  // Embed names the same paths.
  in.Objects = {{folder + "banner.jpg", MustRead(folder + "banner.jpg")},
                {folder + "logo.png", MustRead(folder + "logo.png")}};
  in.Embed = {folder + "banner.jpg", folder + "logo.png"};
  in.Attachments = {folder + "brochure.pdf"};
  in.Charset = "UTF-8";
  in.SmtpSender = "bounces@example.org";
  std::string records = MustRead(folder + "records.txt");
  std::vector<std::string_view> lines = tess::TextLines(records);
  auto split = [](std::string_view line) {
    std::vector<std::string> values;
    size_t start = 0;
    // Each ';' ends a value and the rest after the last one is the final value: "a;b;" gives "a",
    // "b" and "". lines.at(0) throws std::out_of_range when the file has no lines.
    for (size_t end; (end = line.find(';', start)) != std::string_view::npos; start = end + 1) {
      values.emplace_back(line.substr(start, end - start));
    }
    values.emplace_back(line.substr(start));
    return values;
  };
  fixture.fieldNames = split(lines.at(0));
  for (size_t i = 1; i < lines.size(); ++i) fixture.records.push_back(split(lines[i]));
  return fixture;
}

// One message: built, then joined into the bytes handed to the SMTP client.
int64_t BuildOne(const Fixture& fixture, size_t record, tess::TGlobalVars& globals,
                 std::vector<std::string>& lines, std::string& text) {
  // record wraps modulo the record count: with 10,000 records, call 10,000 uses record 0 again, so
  // a benchmark may run more iterations than there are recipients.
  tess::MergeInput merge{&fixture.records[record % fixture.records.size()], fixture.fieldNames,
                         globals};
  // The returned size is BuildMessage's own figure, not text.size(), which also counts the CR LF
  // appended to every line.
  int64_t size = tess::BuildMessage(fixture.input, merge, lines);
  // text and lines belong to the caller and are cleared, not recreated, so their buffers carry
  // over from one message to the next.
  text.clear();
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return size;
}

// Only the loop of builds is timed; loading the fixture comes before the clock starts. A count of
// 0, also what atoi gives for a non-number, builds nothing and prints 0 messages.
int Run(const std::string& dir, int count) {
  Fixture fixture = LoadFixture(dir);
  tess::TGlobalVars globals;
  std::vector<std::string> lines;
  std::string text;
  int64_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n)
    bytes += BuildOne(fixture, static_cast<size_t>(n), globals, lines, text);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%d %.6f %lld\n", count, seconds.count(), static_cast<long long>(bytes));
  return 0;
}

// The fixture of the Google Benchmark runs, written on first use and removed at exit.
std::string benchFolder;

// Written once per process, named with the process id so concurrent runs use separate folders; a
// failed write exits with status 1.
const std::string& BenchFolder() {
  if (benchFolder.empty()) {
    benchFolder = tess::TempFolder() + "tess_mime_bench_" + std::to_string(::getpid()) + "/";
    if (!WriteFixture(benchFolder)) std::exit(1);
  }
  return benchFolder;
}

void BM_BuildPersonalisedMessage(benchmark::State& state) {
  // The fixture is loaded before the loop, so only builds are timed, and record++ moves each
  // iteration on to the next recipient.
  Fixture fixture = LoadFixture(BenchFolder());
  tess::TGlobalVars globals;
  std::vector<std::string> lines;
  std::string text;
  size_t record = 0;
  int64_t bytes = 0;
  for (auto _ : state) bytes += BuildOne(fixture, record++, globals, lines, text);
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildPersonalisedMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Arguments are scanned in order; the first --write-fixture or --run with enough operands
  // returns before Google Benchmark sees any argument, and anything else is left to Initialize.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-fixture") == 0 && i + 1 < argc) {
      return WriteFixture(argv[i + 1]) ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--run") == 0 && i + 2 < argc) {
      return Run(argv[i + 1], std::atoi(argv[i + 2]));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The folder exists only if a benchmark called BenchFolder, so --write-fixture and --run never
  // reach here with one.
  if (!benchFolder.empty()) std::filesystem::remove_all(benchFolder);
  return 0;
}
