// TValueList: names with a count each, in the order they were first added, and the sum of
// the counts. Used to tally separators, domains and the like and to report their shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tess {

class TValueList {
 public:
  // Adds n to the count of name (names compare without regard to ASCII case; the spelling of
  // the first addition is kept), appending the name when it is new. Total grows by n.
  void AddValue(std::string_view name, int64_t n);

  // Indexes run from 0 to Count() - 1; another index throws std::out_of_range.
  int64_t Value(size_t index) const;
  // Sets the count of an entry; Total follows the difference.
  void SetValue(size_t index, int64_t value);
  const std::string& Name(size_t index) const;
  // Index of name (ASCII case ignored), -1 when absent.
  int IndexOf(std::string_view name) const;

  // Highest count first; entries with equal counts keep their order.
  void SortByValue();

  // The entry's share of Total, printf-formatted "%4.2f%%" under the current C locale, so the
  // decimal separator is the user's ("50.00%" or "50,00%"). An empty Total gives a share of 0.
  std::string PercentText(size_t index) const;

  void Clear();
  int64_t Total() const { return total_; }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    int64_t count = 0;
  };
  void Reindex();

  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;  // by lower-cased name
  int64_t total_ = 0;
};

}  // namespace tess
