// KeyIndex: one ordered key list of the record store (the records, or the settings), held in
// memory while a store is open.
//
// The list is a two-level blocked sequence: a vector of blocks, each a small sorted array of
// entries, with a Fenwick tree over the block sizes. Finding a key is a binary search over the
// blocks' first keys and then inside one block; the position of an entry and the entry at a
// position both come from the Fenwick tree. Inserting or erasing moves at most one block's
// entries (plus the block table when a block splits or empties), never the whole list, so
// every operation stays logarithmic on lists of millions of keys.
//
// A list loaded from an index section keeps, per entry, only where the entry lies in the index
// bytes (8 bytes instead of a full entry); a block is expanded into full entries the first time
// one of its entries is asked for by position or changed. Opening a store thus costs one pass
// over its index and little memory, and a block never touched is never expanded.
//
// Entries carry their key as a pointer and length: keys of a loaded index point into the index
// bytes (owned by the caller, which must keep them until the next Clear or load), keys added
// later are copied into chunked storage owned by the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "store/large_buffer.h"
#include "store/record_key.h"

namespace tess {

// Trivial, so that arrays of entries need not be cleared before they are filled:
// value-initialise (IndexEntry{}) where the fields are not all set.
struct IndexEntry {
  uint64_t prefix;  // KeyPrefix of the key under the list's comparison
  const char* key;
  uint32_t key_length;
  uint32_t flags;   // bit 0: setting, bit 1: compressed body; other bits are kept as read
  uint32_t offset;  // of the body in the working data file
  uint32_t size;    // of the body as stored

  std::string_view Key() const { return {key, key_length}; }
};

class KeyIndex {
 public:
  explicit KeyIndex(bool case_sensitive = false) : case_sensitive_(case_sensitive) {}
  KeyIndex(const KeyIndex&) = delete;
  KeyIndex& operator=(const KeyIndex&) = delete;

  bool case_sensitive() const { return case_sensitive_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Empties the list and frees the keys it copied.
  void Clear();

  // Replaces the content with entries given in list order (key and body fields set; prefixes
  // are computed here, and the span is sorted in place when out of order). Entries out of order
  // are sorted stably; of several entries with equal keys the first is kept. Returns how many
  // were dropped as duplicates.
  size_t Load(std::span<IndexEntry> entries);

  // Loading an index section, whose lists run in descending order. BeginLoad empties the list,
  // sets its comparison and makes room for at most `most` entries of the index section that
  // starts at bytes. LoadPrevious takes its entries (keys pointing into bytes, each followed by
  // its zero byte and body fields) from the last in list order to the first. EndLoad finishes
  // and returns how many were dropped as duplicates; entries out of order are sorted as Load
  // does.
  void BeginLoad(bool case_sensitive, const char* bytes, size_t most);
  void LoadPrevious(const IndexEntry& entry) {
    Slot* slot = slots() + --load_next_;
    slot->entry_offset = static_cast<uint32_t>(entry.key - slot_base_);
    slot->key_length = entry.key_length;
    if (ordered_ && load_next_ + 1 < load_end_ &&
        CompareKeys(entry.Key(), SlotKey(slot[1]), case_sensitive_) >= 0) {
      ordered_ = false;
    }
  }
  size_t EndLoad();

  // Changes the comparison; the list is re-sorted under it (stably) and, of keys that became
  // equal, the first in the re-sorted order is kept. Returns how many were dropped.
  size_t SetCaseSensitive(bool value);

  // The position of key, if present.
  std::optional<size_t> Find(std::string_view key) const;
  // Inserts key (copied) with its body fields; returns its position, or nullopt when an equal
  // key is present (nothing changes then). key must not exceed 255 bytes.
  std::optional<size_t> Insert(std::string_view key, uint32_t offset, uint32_t size,
                               uint32_t flags);
  void Erase(size_t position);

  // position < size(). Only the body fields (flags, offset, size) of the result may be changed.
  // The reference lasts until the next change of the list.
  IndexEntry& At(size_t position);
  const IndexEntry& At(size_t position) const;

  // Calls visit(position, entry) from position on, in ascending order, while it returns true.
  template <typename Visit>
  void ForEachFrom(size_t position, Visit&& visit) const {
    if (position >= count_) return;
    auto [block, offset] = Locate(position);
    for (; block < blocks_.size(); ++block, offset = 0) {
      const Block& entries = blocks_[block];
      for (; offset < entries.size(); ++offset, ++position) {
        if (!visit(position, EntryOf(entries, offset))) return;
      }
    }
  }
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Block& entries : blocks_) {
      for (size_t i = 0; i < entries.size(); ++i) visit(EntryOf(entries, i));
    }
  }
  template <typename Visit>
  void ForEachMutable(Visit&& visit) {
    for (Block& entries : blocks_) {
      Expand(entries);
      for (size_t i = 0; i < entries.size(); ++i) visit(entries.entries()[i]);
    }
  }
  template <typename Visit>
  void ForEachDescending(Visit&& visit) const {
    for (size_t block = blocks_.size(); block-- > 0;) {
      const Block& entries = blocks_[block];
      for (size_t i = entries.size(); i-- > 0;) visit(EntryOf(entries, i));
    }
  }

