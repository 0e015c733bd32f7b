/*
 * Loads, sizes, writes and copies the sheet sections of a BIFF8 workbook stream: worksheets, macro
 * sheets and dialog sheets through TSheet, chart sheets through TDzvChart, and sections of other
 * kinds kept as raw records through TDzvUnsupportedSheet. LoadFromStream passes records to the
 * loader until an EOF record has been set, then fills in the defaults that writing depends on.
 * BodySize and WriteSheet (and the chart pair BodySize and WriteChart) visit the same parts in the
 * same order under the same kind tests, so a change to one needs the same change in the other. A
 * null range means a whole-sheet save; any other range leaves out drawings, header images and
 * notes, and limits column info, cells, merged cells, hyperlinks and validations to that range.
 * CopyTo clones each part into a sheet made by the virtual NewSheet, and then calls AfterCopy so
 * that chart sheets can copy their own parts.
 */
#include "engine/biff8/Sheet.h"

#include <random>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/OptionalRecord.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// Ids of the bare records written here: INTL, STANDARDWIDTH, FILTERMODE and the chart UNITS
// record.
constexpr int32_t kIntlId = 0x0061;
constexpr int32_t kStandardWidthId = 0x0099;
constexpr int32_t kFilterModeId = 0x009B;
constexpr int32_t kUnitsId = 0x1001;

// Clears dest first, so the copy replaces what dest held and is not appended to it.
void CopyList(TMiscRecordList& dest, const TMiscRecordList& source, TSheetInfo* sheetInfo) {
  dest.Clear();
  dest.CopyFrom(&source, sheetInfo);
}

void CopySheetGlobals(TSheetGlobals& dest, const TSheetGlobals& source, TSheetInfo* sheetInfo) {
  dest.CopyFrom(source, sheetInfo);
}

// Clones the whole source and then moves each part into dest. The dest object stays in place as
// the member of its sheet, and only its contents are replaced.
void CopyProtection(TSheetProtection& dest, const TSheetProtection& source) {
  std::unique_ptr<TSheetProtection> copy = source.Clone();
  dest.Protect = std::move(copy->Protect);
  dest.ScenProtect = std::move(copy->ScenProtect);
  dest.ObjProtect = std::move(copy->ObjProtect);
  dest.Password = std::move(copy->Password);
  dest.SheetProtect = std::move(copy->SheetProtect);
  dest.ProtectedRanges = std::move(copy->ProtectedRanges);
}

// A record with a 2-byte body: a 4-byte header plus one word makes 6 bytes. That is the 6 that
// BodySize adds for INTL and STANDARDWIDTH. The value is cut to 16 bits.
void WriteWordRecord(IDataStream& writer, int32_t id, int32_t value) {
  writer.WriteRecordHeader(static_cast<uint16_t>(id), 2);
  writer.WriteUInt16(static_cast<uint16_t>(value));
}

// Custom views are written with the page breaks of the range; a whole-sheet
// save keeps them all.
TXlsCellRange ViewRange(const TXlsCellRange& range) {
  // A null range becomes the full sheet, from 0,0 to MaxRow,MaxColumn, so a whole save keeps the
  // page breaks of every custom view.
  return range.IsNull() ? TXlsCellRange::Create(0, 0, DzvConsts::MaxRow(), DzvConsts::MaxColumn()) : range;
}

}  // namespace

