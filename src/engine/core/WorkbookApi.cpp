/*
 * Default bodies of the IWorkbookApi methods that answer through out parameters: text is stored
 * unconverted, a cell is its own merged range, and values are empty.
 */
#include "engine/core/WorkbookApi.h"

#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/RichString.h"

namespace dzv {

void IWorkbookApi::ConvertText(const plat::UString& text, int32_t /*option*/, TCellValue& value) {
  value = TCellValue::FromString(text);
}

void IWorkbookApi::GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) {
  range = TXlsCellRange::Create(row, col, row, col);
}

void IWorkbookApi::GetCellValue(int32_t /*row*/, int32_t /*col*/, TCellValue& value) { value = TCellValue::Empty(); }

void IWorkbookApi::GetRichStringFromCell(int32_t row, int32_t col, TRichString& text) {
  // Goes through the virtual GetCellText, so overriding that also changes this default.
  text = TRichString::Create(GetCellText(row, col));
}

}  // namespace dzv
