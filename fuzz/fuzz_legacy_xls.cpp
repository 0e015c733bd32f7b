// Excel 2-4 worksheet files read into the model, then saved as BIFF8 when
// they loaded; what the save writes must be what the sizes announced.
// fuzz-seeds: tests/data/legacy
// fuzz-seeds: tests/data/drawingrecords/old_pictures

#include "FuzzInput.h"
#include "FuzzWorkbookSave.h"
#include "engine/biff8/Xls2_4RecordLoader.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TWorkbook book(nullptr);
  try {
    if (dzv::TXls2_4RecordLoader::LoadWorkbook(book, stream, u"fuzz.xls")) fuzz::CheckBiff8Save(book);
  } catch (const plat::Exception&) {
  }
  return 0;
}
