#pragma once
// What the sheets and the defined names ask of the tables of a sheet (the
// table parts of an .xlsx sheet), installed by the folder that reads them.
// Without an installation no sheet has a table.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/rtl/UString.h"

namespace dzv {

class TSheet;
struct TSheetInfo;
struct TXlsCellRange;

class ISheetTables {
 public:
  virtual ~ISheetTables() = default;
  // A table of the sheet is called name (ignoring case).
  virtual bool HasTable(const TSheet& sheet, plat::UStringView name) = 0;
  // Cells of block (0-based) inserted rowCount times its height or
  // colCount times its width below or right of it (negative counts: the
  // block deleted); at most one count is non-zero. Tables wholly inside a
  // deleted block go. Only the first count tables of the sheet follow.
  virtual void ArrangeInsertRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount,
                                  size_t count = std::numeric_limits<size_t>::max()) = 0;
  virtual void ArrangeDeleteRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount) = 0;
  // Before the cells of block are copied rowCopies times to destRow or
  // colCopies times to destCol (copyMode 2 copies nothing): the tables of
  // the sheet wholly inside block are copied along under names free in the
  // workbook, and info's tables name the copies to the formulas copied
  // with them. Answers how many tables the sheet had before.
  virtual size_t CopyRangeTables(TSheet& sheet, const TXlsCellRange& block, int32_t destRow, int32_t destCol,
                                 int32_t rowCopies, int32_t colCopies, int32_t copyMode, TSheetInfo& info) = 0;
  // copy, a new copy of source (of this workbook or another), takes copies
  // of source's tables under names free in its workbook, their formats
  // mapped with info; info's tables then name the copies to the formulas
  // the copy's formulas are adjusted with.
  virtual void CopySheetTables(const TSheet& source, TSheet& copy, TSheetInfo& info) = 0;
  // The names of the sheet's tables leave its workbook's table names (the
  // sheet goes).
  virtual void DropTableNames(TSheet& sheet) = 0;
};

// The installed tables, or null.
ISheetTables* GetSheetTables();
void InstallSheetTables(ISheetTables* tables);

}  // namespace dzv
