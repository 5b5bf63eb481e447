/*
 * Holds one sorted key list as a vector of small sorted blocks, with a Fenwick tree of block sizes
 * beside it. Search finds a key's block and offset, BlockStart turns that into a list position,
 * and Locate turns a position back into block and offset. Insert, Erase and the loads keep
 * blocks_, head_prefixes_ and counts_ in step, and rebuild the tree whenever the number of blocks
 * changes. Blocks built by EndLoad stay slices of the slot buffer until Expand gives them full
 * entries.
 */
#include "store/key_index.h"

#include <algorithm>
#include <cstring>

#include "store/file_io.h"

namespace tess {

namespace {

// A key is at most 255 bytes, so it always fits a fresh chunk; chunks never move, so a stored
// key's pointer holds until Clear.
constexpr size_t kKeyChunkSize = 64 * 1024;

}  // namespace

// --- Blocks -------------------------------------------------------------------------------

void KeyIndex::Block::Insert(size_t at, const IndexEntry& entry) {
  IndexEntry* data = entries_.get();
  // Shifts the entries from at up by one; the storage holds kBlockCapacity + 1 entries, so a full
  // block can take one more before KeyIndex::Insert splits it.
  std::memmove(data + at + 1, data + at, (size_ - at) * sizeof(IndexEntry));
  data[at] = entry;
  ++size_;
}

void KeyIndex::Block::Erase(size_t at) {
  IndexEntry* data = entries_.get();
  std::memmove(data + at, data + at + 1, (size_ - at - 1) * sizeof(IndexEntry));
  --size_;
}

void KeyIndex::Block::Append(const Block& other) {
  std::memcpy(entries_.get() + size_, other.entries_.get(), other.size_ * sizeof(IndexEntry));
  size_ += other.size_;
}

KeyIndex::Block KeyIndex::Block::SplitOff(size_t at) {
  Block upper;
  // The upper part gets storage of the same capacity and the lower part keeps its own: 257 entries
  // split at 128 leave 128 here and put 129 in the new block.
  upper.entries_ = std::make_unique_for_overwrite<IndexEntry[]>(kBlockCapacity + 1);
  std::memcpy(upper.entries_.get(), entries_.get() + at, (size_ - at) * sizeof(IndexEntry));
  upper.size_ = size_ - at;
  size_ = at;
  return upper;
}

IndexEntry KeyIndex::SlotEntry(const Slot& slot) const {
  IndexEntry entry;
  entry.key = slot_base_ + slot.entry_offset;
  entry.key_length = slot.key_length;
  entry.prefix = KeyPrefix(entry.Key(), case_sensitive_);
  const char* fields = entry.key + entry.key_length + 1;
  entry.offset = static_cast<uint32_t>(GetInt32(fields));
  entry.size = static_cast<uint32_t>(GetInt32(fields + 4));
  entry.flags = static_cast<uint32_t>(GetInt32(fields + 8));
  return entry;
}

void KeyIndex::Expand(Block& block) const {
  if (block.expanded()) return;
  // The full entries' keys still point into the index bytes; SetExpanded drops the block's slot
  // pointer.
  auto entries = std::make_unique_for_overwrite<IndexEntry[]>(kBlockCapacity + 1);
  for (size_t i = 0; i < block.size(); ++i) entries[i] = SlotEntry(block.slots()[i]);
  block.SetExpanded(std::move(entries));
}

uint64_t KeyIndex::HeadPrefix(const Block& block) const {
  return block.expanded() ? block.entries()[0].prefix
                          : KeyPrefix(SlotKey(block.slots()[0]), case_sensitive_);
}

// --- The list ------------------------------------------------------------------------------

void KeyIndex::ClearBlocks() {
  count_ = 0;
  blocks_.clear();
  head_prefixes_.clear();
  counts_.clear();
  count_step_ = 0;
  // Assigning an empty buffer frees the slot buffer; copied keys survive, and only Clear frees
  // them.
  slots_ = LargeBuffer();
  slot_base_ = nullptr;
}

void KeyIndex::Clear() {
  ClearBlocks();
  key_chunks_.clear();
  chunk_used_ = 0;
}

const char* KeyIndex::StoreKey(std::string_view key) {
  if (key_chunks_.empty() || chunk_used_ + key.size() > kKeyChunkSize) {
    key_chunks_.push_back(std::make_unique_for_overwrite<char[]>(kKeyChunkSize));
    chunk_used_ = 0;
  }
  char* place = key_chunks_.back().get() + chunk_used_;
  if (!key.empty()) std::memcpy(place, key.data(), key.size());
  chunk_used_ += key.size();
  return place;
}

KeyIndex::Spot KeyIndex::Search(std::string_view key, uint64_t prefix) const {
  if (blocks_.empty()) return {0, 0, false};
  // The last block whose first key is not above key (block 0 when key precedes everything).
  size_t low = 1;
  size_t high = blocks_.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    // Head prefixes are compared first; only a block whose head prefix equals the key's needs a
    // full comparison of its first entry.
    int order = head_prefixes_[middle] != prefix ? (head_prefixes_[middle] < prefix ? -1 : 1)
                                                 : CompareAt(blocks_[middle], 0, key, prefix);
    if (order <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // With block heads b and m and key k, block 1's head is above k, so high drops to 1 and the
  // search stays in block 0.
  size_t block = low - 1;
  const Block& entries = blocks_[block];
  size_t first = 0;
  size_t last = entries.size();
  // A lower bound: first ends at the first entry not below key, which is where Insert puts a new
  // key, possibly just past the block's last entry.
  while (first < last) {
    size_t middle = first + (last - first) / 2;
    if (CompareAt(entries, middle, key, prefix) < 0) {
      first = middle + 1;
    } else {
      last = middle;
    }
  }
  bool found = first < entries.size() && CompareAt(entries, first, key, prefix) == 0;
  return {block, first, found};
}

void KeyIndex::RebuildCounts() {
  size_t n = blocks_.size();
  counts_.assign(n + 1, 0);
  for (size_t i = 1; i <= n; ++i) {
    counts_[i] += static_cast<uint32_t>(blocks_[i - 1].size());
    // ~i + 1 is -i, so i & -i is i's lowest set bit, and adding it gives the next node that covers
    // i; pushing each node's total up once builds the tree in one pass. Block sizes 5, 6, 7 give
    // counts_ 0, 5, 11, 7.
    size_t parent = i + (i & (~i + 1));
    if (parent <= n) counts_[parent] += counts_[i];
  }
  count_step_ = 0;
  if (n > 0) {
    count_step_ = 1;
    while (count_step_ * 2 <= n) count_step_ *= 2;
  }
}

void KeyIndex::AddCount(size_t block, int delta) {
  for (size_t i = block + 1; i < counts_.size(); i += i & (~i + 1)) {
    counts_[i] = static_cast<uint32_t>(static_cast<int64_t>(counts_[i]) + delta);
  }
}

size_t KeyIndex::BlockStart(size_t block) const {
  size_t sum = 0;
  // Sums the sizes of the blocks before block: with counts_ 0, 5, 11, 7, BlockStart(3) is 7 + 11 =
  // 18.
  for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += counts_[i];
  return sum;
}

std::pair<size_t, size_t> KeyIndex::Locate(size_t position) const {
  // Fenwick descent: the largest prefix of blocks whose total does not exceed position.
  size_t block = 0;
  size_t remaining = position;
  for (size_t step = count_step_; step > 0; step /= 2) {
    size_t next = block + step;
    // With counts_ 0, 5, 11, 7 and position 12, step 2 takes node 2 (remaining 1) and step 1
    // rejects node 3, giving block 2, offset 1.
    if (next < counts_.size() && counts_[next] <= remaining) {
      block = next;
      remaining -= counts_[next];
    }
  }
  return {block, remaining};
}

IndexEntry& KeyIndex::At(size_t position) {
  auto [block, offset] = Locate(position);
  // The const overload expands too, through the mutable blocks_, so the returned reference points
  // into block storage.
  Expand(blocks_[block]);
  return blocks_[block].entries()[offset];
}

const IndexEntry& KeyIndex::At(size_t position) const {
  auto [block, offset] = Locate(position);
  Expand(blocks_[block]);
  return blocks_[block].entries()[offset];
}

std::optional<size_t> KeyIndex::Find(std::string_view key) const {
  Spot spot = Search(key, KeyPrefix(key, case_sensitive_));
  if (!spot.found) return std::nullopt;
  return BlockStart(spot.block) + spot.offset;
}

std::optional<size_t> KeyIndex::Insert(std::string_view key, uint32_t offset, uint32_t size,
                                       uint32_t flags) {
  uint64_t prefix = KeyPrefix(key, case_sensitive_);
  Spot spot = Search(key, prefix);
  // Returning before StoreKey leaves a duplicate key uncopied.
  if (spot.found) return std::nullopt;
  IndexEntry entry{};
  entry.prefix = prefix;
  entry.key = StoreKey(key);
  entry.key_length = static_cast<uint32_t>(key.size());
  entry.flags = flags;
  entry.offset = offset;
  entry.size = size;
  if (blocks_.empty()) {
    Block& block = blocks_.emplace_back();
    block.SetExpanded(std::make_unique_for_overwrite<IndexEntry[]>(kBlockCapacity + 1));
    block.Insert(0, entry);
    head_prefixes_.push_back(prefix);
    count_ = 1;
    RebuildCounts();
    return 0;
  }
  Block& entries = blocks_[spot.block];
  Expand(entries);
  entries.Insert(spot.offset, entry);
  if (spot.offset == 0) head_prefixes_[spot.block] = prefix;
  ++count_;
  if (entries.size() > kBlockCapacity) {
    // At kBlockCapacity + 1 entries the block splits in half; the new block shifts every later
    // block's index, so the tree is rebuilt instead of updated.
    Block upper = entries.SplitOff(entries.size() / 2);
    uint64_t upper_prefix = upper.entries()[0].prefix;
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(spot.block) + 1, std::move(upper));
    head_prefixes_.insert(head_prefixes_.begin() + static_cast<ptrdiff_t>(spot.block) + 1,
                          upper_prefix);
    RebuildCounts();
  } else {
    AddCount(spot.block, 1);
  }
  // This still holds after a split: the upper half follows the lower directly, so block start plus
  // offset lands on the new entry either way.
  return BlockStart(spot.block) + spot.offset;
}

void KeyIndex::Erase(size_t position) {
  auto [block, offset] = Locate(position);
  Block& entries = blocks_[block];
  Expand(entries);
  entries.Erase(offset);
  --count_;
  if (entries.size() == 0) {
    // An empty block would break Search, which reads each block's first entry, so the block is
    // removed.
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(block));
    head_prefixes_.erase(head_prefixes_.begin() + static_cast<ptrdiff_t>(block));
    RebuildCounts();
    return;
  }
  if (offset == 0) head_prefixes_[block] = entries.entries()[0].prefix;
  // Keep blocks from thinning out after many deletions: join a small block with its successor.
  if (block + 1 < blocks_.size() &&
      entries.size() + blocks_[block + 1].size() <= kBlockCapacity / 2) {
    Expand(blocks_[block + 1]);
    entries.Append(blocks_[block + 1]);
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(block) + 1);
    head_prefixes_.erase(head_prefixes_.begin() + static_cast<ptrdiff_t>(block) + 1);
    RebuildCounts();
    return;
  }
  AddCount(block, -1);
}

