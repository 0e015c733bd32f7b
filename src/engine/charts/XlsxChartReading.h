#pragma once
// What the two halves of the xlsx chart object share when they turn chart
// part records into chart API options: lines, fills and frames of shape
// properties, layout rectangles and number conversions.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartRelativeRectangle.h"
#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartText.h"

namespace dzv::xlsx_chart {

// The outline, the fill and both as a frame; none without shape
// properties (or without the part).
std::unique_ptr<TChartLineOptions> LineOf(const TChartSpPr& shapeProperties);
std::unique_ptr<TChartFillOptions> FillOf(const TChartSpPr& shapeProperties);
TChartFrameOptionsRef FrameOf(const TChartSpPr& shapeProperties);

// Towards zero, held to the 32-bit range (NaN 0).
int32_t TruncToInt(double value);

// A stored mode (0 factor, 1 edge) as the API's (1 factor, 2 edge); absent
// when not given.
TChartLayoutMode ModeOf(const Nullable<TXlsxChartLayoutMode>& mode, TChartLayoutMode absent);
// The rectangle of a manual layout: x and y modes factor when not given,
// width and height modes sizeModes; absent values 0.
TChartRelativeRectangle RectangleOf(const TXlsxChartManualLayout& layout, TChartLayoutMode sizeModes);
const TXlsxChartManualLayout* ManualLayoutOf(const TXlsxChartLayout* layout);

}  // namespace dzv::xlsx_chart
