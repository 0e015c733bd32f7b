/*
 * Implements the workbook globals in three parts: a format-table adapter that lends the globals'
 * fonts, formats, XFs, palette and theme colours to the formatting code; a process-wide hook that
 * builds the kept .xlsx lists; and TWorkbookGlobals itself, which loads, sizes, saves and edits
 * the globals. Loading runs records up to the EOF with an XF collector attached, then applies XF
 * extensions and fills in missing defaults. SavedSize adds up the sizes of exactly the records
 * Save writes, in the same order. Sheet -1 means the whole workbook; a sheet index writes only
 * that sheet's BOUNDSHEET and a default WINDOW1. Inserting or deleting sheets and ranges keeps the
 * BOUNDSHEET list, references, names and pivot caches in step.
 */
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <limits>
#include <set>
#include <utility>

#include "engine/biff8/GlobalRecordSaver.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvFont.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/InstalledThemeCodec.h"
#include "engine/core/Theme.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/biff8/XlsxTableCache.h"

namespace dzv {

namespace {

// Error messages raised here: 34 carries the bad index and the valid bounds, 47 refuses to delete
// sheets while the workbook has macros.
constexpr int32_t kSheetInvalidMessage = 34;
constexpr int32_t kMacroSheetsMessage = 47;
// GetWindowOptions shows only the 0x3B bits. SetWindowOptions keeps the record's own 0xC4 bits and
// takes the 0x3B bits from the caller. The two masks cover 0xFF, so any bit from 0x100 up is
// cleared by a set.
constexpr int32_t kWindowOptionsMask = 0x3B;
constexpr int32_t kWindowOptionsKept = 0xC4;
// The BOOKBOOL option bit that SetShowBorderUnselectedTables turns on or off.
constexpr int32_t kShowBorderUnselectedTables = 0x100;
// A theme codec that reads nothing: the record keeps its bytes.
class TKeepingThemeCodec final : public IThemeCodec {
 public:
  void ReadThemePackage(const uint8_t*, size_t, TThemeRecord&) override {}
  void ReadThemePart(const plat::TBytes&, TThemeRecord&) override {}
  plat::TBytes WriteThemePackage(const TThemeRecord&, int32_t) override { return {}; }
};

// A record with a 2-byte body: the flag or value.
void WriteWordRecord(IDataStream& writer, uint16_t id, int32_t value) {
  // The header declares a 2-byte body; the value is cut to 16 bits, so 0x12345 is written as
  // 0x2345.
  writer.WriteRecordHeader(id, 2);
  writer.WriteUInt16(static_cast<uint16_t>(value));
}
// 4 header bytes plus the 2-byte body. SavedSize counts five of these before BOOKBOOL and one more
// for the UsesElfs record.
constexpr int32_t kWordRecordSize = 6;

// A null record counts 0 bytes, just as SaveRecord writes nothing for it; this keeps SavedSize
// equal to what Save writes.
int32_t RecordSize(const TBaseRecord* record) { return record ? record->TotalSize() : 0; }
void SaveRecord(TBaseRecord* record, IDataStream& writer, TSaveData* saveData) {
  if (record) record->SaveToStream(writer, saveData, 0);
}

// Without a workbook interface the recalc version is 0 and no .xlsx VBA project is assumed.
int32_t RecalcVersionOf(IWorkbookApi* workbook) { return workbook ? workbook->GetRecalcVersion() : 0; }
bool VbaFromXlsx(IWorkbookApi* workbook) { return workbook && workbook->HasXlsxVbaProject(); }

// Exchanges the records of two lists.
template <typename L>
void ExchangeRecords(L& a, L& b) {
  // a is emptied into held first, so b's records can move into a before held is moved into b. Each
  // list keeps its order.
  std::vector<decltype(a.Extract(0))> held;
  while (a.Count() > 0) held.push_back(a.Extract(0));
  while (b.Count() > 0) a.Add(b.Extract(0));
  for (auto& r : held) b.Add(std::move(r));
}

int32_t ToInt32(int64_t size) {
  // The size is summed in 64 bits, so a globals section larger than int32 raises an invalid-file
  // error instead of wrapping to a negative size.
  if (size > std::numeric_limits<int32_t>::max()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return static_cast<int32_t>(size);
}

}  // namespace

// ---- TGlobalsFormatTables ----

TFontRecordList& TGlobalsFormatTables::Fonts() { return g_.Fonts; }
TFormatRecordList& TGlobalsFormatTables::Formats() { return g_.Formats; }
TBorderList& TGlobalsFormatTables::Borders() { return g_.Borders; }
TPatternList& TGlobalsFormatTables::Patterns() { return g_.Patterns; }
TXFRecordList& TGlobalsFormatTables::CellXFs() { return g_.CellXFs; }
TXFRecordList& TGlobalsFormatTables::StyleXFs() { return g_.StyleXFs; }
TStyleRecordList& TGlobalsFormatTables::StyleList() { return g_.Styles; }
int32_t TGlobalsFormatTables::FileKind() { return 0; }

// This interface numbers palette entries from 1, the globals from 0: index 1 is stored in palette
// entry 0.
void TGlobalsFormatTables::SetPaletteColor(int32_t index, TUIColor color) { g_.SetPaletteColor(index - 1, color); }

TUIColor TGlobalsFormatTables::GetColorPalette(int32_t index) {
  // Index 0, or any index past kColorCount, gives the empty colour rather than an error.
  if (index < 1 || index > TPaletteRecord::kColorCount) return TUIColor::Empty();
  return g_.GetPaletteColor(index - 1);
}

// Picks the palette entry closest in Lab distance and returns its 1-based index. The strict
// less-than keeps the lowest index on ties, and best starts at 1 so an empty loop still returns a
// valid index.
int32_t TGlobalsFormatTables::NearestColorIndex(TUIColor color) {
  const TLabColor target = TLabColor::FromColor(color);
  int32_t best = 1;
  double bestDistance = std::numeric_limits<double>::max();
  for (int32_t i = 0; i < TPaletteRecord::kColorCount; ++i) {
    const double d = TLabColor::DistanceTo(target, g_.GetPaletteLabColor(i));
    if (d < bestDistance) {
      bestDistance = d;
      best = i + 1;
    }
  }
  return best;
}

int32_t TGlobalsFormatTables::Biff8ColorIndex(TUIColor color, bool paletteOnly) {
  // A SaveColorIndexes hook, when set, replaces the default colour mapping.
  if (g_.SaveColorIndexes) return g_.SaveColorIndexes(color, paletteOnly);
  return IColorWorkbook::Biff8ColorIndex(color, paletteOnly);
}

TDrawingColor TGlobalsFormatTables::GetColorTheme(TThemeColor theme) {
  // Without a ThemeColors hook every theme colour reads as transparent.
  if (g_.ThemeColors) return g_.ThemeColors(theme);
  return TDrawingColor::Transparent();
}

// ---- the kept lists of .xlsx packages ----

namespace {
// Atomic, so registering the maker and reading it from other threads don't race; null means no
// kept lists are built.
std::atomic<TXlsxKeptListsMaker> keptListsMaker{nullptr};
}  // namespace

void SetXlsxKeptListsMaker(TXlsxKeptListsMaker maker) { keptListsMaker.store(maker); }
TXlsxKeptListsMaker XlsxKeptListsMaker() { return keptListsMaker.load(); }

// ---- TWorkbookGlobals ----

TWorkbookGlobals::TWorkbookGlobals(IWorkbookApi* workbook)
    : Workbook(workbook),
      tableNames_(std::make_unique<TXlsxTableCache>()) {
  // Kept lists exist only when a maker was registered before construction. The theme starts as the
  // standard theme of kOfficeThemeVersion, or as an empty record when that is not available.
  if (const TXlsxKeptListsMaker make = XlsxKeptListsMaker()) make(xmlMap_, pivotCaches_);
  std::unique_ptr<TThemeRecord> standard;
  if (TThemeRecord::TryGetStandardTheme(kOfficeThemeVersion, standard))
    Theme = std::move(standard);
  else
    Theme = std::make_unique<TThemeRecord>();
}

TWorkbookGlobals::~TWorkbookGlobals() {
  // The windows go from the last to the first.
  for (int32_t i = Windows.Count() - 1; i >= 0; --i) Windows.Delete(i);
  // Function tokens of the names belong to the function cache, which is
  // destroyed before the names.
  Names.Clear();
}

void TWorkbookGlobals::CreateXFMap() { XFMap = std::make_unique<TBiff8XFMap>(StyleXFs, CellXFs); }

void TWorkbookGlobals::LoadTheme(TxBaseRecord& record) {
  // An explicit ThemeCodec wins over the installed one. With a codec the theme is read, or
  // replaced by the standard theme; with none, the keeping codec leaves the record's bytes
  // untouched.
  if (IThemeCodec* codec = ThemeCodec != nullptr ? ThemeCodec : InstalledThemeCodec()) {
    Theme = TThemeRecord::LoadFromBiff8OrStandard(record.Data, record.Continue, *codec);
    return;
  }
  TKeepingThemeCodec keeping;
  Theme = TThemeRecord::CreateFromBiff8(record.Data, record.Continue, keeping);
}

// ---- Loading ----

void TWorkbookGlobals::LoadFromStream(TBinRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  // collected is local, so the loader must not keep a pointer to it. The Detach guard clears that
  // pointer on every exit, including thrown errors.
  TWorkbookLoader collected;
  loader.SetXFLoadInfo(&collected);
  struct Detach {
    TBinRecordLoader& Loader;
    ~Detach() { Loader.SetXFLoadInfo(nullptr); }
  } detach{loader};

  TRCX rcx;
  int32_t id;
  // The id is read before the record is loaded, so the loop stops only after the EOF record itself
  // has been consumed. Any failure while loading a record goes through RethrowAtRecord.
  do {
    id = loader.RecordId();
    try {
      loader.LoadRecord(rcx, 1);
    } catch (...) {
      loader.RethrowAtRecord();
    }
  } while (id != kEofId);

  // XF extensions are applied only when the collected XF count and checksum equal the loader's, at
  // least one extension was read, and the loader option is not 1. The loader's XF map is used if
  // it has one, else this globals' own map; with neither, nothing is applied.
  if (collected.XFCount == loader.XFCount() && collected.XFChecksum == loader.XFChecksum() &&
      !collected.XFExtensions.empty() && loader.GetOption() != 1) {
    TBiff8XFMap* map = loader.GetXFMap() ? loader.GetXFMap() : XFMap.get();
    if (map != nullptr) map->ApplyXFExts(collected.XFExtensions, formatTables_);
  }

  // Runs before the style and XF steps, so default XFs and a default font exist before the XFs are
  // made unique. A BOF passed in replaces any BOF read or created.
  CompleteLoad(bof == nullptr);
  Styles.EnsureOutlineStyles();
  TXFRecordList::EnsureNormalStyle(formatTables_);
  MakeXFsUnique(CellXFs);
  MakeXFsUnique(StyleXFs);
  if (bof) Bof = std::move(bof);
}

void TWorkbookGlobals::CompleteLoad(bool createBof) {
  if (createBof && !Bof) Bof = TBOFRecord::CreateGlobalsBOF(4, -1);
  if (!Eof) Eof = std::make_unique<TEOFRecord>();
  // After any load at least one WINDOW1 exists; FirstWindow relies on this.
  if (Windows.Count() == 0) Windows.Add(std::make_unique<TWindow1Record>());
  CellXFs.EnsureDefaultXF(formatTables_);
  StyleXFs.EnsureDefaultXF(formatTables_);
  if (Fonts.Count() == 0) Fonts.AddRecord(TFontRecord::CreateFromFont(TDzvFont::Default()));
}

void TWorkbookGlobals::MakeXFsUnique(TXFRecordList& list) { list.MakeXFsUnique(formatTables_); }

// ---- Saving ----

namespace {

// FORMAT records "General" for the ids the XFs use that show as General
// (TFormatRecordList::ShowsAsGeneral), in id order.
std::vector<std::unique_ptr<TFormatRecord>> GeneralFormatsOfXFs(const TFormatRecordList& formats,
                                                                 std::initializer_list<const TXFRecordList*> lists) {
  // The set removes duplicates and sorts ids in ascending order. An id used by both style and cell
  // XFs gets a single "General" record.
  std::set<int32_t> ids;
  for (const TXFRecordList* list : lists)
    for (int32_t i = 0; i < list->Count(); ++i)
      if (formats.ShowsAsGeneral(list->GetItem(i)->FormatIndex)) ids.insert(list->GetItem(i)->FormatIndex);
  std::vector<std::unique_ptr<TFormatRecord>> records;
  for (const int32_t id : ids) records.push_back(std::make_unique<TFormatRecord>(u"General", u"", false, id));
  return records;
}

}  // namespace

void TWorkbookGlobals::CheckSheet(int32_t sheet) const {
  // With no sheets the reported upper bound is -1, so every index fails.
  if (sheet < 0 || sheet >= GetSheetCount())
    DzvRaiseXlsError(kSheetInvalidMessage, {sheet, 0, GetSheetCount() - 1});
}

// sheet -1 is the whole save.
int32_t TWorkbookGlobals::SavedSize(TSaveData* saveData, int32_t sheet) const {
  // Its sums must follow Save record by record. A record added to or dropped from Save has to
  // change here too, or the sizes placed ahead of the write will be wrong.
  CheckLoaded();
  const bool whole = sheet < 0;
  if (!whole) CheckSheet(sheet);
  // self is used for the calls below that need the non-const objects.
  auto& self = const_cast<TWorkbookGlobals&>(*this);
  int64_t n = Bof->TotalSize();
  if (saveData && saveData->Encryption) n += saveData->Encryption->GetFilePassSize();
  n += FileEncryption.TotalSize();
  n += TGlobalRecordSaver::TemplateSize(IsTemplate);
  n += RecordSize(CodePage.get()) + LelList.TotalSize() + TGlobalRecordSaver::DsfSize() + RecordSize(Excel9File.get());
  if (whole) n += self.BoundSheets.TabIdSize();
  if (!VbaFromXlsx(Workbook)) n += RecordSize(ObProj.get()) + RecordSize(ObNoMacros.get());
  n += RecordSize(CodeName.get()) + FnGroups.TotalSize() + RecordSize(OleSize.get());
  n += WorkbookProtection.TotalSize();
  // A single-sheet save counts a default WINDOW1 instead of the workbook's windows, matching Save.
  n += whole ? Windows.TotalSize() : TWindow1Record().TotalSize();
  // The Backup, HideObj, Dates1904, PrecisionAsDisplayed and RefreshAll word records.
  n += 5 * kWordRecordSize;
  n += RecordSize(BookBool.get()) + Fonts.TotalSize() + Formats.TotalSize();
  // The same helper runs in Save, so the extra "General" records counted here are the ones
  // written.
  for (const auto& general : GeneralFormatsOfXFs(Formats, {&StyleXFs, &CellXFs})) n += general->TotalSize();
  n += TXFRecordList::TotalSizeBiff8(self.StyleXFs, self.CellXFs, self.formatTables_);
  // The table style records are rebuilt here only to measure them; Save builds its own copy.
  TTableStyleRecordList tableStyleRecords;
  CreateBiff8TableStyleRecords(TableStyles, tableStyleRecords);
  n += DXFs.TotalSize() + Styles.TotalSize() + tableStyleRecords.TotalSize() + RecordSize(Palette.get()) +
       RecordSize(ClrtClient.get()) + PivotCache.TotalSize() + Routing.TotalSize() + UserViews.TotalSize() +
       kWordRecordSize;
  // The whole workbook counts every BOUNDSHEET plus the metadata; a single sheet counts only its
  // own BOUNDSHEET.
  n += whole ? BoundSheets.TotalSize() + MetaData.TotalSize() : BoundSheets.SheetRecordSize(sheet);
  n += RecordSize(MTRSettings.get()) + RecordSize(ForceFullCalculation.get());
  n += TGlobalRecordSaver::CountrySize(Country.get());
  n += References.TotalSize() + Names.TotalSize() + RealTimeData.TotalSize();
  n += TGlobalRecordSaver::RecalcIdSize(RecalcVersionOf(Workbook), RecalcId.get());
  // Drawing and header-image groups belong only to the whole-workbook save.
  if (whole) n += HeaderImageGroup->TotalSize() + DrawingGroup->TotalSize();
  // The SST size depends on the SortedSST flag, so sizing and saving must use the same save data.
  n += SST.TotalSize(saveData && saveData->SortedSST);
  n += WebPub.TotalSize() + RecordSize(WOpt.get()) + RecordSize(BookExt.get()) + FeatureHeaders.TotalSize() +
       DataConnections.TotalSize() + RecordSize(Theme.get()) + RecordSize(CompressPictures.get()) +
       RecordSize(Compat12.get()) + RecordSize(GUIDTypeLib.get()) + OtherRecords.TotalSize();
  n += Eof->TotalSize();
  return ToInt32(n);
}

void TWorkbookGlobals::Save(IDataStream& writer, TSaveData* saveData, int32_t sheet) {
  CheckLoaded();
  const bool whole = sheet < 0;
  if (!whole) CheckSheet(sheet);
  // Used when the caller passes no save data. When the caller does pass some, its Workbook and
  // FormulaNames fields are filled in here and stay set after the call.
  TSaveData fallback;
  TSaveData* data = saveData ? saveData : &fallback;
  if (data->Workbook == nullptr) data->Workbook = &formatTables_;
  // Formulas of the names and of the sheets written after them find the
  // "_xlfn." names of newer functions here.
  if (data->FormulaNames == nullptr) data->FormulaNames = &Names;
  TGlobalRecordSaver fixed(writer, *data);

  // The write order below is the order SavedSize counts in.
  Bof->SaveToStream(writer, data, 0);
  FileEncryption.SaveFirstRecords(writer, data);
  // The FILEPASS bytes come ready-made from the encryption engine and are written raw.
  if (data->Encryption && data->Encryption->Engine) {
    const plat::TBytes filePass = data->Encryption->Engine->GetFilePassRecord();
    writer.WriteRawBytes(filePass, static_cast<int32_t>(filePass.size()));
  }
  if (IsTemplate) fixed.WriteTemplate();
  FileEncryption.SaveRecords(writer, data);
  SaveRecord(CodePage.get(), writer, data);
  LelList.SaveToStream(writer, data, 0);
  fixed.WriteDsf();
  SaveRecord(Excel9File.get(), writer, data);
  if (whole) BoundSheets.SaveTabIds(writer);
  if (!VbaFromXlsx(Workbook)) {
    SaveRecord(ObProj.get(), writer, data);
    SaveRecord(ObNoMacros.get(), writer, data);
  }
  SaveRecord(CodeName.get(), writer, data);
  FnGroups.SaveToStream(writer, data, 0);
  SaveRecord(OleSize.get(), writer, data);
  WorkbookProtection.SaveToStream(writer, data);
  if (whole)
    Windows.SaveToStream(writer, data, 0);
  else
    TWindow1Record().SaveToStream(writer, data, 0);
  WriteWordRecord(writer, 0x0040, Backup ? 1 : 0);
  WriteWordRecord(writer, 0x008D, HideObj);
  WriteWordRecord(writer, 0x0022, Dates1904 ? 1 : 0);
  // The flag is stored inverted: PrecisionAsDisplayed true writes 0, false writes 1.
  WriteWordRecord(writer, 0x000E, PrecisionAsDisplayed ? 0 : 1);
  WriteWordRecord(writer, 0x01B7, RefreshAll ? 1 : 0);
  SaveRecord(BookBool.get(), writer, data);
  Fonts.SaveToStream(writer, data, 0);
  for (const auto& general : GeneralFormatsOfXFs(Formats, {&StyleXFs, &CellXFs}))
    general->SaveToStream(writer, data, 0);
  Formats.SaveToStream(writer, data);
  // The XF section result lives in a member, so the StyleMap pointer placed in data stays valid
  // after this call, while the rest of the stream is written with the same data.
  xfSection_ = TXFRecordList::SaveBiff8(writer, StyleXFs, CellXFs, formatTables_);
  data->StyleMap = &xfSection_.StyleFileIndex;
  data->StyleXFCount = xfSection_.MaxStyleFileIndex;
  DXFs.SaveToStream(writer, data, 0);
  Styles.SaveToStream(writer, data, 0);
  TTableStyleRecordList tableStyleRecords;
  CreateBiff8TableStyleRecords(TableStyles, tableStyleRecords);
  tableStyleRecords.SaveToStream(writer, data, 0);
  SaveRecord(Palette.get(), writer, data);
  SaveRecord(ClrtClient.get(), writer, data);
  PivotCache.SaveToStream(writer, data, 0);
  Routing.SaveToStream(writer, data, 0);
  UserViews.SaveToStream(writer, data, 0);
  WriteWordRecord(writer, 0x0160, UsesElfs ? 1 : 0);
  if (whole) {
    BoundSheets.SaveToStream(writer, data);
    MetaData.SaveToStream(writer, data, 0);
  } else {
    // Only the chosen sheet's BOUNDSHEET goes out, without tab ids or metadata.
    BoundSheets.SaveSheetRecord(writer, data, sheet);
  }
  SaveRecord(MTRSettings.get(), writer, data);
  SaveRecord(ForceFullCalculation.get(), writer, data);
  fixed.WriteCountry(Country.get());
  References.SaveToStream(writer, data);
  Names.SaveToStream(writer, data, 0);
  RealTimeData.SaveToStream(writer, data, 0);
  fixed.WriteRecalcId(RecalcVersionOf(Workbook), RecalcId.get());
  if (whole) {
    HeaderImageGroup->SaveToStream(writer, data);
    DrawingGroup->SaveToStream(writer, data);
  }
  SST.SaveToStream(writer, data);
  WebPub.SaveToStream(writer, data, 0);
  SaveRecord(WOpt.get(), writer, data);
  SaveRecord(BookExt.get(), writer, data);
  FeatureHeaders.SaveToStream(writer, data, 0);
  DataConnections.SaveToStream(writer, data, 0);
  SaveRecord(Theme.get(), writer, data);
  SaveRecord(CompressPictures.get(), writer, data);
  SaveRecord(Compat12.get(), writer, data);
  SaveRecord(GUIDTypeLib.get(), writer, data);
  OtherRecords.SaveToStream(writer, data, 0);
  Eof->SaveToStream(writer, data, 0);
}

int32_t TWorkbookGlobals::TotalSize(TSaveData* saveData) const { return SavedSize(saveData, -1); }

// The range is ignored: the size is that of the whole-workbook globals.
int32_t TWorkbookGlobals::TotalRangeSize(TSaveData* saveData, const TXlsCellRange& /*range*/) const {
  return SavedSize(saveData, -1);
}

int32_t TWorkbookGlobals::TotalSheetSize(TSaveData* saveData, int32_t sheet) const {
  // A negative sheet always fails CheckSheet, so TotalSheetSize(-1) raises message 34 instead of
  // returning the whole-workbook size; SaveSheetToStream does the same.
  if (sheet < 0) CheckSheet(sheet);
  return SavedSize(saveData, sheet);
}

void TWorkbookGlobals::SaveToStream(IDataStream& writer, TSaveData* saveData) { Save(writer, saveData, -1); }

void TWorkbookGlobals::SaveSheetToStream(IDataStream& writer, TSaveData* saveData, int32_t sheet) {
  if (sheet < 0) CheckSheet(sheet);
  Save(writer, saveData, sheet);
}

// ---- Sheets ----

plat::UString TWorkbookGlobals::GetSheetName(int32_t sheet) const { return BoundSheets.Sheet(sheet)->GetName(); }

void TWorkbookGlobals::SetSheetName(int32_t sheet, const plat::UString& name) {
  // The name passes through MakeValidSheetName before the BOUNDSHEET is renamed.
  BoundSheets.Rename(sheet, MakeValidSheetName(name));
}

int32_t TWorkbookGlobals::GetSheetVisible(int32_t sheet) const {
  // The low two option bits map as follows: 1 gives 0 (hidden), 2 gives 1 (very hidden), 0 or 3
  // gives 2 (visible).
  switch (BoundSheets.Sheet(sheet)->GetOptions() & 3) {
    case 1: return 0;
    case 2: return 1;
    default: return 2;
  }
}

void TWorkbookGlobals::SetSheetVisible(int32_t sheet, int32_t visible) {
  TBoundSheetRecord* r = BoundSheets.Sheet(sheet);
  // The reverse mapping: 0 gives bits 1, 1 gives bits 2, any other value gives 0. The record's
  // other bits are kept.
  const int32_t bits = visible == 0 ? 1 : visible == 1 ? 2 : 0;
  r->SetVisibility((r->GetVisibility() & ~3) | bits);
}

int32_t TWorkbookGlobals::GetSheetOptions(int32_t sheet) const { return BoundSheets.Sheet(sheet)->GetOptions(); }

void TWorkbookGlobals::SetSheetStreamOffset(int32_t sheet, uint32_t offset) {
  BoundSheets.Sheet(sheet)->SetStreamPosition(offset);
}

plat::UString TWorkbookGlobals::GetSheetPartId(int32_t sheet) const { return BoundSheets.Sheet(sheet)->RelId; }

void TWorkbookGlobals::AddBoundSheet(std::unique_ptr<TBoundSheetRecord> record, uint32_t tabId) {
  // The record and its tab id are appended together so the two lists stay the same length.
  BoundSheets.Add(std::move(record));
  BoundSheets.AddTabId(tabId);
}

void TWorkbookGlobals::InsertSheets(int32_t position, int32_t options, int32_t count, const plat::UString& baseName) {
  // Each sheet is placed at position+i, so the new sheets appear in order. References and names
  // are shifted once for the whole count.
  for (int32_t i = 0; i < count; ++i) BoundSheets.InsertSheet(position + i, options, baseName);
  // References and local names of the later sheets move with them.
  References.InsertSheets(position, count);
  for (int32_t i = 0; i < Names.Count(); ++i) Names.ArrangeInsertSheets(i, position, count);
}

void TWorkbookGlobals::DeleteSheets(int32_t position, int32_t count) {
  // Raises before anything changes. The count is clamped to the sheets that exist: position 3 and
  // count 5 with 5 sheets deletes 2. A position at or past the end deletes nothing.
  if (HasMacros()) DzvRaiseXlsError(kMacroSheetsMessage);
  const int32_t deleted = std::min(count, BoundSheets.Count() - position);
  if (deleted <= 0) return;
  // The names go first, while the formulas of the sheets that stay still
  // point at them; references to the deleted sheets are marked deleted.
  Names.DeleteSheets(position, deleted);
  // A negative count turns the sheet insertion into a deletion for the references.
  References.InsertSheets(position, -deleted);
  // Each deletion at the same position removes the next sheet of the run.
  for (int32_t i = 0; i < deleted; ++i) BoundSheets.DeleteSheet(position);
}

namespace {
// Names belong to no sheet: they are adjusted as formulas of none.
TSheetInfo ForNames(const TSheetInfo& sheetInfo) {
  // Both sheet fields set to -1, so no name is treated as belonging to the edited sheet.
  TSheetInfo names = sheetInfo;
  names.SourceSheet = names.DestSheet = -1;
  return names;
}
}  // namespace

namespace workbook_globals_pivots {

// The sheet a range operation runs on, by name; empty when there is none.
plat::UString PivotSheetName(const TWorkbookGlobals& globals, const TSheetInfo& info) {
  // An InsSheet outside the sheet list gives an empty name.
  return info.InsSheet >= 0 && info.InsSheet < globals.GetSheetCount() ? globals.GetSheetName(info.InsSheet)
                                                                        : plat::UString();
}

}  // namespace workbook_globals_pivots

void TWorkbookGlobals::InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                          int32_t rowCount, int32_t colCount, int32_t insertMode,
                                          const TSheetInfo& sheetInfo) {
  // Names shift at the range offset for the insert mode. Pivot cache sources follow only for
  // insert modes other than 0 and 1.
  Names.ArrangeInsertRange(range.OffsetForInsertMode(destRow, destCol, insertMode), rowCount, colCount,
                           ForNames(sheetInfo));
  // The pivot caches' sources on the sheet follow the inserted block as
  // the sheet's tables do.
  if (insertMode != 0 && insertMode != 1)
    ForEachPivotCacheList([&](IXlsxKeptPivots& list) {
      list.ArrangeInsertRange(range.OffsetForInsertMode(destRow, destCol, insertMode), rowCount,
                              workbook_globals_pivots::PivotSheetName(*this, sheetInfo), colCount);
    });
}

void TWorkbookGlobals::DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                   const TSheetInfo& sheetInfo) {
  // A deletion is an insertion of negative counts: 2 deleted rows shift names by -2.
  Names.ArrangeInsertRange(range, -rowCount, -colCount, ForNames(sheetInfo));
  ForEachPivotCacheList([&](IXlsxKeptPivots& list) {
    list.ArrangeInsertRange(range, -rowCount, workbook_globals_pivots::PivotSheetName(*this, sheetInfo), -colCount);
  });
}

