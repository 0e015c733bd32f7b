// A file opened by the workbook object with automatic detection, a password
// event that answers a wrong password; when it opened, every option slot read
// on every sheet, then saved as xls and as the repeatable image. Only engine
// errors may end it.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/encryption
// fuzz-seeds: tests/data/ole2
// fuzz-seeds: tests/data/legacy
// fuzz-seeds: tests/data/biff5
// fuzz-seeds: fuzz/seeds/pxl
// fuzz-seeds: tests/data/interop

#include "FuzzInput.h"
#include "FuzzWorkbookOptions.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Protection.h"
#include "platform/rtl/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TDzvSpreadsheet book;
  book.Protection->OnPassword = [](dzv::TOnPasswordEventArgs& args) { args.Password = u"wrong"; };
  try {
    book.Open(stream);
  } catch (const dzv::EDudoZovException&) {
    return 0;
  }
  fuzz::ReadEveryOption(book);
  fuzz::SaveEveryWay(book);
  return 0;
}
