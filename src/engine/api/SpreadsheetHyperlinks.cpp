// Hyperlinks of the active sheet through the workbook object: reading,
// changing, adding, moving and deleting links, and walking the links of a
// block. Links are counted from 1 in the list's order; ranges are 1-based
// here and 0-based in the sheet's list.

#include <algorithm>
#include <utility>

#include "engine/api/ApiRanges.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/HyperLink.h"

namespace dzv {

namespace {

// The smallest rectangle holding the merged area at the range's top-left
// cell and, for more than one cell, the one at its bottom-right cell (a
// cell that is not merged is its own area). 0-based.
TXlsCellRange ExpandToMergedCells(TSheet& sheet, const TXlsCellRange& range) {
  TXlsCellRange result = sheet.GetMergedRange(range.Top, range.Left);
  if (range.IsOneCell()) return result;
  const TXlsCellRange last = sheet.GetMergedRange(range.Bottom, range.Right);
  result.Top = std::min(result.Top, last.Top);
  result.Left = std::min(result.Left, last.Left);
  result.Bottom = std::max(result.Bottom, last.Bottom);
  result.Right = std::max(result.Right, last.Right);
  return result;
}

}  // namespace

void TDzvSpreadsheet::CheckRangeArgument(const TXlsCellRange& range) const {
  if (range.IsNull()) DzvRaiseCoreError(28, {TVarRec(plat::UString(u"nil"))});
  CheckRow(range.Top, false);
  CheckCol(range.Left, false);
  CheckRow(range.Bottom, false);
  CheckCol(range.Right, false);
}

THLinkRecord& TDzvSpreadsheet::CheckedHyperLink(int32_t index) const {
  TSheet& sheet = ActiveSheetObject();
  CheckParameterRange(index, 1, sheet.HLinks.Count(), DzvParam::HyperLinkIndex);
  return sheet.HLinks.Items(index - 1);
}

void TDzvSpreadsheet::GetHyperLink(int32_t index, THyperLink& link) { link = CheckedHyperLink(index).GetHyperLink(); }

void TDzvSpreadsheet::SetHyperLink(int32_t index, const THyperLink& link) { CheckedHyperLink(index).SetHyperLink(link); }

TXlsCellRange TDzvSpreadsheet::GetHyperLinkCellRange(int32_t index) {
  return CheckedHyperLink(index).GetCellRange().Inc();
}

void TDzvSpreadsheet::SetHyperLinkCellRange(int32_t index, const TXlsCellRange& range) {
  CheckedHyperLink(index);
  TSheet& sheet = ActiveSheetObject();
  CheckRangeArgument(range);
  const TXlsCellRange cells = ExpandToMergedCells(sheet, OrderedModelRange(range));
  sheet.HLinks.SetRange(index - 1, cells);
}

int32_t TDzvSpreadsheet::AddHyperLink(const TXlsCellRange& range, const THyperLink& link) {
  TSheet& sheet = ActiveSheetObject();
  CheckRangeArgument(range);
  const TXlsCellRange cells = ExpandToMergedCells(sheet, OrderedModelRange(range));
  return sheet.HLinks.AddRecord(THLinkRecord::CreateFromHyperLink(cells, link)) + 1;
}

void TDzvSpreadsheet::DeleteHyperLink(int32_t index) {
  CheckedHyperLink(index);
  ActiveSheetObject().HLinks.Delete(index - 1);
}

void TDzvSpreadsheet::LoopHyperLinks(const TXlsCellRange& range, bool touching, const THyperLinkLoopProc& proc) {
  TSheet& sheet = ActiveSheetObject();
  if (range.IsNull() || !proc) return;
  // The links are read out before the procedure runs, so that it may change
  // the list.
  std::vector<std::pair<THyperLink, TXlsCellRange>> found;
  for (THLinkRecord* link : sheet.HLinks.LinksInRange(OrderedModelRange(range), !touching))
    found.emplace_back(link->GetHyperLink(), link->GetCellRange().Inc());
  for (const auto& [link, cells] : found) proc(link, cells);
}

}  // namespace dzv
