#pragma once
// Sorting the records of a cell range (its rows, or its columns): the keys
// of one record, the comparer of cell values (numbers, then texts ignoring
// case, Booleans, errors, empty cells last), the comparison of two records
// with per-key orders, and a stable top-down merge sort over them. The sheet
// itself is rearranged by TDzvSpreadsheet::SortRange.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

enum class TSortOrder : int32_t { Ascending = 0, Descending = 1 };

// Orders two cell values; the default orders them as CompareForSort does.
class TCellComparer : public TRefCountObject {
 public:
  virtual int32_t Compare(const TCellValue& a, const TCellValue& b) const;
  // The comparer SortRange uses when it is given none.
  static const TCellComparer& Default();
};

// One record of the range: where it was (1-based row, or column when the
// range is sorted by columns) and its key values.
class TKeyItem : public TDudoZovObject {
 public:
  TKeyItem(int32_t position, std::vector<TCellValue> keys) : Position(position), Keys(std::move(keys)) {}
  int32_t Position;
  std::vector<TCellValue> Keys;
};

// Compares two records: fewer keys is smaller; else the first key that
// differs decides, negated for a descending key unless one of the two values
// is empty, so that empty cells come last either way.
class TKeyItemComparer : public TRefCountObject {
 public:
  TKeyItemComparer(const TCellComparer& cells, std::vector<TSortOrder> orders)
      : cells_(cells), orders_(std::move(orders)) {}
  int32_t Compare(const TKeyItem& a, const TKeyItem& b) const;

 private:
  const TCellComparer& cells_;
  std::vector<TSortOrder> orders_;
};

// The records of a range in range order.
using TKeyList = std::vector<std::unique_ptr<TKeyItem>>;

// Sorts list by comparer, top-down, through one scratch array: each half is
// sorted, then merged taking the left element unless it compares greater
// than the right, so records with equal keys keep their order.
void MergeSortKeyList(TKeyList& list, const TKeyItemComparer& comparer);

}  // namespace dzv
