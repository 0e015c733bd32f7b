#pragma once
// An index from rows to the pictures anchored in them: for each 1-based row
// that has pictures, their indexes in the order added. The file object
// builds it for the active sheet so that pictures can be addressed by row
// and position; it is a snapshot that later changes do not reach.

#include <cstdint>
#include <memory>
#include <vector>

namespace legacyxls {

// The picture indexes of one row.
class TCommentRowPos {
 public:
  int32_t Row = 0;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // "Argument out of range" outside 0..Count - 1.
  int32_t Items(int32_t aPos) const;
  void Add(int32_t Value) { FItems.push_back(Value); }
  void Delete(int32_t aPos);
  std::vector<int32_t>& Values() { return FItems; }

 private:
  std::vector<int32_t> FItems;
};

class TRowComments {
 public:
  // Bisection over the rows: Index is the entry's position when found,
  // else where aRow belongs.
  bool Find(int32_t aRow, int32_t& Index) const;
  void Add(int32_t aRow, int32_t aPos);
  // The row's entry, or an empty one for a row without pictures.
  const TCommentRowPos& GetItems(int32_t aRow) const;
  // Removes the aCol-th picture of the row; every index above it moves
  // down by one in every row.
  void Delete(int32_t aRow, int32_t aCol);

 private:
  std::vector<std::unique_ptr<TCommentRowPos>> FItems;
  TCommentRowPos FEmptySlot;
};

}  // namespace legacyxls
