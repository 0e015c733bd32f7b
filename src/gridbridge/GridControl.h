#pragma once
// The grid a workbook sheet is shown in, as the grid import and the grid IO
// component see it: counts and sizes, cell texts and their per-cell layout
// (fonts, colours, rotation, alignment, read-only flag, comment), merged
// spans, cell bitmaps and row groups. Columns and rows are 0-based grid
// coordinates; the fixed header row and column are row 0 and column 0.
//
// TRecordingGrid (RecordingGrid.h) keeps everything in memory for tests and
// benches; the Qt grid of the Spread Sheets tab wraps platform/ui's TDvxGrid.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace plat {
class TBitmap;
}

namespace gridbridge {

enum class TGridTextAlign : int32_t { Leading = 0, Center = 1, Trailing = 2 };
enum class TGridPrinterOrientation : int32_t { Portrait = 0, Landscape = 1 };

// Font style flags of a cell.
enum TGridFontStyle : uint32_t { GfsBold = 1, GfsItalic = 2, GfsUnderline = 4, GfsStrikeOut = 8 };

// A merged block: its first cell and its extent (1 x 1 for a cell that is
// not merged).
struct TGridSpan {
  int32_t Col = 0;
  int32_t Row = 0;
  int32_t ColCount = 1;
  int32_t RowCount = 1;
};

class IGridControl {
 public:
  virtual ~IGridControl() = default;

  // Bulk changes are bracketed; the grid may repaint once at the end.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Removes every text, layout, span, bitmap and group; counts and sizes stay.
  virtual void Clear() = 0;

  virtual int32_t RowCount() const = 0;
  virtual void SetRowCount(int32_t value) = 0;
  virtual int32_t ColumnCount() const = 0;
  virtual void SetColumnCount(int32_t value) = 0;
  virtual int32_t FixedRows() const = 0;
  virtual int32_t FixedColumns() const = 0;
  // Fixed rows at the bottom and columns at the right (none by default).
  virtual int32_t FixedFooterRows() const { return 0; }
  virtual int32_t FixedRightColumns() const { return 0; }

  // Sizes in pixels.
  virtual int32_t DefaultRowHeight() const = 0;
  virtual void SetDefaultRowHeight(int32_t value) = 0;
  virtual int32_t DefaultColumnWidth() const = 0;
  virtual void SetDefaultColumnWidth(int32_t value) = 0;
  virtual int32_t RowHeight(int32_t row) const = 0;
  virtual void SetRowHeight(int32_t row, int32_t value) = 0;
  virtual int32_t ColWidth(int32_t col) const = 0;
  virtual void SetColWidth(int32_t col, int32_t value) = 0;
  virtual bool ColumnVisible(int32_t /*col*/) const { return true; }
  virtual void SetColumnVisible(int32_t /*col*/, bool /*visible*/) {}

  virtual plat::UString Cell(int32_t col, int32_t row) const = 0;
  virtual void SetCell(int32_t col, int32_t row, const plat::UString& text) = 0;
  // Colours are 32-bit ARGB.
  virtual uint32_t FontColor(int32_t col, int32_t row) const = 0;
  virtual void SetFontColor(int32_t col, int32_t row, uint32_t argb) = 0;
  virtual int32_t FontSize(int32_t col, int32_t row) const = 0;
  virtual void SetFontSize(int32_t col, int32_t row, int32_t size) = 0;
  virtual plat::UString FontName(int32_t col, int32_t row) const = 0;
  virtual void SetFontName(int32_t col, int32_t row, const plat::UString& name) = 0;
  virtual uint32_t FontStyles(int32_t col, int32_t row) const = 0;
  virtual void SetFontStyles(int32_t col, int32_t row, uint32_t styles) = 0;
  virtual uint32_t Color(int32_t col, int32_t row) const = 0;
  virtual void SetColor(int32_t col, int32_t row, uint32_t argb) = 0;
  // Degrees counter-clockwise, -90 to 90.
  virtual int32_t Angle(int32_t col, int32_t row) const = 0;
  virtual void SetAngle(int32_t col, int32_t row, int32_t degrees) = 0;
  virtual TGridTextAlign HorzAlignment(int32_t col, int32_t row) const = 0;
  virtual void SetHorzAlignment(int32_t col, int32_t row, TGridTextAlign value) = 0;
  virtual TGridTextAlign VertAlignment(int32_t col, int32_t row) const = 0;
  virtual void SetVertAlignment(int32_t col, int32_t row, TGridTextAlign value) = 0;
  virtual bool ReadOnly(int32_t col, int32_t row) const = 0;
  virtual void SetReadOnly(int32_t col, int32_t row, bool value) = 0;
  virtual plat::UString Comment(int32_t col, int32_t row) const = 0;
  virtual void SetComment(int32_t col, int32_t row, const plat::UString& text) = 0;

  virtual void MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) = 0;
  // The block the cell belongs to (1 x 1 at the cell when it is not merged).
  virtual TGridSpan CellSpan(int32_t col, int32_t row) const = 0;
  // The bitmap shown in the cell, made empty when the cell had none.
  virtual plat::TBitmap& CreateBitmap(int32_t col, int32_t row) = 0;
  // The cell's bitmap, null when it has none.
  virtual const plat::TBitmap* Bitmap(int32_t col, int32_t row) const = 0;
  // A collapsible group of rowCount rows starting at row.
  virtual void AddNode(int32_t row, int32_t rowCount) = 0;

  virtual TGridPrinterOrientation PrinterOrientation() const = 0;
  virtual void SetPrinterOrientation(TGridPrinterOrientation value) = 0;
};

// Where the sheet lands: sheet row r goes to grid row
// r + GridStartRow - XlsStartRow (columns alike); rows and columns before
// XlsStartRow and XlsStartCol are not imported. All 1 by default.
class TLocationOptions {
 public:
  int32_t GetGridStartRow() const { return gridStartRow_; }
  int32_t GetGridStartCol() const { return gridStartCol_; }
  int32_t GetXlsStartRow() const { return xlsStartRow_; }
  int32_t GetXlsStartCol() const { return xlsStartCol_; }
  // A negative grid start becomes 1 (0 stays); a sheet start below 1 becomes 1.
  void SetGridStartRow(int32_t value) { gridStartRow_ = value < 0 ? 1 : value; }
  void SetGridStartCol(int32_t value) { gridStartCol_ = value < 0 ? 1 : value; }
  void SetXlsStartRow(int32_t value) { xlsStartRow_ = value <= 0 ? 1 : value; }
  void SetXlsStartCol(int32_t value) { xlsStartCol_ = value <= 0 ? 1 : value; }

  void Assign(const TLocationOptions* source) {
    if (source) *this = *source;
  }

 private:
  int32_t gridStartRow_ = 1;
  int32_t gridStartCol_ = 1;
  int32_t xlsStartRow_ = 1;
  int32_t xlsStartCol_ = 1;
};

// Holds the grid's updates back while it lives.
class TGridUpdate {
 public:
  explicit TGridUpdate(IGridControl& grid) : grid_(grid) { grid_.BeginUpdate(); }
  ~TGridUpdate() {
    try {
      grid_.EndUpdate();
    } catch (...) {
    }
  }
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

 private:
  IGridControl& grid_;
};

}  // namespace gridbridge
