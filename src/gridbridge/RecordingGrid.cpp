/*
 * Keeps grid state in maps keyed by row, column or both, so only entries that were set take memory
 * and everything else reads back as a default. Reads go through Get, which never inserts. Writes
 * go through At, which creates the cell on first use and marks it as touched.
 */
#include "gridbridge/RecordingGrid.h"

namespace gridbridge {

TRecordingGrid::TRecordingGrid(int32_t rowCount, int32_t colCount, int32_t fixedRows, int32_t fixedCols)
    : rowCount_(rowCount), colCount_(colCount), fixedRows_(fixedRows), fixedCols_(fixedCols) {}

TRecordingGrid::~TRecordingGrid() = default;

void TRecordingGrid::Clear() {
  // Drops cells, merges and row groups. Counts, sizes, hidden columns and orientation are kept.
  cells_.clear();
  Merges.clear();
  Nodes.clear();
}

int32_t TRecordingGrid::RowHeight(int32_t row) const {
  auto it = rowHeights_.find(row);
  return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

int32_t TRecordingGrid::ColWidth(int32_t col) const {
  auto it = colWidths_.find(col);
  return it == colWidths_.end() ? defaultColWidth_ : it->second;
}

bool TRecordingGrid::ColumnVisible(int32_t col) const {
  auto it = hiddenCols_.find(col);
  // A column is visible unless it is explicitly hidden. Making a column visible leaves an entry
  // holding false rather than removing it.
  return it == hiddenCols_.end() || !it->second;
}

void TRecordingGrid::SetColumnVisible(int32_t col, bool visible) { hiddenCols_[col] = !visible; }

const TGridCellData& TRecordingGrid::Get(int32_t col, int32_t row) const {
  // Absent cells all share this one default, so looking one up never adds it to cells_.
  static const TGridCellData kEmpty;
  auto it = cells_.find(Key(col, row));
  return it == cells_.end() ? kEmpty : it->second;
}

TGridCellData& TRecordingGrid::At(int32_t col, int32_t row) {
  // operator[] inserts a default cell on the first write, so CellCount grows through setters and
  // never through getters.
  TGridCellData& cell = cells_[Key(col, row)];
  cell.Touched = true;
  return cell;
}

void TRecordingGrid::MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) {
  Merges.push_back(TGridSpan{col, row, colCount, rowCount});
}

TGridSpan TRecordingGrid::CellSpan(int32_t col, int32_t row) const {
  // The last merge over the cell wins, as a later merge replaces an earlier.
  for (auto it = Merges.rbegin(); it != Merges.rend(); ++it) {
    // Ranges are half-open. A merge {2,3,2,2} covers columns 2–3 and rows 3–4, so cell (4,3) lies
    // outside it.
    if (col >= it->Col && col < it->Col + it->ColCount && row >= it->Row && row < it->Row + it->RowCount) return *it;
  }
  // A cell under no merge reports itself as a 1x1 span.
  return TGridSpan{col, row, 1, 1};
}

plat::TBitmap& TRecordingGrid::CreateBitmap(int32_t col, int32_t row) {
  TGridCellData& cell = At(col, row);
  // Goes through At, so the cell is marked touched, and any earlier bitmap is replaced.
  cell.Bitmap = std::make_unique<plat::TBitmap>();
  return *cell.Bitmap;
}

const plat::TBitmap* TRecordingGrid::Bitmap(int32_t col, int32_t row) const { return Get(col, row).Bitmap.get(); }

}  // namespace gridbridge
