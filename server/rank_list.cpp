// A list of results kept in leaderboard order that answers "how many are ahead" and "which is k-th" quickly.
#include "rank_list.h"

#include <algorithm>

namespace tollix_server {

void RankList::assign(const std::vector<RankEntry>& sorted) {
  blocks_.clear();
  for (size_t at = 0; at < sorted.size(); at += kBlock) {
    const size_t end = std::min(sorted.size(), at + kBlock);
    blocks_.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(at),
                         sorted.begin() + static_cast<std::ptrdiff_t>(end));
  }
  size_ = sorted.size();
  rebuild_tree();
}

void RankList::append(const RankEntry& e) {
  if (blocks_.empty() || blocks_.back().size() >= kBlock) {
    if (!blocks_.empty()) blocks_.back().shrink_to_fit();
    blocks_.emplace_back().reserve(kBlock);
  }
  blocks_.back().push_back(e);
  ++size_;
}

void RankList::end_appends() {
  if (!blocks_.empty()) blocks_.back().shrink_to_fit();
  rebuild_tree();
}

void RankList::rebuild_tree() {
  tree_.assign(blocks_.size() + 1, 0);
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const size_t i = b + 1;
    tree_[i] += static_cast<int64_t>(blocks_[b].size());
    const size_t parent = i + (i & (~i + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[i];
  }
}

void RankList::add_to_tree(size_t b, int delta) {
  for (size_t i = b + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

size_t RankList::before_block(size_t b) const {
  int64_t sum = 0;
  for (size_t i = b; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return static_cast<size_t>(sum);
}

// The first block whose last entry does not rank before `e`: where `e` is or goes.
size_t RankList::block_for(const RankEntry& e) const {
  const auto it = std::partition_point(blocks_.begin(), blocks_.end(),
                                       [&](const std::vector<RankEntry>& b) { return ranks_before(b.back(), e); });
  const size_t b = static_cast<size_t>(it - blocks_.begin());
  return b == blocks_.size() ? b - 1 : b;
}

void RankList::insert(const RankEntry& e) {
  if (blocks_.empty()) {
    blocks_.push_back({e});
    size_ = 1;
    rebuild_tree();
    return;
  }
  const size_t b = block_for(e);
  std::vector<RankEntry>& block = blocks_[b];
  // A little room at a time: doubled, every block an upload lands in would
  // hold twice its entries' room until it splits.
  if (block.size() == block.capacity()) block.reserve(block.size() + kBlock / 8);
  block.insert(std::upper_bound(block.begin(), block.end(), e, ranks_before), e);
  ++size_;
  if (block.size() < 2 * kBlock) {
    add_to_tree(b, 1);
    return;
  }
  std::vector<RankEntry> upper(block.begin() + kBlock, block.end());
  block.resize(kBlock);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
  rebuild_tree();
}

bool RankList::erase(const RankEntry& e) {
  if (blocks_.empty()) return false;
  const size_t b = block_for(e);
  std::vector<RankEntry>& block = blocks_[b];
  const auto it = std::lower_bound(block.begin(), block.end(), e, ranks_before);
  if (it == block.end() || it->id != e.id || it->score != e.score) return false;
  block.erase(it);
  --size_;
  if (!block.empty()) {
    add_to_tree(b, -1);
    return true;
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
  rebuild_tree();
  return true;
}

size_t RankList::at_least(long long score) const {
  // An entry of this score stored after every other ranks behind all of them.
  const RankEntry last{score, INT64_MAX};
  if (blocks_.empty()) return 0;
  const size_t b = block_for(last);
  const std::vector<RankEntry>& block = blocks_[b];
  const auto it = std::upper_bound(block.begin(), block.end(), last, ranks_before);
  return before_block(b) + static_cast<size_t>(it - block.begin());
}

size_t RankList::position(const RankEntry& e) const {
  if (blocks_.empty()) return size_;
  const size_t b = block_for(e);
  const std::vector<RankEntry>& block = blocks_[b];
  const auto it = std::lower_bound(block.begin(), block.end(), e, ranks_before);
  if (it == block.end() || it->id != e.id || it->score != e.score) return size_;
  return before_block(b) + static_cast<size_t>(it - block.begin());
}

const RankEntry& RankList::at(size_t k) const {
  // Walks down the Fenwick tree to the block holding place k.
  size_t b = 0;
  size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  int64_t left = static_cast<int64_t>(k);
  for (; step > 0; step /= 2) {
    if (b + step < tree_.size() && tree_[b + step] <= left) {
      b += step;
      left -= tree_[b];
    }
  }
  return blocks_[b][static_cast<size_t>(left)];
}

}  // namespace tollix_server
