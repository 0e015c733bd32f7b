// Outline groups of the active sheet through the workbook object: which rows
// and columns are nodes (the summary of the group beside them), collapsing
// and expanding by level or one node at a time, and whether a node is
// collapsed. Rows and columns share one walk over an axis; positions are
// 1-based here.

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/DzvConsts.h"

namespace dzv {

namespace {

// The rows or the columns of a sheet as the outline sees them: levels, the
// hidden and collapsed marks, and where the summaries sit. Positions are
// 1-based; positions off the sheet have level 0.
class TOutlineAxis {
 public:
  TOutlineAxis(TSheet& sheet, bool rows, bool summaryAfter, int32_t count)
      : sheet_(sheet),
        rows_(rows),
        summaryAfter_(summaryAfter),
        count_(count),
        max_(rows ? DzvConsts::MaxRow() + 1 : DzvConsts::MaxColumn() + 1) {}

  // The last position in use.
  int32_t Count() const { return count_; }
  // From a node towards its details.
  int32_t Step() const { return summaryAfter_ ? -1 : 1; }
  // Whether a walk from a node towards its details may go on at i: down to
  // the first position, or up to the last one in use.
  bool InWalk(int32_t i) const { return summaryAfter_ ? i >= 1 : i <= count_; }

  int32_t Level(int32_t i) const {
    if (i < 1 || i > max_) return 0;
    return rows_ ? sheet_.GetRowOutlineLevel(i - 1) : sheet_.GetColOutlineLevel(i - 1);
  }
  // A summary after its details (below, right) is a node from position 3
  // on when its level is below the one before it; a summary before them
  // from position 2 on when its level is below the one after it.
  bool IsNode(int32_t i) const {
    if (summaryAfter_) return i >= 3 && Level(i) < Level(i - 1);
    return i >= 2 && Level(i) < Level(i + 1);
  }
  bool Hidden(int32_t i) const { return (Options(i) & HiddenBit()) != 0; }
  bool Collapsed(int32_t i) const { return (Options(i) & CollapsedBit()) != 0; }
  void SetMarks(int32_t i, bool hidden, bool collapsed) {
    const int32_t options = Options(i);
    int32_t changed = hidden ? options | HiddenBit() : options & ~HiddenBit();
    changed = collapsed ? changed | CollapsedBit() : changed & ~CollapsedBit();
    if (changed == options) return;
    if (rows_)
      sheet_.SetRowOptions(i - 1, changed);
    else
      sheet_.SetColOptions(i - 1, changed);
  }
  void Show(int32_t i) { SetMarks(i, false, Collapsed(i)); }

  // One position collapsed to a level: level 0 is left alone; at or above
  // the level it is hidden (a node's collapsed mark set by marking 1,
  // cleared by 2, kept by 0); below it shown, marked collapsed only when it
  // is a node one level below.
  void Apply(int32_t i, int32_t level, int32_t marking) {
    if (Level(i) == 0) return;
    const bool node = IsNode(i);
    if (rows_)
      sheet_.CollapseRowOutline(i - 1, level, node, marking);
    else
      sheet_.CollapseColOutline(i - 1, level, node, marking);
  }

 private:
  int32_t Options(int32_t i) const {
    if (i < 1 || i > max_) return 0;
    return rows_ ? sheet_.GetRowOptions(i - 1) : sheet_.GetColOptions(i - 1);
  }
  int32_t HiddenBit() const { return rows_ ? TRowRecord::kHidden : ColOptions::Hidden; }
  int32_t CollapsedBit() const { return rows_ ? TRowRecord::kCollapsed : ColOptions::Collapsed; }

