// Pocket Excel workbooks read into the model, then saved as BIFF8 when they
// loaded (what the save writes must be what the sizes announced) and as
// Pocket Excel, which must load again.

#include "FuzzInput.h"
#include "FuzzWorkbookSave.h"
#include "engine/biff8/PxlRecordLoader.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TWorkbook book(nullptr);
  try {
    if (!dzv::TPxlRecordLoader::LoadWorkbook(book, stream, u"fuzz.pxl") || book.SheetCount() == 0) return 0;
    fuzz::CheckBiff8Save(book);
    plat::TMemoryStream pxl;
    book.SaveToPxl(pxl);
    plat::TMemoryStream again(pxl.Bytes());
    dzv::TWorkbook reloaded(nullptr);
    if (!dzv::TPxlRecordLoader::LoadWorkbook(reloaded, again)) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  return 0;
}
