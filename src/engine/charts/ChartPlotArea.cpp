/*
 * Implements the automatic-position test and the plot area's factory and clone. Clone builds a new
 * area from a cloned frame with the same position and legacy flag, leaving the axis area
 * default-constructed.
 */
#include "engine/charts/ChartPlotArea.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

bool TChartPlotAreaPosition::IsAutomatic() const {
  return Automatic || Rect.WidthMode == TChartLayoutMode::Automatic ||
         Rect.HeightMode == TChartLayoutMode::Automatic || Rect.Width == 0 || Rect.Height == 0;
}

TChartPlotAreaRef TChartPlotArea::CreateIntf(TChartFrameOptionsRef frame, const TChartPlotAreaPosition& position,
                                             bool legacyPosition) {
  return std::make_shared<TChartPlotArea>(std::move(frame), position, legacyPosition);
}

TChartPlotAreaRef TChartPlotArea::Clone() const {
  return CreateIntf(CloneShared(frame_), position_, legacyPosition_);
}

}  // namespace dzv
