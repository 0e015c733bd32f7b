#pragma once
// Ranges as the workbook object's slots hand them to the model.

#include <utility>

#include "engine/core/CellRange.h"

namespace dzv {

// The 0-based form of a 1-based range, its corners put in order.
inline TXlsCellRange OrderedModelRange(const TXlsCellRange& range) {
  TXlsCellRange r = range.Dec();
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  return r;
}

}  // namespace dzv
