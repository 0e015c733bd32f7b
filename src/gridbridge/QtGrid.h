/*
 * Declares TQtGrid, an IGridControl that holds a reference to an existing TDvxGrid and overrides
 * each interface member to act on it. The widget type is only forward-declared, so including this
 * header does not pull in the platform UI header; the .cpp includes it. Because only a reference
 * is kept, the widget must outlive the adapter.
 */
#pragma once
// The Spread Sheets tab's grid (platform/ui's TDvxGrid) as the grid import
// and the grid IO component see a grid.

#include "gridbridge/GridControl.h"

namespace plat {
// A forward declaration is enough because this header names the type only through references.
class TDvxGrid;
}

namespace gridbridge {

class TQtGrid : public IGridControl {
 public:
  // Stores only a reference, so the caller keeps ownership and must keep grid alive for as long as
  // the adapter is used. explicit stops a widget from converting silently into an adapter.
  explicit TQtGrid(plat::TDvxGrid& grid) : grid_(grid) {}

  // Gives callers access to widget operations that IGridControl lacks. Changes made through this
  // reference show up through the adapter at once, since it caches nothing.
  plat::TDvxGrid& Widget() { return grid_; }

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  int32_t RowCount() const override;
  void SetRowCount(int32_t value) override;
  int32_t ColumnCount() const override;
  void SetColumnCount(int32_t value) override;
  int32_t FixedRows() const override;
  int32_t FixedColumns() const override;
  int32_t DefaultRowHeight() const override;
  void SetDefaultRowHeight(int32_t value) override;
  int32_t DefaultColumnWidth() const override;
  void SetDefaultColumnWidth(int32_t value) override;
  int32_t RowHeight(int32_t row) const override;
  void SetRowHeight(int32_t row, int32_t value) override;
  int32_t ColWidth(int32_t col) const override;
  void SetColWidth(int32_t col, int32_t value) override;
  bool ColumnVisible(int32_t col) const override;
  void SetColumnVisible(int32_t col, bool visible) override;
  plat::UString Cell(int32_t col, int32_t row) const override;
  void SetCell(int32_t col, int32_t row, const plat::UString& text) override;
  uint32_t FontColor(int32_t col, int32_t row) const override;
  void SetFontColor(int32_t col, int32_t row, uint32_t argb) override;
  int32_t FontSize(int32_t col, int32_t row) const override;
  void SetFontSize(int32_t col, int32_t row, int32_t size) override;
  plat::UString FontName(int32_t col, int32_t row) const override;
  void SetFontName(int32_t col, int32_t row, const plat::UString& name) override;
  uint32_t FontStyles(int32_t col, int32_t row) const override;
  void SetFontStyles(int32_t col, int32_t row, uint32_t styles) override;
  uint32_t Color(int32_t col, int32_t row) const override;
  void SetColor(int32_t col, int32_t row, uint32_t argb) override;
  int32_t Angle(int32_t col, int32_t row) const override;
  void SetAngle(int32_t col, int32_t row, int32_t degrees) override;
  TGridTextAlign HorzAlignment(int32_t col, int32_t row) const override;
  void SetHorzAlignment(int32_t col, int32_t row, TGridTextAlign value) override;
  TGridTextAlign VertAlignment(int32_t col, int32_t row) const override;
  void SetVertAlignment(int32_t col, int32_t row, TGridTextAlign value) override;
  bool ReadOnly(int32_t col, int32_t row) const override;
  void SetReadOnly(int32_t col, int32_t row, bool value) override;
  plat::UString Comment(int32_t col, int32_t row) const override;
  void SetComment(int32_t col, int32_t row, const plat::UString& text) override;
  void MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) override;
  TGridSpan CellSpan(int32_t col, int32_t row) const override;
  // The returned reference points into the cell's own bitmap, not into a copy.
  plat::TBitmap& CreateBitmap(int32_t col, int32_t row) override;
  const plat::TBitmap* Bitmap(int32_t col, int32_t row) const override;
  void AddNode(int32_t row, int32_t rowCount) override;
  TGridPrinterOrientation PrinterOrientation() const override;
  void SetPrinterOrientation(TGridPrinterOrientation value) override;

 private:
  // Because the member is a reference, the class cannot be copy-assigned, and copies share one
  // widget.
  plat::TDvxGrid& grid_;
};

}  // namespace gridbridge
