// The workbook: the "Workbook" stream of a compound file read into the model
// substream by substream, then saved when it loaded whole; what the save
// writes must be what the sizes announced.
// fuzz-seeds: tests/data/biff8

#include "FuzzRecordWriter.h"
#include "FuzzWorkbookStream.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::OnWorkbookStream(data, size, [](dzv::TOle2File& ole) {
    dzv::TWorkbook book(nullptr);
    book.LoadFromOle(ole);
    dzv::TSaveData save;
    int64_t reported = book.Globals->GetSheetCount() == book.SheetCount() ? 0 : -1;
    if (reported < 0) return;
    fuzz::TCountingWriter writer;
    book.SaveToStream(writer, &save);
    reported = book.Globals->TotalSize(&save);
    for (int32_t i = 0; i < book.SheetCount(); ++i) reported += book.Sheet(i).TotalSize(&save);
    fuzz::CheckWritten(writer, reported);
  });
}
