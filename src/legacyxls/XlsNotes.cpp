/*
 * Links each NOTE record to a comment shape in the sheet's TDrawing through the object id in word
 * 6, and reaches the comment text through that shape's client text box. TNoteList keeps one
 * column-sorted TNoteRecordList per row in FRows, grown with null slots as needed. Any change to
 * row or column positions is followed by Regroup, so that records sit under their new rows.
 * Deleting rows or columns removes the affected shapes explicitly before dropping the records.
 * Copying a note builds a separate shape through the drawing.
 */
#include "legacyxls/XlsNotes.h"

#include <algorithm>

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/XlsDrawing.h"

namespace legacyxls {

namespace xlsnotes {

// The client text box in the same top-level shape as aDwg.
TEscherClientTextBoxRecord* TextBoxOf(TEscherClientDataRecord* aDwg) {
  if (!aDwg) return nullptr;
  // The root of the client data is the top-level shape, and the text box is searched for inside
  // it; a root that is not a container gives no box.
  auto* top = dynamic_cast<TEscherContainerRecord*>(aDwg->FindRoot());
  return top ? top->FindRec<TEscherClientTextBoxRecord>() : nullptr;
}

}  // namespace xlsnotes

std::unique_ptr<TNoteRecord> TNoteRecord::CreateFromData(int32_t aRow, int32_t aCol, plat::UStringView aTxt,
                                                         TDrawing* Drawing, const TImageProperties& Properties,
                                                         IAnchorSheet* sSheet) {
  if (aRow < 0 || aRow > kMaxRow)
    RaiseXls(msg::ErrXlsIndexOutBounds, {aRow, plat::UString(u"Row"), 0, kMaxRow});
  if (aCol < 0 || aCol > kMaxCol)
    RaiseXls(msg::ErrXlsIndexOutBounds, {aCol, plat::UString(u"Column"), 0, kMaxCol});
  // A drawing is required because the comment's shape is created in it.
  if (!Drawing) RaiseXls(msg::ErrLoadingEscher);
  if (aTxt.size() > 32767) RaiseXls(msg::ErrTextBoxTooLong);
  // The 12-byte body holds the row in word 0, the column in word 2 and the object id in word 6;
  // the other bytes stay zero.
  plat::TBytes body(12, 0);
  SetWord(body, 0, static_cast<uint16_t>(aRow));
  SetWord(body, 2, static_cast<uint16_t>(aCol));
  auto r = std::make_unique<TNoteRecord>(uint16_t{0x001C}, std::move(body));
  // The shape is created first, so its object id can be written into the record.
  TEscherClientDataRecord* dwg = Drawing->AddNewComment(Properties, sSheet);
  SetWord(r->Data, 6, dwg->ObjId());
  // FDrawing and the object id must both be set before SetText, because SetText finds the text box
  // through Dwg().
  r->FDrawing = Drawing;
  r->SetText(aTxt);
  return r;
}

// The shape is looked up by object id on every call, so a shape already removed from the drawing
// is simply reported as null.
TEscherClientDataRecord* TNoteRecord::Dwg() const { return FDrawing ? FDrawing->FindObjId(ObjId()) : nullptr; }

plat::UString TNoteRecord::Text() const {
  TEscherClientTextBoxRecord* box = xlsnotes::TextBoxOf(Dwg());
  // With no text box, the text is empty.
  return box ? box->Value() : plat::UString();
}

void TNoteRecord::SetText(plat::UStringView aValue) {
  // Without a text box, the value is dropped.
  if (TEscherClientTextBoxRecord* box = xlsnotes::TextBoxOf(Dwg())) box->SetValue(aValue);
}

void TNoteRecord::RemoveShape() {
  TEscherClientDataRecord* dwg = Dwg();
  if (!dwg) return;
  if (!dwg->Patriarch()) RaiseXls(msg::ErrLoadingEscher);
  FDrawing->DeleteShapeOf(dwg);
}

std::unique_ptr<TBaseRecord> TNoteRecord::DoCopyTo() const {
  // The base copy carries only the record bytes, so the drawing pointer is set by hand; the copy
  // still names the same shape until ArrangeCopyRowsAndCols gives it one of its own.
  std::unique_ptr<TBaseRecord> copy = TBaseRowColRecord::DoCopyTo();
  static_cast<TNoteRecord*>(copy.get())->FDrawing = FDrawing;
  return copy;
}

void TNoteRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                           const TSheetInfo& SheetInfo) {
  // The record's own row and column move first, then the anchor of its top-level shape.
  TBaseRowColRecord::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
  if (TEscherClientDataRecord* dwg = Dwg())
    if (TEscherRecord* top = dwg->FindRoot())
      top->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, true, nullptr);
}

