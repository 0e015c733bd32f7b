// Clipboard data pasted into a workbook: the bytes opened as a workbook and
// pasted at B2 (insert mode and values only chosen by the input's size), and
// the same bytes as UTF-8 text pasted at C3; the pasted area then copied back
// as text, as a one-sheet .xls and as HTML. Only engine errors may end it.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: fuzz/seeds/clipboard_paste

#include <algorithm>

#include "FuzzInput.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Stream.h"

namespace {

void CopyBack(dzv::TDzvSpreadsheet& book) {
  const int32_t rows = std::min(book.GetRowCount(), 200), cols = std::min(book.GetColCount(), 40);
  if (rows < 1 || cols < 1) return;
  for (int32_t format = 0; format <= 2; ++format) {
    plat::TMemoryStream out;
    book.CopyRangeToClipboardFormat(format, dzv::TXlsCellRange::Create(1, 1, rows, cols), &out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t insertMode = static_cast<int32_t>(size % 6);
  dzv::TDzvSpreadsheet book;
  book.NewFile(1);
  try {
    plat::TMemoryStream stream(fuzz::Bytes(data, size));
    book.PasteFromClipboardWorkbook(2, 2, size % 2 == 0, &stream, insertMode);
  } catch (const dzv::EDudoZovException&) {
  }
  try {
    const plat::UString text = plat::FromUtf8(fuzz::Chars(data, size));
    book.PasteFromClipboardText(3, 3, &text, insertMode);
    CopyBack(book);
  } catch (const dzv::EDudoZovException&) {
  }
  return 0;
}
