/*
 * Keeps a table's columns in their stored order, with a map from column id to position. Lookups by
 * id through GetColumnById and GetSheetColumnOfId therefore need no scan, while FindColumnByName
 * scans in order. When a workbook and sheet are passed, HeaderText replaces stored names with the
 * text of the header cells. Equals and GetHashCode cover the stored fields and the columns.
 */
#include "engine/formulas/TableDefinition.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzv {
namespace {

// The value for no column: an empty name and id -1.
TTableColumnDefinition NoColumn() { return TTableColumnDefinition{plat::UString(), -1}; }

}  // namespace

int32_t TTableStyle::GetHashCode() const {
  // An empty style name hashes to a fixed constant instead of through HashString.
  return HashCombineInts({Name.empty() ? 7393 : HashString(Name), HashBoolean(ShowColumnStripes),
                          HashBoolean(ShowFirstColumn), HashBoolean(ShowLastColumn), HashBoolean(ShowRowStripes)});
}

void TTableDefinition::AddColumn(const TTableColumnDefinition& column) {
  // The index is taken before push_back, so it is the new column's position; a repeated id points
  // the map at the newest column.
  indexOfId_[column.Id] = ColumnCount();
  columns_.push_back(column);
}

void TTableDefinition::ClearColumns() {
  columns_.clear();
  // Both are cleared together, so the map never points past columns_.
  indexOfId_.clear();
}

bool TTableDefinition::HeaderText(IFormulaWorkbook* workbook, int32_t sheet, int32_t index, plat::UString& text) const {
  if (!workbook || !hasHeaderRow_ || sheet < 1 || range_.IsNull()) return false;
  // The range is 0-based and the cell is read 1-based: row Top + 1, column Left + index + 1. On
  // false the caller keeps the stored name.
  text = workbook->GetStringFromCell(sheet, range_.Top + 1, range_.Left + index + 1);
  return true;
}

TTableColumnDefinition TTableDefinition::GetColumnById(int32_t id, IFormulaWorkbook* workbook, int32_t sheet) const {
  const auto it = indexOfId_.find(id);
  if (it == indexOfId_.end()) return NoColumn();
  TTableColumnDefinition column = columns_[static_cast<size_t>(it->second)];
  HeaderText(workbook, sheet, it->second, column.Name);
  return column;
}

TTableColumnDefinition TTableDefinition::GetColumn(int32_t index) const {
  if (index < 0 || index >= ColumnCount())
    DzvRaiseCoreError(5, {TVarRec(u"columnPosition"), TVarRec(index), TVarRec(0), TVarRec(ColumnCount() - 1)});
  return columns_[static_cast<size_t>(index)];
}

int32_t TTableDefinition::GetSheetColumnOfId(int32_t id) const {
  const auto it = indexOfId_.find(id);
  // Left 3 and position 2 give sheet column 5.
  return it == indexOfId_.end() ? -1 : range_.Left + it->second;
}

TTableColumnDefinition TTableDefinition::FindColumnByName(const plat::UString& name, IFormulaWorkbook* workbook,
                                                          int32_t sheet) const {
  // When a range is set, only columns inside its width are searched. The first match wins, and the
  // name returned is the header text, not the query.
  const int32_t count = std::min(ColumnCount(), range_.IsNull() ? ColumnCount() : range_.ColCount());
  for (int32_t i = 0; i < count; ++i) {
    plat::UString text = columns_[static_cast<size_t>(i)].Name;
    HeaderText(workbook, sheet, i, text);
    if (StrEquals(text, name, 3)) return TTableColumnDefinition{text, columns_[static_cast<size_t>(i)].Id};
  }
  return NoColumn();
}

bool TTableDefinition::Equals(const TTableDefinition& o) const {
  // indexOfId_ is left out because it follows from columns_.
  return name_ == o.name_ && range_ == o.range_ && comment_ == o.comment_ && style_ == o.style_ &&
         hasHeaderRow_ == o.hasHeaderRow_ && hasTotalsRow_ == o.hasTotalsRow_ && hasAutoFilter_ == o.hasAutoFilter_ &&
         columns_ == o.columns_;
}

int32_t TTableDefinition::GetHashCode() const {
  std::vector<int32_t> parts = {HashString(name_),       range_.GetHashCode(),        HashString(comment_),
                                style_.GetHashCode(),    HashBoolean(hasHeaderRow_), HashBoolean(hasTotalsRow_),
                                HashBoolean(hasAutoFilter_)};
  for (const TTableColumnDefinition& c : columns_) {
    parts.push_back(HashString(c.Name));
    parts.push_back(c.Id);
  }
  return HashCombineInts(parts);
}

}  // namespace dzv
