#pragma once
// Events of reading a workbook cell by cell without keeping it in memory.

#include <cstdint>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

struct TVirtualCellValue {
  int32_t Sheet = 0;  // counted from 1
  int32_t Row = 0;
  int32_t Col = 0;
  TCellValue Value;
  int32_t XF = 0;
};

class TVirtualCellStartReadingEventArgs : public EventArgs {
 public:
  explicit TVirtualCellStartReadingEventArgs(ISheetLookup& workbook);
  // The names given; the first is the sheet to read.
  explicit TVirtualCellStartReadingEventArgs(std::vector<plat::UString> sheetNames);
  std::vector<plat::UString> SheetNames;
  plat::UString SheetToRead;  // the first sheet unless the handler changes it
};

class TVirtualCellReadEventArgs : public EventArgs {
 public:
  explicit TVirtualCellReadEventArgs(std::vector<plat::UString> sheetNames) : SheetNames(std::move(sheetNames)) {}
  TVirtualCellValue Cell;
  plat::UString SheetName;
  std::vector<plat::UString> SheetNames;
  int32_t Reply = 0;  // cleared before each cell

  void SetCell(int32_t sheet, int32_t row, int32_t col, int32_t sheetIndex, int32_t xf, const TCellValue& value);

 private:
  int32_t lastSheet_ = -1;
};

class TVirtualCellEndReadingEventArgs : public EventArgs {};

}  // namespace dzv
