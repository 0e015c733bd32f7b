#pragma once
// Small chart option objects for the tests, and readers of what they hold.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFillOptions.h"
#include "engine/core/DrawingColor.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"

namespace dzv::charts_testing {

inline std::shared_ptr<IShapeFill> SolidShapeFill(uint32_t argb) {
  return TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromColor(TUIColor::FromArgb(argb))));
}

// The ARGB of a solid shape fill; 0 for none or another fill.
inline uint32_t FillArgb(const IShapeFill* fill) {
  if (fill == nullptr) return 0;
  const auto solid = std::dynamic_pointer_cast<ISolidFill>(fill->GetFillStyle());
  return solid ? solid->GetColor().GetRGB().Argb : 0;
}

inline uint32_t FillArgb(const TChartFillOptions* fill) {
  return fill == nullptr ? 0 : FillArgb(fill->ShapeFill.get());
}

inline std::shared_ptr<IShapeLine> WideShapeLine(int32_t width) {
  return TShapeLine::CreateIntf(true, TLineStyle::CreateIntfWidth(nullptr, width));
}

inline std::unique_ptr<TChartLineOptions> Line(int32_t width) { return TChartLineOptions::Create(WideShapeLine(width)); }

inline std::unique_ptr<TChartFillOptions> Fill(uint32_t argb) { return TChartFillOptions::Create(SolidShapeFill(argb)); }

// The width of the line's own style; -1 for none.
inline int32_t LineWidth(const TChartLineOptions* line) {
  if (line == nullptr || !line->ShapeLine || !line->ShapeLine->GetLineStyle()) return -1;
  return line->ShapeLine->GetLineStyle()->GetWidth().GetValueOrDefault();
}

}  // namespace dzv::charts_testing