void TWorkbookGlobals::MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                 const TSheetInfo& sheetInfo) {
  Names.ArrangeMoveRange(range, newRow, newCol, ForNames(sheetInfo));
  ForEachPivotCacheList([&](IXlsxKeptPivots& list) {
    // The pivot lists take the row, then the sheet name, then the column.
    list.ArrangeMoveRange(range, newRow, workbook_globals_pivots::PivotSheetName(*this, sheetInfo), newCol);
  });
}

void TWorkbookGlobals::ForEachPivotCacheList(const std::function<void(IXlsxKeptPivots&)>& action) {
  // Each of the three pivot cache lists is visited when it has an interface; absent ones are
  // skipped.
  for (IXlsxKeptPivots* list : {pivotCaches_.Interface(), PivotCachesX14.Interface(), PivotCachesX15.Interface()})
    if (list) action(*list);
}

int32_t TWorkbookGlobals::GetPivotCacheCount() const {
  int32_t count = 0;
  for (const IXlsxKeptPivots* list : {pivotCaches_.Interface(), PivotCachesX14.Interface(), PivotCachesX15.Interface()})
    if (list) count += list->Count();
  return count;
}

bool TWorkbookGlobals::HasExtensionData() const {
  return (FutureStorage && FutureStorage->GetCount() > 0) ||
         (PivotCachesX14 && PivotCachesX14.Interface()->Count() > 0) ||
         (PivotCachesX15 && PivotCachesX15.Interface()->Count() > 0);
}