 private:
  // A block splits in two when it would exceed kBlockCapacity entries; loading fills blocks to
  // kLoadFill so that the first insertions after opening do not split every block at once.
  static constexpr size_t kBlockCapacity = 256;
  static constexpr size_t kLoadFill = 192;

  // Where a loaded entry lies: its key at slot_base_ + entry_offset, then a zero byte, offset,
  // size and flags.
  struct Slot {
    uint32_t entry_offset;
    uint32_t key_length;
  };

  // A sorted run of entries: a slice of the loaded slots, or full entries in storage of its own
  // for kBlockCapacity + 1 entries.
  class Block {
   public:
    Block() = default;
    Block(const Slot* slots, size_t size) : slots_(slots), size_(size) {}

    size_t size() const { return size_; }
    bool expanded() const { return entries_ != nullptr; }
    const Slot* slots() const { return slots_; }
    IndexEntry* entries() const { return entries_.get(); }
    void SetExpanded(std::unique_ptr<IndexEntry[]> entries) {
      entries_ = std::move(entries);
      slots_ = nullptr;
    }

    // These need an expanded block.
    void Insert(size_t at, const IndexEntry& entry);
    void Erase(size_t at);
    // Appends other's entries; the two together must not exceed kBlockCapacity.
    void Append(const Block& other);
    // Moves the entries from at on into a new block.
    Block SplitOff(size_t at);

   private:
    const Slot* slots_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<IndexEntry[]> entries_;
  };

  struct Spot {
    size_t block;
    size_t offset;
    bool found;
  };

  int CompareEntry(const IndexEntry& entry, std::string_view key, uint64_t prefix) const {
    if (entry.prefix != prefix) return entry.prefix < prefix ? -1 : 1;
    // Equal prefixes of keys without zero bytes mean equal first eight bytes, and equal
    // lengths when either key is that short.
    if (entry.key_length <= 8 || key.size() <= 8) {
      return entry.key_length == key.size() ? 0 : (entry.key_length < key.size() ? -1 : 1);
    }
    return CompareKeys(entry.Key().substr(8), key.substr(8), case_sensitive_);
  }
  int CompareAt(const Block& block, size_t i, std::string_view key, uint64_t prefix) const {
    if (block.expanded()) return CompareEntry(block.entries()[i], key, prefix);
    return CompareKeys(SlotKey(block.slots()[i]), key, case_sensitive_);
  }
  std::string_view SlotKey(const Slot& slot) const {
    return {slot_base_ + slot.entry_offset, slot.key_length};
  }
  IndexEntry SlotEntry(const Slot& slot) const;
  Slot* slots() const { return reinterpret_cast<Slot*>(slots_.data()); }
  // The entry at i of block, expanded or not.
  IndexEntry EntryOf(const Block& block, size_t i) const {
    return block.expanded() ? block.entries()[i] : SlotEntry(block.slots()[i]);
  }
  void Expand(Block& block) const;
  uint64_t HeadPrefix(const Block& block) const;

  Spot Search(std::string_view key, uint64_t prefix) const;
  // Block and offset of a position (position < size()).
  std::pair<size_t, size_t> Locate(size_t position) const;
  size_t BlockStart(size_t block) const;
  void RebuildCounts();
  void AddCount(size_t block, int delta);
  void ClearBlocks();
  const char* StoreKey(std::string_view key);

  bool case_sensitive_;
  size_t count_ = 0;
  // Expanding a block on a read changes no content: the blocks are mutable for const readers.
  mutable std::vector<Block> blocks_;
  std::vector<uint64_t> head_prefixes_;  // prefix of each block's first key
  std::vector<uint32_t> counts_;         // Fenwick tree over block sizes, 1-based
  size_t count_step_ = 0;                // highest power of two <= blocks_.size()
  LargeBuffer slots_;                    // the loaded slots that unexpanded blocks lie in
  const char* slot_base_ = nullptr;      // the index bytes the slots point into
  size_t load_next_ = 0;                 // while loading: the slot filled last
  size_t load_end_ = 0;
  bool ordered_ = true;  // while loading: the entries so far came in order
  std::vector<std::unique_ptr<char[]>> key_chunks_;
  size_t chunk_used_ = 0;
};

}  // namespace tess
