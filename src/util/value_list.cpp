/*
 * Keeps one count per name in a vector that holds the order, plus a hash map from the lower-cased
 * name to its vector position. Every change to a count moves total_ by the same amount, so Total
 * stays the sum of the counts. Reordering the vector needs the map rebuilt.
 */
#include "util/value_list.h"

#include <algorithm>
#include <cstdio>

#include "util/text_tools.h"

namespace tess {

void TValueList::AddValue(std::string_view name, int64_t n) {
  std::string key = LowerAscii(name);
  auto found = index_.find(key);
  if (found == index_.end()) {
    index_.emplace(std::move(key), entries_.size());
    entries_.push_back(Entry{std::string(name), n});
  } else {
    // A repeat in another case only adds to the existing entry; the stored spelling does not
    // change.
    entries_[found->second].count += n;
  }
  total_ += n;
}

int64_t TValueList::Value(size_t index) const { return entries_.at(index).count; }

void TValueList::SetValue(size_t index, int64_t value) {
  Entry& entry = entries_.at(index);
  // A count of 5 set to 2 with a total of 10 leaves a total of 7.
  total_ += value - entry.count;
  entry.count = value;
}

const std::string& TValueList::Name(size_t index) const { return entries_.at(index).name; }

int TValueList::IndexOf(std::string_view name) const {
  auto found = index_.find(LowerAscii(name));
  return found == index_.end() ? -1 : static_cast<int>(found->second);
}

void TValueList::SortByValue() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.count > b.count; });
  // The sort moves entries, so every position stored in index_ must be rebuilt.
  Reindex();
}

std::string TValueList::PercentText(size_t index) const {
  const int64_t count = Value(index);
  // A count of 2 out of a total of 3 gives 66.666..., printed "66.67%".
  const double share = total_ == 0 ? 0.0 : static_cast<double>(count) * 100.0 / total_;
  char text[64];
  std::snprintf(text, sizeof text, "%4.2f%%", share);
  return text;
}

void TValueList::Clear() {
  entries_.clear();
  index_.clear();
  total_ = 0;
}

void TValueList::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(LowerAscii(entries_[i].name), i);
}

}  // namespace tess
