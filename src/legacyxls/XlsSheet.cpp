#include "legacyxls/XlsSheet.h"

#include <algorithm>

#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsValueRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

// ---- TSheet

TSheet::TSheet(TSheetGlobals* aWorkbookGlobals) : FWorkbookGlobals(aWorkbookGlobals) {}

TSheet::~TSheet() = default;

std::unique_ptr<TSheet> TSheet::CopyTo(const TSheet* aSheet) { return aSheet ? aSheet->DoCopyTo() : nullptr; }

std::unique_ptr<TSheet> TSheet::DoCopyTo() const {
  std::unique_ptr<TSheet> copy = Create(FWorkbookGlobals);
  copy->FBOF = TBaseRecord::CopyTo(FBOF.get());
  copy->FEOF = TBaseRecord::CopyTo(FEOF.get());
  copy->FOriginalDimensions = FOriginalDimensions;
  return copy;
}

void TSheet::ClearPointers() {
  FWindow2 = nullptr;
  FPageHeader = nullptr;
  FPageFooter = nullptr;
  FPrintGridLines = nullptr;
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = nullptr;
  FSetup = nullptr;
  FPrinterDriverSettings = nullptr;
  FWSBool = nullptr;
  FHCenter = FVCenter = nullptr;
  FZoom = nullptr;
  FGuts = nullptr;
  FPane = nullptr;
  FAutoFilterInfo = nullptr;
  FRefMode = nullptr;
}

void TSheet::Clear() {
  FBOF.reset();
  FEOF.reset();
  ClearPointers();
}

int64_t TSheet::TotalSize() const {
  int64_t n = 0;
  if (FBOF) n += FBOF->TotalSize();
  if (FEOF) n += FEOF->TotalSize();
  if (FCodeName) n += FCodeName->TotalSize();
  return n;
}

namespace xlssheet {

template <class T>
void Point(T*& Field, TBaseRecord* R) {
  Field = dynamic_cast<T*>(R);
}

}  // namespace xlssheet

void TSheet::SetCachePointer(TBaseRecord* R) {
  using xlssheet::Point;
  if (!R) return;
  switch (R->Id) {
    case 0x023E: Point(FWindow2, R); break;
    case 0x00A0: Point(FZoom, R); break;
    case 0x0015: Point(FPageFooter, R); break;
    case 0x0014: Point(FPageHeader, R); break;
    case 0x002B: Point(FPrintGridLines, R); break;
    case 0x0026: Point(FLeftMargin, R); break;
    case 0x0027: Point(FRightMargin, R); break;
    case 0x0028: Point(FTopMargin, R); break;
    case 0x0029: Point(FBottomMargin, R); break;
    case 0x00A1: Point(FSetup, R); break;
    case 0x004D: Point(FPrinterDriverSettings, R); break;
    case 0x0081: Point(FWSBool, R); break;
    case 0x0083: Point(FHCenter, R); break;
    case 0x0084: Point(FVCenter, R); break;
    case 0x0041: Point(FPane, R); break;
    case 0x0080: Point(FGuts, R); break;
    case 0x000F: Point(FRefMode, R); break;
    case 0x009D: Point(FAutoFilterInfo, R); break;
    default: break;
  }
}

void TSheet::CheckLoaded() const {
  if (!FBOF || !FEOF) RaiseXls(msg::ErrSectionNotLoaded);
}

bool TSheet::PlaceCommon(std::unique_ptr<TBaseRecord>& R) {
  if (dynamic_cast<TIgnoreRecord*>(R.get())) {
    R.reset();
    return true;
  }
  if (auto* d = dynamic_cast<TDimensionsRecord*>(R.get())) {
    FOriginalDimensions = d->Dim();
    R.reset();
    return true;
  }
  if (R->Id == recid::Eof) {
    FEOF = std::move(R);
    return true;
  }
  if (auto* c = dynamic_cast<TCodeNameRecord*>(R.get())) {
    R.release();
    FCodeName.reset(c);
    return true;
  }
  return false;
}

void TSheet::SaveFramed(TOle2File& DataStream, const std::function<void()>& Body) const {
  CheckLoaded();
  FBOF->SaveToStream(DataStream);
  Body();
  if (FCodeName) FCodeName->SaveToStream(DataStream);
  FEOF->SaveToStream(DataStream);
}

