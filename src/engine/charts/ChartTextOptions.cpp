/*
 * Deep copies of chart text options and legend entries: plain fields are copied as they are, and
 * each owned part gets its own copy, so the copy and the original can be changed or freed apart.
 */
#include "engine/charts/ChartTextOptions.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

TChartTextOptions::TChartTextOptions(const TChartTextOptions& other)
    : TDudoZovObject(other), Font(other.Font), HAlign(other.HAlign), VAlign(other.VAlign),
      BackgroundMode(other.BackgroundMode), Rotation(other.Rotation), textFill_(CloneOwned(other.textFill_)) {}

std::unique_ptr<TChartTextOptions> TChartTextOptions::Clone() const {
  return std::make_unique<TChartTextOptions>(*this);
}

TLegendEntryOptions::TLegendEntryOptions(const TLegendEntryOptions& other)
    : TDudoZovObject(other), Deleted(other.Deleted), textOptions_(CloneOwned(other.textOptions_)) {}

std::unique_ptr<TLegendEntryOptions> TLegendEntryOptions::Clone() const {
  return std::make_unique<TLegendEntryOptions>(*this);
}

// The dictionary base cannot be copied, so the list starts empty and is filled with clones of each
// entry under the same keys.
std::unique_ptr<TLegendOptionsList> TLegendOptionsList::Clone() const {
  auto result = std::make_unique<TLegendOptionsList>();
  result->CopyFrom(*this);
  return result;
}

}  // namespace dzv