// Builds a random GUID from 128 bits drawn from a per-thread 64-bit Mersenne Twister, seeded once
// from random_device. Example: if a>>48 gives 0xABCD, D3 becomes 0x0BCD|0x4000 = 0x4BCD, so the
// version nibble is 4. D4[0] keeps its low six bits and gets the top bits 10.
TGUID NewSheetGuid() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  TGUID g;
  const uint64_t a = engine(), b = engine();
  g.D1 = static_cast<uint32_t>(a);
  g.D2 = static_cast<uint16_t>(a >> 32);
  g.D3 = static_cast<uint16_t>(((a >> 48) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(b >> (8 * i));
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

// ---- sort and filter ----

void TSortAndFilter::SaveToStream(IDataStream& writer, TSaveData* saveData, bool noFilterMode) {
  // Record order: SORT, sort data, FILTERMODE, drop-down object ids, then the autofilter.
  // TotalSize below must add up the same parts.
  SaveOptionalRecord(Sort, writer, saveData);
  SaveOptionalRecord(SortData, writer, saveData);
  // FILTERMODE has an empty body, so it is a header of 4 bytes, as counted in TotalSize. Macro
  // sheets pass noFilterMode and leave it out.
  if (FilterMode && !noFilterMode) writer.WriteRecordHeader(kFilterModeId, 0);
  SaveOptionalRecord(DropDownObjIds, writer, saveData);
  AutoFilter.SaveToStream(writer, saveData);
}

int64_t TSortAndFilter::TotalSize(bool noFilterMode) const {
  return OptionalRecordSize(Sort) + OptionalRecordSize(SortData) + (FilterMode && !noFilterMode ? 4 : 0) + OptionalRecordSize(DropDownObjIds) +
         AutoFilter.TotalSize();
}

// AutoFilter is a member, so it is cloned and its parts are moved in one by one instead of
// replacing the object.
void TSortAndFilter::CopyFrom(const TSortAndFilter& source, TSheetInfo* sheetInfo) {
  Sort = CloneOptionalRecord(source.Sort, sheetInfo);
  SortData = CloneOptionalRecord(source.SortData, sheetInfo);
  FilterMode = source.FilterMode;
  DropDownObjIds = CloneOptionalRecord(source.DropDownObjIds, sheetInfo);
  std::unique_ptr<TAutoFilter> filter = source.AutoFilter.Clone(sheetInfo);
  AutoFilter.ArrowCount = filter->ArrowCount;
  CopyList(AutoFilter.Filters, filter->Filters, sheetInfo);
  CopyList(AutoFilter.Filters12, filter->Filters12, sheetInfo);
  AutoFilter.FutureStorage = std::move(filter->FutureStorage);
}

// ---- sheet ----

TSheet::TSheet(TWorkbookGlobals* globals, bool isMacroSheet)
    : Globals(globals),
      Cells(std::make_unique<TCellList>(globals, isMacroSheet, nullptr, &ColInfo)),
      Drawing(TDrawing::Create(globals ? globals->DrawingGroup.get() : nullptr, kDrawingRecordIdBiff8, 0)),
      HeaderImages(
          TDrawing::Create(globals ? globals->HeaderImageGroup.get() : nullptr, kHeaderPictureRecordIdBiff8, 14)) {
  // The Cells list was given &ColInfo and the WidenDimensions callback below, and both keep
  // pointing into this sheet.
  CondFmts = std::make_unique<TSheetCondFmts>();
  // The used area takes in the merged areas (right column inclusive there).
  Cells->WidenDimensions = [this](int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    // Create takes top, left, bottom, right, while the callback's order is left, top, right,
    // bottom. The +1 here and the -1 below convert between the callback's right and the range's
    // Right. Example: right 4 goes in as Right 5; a merged area reaching column 8 widens it to 8,
    // and right comes back as 7.
    TXlsCellRange used = TXlsCellRange::Create(top, left, bottom, right + 1);
    MergedCells.ExtendBounds(used);
    left = used.Left;
    top = used.Top;
    right = used.Right - 1;
    bottom = used.Bottom;
  };
}

TSheet::~TSheet() = default;

TCustomView* TSheet::FindCustomView(const TViewGuid& guid) const {
  return CustomViews.Find(guid);
}

// Without workbook globals only the sheet index is filled in, and the name, reference, cache, link
// and workbook pointers stay unset.
TDataValidationContext TSheet::DataValidationContext(int32_t sheetIndex) const {
  TDataValidationContext context;
  context.SheetIndex = sheetIndex;
  if (Globals == nullptr) return context;
  context.Names = &Globals->Names;
  context.References = &Globals->References;
  context.Cache = &Globals->FunctionCache;
  context.Globals = &Globals->Links;
  context.Workbook = Globals->GetFormulaWorkbook();
  return context;
}

// Order: the BOF is set, the loader is told about the sheet, then records are read until one of
// them sets Eof. After that come conditional formats, defaults, and EndSheet last.
void TSheet::LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  SetBOF(std::move(bof));
  loader.BeginSheet(this);
  // One rcx lives across the whole loop, so its state carries from one record to the next.
  TRCX rcx;
  while (!Eof) {
    // The loader stands a synthetic EOF at the end of the stream: a sheet
    // cut off before its own EOF is damaged, not complete.
    if (loader.AtStreamEnd()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    try {
      loader.LoadRecord(rcx, 0);
    } catch (...) {
      // Called inside the catch while the exception is active, so that the loader can rethrow it
      // with the record it was reading.
      loader.RethrowAtRecord();
    }
  }
  // The loader finishes its conditional formats before this sheet reads them out of its records.
  loader.FinishConditionalFormats();
  ReadConditionalFormatRecords();
  CompleteDefaults();
  loader.EndSheet();
}

// WriteSheet uses Bof and Eof without a check, so a sheet built in code or read without them gets
// default records here. Parts that already exist are kept.
void TSheet::CompleteDefaults() {
  if (!Bof) Bof = TBOFRecord::CreateBOFForSheetKind(GetSheetKind());
  if (!Eof) Eof = std::make_unique<TEOFRecord>();
  SheetGlobals.CompleteDefaults();
  PageSetup.EnsureSetup(IsChartSheet());
  Window.EnsureWindow2(GetSheetKind());
}

// A whole-sheet size: the base section plus the body for a null range.
int32_t TSheet::TotalSize(TSaveData* saveData) const {
  return TBaseSection::TotalSize(saveData) + static_cast<int32_t>(BodySize(saveData, TXlsCellRange::Null()));
}

int32_t TSheet::TotalRangeSize(TSaveData* saveData, const TXlsCellRange& range) const {
  return TBaseSection::TotalSize(saveData) + static_cast<int32_t>(BodySize(saveData, range));
}

// Must follow WriteSheet step for step: each part counted here has to be written there under the
// same kind and range tests, or the sizes disagree with the bytes written.
int64_t TSheet::BodySize(TSaveData* saveData, const TXlsCellRange& range) const {
  const int32_t kind = GetSheetKind();
  const bool dialog = kind == skDialog;
  const bool whole = range.IsNull();
  const TXlsCellRange* rangePtr = whole ? nullptr : &range;
  int64_t size = 0;
  // INTL record: 4-byte header plus one word.
  if (IsInternationalMacro()) size += 6;
  size += TCalcOptions::TotalSize();
  // const_cast is needed because the TotalSize of the sheet globals is not const.
  size += const_cast<TSheetGlobals&>(SheetGlobals).TotalSize(rangePtr);
  size += PageSetup.TotalSize();
  if (!dialog) size += OptionalRecordSize(BgPic);
  size += BigNames.TotalSize();
  if (dialog) {
    // Dialog sheets write the chart form of protection and then a default column width record,
    // counted as the 6 bytes here.
    size += Protection.TotalSizeForChart() + 6;
  } else {
    size += Protection.TotalSize();
    size += whole ? ColInfo.TotalSize() : ColInfo.TotalRangeSize(range);
  }
  if (kind == skWorksheet) size += Scenarios.TotalSize();
  // Macro sheets leave out FILTERMODE, matching the noFilterMode argument in WriteSheet.
  if (!dialog) size += SortAndFilter.TotalSize(kind == skMacro);
  size += whole ? Cells->TotalSize() : Cells->TotalRangeSize(range);
  // Drawings, header images and notes are counted only for a whole-sheet save, as they are
  // written.
  if (whole) size += Drawing->TotalSize() + HeaderImages->TotalSize() + Notes.TotalSize();
  if (kind == skWorksheet) size += PivotViews.TotalSize();
  if (!dialog) size += DConn.TotalSize();
  size += Window.TotalSize(saveData, dialog);
  size += CustomViews.TotalRangeSize(ViewRange(range));
  if (!dialog) {
    size += SortList.TotalSize();
    // STANDARDWIDTH is written only when the width is zero or more: 6 bytes.
    if (ColInfo.StandardWidth >= 0) size += 6;
    if (kind == skWorksheet) size += MergedCells.TotalSize(whole ? nullptr : &range) + OptionalRecordSize(LRng) + QueryTables.TotalSize();
    size += OptionalRecordSize(Phonetic);
    // Given a null writer, SaveConditionalFormats only returns the size.
    if (kind == skWorksheet) size += SaveConditionalFormats(nullptr, saveData, range) + HLinks.TotalSize(whole ? nullptr : &range) +
                                        const_cast<TDataValidationList&>(DataValidation)
                                            .TotalSize(DataValidationContext(), whole ? nullptr : &range);
  }
  size += OptionalRecordSize(CodeName);
  if (kind == skWorksheet) size += WebPub.TotalSize();
  if (!dialog) size += CarriedOver.TotalSize();
  size += OptionalRecordSize(SheetExt);
  size += Protection.FeatureSize();
  size += Features.TotalSize() + Features11.TotalSize() + OtherRecords.TotalSize();
  return size;
}

// The record order here is the one BodySize adds up; any change must be made in both.
void TSheet::WriteSheet(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  CheckLoaded();
  const int32_t kind = GetSheetKind();
  const bool dialog = kind == skDialog;
  const bool whole = range.IsNull();
  const TXlsCellRange* rangePtr = whole ? nullptr : &range;
  Bof->SaveToStream(writer, saveData, 0);
  if (IsInternationalMacro()) WriteWordRecord(writer, kIntlId, 0);
  // Uses the workbook's calc options, or defaults when there are no globals. BodySize counts the
  // static TCalcOptions::TotalSize in both cases.
  if (Globals) {
    Globals->CalcOptions.SaveToStream(writer);
  } else {
    TCalcOptions().SaveToStream(writer);
  }
  SheetGlobals.SaveToStream(writer, saveData, Cells.get(), &ColInfo, rangePtr);
  // An empty view GUID selects the sheet's own page setup rather than that of a custom view.
  PageSetup.SaveToStream(writer, saveData, TViewGuid{});
  if (!dialog) SaveOptionalRecord(BgPic, writer, saveData);
  BigNames.SaveToStream(writer, saveData, 0);
  if (dialog) {
    Protection.SaveToStreamForChart(writer, saveData);
    ColInfo.SaveDefColWidthToStream(writer);
  } else {
    Protection.SaveToStream(writer, saveData);
    if (whole)
      ColInfo.SaveToStream(writer, saveData);
    else
      ColInfo.SaveRangeToStream(writer, saveData, range);
  }
  if (kind == skWorksheet) Scenarios.SaveToStream(writer, saveData);
  if (!dialog) SortAndFilter.SaveToStream(writer, saveData, kind == skMacro);
  // The range goes through unchanged, and a null range writes every cell.
  Cells->SaveToStream(writer, saveData, range);
  if (whole) {
    Drawing->SaveToStream(writer, saveData);
    HeaderImages->SaveToStream(writer, saveData);
    Notes.SaveToStream(writer, saveData, TXlsCellRange::Null());
  }
  if (kind == skWorksheet) PivotViews.SaveToStream(writer, saveData, 0);
  if (!dialog) DConn.SaveToStream(writer, saveData);
  Window.SaveToStream(writer, saveData, dialog);
  CustomViews.SaveToStream(writer, saveData, ViewRange(range));
  if (!dialog) {
    SortList.SaveToStream(writer, saveData, 0);
    if (ColInfo.StandardWidth >= 0) WriteWordRecord(writer, kStandardWidthId, ColInfo.StandardWidth);
    if (kind == skWorksheet) {
      MergedCells.SaveToStream(writer, whole ? nullptr : &range);
      SaveOptionalRecord(LRng, writer, saveData);
      QueryTables.SaveToStream(writer, saveData);
    }
    SaveOptionalRecord(Phonetic, writer, saveData);
    if (kind == skWorksheet) {
      SaveConditionalFormats(&writer, saveData, range);
      // Hyperlinks are written without save data.
      HLinks.SaveToStream(writer, nullptr, whole ? nullptr : &range);
      // The sheet saved, which what a save says of its validations names.
      const int32_t index = saveData != nullptr && saveData->CurrentSheet >= 0 ? saveData->CurrentSheet : 0;
      DataValidation.SaveToStream(writer, DataValidationContext(index), whole ? nullptr : &range);
    }
  }
  SaveOptionalRecord(CodeName, writer, saveData);
  if (kind == skWorksheet) WebPub.SaveToStream(writer, saveData, 0);
  if (!dialog) CarriedOver.SaveToStream(writer, saveData, 0);
  SaveOptionalRecord(SheetExt, writer, saveData);
  Protection.SaveFeatures(writer, saveData);
  Features.SaveToStream(writer, saveData, 0);
  Features11.SaveToStream(writer, saveData, 0);
  OtherRecords.SaveToStream(writer, saveData, 0);
  // EOF closes the section in every case.
  Eof->SaveToStream(writer, saveData, 0);
}

// Order matters: Drawing is copied before Notes.BindShapes, so the notes bind to the shapes of the
// copy and not of the source.
void TSheet::CopyTo(TSheet& dest, TSheetInfo* sheetInfo) const {
  dest.Bof = CloneOptionalRecord(Bof, sheetInfo);
  dest.Eof = CloneOptionalRecord(Eof, sheetInfo);
  CopySheetGlobals(dest.SheetGlobals, SheetGlobals, sheetInfo);
  dest.PageSetup.CopyFrom(PageSetup, sheetInfo);
  // PageSetup.CopyFrom is followed by separate clones of the Setup and Pls records.
  dest.PageSetup.Setup = CloneOptionalRecord(PageSetup.Setup, sheetInfo);
  dest.PageSetup.Pls = CloneOptionalRecord(PageSetup.Pls, sheetInfo);
  dest.BgPic = CloneOptionalRecord(BgPic, sheetInfo);
  CopyList(dest.BigNames, BigNames, sheetInfo);
  CopyProtection(dest.Protection, Protection);
  dest.ColInfo.CopyFrom(ColInfo);
  dest.ColInfo.StandardWidth = ColInfo.StandardWidth;
  dest.Scenarios.ScenMan = CloneOptionalRecord(Scenarios.ScenMan, sheetInfo);
  CopyList(dest.Scenarios.Scenarios, Scenarios.Scenarios, sheetInfo);
  dest.SortAndFilter.CopyFrom(SortAndFilter, sheetInfo);
  dest.Dimensions = CloneOptionalRecord(Dimensions, sheetInfo);
  dest.Cells->CopyFrom(Cells.get(), sheetInfo);
  dest.Drawing->CopyFrom(*Drawing, sheetInfo);
  dest.HeaderImages->CopyFrom(*HeaderImages, sheetInfo);
  dest.Notes.Clear();
  dest.Notes.CopyFrom(&Notes, sheetInfo);
  dest.Notes.BindShapes(*dest.Drawing, dest);
  CopyList(dest.PivotViews, PivotViews, sheetInfo);
  dest.DConn.DCon = CloneOptionalRecord(DConn.DCon, sheetInfo);
  CopyList(dest.DConn.Records, DConn.Records, sheetInfo);
  dest.Window.CopyFrom(Window, sheetInfo);
  dest.CustomViews.CopyFrom(CustomViews, sheetInfo);
  CopyList(dest.SortList, SortList, sheetInfo);
  dest.MergedCells.Clear();
  dest.MergedCells.CopyFrom(MergedCells);
  dest.LRng = CloneOptionalRecord(LRng, sheetInfo);
  CopyList(dest.QueryTables.Records, QueryTables.Records, sheetInfo);
  dest.Phonetic = CloneOptionalRecord(Phonetic, sheetInfo);
  // Records as read go along only when they are all there is: the copy's
  // blocks are written afresh.
  dest.ConditionalFormats.Clear();
  if (CondFmts->Empty()) CopyList(dest.ConditionalFormats, ConditionalFormats, sheetInfo);
  dest.CondFmts->Clear();
  const TSheetInfo noContext;
  // A null sheetInfo is replaced by an empty TSheetInfo, because the call needs a reference.
  dest.CopyConditionalFormatsFrom(*this, sheetInfo ? *sheetInfo : noContext);
  dest.HLinks.Clear();
  dest.HLinks.CopyFrom(HLinks, sheetInfo);
  dest.DataValidation.Clear();
  dest.DataValidation.CopyFrom(DataValidation);
  CopyList(dest.WebPub, WebPub, sheetInfo);
  CopyList(dest.CarriedOver, CarriedOver, sheetInfo);
  dest.SheetExt = CloneOptionalRecord(SheetExt, sheetInfo);
  CopyList(dest.Features, Features, sheetInfo);
  CopyList(dest.Features11, Features11, sheetInfo);
  CopyList(dest.OtherRecords, OtherRecords, sheetInfo);
  // The chart definition is cloned against the destination's globals, which may belong to another
  // workbook.
  if (ChartDef) dest.ChartDef = ChartDef->Clone(sheetInfo, dest.Globals);
  dest.International = International;
  // CloneOrNil gives a null copy for a missing KeptExtensions.
  dest.KeptExtensions = TFutureStorage::CloneOrNil(KeptExtensions.get());
  // Pivot tables go along inside the workbook, on the same caches; slicers
  // and timelines stay behind.
  dest.PivotTables.reset();
  if (PivotTables && dest.Globals == Globals) PivotTables.Interface()->CopyInto(dest);
  dest.Slicers.reset();
  // A copied sheet has no code name of its own.
  dest.CodeName.reset();
  // Runs last, so subclass parts are added after every base part is in place.
  AfterCopy(dest, sheetInfo);
}

// NewSheet makes the copy the same subclass as this sheet. The copy is given a fresh GUID, so it
// never shares SheetId with its source.
std::unique_ptr<TSheet> TSheet::Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals) const {
  std::unique_ptr<TSheet> copy = NewSheet(destGlobals ? destGlobals : Globals);
  copy->SheetId = NewSheetGuid();
  // The copy is recorded as the destination before its parts are cloned. A destination already set
  // by the caller is kept.
  if (sheetInfo != nullptr && sheetInfo->DestSheetRef == nullptr) sheetInfo->DestSheetRef = copy.get();
  CopyTo(*copy, sheetInfo);
  // Clears the bits 0x0600 of the copy's WINDOW2 options, so the copy does not take them over from
  // the source.
  if (copy->Window.Window2) copy->Window.Window2->Options &= ~0x0600;
  return copy;
}

// Walks every row list and sets the sheet references of formula records only. Rows without a list
// are skipped. Drawings and the chart definition are then adjusted in the same way.
void TSheet::FixFormulasAfterCopy(const TSheetInfo& sheetInfo) {
  for (int32_t row = 0; Cells && row < Cells->Count(); ++row) {
    const TCellAndRowRecordList* list = Cells->GetRowList(row);
    if (list == nullptr) continue;
    for (int32_t i = 0; i < list->Count(); ++i) {
      TBaseRowColRecord* record = list->GetItem(i).GetRecord();
      if (record == nullptr || !record->IsFormula()) continue;
      if (auto* formula = dynamic_cast<TFormulaRecord*>(record)) formula->ArrangeSheetReferences(sheetInfo);
    }
  }
  if (Drawing) Drawing->ArrangeCopySheet(sheetInfo);
  if (ChartDef) ChartDef->ArrangeCopySheet(sheetInfo);
}

// The translate function is applied to every cell XF, to a row record's XF only when that row has
// a format, and to every column info run.
void TSheet::TranslateXFs(const std::function<int32_t(int32_t)>& translate) {
  if (Cells) {
    for (int32_t row = 0; row < Cells->Count(); ++row) {
      TCellAndRowRecordList* list = Cells->GetRowList(row);
      if (list == nullptr) continue;
      for (int32_t i = 0; i < list->Count(); ++i) list->SetXF(i, translate(list->GetItem(i).GetXF()));
      if (list->RowRecord && list->RowRecord->HasFormat()) list->RowRecord->SetXF(translate(list->RowRecord->XF));
    }
  }
  for (int32_t i = 0; i < ColInfo.ColInfos.Count(); ++i) {
    TColInfo& run = ColInfo.ColInfos.Items(i);
    run.XF = translate(run.XF);
  }
}

// Changes other as well: the default row heights are exchanged and the selections swapped, so
// other ends up with this sheet's selection. Column info and standard width are copied one way.
void TSheet::TakeSettingsFrom(TSheet& other) {
  SheetGlobals.ExchangeDefaultRowHeight(other.SheetGlobals);
  ColInfo.CopyFrom(other.ColInfo);
  ColInfo.StandardWidth = other.ColInfo.StandardWidth;
  Window.TakeOver(other.Window);
  std::swap(Window.Selection, other.Window.Selection);
}

// A new sheet of the same kind that keeps only the id and code name of this one, with default
// records and no content.
std::unique_ptr<TSheet> TSheet::ClearSheet() const {
  std::unique_ptr<TSheet> fresh = NewSheet(Globals);
  fresh->SheetId = SheetId;
  fresh->CompleteDefaults();
  fresh->CodeName = CloneOptionalRecord(CodeName, nullptr);
  return fresh;
}

// ---- worksheets and macro sheets ----

void TWorkSheet::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  // A null range selects the whole-sheet path in WriteSheet.
  WriteSheet(writer, saveData, TXlsCellRange::Null());
}