void TWorkbookGlobals::TakeOverFrom(TWorkbookGlobals& other) {
  // Taking over from itself does nothing; the swaps would otherwise have no effect, and the XF
  // loop would copy the list into itself.
  if (&other == this) return;
  std::swap(Bof, other.Bof);
  SST.Swap(other.SST);
  References.Exchange(other.References);
  BoundSheets.Swap(other.BoundSheets);
  ExchangeRecords(Names, other.Names);
  std::swap(CodePage, other.CodePage);
  std::swap(Country, other.Country);
  std::swap(XlsxKeptPackage, other.XlsxKeptPackage);
  std::swap(XlsxConnectionsXml, other.XlsxConnectionsXml);
  std::swap(xmlMap_, other.xmlMap_);
  // Our windows are dropped and the other's are moved over in their order.
  Windows.Clear();
  while (other.Windows.Count() > 0) Windows.Add(other.Windows.Extract(0));

  // The other's fonts 1.. come after ours; its font 0 takes the place of ours.
  const int32_t fontShift = Fonts.Count() - 1;
  for (int32_t i = 0; i < other.CellXFs.Count(); ++i) {
    const TXFRecord* source = other.CellXFs.GetItem(i);
    if (source == nullptr) continue;
    auto xf = std::make_unique<TXFRecord>(*source);
    if (xf->FontIndex > 0) {
      const int32_t position = TFontRecordList::IndexToPosition(xf->FontIndex);
      xf->FontIndex = TFontRecordList::PositionToIndex(position + std::max(fontShift, 0));
    }
    // The format string is added to our formats, which gives the XF our format id rather than the
    // other's.
    xf->FormatIndex = Formats.AddFormat(other.Formats.GetFormatString(source->FormatIndex));
    xf->MovePools(other.Borders, Borders, Patterns, other.Patterns);
    CellXFs.Add(std::move(xf));
  }
  // The other's fonts move only after the loop, so the shift is taken from our font count before
  // the merge.
  other.CellXFs.Clear();
  Fonts.MoveFrom(other.Fonts);
}

