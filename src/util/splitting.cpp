#include "util/splitting.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/text_tools.h"

namespace tess {

namespace {

class AsciiSet {
 public:
  explicit AsciiSet(std::string_view members) {
    for (char c : members) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 128) member_[byte] = true;
    }
  }
  bool Contains(char c) const {
    auto byte = static_cast<unsigned char>(c);
    return byte < 128 && member_[byte];
  }

 private:
  std::array<bool, 128> member_{};
};

// Where separators and quotes lie in up to 16 bytes of a line: bit i stands for byte i.
struct Marks {
  uint32_t separators = 0;
  uint32_t quotes = 0;
};

Marks FindMarks(const char* data, size_t available, char separator) {
  Marks marks;
#if defined(__SSE2__)
  alignas(16) char tail[16] = {};
  if (available < 16) std::memcpy(tail, data, available);
  const __m128i bytes =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(available < 16 ? tail : data));
  marks.separators =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(separator))));
  marks.quotes =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
  if (available < 16) {
    const uint32_t in_line = (uint32_t{1} << available) - 1;
    marks.separators &= in_line;
    marks.quotes &= in_line;
  }
#else
  for (size_t i = 0; i < available && i < 16; ++i) {
    if (data[i] == separator) marks.separators |= uint32_t{1} << i;
    if (data[i] == '"') marks.quotes |= uint32_t{1} << i;
  }
#endif
  return marks;
}

std::string ApplyOptions(std::string_view piece, SplitOptions options) {
  std::string result = (options & soUnquote) ? Unquote(piece) : std::string(piece);
  if (options & soLowerCase) result = LowerAscii(result);
  if (options & soRemoveAccents) result = RemoveAccents(result);
  return result;
}

}  // namespace

std::vector<std::string>& SplitOnChars(std::string_view text, std::vector<std::string>& list,
                                       std::string_view delimiters, SplitOptions options) {
  list.clear();
  const AsciiSet delimiter(delimiters);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !delimiter.Contains(text[i])) continue;
    if (i > start) list.push_back(ApplyOptions(text.substr(start, i - start), options));
    start = i + 1;
  }
  return list;
}

std::vector<std::string>& SplitQuoted(std::string_view line, std::vector<std::string>& list,
                                      char separator) {
  size_t count = 0;
  // The strings already in the list are reused: a reader splitting millions of lines then
  // allocates only when a line has more or longer fields than any before it.
  auto add = [&](std::string_view value) {
    if (count < list.size()) {
      list[count].assign(value);
    } else {
      list.emplace_back(value);
    }
    ++count;
  };
  // The field being gathered is line[start, here). Its quotes are counted as it grows, so a
  // long open quoted field costs no more than a plain one.
  size_t start = 0;
  bool odd_quotes = false;
  for (size_t base = 0; base < line.size(); base += 16) {
    const Marks found = FindMarks(line.data() + base, line.size() - base, separator);
    for (uint32_t marks = found.separators | found.quotes; marks != 0; marks &= marks - 1) {
      const int bit = std::countr_zero(marks);
      const size_t at = base + static_cast<size_t>(bit);
      if ((found.separators >> bit) & 1) {
        // Inside an unbalanced field the separator belongs to the field. (A quote used as the
        // separator always ends a field: the fields between such separators hold no quote.)
        if (odd_quotes) continue;
        std::string_view field = TrimView(line.substr(start, at - start));
        const bool enclosed = field.size() > 1 && field.front() == '"' && field.back() == '"';
        add(enclosed ? field.substr(1, field.size() - 2) : field);
        start = at + 1;
      } else {
        odd_quotes = !odd_quotes;
      }
    }
  }
  if (start < line.size()) add(UnquoteView(line.substr(start)));
  list.resize(count);
  return list;
}

std::vector<std::string>& SplitQuotedOnChars(std::string_view line, std::vector<std::string>& list,
                                             std::string_view delimiters) {
  list.clear();
  if (line.empty()) return list;
  const AsciiSet delimiter(delimiters);
  bool in_quotes = false;
  std::string field;
  for (char c : line) {
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes && delimiter.Contains(c)) {
      list.push_back(Trim(field));
      field.clear();
    } else {
      field += c;
    }
  }
  list.push_back(Trim(field));
  return list;
}

}  // namespace tess