// ---- TWorkSheet

TWorkSheet::TWorkSheet(TSheetGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals),
      FDrawing(aWorkbookGlobals ? aWorkbookGlobals->DrawingGroup() : nullptr),
      FCells(aWorkbookGlobals, &FColumns) {
  FPrintRecords = &FMiscRecords1;
}

TWorkSheet::~TWorkSheet() {
  // The comments go while their shapes still exist.
  FRanges.Clear();
  FNotes.Clear();
}

std::unique_ptr<TWorkSheet> TWorkSheet::CreateFromData(TSheetGlobals* aWorkbookGlobals, TSST* SST) {
  auto s = std::make_unique<TWorkSheet>(aWorkbookGlobals);
  s->DoCreateFromData(SST);
  return s;
}

void TWorkSheet::ClearValues() {
  Clear();
  DoCreateFromData(FWorkbookGlobals ? &FWorkbookGlobals->SST() : nullptr);
}

void TWorkSheet::DoCreateFromData(TSST* SST) {
  const std::span<const uint8_t> bytes = EmptyWorkbook();
  plat::TMemoryStream stream(plat::TBytes(bytes.begin(), bytes.end()));
  TOle2File file(stream);
  file.SelectStream(u"Workbook");
  TRecordHeader header{recid::Eof, 0};
  file.ReadMem(&header, 4);
  while (true) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(file, header);
    if (r->Id == recid::Eof) break;
  }
  std::unique_ptr<TBaseRecord> bof = LoadRecord(file, header);
  if (bof->Id != sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
  LoadFromStream(file, header, std::move(bof), SST);
}

void TWorkSheet::Clear() {
  TSheet::Clear();
  FRanges.Clear();
  FCells.Clear();
  FNotes.Clear();
  FColumns.Clear();
  FHLinks.Clear();
  FDrawing.Clear();
  FVPageBreaks = TVPageBreakList();
  FHPageBreaks = THPageBreakList();
  FMiscRecords1.Clear();
  FMiscRecords2.Clear();
}

void TWorkSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                                TSST* SST) {
  Clear();
  TBaseRecordList* misc = &FMiscRecords1;
  TFormulaRecord* lastFormula = nullptr;
  TShrFmlaRecordList shrFmlas;
  int32_t lastDefColWidth = 8;
  bool standardWidthUsed = false;
  uint16_t id = 0;
  do {
    id = RecordHeader.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    if (r->Id == sheetid::Window2) misc = &FMiscRecords2;
    SetCachePointer(r.get());
    if (auto* f = dynamic_cast<TFormulaRecord*>(r.get())) lastFormula = f;
    if (auto* d = dynamic_cast<TDefColWidthRecord*>(r.get())) {
      const int32_t w = d->Width();
      if (!(standardWidthUsed && w == 8)) FDefColWidth = w * kColWidthFactor;
      lastDefColWidth = w;
    } else if (auto* s = dynamic_cast<TStandardWidthRecord*>(r.get())) {
      if (lastDefColWidth == 8) {
        FDefColWidth = s->Width();
        standardWidthUsed = true;
      }
    } else if (auto* h = dynamic_cast<TDefRowHeightRecord*>(r.get())) {
      FDefRowHeight = h->Height();
    }
    if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get()); l && SST) l->AttachToSST(SST);
    if (r->Id == sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
    id = r->Id;
    Place(std::move(r), DataStream, RecordHeader, SST, misc, lastFormula, shrFmlas);
  } while (id != recid::Eof);

  FNotes.FixDwgIds(&FDrawing);
  FCells.CellList().FixFormulas(shrFmlas);
  FDrawing.SaveObjectCoords(this);
  FCells.FixRows();
  FBOF = std::move(First);
}