void TWorkSheet::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  WriteSheet(writer, saveData, range);
}

// Used by Clone and ClearSheet so that copies keep the worksheet subclass.
std::unique_ptr<TSheet> TWorkSheet::NewSheet(TWorkbookGlobals* globals) const {
  return std::make_unique<TWorkSheet>(globals);
}

void TMacroSheet::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  WriteSheet(writer, saveData, TXlsCellRange::Null());
}

void TMacroSheet::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  WriteSheet(writer, saveData, range);
}

std::unique_ptr<TSheet> TMacroSheet::NewSheet(TWorkbookGlobals* globals) const {
  return std::make_unique<TMacroSheet>(globals);
}

// ---- chart sheets ----

TDzvChart::~TDzvChart() = default;

// After the base load, a CONTINUE attached to the EOF is moved into DetachedContinue. The
// DIMENSIONS record needs at least 12 bytes: first row u32 at 0, last row plus one u32 at 4, first
// column u16 at 8, last column plus one u16 at 10.
void TDzvChart::LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  TSheet::LoadFromStream(loader, std::move(bof));
  if (Eof && Eof->Continue) DetachedContinue = std::move(Eof->Continue);
  if (Dimensions && Dimensions->DataSize() >= 12) {
    const int64_t first = Dimensions->GetUInt32(0), lastPlus1 = Dimensions->GetUInt32(4);
    const int32_t left = Dimensions->GetUInt16(8), rightPlus1 = Dimensions->GetUInt16(10);
    // Range is set only when both rows lie within the sheet. Example: 0, 10, 0, 3 gives rows 0..9
    // and columns 0..2. A last-plus-one of 0 leaves Range untouched, and the columns are not
    // checked.
    if (first <= DzvConsts::MaxRow() && lastPlus1 >= 1 && lastPlus1 - 1 <= DzvConsts::MaxRow())
      SeriesData.Range = TXlsCellRange::Create(static_cast<int32_t>(first), left, static_cast<int32_t>(lastPlus1 - 1),
                                               rightPlus1 - 1);
  }
}

