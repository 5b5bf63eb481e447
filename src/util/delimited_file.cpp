#include "util/delimited_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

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
  LineReader reader;
  OpenExisting(reader, fileName);
  while (reader.SkipLine()) {
  }
  return reader.lines_read();
}

}  // namespace tess
