/*
 * ASCII text helpers for recipient data: case folding and comparison, search and replace, trimming
 * and unquoting, splitting into lines, accent handling, and escaping for line breaks, hex escapes
 * and HTML. Comparisons ignoring case fold only A-Z. The accent functions work on raw two-byte
 * UTF-8 sequences led by 0xC3 through small lookup tables, each built once on first use.
 */
#include "util/text_tools.h"

#include <algorithm>
#include <array>

namespace tess {

namespace {

// The accent tables work on the second byte of two-byte UTF-8 sequences that start with 0xC3
// (U+00C0 to U+00FF), which holds every letter they name. 0 means "not in the table".
struct AccentTable {
  std::array<char, 64> to{};  // indexed by second byte - 0x80
};

constexpr unsigned char kLatin1Lead = 0xC3;

// from_utf8 is read in steps of two bytes, so it may hold only two-byte characters; the second
// byte of each, minus 0x80, picks the entry that gets the byte at the same position in to: "é" (C3
// A9) sets entry 0x29 to 'e'.
AccentTable MakeTable(std::string_view from_utf8, std::string_view to) {
  AccentTable table;
  size_t out = 0;
  for (size_t i = 0; i + 1 < from_utf8.size(); i += 2, ++out) {
    table.to[static_cast<unsigned char>(from_utf8[i + 1]) - 0x80] = to[out];
  }
  return table;
}

const AccentTable& RemoveAccentsTable() {
  static const AccentTable table =
      MakeTable("éèêëàâäùûüîïôöÂÊÎÔÛÄËÏÖÜç", "eeeeaaauuuiiooAEIOUAEIOUc");
  return table;
}

// Maps to the second byte of the lower-case letter, which keeps the 0xC3 lead byte.
const AccentTable& FrenchLowerTable() {
  static const AccentTable table = [] {
    AccentTable t;
    const std::string_view upper = "ÂÊÎÔÛÄËÏÖÜ";
    const std::string_view lower = "âêîôûäëïöü";
    // An upper and a lower form differ only in the second byte (Â is C3 82, â is C3 A2), so only
    // that byte is stored.
    for (size_t i = 0; i + 1 < upper.size(); i += 2) {
      t.to[static_cast<unsigned char>(upper[i + 1]) - 0x80] = lower[i + 1];
    }
    return t;
  }();
  return table;
}

// Rewrites text by table. With keep_lead the lead byte stays and the second byte is replaced;
// otherwise the two-byte character becomes the single table byte.
std::string MapLatin1Letters(std::string_view text, const AccentTable& table, bool keep_lead) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // A 0xC3 as the last byte has no second byte and is copied as it is.
    if (byte == kLatin1Lead && i + 1 < text.size()) {
      auto second = static_cast<unsigned char>(text[i + 1]);
      // The range check keeps the index within the 64 entries; an entry of 0 copies the character
      // unchanged, as for Ø or any other letter the table does not name.
      if (second >= 0x80 && second < 0xC0 && table.to[second - 0x80] != 0) {
        if (keep_lead) out += text[i];
        out += table.to[second - 0x80];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Every control character and the space count as blank; a byte above 127 never does.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsLowerAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

template <typename Finder>
std::string ReplaceRepeatedly(std::string_view text, std::string_view find,
                              std::string_view replacement, Finder find_in) {
  std::string result(text);
  if (find.empty()) return result;
  // The single pass below searches only the original text, never an inserted replacement:
  // ReplaceAll("aa", "a", "ab") gives "abab".
  if (find_in(replacement, find, 0) != std::string_view::npos) {
    // Restarting would find the replacement's own copy of find forever.
    std::string out;
    size_t start = 0;
    for (size_t at; (at = find_in(text, find, start)) != std::string_view::npos;
         start = at + find.size()) {
      out.append(text.substr(start, at - start));
      out.append(replacement);
    }
    out.append(text.substr(start));
    return out;
  }
  // Restarting from the beginning after each replacement finds the same occurrence as resuming
  // find.size() - 1 bytes before the replaced spot: the text before that spot is unchanged and
  // held no occurrence, so only one that overlaps the new text can have appeared.
  size_t at = find_in(result, find, 0);
  while (at != std::string::npos) {
    result.replace(at, find.size(), replacement);
    // Backing up find.size() - 1 bytes, but never below 0, catches a match that starts in the old
    // text and ends in the replacement: ReplaceAll("aab", "ab", "b") gives "ab" after one step and
    // then "b".
    size_t resume = at >= find.size() - 1 ? at - (find.size() - 1) : 0;
    at = find_in(result, find, resume);
  }
  return result;
}

size_t FindExact(std::string_view text, std::string_view find, size_t from) {
  return text.find(find, from);
}

}  // namespace

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view find, size_t from) {
  // Written as a subtraction so that from + find.size() is never formed; an empty find is found at
  // from, even when from equals text.size().
  if (from > text.size() || find.size() > text.size() - from) return std::string_view::npos;
  const size_t last = text.size() - find.size();
  for (size_t i = from; i <= last; ++i) {
    if (StartsWithNoCase(text.substr(i), find)) return i;
  }
  return std::string_view::npos;
}

std::string_view TrimView(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at CR LF, a lone CR or a lone LF; a final ending adds no empty line, but
    // "a\n\nb" gives "a", "" and "b".
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

int IndexOfText(std::string_view text, std::span<const std::string> items, int high) {
  // high caps the last index searched; a negative high or an empty list gives -1 without any
  // comparison.
  const int last = std::min(high, static_cast<int>(items.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    if (SameTextNoCase(items[static_cast<size_t>(i)], text)) return i;
  }
  return -1;
}

int IndexOfText(std::string_view text, std::span<const std::string_view> items, int high) {
  const int last = std::min(high, static_cast<int>(items.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    if (SameTextNoCase(items[static_cast<size_t>(i)], text)) return i;
  }
  return -1;
}

bool StripDelimiters(std::string& text, char open, char close) {
  // The text is trimmed in place even when no delimiters are found, so a false result may still
  // come with a changed text.
  text = Trim(text);
  // size > 1 keeps a lone character, which is both first and last, from counting as a pair when
  // open equals close.
  if (text.size() > 1 && text.front() == open && text.back() == close) {
    text = text.substr(1, text.size() - 2);
    return true;
  }
  return false;
}

size_t CountChar(char ch, std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), ch));
}

// Bytes above 127 are never in the set, so any non-ASCII byte gives false; an empty text gives
// true.
bool ConsistsOf(std::string_view text, std::string_view set) {
  std::array<bool, 128> member{};
  for (char c : set) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 128) member[byte] = true;
  }
  return std::all_of(text.begin(), text.end(), [&](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 128 && member[byte];
  });
}