// After the base defaults, an unset print size (-1) becomes 3 and the series indexes are made
// sure.
void TDzvChart::CompleteDefaults() {
  TSheet::CompleteDefaults();
  if (PageSetup.PrintSize == -1) PageSetup.PrintSize = 3;
  SeriesData.EnsureIndexes();
}

// Must follow WriteChart's order. saveData is not used, and Window is sized with a null one.
int64_t TDzvChart::BodySize(TSaveData* /*saveData*/, const TXlsCellRange& range) const {
  int64_t size = 0;
  if (Globals && Globals->FileEncryption.WriteProt) size += Globals->FileEncryption.WriteProt->TotalSize();
  size += OptionalRecordSize(SheetExt);
  size += WebPub.TotalSize();
  size += HeaderImages->TotalSize();
  size += OptionalRecordSize(FrtInfo);
  size += PageSetup.TotalSize();
  size += OptionalRecordSize(BgPic);
  size += OptionalRecordSize(ClrtClient);
  size += Protection.TotalSize();
  size += OptionalRecordSize(Palette);
  size += OptionalRecordSize(SxViewLink) + OptionalRecordSize(PivotChartBits) + OptionalRecordSize(SBaseRef);
  size += Drawing->TotalSize();
  // The UNITS record: header plus one word.
  size += 6;
  if (ChartDef) size += ChartDef->TotalSize();
  size += SeriesData.TotalSize();
  // Embedded charts have no window or custom views, as in WriteChart.
  if (!Embedded) {
    size += Window.TotalSize(nullptr, false);
    size += CustomViews.TotalRangeSize(ViewRange(range));
  }
  size += OptionalRecordSize(CodeName);
  size += ChartRecords.TotalSize();
  size += Features.TotalSize() + Features11.TotalSize() + OtherRecords.TotalSize();
  return size;
}

