/*
 * Keeps bodies in a list ordered by use, most recent first, with a hash map from each key to its
 * list node. Put, Get and Drop keep the map and the list in step, and keep used_ equal to the
 * summed body sizes.
 */
#include "store/body_cache.h"

namespace tess {

void BodyCache::SetCapacity(size_t capacity) {
  capacity_ = capacity;
  EvictTo(capacity_);
}

void BodyCache::EvictTo(size_t limit) {
  while (used_ > limit && !order_.empty()) {
    Node& victim = order_.back();
    used_ -= victim.body.size();
    // The map entry goes first because its key views victim.key, which pop_back destroys.
    nodes_.erase(victim.key);
    order_.pop_back();
  }
}

void BodyCache::Put(std::string_view key, std::string_view body) {
  Drop(key);
  if (body.size() >= capacity_) return;
  // Room is made before the body is counted. With capacity 100, used 70 and a 40-byte body, bodies
  // are evicted until at most 60 bytes remain.
  EvictTo(capacity_ - body.size());
  order_.push_front(Node{std::string(key), std::string(body)});
  used_ += body.size();
  // The map's key views the node's own copy, which never moves while the node lives.
  nodes_.emplace(order_.front().key, order_.begin());
}

const std::string* BodyCache::Get(std::string_view key) {
  auto found = nodes_.find(key);
  if (found == nodes_.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return &found->second->body;
}

void BodyCache::Drop(std::string_view key) {
  auto found = nodes_.find(key);
  if (found == nodes_.end()) return;
  used_ -= found->second->body.size();
  Order::iterator node = found->second;
  nodes_.erase(found);
  order_.erase(node);
}

void BodyCache::Clear() {
  nodes_.clear();
  order_.clear();
  used_ = 0;
}

}  // namespace tess
