#pragma once
// What the sheets and the defined names ask of the tables of a sheet (the
// table parts of an .xlsx sheet), installed by the folder that reads them.
// Without an installation no sheet has a table.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class TSheet;
struct TXlsCellRange;

class ISheetTables {
 public:
  virtual ~ISheetTables() = default;
  // A table of the sheet is called name (ignoring case).
  virtual bool HasTable(const TSheet& sheet, plat::UStringView name) = 0;
  // Cells of block (0-based) inserted rowCount times its height or
  // colCount times its width below or right of it (negative counts: the
  // block deleted); at most one count is non-zero. Tables wholly inside a
  // deleted block go.
  virtual void ArrangeInsertRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount) = 0;
  virtual void ArrangeDeleteRange(TSheet& sheet, const TXlsCellRange& block, int32_t rowCount, int32_t colCount) = 0;
};

// The installed tables, or null.
ISheetTables* GetSheetTables();
void InstallSheetTables(ISheetTables* tables);

}  // namespace dzv
