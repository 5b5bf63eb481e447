/*
 * Checks KeyIndex, a sorted key list reached by position, against a std::map ordered by
 * CompareKeys, so that both agree on order and on which keys count as equal, in case-sensitive and
 * in case-insensitive mode. Random inserts and erases are replayed on both and compared by
 * position, key, offset and Find, and further tests walk the list forwards from a position and
 * backwards. Loading is tested from a vector of IndexEntry and from index-section bytes through
 * BeginLoad, one LoadPrevious per entry and EndLoad. In these tests a load sorts, drops equal keys
 * after the first and returns how many it dropped. Loaded keys point into the caller's strings or
 * bytes, which must outlive the index.
 */
#include "store/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "container_bytes.h"
#include "store/index_section.h"
#include "store/record_key.h"

namespace tess {
namespace {

// Turns the three-way CompareKeys into a strict ordering, so the model map treats keys that
// compare 0 as one key, as KeyIndex does.
struct Less {
  bool case_sensitive;
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareKeys(a, b, case_sensitive) < 0;
  }
};

std::vector<std::string> Keys(const KeyIndex& index) {
  std::vector<std::string> keys;
  index.ForEach([&keys](const IndexEntry& entry) { keys.emplace_back(entry.Key()); });
  return keys;
}

// Every position and every key agree with the model.
void ExpectSameAs(const KeyIndex& index, const std::map<std::string, uint32_t, Less>& model) {
  ASSERT_EQ(index.size(), model.size());
  size_t position = 0;
  for (const auto& [key, offset] : model) {
    const IndexEntry& entry = index.At(position);
    ASSERT_EQ(entry.Key(), key) << position;
    ASSERT_EQ(entry.offset, offset) << key;
    // Find returns an optional position, so comparing it with a size_t checks both that the key is
    // found and where.
    ASSERT_EQ(index.Find(key), position) << key;
    ++position;
  }
}

TEST(KeyIndexTest, AgreesWithAnOrderedMapThroughInsertsAndErases) {
  for (bool case_sensitive : {false, true}) {
    KeyIndex index(case_sensitive);
    std::map<std::string, uint32_t, Less> model(Less{case_sensitive});
    std::mt19937 random(42);
    auto random_key = [&random] {
      // Few distinct letters and mixed case, so that duplicates and case twins are common.
      std::string key;
      size_t length = 1 + random() % 12;
      for (size_t i = 0; i < length; ++i) key += "aAbBcC.@"[random() % 8];
      return key;
    };
    for (uint32_t step = 0; step < 20000; ++step) {
      // An empty model forces an insert; otherwise about two inserts come per erase, so the list
      // grows overall.
      if (model.empty() || random() % 3 != 0) {
        std::string key = random_key();
        // Insert returns the new position, or nothing when an equal key is already present;
        // emplace reports the same through .second, and the expected position is the key's
        // distance from the map's start.
        std::optional<size_t> position = index.Insert(key, step, 0, 0);
        bool added = model.emplace(key, step).second;
        ASSERT_EQ(position.has_value(), added) << key;
        if (added) {
          ASSERT_EQ(*position, static_cast<size_t>(std::distance(model.begin(), model.find(key))));
        }
      } else {
        size_t position = random() % model.size();
        auto it = std::next(model.begin(), static_cast<ptrdiff_t>(position));
        ASSERT_EQ(index.At(position).Key(), it->first);
        index.Erase(position);
        model.erase(it);
      }
      // The full comparison runs only every 2500 steps to keep the test fast; the check after the
      // loop covers the final state.
      if (step % 2500 == 0) ExpectSameAs(index, model);
    }
    ExpectSameAs(index, model);
    EXPECT_FALSE(index.Find("zzz-absent").has_value());
    // Erasing everything leaves a usable empty list.
    while (!index.empty()) index.Erase(index.size() / 2);
    // Once the list is empty, the first insert lands at position 0.
    EXPECT_EQ(index.Insert("again", 1, 0, 0), 0u);
  }
}

TEST(KeyIndexTest, WalksFromAPositionAndBackwards) {
  KeyIndex index;
  std::vector<std::string> keys;
  // Five-digit numbers after "k" make string order equal numeric order, so the sorted vector gives
  // each key's expected position.
  for (int i = 0; i < 1000; ++i) keys.push_back("k" + std::to_string(10000 + i));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
  for (const std::string& key : keys) ASSERT_TRUE(index.Insert(key, 0, 0, 0));
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> seen;
  // The callback's return decides whether to go on: it turns false after the fifth entry, so
  // exactly positions 600 to 604 are visited.
  index.ForEachFrom(600, [&seen](size_t position, const IndexEntry& entry) {
    EXPECT_EQ(position, 600 + seen.size());
    seen.emplace_back(entry.Key());
    return seen.size() < 5;
  });
  EXPECT_EQ(seen, std::vector<std::string>(keys.begin() + 600, keys.begin() + 605));
  std::vector<std::string> backwards;
  index.ForEachDescending(
      [&backwards](const IndexEntry& entry) { backwards.emplace_back(entry.Key()); });
  EXPECT_EQ(backwards, std::vector<std::string>(keys.rbegin(), keys.rend()));
}

// Keys of a loaded index live in the caller's bytes.
std::vector<IndexEntry> Entries(const std::vector<std::string>& keys) {
  std::vector<IndexEntry> entries;
  uint32_t offset = 0;
  for (const std::string& key : keys) {
    // Value-initialised so that fields not set here are zero; key points into the caller's string,
    // which must outlive every use of the entry.
    IndexEntry entry{};
    entry.key = key.data();
    entry.key_length = static_cast<uint32_t>(key.size());
    entry.offset = offset++;
    entries.push_back(entry);
  }
  return entries;
}

TEST(KeyIndexTest, LoadSortsStablyAndKeepsTheFirstOfEqualKeys) {
  const std::vector<std::string> keys = {"b", "a", "A", "c", "B", "a"};
  std::vector<IndexEntry> entries = Entries(keys);
  KeyIndex index;
  // Case-insensitively, "A" and the second "a" equal the first "a", and "B" equals "b", so three
  // entries are dropped.
  EXPECT_EQ(index.Load(entries), 3u);
  EXPECT_EQ(Keys(index), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(index.At(0).offset, 1u);  // the first "a", not "A" or the later "a"
  EXPECT_EQ(index.At(1).offset, 0u);

  // Case-sensitively only the second "a" is a duplicate, and capitals sort before lower case.
  KeyIndex sensitive(true);
  entries = Entries(keys);
  EXPECT_EQ(sensitive.Load(entries), 1u);
  EXPECT_EQ(Keys(sensitive), (std::vector<std::string>{"A", "B", "a", "b", "c"}));

  // Switching to case-insensitive keeps the first of each group in the re-sorted order.
  EXPECT_EQ(sensitive.SetCaseSensitive(false), 2u);
  // In the case-sensitive order "A" precedes "a" and "B" precedes "b", so those survive and two
  // are dropped; the later Insert of "a" then fails against "A".
  EXPECT_EQ(Keys(sensitive), (std::vector<std::string>{"A", "B", "c"}));
  ASSERT_TRUE(sensitive.Insert("d", 9, 0, 0));
  EXPECT_FALSE(sensitive.Insert("a", 9, 0, 0));
}

TEST(KeyIndexTest, LoadOfAnOrderedListKeepsItAsGiven) {
  std::vector<std::string> keys;
  // Six-digit numbers keep the list already sorted, so Load drops nothing and positions match the
  // vector.
  for (int i = 0; i < 5000; ++i) keys.push_back("user" + std::to_string(100000 + i) + "@x");
  std::vector<IndexEntry> entries = Entries(keys);
  KeyIndex index;
  EXPECT_EQ(index.Load(entries), 0u);
  EXPECT_EQ(Keys(index), keys);
  // The default index is case-insensitive, so the upper-case spelling finds position 4321.
  EXPECT_EQ(index.Find("USER104321@X"), 4321u);
  EXPECT_EQ(index.At(4999).Key(), keys.back());
  // Insertions after a load split blocks and keep positions right.
  EXPECT_EQ(index.Insert("user104321@w", 0, 0, 0), 4321u);
  EXPECT_EQ(index.Find("user104321@x"), 4322u);
}

// An index section as a writer lays it out: records in descending order (or as given).
std::string SectionFor(const std::vector<std::string>& keys_in_file_order) {
  std::vector<qdb_testing::RawEntry> entries;
  int32_t offset = 0;
  for (const std::string& key : keys_in_file_order) {
    // Offsets count in file order, and flags alternate 0 and 2 by offset parity; the loaded
    // entries are checked against both.
    entries.push_back({key, offset, 1, offset % 2 == 0 ? 0 : 2});
    ++offset;
  }
  return qdb_testing::IndexBytes(entries);
}

size_t LoadSection(KeyIndex& index, const std::string& section, bool case_sensitive) {
  // The count comes from the section itself; BeginLoad gets the base of the bytes that loaded keys
  // will point into, every entry is then fed in file order, and EndLoad returns how many were
  // dropped.
  std::optional<size_t> count = IndexEntryCount(section.data(), section.size());
  EXPECT_TRUE(count.has_value());
  index.BeginLoad(case_sensitive, section.data(), *count);
  EXPECT_TRUE(ForEachIndexEntry(section.data(), section.size(), UINT32_MAX,
                                [&index](const IndexEntry& entry) { index.LoadPrevious(entry); }));
  return index.EndLoad();
}

TEST(KeyIndexTest, ALoadedSectionReadsBackAndTakesChangesLikeAnyList) {
  std::vector<std::string> keys;
  // Multiples of 7 from 100000 stay six digits (up to 120993), so string order matches numeric
  // order.
  for (int i = 0; i < 3000; ++i) keys.push_back("Key" + std::to_string(100000 + i * 7));
  std::vector<std::string> descending(keys.rbegin(), keys.rend());
  const std::string section = SectionFor(descending);
  KeyIndex index;
  // The section lists keys in descending order, and the loaded list comes out ascending with
  // nothing dropped.
  EXPECT_EQ(LoadSection(index, section, false), 0u);
  ASSERT_EQ(index.size(), keys.size());
  // The body fields come from the section: offsets count in file order.
  std::vector<std::string> walked;
  index.ForEachFrom(2990, [&](size_t position, const IndexEntry& entry) {
    // Ascending position p is file entry size - 1 - p; for example, position 2990 of 3000 has
    // offset 9.
    EXPECT_EQ(entry.offset, keys.size() - 1 - position);
    EXPECT_EQ(entry.flags, entry.offset % 2 == 0 ? 0u : 2u);
    walked.emplace_back(entry.Key());
    return true;
  });
  EXPECT_EQ(walked, std::vector<std::string>(keys.begin() + 2990, keys.end()));
  std::vector<std::string> backwards;
  index.ForEachDescending([&backwards](const IndexEntry& e) { backwards.emplace_back(e.Key()); });
  EXPECT_EQ(backwards, descending);

  // The model gets the same file-order offsets, so ExpectSameAs can check them after the random
  // changes.
  std::map<std::string, uint32_t, Less> model(Less{false});
  for (size_t i = 0; i < keys.size(); ++i) model.emplace(keys[i], keys.size() - 1 - i);
  std::mt19937 random(5);
  for (uint32_t step = 0; step < 6000; ++step) {
    if (random() % 2 == 0) {
      // Lower-case "key" equals the loaded "Key" spellings case-insensitively, so some inserts hit
      // loaded keys and must be refused.
      std::string key = "key" + std::to_string(100000 + random() % 25000);
      bool added = model.emplace(key, 50000 + step).second;
      ASSERT_EQ(index.Insert(key, 50000 + step, 0, 0).has_value(), added) << key;
    } else if (!model.empty()) {
      size_t position = random() % model.size();
      index.Erase(position);
      model.erase(std::next(model.begin(), static_cast<ptrdiff_t>(position)));
    }
  }
  ExpectSameAs(index, model);
}

TEST(KeyIndexTest, ALoadedSectionOutOfOrderIsSortedKeepingTheFirstInListOrder) {
  // Listed ascending, so the list order (the reverse) is descending, with case twins.
  const std::string section = SectionFor({"a", "B", "b", "C", "c2"});
  KeyIndex index;
  // The list order is c2, C, b, B, a; "b" and "B" compare equal and the first in list order wins,
  // so one entry is dropped.
  EXPECT_EQ(LoadSection(index, section, false), 1u);
  EXPECT_EQ(Keys(index), (std::vector<std::string>{"a", "b", "C", "c2"}));
  EXPECT_EQ(index.At(1).offset, 2u);  // "b" came before "B" in list order
  KeyIndex sensitive;
  // Case-sensitively all five keys differ, and ASCII order puts capitals first.
  EXPECT_EQ(LoadSection(sensitive, section, true), 0u);
  EXPECT_EQ(Keys(sensitive), (std::vector<std::string>{"B", "C", "a", "b", "c2"}));
  EXPECT_EQ(sensitive.Find("b"), 3u);
}

}  // namespace
}  // namespace tess
