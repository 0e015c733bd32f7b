#pragma once
// Walks the substreams of a workbook stream through the record dispatcher:
// the globals first, then one section per sheet, each record filed where
// its id belongs. The tests of the record dispatch and its fuzz target share
// it; the workbook's own loops replace it once the globals and sheet loaders
// are there.

#include <memory>
#include <vector>

#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/XlsMessages.h"

namespace fuzz {

class TSectionWalk {
 public:
  static constexpr int32_t kMaxSheets = 4096;
  static constexpr int32_t kMaxNesting = 64;

  explicit TSectionWalk(dzv::IWorkbookApi* workbook) : Globals(workbook) {}

  dzv::TWorkbookGlobals Globals;
  std::vector<std::unique_ptr<dzv::TSheet>> Sheets;
  std::unique_ptr<dzv::TXlsRecordLoader> Loader;

  // ole has its "Workbook" stream selected.
  void Load(dzv::TOle2File& ole, std::unique_ptr<dzv::TEncryptionData> encryption = nullptr) {
    Globals.CreateXFMap();
    Loader = std::make_unique<dzv::TXlsRecordLoader>(ole, &Globals, &Globals.FunctionCache, nullptr, nullptr, 0,
                                                     std::move(encryption), &Globals.Patterns, &Globals.Borders,
                                                     Globals.Workbook, &Globals.SST, Globals.XFMap.get());
    Loader->ReadHeader();
    while (!Loader->AtStreamEnd() && Loader->RecordId() != 0) {
      if (Loader->RecordId() == dzv::TEOFRecord::kId) {
        Loader->SkipRecord();
        continue;
      }
      std::unique_ptr<dzv::TBOFRecord> bof = Loader->ReadBOF();
      if (!bof) dzv::DzvRaiseXlsError(dzv::XlsMsg::ErrExcelInvalid);
      const int32_t type = bof->DataSize() >= 4 ? bof->GetUInt16(2) : 0;
      dzv::TRCX rcx;
      if (type == 0x0005) {
        Globals.LoadFromStream(*Loader, std::move(bof));
      } else {
        if (static_cast<int32_t>(Sheets.size()) >= kMaxSheets) dzv::DzvRaiseXlsError(dzv::XlsMsg::ErrExcelInvalid);
        Sheets.push_back(NewSheet(type));
        dzv::TSheet* sheet = Sheets.back().get();
        sheet->Bof = std::move(bof);
        Loader->BeginSheet(sheet);
        if (sheet->GetSheetKind() == dzv::skUnsupported) {
          int32_t depth = 1;
          while (depth > 0) {
            if (depth > kMaxNesting) dzv::DzvRaiseXlsError(dzv::XlsMsg::ErrExcelInvalid);
            Loader->LoadRawRecord(sheet->OtherRecords, depth);
          }
        } else {
          while (!sheet->Eof) Loader->LoadRecord(rcx, 0);
        }
        Loader->EndSheet();
      }
      if (Globals.GetSheetCount() > 0 && static_cast<int32_t>(Sheets.size()) >= Globals.GetSheetCount()) break;
    }
  }

 private:
  std::unique_ptr<dzv::TSheet> NewSheet(int32_t type) {
    switch (type) {
      case 0x0010: return std::make_unique<dzv::TWorkSheet>(&Globals);
      case 0x0020: return std::make_unique<dzv::TDzvChart>(&Globals, false);
      case 0x0040: return std::make_unique<dzv::TMacroSheet>(&Globals);
      default: return std::make_unique<dzv::TDzvUnsupportedSheet>(&Globals);
    }
  }
};

}  // namespace fuzz
