/*
 * Replaces a protected range's list of cells with copies taken from a list of pointers.
 */
#include "engine/core/Protection.h"

#include "engine/core/DzvMessages.h"

namespace dzv {

// Ranges changes only after every pointer has been checked. A null entry raises core error 169
// naming its position, such as aRanges[2], and leaves Ranges as it was.
void TProtectedRange::SetRanges(const std::vector<const TXlsCellRange*>& ranges) {
  std::vector<TXlsCellRange> copy;
  copy.reserve(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (!ranges[i]) DzvRaiseCoreError(169, {u"aRanges[" + plat::IntToStr(static_cast<int64_t>(i)) + u"]"});
    copy.push_back(*ranges[i]);
  }
  Ranges = std::move(copy);
}

}  // namespace dzv