void TWorkSheet::Place(std::unique_ptr<TBaseRecord> R, TOle2File& DataStream, TRecordHeader& RecordHeader,
                       TSST* SST, TBaseRecordList*& Misc, TFormulaRecord*& LastFormula,
                       TShrFmlaRecordList& ShrFmlas) {
  (void)SST;
  // A record whose placing fails is freed on the way out (unique_ptr).
  if (R->Id == escher::MsoDrawing) {
    FDrawing.LoadFromStream(DataStream, RecordHeader, std::move(R));
    return;
  }
  if (PlaceCommon(R)) return;
  if (auto* n = dynamic_cast<TNoteRecord*>(R.get())) {
    R.release();
    FNotes.Add(std::unique_ptr<TNoteRecord>(n));
  } else if (auto* c = dynamic_cast<TColInfoRecord*>(R.get())) {
    R.release();
    FColumns.AddRecord(std::unique_ptr<TColInfoRecord>(c));
  } else if (auto* row = dynamic_cast<TRowRecord*>(R.get())) {
    R.release();
    FCells.AddRow(std::unique_ptr<TRowRecord>(row));
  } else if (auto* cell = dynamic_cast<TCellRecord*>(R.get())) {
    R.release();
    const int32_t at = cell->Row();
    FCells.AddCell(std::unique_ptr<TCellRecord>(cell), at);
  } else if (auto* m = dynamic_cast<TMultipleValueRecord*>(R.get())) {
    FCells.AddMultipleCells(*m);
  } else if (R->Id == TCondFmt::kId) {
    auto e = std::make_unique<TCondFmt>();
    e->LoadFromStream(DataStream, RecordHeader, std::move(R));
    FRanges.Add(std::move(e));
  } else if (R->Id == TMergedCells::kId) {
    auto e = std::make_unique<TMergedCells>();
    e->LoadFromStream(DataStream, RecordHeader, std::move(R));
    FRanges.Add(std::move(e));
  } else if (auto* l = dynamic_cast<THLinkRecord*>(R.get())) {
    R.release();
    FHLinks.Add(std::unique_ptr<THLinkRecord>(l));
  } else if (auto* s = dynamic_cast<TShrFmlaRecord*>(R.get())) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    s->Key = (static_cast<uint32_t>(LastFormula->Column()) << 16) | LastFormula->Row();
    R.release();
    ShrFmlas.Add(std::unique_ptr<TShrFmlaRecord>(s));
  } else if (auto* hb = dynamic_cast<THPageBreakRecord*>(R.get())) {
    R.release();
    FHPageBreaks.AddRecord(std::unique_ptr<THPageBreakRecord>(hb));
  } else if (auto* vb = dynamic_cast<TVPageBreakRecord*>(R.get())) {
    R.release();
    FVPageBreaks.AddRecord(std::unique_ptr<TVPageBreakRecord>(vb));
  } else if (R->Id == recid::String) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    LastFormula->SetFormulaValue(StringRecordText(*R));
  } else if (auto* a = dynamic_cast<TArrayRecord*>(R.get())) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    R.release();
    LastFormula->SetArrayRecord(std::unique_ptr<TArrayRecord>(a));
  } else {
    Misc->Add(std::move(R));
  }
}

void TWorkSheet::SaveToStream(TOle2File& DataStream) {
  SaveFramed(DataStream, [&] {
    if (FGuts && FGuts->RecalcNeeded) {
      FCells.RowList().CalcGuts(*FGuts);
      FColumns.CalcGuts(*FGuts);
      FGuts->RecalcNeeded = false;
    }
    FMiscRecords1.SaveToStream(DataStream);
    FHPageBreaks.SaveToStream(DataStream);
    FVPageBreaks.SaveToStream(DataStream);
    FColumns.SaveToStream(DataStream);
    FCells.SaveToStream(DataStream);
    FDrawing.SaveToStream(DataStream);
    FNotes.SaveToStream(DataStream);
    FMiscRecords2.SaveToStream(DataStream);
    FRanges.SaveToStream(DataStream);
    FHLinks.SaveToStream(DataStream);
  });
}

void TWorkSheet::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) {
  SaveFramed(DataStream, [&] {
    FMiscRecords1.SaveToStream(DataStream);
    FHPageBreaks.SaveRangeToStream(DataStream, CellRange);
    FVPageBreaks.SaveRangeToStream(DataStream, CellRange);
    FColumns.SaveRangeToStream(DataStream, CellRange);
    FCells.SaveRangeToStream(DataStream, CellRange);
    FNotes.SaveRangeToStream(DataStream, CellRange);
    FMiscRecords2.SaveToStream(DataStream);
    FRanges.SaveRangeToStream(DataStream, CellRange);
    FHLinks.SaveRangeToStream(DataStream, CellRange);
  });
}

