#pragma once
// The report of the drawing objects of a cell range: which object (1-based
// number) has which shape id and, when asked for, the shape ids of each copy
// made of the objects, gathered while the copies are written.

#include <cstdint>
#include <vector>

namespace dzv {

struct TIdAndShapeId {
  int32_t ObjectNumber = 0;  // 1-based
  int64_t ShapeId = 0;
  friend bool operator==(const TIdAndShapeId&, const TIdAndShapeId&) = default;
};

class TExcelObjectList {
 public:
  explicit TExcelObjectList(bool collectCopies = false) : collectsCopies_(collectCopies) {}

  void Add(int32_t objectNumber, int64_t shapeId) { items_.push_back({objectNumber, shapeId}); }
  void Reverse();
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // 0-based; "Index out of bounds" outside the list.
  const TIdAndShapeId& GetItem(int32_t index) const;

  bool CollectsCopies() const { return collectsCopies_; }
  // A shape id of copy number copyNumber: the current copy or the next one
  // (core error 0 for any other number), which closes the current copy.
  // Nothing happens when the list does not collect copies.
  void RecordCopy(int32_t copyNumber, int64_t shapeId);
  // The closed copies, each its shape ids in order.
  const std::vector<std::vector<int64_t>>& GetCopies() const { return copies_; }
  int32_t GetCurrentCopy() const { return currentCopy_; }
  const std::vector<int64_t>& GetCurrentCopyIds() const { return currentIds_; }

 private:
  std::vector<TIdAndShapeId> items_;
  bool collectsCopies_;
  std::vector<std::vector<int64_t>> copies_;
  int32_t currentCopy_ = 0;
  std::vector<int64_t> currentIds_;
};

}  // namespace dzv
