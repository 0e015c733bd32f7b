/*
 * Reads the workbook globals substream record by record and sends each record to the container
 * that models it: sheet list, names, shared strings, references, drawing group or the XF, FONT and
 * FORMAT lists. Every other record stays in FMiscRecords in read order, and borrowed pointers
 * cache the window, option and palette records among them. Saving writes these parts back around
 * the BOF and EOF, and the size methods add up the same parts. Sheet, row and column edits are
 * passed on to the sheet list, the references and the names, and defined names are checked and
 * added here.
 */
#include "legacyxls/XlsWorkbookGlobals.h"

#include "legacyxls/DzvMessages.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPalette.h"

namespace legacyxls {

namespace globalsid {
inline constexpr uint16_t Country = 0x008C;
inline constexpr uint16_t Style = 0x0293;
inline constexpr uint16_t MsoDrawingGroup = 0x00EB;
}  // namespace globalsid

// ---- BOF, TEMPLATE, sections

TBOFRecord::TBOFRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  // The version is checked while the record is built, so a load stops at the first BOF of any
  // other BIFF version.
  if (Word(0) != kBiff8) RaiseXls(msg::ErrInvalidVersion);
}

// TEMPLATE is written as a bare header with a zero-length body, which is why GetSize counts 4
// bytes.
void TTemplateRecord::SaveNewRecord(TOle2File& DataStream) { DataStream.WriteHeader(kId, 0); }

void TBaseSection::Clear() {
  FBOF.reset();
  FEOF.reset();
}

// A missing BOF or EOF counts 0, so a section that was never loaded sizes 0.
int64_t TBaseSection::TotalSize() const {
  return (FEOF ? FEOF->TotalSize() : 0) + (FBOF ? FBOF->TotalSize() : 0);
}

// The qualified call skips virtual dispatch. Without it, a derived override of TotalSize would be
// counted here instead of just the framing records.
int64_t TBaseSection::TotalRangeSize(int32_t, const TXlsCellRange&) const { return TBaseSection::TotalSize(); }

// ---- TWorkbookGlobals

TWorkbookGlobals::TWorkbookGlobals() = default;

TWorkbookGlobals::~TWorkbookGlobals() {
  // Names and kept records may point at nothing else; the drawing group
  // goes last of the owned parts that sheets refer to.
  FNames.Clear();
  FMiscRecords.Clear();
}

// These pointers borrow records owned by FMiscRecords. They must be nulled before that list is
// cleared, or the getters would read freed records.
void TWorkbookGlobals::ClearCache() {
  FWindow1 = nullptr;
  F1904 = nullptr;
  FBookBool = nullptr;
  FPrecision = nullptr;
  FPaletteCache = nullptr;
}

void TWorkbookGlobals::Clear() {
  TBaseSection::Clear();
  FSST.Clear();
  FReferences.Clear();
  FBoundSheets.Clear();
  ClearCache();
  FMiscRecords.Clear();
  FNames.Clear();
  FDrawingGroup.Clear();
  FXF.Clear();
  FFonts.Clear();
  FFormats.Clear();
  FCodeName.clear();
  FHasMacro = false;
  FIsXltTemplate = false;
}

void TWorkbookGlobals::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                      std::unique_ptr<TBOFRecord> First, TSST*) {
  Clear();
  uint16_t id = 0;
  do {
    // Cut before its sheet list, the stream names no sheet to read.
    if (RecordHeader.StreamEnd && SheetCount() == 0) RaiseXls(msg::ErrExcelNoSheetList);
    // The id is taken before LoadRecord because loading moves RecordHeader on to the next record.
    // The loop ends only after the EOF itself has been routed.
    id = RecordHeader.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    Route(std::move(r), DataStream, RecordHeader);
  } while (id != recid::Eof);
  // The BOF is adopted only after the EOF arrives. A load that raises partway leaves Loaded()
  // false, and SaveToStream then refuses.
  FBOF = std::move(First);
}