void TNoteRecord::ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
  if (TEscherClientDataRecord* dwg = Dwg()) {
    dwg->FindRoot()->ClearCopiedTo();
    // The shape being copied is the one this record still points at; if the copy has client data,
    // its object id is written into word 6, so this record then refers to the new shape.
    auto* copy = dynamic_cast<TEscherClientDataRecord*>(dwg->CopyDwg(RowOffset, ColOffset, nullptr));
    if (copy) SetWord(Data, 6, copy->ObjId());
    if (auto* p = dwg->Patriarch()) p->MarkLoaded();
    if (TEscherRecord* root = FDrawing->Tree().Root()) static_cast<TEscherContainerRecord*>(root)->MarkLoaded();
  }
  // The record itself moves only after its shape was copied by the same offsets.
  TBaseRowColRecord::ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

void TNoteRecordList::FixDwgIds(TDrawing* Drawing) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TNoteRecord* r = Items(i)) r->FixDwgIds(Drawing);
}

void TNoteList::Add(std::unique_ptr<TNoteRecord> aRecord) {
  // For example, adding at row 3 when FRows holds one row appends three null slots.
  const int32_t row = aRecord->Row();
  while (Count() <= row) FRows.push_back(nullptr);
  auto& slot = FRows[static_cast<size_t>(row)];
  if (!slot) slot = std::make_unique<TNoteRecordList>();
  int32_t at = 0;
  // Find supplies the index at which the column keeps the row sorted.
  slot->Find(aRecord->Column(), at);
  slot->Insert(at, std::move(aRecord));
}

TNoteRecord* TNoteList::AddNewComment(int32_t Row, int32_t Col, plat::UStringView Txt, TDrawing* Drawing,
                                      const TImageProperties& Properties, IAnchorSheet* sSheet) {
  std::unique_ptr<TNoteRecord> r = TNoteRecord::CreateFromData(Row, Col, Txt, Drawing, Properties, sSheet);
  TNoteRecord* result = r.get();
  Add(std::move(r));
  return result;
}

void TNoteList::FixDwgIds(TDrawing* Drawing) {
  for (auto& row : FRows)
    if (row) row->FixDwgIds(Drawing);
}

void TNoteList::SaveToStream(TOle2File& DataStream) const {
  for (const auto& row : FRows)
    if (row) row->SaveToStream(DataStream);
}

int64_t TNoteList::TotalSize() const {
  int64_t n = 0;
  for (const auto& row : FRows)
    if (row)
      for (int32_t i = 0; i < row->Count(); ++i)
        if (const TNoteRecord* r = row->Items(i)) n += r->TotalSize();
  return n;
}

void TNoteList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  for (const auto& row : FRows)
    if (row) row->SaveRangeToStream(DataStream, CellRange);
}

int64_t TNoteList::TotalRangeSize(const TXlsCellRange& CellRange) const {
  int64_t n = 0;
  for (const auto& row : FRows)
    if (row) n += row->TotalRangeSize(CellRange, false);
  return n;
}

void TNoteList::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                         const TSheetInfo& SheetInfo) {
  for (auto& row : FRows)
    if (row) row->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
  // Records now carry new rows but still sit in their old slots, so they are regrouped.
  Regroup();
}

void TNoteList::Regroup() {
  std::vector<std::unique_ptr<TNoteRecordList>> rows;
  // FRows is emptied first, so Add rebuilds every row slot from scratch.
  rows.swap(FRows);
  for (auto& row : rows) {
    if (!row) continue;
    while (row->Count() > 0) {
      // Extract hands over ownership; each list holds only NOTE records, which makes the cast
      // valid.
      std::unique_ptr<TBaseRecord> b = row->Extract(0);
      Add(std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord*>(b.release())));
    }
  }
}

