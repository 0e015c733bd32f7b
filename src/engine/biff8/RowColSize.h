#pragma once
// Row heights and column widths of one sheet for the sheet metrics, object
// anchors, drawings and charts, with the workbook's size scaling settings as
// they were when it was made. Held through std::shared_ptr.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/RowColSize.h"

namespace dzv {

class TSheet;

// Sizes of a sheet with 0-based positions. Row heights in twentieths of a
// point, column widths in 1/256 of the default character width.
namespace SheetSizes {
// 255 without DEFAULTROWHEIGHT; 0 when rows are hidden by default; its
// height when no font adjustment is asked or the height is custom; else the
// row height of the default font.
int32_t DefaultRowHeightEx(const TSheet& sheet, bool fontAdjust);
// The row's height, 0 for a hidden row when asked; the default height
// (without font adjustment) for a row without a ROW record.
int32_t RowHeight(const TSheet& sheet, int32_t row, bool hiddenIsZero);
bool RowHidden(const TSheet& sheet, int32_t row);
// The rows around row that, like it, have no ROW record and so take the
// default height: first and last of them (last is kRowsToEnd when every row
// after row is such a row). For a row with a ROW record, row itself.
inline constexpr int32_t kRowsToEnd = 0x7FFFFFFF;
void DefaultRowRun(const TSheet& sheet, int32_t row, int32_t& first, int32_t& last);
// The COLINFO width; 0 for a hidden column when asked; the default width
// without COLINFO, when it sets no width, or for a hidden column stored as 0.
int32_t ColWidth(const TSheet& sheet, int32_t col, bool hiddenIsZero);
bool ColHidden(const TSheet& sheet, int32_t col);
// The columns around col that share its COLINFO run, or that like it have
// none and so take the default width: first and last of them, within the
// sheet. For a column outside the sheet, col itself.
void ColRun(const TSheet& sheet, int32_t col, int32_t& first, int32_t& last);
}  // namespace SheetSizes

class RowColSize final : public TRefCountObject, public IRowColSize {
 public:
  // A caller with only a sheet passes 100, 1 and 1.
  static std::shared_ptr<RowColSize> Create(int32_t rowColSizePercent, TSheet& sheet, double rowColSizeFactor1,
                                            double rowColSizeFactor2);
  RowColSize(int32_t rowColSizePercent, TSheet& sheet, double rowColSizeFactor1, double rowColSizeFactor2);

  int32_t GetDefaultRowHeight(bool fontAdjust) const;
  // 1-based row.
  bool IsRowMissing(int32_t row) const;

  bool GetShowFormulas() const;
  void SetShowFormulas(bool value);
  void SetDefaultColWidth(int32_t width);

  double GetRowColSizeFactor1() const { return factor1_; }
  void SetRowColSizeFactor1(double value) { factor1_ = value; }
  double GetRowColSizeFactor2() const { return factor2_; }
  void SetRowColSizeFactor2(double value) { factor2_ = value; }
  int32_t GetRowColSizePercent() const { return percent_; }
  void SetRowColSizePercent(int32_t value) { percent_ = value; }

  // IRowColSize. The half scale is the show-formulas flag; the column
  // factor is the first size factor, the row factor the second.
  int32_t GetDefaultRowHeight() const override { return GetDefaultRowHeight(false); }
  bool IsEmptyRow(int32_t row) const override { return IsRowMissing(row); }
  void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const override;
  int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const override;
  int32_t GetColWidth(int32_t col, bool hiddenIsZero) const override;
  void ColRun(int32_t col, int32_t& first, int32_t& last) const override;
  const TColumnWidthSums* GetColumnWidthSums() const override;
  const TRowHeightSums* GetRowHeightSums() const override;
  bool RowHeightSumsReady() const override;
  TCachedFontWidth GetCachedFontWidth() const override;
  void SetCachedFontWidth(const TCachedFontWidth& value) override;
  int32_t GetDefaultColWidth() const override;
  bool GetHalfScale() const override { return GetShowFormulas(); }
  TDzvFont GetDefaultFont() const override;
  double GetColSizeFactor() const override { return factor1_; }
  double GetRowSizeFactor() const override { return factor2_; }
  int32_t GetScalePercent() const override { return percent_; }

 private:
  TSheet& sheet_;
  double factor2_;
  double factor1_;
  int32_t percent_;
};

}  // namespace dzv
