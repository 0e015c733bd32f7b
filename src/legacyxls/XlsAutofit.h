#pragma once
// Row and column autofit. The measurers of this engine measure no text: a
// cell needs a height of 255 twentieths of a point and a width of 0, so
// fitting rows sets every fitted row to 255 (scaled by the adjustment) and
// fitting columns changes no width. The loops still build each cell's
// displayed text, as the measurers are asked with it.

#include <cstdint>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

class TRowRecord;
class TSpreadsheet;

// What the fitting loops read of the workbook: the number format of a cell
// format, the date system, and where a column width goes (1-based column).
class TAutofitWorkbook {
 public:
  virtual ~TAutofitWorkbook() = default;
  virtual plat::UString NumberFormatOfXF(int32_t XF) = 0;
  virtual bool Dates1904() = 0;
  virtual void SetColumnWidth(int32_t aCol, int32_t Value) = 0;
};

// The workbook API object as the fitting loops see it.
class TSpreadsheetAutofit : public TAutofitWorkbook {
 public:
  explicit TSpreadsheetAutofit(TSpreadsheet& aWorkbook) : FWorkbook(aWorkbook) {}
  plat::UString NumberFormatOfXF(int32_t XF) override;
  bool Dates1904() override;
  void SetColumnWidth(int32_t aCol, int32_t Value) override;

 private:
  TSpreadsheet& FWorkbook;
};

struct TAutofitCell {
  int32_t Column = 0;
  TXlsVariant Value;
  int32_t XF = -1;  // -1 for none
  bool IsSharedStringLabel = false;
};

// What the fitting loops read of a sheet's cell list (0-based rows and
// columns).
class TAutofitCells {
 public:
  virtual ~TAutofitCells() = default;
  // Slots of the row-record list: rows 0 to RowSlots() - 1.
  virtual int32_t RowSlots() const = 0;
  // The row's ROW record, null when it has none.
  virtual TRowRecord* RowRecord(int32_t Row) = 0;
  // The cells of a row in column order.
  virtual std::vector<TAutofitCell> RowCells(int32_t Row) = 0;
  virtual bool GetCell(int32_t Row, int32_t Col, TAutofitCell& Cell) = 0;
  // The XF of the column-information entry of the column, -1 when none.
  virtual int32_t ColumnXF(int32_t Col) = 0;
};

class TRowHeightCalc {
 public:
  // Row and Col 1-based; Col -1 asks for the row's own minimum.
  int32_t CalcCellHeight(int32_t Row, int32_t Col, plat::UStringView val, int32_t XF, TAutofitWorkbook* Workbook,
                         double RowMultDisplay, double ColMultDisplay) const;
};

class TColWidthCalc {
 public:
  int32_t CalcCellWidth(int32_t Row, int32_t Col, plat::UStringView val, int32_t XF, TAutofitWorkbook* Workbook,
                        double RowMultDisplay, double ColMultDisplay) const;
};

// Fits the heights of rows Row1..Row2 that have a ROW record and automatic
// height (every such row when Forced); without KeepAutofit they are marked
// manual afterwards.
void RecalcRowHeights(TAutofitCells& Cells, TAutofitWorkbook& Workbook, int32_t Row1, int32_t Row2, bool Forced,
                      bool KeepAutofit, double Adjustment);
// Fits the widths of columns Col1..Col2; a column is set only when its
// width comes out above 0.
void RecalcColWidths(TAutofitCells& Cells, TAutofitWorkbook& Workbook, int32_t Col1, int32_t Col2,
                     bool IgnoreStrings, double Adjustment);

}  // namespace legacyxls