  TSheet& sheet_;
  bool rows_;
  bool summaryAfter_;
  int32_t count_;
  int32_t max_;
};

void CollapseByLevel(TOutlineAxis& axis, int32_t level, int32_t marking, int32_t first, int32_t last) {
  level = std::clamp(level, 1, 8);
  last = std::min(last, axis.Count());
  for (int32_t i = first; i <= last; ++i) axis.Apply(i, level, marking);
}

// The details of node r are hidden; r stays visible and is marked
// collapsed; nested nodes keep their marks.
void CollapseNode(TOutlineAxis& axis, int32_t r) {
  const int32_t level = axis.Level(r);
  for (int32_t i = r; axis.InWalk(i); i += axis.Step()) {
    if (i != r && axis.Level(i) <= level) break;
    axis.Apply(i, level + 1, 0);
  }
  axis.SetMarks(r, false, true);
}

// Shows node r and its details; the details of a nested group only when its
// node (the position met just before it) is not marked collapsed, and so on
// inside it.
void ExpandNode(TOutlineAxis& axis, int32_t r) {
  const int32_t level = axis.Level(r);
  axis.SetMarks(r, false, false);
  // The groups the walk is inside: their level and whether their details
  // are shown.
  std::vector<std::pair<int32_t, bool>> groups{{level, true}};
  for (int32_t i = r + axis.Step(); axis.InWalk(i); i += axis.Step()) {
    const int32_t own = axis.Level(i);
    if (own <= level) break;
    while (groups.back().first >= own) groups.pop_back();
    const bool shown = groups.back().second;
    if (shown) axis.Show(i);
    groups.emplace_back(own, shown && !axis.Collapsed(i));
  }
}

// True when no detail of node r is visible.
bool NodeCollapsed(const TOutlineAxis& axis, int32_t r) {
  if (!axis.IsNode(r)) return false;
  const int32_t level = axis.Level(r);
  for (int32_t i = r + axis.Step(); axis.InWalk(i) && axis.Level(i) > level; i += axis.Step())
    if (!axis.Hidden(i)) return false;
  return true;
}

}  // namespace

// The axes of the active sheet, after the active-sheet check.
static TOutlineAxis RowAxis(TDzvSpreadsheet& book, TSheet& sheet) {
  return TOutlineAxis(sheet, true, book.GetOutlineSummaryRowsBelow(), book.GetRowCount());
}

static TOutlineAxis ColAxis(TDzvSpreadsheet& book, TSheet& sheet) {
  return TOutlineAxis(sheet, false, book.GetOutlineSummaryColsRight(), book.GetColCountWithColumnFormats());
}

void TDzvSpreadsheet::CollapseOutlineRows(int32_t level, int32_t nodeMarking, int32_t firstRow, int32_t lastRow) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckRow(lastRow, false);
  TOutlineAxis axis = RowAxis(*this, sheet);
  CollapseByLevel(axis, level, nodeMarking, firstRow, lastRow);
}

void TDzvSpreadsheet::CollapseOutlineCols(int32_t level, int32_t nodeMarking, int32_t firstCol, int32_t lastCol) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  TOutlineAxis axis = ColAxis(*this, sheet);
  CollapseByLevel(axis, level, nodeMarking, firstCol, lastCol);
}

bool TDzvSpreadsheet::IsOutlineNodeRow(int32_t row) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  return RowAxis(*this, sheet).IsNode(row);
}

bool TDzvSpreadsheet::IsOutlineNodeCol(int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, false);
  return ColAxis(*this, sheet).IsNode(col);
}

bool TDzvSpreadsheet::IsRowNodeCollapsed(int32_t row) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  return NodeCollapsed(RowAxis(*this, sheet), row);
}

bool TDzvSpreadsheet::IsColNodeCollapsed(int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, false);
  return NodeCollapsed(ColAxis(*this, sheet), col);
}

void TDzvSpreadsheet::CollapseRowNode(int32_t row, bool collapse) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  TOutlineAxis axis = RowAxis(*this, sheet);
  if (!axis.IsNode(row)) return;
  if (collapse)
    CollapseNode(axis, row);
  else
    ExpandNode(axis, row);
}

void TDzvSpreadsheet::CollapseColNode(int32_t col, bool collapse) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, false);
  TOutlineAxis axis = ColAxis(*this, sheet);
  if (!axis.IsNode(col)) return;
  if (collapse)
    CollapseNode(axis, col);
  else
    ExpandNode(axis, col);
}

void TDzvSpreadsheet::GetSubtotalDefaultLabel(int32_t functionCode, plat::UString& label) {
  switch (functionCode % 100) {
    case 1: label = u"Average"; break;
    case 2:
    case 3: label = u"Count"; break;
    case 4: label = u"Max"; break;
    case 5: label = u"Min"; break;
    case 6: label = u"Product"; break;
    case 7: label = u"StdDev"; break;
    case 8: label = u"StdDevp"; break;
    case 10: label = u"Var"; break;
    case 11: label = u"Varp"; break;
    default: label = u"Total"; break;
  }
}

}  // namespace dzv
