/*
 * Fills the argument objects of the virtual-mode reading events. The start event collects every
 * sheet name and proposes the first as the sheet to read. SetCell refills one read event for each
 * cell.
 */
#include "engine/core/VirtualCells.h"

namespace dzv {

TVirtualCellStartReadingEventArgs::TVirtualCellStartReadingEventArgs(ISheetLookup& workbook) {
  const int32_t count = workbook.GetSheetCount();
  // Sheets are 1-based in the lookup, so sheet i lands at SheetNames[i-1].
  for (int32_t i = 1; i <= count; ++i) SheetNames.push_back(workbook.GetSheetName(i));
  if (!SheetNames.empty()) SheetToRead = SheetNames[0];
}

TVirtualCellStartReadingEventArgs::TVirtualCellStartReadingEventArgs(std::vector<plat::UString> sheetNames)
    : SheetNames(std::move(sheetNames)) {
  if (!SheetNames.empty()) SheetToRead = SheetNames[0];
}

void TVirtualCellReadEventArgs::SetCell(int32_t sheet, int32_t row, int32_t col, int32_t sheetIndex, int32_t xf,
                                        const TCellValue& value) {
  Cell = TVirtualCellValue{sheet, row, col, value, xf};
  Reply = 0;
  // The name is looked up only when the sheet changes, and an out-of-range sheetIndex gives an
  // empty name.
  if (sheet != lastSheet_) {
    lastSheet_ = sheet;
    SheetName = sheetIndex >= 0 && static_cast<size_t>(sheetIndex) < SheetNames.size()
                    ? SheetNames[static_cast<size_t>(sheetIndex)]
                    : plat::UString();
  }
}

}  // namespace dzv