int64_t TWorkSheet::FixTotalSize(bool NeedsRecalc) const {
  auto& self = const_cast<TWorkSheet&>(*this);
  return FMiscRecords1.GetTotalSize() + TSheet::TotalSize() + FHPageBreaks.TotalSize() + FVPageBreaks.TotalSize() +
         FCells.FixTotalSize(NeedsRecalc) + FRanges.TotalSize() + FDrawing.TotalSize() +
         FMiscRecords2.GetTotalSize() + FNotes.TotalSize() + self.FColumns.TotalSize() + FHLinks.TotalSize();
}

int64_t TWorkSheet::TotalRangeSize(const TXlsCellRange& CellRange) const {
  auto& self = const_cast<TWorkSheet&>(*this);
  return FMiscRecords1.GetTotalSize() + TSheet::TotalSize() + self.FHPageBreaks.TotalRangeSize(CellRange) +
         self.FVPageBreaks.TotalRangeSize(CellRange) + FCells.TotalRangeSize(CellRange) +
         FRanges.TotalRangeSize(CellRange) + FMiscRecords2.GetTotalSize() + FNotes.TotalRangeSize(CellRange) +
         self.FColumns.TotalRangeSize(CellRange) + FHLinks.TotalRangeSize(CellRange);
}

void TWorkSheet::FixCachePointers() {
  for (TBaseRecordList* list : {&FMiscRecords1, &FMiscRecords2})
    for (int32_t i = 0; i < list->Count(); ++i) SetCachePointer(list->Item(i));
}

std::unique_ptr<TSheet> TWorkSheet::DoCopyTo() const {
  std::unique_ptr<TSheet> base = TSheet::DoCopyTo();
  auto* s = static_cast<TWorkSheet*>(base.get());
  s->FMiscRecords1.CopyFrom(&FMiscRecords1);
  s->FMiscRecords2.CopyFrom(&FMiscRecords2);
  s->FHPageBreaks.CopyFrom(&FHPageBreaks);
  s->FVPageBreaks.CopyFrom(&FVPageBreaks);
  s->FDrawing.CopyFrom(FDrawing, s);
  s->FCells.CopyFrom(FCells);
  s->FRanges.CopyFrom(FRanges);
  s->FNotes.CopyFrom(FNotes);
  s->FColumns.CopyFrom(FColumns);
  s->FHLinks.CopyFrom(&FHLinks);
  s->FNotes.FixDwgIds(&s->FDrawing);
  s->FDefColWidth = FDefColWidth;
  s->FDefRowHeight = FDefRowHeight;
  s->FixCachePointers();
  return base;
}

namespace xlssheet {

void Beyond(int64_t Last, int32_t Count, int32_t Max) {
  if (Count > 0 && Last + Count > Max) RaiseXls(msg::ErrTooManyEntries, {Last + Count, Max});
}

}  // namespace xlssheet

void TWorkSheet::CheckInsertLimits(int32_t RowsIn, int32_t DestRow, int32_t ColsIn, int32_t DestCol) {
  // The last row and column at or after the insertion point of every part
  // that moves with it.
  int64_t lastRow = -1, lastCol = -1;
  const auto row = [&](int64_t r) {
    if (r >= DestRow) lastRow = std::max(lastRow, r);
  };
  const auto col = [&](int64_t c) {
    if (c >= DestCol) lastCol = std::max(lastCol, c);
  };
  const TCellList& cells = FCells.CellList();
  for (int32_t r = 0; r < cells.Count(); ++r)
    if (const TCellRecordList* list = cells.Items(r))
      for (int32_t i = 0; i < list->Count(); ++i)
        if (const TCellRecord* c = list->Items(i)) {
          row(c->Row());
          col(c->Column());
        }
  for (int32_t r = 0; r < FCells.RowList().Count(); ++r)
    if (FCells.RowList().HasRow(r)) row(r);
  FNotes.ForEach([&](TNoteRecord& n) {
    row(n.Row());
    col(n.Column());
  });
  for (int32_t i = 0; i < FHLinks.Count(); ++i)
    if (const THLinkRecord* l = FHLinks.Items(i)) {
      row(l->LastRow());
      col(l->LastCol());
    }
  for (int32_t i = 0; i < FHPageBreaks.Count(); ++i) row(FHPageBreaks.Items(i).Row);
  for (int32_t i = 0; i < FVPageBreaks.Count(); ++i) col(FVPageBreaks.Items(i).Col);
  xlssheet::Beyond(lastRow, RowsIn, kMaxRow);
  xlssheet::Beyond(lastCol, ColsIn, kMaxCol);
}

