#pragma once
// The tables of .xlsx sheets: what a table part says of a table (name, id,
// range, columns with their totals, style flags, the autofilter's range),
// read from the part's bytes and written back from the model; what the
// model does not read (other attributes, kept children) goes back as read.
// Tables follow the cells when rows or columns are inserted or deleted.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ITableDefinition;

class TSheet;

// An attribute kept as read: its qualified name and its value.
struct TXlsxKeptAttribute {
  plat::UString Name;
  plat::UString Value;
};

struct TXlsxTableColumn {
  int32_t Id = 0;
  plat::UString Name;
  plat::UString TotalsRowFunction;  // "sum", "custom", ...; empty for none
  plat::UString TotalsRowLabel;
  plat::UString TotalsRowFormula;
  plat::UString CalculatedColumnFormula;
  bool TotalsRowFormulaArray = false;
  bool CalculatedColumnFormulaArray = false;
  // The other attributes and children (xmlColumnPr, extLst), as read.
  std::vector<TXlsxKeptAttribute> Attributes;
  std::vector<plat::UString> Children;
};

struct TXlsxTable {
  int32_t Id = 0;
  plat::UString Name;
  plat::UString DisplayName;
  plat::UString Ref;    // "A1:D10"
  TXlsCellRange Range;  // the same, 0-based; null when unreadable
  bool HasAutoFilter = false;
  // The autofilter's range (0-based; null without ref), its other
  // attributes and the children it keeps (filter columns and sort state
  // are not kept).
  TXlsCellRange AutoFilterRange;
  std::vector<TXlsxKeptAttribute> AutoFilterAttributes;
  std::vector<plat::UString> AutoFilterChildren;
  int32_t HeaderRowCount = 1;
  int32_t TotalsRowCount = 0;
  bool HasStyleInfo = false;
  plat::UString StyleName;
  bool ShowFirstColumn = false;
  bool ShowLastColumn = false;
  bool ShowRowStripes = false;
  bool ShowColumnStripes = false;
  std::vector<TXlsxTableColumn> Columns;
  // The root's namespace and the prefixes it declares, its other
  // attributes and its other children, as read.
  plat::UString Namespace;
  std::vector<TXlsxKeptAttribute> Namespaces;
  std::vector<TXlsxKeptAttribute> Attributes;
  std::vector<plat::UString> Children;
  // The relationship id of the sheet's table part that holds the table.
  plat::UString RelationshipId;
  // The display name of the table this one is a copy of; empty for a table
  // that was read or added.
  plat::UString CopiedFromName;

  int32_t ShownTotalsRowCount() const;
  // Rows or columns of block (0-based) inserted rowCount or colCount times
  // (negative: deleted): the range and the autofilter's range move and
  // size; columns inserted inside copy the column left of them under the
  // next free "ColumnN" names, deleted columns go. The column formulas
  // stay as they are. Answers how many columns were inserted, and at.
  int32_t ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, int32_t colCount, int32_t& at);
  // The whole table lies in block.
  bool IsInsideRange(const TXlsCellRange& block) const;
  // Column names from the header row's cells: xls message 96 for a cell
  // that holds no text, 97 for two texts equal ignoring case. With a
  // totals row shown, each column's totals from its cell there: a
  // SUBTOTAL(1xx,[Column]) over the column is its totals function ("sum"
  // for 109), another formula a custom one, anything else a label. Nothing
  // changes without a header row.
  // With recreate the columns are made anew (ids 1, 2, ...); without a
  // header row their names then come from definition (xls message 99 when
  // it has too few). Without recreate the columns must match the range's
  // width (message 99).
  void LoadColumnsFromCells(const TSheet& sheet, const ITableDefinition* definition = nullptr,
                            bool recreate = false);
  // Range, comment, style, header and totals rows and autofilter from the
  // API's definition (range 0-based), the columns from the sheet's cells;
  // name and id stay. Messages 96, 97, 99 and 100 (no data row) leave the
  // table as it was.
  void SetDefinition(const ITableDefinition& definition, const TSheet& sheet);
  int32_t NextColumnId() const;
};

// Moves and sizes range for rows or columns of block inserted (counts above
// 0) or deleted (below 0), with the end kept at least floor rows below the
// start; maxRow and maxCol are the sheet's last row and column. A start
// that leaves the sheet raises xls message 49 or 50.
void ArrangeRangeInsert(TXlsCellRange& range, const TXlsCellRange& block, int32_t rowCount, int32_t floor,
                        int32_t colCount, int32_t maxRow, int32_t maxCol);
// Moves range with a block moved from source to (row, col) when it lies
// wholly inside the source block.
void ArrangeRangeMove(TXlsCellRange& range, const TXlsCellRange& source, int32_t row, int32_t col, int32_t maxRow,
                      int32_t maxCol);

// A table name must be a valid defined name that is no one-character
// built-in name code; xls message 98 otherwise.
void CheckXlsxTableName(plat::UStringView name);

// A new table from the API's definition (range 0-based) on sheet: the
// definition's name (xls message 98 when no table may take it), id, then
// SetDefinition.
TXlsxTable XlsxTableFromDefinition(const ITableDefinition& definition, int32_t id, const TSheet& sheet);

// The table part's bytes written from the model (UTF-8 XML).
std::vector<uint8_t> WriteXlsxTablePart(const TXlsxTable& table);

// Reads a table part (UTF-8 XML, either conformance class). False when the
// bytes hold no table element or it has no display name.
bool ReadXlsxTablePart(const std::vector<uint8_t>& xml, TXlsxTable& table);

// What structured references resolve against: name, range, header and
// totals rows, style and columns of the table.
std::shared_ptr<ITableDefinition> XlsxTableDefinition(const TXlsxTable& table);

// The part's bytes with the table element's id, name and displayName set
// to the values given; the rest as read. The bytes as read when the root
// element cannot be found.
std::vector<uint8_t> RenameXlsxTablePart(const std::vector<uint8_t>& xml, int32_t id, plat::UStringView displayName);

}  // namespace dzv