void TWorkbookGlobals::Route(std::unique_ptr<TBaseRecord> R, TOle2File& DataStream, TRecordHeader& RecordHeader) {
  // The first XF, FONT or FORMAT record leaves a sublist entry at the current misc position, so
  // the whole list is written back where its first record stood. Later records of the same kind
  // join the list without adding another entry.
  if (dynamic_cast<TXFRecord*>(R.get()) && FXF.Count() == 0)
    FMiscRecords.Add(TSubListRecord::CreateAndAssign(&FXF));
  if (dynamic_cast<TFontRecord*>(R.get()) && FFonts.Count() == 0)
    FMiscRecords.Add(TSubListRecord::CreateAndAssign(&FFonts));
  if (dynamic_cast<TFormatRecord*>(R.get()) && FFormats.Count() == 0)
    FMiscRecords.Add(TSubListRecord::CreateAndAssign(&FFormats));
  // The PALETTE record itself still falls through to FMiscRecords; only a borrowed pointer is kept
  // here.
  if (auto* p = dynamic_cast<TPaletteRecord*>(R.get())) FPaletteCache = p;
  // Holds the misc position reached at each XF or STYLE. For example, an XF entry added as item 5
  // makes the count 6, so the index is 6. SetColorPalette inserts a new PALETTE there.
  if (dynamic_cast<TXFRecord*>(R.get()) || dynamic_cast<TStyleRecord*>(R.get())) FPaletteIndex = FMiscRecords.Count();
  // A VBA project makes DeleteSheets refuse later. The OBPROJ and CODENAME records themselves are
  // still kept in FMiscRecords.
  if (dynamic_cast<TObProjRecord*>(R.get())) FHasMacro = true;
  if (auto* c = dynamic_cast<TCodeNameRecord*>(R.get())) FCodeName = c->SheetName();

  // A BOF inside the globals means a sheet began before the globals' EOF.
  if (dynamic_cast<TBOFRecord*>(R.get())) RaiseXls(msg::ErrExcelInvalid);
  if (dynamic_cast<TIgnoreRecord*>(R.get())) return;
  // release() hands ownership to the typed list once dynamic_cast has shown the type.
  if (dynamic_cast<TBoundSheetRecord*>(R.get())) {
    FBoundSheets.Add(std::unique_ptr<TBoundSheetRecord>(static_cast<TBoundSheetRecord*>(R.release())));
    return;
  }
  if (dynamic_cast<TNameRecord*>(R.get())) {
    FNames.Add(std::unique_ptr<TNameRecord>(static_cast<TNameRecord*>(R.release())));
    return;
  }
  if (dynamic_cast<TXFRecord*>(R.get())) {
    FXF.Add(std::unique_ptr<TXFRecord>(static_cast<TXFRecord*>(R.release())));
    return;
  }
  if (dynamic_cast<TFontRecord*>(R.get())) {
    FFonts.Add(std::unique_ptr<TFontRecord>(static_cast<TFontRecord*>(R.release())));
    return;
  }
  if (dynamic_cast<TFormatRecord*>(R.get())) {
    FFormats.Add(std::unique_ptr<TFormatRecord>(static_cast<TFormatRecord*>(R.release())));
    return;
  }
  // The EOF is matched by id and kept apart, so it is written last on save.
  if (R->Id == recid::Eof) {
    FEOF = std::move(R);
    return;
  }
  // Only the strings are taken; the SST record is destroyed with R, and FSST writes its own
  // records on save.
  if (auto* sst = dynamic_cast<TSSTRecord*>(R.get())) {
    FSST.Load(*sst);
    return;
  }
  if (dynamic_cast<TSupBookRecord*>(R.get())) {
    FReferences.AddSupBook(std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord*>(R.release())));
    return;
  }
  if (dynamic_cast<TExternNameRecord*>(R.get())) {
    FReferences.AddExternName(std::unique_ptr<TExternNameRecord>(static_cast<TExternNameRecord*>(R.release())));
    return;
  }
  // EXTERNSHEET is parsed into the references and then dropped.
  if (auto* es = dynamic_cast<TExternSheetRecord*>(R.get())) {
    FReferences.AddExternRef(*es);
    return;
  }
  if (R->Id == globalsid::MsoDrawingGroup) {
    FDrawingGroup.LoadFromStream(DataStream, RecordHeader, std::move(R));
    return;
  }
  // These four records stay in FMiscRecords with cached pointers. TEMPLATE is the one record
  // turned into a flag and dropped; saving writes it anew straight after the BOF.
  if (auto* w = dynamic_cast<TWindow1Record*>(R.get())) FWindow1 = w;
  else if (auto* d = dynamic_cast<T1904Record*>(R.get())) F1904 = d;
  else if (auto* b = dynamic_cast<TBookBoolRecord*>(R.get())) FBookBool = b;
  else if (auto* p = dynamic_cast<TPrecisionRecord*>(R.get())) FPrecision = p;
  else if (R->Id == TTemplateRecord::kId) {
    FIsXltTemplate = true;
    return;
  }
  FMiscRecords.Add(std::move(R));
}

