// A file opened by the workbook object with automatic detection, a password
// event that answers a wrong password, then saved as xls and as the
// repeatable image when it opened. Only engine errors may end it.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/encryption
// fuzz-seeds: tests/data/ole2
// fuzz-seeds: tests/data/legacy
// fuzz-seeds: tests/data/biff5
// fuzz-seeds: fuzz/seeds/pxl
// fuzz-seeds: tests/data/interop

#include <cstdlib>

#include "FuzzInput.h"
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
    plat::TMemoryStream out;
    book.SaveToStream(out, dzv::TFileFormats::Xls, u'\t', nullptr);
    plat::TMemoryStream image;
    book.SaveRepeatable(image, 0);
  } catch (const dzv::EDudoZovException&) {
  }
  return 0;
}
