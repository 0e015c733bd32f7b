/*
 * Implements a spreadsheet-like grid on a table view. Cells live sparsely in a map keyed by row
 * and column, and a cell is created only when EditCell or an editor writes to it. A delegate
 * paints each stored cell's fill, bitmap, text and a selection tint. Grid coordinates count from
 * 1, with row and column 0 being the view's headers, so every grid method subtracts one before
 * reaching the model or view. Spans are kept in a list as well as on the view so they can be set
 * again after count changes and batched updates. Between BeginUpdate and EndUpdate, painting is
 * off and per-cell change signals are skipped.
 */
#include "platform/ui/DvxGrid.h"

#include <QAbstractTableModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>
#include <numbers>

#include "platform/ui/QtText.h"

namespace plat {

// The cells of the grid, by view row and column.
class TDvxGridModel : public QAbstractTableModel {
 public:
  explicit TDvxGridModel(QObject* parent) : QAbstractTableModel(parent) {}

  // A valid parent means a cell, and cells have no children, so the table stays flat.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols_; }

  QVariant data(const QModelIndex& index, int role) const override {
    // A position with no stored cell yields an empty QVariant for every role, so it shows no text
    // and no tool tip.
    const TDvxGridCell* cell = Find(index.column(), index.row());
    if (!cell) return QVariant();
    switch (role) {
      // The editor opens on the text the cell shows.
      case Qt::DisplayRole:
      case Qt::EditRole: return ToQString(cell->Text);
      // An empty comment gives no tool tip at all rather than an empty one.
      case Qt::ToolTipRole: return cell->Comment.empty() ? QVariant() : QVariant(ToQString(cell->Comment));
      default: return QVariant();
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TDvxGridCell* cell = Find(index.column(), index.row());
    // Cells never stored are editable; only a stored cell with ReadOnly set refuses editing.
    if (!cell || !cell->ReadOnly) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid()) return false;
    UString text = FromQString(value.toString());
    const TDvxGridCell* cell = Find(index.column(), index.row());
    // An unchanged result returns true without calling At, so opening and closing the editor on a
    // blank position adds no empty cell to the map.
    if (cell ? cell->Text == text : text.empty()) return true;  // closed unchanged
    // At inserts a default cell when none exists, so the typed text gets default font, colours and
    // alignment.
    At(index.column(), index.row()).Text = std::move(text);
    emit dataChanged(index, index);
    return true;
  }

  // Rows and columns are added or removed at the end, so the view keeps
  // the sizes of the others.
  void Resize(int rows, int cols) {
    // Negative counts clamp to zero; for example, SetRowCount(0) passes -1 here and leaves no data
    // rows.
    rows = rows < 0 ? 0 : rows;
    cols = cols < 0 ? 0 : cols;
    if (rows > rows_) {
      // The begin and end calls must bracket the count change so the view sees consistent numbers;
      // growing from 4 to 6 inserts rows 4 to 5.
      beginInsertRows(QModelIndex(), rows_, rows - 1);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      // Only the count shrinks: stored cells past the new end stay in the map and show again if
      // the rows come back.
      beginRemoveRows(QModelIndex(), rows, rows_ - 1);
      rows_ = rows;
      endRemoveRows();
    }
    if (cols > cols_) {
      beginInsertColumns(QModelIndex(), cols_, cols - 1);
      cols_ = cols;
      endInsertColumns();
    } else if (cols < cols_) {
      beginRemoveColumns(QModelIndex(), cols, cols_ - 1);
      cols_ = cols;
      endRemoveColumns();
    }
  }
  void ClearCells() {
    // Clearing the map also frees every cell's bitmap; counts stay, and Refresh repaints the now
    // empty cells.
    cells_.clear();
    Refresh();
  }
  // Every cell repainted; counts and sizes stay.
  void Refresh() {
    // Skipped when either count is zero, because index(0, 0) would not be a valid cell then.
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
  }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  const TDvxGridCell* Find(int col, int row) const {
    auto it = cells_.find(Key(col, row));
    return it == cells_.end() ? nullptr : &it->second;
  }
  // Uses operator[], so it inserts a default cell when the position is empty.
  TDvxGridCell& At(int col, int row) { return cells_[Key(col, row)]; }