void TWorkbookGlobals::SaveToStream(TOle2File& DataStream) {
  // Refuses before writing anything, so an unloaded section produces no partial output.
  if (!FBOF || !FEOF) RaiseXls(msg::ErrSectionNotLoaded);
  FBOF->SaveToStream(DataStream);
  if (FIsXltTemplate) TTemplateRecord::SaveNewRecord(DataStream);
  FMiscRecords.SaveToStream(DataStream);
  FBoundSheets.SaveToStream(DataStream);
  FReferences.SaveToStream(DataStream);
  FNames.SaveToStream(DataStream);
  FDrawingGroup.SaveToStream(DataStream);
  FSST.SaveToStream(DataStream);
  FEOF->SaveToStream(DataStream);
}

// Only the chosen sheet's BOUNDSHEET is written and the drawing group is left out; the cell range
// plays no part in the globals.
void TWorkbookGlobals::SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex, const TXlsCellRange&) {
  if (!FBOF || !FEOF) RaiseXls(msg::ErrSectionNotLoaded);
  CheckSheet(SheetIndex);
  FBOF->SaveToStream(DataStream);
  if (FIsXltTemplate) TTemplateRecord::SaveNewRecord(DataStream);
  FMiscRecords.SaveToStream(DataStream);
  FBoundSheets.SaveRangeToStream(DataStream, SheetIndex);
  FReferences.SaveToStream(DataStream);
  FNames.SaveToStream(DataStream);
  FSST.SaveToStream(DataStream);
  FEOF->SaveToStream(DataStream);
}

int64_t TWorkbookGlobals::TotalSize() const {
  return TBaseSection::TotalSize() + TTemplateRecord::GetSize(FIsXltTemplate) + FSST.TotalSize() +
         FReferences.TotalSize() + FBoundSheets.TotalSize() + FMiscRecords.GetTotalSize() + FNames.GetTotalSize() +
         FDrawingGroup.TotalSize() + FXF.GetTotalSize() + FFonts.GetTotalSize() + FFormats.GetTotalSize();
}

// Leaves out the drawing group and counts only the chosen BOUNDSHEET, matching SaveRangeToStream.
int64_t TWorkbookGlobals::TotalRangeSize(int32_t SheetIndex, const TXlsCellRange&) const {
  CheckSheet(SheetIndex);
  return TBaseSection::TotalSize() + TTemplateRecord::GetSize(FIsXltTemplate) + FSST.TotalSize() +
         FReferences.TotalSize() + FBoundSheets.TotalRangeSize(SheetIndex) + FMiscRecords.GetTotalSize() +
         FNames.GetTotalSize() + FXF.GetTotalSize() + FFonts.GetTotalSize() + FFormats.GetTotalSize();
}

void TWorkbookGlobals::CheckSheet(int32_t SheetIndex) const {
  // With 3 sheets, index 3 raises with the arguments 3, 0 and 2.
  if (SheetIndex < 0 || SheetIndex >= SheetCount()) RaiseXls(msg::ErrInvalidSheetNo, {SheetIndex, 0, SheetCount() - 1});
}

// ---- sheets, window, options, palette

void TWorkbookGlobals::SetSheetName(int32_t index, plat::UStringView Value) {
  FBoundSheets.RenameSheet(index, TSheetNameList::MakeValidSheetName(Value));
}

void TWorkbookGlobals::SheetSetOffset(int32_t index, int64_t Offset) {
  // Narrowed because the record's offset setter takes 32 bits.
  FBoundSheets.BoundSheets().Items(index)->SetOffset(static_cast<uint32_t>(Offset));
}

// Without a WINDOW1 record the active sheet reads as 0, and the setters below do nothing.
int32_t TWorkbookGlobals::ActiveSheet() const { return FWindow1 ? FWindow1->ActiveSheet() : 0; }

void TWorkbookGlobals::SetActiveSheet(int32_t Value) {
  if (FWindow1) FWindow1->SetActiveSheet(static_cast<uint16_t>(Value));
}

void TWorkbookGlobals::SetFirstSheetVisible(int32_t index) {
  if (FWindow1) FWindow1->SetFirstSheetVisible(static_cast<uint16_t>(index));
}

