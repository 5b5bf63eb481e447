/*
 * Checks TValueList, a list of named counts. AddValue merges names case-insensitively and Total
 * tracks the sum of the counts. SortByValue orders entries by descending count, stably, and
 * IndexOf follows the new order. PercentText shows each count's share of the total with two
 * decimals and the locale's decimal separator.
 */
#include "util/value_list.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>

namespace tess {
namespace {

TEST(TValueListTest, AddsCaseInsensitivelyAndKeepsTotal) {
  TValueList list;
  list.AddValue("a", 1);
  list.AddValue("b", 2);
  // "A" lands on the existing "a" entry, so its count becomes 1 + 1 = 2 and the first spelling "a"
  // is kept.
  list.AddValue("A", 1);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Name(0), "a");
  EXPECT_EQ(list.Value(0), 2);
  EXPECT_EQ(list.Name(1), "b");
  EXPECT_EQ(list.Value(1), 2);
  // Total is the sum after merging: 2 for "a" plus 2 for "b" gives 4.
  EXPECT_EQ(list.Total(), 4);
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf("c"), -1);

  list.SortByValue();  // equal counts keep their order
  EXPECT_EQ(list.Name(0), "a");
  EXPECT_EQ(list.Name(1), "b");
  // Each entry holds 2 of the total 4, so both show 2 / 4 = 50.00%.
  EXPECT_EQ(list.PercentText(0), "50.00%");
  EXPECT_EQ(list.PercentText(1), "50.00%");
}

TEST(TValueListTest, SortIsStableByDescendingCountAndKeepsLookup) {
  TValueList list;
  const struct {
    const char* name;
    int64_t count;
  } adds[] = {{"x", 1}, {"y", 3}, {"z", 1}, {"", 3}, {"w", 2}};
  for (const auto& add : adds) list.AddValue(add.name, add.count);
  list.SortByValue();
  // "y" and "" tie at 3 and keep their insertion order, "w" has 2, then "x" and "z" tie at 1 in
  // insertion order.
  const char* order[] = {"y", "", "w", "x", "z"};
  ASSERT_EQ(list.Count(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list.Name(i), order[i]) << i;
  EXPECT_EQ(list.Total(), 10);
  EXPECT_EQ(list.IndexOf("W"), 2);  // lookups follow the new order
  // After sorting, "z" is found at its new index 4, so the added 5 makes its count 1 + 5 = 6.
  list.AddValue("z", 5);
  EXPECT_EQ(list.Value(4), 6);
}

TEST(TValueListTest, SetValueAdjustsTotalAndClearEmpties) {
  TValueList list;
  list.AddValue("a", 3);
  list.AddValue("b", 1);
  // SetValue replaces the count rather than adding to it, so the total drops from 3 + 1 = 4 to 1 +
  // 1 = 2.
  list.SetValue(0, 1);
  EXPECT_EQ(list.Total(), 2);
  EXPECT_EQ(list.PercentText(1), "50.00%");
  list.SetValue(1, 0);
  EXPECT_EQ(list.PercentText(0), "100.00%");
  EXPECT_EQ(list.PercentText(1), "0.00%");
  // Index 2 is past the two entries, so Value throws instead of reading outside the list.
  EXPECT_THROW(list.Value(2), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Total(), 0);
  EXPECT_EQ(list.IndexOf("a"), -1);
  list.AddValue("c", 0);
  EXPECT_EQ(list.PercentText(0), "0.00%");  // nothing counted yet: no division by zero
}

TEST(TValueListTest, PercentTextUsesTheLocaleDecimalSeparator) {
  // setlocale's returned name is copied at once because a later setlocale call may overwrite the
  // buffer it points to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
  TValueList list;
  list.AddValue("a", 1);
  list.AddValue("b", 2);
  const std::string third = list.PercentText(0);
  // The locale is restored before the assertion, so a failure cannot leave the French locale
  // behind for later tests; 1 of 3 gives 33.33, written with a comma.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(third, "33,33%");
}

}  // namespace
}  // namespace tess