void TWorkSheet::InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aRowCount,
                                          int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                                          const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  const int32_t rowsIn = aRowCount > 0 ? aRowCount * (LastRow - FirstRow + 1) : 0;
  const int32_t colsIn = aColCount > 0 ? aColCount * (LastCol - FirstCol + 1) : 0;
  CheckInsertLimits(rowsIn, DestRow, colsIn, DestCol);
  if (aRowCount > 0) {
    FCells.InsertAndCopyRows(FirstRow, LastRow, DestRow, aRowCount, SheetInfo, OnlyFormulas);
    FRanges.InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, aRowCount, SheetInfo, false);
    FNotes.InsertAndCopyRows(FirstRow, LastRow, DestRow, aRowCount, SheetInfo);
    FHPageBreaks.InsertRows(DestRow, rowsIn);
    FHLinks.InsertAndCopyRange({0, FirstRow, kMaxCol, LastRow}, DestRow, 0, aRowCount, 0, SheetInfo);
  }
  if (aColCount > 0) {
    FCells.InsertAndCopyCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo, OnlyFormulas);
    FRanges.InsertAndCopyRowsOrCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo, true);
    FNotes.InsertAndCopyCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo);
    FVPageBreaks.InsertCols(DestCol, colsIn);
    FHLinks.InsertAndCopyRange({FirstCol, 0, LastCol, kMaxRow}, 0, DestCol, 0, aColCount, SheetInfo);
  }
  FDrawing.InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, std::max(aRowCount, 0), FirstCol, LastCol, DestCol,
                                    std::max(aColCount, 0), SheetInfo, this);
}

void TWorkSheet::DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                                   const TSheetInfo& SheetInfo) {
  if (aRowCount != 0) {
    FCells.DeleteRows(aRow, aRowCount, SheetInfo);
    FDrawing.DeleteRows(aRow, aRowCount, SheetInfo, this);
    FRanges.DeleteRowsOrCols(aRow, aRowCount, SheetInfo, false);
    FNotes.DeleteRows(aRow, aRowCount, SheetInfo);
    FHPageBreaks.DeleteRows(aRow, aRowCount);
    FHLinks.DeleteRange({0, aRow, kMaxCol, aRow + aRowCount - 1}, 1, 0, SheetInfo);
  }
  if (aColCount != 0) {
    FCells.DeleteCols(aCol, aColCount, SheetInfo);
    FDrawing.DeleteCols(aCol, aColCount, SheetInfo, this);
    FRanges.DeleteRowsOrCols(aCol, aColCount, SheetInfo, true);
    FNotes.DeleteCols(aCol, aColCount, SheetInfo);
    FVPageBreaks.DeleteCols(aCol, aColCount);
    FHLinks.DeleteRange({aCol, 0, aCol + aColCount - 1, kMaxRow}, 0, 1, SheetInfo);
  }
}

void TWorkSheet::ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                          int32_t InsColCount, const TSheetInfo& SheetInfo) {
  FCells.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
  FDrawing.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo, this);
}

void TWorkSheet::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  FCells.ArrangeInsertSheet(SheetInfo);
  FDrawing.ArrangeCopySheet(SheetInfo);
}

int32_t TWorkSheet::GetRowHeight(int32_t aRow, bool HiddenIsZero) {
  const TRowRecordList& rows = FCells.RowList();
  if (!rows.HasRow(aRow)) return FDefRowHeight;
  const TRowRecord* r = rows.Items(aRow);
  if (HiddenIsZero && r->IsHidden()) return 0;
  return r->Height();
}

int32_t TWorkSheet::GetColWidth(int32_t aCol, bool HiddenIsZero) {
  int32_t index = 0;
  if (!FColumns.Find(aCol, index)) return FDefColWidth;
  const TColInfo& c = FColumns.GetItems(index);
  if (HiddenIsZero && (c.Options & 1) != 0) return 0;
  return c.Width;
}

}  // namespace legacyxls