void TNoteList::DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo) {
  // The range is clamped to the existing rows: with aRow 2, aCount 3 and 10 rows, rows 2 to 4 go.
  const int32_t end = std::min(aRow + aCount, Count());
  for (int32_t r = aRow; r < end; ++r) {
    TNoteRecordList* row = Items(r);
    if (!row) continue;
    for (int32_t i = 0; i < row->Count(); ++i)
      if (TNoteRecord* n = row->Items(i)) n->RemoveShape();
  }
  // Erasing the slots and then arranging with a negative count moves the later records and their
  // shapes up, after which they are regrouped.
  if (aRow < end) FRows.erase(FRows.begin() + aRow, FRows.begin() + end);
  ArrangeInsertRowsAndCols(aRow, -aCount, 0, 0, SheetInfo);
}

void TNoteList::DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo) {
  for (auto& row : FRows) {
    if (!row) continue;
    // Walks backwards, so Delete(i) never skips a record; a comment goes when aCol <= column <
    // aCol + aCount.
    for (int32_t i = row->Count() - 1; i >= 0; --i) {
      TNoteRecord* n = row->Items(i);
      if (!n || n->Column() < aCol || n->Column() >= aCol + aCount) continue;
      n->RemoveShape();
      row->Delete(i);
    }
  }
  ArrangeInsertRowsAndCols(0, 0, aCol, -aCount, SheetInfo);
}

namespace xlsnotes {

std::unique_ptr<TNoteRecord> CopyMoved(const TNoteRecord& aNote, int32_t RowOffset, int32_t ColOffset) {
  std::unique_ptr<TBaseRecord> b = aNote.DoCopyTo();
  std::unique_ptr<TNoteRecord> copy(static_cast<TNoteRecord*>(b.release()));
  // The copy gets its own shape, moved by the offsets, and then moves itself.
  copy->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
  return copy;
}

}  // namespace xlsnotes

void TNoteList::InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                  const TSheetInfo& SheetInfo) {
  const int32_t n = LastRow - FirstRow + 1;
  if (n <= 0 || aCount <= 0) return;
  // Space is opened first; a source at or after DestRow has then moved down by n * aCount rows,
  // and is read there.
  ArrangeInsertRowsAndCols(DestRow, n * aCount, 0, 0, SheetInfo);
  const int32_t shift = FirstRow >= DestRow ? n * aCount : 0;
  std::vector<std::unique_ptr<TNoteRecord>> copies;
  for (int32_t k = 0; k < aCount; ++k)
    for (int32_t r = FirstRow; r <= LastRow; ++r)
      if (const TNoteRecordList* row = Items(r + shift))
        for (int32_t i = 0; i < row->Count(); ++i)
          if (const TNoteRecord* note = row->Items(i))
            copies.push_back(xlsnotes::CopyMoved(*note, DestRow + k * n + (r - FirstRow) - note->Row(), 0));
  // Copies are added only after the walk, so the loops never see them.
  for (auto& c : copies) Add(std::move(c));
}

void TNoteList::InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                  const TSheetInfo& SheetInfo) {
  const int32_t n = LastCol - FirstCol + 1;
  if (n <= 0 || aCount <= 0) return;
  ArrangeInsertRowsAndCols(0, 0, DestCol, n * aCount, SheetInfo);
  const int32_t shift = FirstCol >= DestCol ? n * aCount : 0;
  std::vector<std::unique_ptr<TNoteRecord>> copies;
  ForEach([&](const TNoteRecord& note) {
    // Subtracting the shift recovers the column a note had before the insert, which decides
    // whether it lies in the source range.
    const int32_t c = note.Column() - shift;
    if (c < FirstCol || c > LastCol) return;
    for (int32_t k = 0; k < aCount; ++k)
      copies.push_back(xlsnotes::CopyMoved(note, 0, DestCol + k * n + (c - FirstCol) - note.Column()));
  });
  // Adding inside ForEach would change FRows while it is being walked, so the copies are held
  // until afterwards.
  for (auto& c : copies) Add(std::move(c));
}

void TNoteList::CopyFrom(const TNoteList& aList) {
  aList.ForEach([&](const TNoteRecord& note) {
    std::unique_ptr<TBaseRecord> b = note.DoCopyTo();
    // The copies keep aList's drawing pointer.
    Add(std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord*>(b.release())));
  });
}

}  // namespace legacyxls
