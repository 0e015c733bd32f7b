#pragma once
// What the workbook benches share: the peak resident size of the process so
// far, a workbook API answering fonts, and a BIFF8 workbook loaded from the
// bytes of an .xls file.

#include "engine/biff8/Workbook.h"
#include "engine/core/WorkbookApi.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Stream.h"
#include "PeakMemory.h"

namespace benchsupport {

// A workbook API that answers fonts with the default one, for benches of
// the record model without the workbook object.
class TBenchWorkbook final : public dzv::IWorkbookApi {
 public:
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont::Init(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
};

inline void LoadWorkbook(dzv::TWorkbook& book, const plat::TBytes& bytes) {
  plat::TMemoryStream stream(bytes);
  dzv::TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  book.LoadFromOle(ole);
}

}  // namespace benchsupport
