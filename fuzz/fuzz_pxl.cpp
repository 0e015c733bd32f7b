// Pocket Excel workbooks read into the model, then saved as BIFF8 when they
// loaded (what the save writes must be what the sizes announced) and as
// Pocket Excel, which must load again.

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/biff8/PxlRecordLoader.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/SaveData.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TWorkbook book(nullptr);
  try {
    if (!dzv::TPxlRecordLoader::LoadWorkbook(book, stream, u"fuzz.pxl")) return 0;
    if (book.Globals->GetSheetCount() != book.SheetCount() || book.SheetCount() == 0) return 0;
    dzv::TSaveData save;
    fuzz::TCountingWriter writer;
    book.SaveToStream(writer, &save);
    int64_t reported = book.Globals->TotalSize(&save);
    for (int32_t i = 0; i < book.SheetCount(); ++i) reported += book.Sheet(i).TotalSize(&save);
    fuzz::CheckWritten(writer, reported);
    plat::TMemoryStream pxl;
    book.SaveToPxl(pxl);
    plat::TMemoryStream again(pxl.Bytes());
    dzv::TWorkbook reloaded(nullptr);
    if (!dzv::TPxlRecordLoader::LoadWorkbook(reloaded, again)) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  return 0;
}
