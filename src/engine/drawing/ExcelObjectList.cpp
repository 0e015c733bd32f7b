/*
 * Reverses the list, gives bounds-checked access to it, and groups shape ids by copy, where each
 * new copy number closes the current group.
 */
#include "engine/drawing/ExcelObjectList.h"

#include <algorithm>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

void TExcelObjectList::Reverse() { std::reverse(items_.begin(), items_.end()); }

const TIdAndShapeId& TExcelObjectList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

void TExcelObjectList::RecordCopy(int32_t copyNumber, int64_t shapeId) {
  if (!collectsCopies_) return;
  if (copyNumber != currentCopy_) {
    // Only currentCopy_ + 1 may open a new copy. INT32_MAX is excluded so that the increment
    // cannot overflow.
    if (currentCopy_ == INT32_MAX || copyNumber != currentCopy_ + 1) DzvRaiseCoreError(0);
    copies_.push_back(std::move(currentIds_));
    // Cleared explicitly because a moved-from vector's contents are not guaranteed empty.
    currentIds_.clear();
    currentCopy_ = copyNumber;
  }
  currentIds_.push_back(shapeId);
}

}  // namespace dzv
