/*
 * Hands out file objects from the connector and implements loading, saving and active-sheet
 * access. Every load goes through LoadContainer, which needs a connected model. It parses into a
 * new TWorkbook and takes it only on success. The compound file's other streams are kept in
 * FOtherStreams, and SaveAsXls writes them back around a newly written workbook stream.
 * FActiveSheet holds the API's 1-based number, and each sheet accessor subtracts 1 before asking
 * the model.
 */
#include "legacyxls/LegacyXlsFile.h"

#include "legacyxls/DzvMessages.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

// ---- connector

std::unique_ptr<TSpreadsheet> TDIRIvevide::GetWorkbook() {
  // The overwrite setting is copied at creation, so later changes on the connector don't reach
  // objects already handed out.
  return std::make_unique<TLegacyXlsFile>(this, AllowOverwritingFiles);
}

void TDIRIvevide::Notification(const TXlsBaseTemplateStore* AComponent, TConnectorOperation Operation) {
  // Only the store held by this connector is forgotten; removing any other store leaves
  // TemplateStore as it is.
  if (Operation == TConnectorOperation::opRemove && AComponent && AComponent == TemplateStore) TemplateStore = nullptr;
}

// ---- file object

TLegacyXlsFile::TLegacyXlsFile(TDIRIvevide* aConnector, bool aAllowOverwritingFiles)
    : FConnector(aConnector), FAllowOverwritingFiles(aAllowOverwritingFiles) {}

TLegacyXlsFile::~TLegacyXlsFile() = default;

void TLegacyXlsFile::Connect() { FWorkbook = std::make_unique<TWorkbook>(); }

void TLegacyXlsFile::Disconnect() { FWorkbook.reset(); }

TWorkbook& TLegacyXlsFile::GetTWorkbook() const {
  if (!FWorkbook) RaiseXls(msg::ErrNoOpenFile);
  return *FWorkbook;
}

void TLegacyXlsFile::OpenFileAndOrSearch(plat::UStringView FileName, bool Search) {
  // A template store takes precedence over the disk. The name goes to it unchanged, so Search has
  // no effect here.
  if (FConnector && FConnector->TemplateStore) {
    auto stored = std::make_shared<plat::TMemoryStream>(FConnector->TemplateStore->GetStoredFile(FileName));
    LoadContainer([&] { return stored; }, FileName);
    return;
  }
  const plat::UString name =
      Search && FConnector ? FindFileOnBasePath(FConnector->BasePathToOpen, FileName) : plat::UString(FileName);
  // The file is read whole and closed before the load: others may go on
  // reading and writing it, and it is never held open after the call.
  auto bytes = std::make_shared<plat::TMemoryStream>();
  {
    plat::TFileStream file(std::filesystem::path(plat::ToUtf8(name)), plat::TFileMode::fmOpenRead);
    bytes->LoadFromStream(file);
  }
  LoadContainer([&] { return bytes; }, name);
}

void TLegacyXlsFile::LoadFromStream(plat::TStream& Stream) {
  // The rest of the stream, kept for the cells built later.
  LoadContainer([&] { return std::make_shared<plat::TMemoryStream>(Stream.ReadBytes(0)); }, u"");
}

void TLegacyXlsFile::LoadContainer(const std::function<std::shared_ptr<plat::TMemoryStream>()>& Read,
                                   plat::UStringView FileName) {
  // Called only for its check: before Connect this raises "no open file" before anything is read.
  GetTWorkbook();
  // Read into a new model and take it on success only, so the kept streams,
  // the active sheet and the model always belong to one file.
  auto fresh = std::make_unique<TWorkbook>();
  plat::TMemoryStream others;
  try {
    // Read runs inside the try, so a failed read also resets the object.
    const std::shared_ptr<plat::TMemoryStream> container = Read();
    // Parsing starts at the compound file's header whatever position the stream was left at.
    container->SetPosition(0);
    TOle2File ole(*container);
    ole.SelectStream(msg::WorkbookStreamName);
    // The sheets build their cells from the container when first used.
    fresh->LoadFromStream(ole, std::make_shared<TCellSource>(container, msg::WorkbookStreamName));
    // Copies the container, apart from the workbook stream, into others for later saves.
    ole.PrepareForWrite(others, msg::WorkbookStreamName, {});
    ole.FinishWrite();
  } catch (const plat::Exception& e) {
    FWorkbook = std::make_unique<TWorkbook>();
    FOtherStreams.clear();
    FActiveSheet = 0;
    FIsFileModified = false;
    // The container knows no file name: the message gets the one opened.
    if (!FileName.empty() && e.Message() == plat::Format(msg::ErrFileIsNotXls, {u""}))
      RaiseXls(msg::ErrFileIsNotXls, {FileName});
    throw;
  } catch (...) {
    FWorkbook = std::make_unique<TWorkbook>();
    FOtherStreams.clear();
    FActiveSheet = 0;
    FIsFileModified = false;
    throw;
  }
  FWorkbook = std::move(fresh);
  FOtherStreams = std::move(others.Bytes());
  // The model counts sheets from 0, so model sheet 0 becomes API sheet 1.
  FActiveSheet = FWorkbook->ActiveSheet() + 1;
  FIsFileModified = false;
}

