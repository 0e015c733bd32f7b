/*
 * Reads a chart substream, or a sheet substream this code does not interpret, record by record,
 * keeps the records in the order read and writes them back inside the base sheet's section frame.
 * Chart records go into a TChartRecordList, whose Add also indexes each TChartAIRecord in AICache.
 * That index lets the chart's Arrange calls reach only the AI formulas and patch their tokens in
 * place. CreateSheetSection chooses the section class from the BOF type. Copies rebuild their
 * lists from copied records and then re-offer them as the sheet's cached record pointers.
 */
#include "legacyxls/XlsChart.h"

#include <algorithm>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsTokenFixups.h"

namespace legacyxls {

// ---- AI records

TChartAIRecord::TChartAIRecord(uint16_t aId, TRecordBytes aData) : TChartRecord(aId, std::move(aData)) {
  if (Data.size() >= 2) Flags = Word(0);
  // FLen is kept only when the tokens fit in the body. With a 20-byte body, FLen 12 ends at
  // 8+12=20 and stays, but FLen 13 would end at 21 and becomes 0, which makes every Arrange call a
  // no-op.
  if (Data.size() >= 8) FLen = Word(6);
  // Tokens beyond the body are not fixed up.
  if (Data.size() < 8u + FLen) FLen = 0;
}

namespace xlschart {

// Runs one token fix-up and turns a token failure into the chart formula error, passing the
// failing token as the message argument.
template <class F>
void FixFormula(F&& fix) {
  try {
    fix();
  } catch (const ETokenException& e) {
    RaiseXls(msg::ErrBadChartFormula, {static_cast<int32_t>(e.Token)});
  }
}

}  // namespace xlschart

void TChartAIRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                              const TSheetInfo& SheetInfo) {
  if (FLen == 0) return;
  xlschart::FixFormula(
      [&] { FixTokensInsert(Data, 8, 8u + FLen, false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount, 0, 0); });
}

void TChartAIRecord::ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
  if (FLen == 0) return;
  // Both sheets are -1 and all insertion counts are 0, so the call only shifts references by
  // RowOffset and ColOffset.
  TSheetInfo none;
  none.InsSheet = -1;
  none.FormulaSheet = -1;
  xlschart::FixFormula([&] { FixTokensInsert(Data, 8, 8u + FLen, false, none, 0, 0, 0, 0, RowOffset, ColOffset); });
}

void TChartAIRecord::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  if (FLen == 0) return;
  xlschart::FixFormula([&] { FixTokensSheetCopy(Data, 8, 8u + FLen, SheetInfo); });
}

// ---- the chart record list

int32_t TChartRecordList::Add(std::unique_ptr<TBaseRecord> aRecord) {
  // The cache keeps a pointer only, while the list owns the record, so Clear must empty the cache
  // before the records go.
  if (auto* ai = dynamic_cast<TChartAIRecord*>(aRecord.get())) AICache.push_back(ai);
  return TBaseRecordList::Add(std::move(aRecord));
}

void TChartRecordList::Clear() {
  AICache.clear();
  TBaseRecordList::Clear();
}

void TChartRecordList::CopyFrom(const TChartRecordList& aList) {
  // Copies go through Add, so copied AI records enter this list's cache rather than staying only
  // in the source's.
  for (int32_t i = 0; i < aList.Count(); ++i) Add(TBaseRecord::CopyTo(aList.Item(i)));
}

void TChartRecordList::ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
  for (TChartAIRecord* ai : AICache) ai->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

void TChartRecordList::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                int32_t aColCount, const TSheetInfo& SheetInfo) {
  for (TChartAIRecord* ai : AICache) ai->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TChartRecordList::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  for (TChartAIRecord* ai : AICache) ai->ArrangeCopySheet(SheetInfo);
}

// ---- chart sections

TDzvChart::TDzvChart(TSheetGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals) { FPrintRecords = &FChartRecords; }

TDzvChart::~TDzvChart() = default;

void TDzvChart::Clear() {
  TSheet::Clear();
  FChartRecords.Clear();
  RemainingData.reset();
}

int64_t TDzvChart::TotalSize() const { return FChartRecords.GetTotalSize() + TSheet::TotalSize(); }

