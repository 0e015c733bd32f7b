/*
 * Adapts the platform TDvxGrid widget to IGridControl by forwarding each call to the widget it
 * references. Grid-wide counts and sizes pass straight through. Per-cell attributes are read from
 * the widget's cell record through Cell and written through EditCell. Alignment and printer
 * orientation are converted between the two sides' types. The adapter keeps no state apart from
 * the widget reference, so every value read here comes from the widget.
 */
#include "gridbridge/QtGrid.h"

#include "platform/ui/DvxGrid.h"

namespace gridbridge {

namespace {
// Both casts rely on the two alignment enums sharing the same numeric values. A member added to
// one enum but not the other would map to a wrong or out-of-range value.
plat::TGridAlign ToPlat(TGridTextAlign a) { return static_cast<plat::TGridAlign>(a); }
TGridTextAlign FromPlat(plat::TGridAlign a) { return static_cast<TGridTextAlign>(a); }
}  // namespace

void TQtGrid::BeginUpdate() { grid_.BeginUpdate(); }
void TQtGrid::EndUpdate() { grid_.EndUpdate(); }
void TQtGrid::Clear() { grid_.Clear(); }
int32_t TQtGrid::RowCount() const { return grid_.RowCount(); }
void TQtGrid::SetRowCount(int32_t value) { grid_.SetRowCount(value); }
int32_t TQtGrid::ColumnCount() const { return grid_.ColumnCount(); }
void TQtGrid::SetColumnCount(int32_t value) { grid_.SetColumnCount(value); }
int32_t TQtGrid::FixedRows() const { return grid_.FixedRows(); }
int32_t TQtGrid::FixedColumns() const { return grid_.FixedColumns(); }
int32_t TQtGrid::DefaultRowHeight() const { return grid_.DefaultRowHeight(); }
void TQtGrid::SetDefaultRowHeight(int32_t value) { grid_.SetDefaultRowHeight(value); }
int32_t TQtGrid::DefaultColumnWidth() const { return grid_.DefaultColumnWidth(); }
void TQtGrid::SetDefaultColumnWidth(int32_t value) { grid_.SetDefaultColumnWidth(value); }
int32_t TQtGrid::RowHeight(int32_t row) const { return grid_.RowHeight(row); }
void TQtGrid::SetRowHeight(int32_t row, int32_t value) { grid_.SetRowHeight(row, value); }
int32_t TQtGrid::ColWidth(int32_t col) const { return grid_.ColWidth(col); }
void TQtGrid::SetColWidth(int32_t col, int32_t value) { grid_.SetColWidth(col, value); }
bool TQtGrid::ColumnVisible(int32_t col) const { return grid_.ColumnVisible(col); }
void TQtGrid::SetColumnVisible(int32_t col, bool visible) { grid_.SetColumnVisible(col, visible); }
// Getters use the const Cell accessor and setters use EditCell, so a setter is the only path here
// that asks the widget for a writable cell.
plat::UString TQtGrid::Cell(int32_t col, int32_t row) const { return grid_.Cell(col, row).Text; }
void TQtGrid::SetCell(int32_t col, int32_t row, const plat::UString& text) { grid_.EditCell(col, row).Text = text; }
uint32_t TQtGrid::FontColor(int32_t col, int32_t row) const { return grid_.Cell(col, row).FontColor; }
void TQtGrid::SetFontColor(int32_t col, int32_t row, uint32_t argb) { grid_.EditCell(col, row).FontColor = argb; }
int32_t TQtGrid::FontSize(int32_t col, int32_t row) const { return grid_.Cell(col, row).FontSize; }
void TQtGrid::SetFontSize(int32_t col, int32_t row, int32_t size) { grid_.EditCell(col, row).FontSize = size; }
plat::UString TQtGrid::FontName(int32_t col, int32_t row) const { return grid_.Cell(col, row).FontName; }
void TQtGrid::SetFontName(int32_t col, int32_t row, const plat::UString& name) {
  grid_.EditCell(col, row).FontName = name;
}
uint32_t TQtGrid::FontStyles(int32_t col, int32_t row) const { return grid_.Cell(col, row).FontStyles; }
void TQtGrid::SetFontStyles(int32_t col, int32_t row, uint32_t styles) {
  // The two sets of style bits are the same values.
  grid_.EditCell(col, row).FontStyles = styles;
}
uint32_t TQtGrid::Color(int32_t col, int32_t row) const { return grid_.Cell(col, row).Color; }
void TQtGrid::SetColor(int32_t col, int32_t row, uint32_t argb) { grid_.EditCell(col, row).Color = argb; }
int32_t TQtGrid::Angle(int32_t col, int32_t row) const { return grid_.Cell(col, row).Angle; }
void TQtGrid::SetAngle(int32_t col, int32_t row, int32_t degrees) { grid_.EditCell(col, row).Angle = degrees; }
TGridTextAlign TQtGrid::HorzAlignment(int32_t col, int32_t row) const {
  return FromPlat(grid_.Cell(col, row).HorzAlignment);
}
void TQtGrid::SetHorzAlignment(int32_t col, int32_t row, TGridTextAlign value) {
  grid_.EditCell(col, row).HorzAlignment = ToPlat(value);
}
TGridTextAlign TQtGrid::VertAlignment(int32_t col, int32_t row) const {
  return FromPlat(grid_.Cell(col, row).VertAlignment);
}
void TQtGrid::SetVertAlignment(int32_t col, int32_t row, TGridTextAlign value) {
  grid_.EditCell(col, row).VertAlignment = ToPlat(value);
}
bool TQtGrid::ReadOnly(int32_t col, int32_t row) const { return grid_.Cell(col, row).ReadOnly; }
void TQtGrid::SetReadOnly(int32_t col, int32_t row, bool value) { grid_.EditCell(col, row).ReadOnly = value; }
plat::UString TQtGrid::Comment(int32_t col, int32_t row) const { return grid_.Cell(col, row).Comment; }
void TQtGrid::SetComment(int32_t col, int32_t row, const plat::UString& text) {
  grid_.EditCell(col, row).Comment = text;
}
void TQtGrid::MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) {
  grid_.MergeCells(col, row, colCount, rowCount);
}
TGridSpan TQtGrid::CellSpan(int32_t col, int32_t row) const {
  TGridSpan s;
  // The widget reports the span through four out-parameters, which fill the fields of s directly.
  grid_.CellSpan(col, row, s.Col, s.Row, s.ColCount, s.RowCount);
  return s;
}
// Any bitmap already in the cell is replaced by a new empty one. The cell owns the bitmap, and the
// returned reference refers to it until it is replaced again.
plat::TBitmap& TQtGrid::CreateBitmap(int32_t col, int32_t row) {
  plat::TDvxGridCell& cell = grid_.EditCell(col, row);
  cell.Bitmap = std::make_unique<plat::TBitmap>();
  return *cell.Bitmap;
}
// Returns null when the cell holds no bitmap. The pointer stays owned by the cell.
const plat::TBitmap* TQtGrid::Bitmap(int32_t col, int32_t row) const { return grid_.Cell(col, row).Bitmap.get(); }
void TQtGrid::AddNode(int32_t row, int32_t rowCount) { grid_.AddNode(row, rowCount); }
TGridPrinterOrientation TQtGrid::PrinterOrientation() const {
  // The widget stores orientation as a flag, so only Landscape and Portrait can round-trip.
  return grid_.PrintLandscape() ? TGridPrinterOrientation::Landscape : TGridPrinterOrientation::Portrait;
}
void TQtGrid::SetPrinterOrientation(TGridPrinterOrientation value) {
  grid_.SetPrintLandscape(value == TGridPrinterOrientation::Landscape);
}

}  // namespace gridbridge
