#pragma once
// The grid of the Spread Sheets tab: a table view over a model that keeps
// per-cell text, font, colours, rotation, alignment, read-only flag, comment
// (shown as the tool tip) and bitmap, with merged spans and row groups.
// Grid row 0 and column 0 are the fixed header row and column (the view's
// headers); grid cell (c, r) is the view's cell (c - 1, r - 1).

#include <QTableView>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/UString.h"

namespace plat {

enum class TGridAlign : int32_t { Leading = 0, Center = 1, Trailing = 2 };

// Font style bits of a grid cell.
enum TDvxGridFontStyle : uint32_t { DgsBold = 1, DgsItalic = 2, DgsUnderline = 4, DgsStrikeOut = 8 };

struct TDvxGridCell {
  UString Text;
  uint32_t FontColor = 0xFF000000u;
  int32_t FontSize = 0;  // pixels; 0 the grid's font
  UString FontName;
  uint32_t FontStyles = 0;
  uint32_t Color = 0;  // ARGB fill; transparent shows the grid's background
  int32_t Angle = 0;   // degrees counter-clockwise
  TGridAlign HorzAlignment = TGridAlign::Leading;
  TGridAlign VertAlignment = TGridAlign::Center;
  bool ReadOnly = false;
  UString Comment;
  std::unique_ptr<TBitmap> Bitmap;
};

class TDvxGridModel;

// Paints the cell's text in `box` (the cell, or its merged block) in the
// grid's font changed by the cell's font settings. Text turned by an angle
// other than 0, 90 and -90 has the bounding box of its turned lines placed
// by the cell's alignments; nothing is drawn outside `box`.
void PaintGridCellText(QPainter& painter, const QRect& box, const TDvxGridCell& cell, const QFont& gridFont);

class TDvxGrid : public QTableView {
 public:
  explicit TDvxGrid(QWidget* parent = nullptr);
  ~TDvxGrid() override;

  // Changes between the two are shown at once when the outermost update ends.
  void BeginUpdate();
  void EndUpdate();
  // Removes texts, layouts, spans, bitmaps and row groups.
  void Clear();

  // Counts include the fixed header row and column.
  int32_t RowCount() const;
  void SetRowCount(int32_t value);
  int32_t ColumnCount() const;
  void SetColumnCount(int32_t value);
  int32_t FixedRows() const { return 1; }
  int32_t FixedColumns() const { return 1; }

  int32_t DefaultRowHeight() const;
  void SetDefaultRowHeight(int32_t value);
  int32_t DefaultColumnWidth() const;
  void SetDefaultColumnWidth(int32_t value);
  int32_t RowHeight(int32_t row) const;
  void SetRowHeight(int32_t row, int32_t value);
  int32_t ColWidth(int32_t col) const;
  void SetColWidth(int32_t col, int32_t value);
  bool ColumnVisible(int32_t col) const;
  void SetColumnVisible(int32_t col, bool visible);

  // The cell as stored (a default cell when none is).
  const TDvxGridCell& Cell(int32_t col, int32_t row) const;
  // The cell to change; the view repaints it (or everything after an update).
  TDvxGridCell& EditCell(int32_t col, int32_t row);

  void MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount);
  // First cell and extent of the block holding the cell (1 x 1 when not merged).
  void CellSpan(int32_t col, int32_t row, int32_t& firstCol, int32_t& firstRow, int32_t& colCount,
                int32_t& rowCount) const;
  void AddNode(int32_t row, int32_t rowCount);
  const std::vector<std::pair<int32_t, int32_t>>& Nodes() const { return nodes_; }

  bool PrintLandscape() const { return landscape_; }
  void SetPrintLandscape(bool value) { landscape_ = value; }

 private:
  TDvxGridModel* model_;
  int32_t updateDepth_ = 0;
  struct TSpan {
    int32_t Col, Row, ColCount, RowCount;
  };
  std::vector<TSpan> spans_;
  std::vector<std::pair<int32_t, int32_t>> nodes_;
  bool landscape_ = false;
};

}  // namespace plat
