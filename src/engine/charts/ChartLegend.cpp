/*
 * Constructs and copies chart legends; the constructor keeps the layout and position rectangles by
 * value and takes the frame reference and the text options it is given.
 */
#include "engine/charts/ChartLegend.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

TChartLegend::TChartLegend(TChartLegendPlacement placement, bool overlay, TChartFrameOptionsRef frame,
                           const TNullableChartRelativeRectangle& layout, const TChartRelativeRectangle& position,
                           std::unique_ptr<TChartTextOptions> textOptions)
    : placement_(placement), overlay_(overlay), frame_(std::move(frame)), layout_(layout), position_(position),
      textOptions_(std::move(textOptions)) {}

TChartLegendRef TChartLegend::CreateIntf(TChartLegendPlacement placement, bool overlay, TChartFrameOptionsRef frame,
                                         const TNullableChartRelativeRectangle& layout,
                                         const TChartRelativeRectangle& position,
                                         std::unique_ptr<TChartTextOptions> textOptions) {
  return std::make_shared<TChartLegend>(placement, overlay, std::move(frame), layout, position,
                                        std::move(textOptions));
}

TChartLegendRef TChartLegend::Clone() const {
  // The rectangles are copied by value, while the frame goes through CloneShared and the text
  // options through CloneOwned before CreateIntf takes them.
  return CreateIntf(placement_, overlay_, CloneShared(frame_), layout_, position_, CloneOwned(textOptions_));
}

}  // namespace dzv