// ---- Windows and options ----

IFormulaWorkbook* TWorkbookGlobals::GetFormulaWorkbook() {
  // The cast runs again only when the Workbook pointer has changed; a null Workbook or one without
  // the formula interface gives null.
  if (formulaWorkbookOf_ != Workbook) {
    formulaWorkbookOf_ = Workbook;
    formulaWorkbook_ = dynamic_cast<IFormulaWorkbook*>(Workbook);
  }
  return formulaWorkbook_;
}

TWindow1Record& TWorkbookGlobals::FirstWindow() const {
  // Without a window every window getter and setter raises an index error.
  if (Windows.Count() == 0) RaiseIndexOutOfBounds();
  return *Windows.GetItem(0);
}

int32_t TWorkbookGlobals::GetActiveSheetIndex() const { return FirstWindow().GetActiveSheet(); }
void TWorkbookGlobals::SetActiveSheet(int32_t sheet) { FirstWindow().SetActiveSheet(sheet); }
int32_t TWorkbookGlobals::GetFirstSheetVisible() const { return FirstWindow().GetFirstSheetVisible(); }
void TWorkbookGlobals::SetFirstSheetVisible(int32_t sheet) { FirstWindow().SetFirstSheetVisible(sheet); }
int32_t TWorkbookGlobals::GetWindowOptions() const { return FirstWindow().GetOptions() & kWindowOptionsMask; }

