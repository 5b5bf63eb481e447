// Reading delimited text files (recipients lists and the like) line by line.
//
// Files are read with LineReader: 16 KB at a time, lines ending at CR LF or LF, a UTF-8 BOM
// dropped, lines that are not UTF-8 converted from Windows-1252. A read error on an existing
// file throws std::system_error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// TAB, semicolon, comma, slash, dollar, space: in this order of priority.
inline constexpr std::string_view kSeparatorCandidates = "\t;,/$ ";

// The separator a line seems to use: each candidate's occurrences are counted outside double
// quotes. Of the first five candidates the most frequent wins, the earlier one on a tie; when
// none of them occurs the sixth (the space) is taken if it occurs. "" when nothing occurs.
std::string GuessSeparator(std::string_view line,
                           std::string_view candidates = kSeparatorCandidates);

// The separator of a file: GuessSeparator on each of its first maxLines lines, tallied (a line
// with no separator counts as a vote for ""). The leading vote wins when it has more than half
// of the lines read (integer division), else the result is "". "" for a missing file.
std::string DetectSeparator(const std::string& fileName, int maxLines = 100);

// Called for each line handed on: its number (1 for the first line handed on), the line as read
// and its fields. Returning false stops the reading.
using DelimitedLineHandler = std::function<bool(int64_t lineNumber, const std::string& rawLine,
                                                const std::vector<std::string>& fields)>;

// Reads fileName from line firstLine on (1-based; earlier lines are skipped and not counted),
// splitting each line with SplitQuoted on the first character of separators. An empty
// separators is first replaced by DetectSeparator(fileName, 100); when that finds none too,
// each whole line is a single field. The handler is called for lines with at least one field
// (an empty line split on a separator has none); it may be empty.
// Returns the number of lines counted, those without fields and the one that stopped the
// reading included; -1 when the file does not exist (the handler is then never called).
int64_t ReadDelimitedFile(const std::string& fileName, std::string_view separators,
                          int64_t firstLine, const DelimitedLineHandler& handler);

// Number of lines of a text file (a last line without an ending counts), 0 when it is missing.
int64_t CountLines(const std::string& fileName);

}  // namespace tess
