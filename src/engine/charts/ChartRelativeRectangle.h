#pragma once
// Where a chart element sits: a rectangle in fractions of the chart area
// with a mode per coordinate, and the position of a BIFF8 chart label.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

enum class TChartLayoutMode : int32_t { Automatic = 0, Factor = 1, Edge = 2 };

struct TChartRelativeRectangle {
  // Fractions of the chart area (a BIFF8 value in 1/4000 is divided by
  // 4000).
  double X = 0, Y = 0, Width = 0, Height = 0;
  TChartLayoutMode XMode = TChartLayoutMode::Automatic;
  TChartLayoutMode YMode = TChartLayoutMode::Automatic;
  TChartLayoutMode WidthMode = TChartLayoutMode::Automatic;
  TChartLayoutMode HeightMode = TChartLayoutMode::Automatic;

  static TChartRelativeRectangle Create(double x, double y, double width, double height, TChartLayoutMode xMode,
                                        TChartLayoutMode yMode, TChartLayoutMode widthMode,
                                        TChartLayoutMode heightMode) {
    return TChartRelativeRectangle{x, y, width, height, xMode, yMode, widthMode, heightMode};
  }
  // -1 for the four numbers, every mode automatic.
  static TChartRelativeRectangle Automatic() {
    return Create(-1, -1, -1, -1, TChartLayoutMode::Automatic, TChartLayoutMode::Automatic,
                  TChartLayoutMode::Automatic, TChartLayoutMode::Automatic);
  }
  static TChartRelativeRectangle Zero() { return TChartRelativeRectangle{}; }

  // The rectangle inside box. A factor coordinate is an offset from the
  // element's automatic position (defaultPosition), scaled by the factor; any
  // other mode places the edge itself, so an edge width or height gives the
  // right or bottom edge.
  static TUIRectangle ToAbsolute(const TChartRelativeRectangle& rect, TPointF defaultPosition,
                                 const TUIRectangle& box, double factorX = 1, double factorY = 1);

  friend bool operator==(const TChartRelativeRectangle&, const TChartRelativeRectangle&) = default;
};

// An optional rectangle: empty when the element keeps its automatic place.
using TNullableChartRelativeRectangle = Nullable<TChartRelativeRectangle>;

enum class TChartLabelPositionMode : uint8_t { Offset = 0, Absolute = 1 };

// The place of a BIFF8 chart text: an offset from its default position or an
// absolute one, in 1/4000 of the chart area.
struct TXlsChartLabelPosition {
  TChartLabelPositionMode Mode = TChartLabelPositionMode::Offset;
  int32_t X = 0, Y = 0;

  static TXlsChartLabelPosition Create(TChartLabelPositionMode mode, int32_t x, int32_t y) {
    return TXlsChartLabelPosition{mode, x, y};
  }
  static TXlsChartLabelPosition Zero() { return TXlsChartLabelPosition{}; }
  friend bool operator==(const TXlsChartLabelPosition&, const TXlsChartLabelPosition&) = default;
};

}  // namespace dzv
