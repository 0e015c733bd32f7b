#pragma once
// What the workbook benches share: the peak resident size of the process so
// far, and a BIFF8 workbook loaded from the bytes of an .xls file.

#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Stream.h"
#include "PeakMemory.h"

namespace benchsupport {

inline void LoadWorkbook(dzv::TWorkbook& book, const plat::TBytes& bytes) {
  plat::TMemoryStream stream(bytes);
  dzv::TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  book.LoadFromOle(ole);
}

}  // namespace benchsupport
