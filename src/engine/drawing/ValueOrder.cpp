/*
 * Orders two optional fills by content; with a absent, only b can be present, so a sorts last.
 */
#include "engine/drawing/ValueOrder.h"

#include "engine/drawing/FillStyle.h"

namespace dzv {

int32_t CompareFillContents(const std::shared_ptr<IFillStyle>& a, const std::shared_ptr<IFillStyle>& b) {
  if (ObjEqualsIntf(a, b)) return 0;
  return a ? a->CompareTo(b.get()) : 1;
}

}  // namespace dzv