void TWorkbookGlobals::SetWindowOptions(int32_t options) {
  TWindow1Record& w = FirstWindow();
  w.SetOptions((w.GetOptions() & kWindowOptionsKept) | (options & kWindowOptionsMask));
}

void TWorkbookGlobals::SetHasMacros(bool value) {
  if (!value) {
    // false drops both records. true only makes sure an empty ObProj exists and leaves ObNoMacros
    // as it is.
    ObProj.reset();
    ObNoMacros.reset();
    return;
  }
  if (!ObProj) ObProj = std::make_unique<TObProjRecord>(TObProjRecord::kId, plat::TBytes());
}

plat::UString TWorkbookGlobals::GetCodeName() const { return CodeName ? CodeName->GetText() : plat::UString(); }

void TWorkbookGlobals::SetCodeName(const plat::UString& name) {
  // An empty name removes the record, and GetCodeName then returns empty.
  if (name.empty())
    CodeName.reset();
  else
    CodeName = TCodeNameRecord::Create(name);
}

TBookBoolRecord& TWorkbookGlobals::EnsureBookBool() {
  if (!BookBool) BookBool = std::make_unique<TBookBoolRecord>();
  return *BookBool;
}

bool TWorkbookGlobals::GetSaveExternalLinkValues() const {
  // Without a BOOKBOOL record, external link values count as saved and the update-links mode is 0;
  // each setter creates the record first.
  return BookBool ? BookBool->GetSaveExternalLinkValues() : true;
}
void TWorkbookGlobals::SetSaveExternalLinkValues(bool value) { EnsureBookBool().SetSaveExternalLinkValues(value); }
void TWorkbookGlobals::SetShowBorderUnselectedTables(bool value) {
  EnsureBookBool().SetOption(kShowBorderUnselectedTables, value);
}
int32_t TWorkbookGlobals::GetUpdateLinks() const { return BookBool ? BookBool->GetUpdateLinks() : 0; }
void TWorkbookGlobals::SetUpdateLinks(int32_t mode) { EnsureBookBool().SetUpdateLinks(mode); }

