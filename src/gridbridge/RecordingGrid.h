/*
 * Declares TRecordingGrid, an IGridControl with no widget behind it, and TGridCellData, the record
 * it keeps for each cell. Setters write straight into fields and maps, and getters fall back to
 * defaults for anything never set. Public counters and vectors expose the call history for later
 * checks: update nesting, call counts, merges and row groups. Cell coordinates are not checked
 * against the row and column counts.
 */
#pragma once
// A grid held in memory: every cell setter records its cell, merges and row
// groups are kept in call order. Tests read back what an import did; the
// benches import into it without a window.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gridbridge/GridControl.h"
#include "platform/graphics/Bitmap.h"

namespace gridbridge {

// What one grid cell holds. Touched is set by every cell setter.
struct TGridCellData {
  plat::UString Text;
  // The default font colour is opaque black in ARGB.
  uint32_t FontColor = 0xFF000000u;
  int32_t FontSize = 0;
  plat::UString FontName;
  uint32_t FontStyles = 0;
  // A background of 0 has alpha 0, which means fully transparent.
  uint32_t Color = 0;
  int32_t Angle = 0;
  TGridTextAlign HorzAlignment = TGridTextAlign::Leading;
  TGridTextAlign VertAlignment = TGridTextAlign::Center;
  bool ReadOnly = false;
  plat::UString Comment;
  // The cell owns its bitmap, and the unique_ptr makes TGridCellData move-only.
  std::unique_ptr<plat::TBitmap> Bitmap;
  // Stays set even if a setter writes a default value back, so it tells a written cell from one
  // never reached.
  bool Touched = false;
};

class TRecordingGrid : public IGridControl {
 public:
  // The defaults give a 5x5 grid with one fixed row and one fixed column. The fixed counts have no
  // setters.
  TRecordingGrid(int32_t rowCount = 5, int32_t colCount = 5, int32_t fixedRows = 1, int32_t fixedCols = 1);
  ~TRecordingGrid() override;

  // The depth rises and falls with each pair, so balanced calls end at 0, while the call counters
  // only ever grow.
  void BeginUpdate() override { ++UpdateDepth; ++BeginUpdateCalls; }
  void EndUpdate() override { --UpdateDepth; ++EndUpdateCalls; }
  void Clear() override;

  int32_t RowCount() const override { return rowCount_; }
  // Negative counts are clamped to 0. For example, SetRowCount(-3) leaves RowCount at 0.
  void SetRowCount(int32_t value) override { rowCount_ = value < 0 ? 0 : value; }
  int32_t ColumnCount() const override { return colCount_; }
  void SetColumnCount(int32_t value) override { colCount_ = value < 0 ? 0 : value; }
  int32_t FixedRows() const override { return fixedRows_; }
  int32_t FixedColumns() const override { return fixedCols_; }

  int32_t DefaultRowHeight() const override { return defaultRowHeight_; }
  void SetDefaultRowHeight(int32_t value) override { defaultRowHeight_ = value; }
  int32_t DefaultColumnWidth() const override { return defaultColWidth_; }
  void SetDefaultColumnWidth(int32_t value) override { defaultColWidth_ = value; }
  int32_t RowHeight(int32_t row) const override;
  void SetRowHeight(int32_t row, int32_t value) override { rowHeights_[row] = value; }
  int32_t ColWidth(int32_t col) const override;
  void SetColWidth(int32_t col, int32_t value) override { colWidths_[col] = value; }
  bool ColumnVisible(int32_t col) const override;
  void SetColumnVisible(int32_t col, bool visible) override;

