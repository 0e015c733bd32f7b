#pragma once
// The tables of .xlsx sheets: what a table part says of a table (name, id,
// range, columns with their totals, style flags), read from the part's
// bytes, and the part's bytes with a new id and name for a package where
// another table took them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ITableDefinition;

struct TXlsxTableColumn {
  int32_t Id = 0;
  plat::UString Name;
  plat::UString TotalsRowFunction;  // "sum", "custom", ...; empty for none
  plat::UString TotalsRowLabel;
  plat::UString TotalsRowFormula;
  plat::UString CalculatedColumnFormula;
};

struct TXlsxTable {
  int32_t Id = 0;
  plat::UString Name;
  plat::UString DisplayName;
  plat::UString Ref;    // "A1:D10"
  TXlsCellRange Range;  // the same, 0-based; null when unreadable
  bool HasAutoFilter = false;
  int32_t HeaderRowCount = 1;
  int32_t TotalsRowCount = 0;
  plat::UString StyleName;
  bool ShowFirstColumn = false;
  bool ShowLastColumn = false;
  bool ShowRowStripes = false;
  bool ShowColumnStripes = false;
  std::vector<TXlsxTableColumn> Columns;
};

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

// A table name the taken test rejects: the name itself when free, else the
// name with its trailing number counted up ("Table1" gives "Table2",
// "Sales" gives "Sales1").
plat::UString FreeXlsxTableName(plat::UStringView name, const std::function<bool(plat::UStringView)>& taken);

}  // namespace dzv
