#pragma once
// A workbook file read through the record dispatcher into the workbook
// globals and its sheets, with the bytes of its "Workbook" stream.

#include "../../../fuzz/FuzzSectionWalk.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"

namespace dzv::biff8test {

// Fonts come from the globals being read, as the workbook API gives them.
class TGlobalsApi final : public IWorkbookApi {
 public:
  TFontRecordList* FontList = nullptr;
  int32_t RecalcVersion = 0;
  bool XlsxVba = false;
  TDzvFont GetFont(int32_t index) override { return FontList->GetFont(index); }
  int32_t AddFont(const TDzvFont& font) override { return FontList->AddOrFindFont(font); }
  int32_t GetRecalcVersion() override { return RecalcVersion; }
  bool HasXlsxVbaProject() override { return XlsxVba; }
};

struct TReadBook {
  explicit TReadBook(plat::TBytes file) : Stream(std::move(file)), Ole(Stream), Walk(&Api) {
    Api.FontList = &Walk.Globals.Fonts;
    Ole.OpenStreamByName(u"Workbook");
    StreamBytes.resize(static_cast<size_t>(Ole.GetStreamSize()));
    Ole.Read(StreamBytes, Ole.GetStreamSize());
    Ole.OpenStreamByName(u"Workbook");
    Walk.Load(Ole);
  }
  TGlobalsApi Api;
  plat::TMemoryStream Stream;
  TOle2File Ole;
  plat::TBytes StreamBytes;
  fuzz::TSectionWalk Walk;
  TWorkbookGlobals& G() { return Walk.Globals; }
};

}  // namespace dzv::biff8test
