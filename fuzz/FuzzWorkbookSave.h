#pragma once
// For the fuzz targets of the workbook loaders: a loaded workbook saved as
// BIFF8 must write what its sizes announced.

#include "FuzzRecordWriter.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/SaveData.h"

namespace fuzz {

inline void CheckBiff8Save(dzv::TWorkbook& book) {
  if (book.Globals->GetSheetCount() != book.SheetCount()) return;
  dzv::TSaveData save;
  TCountingWriter writer;
  book.SaveToStream(writer, &save);
  int64_t reported = book.Globals->TotalSize(&save);
  for (int32_t i = 0; i < book.SheetCount(); ++i) reported += book.Sheet(i).TotalSize(&save);
  CheckWritten(writer, reported);
}

}  // namespace fuzz