// Without the record each getter answers false and each setter is ignored, so SetIs1904(true) has
// no effect then.
bool TWorkbookGlobals::Is1904() const { return F1904 && F1904->Is1904(); }
void TWorkbookGlobals::SetIs1904(bool v) {
  if (F1904) F1904->SetIs1904(v);
}
bool TWorkbookGlobals::PrecisionAsDisplayed() const { return FPrecision && FPrecision->PrecisionAsDisplayed(); }
void TWorkbookGlobals::SetPrecisionAsDisplayed(bool v) {
  if (FPrecision) FPrecision->SetPrecisionAsDisplayed(v);
}
bool TWorkbookGlobals::SaveExternalLinkValues() const { return FBookBool && FBookBool->SaveExternalLinkValues(); }
void TWorkbookGlobals::SetSaveExternalLinkValues(bool v) {
  if (FBookBool) FBookBool->SetSaveExternalLinkValues(v);
}

uint32_t TWorkbookGlobals::GetColorPalette(int32_t Index) const {
  return FPaletteCache ? FPaletteCache->GetColor(Index) : GetStandardPaletteColor(Index);
}

void TWorkbookGlobals::SetColorPalette(int32_t Index, uint32_t Value) {
  // A standard palette is made on the first change. std::min keeps the insert position inside the
  // list if the list became shorter than FPaletteIndex.
  if (!FPaletteCache) {
    std::unique_ptr<TPaletteRecord> p = TPaletteRecord::CreateStandard();
    // The raw pointer is taken before the move empties p.
    TPaletteRecord* raw = p.get();
    FMiscRecords.Insert(std::min(FPaletteIndex, FMiscRecords.Count()), std::move(p));
    FPaletteCache = raw;
  }
  FPaletteCache->SetColor(Index, Value);
}

// ---- sheet operations

TSheetInfo TWorkbookGlobals::SheetContext(int32_t InsSheet, int32_t FormulaSheet) {
  TSheetInfo info;
  info.InsSheet = InsSheet;
  info.FormulaSheet = FormulaSheet;
  // The callbacks capture this, so the info is usable only while these globals exist.
  info.GetSheet = [this](uint16_t ref) { return FReferences.GetSheet(ref); };
  info.SetSheet = [this](uint16_t sheet) { return FReferences.SetSheet(sheet); };
  return info;
}

void TWorkbookGlobals::InsertSheets(int32_t CopyFrom, int32_t BeforeSheet, uint16_t OptionFlags,
                                    plat::UStringView Name, int32_t SheetCount) {
  // Each insert goes at the same position, pushing the ones inserted before it to the right.
  for (int32_t i = 0; i < SheetCount; ++i) FBoundSheets.InsertSheet(BeforeSheet, OptionFlags, Name);
  FReferences.InsertSheets(BeforeSheet, SheetCount);
  // A source at or after BeforeSheet has moved by SheetCount. CopyFrom 2, BeforeSheet 1 and 3
  // sheets give formula sheet 5; CopyFrom -1 stays -1.
  const TSheetInfo info = SheetContext(-1, CopyFrom < BeforeSheet ? CopyFrom : CopyFrom + SheetCount);
  FNames.InsertSheets(CopyFrom, BeforeSheet, SheetCount, info);
}

void TWorkbookGlobals::DeleteSheets(int32_t SheetIndex, int32_t SheetCount) {
  // Checked before any list changes, so a refusal leaves the workbook as it was.
  if (FHasMacro) RaiseXls(msg::ErrNoSheetDeleteWithMacros);
  for (int32_t i = 0; i < SheetCount; ++i) FBoundSheets.DeleteSheet(SheetIndex);
  // Deletion is a negative insertion in the references.
  FReferences.InsertSheets(SheetIndex, -SheetCount);
  FNames.DeleteSheets(SheetIndex, SheetCount);
}

void TWorkbookGlobals::InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow,
                                                int32_t aRowCount, int32_t FirstCol, int32_t LastCol,
                                                int32_t DestCol, int32_t aColCount, const TSheetInfo& SheetInfo) {
  // The inserted rows are the block height times the copies: rows 2 to 4 copied 3 times shift
  // names by 9 rows at DestRow.
  FNames.ArrangeInsertRowsAndCols(DestRow, (LastRow - FirstRow + 1) * aRowCount, DestCol,
                                  (LastCol - FirstCol + 1) * aColCount, SheetInfo);
}

void TWorkbookGlobals::DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                                         const TSheetInfo& SheetInfo) {
  FNames.ArrangeInsertRowsAndCols(aRow, -aRowCount, aCol, -aColCount, SheetInfo);
}

// ---- defined names