// --- Loading -------------------------------------------------------------------------------

size_t KeyIndex::Load(std::span<IndexEntry> entries) {
  ClearBlocks();
  for (IndexEntry& entry : entries) entry.prefix = KeyPrefix(entry.Key(), case_sensitive_);
  auto less = [this](const IndexEntry& a, const IndexEntry& b) {
    return CompareEntry(a, b.Key(), b.prefix) < 0;
  };
  size_t kept = entries.size();
  bool ordered = true;
  // The check is strict, so adjacent equal keys also take the sorting path, where duplicates are
  // dropped.
  for (size_t i = 1; i < entries.size() && ordered; ++i) ordered = less(entries[i - 1], entries[i]);
  if (!ordered) {
    std::stable_sort(entries.begin(), entries.end(), less);
    // std::unique keeps the first of each run of equal entries, which after the stable sort is the
    // first one given.
    auto end = std::unique(
        entries.begin(), entries.end(),
        [&less](const IndexEntry& a, const IndexEntry& b) { return !less(a, b) && !less(b, a); });
    kept = static_cast<size_t>(end - entries.begin());
  }
  blocks_.reserve((kept + kLoadFill - 1) / kLoadFill);
  for (size_t start = 0; start < kept; start += kLoadFill) {
    size_t size = std::min(kLoadFill, kept - start);
    auto storage = std::make_unique_for_overwrite<IndexEntry[]>(kBlockCapacity + 1);
    // The entries are copied into block storage, but their keys still point where the caller's
    // entries pointed.
    std::memcpy(storage.get(), entries.data() + start, size * sizeof(IndexEntry));
    Block& block = blocks_.emplace_back(nullptr, size);
    block.SetExpanded(std::move(storage));
    head_prefixes_.push_back(entries[start].prefix);
  }
  count_ = kept;
  RebuildCounts();
  return entries.size() - kept;
}