 private:
  // Puts the row in the high 32 bits and the column in the low 32, so the map is ordered row by
  // row. For example, column 2, row 1 gives 0x0000000100000002. Casting through uint32_t keeps a
  // negative column from filling the row bits.
  static uint64_t Key(int col, int row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
  int rows_ = 0, cols_ = 0;
  std::map<uint64_t, TDvxGridCell> cells_;
};

namespace {

Qt::Alignment ToQt(TGridAlign h, TGridAlign v) {
  Qt::Alignment a;
  // Any value other than Leading or Center maps to the right edge, and likewise to the bottom.
  a |= h == TGridAlign::Leading ? Qt::AlignLeft : h == TGridAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
  a |= v == TGridAlign::Leading ? Qt::AlignTop : v == TGridAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
  return a;
}

// Where a box of `size` goes along a free length of `room` starting at
// `start`: flush with the start, centred, or flush with the end.
double Place(TGridAlign align, double start, double room, double size) {
  switch (align) {
    case TGridAlign::Leading: return start;
    // For example, start 10, room 100, size 40 gives 10 + 30 = 40.
    case TGridAlign::Center: return start + (room - size) / 2;
    case TGridAlign::Trailing: return start + room - size;
  }
  // Reached only for a value outside the three enumerators.
  return start;
}

}  // namespace

void PaintGridCellText(QPainter& painter, const QRect& box, const TDvxGridCell& cell, const QFont& gridFont) {
  // Empty text returns before any font or painter setup.
  if (cell.Text.empty()) return;
  QFont font = gridFont;
  if (!cell.FontName.empty()) font.setFamily(ToQString(cell.FontName));
  // A FontSize of zero or less keeps the grid font's size.
  if (cell.FontSize > 0) font.setPixelSize(cell.FontSize);
  // The style bits replace the grid font's own, so a cell with FontStyles 0 is drawn non-bold even
  // when the grid font is bold.
  font.setBold(cell.FontStyles & DgsBold);
  font.setItalic(cell.FontStyles & DgsItalic);
  font.setUnderline(cell.FontStyles & DgsUnderline);
  font.setStrikeOut(cell.FontStyles & DgsStrikeOut);
  // The save and restore pair undoes the clip, font, pen and transform, so the caller's painter is
  // left as it was.
  painter.save();
  // A text longer than its cell is cut at the cell's edge rather than drawn
  // into the cells around it (which may paint their fill over it anyway).
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(cell.FontColor));
  const QString text = ToQString(cell.Text);
  const Qt::Alignment align = ToQt(cell.HorzAlignment, cell.VertAlignment);
  const QRect r = box;
  if (cell.Angle == 0) {
    // Insets the text 2 pixels at the sides and 1 at top and bottom.
    painter.drawText(r.adjusted(2, 1, -2, -1), int(align), text);
  } else if (cell.Angle == 90 || cell.Angle == -90) {
    // Upright text: the alignments count along the turned lines, so at 90
    // degrees the horizontal one runs from the bottom of the cell up.
    painter.translate(r.center());
    // Qt turns positive degrees clockwise on screen, and Angle counts counter-clockwise, hence the
    // negation.
    painter.rotate(-cell.Angle);
    // Width and height swap around the centred origin; an 80 x 20 cell gives the rectangle (-10,
    // -40, 20, 80).
    painter.drawText(QRect(-r.height() / 2, -r.width() / 2, r.height(), r.width()), int(align), text);
  } else {
    // Any other angle: the block of lines, turned about its centre, has a
    // bounding box that the alignments place inside the cell's inner box.
    const int lineAlign = int(align & Qt::AlignHorizontal_Mask);
    // An empty rectangle with no wrap flag measures the lines as broken only by their own line
    // breaks, using the metrics of the device being painted.
    const QSizeF block = QFontMetricsF(font, painter.device()).boundingRect(QRectF(), lineAlign, text).size();
    const double rad = cell.Angle * std::numbers::pi / 180.0;
    const double cs = std::abs(std::cos(rad)), sn = std::abs(std::sin(rad));
    // The bounding box of a rotated rectangle; for example, 100 x 20 at 45 degrees gives about
    // 84.9 x 84.9.
    const QSizeF turned(block.width() * cs + block.height() * sn, block.width() * sn + block.height() * cs);
    const QRectF inner = QRectF(r).adjusted(2, 1, -2, -1);
    const double left = Place(cell.HorzAlignment, inner.left(), inner.width(), turned.width());
    const double top = Place(cell.VertAlignment, inner.top(), inner.height(), turned.height());
    // Moves to the centre of the placed box before rotating, so the block turns about its own
    // centre.
    painter.translate(left + turned.width() / 2, top + turned.height() / 2);
    painter.rotate(-cell.Angle);
    // TextDontClip stops drawText from cutting at the block's rectangle; the clip to the cell set
    // earlier still applies.
    painter.drawText(QRectF(-block.width() / 2, -block.height() / 2, block.width(), block.height()),
                     lineAlign | Qt::AlignVCenter | Qt::TextDontClip, text);
  }
  painter.restore();
}

namespace {

// Paints a cell's fill, bitmap and text (rotated when it has an angle).
class TDvxGridDelegate : public QStyledItemDelegate {
 public:
  TDvxGridDelegate(TDvxGridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TDvxGridCell* cell = model_->Find(index.column(), index.row());
    // Positions with no stored cell fall back to the standard item painting, including the style's
    // selection look.
    if (!cell) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    const QRect r = option.rect;
    // An alpha byte of zero means no fill; 0x00FF0000 is skipped, and 0x80FF0000 fills
    // half-transparent red.
    if ((cell->Color >> 24) != 0) painter->fillRect(r, QColor::fromRgba(cell->Color));
    // The bitmap is drawn at its own size from the cell's top-left corner, not scaled to the cell.
    if (cell->Bitmap && !cell->Bitmap->IsEmpty()) painter->drawImage(r.topLeft(), cell->Bitmap->Image());
    PaintGridCellText(*painter, r, *cell, option.font);
    // The selection is shown as a translucent tint painted last, over the fill, bitmap and text.
    if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(0, 120, 215, 60));
    painter->restore();
  }