void TLegacyXlsFile::SaveAsXls(plat::TStream& OutStream) {
  TWorkbook& workbook = GetTWorkbook();
  // Refuses to save a connected model that was never loaded.
  if (!workbook.Globals().Loaded()) RaiseXls(msg::ErrSectionNotLoaded);
  // Works on a copy of the kept bytes, so FOtherStreams stays intact and the save can be repeated.
  plat::TMemoryStream kept(FOtherStreams);
  TOle2File ole(kept);
  ole.SelectStream(msg::WorkbookStreamName);
  ole.PrepareForWrite(OutStream, msg::WorkbookStreamName, {});
  workbook.SaveToStream(ole, FIsFileModified);
  ole.FinishWrite();
}

int32_t TLegacyXlsFile::SheetCount() const { return GetTWorkbook().Globals().SheetCount(); }

plat::UString TLegacyXlsFile::GetActiveSheetName() const {
  // With FActiveSheet 0 (no load yet, or after a failed load) the index is -1, which is outside
  // the list.
  return GetTWorkbook().Globals().GetSheetName(FActiveSheet - 1);
}

void TLegacyXlsFile::SetActiveSheetName(plat::UStringView Value) {
  GetTWorkbook().Globals().SetSheetName(FActiveSheet - 1, Value);
}

plat::UString TLegacyXlsFile::GetActiveSheetCodeName() const {
  return GetTWorkbook().Sheets().Items(FActiveSheet - 1)->CodeName();
}

void TLegacyXlsFile::SetActiveSheetCodeName(plat::UStringView Value) {
  TSheetList& sheets = GetTWorkbook().Sheets();
  // The active sheet is checked too, so setting a sheet's current code name again raises.
  for (int32_t i = 0; i < sheets.Count(); ++i)
    if (sheets.Items(i)->CodeName() == Value) RaiseXls(msg::ErrDuplicatedSheetName, {Value});
  sheets.Items(FActiveSheet - 1)->SetCodeName(Value);
}

TXlsSheetVisible TLegacyXlsFile::GetActiveSheetVisible() const {
  return GetTWorkbook().Globals().GetSheetVisible(FActiveSheet - 1);
}

void TLegacyXlsFile::SetActiveSheetVisible(TXlsSheetVisible Value) {
  GetTWorkbook().Globals().SetSheetVisible(FActiveSheet - 1, Value);
}

// Changes the model's own active sheet; FActiveSheet is left alone.
void TLegacyXlsFile::SelectSheet(int32_t SheetNo) { GetTWorkbook().SetActiveSheet(SheetNo - 1); }

bool TLegacyXlsFile::IsWorksheet(int32_t index) const { return GetTWorkbook().IsWorksheet(index - 1); }

TSheet& TLegacyXlsFile::ActiveSheetSection() const { return *GetTWorkbook().Sheets().Items(FActiveSheet - 1); }

// Null when the active sheet is not a worksheet.
TWorkSheet* TLegacyXlsFile::ActiveWorkSheet() const { return dynamic_cast<TWorkSheet*>(&ActiveSheetSection()); }

TWorkSheet& TLegacyXlsFile::ActiveWorkSheetOrRaise() const { return GetTWorkbook().WorkSheets(FActiveSheet - 1); }

void TLegacyXlsFile::RestoreObjectCoords() { GetTWorkbook().RestoreObjectCoords(FActiveSheet - 1); }

}  // namespace legacyxls
