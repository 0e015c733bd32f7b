#pragma once
// The formats a table style gives the cells of a table: banded rows and
// columns, header and totals rows, first and last columns and the borders
// around each area, merged over a cell's own format where that format
// leaves the aspect unset. Computed on demand; nothing is stored.

#include <cstdint>
#include <optional>

namespace dzv {

class TSheet;
class TWorkbookGlobals;
class TDXFRecordList;
struct TDzvFormat;
struct TXlsxTable;
class TXlsxTableStyleRecord;

// The format the first table holding (row, col) (0-based) gives a cell whose
// own format is own; empty when no table holds the cell, its style is
// found neither among the workbook's table styles nor among the built-in
// ones, or it changes nothing.
std::optional<TDzvFormat> XlsxTableCellFormat(const TSheet& sheet, TWorkbookGlobals& globals, const TDzvFormat& own,
                                              int32_t row, int32_t col);

// The same for one table and a style with its differential formats.
std::optional<TDzvFormat> XlsxTableStyleCellFormat(const TXlsxTable& table, const TXlsxTableStyleRecord& style,
                                                   const TDXFRecordList& dxfs, const TDzvFormat& own,
                                                   const TDzvFormat& defaultFormat, int32_t row, int32_t col);

}  // namespace dzv