  plat::UString Cell(int32_t col, int32_t row) const override { return Get(col, row).Text; }
  void SetCell(int32_t col, int32_t row, const plat::UString& text) override { At(col, row).Text = text; }
  uint32_t FontColor(int32_t col, int32_t row) const override { return Get(col, row).FontColor; }
  void SetFontColor(int32_t col, int32_t row, uint32_t argb) override { At(col, row).FontColor = argb; }
  int32_t FontSize(int32_t col, int32_t row) const override { return Get(col, row).FontSize; }
  void SetFontSize(int32_t col, int32_t row, int32_t size) override { At(col, row).FontSize = size; }
  plat::UString FontName(int32_t col, int32_t row) const override { return Get(col, row).FontName; }
  void SetFontName(int32_t col, int32_t row, const plat::UString& name) override { At(col, row).FontName = name; }
  uint32_t FontStyles(int32_t col, int32_t row) const override { return Get(col, row).FontStyles; }
  void SetFontStyles(int32_t col, int32_t row, uint32_t styles) override { At(col, row).FontStyles = styles; }
  uint32_t Color(int32_t col, int32_t row) const override { return Get(col, row).Color; }
  void SetColor(int32_t col, int32_t row, uint32_t argb) override { At(col, row).Color = argb; }
  int32_t Angle(int32_t col, int32_t row) const override { return Get(col, row).Angle; }
  void SetAngle(int32_t col, int32_t row, int32_t degrees) override { At(col, row).Angle = degrees; }
  TGridTextAlign HorzAlignment(int32_t col, int32_t row) const override { return Get(col, row).HorzAlignment; }
  void SetHorzAlignment(int32_t col, int32_t row, TGridTextAlign value) override {
    At(col, row).HorzAlignment = value;
  }
  TGridTextAlign VertAlignment(int32_t col, int32_t row) const override { return Get(col, row).VertAlignment; }
  void SetVertAlignment(int32_t col, int32_t row, TGridTextAlign value) override {
    At(col, row).VertAlignment = value;
  }
  bool ReadOnly(int32_t col, int32_t row) const override { return Get(col, row).ReadOnly; }
  void SetReadOnly(int32_t col, int32_t row, bool value) override { At(col, row).ReadOnly = value; }
  plat::UString Comment(int32_t col, int32_t row) const override { return Get(col, row).Comment; }
  void SetComment(int32_t col, int32_t row, const plat::UString& text) override { At(col, row).Comment = text; }

  void MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) override;
  TGridSpan CellSpan(int32_t col, int32_t row) const override;
  plat::TBitmap& CreateBitmap(int32_t col, int32_t row) override;
  const plat::TBitmap* Bitmap(int32_t col, int32_t row) const override;
  // Each call appends a (row, rowCount) pair; overlapping groups are not combined.
  void AddNode(int32_t row, int32_t rowCount) override { Nodes.emplace_back(row, rowCount); }

  TGridPrinterOrientation PrinterOrientation() const override { return orientation_; }
  void SetPrinterOrientation(TGridPrinterOrientation value) override { orientation_ = value; }

  // The cell's data, or a default one when no setter reached it.
  const TGridCellData& Get(int32_t col, int32_t row) const;
  // Returns false for a cell never written, because the shared default has Touched false.
  bool Touched(int32_t col, int32_t row) const { return Get(col, row).Touched; }
  // Counts every cell written at least once, including cells written only with default values.
  int32_t CellCount() const { return static_cast<int32_t>(cells_.size()); }

  // In call order.
  std::vector<TGridSpan> Merges;
  std::vector<std::pair<int32_t, int32_t>> Nodes;
  // Positive while inside BeginUpdate, and negative if EndUpdate comes first.
  int32_t UpdateDepth = 0;
  int32_t BeginUpdateCalls = 0;
  int32_t EndUpdateCalls = 0;

 private:
  TGridCellData& At(int32_t col, int32_t row);
  // Puts the row in the high 32 bits and the column in the low 32, so the map keeps cells in
  // row-major order. Negative values keep their unsigned bit pattern; for example, column -1 of
  // row 0 has key 0xFFFFFFFF.
  static uint64_t Key(int32_t col, int32_t row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }

  int32_t rowCount_, colCount_, fixedRows_, fixedCols_;
  // The sizes reported for rows and columns that have no explicit entry.
  int32_t defaultRowHeight_ = 20;
  int32_t defaultColWidth_ = 64;
  // Hold only rows and columns given an explicit size; every other index reports the default.
  std::map<int32_t, int32_t> rowHeights_, colWidths_;
  // An entry holding true marks a hidden column.
  std::map<int32_t, bool> hiddenCols_;
  std::map<uint64_t, TGridCellData> cells_;
  TGridPrinterOrientation orientation_ = TGridPrinterOrientation::Portrait;
};

}  // namespace gridbridge
