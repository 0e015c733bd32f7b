#pragma once
// A set of row numbers that answers the nearest member before or after a row
// in a few steps whatever the number of rows: one bit a row, and above the
// bits one bit for each word that holds a member, level over level, so that
// a search skips 64 empty words at each level it climbs.

#include <cstdint>
#include <vector>

namespace dzv {

class TRowNumberSet {
 public:
  void Clear();
  // row is 0 or more.
  void Insert(int32_t row);
  void Erase(int32_t row);
  bool Contains(int32_t row) const;
  // The largest member below row, -1 when there is none.
  int32_t Previous(int32_t row) const;
  // The smallest member above row, -1 when there is none.
  int32_t Next(int32_t row) const;

 private:
  // levels_[0] holds a bit for each row; each level above a bit for each
  // word of the level below that is not 0. The top level is one word.
  std::vector<std::vector<uint64_t>> levels_;
  // Rows the levels have room for: 64 to the power of their number.
  int64_t Room() const;
  void Grow(int32_t row);
};

}  // namespace dzv
