// A file opened by the workbook object, then every option slot read on every
// sheet (window, view, defaults, counts, print settings with the paper its
// printer data names, protection, calculation and file options) and the
// workbook saved; the paper of the input's own bytes taken as printer data,
// and the same bytes decoded as a hyperlink. Only engine errors may end a
// step.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/ole2

#include "FuzzInput.h"
#include "FuzzWorkbookOptions.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/HyperLink.h"
#include "engine/drawing/HLinkFactory.h"
#include "platform/rtl/Stream.h"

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
  fuzz::ReadEveryOption(book);
  fuzz::SaveEveryWay(book);
  return 0;
}