// -1 stands for "no MTRSettings record"; setting any negative value removes the record.
int32_t TWorkbookGlobals::GetCalcThreads() const { return MTRSettings ? MTRSettings->GetThreadCount() : -1; }

void TWorkbookGlobals::SetCalcThreads(int32_t threads) {
  if (threads < 0) {
    MTRSettings.reset();
    return;
  }
  if (!MTRSettings) MTRSettings = std::make_unique<TMTRSettingsRecord>();
  MTRSettings->SetThreadCount(threads);
}

bool TWorkbookGlobals::GetForceFullCalculation() const {
  return ForceFullCalculation && ForceFullCalculation->GetFlag();
}
void TWorkbookGlobals::SetForceFullCalculation(bool value) {
  // false removes the record, so the getter reads false whether or not a record was ever present.
  if (!value) return ForceFullCalculation.reset();
  if (!ForceFullCalculation) ForceFullCalculation = std::make_unique<TForceFullCalculationRecord>();
  ForceFullCalculation->SetFlag(true);
}

bool TWorkbookGlobals::GetAutoCompressPictures() const { return CompressPictures && CompressPictures->GetFlag(); }
void TWorkbookGlobals::SetAutoCompressPictures(bool value) {
  if (!value) return CompressPictures.reset();
  if (!CompressPictures) CompressPictures = std::make_unique<TCompressPicturesRecord>();
  CompressPictures->SetFlag(true);
}

