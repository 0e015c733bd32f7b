// A file opened by the workbook object, then every sheet's options read
// through the slots (window, view, defaults, counts, print settings with the
// paper its printer data names, protection and calculation options); the
// paper of the input's own bytes taken as printer data, and the same bytes
// decoded as a hyperlink. Only engine errors may end a step.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/ole2

#include "FuzzInput.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/HyperLink.h"
#include "engine/drawing/HLinkFactory.h"
#include "platform/rtl/Stream.h"

namespace {

void ReadOptions(dzv::TDzvSpreadsheet& book) {
  book.GetLastSavedVersion();
  book.GetFirstSheetVisible();
  book.GetWorkbookWindowOptions();
  book.GetDefaultFormatFont();
  book.GetMultithreadedRecalcThreads();
  book.GetWriteAccess();
  book.GetLinkedFileCount();
  book.GetWorkbookProtectionOptions();
  book.HasWorkbookProtection();
  book.IsWriteProtected();
  book.GetTableStyleCount();
  book.GetSheetView();
  book.GetSheetZoom();
  book.GetSheetVisible();
  book.GetGridLinesColor();
  book.GetSheetTabColor();
  book.GetColCountWithColumnFormats();
  book.GetLastFormattedColumn();
  book.GetDefaultRowHeight();
  book.GetDefaultRowsHidden();
  book.GetConditionalFormatCount();
  book.GetSheetProtectionOptions();
  book.HasSheetProtectionPassword();
  for (int32_t i = 1; i <= book.GetProtectedRangeCount(); ++i) book.GetProtectedRange(i);
  book.GetPageHeader();
  book.GetPrintScale();
  book.GetPrintLandscape();
  book.GetPageStart();
  book.GetPrintOptions();
  book.GetPrintPaperDimensions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  dzv::PaperDimensionsOf(size >= 2 ? data[0] | data[1] << 8 : 0, bytes);
  try {
    dzv::THyperLink link;
    dzv::THLinkFactory::Get().DecodeHyperLink(bytes, link);
  } catch (const dzv::EDudoZovException&) {
  }
  plat::TMemoryStream stream(bytes);
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream);
  } catch (const dzv::EDudoZovException&) {
    return 0;
  }
  for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet) {
    try {
      book.SetActiveSheet(sheet);
      ReadOptions(book);
    } catch (const dzv::EDudoZovException&) {
    }
  }
  return 0;
}
