/*
 * Holds a workbook as a global record set plus a list of sheets, which borrow those globals, and
 * moves it between that model and a BIFF8 stream. Loading reads the globals substream, then one
 * BOF-started substream per sheet. In virtual reading it can jump to the next sheet that was asked
 * for and fill skipped places with empty worksheets. AfterLoad then binds each sheet's comments
 * and shapes. Saving first runs PrepareToSave (sheet types, code names, defaults, SST packing,
 * visibility checks, theme bytes). It then sizes every part so each BOUNDSHEET gets its sheet's
 * offset, and only then writes. Inserting, copying, replacing and deleting sheets keep names,
 * references, tables and formulas in step, and translate XFs when a sheet comes from another
 * workbook.
 */
#include "engine/biff8/Workbook.h"

#include <algorithm>
#include <unordered_map>

#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/SheetTables.h"
#include "engine/biff8/StructRefSaveImages.h"
#include "engine/biff8/XlsxTableCache.h"
#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/CellRange.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/InstalledThemeCodec.h"
#include "engine/core/SaveData.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/XFRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/UString.h"

namespace dzv {

namespace {

// Raised through RaiseSheetIndex with the bad index followed by the lowest and highest index
// allowed.
constexpr int32_t kInvalidSheetMessage = 34;
constexpr int32_t kSelectVisibleMessage = 41;
constexpr int32_t kNoVisibleMessage = 42;
// The value SheetVisibility returns for a sheet whose two visibility bits are 0 or 3.
constexpr int32_t kVisible = 2;

// The digits are ASCII, so widening each char to a UString unit keeps the text exact.
plat::UString DecimalText(int64_t n) {
  const std::string s = std::to_string(n);
  return plat::UString(s.begin(), s.end());
}

}  // namespace

// Expects taken to be sorted and upper-cased. A trailing run of ASCII digits is split off as a
// counter. The upper-cased name is compared with taken, and the counter rises until the name is
// free. For example, "Sheet1" with taken {"SHEET1","SHEET2"} tries SHEET1, then SHEET2, then
// SHEET3, and returns "Sheet3". A name with no digits starts from the bare name: "Data" becomes
// "Data1" if DATA is taken. Leading zeros are lost once the counter moves, so "Sheet01" can become
// "Sheet2". The result keeps the base's own case.
plat::UString UniqueCodeName(const plat::UString& name, std::vector<plat::UString>& taken) {
  size_t digitsAt = name.size();
  while (digitsAt > 0 && IsAsciiDigit(name[digitsAt - 1])) --digitsAt;
  const plat::UString base = name.substr(0, digitsAt);
  plat::UString digits = name.substr(digitsAt);
  const plat::UString upperBase = plat::UpperCase(base);
  // Digits beyond what a counter holds start the count at 0.
  int64_t number = 0;
  // Fifteen decimal digits always fit an int64, so the running product cannot overflow.
  if (!digits.empty() && digits.size() <= 15)
    for (char16_t c : digits) number = number * 10 + (c - u'0');
  plat::UString candidate = upperBase + digits;
  while (std::binary_search(taken.begin(), taken.end(), candidate)) {
    ++number;
    digits = DecimalText(number);
    candidate = upperBase + digits;
  }
  // upper_bound keeps taken sorted, so the next call's binary_search stays valid, and the name
  // just given counts as taken.
  taken.insert(std::upper_bound(taken.begin(), taken.end(), candidate), candidate);
  return base + digits;
}

namespace {

// The names the workbook's cell formulas use, outside the sheets being deleted.
void LinkNames(TWorkbook& book) {
  // These callbacks hold a reference to this workbook and are stored in the globals' Links. New
  // globals need them set again, which Clear does.
  book.Globals->Links.MarkWorkbookFormulas = [&book](TCoreDeletedRanges& deleted, int32_t first, int32_t count) {
    book.Sheets.UpdateDeletedRanges(first, count, deleted);
  };
  book.Globals->Links.FindTable = [&book](const plat::UString& name) {
    return book.Globals->TableNames().Contains(name);
  };
}

}  // namespace

TWorkbook::TWorkbook(IWorkbookApi* workbook)
    : Workbook(workbook), Globals(std::make_unique<TWorkbookGlobals>(workbook)) {
  // Runs after Globals exists, because the callbacks are stored inside it.
  LinkNames(*this);
}

TWorkbook::~TWorkbook() {
  // Sheets borrow the globals.
  Sheets.DeleteSheets(0, Sheets.GetCount());
}

// Deletes the sheets before replacing the globals they borrow, then wires the new globals'
// callbacks. Loaded goes back to false.
void TWorkbook::Clear() {
  Sheets.DeleteSheets(0, Sheets.GetCount());
  Globals = std::make_unique<TWorkbookGlobals>(Workbook);
  LinkNames(*this);
  Loaded = false;
}

// An index outside 0..SheetCount()-1 is reported with message 34 before any sheet is touched.
TSheet& TWorkbook::Sheet(int32_t index) const {
  if (index < 0 || index >= SheetCount()) RaiseSheetIndex(index, 0, SheetCount() - 1);
  return *Sheets.GetSheet(index);
}

// A sheet of another kind (chart, macro, unsupported) is reported the same way as an index out of
// range.
TWorkSheet& TWorkbook::WorkSheets(int32_t index) const {
  auto* sheet = dynamic_cast<TWorkSheet*>(&Sheet(index));
  if (sheet == nullptr) RaiseSheetIndex(index, 0, SheetCount() - 1);
  return *sheet;
}

void TWorkbook::RaiseSheetIndex(int32_t index, int32_t low, int32_t high) {
  DzvRaiseXlsError(kInvalidSheetMessage, {TVarRec(index), TVarRec(low), TVarRec(high)});
}

// index receives IndexOf's result even when the name is not found, so it is only meaningful when
// this returns true.
bool TWorkbook::FindSheet(const plat::UString& name, int32_t& index) const {
  index = Globals->BoundSheets.SheetNames.IndexOf(name);
  return index >= 0;
}

// Maps the low two BOUNDSHEET visibility bits: 1 gives 0, 2 gives 1, and 0 or 3 give kVisible. For
// example, 0x06 has low bits 2 and gives 1.
int32_t TWorkbook::SheetVisibility(int32_t index) const {
  const TBoundSheetRecord* record = Globals->BoundSheets.Sheet(index);
  switch (record->GetVisibility() & 3) {
    case 1: return 0;
    case 2: return 1;
    default: return kVisible;
  }
}

// Any BOF type other than worksheet, chart or macro sheet becomes an unsupported sheet, so loading
// can go on. Each new sheet gets a fresh id.
std::unique_ptr<TSheet> TWorkbook::NewSheetForBOF(int32_t type) {
  std::unique_ptr<TSheet> sheet;
  switch (type) {
    case TBOFRecord::kWorksheet: sheet = std::make_unique<TWorkSheet>(Globals.get()); break;
    case TBOFRecord::kChart: sheet = std::make_unique<TDzvChart>(Globals.get(), false); break;
    case TBOFRecord::kMacroSheet: sheet = std::make_unique<TMacroSheet>(Globals.get()); break;
    default: sheet = std::make_unique<TDzvUnsupportedSheet>(Globals.get());
  }
  sheet->SheetId = NewSheetGuid();
  return sheet;
}

// The XF map is made before the loader, which receives it. A caller's SST takes the place of the
// globals' own when one is given. Returns the password of the encryption the loader ended with, or
// an empty string.
plat::UString TWorkbook::LoadFromOle(TOle2File& ole, std::unique_ptr<TEncryptionData> encryption,
                                     TVirtualReader* virtualReader, TSST* sst) {
  Globals->CreateXFMap();
  TXlsRecordLoader loader(ole, Globals.get(), &Globals->FunctionCache, virtualReader, nullptr, 0,
                          std::move(encryption), &Globals->Patterns, &Globals->Borders, Workbook, sst ? sst : &Globals->SST,
                          Globals->XFMap.get());
  // Stays false until a globals substream has been read, and is set again by AfterLoad.
  Loaded = false;
  LoadFromStream(loader);
  AfterLoad();
  if (virtualReader && Workbook) {
    TVirtualCellEndReadingEventArgs args;
    Workbook->DoVirtualCellEndReading(args);
  }
  TEncryptionData* used = loader.GetEncryption();
  return used ? used->Password : plat::UString();
}

// Reads substream after substream. EOF records between them are skipped, a record id of 0 ends the
// loop, and every other substream must start with a BOF. After the globals, a virtual reader may
// stop the loop or seek ahead to the next sheet it wants.
void TWorkbook::LoadFromStream(TBinRecordLoader& loader) {
  TVirtualReader* reader = loader.GetVirtualReader();
  bool globalsRead = false;
  loader.ReadHeader();
  while (!loader.Eof() && loader.RecordId() != 0) {
    if (loader.RecordId() == TEOFRecord::kId) {
      loader.SkipRecord();
      continue;
    }
    if (reader && globalsRead && !MoveToNextVirtualSheet(loader, *reader)) break;
    std::unique_ptr<TBOFRecord> bof = loader.ReadBOF();
    if (!bof) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    // The index the sheet about to be read will get; while reading the globals it is 0.
    loader.SheetIndex = SheetCount();
    if (bof->BOFType() == TBOFRecord::kGlobals) {
      Globals->LoadFromStream(loader, std::move(bof));
      Loaded = true;
      if (reader && !globalsRead) reader->StartReading();
      globalsRead = true;
    } else {
      // The workbook's sheet limit: one more sheet substream is treated as a damaged file.
      if (SheetCount() >= kMaxSheets) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      // A sheet that fails to load stays in the list.
      const int32_t added = Sheets.Add(NewSheetForBOF(bof->BOFType()));
      try {
        Sheets.GetSheet(added)->LoadFromStream(loader, std::move(bof));
      } catch (...) {
        // A refusal names the sheet it stopped in (and, from the loader,
        // the cell or record).
        DzvRethrowAt(added < Globals->GetSheetCount() ? DzvSheetPlace(Globals->GetSheetName(added)) : plat::UString());
      }
      if (reader && !reader->IsFinished()) reader->FlushCell(SheetCount());
    }
    // Stops as soon as every bound sheet has its substream, so data after the last one is not
    // read. With no bound sheets listed, it keeps reading until Eof or record id 0.
    if (Globals->GetSheetCount() > 0 && SheetCount() >= Globals->GetSheetCount()) break;
  }
  // A workbook has a sheet, and a substream for every sheet its globals
  // list: a stream of globals alone, or BOUNDSHEET offsets past its end,
  // is a damaged file.
  if (SheetCount() == 0 || SheetCount() != Globals->GetSheetCount()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

// Fills places the virtual reader skips. CompleteDefaults gives the new sheet its default records.
void TWorkbook::AppendEmptyWorksheet() {
  const int32_t added = Sheets.Add(NewSheetForBOF(TBOFRecord::kWorksheet));
  Sheets.GetSheet(added)->CompleteDefaults();
}

// The number of sheets is capped at kMaxSheets. When the reader is done, every remaining place
// becomes an empty worksheet and false ends the load, so the count matches the globals. A target
// past the current count is reached by padding and seeking to its BOUNDSHEET offset. For example,
// with 5 sheets, 1 loaded and target 3, sheets 1 and 2 are added empty and the stream moves to
// sheet 3. Otherwise reading goes on from the current position.
bool TWorkbook::MoveToNextVirtualSheet(TBinRecordLoader& loader, TVirtualReader& reader) {
  reader.ClearSheetState();
  const int32_t total = std::min(Globals->GetSheetCount(), kMaxSheets);
  if (reader.Finished || reader.NextSheet.empty()) {
    while (SheetCount() < total) AppendEmptyWorksheet();
    return false;
  }
  const int32_t index = reader.SheetToRead(reader.NextSheet, SheetCount());
  reader.Stopped = false;
  if (index > SheetCount()) {
    while (SheetCount() < index) AppendEmptyWorksheet();
    loader.SeekToSheet(Globals->BoundSheets.Sheet(index)->GetStreamPosition());
  }
  return true;
}

// Runs once every sheet is in place. Each sheet's cells take its DEFAULTROWHEIGHT record, and its
// comments are bound to their drawing shapes.
void TWorkbook::AfterLoad() {
  Globals->SST.ClearIndexList();
  for (int32_t i = 0; i < SheetCount(); ++i) {
    TSheet& sheet = Sheet(i);
    sheet.Cells->SetDefaultRowHeightRecord(sheet.SheetGlobals.DefaultRowHeight.get());
    sheet.Notes.BindShapes(*sheet.Drawing, sheet);
    // Once the comments know their shapes: the objects that keep their size
    // or place remember where they are.
    sheet.Drawing->SaveObjectCoords(sheet);
  }
  Loaded = true;
}

void TWorkbook::UpdateRadioButtons() {
  for (int32_t i = 0; i < SheetCount(); ++i) Sheet(i).Drawing->UpdateRadioButtons(Workbook, i);
}

// Does nothing without ObProj. taken holds the upper-cased code names of the workbook and of every
// sheet, sorted as UniqueCodeName needs. Each sheet without a code name gets one from its sheet
// name. Every new name is added to taken, so no two sheets end up sharing one.
void TWorkbook::FillCodeNames() {
  if (!Globals->ObProj) return;
  std::vector<plat::UString> taken;
  if (Globals->CodeName) taken.push_back(plat::UpperCase(Globals->CodeName->GetText()));
  for (int32_t i = 0; i < SheetCount(); ++i)
    if (Sheet(i).CodeName) taken.push_back(plat::UpperCase(Sheet(i).CodeName->GetText()));
  std::sort(taken.begin(), taken.end());
  for (int32_t i = 0; i < SheetCount(); ++i) {
    TSheet& sheet = Sheet(i);
    if (sheet.CodeName) continue;
    sheet.CodeName = TCodeNameRecord::Create(UniqueCodeName(Globals->BoundSheets.Sheet(i)->GetName(), taken));
  }
}

// Message 41 when a sheet that is not visible is marked selected; message 42 when no sheet is
// visible. After that, a first-visible tab in WINDOW1 that is out of range or hidden moves to the
// first visible sheet. For example, first 0 with sheet 0 hidden and sheet 1 visible becomes 1.
void TWorkbook::CheckVisibleSheets() {
  bool anyVisible = false;
  for (int32_t i = SheetCount() - 1; i >= 0; --i) {
    const bool visible = SheetVisibility(i) == kVisible;
    const TWindow2Record* window2 = Sheet(i).Window.Window2.get();
    if (!visible && window2 && window2->GetSelected()) DzvRaiseXlsError(kSelectVisibleMessage);
    anyVisible = anyVisible || visible;
  }
  if (!anyVisible) DzvRaiseXlsError(kNoVisibleMessage);
  if (Globals->Windows.Count() == 0) return;
  TWindow1Record& window1 = *Globals->Windows[0];
  const int32_t first = window1.GetFirstSheetVisible();
  if (first >= 0 && first < SheetCount() && SheetVisibility(first) == kVisible) return;
  for (int32_t i = 0; i < SheetCount(); ++i)
    if (SheetVisibility(i) == kVisible) {
      window1.SetFirstSheetVisible(i);
      return;
    }
}

namespace {

// The BOUNDSHEET type byte of a sheet kind; -1 for a sheet kept as read,
// whose BOF is the one it came with.
int32_t BoundSheetType(int32_t kind) {
  switch (kind) {
    case skWorksheet:
    case skDialog: return 0;
    case skMacro: return 1;
    case skChart: return 2;
    default: return -1;
  }
}

}  // namespace

void TWorkbook::MatchSheetTypes() {
  // A sheet read from a package has the type of a worksheet whatever it is;
  // the type must name the kind its BOF gives.
  for (int32_t i = 0; i < SheetCount() && i < Globals->GetSheetCount(); ++i) {
    const int32_t type = BoundSheetType(Sheet(i).GetSheetKind());
    if (type >= 0) Globals->BoundSheets.Sheet(i)->SetSheetType(type);
  }
}

// Code names are filled after the sheet types are matched, and every sheet gets its defaults
// before the SST is packed and visibility is checked. Theme bytes are made with the globals'
// codec, or the installed one when the globals have none.
void TWorkbook::PrepareToSave() {
  MatchSheetTypes();
  FillCodeNames();
  for (int32_t i = 0; i < SheetCount(); ++i) Sheet(i).CompleteDefaults();
  Globals->SST.Pack();
  CheckVisibleSheets();
  // A theme without THEME bytes (new, read from an xlsx package or changed)
  // gets them: the 16-byte form for the standard theme, else its package.
  TThemeRecord* theme = Globals->Theme.get();
  IThemeCodec* codec = Globals->ThemeCodec != nullptr ? Globals->ThemeCodec : InstalledThemeCodec();
  if (theme && codec && theme->StoredBytes().empty() && theme->GetTheme()) theme->PrepareForSave(*codec, 0);
}

// Two passes. The first adds up sizes so each BOUNDSHEET gets its sheet's offset; for example,
// globals of 1000 bytes and a first sheet of 500 put sheet 0 at 1000 and sheet 1 at 1500. The
// second writes globals, then the sheets in order. structRefs lives until the end of the save.
void TWorkbook::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  PrepareToSave();
  const TStructRefSaveImages structRefs(*this);
  if (saveData && !saveData->Spreadsheet) saveData->Spreadsheet = Workbook;
  if (Globals->GetSheetCount() != SheetCount()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  int64_t position = Globals->TotalSize(saveData);
  for (int32_t i = 0; i < SheetCount(); ++i) {
    // A sheet whose start does not fit the 32-bit BOUNDSHEET offset is refused before anything is
    // written.
    if (position > UINT32_MAX) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    Globals->BoundSheets.Sheet(i)->SetStreamPosition(static_cast<uint32_t>(position));
    position += Sheet(i).TotalSize(saveData);
  }
  Globals->SaveToStream(writer, saveData);
  for (int32_t i = 0; i < SheetCount(); ++i) {
    if (saveData != nullptr) saveData->CurrentSheet = i;
    Sheet(i).SaveToStream(writer, saveData);
  }
  // CurrentSheet names the sheet being written and goes back to -1 once the whole stream is out.
  if (saveData != nullptr) saveData->CurrentSheet = -1;
}

// Prepares like PrepareToSave but without the visibility check or theme bytes. It then writes
// globals for one sheet, whose BOUNDSHEET offset is the size those globals take, followed by only
// the given range of that sheet. Sheet(sheet) checks the index before any change.
void TWorkbook::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range,
                                  int32_t sheet) {
  TSheet& target = Sheet(sheet);
  MatchSheetTypes();
  FillCodeNames();
  for (int32_t i = 0; i < SheetCount(); ++i) Sheet(i).CompleteDefaults();
  Globals->SST.Pack();
  if (saveData && !saveData->Spreadsheet) saveData->Spreadsheet = Workbook;
  const int32_t offset = Globals->TotalSheetSize(saveData, sheet);
  Globals->BoundSheets.Sheet(sheet)->SetStreamPosition(static_cast<uint32_t>(offset));
  Globals->SaveSheetToStream(writer, saveData, sheet);
  target.SaveRangeToStream(writer, saveData, range);
}

void TWorkbook::SaveToOle(TOle2File& source, plat::TStream& destination, TSaveData* saveData) {
  // The workbook goes into the container as the stream named "Workbook".
  source.PrepareForWrite(destination, u"Workbook", {});
  SaveToStream(source, saveData);
  source.FinishWrite();
}

// 0 when there is no WINDOW1.
int32_t TWorkbook::ActiveSheet() const {
  return Globals->Windows.Count() > 0 ? Globals->Windows[0]->GetActiveSheet() : 0;
}

// Sheet(index) checks the index before any change. Every sheet is unselected, getting a WINDOW2
// first where it has none. A WINDOW1 is made if missing, the first visible tab goes to 0, and only
// the target is selected; selecting also sets its shown bit.
void TWorkbook::SetActiveSheet(int32_t index) {
  Sheet(index);
  for (int32_t i = 0; i < SheetCount(); ++i) {
    TSheet& sheet = Sheet(i);
    sheet.Window.EnsureWindow2(sheet.GetSheetKind());
    sheet.Window.Window2->SetSelected(false);
  }
  if (Globals->Windows.Count() == 0) Globals->Windows.Add(std::make_unique<TWindow1Record>());
  TWindow1Record& window1 = *Globals->Windows[0];
  window1.SetFirstSheetVisible(0);
  window1.SetActiveSheet(index);
  Sheet(index).Window.Window2->SetSelected(true);
}

namespace {

// The cell XFs of another workbook's sheet made into this workbook's: each
// source XF becomes an equal XF here (its font, number format, borders, fill
// and parent style added when missing), or the equal one already listed.
// Each source XF is looked at once.
class TXFTranslation {
 public:
  TXFTranslation(TWorkbookGlobals& source, TWorkbookGlobals& dest) : source_(source), dest_(dest) {}

  // A source XF already seen returns its earlier result. Otherwise an XF is built from the
  // source's cell format against this workbook's format tables, and an equal XF already here is
  // reused before a new one is appended. For example, source XF 5 might map to 17; every later 5
  // returns 17 without a search.
  int32_t operator()(int32_t xf) {
    auto it = made_.find(xf);
    if (it != made_.end()) return it->second;
    std::unique_ptr<TXFRecord> record =
        TXFRecord::CreateFromDzvFormat(source_.GetCellFormat(xf), true, dest_.FormatTables(), false);
    int32_t index;
    if (!dest_.CellXFs.FindXF(*record, index)) index = dest_.CellXFs.Add(std::move(record));
    made_.emplace(xf, index);
    return index;
  }

 private:
  TWorkbookGlobals& source_;
  TWorkbookGlobals& dest_;
  // Source XF index to destination XF index.
  std::unordered_map<int32_t, int32_t> made_;
};

}  // namespace

// sourceIndex -1 inserts empty worksheets; otherwise count copies of that sheet, from this or
// another workbook. destIndex may be SheetCount() to append. A count of 0 or less does nothing
// after the indexes are checked.
void TWorkbook::InsertSheets(int32_t sourceIndex, TWorkbook* source, int32_t count, int32_t destIndex) {
  TWorkbook& from = source ? *source : *this;
  if (sourceIndex >= from.SheetCount() || sourceIndex < -1) RaiseSheetIndex(sourceIndex, -1, from.SheetCount() - 1);
  if (destIndex < 0 || destIndex > SheetCount()) RaiseSheetIndex(destIndex, 0, SheetCount());
  if (count <= 0) return;
  Sheets.PrepareSheetDelete();
  // The source is taken before anything moves: inside one workbook it ends
  // up count places further on when it lies at or after destIndex.
  TSheet* sourceSheet = sourceIndex >= 0 ? &from.Sheet(sourceIndex) : nullptr;
  const int32_t options = sourceSheet ? from.Globals->BoundSheets.Sheet(sourceIndex)->GetOptions() : 0;
  std::vector<std::unique_ptr<TSheet>> made;
  if (!sourceSheet) {
    // Empty sheets of the version that last saved the file.
    for (int32_t i = 0; i < count; ++i) made.push_back(CreateEmptyWorkSheet(*Globals, LastSavedVersion()));
  }
  // Each new BOUNDSHEET takes only the high byte of the source's options, and 0 when inserting
  // empty sheets.
  for (int32_t i = 0; i < count; ++i) Globals->BoundSheets.InsertSheet(destIndex + i, options & 0xFF00, u"Sheet");
  // References follow the inserted sheets; names local to a copied sheet
  // are copied with it (inside one workbook its index has moved already).
  Globals->References.InsertSheets(destIndex, count);
  // For example, in one workbook with source 2, destination 1 and count 2, the source moves to 4;
  // with source 0 it stays 0.
  const int32_t copiedIndex = sourceSheet && &from == this && sourceIndex >= destIndex ? sourceIndex + count : sourceIndex;
  TSheetInfo info = CreateSheetInfo(destIndex, false, nullptr, nullptr, Globals.get(), from.Globals.get(), destIndex,
                                    copiedIndex);
  Globals->Names.CopySheetNames(sourceSheet ? copiedIndex : -1, destIndex, true, info, count);
  if (!sourceSheet) {
    for (int32_t i = 0; i < count; ++i) Sheets.Insert(destIndex + i, std::move(made[static_cast<size_t>(i)]));
    return;
  }
  // Each copy is cloned for its own context and then re-points its formulas:
  // references to the source sheet go to the copy, and a copy from another
  // workbook finds its sheets, names and external references here, and
  // takes this workbook's XFs in place of the source's.
  std::unique_ptr<TXFTranslation> translation;
  // Only a copy from another workbook needs XF translation. One translator serves every copy, so
  // each source XF is resolved once.
  if (&from != this) translation = std::make_unique<TXFTranslation>(*from.Globals, *Globals);
  for (int32_t i = 0; i < count; ++i) {
    TSheetInfo copyInfo = CreateSheetInfo(destIndex + i, false, nullptr, sourceSheet, Globals.get(),
                                          from.Globals.get(), destIndex + i, copiedIndex);
    std::unique_ptr<TSheet> copy = sourceSheet->Clone(&copyInfo, Globals.get());
    TSheet& inserted = *copy;
    Sheets.Insert(destIndex + i, std::move(copy));
    if (ISheetTables* tables = GetSheetTables()) tables->CopySheetTables(*sourceSheet, inserted, copyInfo);
    inserted.FixFormulasAfterCopy(copyInfo);
    if (translation) inserted.TranslateXFs(std::ref(*translation));
  }
}

// The source must be another workbook. The old sheet's table names go before it is replaced; the
// new sheet keeps the destination's BOUNDSHEET apart from byte 5 of its data, which comes from the
// source. Local names are copied, formulas re-pointed and XFs translated, as in InsertSheets.
void TWorkbook::ReplaceWithSheetCopy(int32_t destIndex, TWorkbook& source, int32_t sourceIndex) {
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  if (sourceIndex < 0 || sourceIndex >= source.SheetCount()) RaiseSheetIndex(sourceIndex, 0, source.SheetCount() - 1);
  if (destIndex < 0 || destIndex >= SheetCount()) RaiseSheetIndex(destIndex, 0, SheetCount() - 1);
  TSheet& sourceSheet = source.Sheet(sourceIndex);
  TSheetInfo info = CreateSheetInfo(destIndex, false, nullptr, &sourceSheet, Globals.get(), source.Globals.get(),
                                    destIndex, sourceIndex);
  std::unique_ptr<TSheet> copy = sourceSheet.Clone(&info, Globals.get());
  TSheet& placed = *copy;
  ISheetTables* tables = GetSheetTables();
  if (tables) tables->DropTableNames(Sheet(destIndex));
  Sheets.SetSheet(destIndex, std::move(copy));
  if (tables) tables->CopySheetTables(sourceSheet, placed, info);
  TBoundSheetRecord& bound = *Globals->BoundSheets.Sheet(destIndex);
  const TBoundSheetRecord& from = *source.Globals->BoundSheets.Sheet(sourceIndex);
  bound.Data.at(5) = from.Data.at(5);
  TSheetInfo namesInfo = CreateSheetInfo(destIndex, false, nullptr, nullptr, Globals.get(), source.Globals.get(),
                                         destIndex, sourceIndex);
  Globals->Names.CopyNamesOfSheet(sourceIndex, destIndex, true, namesInfo, 1);
  placed.FixFormulasAfterCopy(info);
  TXFTranslation translation(*source.Globals, *Globals);
  placed.TranslateXFs(std::ref(translation));
}

TSpreadsheetFormat TWorkbook::LastSavedVersion() const {
  // Without a globals BOF, the 2003 format.
  return Globals->Bof ? Globals->Bof->GetLastSavedVersion() : TSpreadsheetFormat::v2003;
}

// Only index is checked; count is clamped when dropping table names. The globals go first, while
// the sheets are still listed, so table names can still be dropped from Sheet(i).
void TWorkbook::DeleteSheets(int32_t index, int32_t count) {
  if (index < 0 || index > SheetCount()) RaiseSheetIndex(index, 0, SheetCount());
  // The globals tell names and references, and drop the bound sheets.
  Globals->DeleteSheets(index, count);
  // The tables of the sheets going give up their names.
  if (ISheetTables* tables = GetSheetTables())
    for (int32_t i = index; i < index + count && i < SheetCount(); ++i) tables->DropTableNames(Sheet(i));
  Sheets.DeleteSheets(index, count);
}

int32_t TWorkbook::AddImage(int32_t sheet, const plat::TBytes& picture, int32_t imageType,
                            const TImageProperties& properties) {
  TSheet& target = Sheet(sheet);
  // The drawing gets the workbook, the sheet and its index, and its result is returned as is.
  return target.Drawing->AddImage(Workbook, &target, sheet, picture, imageType, properties);
}

void TWorkbook::SetHeaderFooterImage(int32_t sheet, int32_t section, int32_t position,
                                     const THeaderOrFooterImageProperties& properties, const plat::TBytes& picture,
                                     int32_t imageType) {
  // Sheet(sheet) checks the index before the sheet's header and footer images change.
  Sheet(sheet).HeaderImages->SetHeaderFooterImage(section, position, properties, picture, imageType);
}

}  // namespace dzv