// The record order BodySize adds up. A WRITEPROT record from the workbook's encryption settings
// goes right after the BOF when there is one.
void TDzvChart::WriteChart(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  CheckLoaded();
  Bof->SaveToStream(writer, saveData, 0);
  if (Globals && Globals->FileEncryption.WriteProt)
    Globals->FileEncryption.WriteProt->SaveToStream(writer, saveData, 0);
  SaveOptionalRecord(SheetExt, writer, saveData);
  WebPub.SaveToStream(writer, saveData, 0);
  HeaderImages->SaveToStream(writer, saveData);
  SaveOptionalRecord(FrtInfo, writer, saveData);
  PageSetup.SaveToStream(writer, saveData, TViewGuid{});
  SaveOptionalRecord(BgPic, writer, saveData);
  SaveOptionalRecord(ClrtClient, writer, saveData);
  Protection.SaveToStream(writer, saveData);
  SaveOptionalRecord(Palette, writer, saveData);
  SaveOptionalRecord(SxViewLink, writer, saveData);
  SaveOptionalRecord(PivotChartBits, writer, saveData);
  SaveOptionalRecord(SBaseRef, writer, saveData);
  Drawing->SaveToStream(writer, saveData);
  // UNITS is always written, matching the fixed 6 in BodySize.
  WriteWordRecord(writer, kUnitsId, Units);
  if (ChartDef) ChartDef->SaveToStream(writer, saveData);
  SeriesData.SaveToStream(writer, saveData);
  if (!Embedded) {
    Window.SaveToStream(writer, saveData, false);
    CustomViews.SaveToStream(writer, saveData, ViewRange(range));
  }
  SaveOptionalRecord(CodeName, writer, saveData);
  ChartRecords.SaveToStream(writer, saveData, 0);
  Features.SaveToStream(writer, saveData, 0);
  Features11.SaveToStream(writer, saveData, 0);
  OtherRecords.SaveToStream(writer, saveData, 0);
  Eof->SaveToStream(writer, saveData, 0);
}

