/*
 * Checks bytes for strict UTF-8, encodes code points as UTF-8 and converts Windows-1252 text to
 * UTF-8. TextToUtf8 and MakeUtf8 run the check first and convert only when it fails, so valid
 * input passes unchanged. The check skips runs of ASCII eight bytes at a time before it looks at
 * each multibyte sequence.
 */
#include "util/text_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tess {

namespace {

// Most recipient data is ASCII: from i, the first eight-byte word holding a byte above 127
// (or the last bytes, fewer than eight) is where the byte-by-byte check has to resume.
size_t EndOfAsciiWords(std::string_view bytes, size_t i) {
  uint64_t word;
  while (bytes.size() - i >= 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    // One test looks at the top bit of all eight bytes; memcpy reads the word without any
    // alignment demand.
    if (word & 0x8080808080808080u) break;
    i += 8;
  }
  return i;
}

// Indexed by byte - 0x80; every entry is below U+10000, so AppendUtf8 writes at most three bytes
// for one of them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    i = EndOfAsciiWords(bytes, i);
    if (i == size) break;
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 fall to the else branch, since every two-byte form they start is overlong; so
    // do 0xF5 and above, and a continuation byte standing where a lead byte should be.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails here, before its bytes are read: text
    // ending in 0xE2 0x82 is invalid.
    if (size - i < length) return false;
    // Only the second byte has a narrowed range; the third and fourth need only the 10xxxxxx form.
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a reserve: each high byte becomes two or three bytes, so text dense in them grows past
  // it.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      AppendUtf8(out, kCp1252High[byte - 0x80]);
    } else {
      // 0xA0-0xFF are the code points of the same number, two UTF-8 bytes each: 0xE9 gives C3 A9.
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::string TextToUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

void MakeUtf8(std::string& text) {
  if (!IsValidUtf8(text)) text = Cp1252ToUtf8(text);
}

}  // namespace tess
