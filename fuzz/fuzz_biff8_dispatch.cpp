// The record dispatch: every substream of the "Workbook" stream of a compound
// file read through the record-id switch and filed in the globals and the
// sheets, drawings, notes and charts kept as read.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/condfmt

#include "FuzzSectionWalk.h"
#include "FuzzWorkbookStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::OnWorkbookStream(data, size, [](dzv::TOle2File& ole) {
    fuzz::TSectionWalk walk(nullptr);
    walk.Load(ole);
  });
}