bool TWorkbookGlobals::IsValidRangeName(plat::UStringView Name, int32_t& OptionFlags) {
  if (Name.empty() || Name.size() > 254 || Name == u"R" || Name == u"r") return false;
  // A single character of code 13 or below is a built-in name, accepted without the checks below.
  if (Name.size() == 1 && Name[0] <= 13) {
    OptionFlags |= 0x20;
    return true;
  }
  // Digits pass this loop and are judged by their place in the name further down.
  for (const char16_t c : Name) {
    if (c <= 47 || (c >= 58 && c <= 62) || c == 64 || c == 91 || c == 93 || c == 123 || c == 125 || c == 126 ||
        (c >= 127 && c <= 191 && c != 181))
      return false;
  }
  const auto isLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  const auto allDigits = [&](size_t from) {
    for (size_t i = from; i < Name.size(); ++i)
      if (Name[i] < u'0' || Name[i] > u'9') return false;
    return true;
  };
  // A name can't start below 'A', which refuses names that start with a digit.
  if (Name[0] < u'A') return false;
  if (isLetter(Name[0])) {
    if (Name.size() == 1) return true;
    // A name of one or two letters followed only by digits reads as a cell reference. "AB12" and
    // "A1" are refused, while "AB" and "A1B" pass.
    if (isLetter(Name[1])) return Name.size() == 2 || !allDigits(2);
    return !allDigits(1);
  }
  // A first character from 'A' upward that is not a letter, such as '_', passes.
  return true;
}

void TWorkbookGlobals::CheckInternalNames(int32_t OptionFlags) {
  if (OptionFlags & 0x20) DeleteCountry();
}

void TWorkbookGlobals::DeleteCountry() {
  // Searches from the end and removes only the last COUNTRY record.
  for (int32_t i = FMiscRecords.Count() - 1; i >= 0; --i)
    if (const TBaseRecord* r = FMiscRecords.Item(i); r && r->Id == globalsid::Country) {
      FMiscRecords.Delete(i);
      return;
    }
}

void TWorkbookGlobals::AddName(TXlsNamedRange& Range, TCellList* CellList) {
  int32_t flags = Range.OptionFlags;
  const bool valid = IsValidRangeName(Range.Name, flags);
  Range.OptionFlags = flags;
  // An invalid name is refused before anything changes, also when it
  // would replace a name of the same text: such a name can't be written.
  if (!valid) RaiseXls(msg::ErrInvalidNamedRange, {Range.Name});
  // A workbook-level name (negative index) takes sheet 0's name; past the sheet list the name is
  // empty.
  const int32_t sheet = Range.NameSheetIndex >= 0 ? Range.NameSheetIndex : 0;
  const plat::UString sheetName = sheet < SheetCount() ? GetSheetName(sheet) : plat::UString();
  const plat::UString upper = WideUpperCaseStr(Range.Name);
  for (int32_t i = 0; i < FNames.Count(); ++i) {
    const TNameRecord* n = FNames.Items(i);
    // A match needs the same sheet scope and the same text ignoring case. The replacement keeps
    // the name's index and returns before CheckInternalNames, so only a new built-in name removes
    // COUNTRY.
    if (n && n->RangeSheet() == Range.NameSheetIndex && WideUpperCaseStr(n->Name()) == upper) {
      FNames.SetItem(i, TNameRecord::CreateFromData(Range, sheetName, CellList));
      return;
    }
  }
  FNames.Add(TNameRecord::CreateFromData(Range, sheetName, CellList));
  CheckInternalNames(Range.OptionFlags);
}

void TWorkbookGlobals::AddName(const TXlsNamedRange& aName, TCellList* Cells) {
  // A copy is needed because the other overload writes OptionFlags back.
  TXlsNamedRange range = aName;
  AddName(range, Cells);
}

TNameRecord* TWorkbookGlobals::GetName(int32_t Sheet, plat::UStringView aName) const {
  const plat::UString upper = WideUpperCaseStr(aName);
  // Searches from the end, so of two equal names the later one is found.
  for (int32_t i = FNames.Count() - 1; i >= 0; --i)
    if (TNameRecord* n = FNames.Items(i); n && n->RangeSheet() == Sheet && WideUpperCaseStr(n->Name()) == upper)
      return n;
  return nullptr;
}

bool TWorkbookGlobals::FilterNameRange(int32_t aSheet, TXlsCellRange& aRange) const {
  const TNameRecord* n = GetName(aSheet, plat::UString(1, char16_t{13}));
  // A name with a negative first row has no area. The method then answers false and leaves aRange
  // as it was.
  if (!n || n->GetR1() < 0) return false;
  aRange = TXlsCellRange{n->GetC1(), n->GetR1(), n->GetC2(), n->GetR2()};
  return true;
}

}  // namespace legacyxls
