#include "util/splitting.h"

#include <array>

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
  list.clear();
  std::string pending;
  size_t at;
  while (!line.empty() && (at = line.find(separator)) != std::string_view::npos) {
    std::string_view piece = line.substr(0, at);
    std::string candidate = Trim(pending + std::string(piece));
    if (candidate.size() > 1 && candidate.front() == '"' && candidate.back() == '"') {
      candidate = candidate.substr(1, candidate.size() - 2);
    }
    if (CountChar('"', candidate) % 2 == 1) {
      pending.append(piece);
      pending += separator;
    } else {
      list.push_back(std::move(candidate));
      pending.clear();
    }
    line.remove_prefix(at + 1);
  }
  pending.append(line);
  if (!pending.empty()) list.push_back(Unquote(pending));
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