void KeyIndex::BeginLoad(bool case_sensitive, const char* bytes, size_t most) {
  // The keys copied so far stay: the caller may still point at them.
  ClearBlocks();
  case_sensitive_ = case_sensitive;
  slots_ = LargeBuffer(std::max<size_t>(most, 1) * sizeof(Slot));
  slot_base_ = bytes;
  // LoadPrevious fills slots from the end down, so the slots from load_next_ to load_end_ hold the
  // loaded entries in list order.
  load_next_ = most;
  load_end_ = most;
  ordered_ = true;
}

size_t KeyIndex::EndLoad() {
  Slot* first = slots() + load_next_;
  Slot* end = slots() + load_end_;
  if (!ordered_) {
    auto less = [this](const Slot& a, const Slot& b) {
      return CompareKeys(SlotKey(a), SlotKey(b), case_sensitive_) < 0;
    };
    // Only 8-byte slots move, not the index bytes.
    std::stable_sort(first, end, less);
    end = std::unique(first, end, [this](const Slot& a, const Slot& b) {
      return CompareKeys(SlotKey(a), SlotKey(b), case_sensitive_) == 0;
    });
  }
  count_ = static_cast<size_t>(end - first);
  size_t block_count = (count_ + kLoadFill - 1) / kLoadFill;
  blocks_.reserve(block_count);
  head_prefixes_.reserve(block_count);
  for (Slot* start = first; start < end; start += kLoadFill) {
    const Block& block = blocks_.emplace_back(start, std::min<size_t>(kLoadFill, end - start));
    head_prefixes_.push_back(HeadPrefix(block));
  }
  RebuildCounts();
  // Loaded minus kept: with 600 loaded and 5 duplicates, this returns 5.
  return load_end_ - load_next_ - count_;
}

size_t KeyIndex::SetCaseSensitive(bool value) {
  if (value == case_sensitive_) return 0;
  std::vector<IndexEntry> entries;
  entries.reserve(count_);
  // Entries of unexpanded blocks are built from their slots; the copies carry their own key
  // pointers, so they stay usable after Load's ClearBlocks releases the slot buffer.
  ForEach([&entries](const IndexEntry& entry) { entries.push_back(entry); });
  case_sensitive_ = value;
  return Load(entries);
}

}  // namespace tess
