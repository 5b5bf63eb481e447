#include "util/delimited_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "util/line_reader.h"
#include "util/splitting.h"
#include "util/value_list.h"

namespace tess {

namespace {

// Called once the file is known to exist, so failing to open it is an I/O error for the caller.
void OpenExisting(LineReader& reader, const std::string& fileName) {
  if (!reader.Open(fileName)) {
    throw std::system_error(errno, std::generic_category(), "opening " + fileName);
  }
}

size_t CountLineFeeds(const char* data, size_t size) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time; each byte lane counts its line feeds, and the lanes are summed
  // before any of them can pass 255.
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (size - i >= 16) {
    const size_t blocks = std::min<size_t>((size - i) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, line_feed));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  return count + static_cast<size_t>(std::count(data + i, data + size, '\n'));
}

// A file read in blocks straight into the caller's buffer (the stream's own buffer would only
// add a copy). Read errors throw std::system_error, as LineReader's do.
class BlockFile {
 public:
  // Called once the file is known to exist, so failing to open it is an I/O error too.
  explicit BlockFile(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "rb")) {
    if (!file_) throw std::system_error(errno, std::generic_category(), "opening " + fileName);
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~BlockFile() { std::fclose(file_); }
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Up to size bytes; 0 at the end of the file.
  size_t Read(char* buffer, size_t size) {
    for (;;) {
      const size_t got = std::fread(buffer, 1, size, file_);
      if (got > 0 || !std::ferror(file_)) return got;
      if (errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "reading a text file");
      }
      std::clearerr(file_);
    }
  }

 private:
  std::FILE* file_;
};

// The file's line feeds, plus a last line without one, counted a block at a time. Blocks as
// small as LineReader's stay in the processor's cache between the read and the count.
int64_t CountLineEnds(const std::string& fileName) {
  constexpr size_t kBlock = LineReader::kBufferSize;
  BlockFile file(fileName);
  std::unique_ptr<char[]> block(new char[kBlock]);
  int64_t lines = 0;
  char last = '\n';
  while (const size_t got = file.Read(block.get(), kBlock)) {
    lines += static_cast<int64_t>(CountLineFeeds(block.get(), got));
    last = block[got - 1];
  }
  return last == '\n' ? lines : lines + 1;
}

}  // namespace

std::string GuessSeparator(std::string_view line, std::string_view candidates) {
  std::array<size_t, 256> occurrences{};
  bool in_quotes = false;
  for (char c : line) {
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes) {
      ++occurrences[static_cast<unsigned char>(c)];
    }
  }
  auto count_of = [&](char c) { return occurrences[static_cast<unsigned char>(c)]; };

  const size_t ranked = std::min<size_t>(candidates.size(), 5);
  size_t best = 0;
  for (size_t i = 1; i < ranked; ++i) {
    if (count_of(candidates[i]) > count_of(candidates[best])) best = i;
  }
  if (ranked > 0 && count_of(candidates[best]) > 0) return std::string(1, candidates[best]);
  if (candidates.size() > 5 && count_of(candidates[5]) > 0) return std::string(1, candidates[5]);
  return {};
}

std::string DetectSeparator(const std::string& fileName, int maxLines) {
  if (!FileExists(fileName)) return {};
  LineReader reader;
  OpenExisting(reader, fileName);
  TValueList votes;
  std::string line;
  int64_t lines = 0;
  while (lines < maxLines && reader.ReadLine(line)) {
    votes.AddValue(GuessSeparator(line), 1);
    ++lines;
  }
  if (votes.Count() == 0) return {};
  votes.SortByValue();
  return votes.Value(0) > lines / 2 ? votes.Name(0) : std::string();
}

int64_t ReadDelimitedFile(const std::string& fileName, std::string_view separators,
                          int64_t firstLine, const DelimitedLineHandler& handler) {
  if (!FileExists(fileName)) return -1;
  std::string detected;
  if (separators.empty()) {
    detected = DetectSeparator(fileName, 100);
    separators = detected;
  }
  LineReader reader;
  OpenExisting(reader, fileName);
  for (int64_t skipped = 1; skipped < firstLine && reader.SkipLine(); ++skipped) {
  }
  std::string line;
  std::vector<std::string> fields;
  int64_t count = 0;
  while (reader.ReadLine(line)) {
    ++count;
    if (separators.empty()) {
      fields.assign(1, line);
    } else {
      SplitQuoted(line, fields, separators.front());
    }
    if (!fields.empty() && handler && !handler(count, line, fields)) break;
  }
  return count;
}

int64_t CountLines(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  return CountLineEnds(fileName);
}

}  // namespace tess
