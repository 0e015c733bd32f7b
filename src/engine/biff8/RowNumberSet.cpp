#include "engine/biff8/RowNumberSet.h"

#include <algorithm>
#include <bit>

namespace dzv {

namespace {

constexpr uint64_t Bit(int64_t i) { return uint64_t{1} << (i & 63); }

}  // namespace

void TRowNumberSet::Clear() { levels_.clear(); }

int64_t TRowNumberSet::Room() const { return levels_.empty() ? 0 : int64_t{64} << (6 * (levels_.size() - 1)); }

void TRowNumberSet::Grow(int32_t row) {
  if (levels_.empty()) levels_.push_back({0});
  // A new level on top holds the old top word as its first word.
  while (row >= Room()) {
    const bool any = levels_.back()[0] != 0;
    levels_.push_back({any ? uint64_t{1} : 0});
  }
  // Each level as long as the rows up to row need.
  int64_t word = row >> 6;
  for (auto& level : levels_) {
    if (static_cast<int64_t>(level.size()) <= word) level.resize(static_cast<size_t>(word) + 1, 0);
    word >>= 6;
  }
}

void TRowNumberSet::Insert(int32_t row) {
  if (row < 0) return;
  Grow(row);
  int64_t i = row;
  for (auto& level : levels_) {
    uint64_t& word = level[static_cast<size_t>(i >> 6)];
    const bool wasEmpty = word == 0;
    word |= Bit(i);
    if (!wasEmpty) return;
    i >>= 6;
  }
}

void TRowNumberSet::Erase(int32_t row) {
  if (row < 0 || row >= Room()) return;
  int64_t i = row;
  for (auto& level : levels_) {
    if (static_cast<int64_t>(level.size()) <= (i >> 6)) return;
    uint64_t& word = level[static_cast<size_t>(i >> 6)];
    word &= ~Bit(i);
    if (word != 0) return;
    i >>= 6;
  }
}

bool TRowNumberSet::Contains(int32_t row) const {
  if (row < 0 || levels_.empty()) return false;
  const auto& bits = levels_[0];
  const auto word = static_cast<size_t>(row >> 6);
  return word < bits.size() && (bits[word] & Bit(row)) != 0;
}

int32_t TRowNumberSet::Next(int32_t row) const {
  // The smallest member at from or after it, level by level: where the word
  // holding from has none, the level above looks from the next word on.
  int64_t from = int64_t{row} + 1;
  if (from < 0) from = 0;
  if (from >= Room()) return -1;
  size_t level = 0;
  int64_t found = -1;
  for (; level < levels_.size(); ++level) {
    const auto& words = levels_[level];
    const auto w = static_cast<size_t>(from >> 6);
    if (w >= words.size()) return -1;
    if (const uint64_t bits = words[w] & (~uint64_t{0} << (from & 63))) {
      found = static_cast<int64_t>(w) * 64 + std::countr_zero(bits);
      break;
    }
    from = static_cast<int64_t>(w) + 1;
  }
  if (found < 0) return -1;
  // Down through the lowest member of each word.
  while (level > 0) {
    --level;
    found = found * 64 + std::countr_zero(levels_[level][static_cast<size_t>(found)]);
  }
  return static_cast<int32_t>(found);
}

int32_t TRowNumberSet::Previous(int32_t row) const {
  // The largest member at to or before it, as Next the other way.
  int64_t to = int64_t{row} - 1;
  if (to < 0 || levels_.empty()) return -1;
  to = std::min(to, Room() - 1);
  size_t level = 0;
  int64_t found = -1;
  for (; level < levels_.size(); ++level) {
    const auto& words = levels_[level];
    auto w = static_cast<size_t>(to >> 6);
    uint64_t bits = 0;
    if (w >= words.size()) {
      w = words.size() - 1;
      bits = words[w];
    } else {
      bits = words[w] & ((uint64_t{2} << (to & 63)) - 1);
    }
    if (bits != 0) {
      found = static_cast<int64_t>(w) * 64 + 63 - std::countl_zero(bits);
      break;
    }
    if (w == 0) return -1;
    to = static_cast<int64_t>(w) - 1;
  }
  if (found < 0) return -1;
  while (level > 0) {
    --level;
    found = found * 64 + 63 - std::countl_zero(levels_[level][static_cast<size_t>(found)]);
  }
  return static_cast<int32_t>(found);
}

}  // namespace dzv