// Inverted: without a Compat12 record the check is on. Turning it off stores a record with a false
// flag; turning it on removes the record.
bool TWorkbookGlobals::GetCheckCompatibility() const { return !Compat12 || Compat12->GetFlag(); }
void TWorkbookGlobals::SetCheckCompatibility(bool value) {
  if (value) return Compat12.reset();
  if (!Compat12) Compat12 = std::make_unique<TCompat12Record>();
  Compat12->SetFlag(false);
}

// ---- Formats, fonts and colours ----

TDzvFormat TWorkbookGlobals::GetCellFormat(int32_t xf) {
  // An out-of-range XF falls back to XF 0; an empty list gives the standard format.
  if (xf < 0 || xf >= CellXFs.Count()) xf = 0;
  if (CellXFs.Count() == 0) return TDzvFormat::CreateStandard();
  return CellXFs.GetItem(xf)->ToDzvFormat(formatTables_);
}

TDzvFormat TWorkbookGlobals::GetStyleFormat(int32_t xf) {
  if (xf < 0 || xf >= StyleXFs.Count()) xf = 0;
  if (StyleXFs.Count() == 0) return TDzvFormat::CreateStandard();
  return StyleXFs.GetItem(xf)->ToDzvFormat(formatTables_);
}

int32_t TWorkbookGlobals::SetStyleFormat(const plat::UString& name, const TDzvFormat& format) {
  return TXFRecordList::SetStyleFormat(format, name, formatTables_);
}

TDzvFont TWorkbookGlobals::GetDefaultFont() const {
  // The default font is the font of the "Normal" style's XF. A missing style or an out-of-range XF
  // falls back to XF 0, and with no style XFs at all font 0 is used.
  if (StyleXFs.Count() == 0) return Fonts.GetFont(0);
  int32_t xf = Styles.GetStyleIndex(u"Normal");
  if (xf < 0 || xf >= StyleXFs.Count()) xf = 0;
  return Fonts.GetFont(StyleXFs.GetItem(xf)->FontIndex);
}

uint32_t TWorkbookGlobals::GetPaletteColorOr(int32_t index, uint32_t otherwise) const {
  // Out-of-range indexes return the caller's fallback value instead of raising.
  if (index < 0 || index >= TPaletteRecord::kColorCount) return otherwise;
  return GetPalette().GetRawColor(index);
}

void TWorkbookGlobals::SetPaletteColor(int32_t index, TUIColor color) {
  // This index is 0-based, unlike the adapter's. A default palette is created the first time a
  // colour is set.
  if (!Palette) Palette = TPaletteRecord::CreateDefault();
  Palette->SetColor(index, color);
}

}  // namespace dzv
