// The Excel 95 workbook: the "Book" stream of a compound file read into the
// model by the BIFF5 loader (texts decoded, formulas rewritten to BIFF8,
// notes kept), then saved as BIFF8 with the sizes it announced checked.
// fuzz-seeds: tests/data/biff5
// fuzz-seeds: tests/data/drawingrecords/old_pictures

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/biff8/Xls95RecordLoader.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TOle2File ole(stream, true);
    if (ole.NotOle2() || !ole.SelectStream(u"Book", true)) return 0;
    dzv::TWorkbook book(nullptr);
    dzv::LoadXls95Workbook(book, ole);
    if (book.Globals->GetSheetCount() != book.SheetCount()) return 0;
    dzv::TSaveData save;
    fuzz::TCountingWriter writer;
    book.SaveToStream(writer, &save);
    int64_t reported = book.Globals->TotalSize(&save);
    for (int32_t i = 0; i < book.SheetCount(); ++i) reported += book.Sheet(i).TotalSize(&save);
    fuzz::CheckWritten(writer, reported);
  } catch (const plat::Exception&) {
  }
  return 0;
}
