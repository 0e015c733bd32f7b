#pragma once
// Sheet metrics: row heights and column widths of a workbook in pixels and
// points, the width of the default font's "0", characters to column width
// units, the default row height of a font. Pixels are at 96 dpi (15
// twentieths of a point); column widths are 1/256 of the "0" width.

#include <cstdint>
#include <memory>

#include "engine/core/DzvFont.h"
#include "engine/core/RowColSize.h"
#include "engine/core/UIFont.h"

namespace dzv {

namespace ExcelMetrics {

// Width of "0" in the default font in pixels, at 96 dpi or (scaled) at the
// screen scaling; Arial 10 and Calibri 11 and 12 are answered unmeasured.
double DefaultCharWidth(IRowColSize& workbook, bool scaled);
// Width of a blank at the screen resolution.
double DefaultSpaceWidth(IRowColSize& workbook);
// Measures the default font and stores the result in the workbook's cache.
TCachedFontWidth MeasureDefaultFont(IRowColSize& workbook);

double HalfScale(const IRowColSize& workbook);
// Column width units per pixel.
double ColMultDisplay(IRowColSize& workbook);
double RowMultDisplay(const IRowColSize& workbook);
double ColMultPoints(IRowColSize& workbook);

double RowHeightUnits(const IRowColSize& workbook, int32_t row);
double RowHeightPixels(const IRowColSize& workbook, int32_t row);
double ColWidthUnits(const IRowColSize& workbook, int32_t col);
double ColWidthPixels(IRowColSize& workbook, int32_t col);
double RowHeightPoints(const IRowColSize& workbook, int32_t row);
double ColWidthPoints(IRowColSize& workbook, int32_t col);
// The size in pixels a row or column has when shown, hidden or not: what
// the offset of an object's corner in a hidden cell is a part of.
double RowHeightPixelsShown(const IRowColSize& workbook, int32_t row);
double ColWidthPixelsShown(IRowColSize& workbook, int32_t col);

int32_t CharsToColWidth(double chars);
int32_t ColWidthToChars(int32_t width);

// Default row height of a font in twentieths of a point.
int32_t FontRowHeight(const TDzvFont& font);
int32_t MeasuredRowHeight(const TDzvFont& font);
// Bold and italic.
TUIFontStyle FontStyleBits(const TDzvFont& font);

struct TUnderlineAndStrike {
  int32_t Underline = 0;  // 0 none, 1 single, 2 double
  bool StrikeOut = false;
};
TUnderlineAndStrike UnderlineAndStrike(const TDzvFont& font);
TDzvFont UIFontToDzvFont(const TUIFont& font, const TExcelColor& color, TUnderlineAndStrike underline, double scale);

// The font through the engine's font creation; its fall-back path when that
// raises an ordinary error.
std::unique_ptr<TUIFont> CreateMetricsFont(const plat::UString& name, TUIFontStyle style, double sizeInPoints);

}  // namespace ExcelMetrics
}  // namespace dzv
