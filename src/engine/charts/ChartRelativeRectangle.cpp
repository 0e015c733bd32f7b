/*
 * Converts a chart element's fractional layout into an absolute rectangle inside a box, choosing
 * for each coordinate between an offset from the element's default position and a fraction
 * measured from the box's own left or top edge.
 */
#include "engine/charts/ChartRelativeRectangle.h"

namespace dzv {

TUIRectangle TChartRelativeRectangle::ToAbsolute(const TChartRelativeRectangle& rect, TPointF defaultPosition,
                                                 const TUIRectangle& box, double factorX, double factorY) {
  TUIRectangle result;
  // With box.Left 10 and box.Width 200: Factor mode with X 0.1, factorX 1 and defaultPosition.X 30
  // gives 200*0.1+30 = 50. Any other mode, including Automatic, with X 0.25 gives 10+50 = 60.
  result.Left = rect.XMode == TChartLayoutMode::Factor ? box.Width * (rect.X * factorX) + defaultPosition.X
                                                       : box.Left + box.Width * rect.X;
  result.Top = rect.YMode == TChartLayoutMode::Factor ? box.Height * (rect.Y * factorY) + defaultPosition.Y
                                                      : box.Top + box.Height * rect.Y;
  // Outside Factor mode, Width is the right edge as a fraction. With Left 60, Width 0.75 in the
  // same box gives 10+150-60 = 100, so the right edge lands at 160.
  result.Width = rect.WidthMode == TChartLayoutMode::Factor ? box.Width * rect.Width
                                                            : box.Left + box.Width * rect.Width - result.Left;
  result.Height = rect.HeightMode == TChartLayoutMode::Factor ? box.Height * rect.Height
                                                              : box.Top + box.Height * rect.Height - result.Top;
  return result;
}

}  // namespace dzv
