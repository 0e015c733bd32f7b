/*
 * Supplies new sheets and workbooks from blank templates built into the engine as a zip resource.
 * The module registers the zip bytes under a fixed resource name, and GetEmptyWorkbookStream pulls
 * the format's entry into memory. LoadFromEmptyFile reads that file's Workbook stream, skips its
 * global records and loads the first sheet through the target workbook's own loader tables.
 * CreateEmptyWorkSheet wraps this for a fresh worksheet.
 */
#include "engine/biff8/EmptyWorkbooks.h"

#include "engine/biff8/Sections.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/Zip.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/EngineModule.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

constexpr char16_t kResourceName[] = u"EmptyFiles_zip";

// Makes the embedded zip reachable by OpenResourceStream under kResourceName.
void RegisterEmptyFiles() { RegisterResource(kResourceName, EmbeddedEmptyFilesZip()); }
void KeepEmptyFiles() {}

}  // namespace

TEngineModule EmptyFilesModule{"empty files", RegisterEmptyFiles, KeepEmptyFiles};

const char16_t* EmptyWorkbookEntry(TSpreadsheetFormat format) {
  switch (format) {
    case TSpreadsheetFormat::v2007: return u"EmptyWorkbook2007.xls";
    case TSpreadsheetFormat::v2010: return u"EmptyWorkbook2010.xls";
    case TSpreadsheetFormat::v2013: return u"EmptyWorkbook2013.xls";
    case TSpreadsheetFormat::v2016: return u"EmptyWorkbook2016.xls";
    case TSpreadsheetFormat::v2019: return u"EmptyWorkbook2019.xls";
    default: return u"EmptyWorkbook.xls";
  }
}

std::unique_ptr<plat::TMemoryStream> GetEmptyWorkbookStream(TSpreadsheetFormat format) {
  TZippyReader zip(true);
  zip.Open(OpenResourceStream(kResourceName));
  std::unique_ptr<plat::TStream> entry = zip.GetEntryStream(EmptyWorkbookEntry(format));
  auto out = std::make_unique<plat::TMemoryStream>();
  uint8_t buffer[4096];
  // Copies in 4096-byte chunks until Read returns zero or a negative count; rewinding afterwards
  // lets the caller read from the start.
  for (;;) {
    const int64_t n = entry->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    out->Write(buffer, n);
  }
  out->SetPosition(0);
  return out;
}

void LoadFromEmptyFile(TSheet& sheet, TWorkbookGlobals& globals, TSpreadsheetFormat format) {
  std::unique_ptr<plat::TMemoryStream> stream = GetEmptyWorkbookStream(format);
  TOle2File ole(*stream);
  ole.OpenStreamByName(u"Workbook");
  TXlsRecordLoader loader(ole, &globals, &globals.FunctionCache, nullptr, nullptr, 0, nullptr, &globals.Patterns,
                          &globals.Borders, globals.Workbook, &globals.SST, globals.XFMap.get());
  loader.ReadHeader();
  // The template's globals are skipped: the sheet reads against the target's.
  for (;;) {
    if (loader.AtStreamEnd()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    if (loader.ReadRawRecord()->Id == TEOFRecord::kId) break;
  }
  // The record after that EOF must be the BOF of the first sheet.
  std::unique_ptr<TBOFRecord> bof = loader.ReadBOF();
  if (!bof) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  sheet.LoadFromStream(loader, std::move(bof));
  sheet.PageSetup.Pls.reset();
  if (sheet.Window.Window2) sheet.Window.Window2->SetSelected(false);
}

std::unique_ptr<TWorkSheet> CreateEmptyWorkSheet(TWorkbookGlobals& globals, TSpreadsheetFormat format) {
  auto sheet = std::make_unique<TWorkSheet>(&globals);
  sheet->SheetId = NewSheetGuid();
  LoadFromEmptyFile(*sheet, globals, format);
  return sheet;
}

}  // namespace dzv