 private:
  TDvxGridModel* model_;
};

}  // namespace

// The model is parented to the view, so it is deleted with the view.
TDvxGrid::TDvxGrid(QWidget* parent) : QTableView(parent), model_(new TDvxGridModel(this)) {
  setModel(model_);
  setItemDelegate(new TDvxGridDelegate(model_, this));
  // Starts with 4 x 4 data cells, which makes RowCount and ColumnCount both 5.
  model_->Resize(4, 4);
}

TDvxGrid::~TDvxGrid() = default;

void TDvxGrid::BeginUpdate() {
  // Only the outermost call turns painting off; nested calls just count.
  if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void TDvxGrid::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) {
    // Repaints everything, covering EditCell changes that sent no signal during the update.
    model_->Refresh();
    // Spans were not set on the view while the update ran, so all of them are cleared and set
    // again from spans_ in the order they were merged.
    clearSpans();
    for (const TSpan& s : spans_) setSpan(s.Row - 1, s.Col - 1, s.RowCount, s.ColCount);
    setUpdatesEnabled(true);
    viewport()->update();
  }
}

void TDvxGrid::Clear() {
  // Counts, row heights, column widths and hidden columns are left as they are.
  model_->ClearCells();
  spans_.clear();
  clearSpans();
  nodes_.clear();
}

// Adds one for the header row; 4 model rows report 5.
int32_t TDvxGrid::RowCount() const { return model_->Rows() + 1; }
void TDvxGrid::SetRowCount(int32_t value) {
  // A value of 5 gives 4 model rows; values below 1 clamp to 0 in Resize.
  model_->Resize(value - 1, model_->Cols());
  // Inside an update, EndUpdate sets the spans instead.
  if (updateDepth_ == 0)
    for (const TSpan& s : spans_) setSpan(s.Row - 1, s.Col - 1, s.RowCount, s.ColCount);
}
int32_t TDvxGrid::ColumnCount() const { return model_->Cols() + 1; }
void TDvxGrid::SetColumnCount(int32_t value) {
  model_->Resize(model_->Rows(), value - 1);
  if (updateDepth_ == 0)
    for (const TSpan& s : spans_) setSpan(s.Row - 1, s.Col - 1, s.RowCount, s.ColCount);
}

