#include "store/body_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

bool Holds(BodyCache& cache, const std::string& key) { return cache.Get(key) != nullptr; }

TEST(BodyCacheTest, EvictsTheLeastRecentlyUsedBodiesFirst) {
  BodyCache cache(10);
  cache.Put("a", "aaa");
  cache.Put("b", "bbb");
  cache.Put("c", "ccc");
  ASSERT_NE(cache.Get("a"), nullptr);  // a is now the most recently used; b the least
  cache.Put("d", "ddd");               // 12 bytes would not fit: b goes
  EXPECT_FALSE(Holds(cache, "b"));
  EXPECT_EQ(*cache.Get("a"), "aaa");
  EXPECT_EQ(*cache.Get("c"), "ccc");
  EXPECT_EQ(*cache.Get("d"), "ddd");
  EXPECT_EQ(cache.used(), 9u);
  cache.Put("e", "eeeeeeeee");  // needs 9 bytes: everything else goes
  EXPECT_EQ(cache.used(), 9u);
  EXPECT_FALSE(Holds(cache, "a"));
  EXPECT_TRUE(Holds(cache, "e"));
}

TEST(BodyCacheTest, NeverHoldsABodyOfTheCapacityOrMore) {
  BodyCache cache(10);
  cache.Put("k", "small");
  cache.Put("k", "0123456789");  // replaces: the old body must not survive either
  EXPECT_FALSE(Holds(cache, "k"));
  cache.Put("big", std::string(11, 'x'));
  EXPECT_FALSE(Holds(cache, "big"));
  EXPECT_EQ(cache.used(), 0u);
  BodyCache none(0);
  none.Put("e", "");
  EXPECT_FALSE(Holds(none, "e"));
}

TEST(BodyCacheTest, KeysAreExactAndDropAndShrinkingWork) {
  BodyCache cache(100);
  cache.Put("a@x", "1");
  EXPECT_FALSE(Holds(cache, "A@X"));
  cache.Put("b", "22");
  cache.Put("c", "333");
  cache.Drop("a@x");
  EXPECT_FALSE(Holds(cache, "a@x"));
  EXPECT_EQ(cache.used(), 5u);
  cache.SetCapacity(3);  // c (most recent) fits alone
  EXPECT_FALSE(Holds(cache, "b"));
  EXPECT_TRUE(Holds(cache, "c"));
  cache.Clear();
  EXPECT_EQ(cache.used(), 0u);
  EXPECT_FALSE(Holds(cache, "c"));
}

}  // namespace
}  // namespace tess
