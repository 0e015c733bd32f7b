// The record dispatch: every substream of the "Workbook" stream of a compound
// file read through the record-id switch and filed in the globals and the
// sheets, drawings, notes and charts kept as read.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/condfmt

#include "FuzzInput.h"
#include "FuzzSectionWalk.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TOle2File ole(stream, true);
    if (ole.NotOle2() || !ole.SelectStream(u"Workbook", true)) return 0;
    fuzz::TSectionWalk walk(nullptr);
    walk.Load(ole);
  } catch (const plat::Exception&) {
  }
  return 0;
}
