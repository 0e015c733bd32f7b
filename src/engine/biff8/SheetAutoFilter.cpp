// The autofilter of a sheet: its header row and filtered columns live in
// the sheet's hidden filter database name, the number of columns in
// AUTOFILTERINFO. Setting it again after row and column edits keeps the
// two in step; removing it leaves the name in the workbook. The drop-down
// buttons of the header row are objects of the sheet's drawing: setting the
// filter replaces them, removing it deletes them.

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

const plat::UString kFilterDatabaseName(1, u'\x0D');
constexpr int32_t kFilterDatabaseOptions = TNameRecord::kOptionHidden | TNameRecord::kOptionBuiltIn;

}  // namespace

std::vector<TDrawing::TColumnSpan> TSheet::AutoFilterButtonSpans(int32_t row, int32_t firstCol, int32_t lastCol) {
  std::vector<TDrawing::TColumnSpan> spans;
  for (int32_t col = firstCol; col <= lastCol;) {
    // A merged area of the header row gets one button over its columns.
    const TXlsCellRange merged = GetMergedRange(row, col);
    const int32_t last = std::clamp(merged.Right, col, lastCol);
    spans.push_back({col, last});
    col = last + 1;
  }
  return spans;
}

TXlsCellRange TSheet::GetAutoFilterRange(int32_t sheetIndex) const {
  if (!HasAutoFilter() || Globals == nullptr) return TXlsCellRange::Null();
  TNameRecord* name = Globals->Names.FindInScope(sheetIndex, kFilterDatabaseName);
  if (name == nullptr || !name->Formula || name->GetReferencedSheet(Globals->References) != sheetIndex)
    return TXlsCellRange::Null();
  const std::vector<TXlsCellRange> ranges = NamedRangeRanges(*name->Formula);
  if (ranges.size() != 1) return TXlsCellRange::Null();
  return ranges[0].Dec();
}

void TSheet::SetAutoFilter(int32_t sheetIndex, int32_t row, int32_t firstCol, int32_t lastCol) {
  SetAutoFilterRange(sheetIndex, TXlsCellRange::Create(row, firstCol, row, lastCol));
}

void TSheet::SetAutoFilterRange(int32_t sheetIndex, const TXlsCellRange& range,
                                const std::vector<TDrawing::TColumnSpan>* spans) {
  if (range.Right < range.Left) {
    RemoveAutoFilter();
    return;
  }
  SortAndFilter.AutoFilter.ArrowCount = range.Right - range.Left + 1;
  if (Drawing) {
    Drawing->RemoveAutoFilter();
    Drawing->AddAutoFilterButtons(range.Top, spans ? *spans : AutoFilterButtonSpans(range.Top, range.Left, range.Right),
                                  *this);
  }
  if (Globals == nullptr) return;
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TArea3dToken>(0x3B, Globals->References.FindOrAddLocalSheet(sheetIndex), range.Top,
                                           range.Left, range.Bottom, range.Right, true, true, true, true));
  auto formula = std::make_unique<TParsedTokenList>(std::move(tokens));
  TNameRecordList& names = Globals->Names;
  if (TNameRecord* existing = names.FindInScope(sheetIndex, kFilterDatabaseName)) {
    existing->OptionFlags = kFilterDatabaseOptions;
    existing->Formula = std::move(formula);
  } else {
    auto name = TNameRecord::CreateEmpty(kFilterDatabaseName, sheetIndex);
    name->OptionFlags = kFilterDatabaseOptions;
    name->Formula = std::move(formula);
    names.Add(std::move(name));
  }
  if (names.Owner() != nullptr) names.Owner()->BuiltInNameChanged();
}

void TSheet::RefreshAutoFilter(int32_t sheetIndex, const TXlsCellRange& area, bool reapply) {
  if (!HasAutoFilter()) return;
  const TXlsCellRange filter = GetAutoFilterRange(sheetIndex);
  if (filter.IsNull()) {
    RemoveAutoFilter();
    return;
  }
  if (reapply && area.Left <= filter.Right && area.Right >= filter.Left && area.HasRow(filter.Top))
    SetAutoFilter(sheetIndex, filter.Top, filter.Left, filter.Right);
}

void TSheet::RemoveAutoFilter() {
  TAutoFilter& filter = SortAndFilter.AutoFilter;
  filter.ArrowCount = -1;
  filter.Filters.Clear();
  filter.Filters12.Clear();
  SortAndFilter.FilterMode = false;
  SortAndFilter.DropDownObjIds.reset();
  if (Drawing) Drawing->RemoveAutoFilter();
}

bool TSheet::HasAutoFilterAt(int32_t sheetIndex, int32_t row, int32_t col) const {
  const TXlsCellRange filter = GetAutoFilterRange(sheetIndex);
  return !filter.IsNull() && filter.HasRowCol(row, col);
}

}  // namespace dzv
