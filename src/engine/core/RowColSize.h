#pragma once
// What the sheet metrics and object anchors read of a workbook: row heights,
// column widths, the default font and its cached character width. The
// workbook API implements it.

#include <cstdint>

#include "engine/core/DzvFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TColumnWidthSums;
using TRowHeightSums = TColumnWidthSums;

// The measured width of the default font, kept by the workbook with the font
// and screen scaling it belongs to.
struct TCachedFontWidth {
  double CharWidth96 = 0;       // "0" in pixels at 96 dpi, rounded
  double CharWidthScreen = 0;   // "0" at the screen resolution, rounded
  double SpaceWidthScreen = 0;  // a blank at the screen resolution
  plat::UString FontName;
  int32_t FontSize = 0;  // twentieths of a point
  uint16_t FontStyle = 0;
  int32_t ScalePercent = 0;  // 100 is 96 dpi
};

class IRowColSize {
 public:
  virtual ~IRowColSize() = default;
  // Twentieths of a point.
  virtual int32_t GetDefaultRowHeight() const = 0;
  // True when the row has no height of its own and takes the default.
  virtual bool IsEmptyRow(int32_t row) const = 0;
  // 1-based row; twentieths of a point.
  virtual int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const = 0;
  // The 1-based rows around an empty row that are empty too: first and last
  // of them (last may lie past the sheet when every later row is empty), so
  // that walks over rows take them at once. Here only row itself.
  virtual void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const { first = last = row; }
  // 1-based column; 1/256 of the default character width.
  virtual int32_t GetColWidth(int32_t col, bool hiddenIsZero) const = 0;
  // The 1-based columns around col that have its width: first and last of
  // them. Here only col itself.
  virtual void ColRun(int32_t col, int32_t& first, int32_t& last) const { first = last = col; }
  // The widths GetColWidth answers with hiddenIsZero, added up, so that
  // walks across many columns take them at once; the default width as
  // GetDefaultColWidth answers it. Here none: walks go column by column.
  virtual const TColumnWidthSums* GetColumnWidthSums() const { return nullptr; }
  // The heights RowHeightUnits answers for rows 1 to the sheet's last,
  // added up, with GetDefaultRowHeight for the rows without a height of
  // their own. Here none: walks go row by row.
  virtual const TRowHeightSums* GetRowHeightSums() const { return nullptr; }
  // Whether GetRowHeightSums answers without making the sums again, as it
  // does after an edit of the rows, over every row.
  virtual bool RowHeightSumsReady() const { return false; }
  virtual TCachedFontWidth GetCachedFontWidth() const = 0;
  virtual void SetCachedFontWidth(const TCachedFontWidth& value) = 0;
  virtual int32_t GetDefaultColWidth() const = 0;
  // True halves the column multipliers.
  virtual bool GetHalfScale() const = 0;
  virtual TDzvFont GetDefaultFont() const = 0;
  virtual double GetColSizeFactor() const = 0;
  virtual double GetRowSizeFactor() const = 0;
  // 100 means 96 dots per inch.
  virtual int32_t GetScalePercent() const = 0;
};

}  // namespace dzv