void TDzvChart::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  WriteChart(writer, saveData, TXlsCellRange::Null());
}

void TDzvChart::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  WriteChart(writer, saveData, range);
}

std::unique_ptr<TSheet> TDzvChart::NewSheet(TWorkbookGlobals* globals) const {
  return std::make_unique<TDzvChart>(globals, Embedded);
}

// Casts dest to TDzvChart without a check, so dest must be a chart sheet, as the one NewSheet
// makes here is.
void TDzvChart::AfterCopy(TSheet& dest, TSheetInfo* sheetInfo) const {
  auto& chart = static_cast<TDzvChart&>(dest);
  chart.ClrtClient = CloneOptionalRecord(ClrtClient, sheetInfo);
  chart.Palette = CloneOptionalRecord(Palette, sheetInfo);
  chart.FrtInfo = CloneOptionalRecord(FrtInfo, sheetInfo);
  chart.SxViewLink = CloneOptionalRecord(SxViewLink, sheetInfo);
  chart.PivotChartBits = CloneOptionalRecord(PivotChartBits, sheetInfo);
  chart.SBaseRef = CloneOptionalRecord(SBaseRef, sheetInfo);
  std::unique_ptr<TSeriesData> series = SeriesData.Clone(sheetInfo);
  chart.SeriesData.Range = series->Range;
  chart.SeriesData.SIIndexes.Clear();
  for (int32_t i = 0; i < series->SIIndexes.Count(); ++i)
    chart.SeriesData.SIIndexes.Add(series->SIIndexes.TakeLeavingSlot(i));
  chart.Units = Units;
  CopyList(chart.ChartRecords, ChartRecords, sheetInfo);
  chart.Embedded = Embedded;
}