int32_t TDvxGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }
void TDvxGrid::SetDefaultRowHeight(int32_t value) {
  // Lowers the minimum first so a small default height is not raised to the header's minimum
  // section size.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(value);
}
int32_t TDvxGrid::DefaultColumnWidth() const { return horizontalHeader()->defaultSectionSize(); }
void TDvxGrid::SetDefaultColumnWidth(int32_t value) {
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(value);
}
int32_t TDvxGrid::RowHeight(int32_t row) const {
  // Row 0 is the header row, so its height is that of the horizontal header; ColWidth likewise
  // reports the vertical header's width for column 0.
  return row < 1 ? horizontalHeader()->height() : rowHeight(row - 1);
}
void TDvxGrid::SetRowHeight(int32_t row, int32_t value) {
  // Row 0, the header, is ignored.
  if (row >= 1) setRowHeight(row - 1, value);
}
int32_t TDvxGrid::ColWidth(int32_t col) const { return col < 1 ? verticalHeader()->width() : columnWidth(col - 1); }
void TDvxGrid::SetColWidth(int32_t col, int32_t value) {
  if (col >= 1) setColumnWidth(col - 1, value);
}
// Column 0 always counts as visible.
bool TDvxGrid::ColumnVisible(int32_t col) const { return col < 1 || !isColumnHidden(col - 1); }
void TDvxGrid::SetColumnVisible(int32_t col, bool visible) {
  if (col >= 1) setColumnHidden(col - 1, !visible);
}

const TDvxGridCell& TDvxGrid::Cell(int32_t col, int32_t row) const {
  // One shared default cell is returned for empty positions, so reading never adds map entries.
  static const TDvxGridCell kEmpty;
  const TDvxGridCell* cell = model_->Find(col - 1, row - 1);
  return cell ? *cell : kEmpty;
}

TDvxGridCell& TDvxGrid::EditCell(int32_t col, int32_t row) {
  TDvxGridCell& cell = model_->At(col - 1, row - 1);
  // The signal goes out before the caller changes the returned cell; the view only schedules a
  // repaint, which then sees the change.
  if (updateDepth_ == 0) {
    const QModelIndex index = model_->index(row - 1, col - 1);
    emit model_->dataChanged(index, index);
  }
  return cell;
}

void TDvxGrid::MergeCells(int32_t col, int32_t row, int32_t colCount, int32_t rowCount) {
  // Rejects the header row and column and empty extents; positions are not checked against the
  // counts or against other spans.
  if (col < 1 || row < 1 || colCount < 1 || rowCount < 1) return;
  spans_.push_back(TSpan{col, row, colCount, rowCount});
  if (updateDepth_ == 0) setSpan(row - 1, col - 1, rowCount, colCount);
}

void TDvxGrid::CellSpan(int32_t col, int32_t row, int32_t& firstCol, int32_t& firstRow, int32_t& colCount,
                        int32_t& rowCount) const {
  // Searches newest first, so where spans overlap, the one merged last wins.
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it)
    if (col >= it->Col && col < it->Col + it->ColCount && row >= it->Row && row < it->Row + it->RowCount) {
      firstCol = it->Col;
      firstRow = it->Row;
      colCount = it->ColCount;
      rowCount = it->RowCount;
      return;
    }
  // A cell in no span reports itself as a 1 x 1 block.
  firstCol = col;
  firstRow = row;
  colCount = rowCount = 1;
}

// Row groups are only recorded here and read back through Nodes().
void TDvxGrid::AddNode(int32_t row, int32_t rowCount) { nodes_.emplace_back(row, rowCount); }

}  // namespace plat
