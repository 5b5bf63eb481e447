/*
 * Cuts texts to keys and matches keys against SearchFrom patterns. KeyPattern strips its markers
 * once in the constructor, so Matches only searches the remaining text in the key, which is
 * upper-cased first when the store ignores case.
 */
#include "store/record_key.h"

#include <cstring>
#include <string>

#include "util/text_encoding.h"

namespace tess {

namespace {

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

}  // namespace

std::string_view CutKey(std::string_view text) {
  size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (text.size() <= kMaxKeyLength) return text;
  size_t cut = kMaxKeyLength;
  if (IsValidUtf8(text)) {
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return text.substr(0, cut);
}

KeyPattern::KeyPattern(std::string_view pattern, bool case_sensitive)
    : text_(case_sensitive ? std::string(pattern) : AsciiUpper(pattern)),
      case_sensitive_(case_sensitive) {
  // A "<" anywhere frees the start, but only a leading one is removed, and only a ">" that is the
  // last character is removed. Example: "<>" becomes empty and matches every key.
  start_free_ = text_.find('<') != std::string::npos;
  if (!text_.empty() && text_.front() == '<') text_.erase(0, 1);
  size_t first_close = text_.find('>');
  if (first_close != std::string::npos) {
    end_free_ = true;
    if (first_close == text_.size() - 1) text_.pop_back();
  }
}

bool KeyPattern::Matches(std::string_view key) const {
  if (text_.empty()) return true;
  std::string upper;
  if (!case_sensitive_) {
    upper = AsciiUpper(key);
    key = upper;
  }
  size_t first = key.find(text_);
  if (first == std::string_view::npos) return false;
  if (!start_free_ && first != 0) return false;
  // Occurrences may overlap: the last one is searched on its own.
  if (!end_free_ && key.rfind(text_) + text_.size() != key.size()) return false;
  return true;
}

}  // namespace tess