bool IsNumberText(std::string_view text) { return ConsistsOf(text, "0123456789.-+"); }

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  return ReplaceRepeatedly(text, find, replacement, FindExact);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view find,
                             std::string_view replacement) {
  return ReplaceRepeatedly(text, find, replacement, FindNoCase);
}

std::string ReplaceFirstNoCase(std::string_view text, std::string_view find,
                               std::string_view replacement) {
  std::string result(text);
  if (find.empty()) return result;
  // Only the first match, ignoring case, is replaced; the search runs on the original text, whose
  // positions agree with result before the replace.
  size_t at = FindNoCase(text, find);
  if (at != std::string_view::npos) result.replace(at, find.size(), replacement);
  return result;
}

std::string_view UnquoteView(std::string_view text) {
  // One pair of quotes (double before single) is peeled at a time, the inside trimmed again,
  // until the text is no longer enclosed: a loop rather than a call per level, so a line of
  // thousands of quotes neither copies itself at every level nor exhausts the stack.
  for (;;) {
    text = TrimView(text);
    // Both ends must hold the same quote, so a text opened by a double quote and closed by a
    // single one is not enclosed; a single-quoted x inside double quotes becomes x after two
    // rounds.
    const bool enclosed = text.size() > 1 && text.front() == text.back() &&
                          (text.front() == '"' || text.front() == '\'');
    if (!enclosed) return text;
    text = text.substr(1, text.size() - 2);
  }
}

std::string Unquote(std::string_view text) { return std::string(UnquoteView(text)); }

std::string RemoveAccents(std::string_view text) {
  return MapLatin1Letters(text, RemoveAccentsTable(), false);
}

std::string FrenchLowerCase(std::string_view text) {
  // ASCII letters are lowered first; the table pass then lowers only the ten capital accented
  // vowels it names, and other accented capitals stay as they are.
  return MapLatin1Letters(LowerAscii(text), FrenchLowerTable(), true);
}

std::string CapitalizeName(std::string_view text) {
  std::string result = FrenchLowerCase(text);
  // The word "et" stays lower case; any other text gets its first byte upper-cased, which changes
  // only an ASCII letter.
  if (result.empty() || result == "et") return result;
  result[0] = UpperAscii(result[0]);
  // A letter after each hyphen is capitalized too: "jean-pierre" gives "Jean-Pierre"; an accented
  // letter after a hyphen is left alone.
  for (size_t i = 0; i + 1 < result.size(); ++i) {
    if (result[i] == '-' && IsLowerAsciiLetter(result[i + 1])) {
      result[i + 1] = UpperAscii(result[i + 1]);
    }
  }
  return result;
}

std::string HeaderValue(std::string_view text, std::string_view name) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // The name must open the line, ignoring case, and be followed at once by a colon, so a space
    // before the colon fails; the first matching line wins, and the trim also drops a CR left
    // before the LF.
    if (StartsWithNoCase(line, name) && line.size() > name.size() && line[name.size()] == ':') {
      return Trim(line.substr(name.size() + 1));
    }
    start = end + 1;
  }
  return {};
}

std::string JoinRange(const std::vector<std::string>& list, int first, int last,
                      std::string_view separator) {
  // A last of -1 stands for the final element; a range that is reversed or reaches outside the
  // list gives "".
  if (last == -1) last = static_cast<int>(list.size()) - 1;
  if (first < 0 || last >= static_cast<int>(list.size()) || last < first) return {};
  std::string joined;
  for (int i = first; i <= last; ++i) {
    if (i > first) joined.append(separator);
    joined.append(list[static_cast<size_t>(i)]);
  }
  return joined;
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The backslash itself is doubled, so a backslash followed by n in the text stays distinct from an
// escaped line feed.
void AppendEscapedLineBreaks(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
}

std::string EscapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedLineBreaks(out, text);
  return out;
}

std::string JoinLineBreaks(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR LF, a lone CR and a lone LF each become one space; two line breaks in a row give two
      // spaces.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  return line;
}

std::string DecodeHexEscapes(std::string_view text, char marker) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The marker needs two hex digits of either case after it, else it is copied as it is: with
    // marker '=', "=41" gives "A" and "=4" stays.
    if (text[i] == marker && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Only these four characters become entities; a single quote is copied unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace tess
