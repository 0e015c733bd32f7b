/*
 * Converts a workbook's row and column sizes between stored units, pixels and points, and measures
 * the default font that column widths depend on. The "0" width comes from a per-workbook cache
 * keyed by font name, size, style and screen scale; on a miss the font is measured and the cache
 * replaced. Row heights are in twentieths of a point, 15 per pixel.
 */
#include "engine/core/ExcelMetrics.h"

#include <array>
#include <cmath>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/RowColSize.h"

namespace dzv::ExcelMetrics {
namespace {

using plat::UString;

bool CacheMatches(const TCachedFontWidth& cache, const TDzvFont& font, int32_t scalePercent) {
  // Names match without regard to case, so "Calibri" and "CALIBRI" share an entry; a change of
  // screen scale always misses.
  return plat::SameText(cache.FontName, font.Name) && cache.FontSize == font.Size20 && cache.FontStyle == font.Style &&
         cache.ScalePercent == scalePercent;
}

TCachedFontWidth CachedWidth(IRowColSize& workbook, const TDzvFont& font) {
  const TCachedFontWidth cache = workbook.GetCachedFontWidth();
  if (CacheMatches(cache, font, workbook.GetScalePercent())) return cache;
  return MeasureDefaultFont(workbook);
}

}  // namespace

double DefaultCharWidth(IRowColSize& workbook, bool scaled) {
  const double scale = scaled ? workbook.GetScalePercent() / 100.0 : 1.0;
  const TDzvFont font = workbook.GetDefaultFont();
  // An unscaled call always has scale 1, so regular Arial 10 and Calibri 11 and 12 skip measuring
  // at any screen setting; a scaled call skips it only at 100%.
  if (scale == 1 && font.Style == 0) {
    if (plat::SameText(font.Name, u"ARIAL") && font.Size20 == 200) return 7;
    if (plat::SameText(font.Name, u"CALIBRI")) {
      if (font.Size20 == 220) return 7;
      if (font.Size20 == 240) return 8;
    }
  }
  const TCachedFontWidth cache = CachedWidth(workbook, font);
  return scaled ? cache.CharWidthScreen : cache.CharWidth96;
}

double DefaultSpaceWidth(IRowColSize& workbook) {
  return CachedWidth(workbook, workbook.GetDefaultFont()).SpaceWidthScreen;
}

TCachedFontWidth MeasureDefaultFont(IRowColSize& workbook) {
  const TDzvFont font = workbook.GetDefaultFont();
  TCachedFontWidth result;
  result.FontName = font.Name;
  result.FontSize = font.Size20;
  result.FontStyle = font.Style;
  result.ScalePercent = workbook.GetScalePercent();
  // The resolution follows the scale: 100% gives 96 dpi, 125% gives 120 dpi.
  const int32_t dpi = RoundToInt(result.ScalePercent * 0.96);
  std::unique_ptr<TUIFont> measuring = CreateMetricsFont(font.Name, FontStyleBits(font), font.Size20 / 20.0);
  // The blank width is kept unrounded, unlike the two "0" widths.
  result.SpaceWidthScreen = measuring->MeasureString(u" ", TUIMeasureOptions{static_cast<double>(dpi)});
  result.CharWidth96 = RoundToInt(measuring->MeasureString(u"0", TUIMeasureOptions{96}));
  // At 96 dpi both widths are the same measurement, so the second one is skipped.
  result.CharWidthScreen =
      dpi == 96 ? result.CharWidth96
                : RoundToInt(measuring->MeasureString(u"0", TUIMeasureOptions{static_cast<double>(dpi)}));
  workbook.SetCachedFontWidth(result);
  return result;
}

double HalfScale(const IRowColSize& workbook) { return workbook.GetHalfScale() ? 0.5 : 1.0; }

// With a "0" width of 7 this is 256 / 7 ≈ 36.57 units per pixel, or half that under half scale.
double ColMultDisplay(IRowColSize& workbook) { return HalfScale(workbook) * 256.0 / DefaultCharWidth(workbook, false); }

double RowMultDisplay(const IRowColSize& workbook) { return workbook.GetRowSizeFactor() * 14.83; }

double ColMultPoints(IRowColSize& workbook) {
  return HalfScale(workbook) * 33.358 * 7 / DefaultCharWidth(workbook, false) * workbook.GetColSizeFactor();
}

double RowHeightUnits(const IRowColSize& workbook, int32_t row) {
  // Rows outside 1 to MaxRow()+1, and empty rows, take the workbook's default height.
  if (row >= 1 && row <= DzvConsts::MaxRow() + 1 && !workbook.IsEmptyRow(row)) return workbook.GetRowHeight(row, true);
  return workbook.GetDefaultRowHeight();
}

// E.g. a height of 255 units is 255 / 15 = 17 pixels.
double RowHeightPixels(const IRowColSize& workbook, int32_t row) { return RowHeightUnits(workbook, row) / 15.0; }

double ColWidthUnits(const IRowColSize& workbook, int32_t col) {
  if (col >= 1 && col <= DzvConsts::MaxColumn() + 1) return workbook.GetColWidth(col, true);
  return workbook.GetDefaultColWidth();
}

double ColWidthPixels(IRowColSize& workbook, int32_t col) {
  // E.g. 2340 units with a "0" width of 7 give 2340 / 36.57 ≈ 64 pixels.
  return ColWidthUnits(workbook, col) / ColMultDisplay(workbook);
}

double RowHeightPixelsShown(const IRowColSize& workbook, int32_t row) {
  // Same range and empty-row test as RowHeightUnits, but the height is asked for with false where
  // RowHeightUnits passes true.
  if (row >= 1 && row <= DzvConsts::MaxRow() + 1 && !workbook.IsEmptyRow(row))
    return workbook.GetRowHeight(row, false) / 15.0;
  return workbook.GetDefaultRowHeight() / 15.0;
}

double ColWidthPixelsShown(IRowColSize& workbook, int32_t col) {
  if (col >= 1 && col <= DzvConsts::MaxColumn() + 1) return workbook.GetColWidth(col, false) / ColMultDisplay(workbook);
  return ColWidthPixels(workbook, col);
}

double RowHeightPoints(const IRowColSize& workbook, int32_t row) {
  // With a row size factor of 1 the divisor is 14.83 · 100 / 72 ≈ 20.6, so 255 units are about
  // 12.4 points.
  return RowHeightUnits(workbook, row) / (RowMultDisplay(workbook) * 100.0 / 72.0);
}

double ColWidthPoints(IRowColSize& workbook, int32_t col) {
  return ColWidthUnits(workbook, col) / (ColMultPoints(workbook) * 100.0 / 72.0);
}

int32_t CharsToColWidth(double chars) {
  // The formula gives 2352 for 8, so 8 and 10 are answered with fixed widths; other counts use it,
  // e.g. 9 gives round(9.43 · 279.04) = 2631.
  if (chars == 8) return 2340;
  if (chars == 10) return 2925;
  return RoundToInt((chars + 0.43) * 256 * 1.09);
}

int32_t ColWidthToChars(int32_t width) {
  // Same two fixed pairs as CharsToColWidth; e.g. 2631 gives round(9.4287 − 0.43) = 9.
  if (width == 2340) return 8;
  if (width == 2925) return 10;
  return RoundToInt(width / 256.0 / 1.09 - 0.43);
}

int32_t FontRowHeight(const TDzvFont& font) {
  if (font.Size20 < 160) {
    static constexpr std::array<int32_t, 9> kSmallFontHeights = {105, 105, 105, 120, 135, 165, 165, 180, 180};
    // A negative size reads the first entry rather than before the table.
    const int32_t index = std::max(0, RoundToInt(font.Size20 / 20.0));
    return kSmallFontHeights[static_cast<size_t>(index)];
  }
  if ((plat::SameText(font.Name, u"ARIAL") || plat::SameText(font.Name, u"TIMES NEW ROMAN")) && font.Size20 == 200 &&
      font.Style == 0)
    return 255;
  return MeasuredRowHeight(font);
}

int32_t MeasuredRowHeight(const TDzvFont& font) {
  std::unique_ptr<TUIFont> measuring = CreateMetricsFont(font.Name, FontStyleBits(font), font.Size20 / 20.0);
  const double height = measuring->GetHeight(75) * 20.87 + 5;
  // The conversion truncates toward zero; NaN or a value outside the int32 range raises instead.
  if (!(std::fabs(height) < 2147483648.0)) throw plat::ERangeError(u"Range check error");
  return static_cast<int32_t>(height);
}

TUIFontStyle FontStyleBits(const TDzvFont& font) { return static_cast<TUIFontStyle>(font.Style & 3); }

TUnderlineAndStrike UnderlineAndStrike(const TDzvFont& font) {
  TUnderlineAndStrike result;
  // Accounting underlines collapse into single or double, so converting back through
  // UIFontToDzvFont cannot restore the accounting kind.
  switch (font.Underline) {
    case TDzvUnderline::Single:
    case TDzvUnderline::SingleAccounting:
      result.Underline = 1;
      break;
    case TDzvUnderline::Double:
    case TDzvUnderline::DoubleAccounting:
      result.Underline = 2;
      break;
    default:
      break;
  }
  result.StrikeOut = (font.Style & FsStrikeOut) != 0;
  return result;
}

TDzvFont UIFontToDzvFont(const TUIFont& font, const TExcelColor& color, TUnderlineAndStrike underline, double scale) {
  uint16_t style = 0;
  if (font.IsBold()) style |= FsBold;
  if (font.IsItalic()) style |= FsItalic;
  if (underline.StrikeOut) style |= FsStrikeOut;
  TDzvUnderline kind = TDzvUnderline::None;
  if (underline.Underline == 1) kind = TDzvUnderline::Single;
  if (underline.Underline == 2) kind = TDzvUnderline::Double;
  // The size is points · 20 · scale, rounded: 11 points at scale 1 give 220. Scheme, character set
  // and family are set to none and 0.
  return TDzvFont::Create(font.GetName(), RoundToInt(font.GetSizeInPoints() * 20 * scale), color, TFontScheme::None,
                          0, 0, kind, style);
}

std::unique_ptr<TUIFont> CreateMetricsFont(const UString& name, TUIFontStyle style, double sizeInPoints) {
  try {
    return TUIFont::Create(name, style, sizeInPoints);
  } catch (const plat::Exception&) {
    return TUIFont::CreateFallback(name, style, sizeInPoints);
  }
}

}  // namespace dzv::ExcelMetrics
