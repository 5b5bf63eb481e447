// BodyCache: the record store's read cache of whole (expanded) bodies, keyed by the exact
// record key, holding at most a given number of body bytes and evicting the least recently used
// body first.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tess {

class BodyCache {
 public:
  explicit BodyCache(size_t capacity = 65536) : capacity_(capacity) {}

  size_t capacity() const { return capacity_; }
  // Evicts least recently used bodies until the rest fits.
  void SetCapacity(size_t capacity);
  size_t used() const { return used_; }

  // Stores body under key as the most recently used, replacing an older body of the key. A body
  // of capacity() bytes or more is not stored (and an older body of the key is dropped).
  void Put(std::string_view key, std::string_view body);
  // The body of key, made the most recently used; nullptr when absent. The pointer lasts until
  // the next change of the cache.
  const std::string* Get(std::string_view key);
  void Drop(std::string_view key);
  void Clear();

 private:
  struct Node {
    std::string key;
    std::string body;
  };
  using Order = std::list<Node>;  // most recently used first

  void EvictTo(size_t limit);

  size_t capacity_;
  size_t used_ = 0;
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> nodes_;
};

}  // namespace tess
