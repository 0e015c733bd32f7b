/*
 * Keeps the stops of a gradient in a vector, checks indexes on access, and edits the list in
 * place.
 */
#include "engine/core/UIColorBlend.h"

#include <utility>

#include "platform/rtl/Exception.h"

namespace dzv {

TUIColorBlend::TUIColorBlend(int32_t count) {
  // Zero gives an empty blend whose stops are filled by SetStop or AddEnds.
  if (count < 0) throw plat::ERangeError("Negative gradient stop count");
  stops_.resize(static_cast<size_t>(count));
}

const TUIGradientStop& TUIColorBlend::GetStop(int32_t index) const {
  if (index < 0 || index >= Count()) throw plat::ERangeError("Gradient stop index out of bounds");
  return stops_[static_cast<size_t>(index)];
}

void TUIColorBlend::SetStop(int32_t index, const TUIGradientStop& stop) {
  if (index < 0 || index >= Count()) throw plat::ERangeError("Gradient stop index out of bounds");
  stops_[static_cast<size_t>(index)] = stop;
}

void TUIColorBlend::AddEnds(TUIColor first, TUIColor last) {
  // An empty blend needs both ends, so AddEnds on it yields {0, first} and {1, last}.
  const bool needStart = stops_.empty() || stops_.front().Position != 0;
  const bool needEnd = stops_.empty() || stops_.back().Position != 1;
  if (!needStart && !needEnd) return;
  std::vector<TUIGradientStop> result;
  result.reserve(stops_.size() + 2);
  if (needStart) result.push_back({0, first});
  result.insert(result.end(), stops_.begin(), stops_.end());
  if (needEnd) result.push_back({1, last});
  stops_ = std::move(result);
}

void TUIColorBlend::Reverse() {
  const size_t n = stops_.size();
  // (n + 1) / 2 passes reach the middle stop of an odd count, where i == j and it just takes 1
  // minus its position. For stops at 0, 0.3 and 1, the result is 0, 0.7 and 1.
  for (size_t i = 0; i < (n + 1) / 2; ++i) {
    const size_t j = n - 1 - i;
    // Both stops are copied before either write, so the first write cannot spoil the second.
    const TUIGradientStop a = stops_[i], b = stops_[j];
    stops_[j] = {1 - a.Position, a.Color};
    stops_[i] = {1 - b.Position, b.Color};
  }
}

bool TUIColorBlend::HasInnerStops() const {
  // Exact comparisons, so a stop at 0.0000001 counts as inner.
  for (const TUIGradientStop& s : stops_)
    if (s.Position != 0 && s.Position != 1) return true;
  return false;
}

}  // namespace dzv