// ---- unsupported sheets ----

void TDzvUnsupportedSheet::CompleteDefaults() {
  // Only a BOF is supplied: this kind writes no Eof of its own and ends with whatever OtherRecords
  // holds.
  if (!Bof) Bof = TBOFRecord::CreateBOFForSheetKind(skUnsupported);
}

void TDzvUnsupportedSheet::LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  SetBOF(std::move(bof));
  // depth counts open sections, starting with this BOF. LoadRawRecord stores each record in
  // OtherRecords and updates depth, and the loop ends when depth reaches 0.
  int32_t depth = 1;
  while (depth > 0) {
    // Too deep nesting, or running out of stream before depth returns to 0, fails as an invalid
    // file.
    if (depth > kMaxNesting || loader.AtStreamEnd()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    loader.LoadRawRecord(OtherRecords, depth);
  }
  CompleteDefaults();
}

int32_t TDzvUnsupportedSheet::TotalSize(TSaveData* /*saveData*/) const {
  // A section without a BOF cannot be sized, so it raises message 29, as SaveToStream does.
  if (!Bof) DzvRaiseXlsError(29);
  return Bof->TotalSize() + static_cast<int32_t>(OtherRecords.TotalSize());
}

// The range is ignored: the whole section is sized and written as read.
int32_t TDzvUnsupportedSheet::TotalRangeSize(TSaveData* saveData, const TXlsCellRange& /*range*/) const {
  return TotalSize(saveData);
}

void TDzvUnsupportedSheet::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  if (!Bof) DzvRaiseXlsError(29);
  Bof->SaveToStream(writer, saveData, 0);
  OtherRecords.SaveToStream(writer, saveData, 0);
}

void TDzvUnsupportedSheet::SaveRangeToStream(IDataStream& writer, TSaveData* saveData,
                                             const TXlsCellRange& /*range*/) {
  SaveToStream(writer, saveData);
}

std::unique_ptr<TSheet> TDzvUnsupportedSheet::NewSheet(TWorkbookGlobals* globals) const {
  return std::make_unique<TDzvUnsupportedSheet>(globals);
}

}  // namespace dzv