void TDzvChart::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                               TSST* SST) {
  // Clearing first makes a second load replace the section instead of appending to it.
  Clear();
  // The levels are counted, not recursed into: BEGIN opens one, END closes
  // it; only records of level 0 are offered to the record pointers.
  int32_t depth = 0;
  while (true) {
    CheckSectionGoesOn(RecordHeader);
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    const uint16_t id = r->Id;
    if (depth == 0) SetCachePointer(r.get());
    if (id == sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
    if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get()); l && SST) l->AttachToSST(SST);
    // Data in CONTINUE records after the EOF is detached into RemainingData, so the chart's OBJ
    // can take it.
    if (id == recid::Eof && r->Continue()) RemainingData = r->DetachContinue();
    if (id == chartid::Begin) {
      // A 65th open level raises before the record is stored, so depth never exceeds 64.
      if (depth >= kMaxChartDepth) RaiseXls(msg::ErrExcelInvalid);
      FChartRecords.Add(std::move(r));
      ++depth;
      continue;
    }
    if (id == chartid::End) {
      FChartRecords.Add(std::move(r));
      // An END with no open level is kept, but depth stays at 0.
      if (depth > 0) --depth;
      continue;
    }
    // An EOF ends the chart, also one met inside an open level.
    if (PlaceCommon(r)) {
      if (id == recid::Eof) break;
      continue;
    }
    FChartRecords.Add(std::move(r));
  }
  // First is stored only after the whole section has loaded; if a record raises, it is freed with
  // the parameter.
  FBOF = std::move(First);
}

void TDzvChart::SaveToStream(TOle2File& DataStream) {
  SaveFramed(DataStream, [&] { FChartRecords.SaveToStream(DataStream); });
}

// Offers every chart record at any depth, unlike LoadFromStream, which offers only level 0.
void TDzvChart::FixCachePointers() {
  for (int32_t i = 0; i < FChartRecords.Count(); ++i) SetCachePointer(FChartRecords.Item(i));
}

std::unique_ptr<TSheet> TDzvChart::DoCopyTo() const {
  std::unique_ptr<TSheet> base = TSheet::DoCopyTo();
  // TSheet::DoCopyTo builds the copy through Create, which makes a TDzvChart, so the cast holds.
  auto* c = static_cast<TDzvChart*>(base.get());
  c->FChartRecords.CopyFrom(FChartRecords);
  c->FixCachePointers();
  return base;
}

void TDzvChart::AddZoomRecord() {
  // The four-byte body holds two words, both 100. FZoom points into the record that the list owns.
  plat::TBytes body(4, 0);
  SetWord(body, 0, 100);
  SetWord(body, 2, 100);
  auto scl = std::make_unique<TSCLRecord>(chartid::Scl, std::move(body));
  FZoom = scl.get();
  FChartRecords.Add(std::move(scl));
}

// ---- sheets kept as read

TDzvUnsupportedSheet::TDzvUnsupportedSheet(TSheetGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals) {
  FPrintRecords = &FSheetRecords;
}

TDzvUnsupportedSheet::~TDzvUnsupportedSheet() = default;

void TDzvUnsupportedSheet::Clear() {
  TSheet::Clear();
  FSheetRecords.Clear();
}

void TDzvUnsupportedSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                          std::unique_ptr<TBaseRecord> First, TSST* SST) {
  Clear();
  uint16_t id = 0;
  do {
    CheckSectionGoesOn(RecordHeader);
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    id = r->Id;
    // Every record is offered here; no BEGIN/END levels are counted.
    SetCachePointer(r.get());
    if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get()); l && SST) l->AttachToSST(SST);
    if (id == sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
    if (!PlaceCommon(r)) FSheetRecords.Add(std::move(r));
  } while (id != recid::Eof);
  FBOF = std::move(First);
}

void TDzvUnsupportedSheet::SaveToStream(TOle2File& DataStream) {
  SaveFramed(DataStream, [&] { FSheetRecords.SaveToStream(DataStream); });
}

void TDzvUnsupportedSheet::FixCachePointers() {
  for (int32_t i = 0; i < FSheetRecords.Count(); ++i) SetCachePointer(FSheetRecords.Item(i));
}

std::unique_ptr<TSheet> TDzvUnsupportedSheet::DoCopyTo() const {
  std::unique_ptr<TSheet> base = TSheet::DoCopyTo();
  auto* s = static_cast<TDzvUnsupportedSheet*>(base.get());
  s->FSheetRecords.CopyFrom(&FSheetRecords);
  s->FixCachePointers();
  return base;
}

// Any BOF type other than worksheet or chart yields a sheet kept as read.
std::unique_ptr<TSheet> CreateSheetSection(uint16_t aBofType, TSheetGlobals* aWorkbookGlobals) {
  if (aBofType == sheetid::WorksheetType) return std::make_unique<TWorkSheet>(aWorkbookGlobals);
  if (aBofType == sheetid::ChartType) return std::make_unique<TDzvChart>(aWorkbookGlobals);
  return std::make_unique<TDzvUnsupportedSheet>(aWorkbookGlobals);
}

}  // namespace legacyxls
