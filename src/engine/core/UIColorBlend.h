#pragma once
// Gradient stops of the drawing layer and the colour blend of a gradient
// brush.

#include <cstdint>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIColor.h"

namespace dzv {

struct TUIGradientStop {
  double Position = 0;
  TUIColor Color;
  friend bool operator==(const TUIGradientStop&, const TUIGradientStop&) = default;
};

class TUIColorBlend : public TDudoZovObject {
 public:
  explicit TUIColorBlend(int32_t count = 0);
  explicit TUIColorBlend(std::vector<TUIGradientStop> stops) : stops_(std::move(stops)) {}

  int32_t Count() const { return static_cast<int32_t>(stops_.size()); }
  // Raise plat::ERangeError outside 0 .. Count - 1.
  const TUIGradientStop& GetStop(int32_t index) const;
  void SetStop(int32_t index, const TUIGradientStop& stop);
  const std::vector<TUIGradientStop>& Stops() const { return stops_; }

  // Adds a stop at 0 with first and one at 1 with last where the blend does
  // not already start at 0 or end at 1.
  void AddEnds(TUIColor first, TUIColor last);
  // Mirrors the blend: stop i takes the colour of stop n - 1 - i at 1 minus
  // its position.
  void Reverse();
  // Some stop lies strictly between the ends (or off them).
  bool HasInnerStops() const;

 private:
  std::vector<TUIGradientStop> stops_;
};

}  // namespace dzv
