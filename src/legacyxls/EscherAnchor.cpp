/*
 * Converts between an Escher client anchor's corners, each held as a cell plus an offset, and
 * absolute sheet coordinates. Column offsets count in 1024ths of the column width and row offsets
 * in 255ths of the row height. TEscherClientAnchorRecord keeps its 18 data bytes, nine 16-bit
 * words, in step when rows or columns are inserted or deleted and when a shape is copied.
 * SaveObjectCoords stores the absolute corners in SaveRect. RestoreObjectCoords maps them back
 * onto a sheet whose sizes may have changed. AnchorType picks the behaviour: 0 leaves SaveRect
 * alone, 3 restores both corners, and other values keep the first corner and rebuild the second
 * from the saved size.
 */
#include "legacyxls/EscherAnchor.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace legacyxls {

namespace escheranchor {

// Rounds to the nearest integer, halves to even.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// v + n, held to lo..hi.
uint16_t Shift(int32_t v, int32_t n, int32_t lo, int32_t hi) { return static_cast<uint16_t>(std::clamp(v + n, lo, hi)); }

// Sizes of the items before aIndex.
int64_t Before(int32_t aIndex, const std::function<int32_t(int32_t)>& size) {
  // The sum is 64-bit, so adding up to 65536 row heights cannot overflow.
  int64_t sum = 0;
  for (int32_t i = 0; i < aIndex; ++i) sum += size(i);
  return sum;
}

void AbsToItem(int32_t V, int32_t count, int32_t factor, const std::function<int32_t(int32_t)>& size,
               uint16_t& aItem, uint16_t& aOffset) {
  int64_t sum = 0, start = 0;
  int32_t last = -1, lastSize = 0;
  // The walk goes on while V is at or past the running total, so last ends as the item that
  // contains V. With widths of 64 and V = 100, it stops at item 1, which starts at 64.
  for (int32_t i = 0; i < count && V >= sum; ++i) {
    start = sum;
    lastSize = size(i);
    sum += lastSize;
    last = i;
  }
  // A negative V never enters the loop and yields item 0 with offset 0.
  if (last < 0) {
    aItem = 0;
    aOffset = 0;
    return;
  }
  aItem = static_cast<uint16_t>(last);
  // An item of zero size gets offset 0, which avoids dividing by zero.
  if (lastSize <= 0) {
    aOffset = 0;
    return;
  }
  // Continuing the example: (100 - 64) / 64 * 1024 = 576. A V past the last item's end is capped
  // at factor.
  const double off = std::nearbyint(static_cast<double>(V - start) / lastSize * factor);
  aOffset = static_cast<uint16_t>(std::clamp<double>(off, 0, factor));
}

}  // namespace escheranchor

int32_t ColToAbsX(IAnchorSheet& aSheet, int32_t aCol, int32_t aDx) {
  auto width = [&aSheet](int32_t c) { return aSheet.GetColWidth(c, true); };
  // With columns 64 wide, column 2 at offset 512 gives 128 + RoundEven(512 * 64 / 1024) = 128 + 32
  // = 160.
  return static_cast<int32_t>(escheranchor::Before(aCol, width) +
                              escheranchor::RoundEven(static_cast<double>(aDx) * width(aCol) / 1024.0));
}

int32_t RowToAbsY(IAnchorSheet& aSheet, int32_t aRow, int32_t aDy) {
  auto height = [&aSheet](int32_t r) { return aSheet.GetRowHeight(r, true); };
  return static_cast<int32_t>(escheranchor::Before(aRow, height) +
                              escheranchor::RoundEven(static_cast<double>(aDy) * height(aRow) / 255.0));
}

void AbsXToCol(IAnchorSheet& aSheet, int32_t X, uint16_t& aCol, uint16_t& aDx) {
  // The search covers 256 columns for X and 65536 rows for Y. Widths and heights are fetched with
  // true, the same way ColToAbsX and RowToAbsY fetch them.
  escheranchor::AbsToItem(X, 256, 1024, [&aSheet](int32_t c) { return aSheet.GetColWidth(c, true); }, aCol, aDx);
}

void AbsYToRow(IAnchorSheet& aSheet, int32_t Y, uint16_t& aRow, uint16_t& aDy) {
  escheranchor::AbsToItem(Y, 65536, 255, [&aSheet](int32_t r) { return aSheet.GetRowHeight(r, true); }, aRow, aDy);
}

TEscherClientAnchorRecord::TEscherClientAnchorRecord(const TEscherRecordHeader& aHeader,
                                                     TEscherDwgGroupCache* aDwgGroupCache,
                                                     TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent),
      FShape(dynamic_cast<TEscherSpContainerRecord*>(aParent)) {
  // Registers with the drawing cache's anchor list when there is one. It also becomes the anchor
  // of its parent when that parent is a shape container.
  if (DwgCache && DwgCache->Anchor) DwgCache->Anchor->Add(this);
  if (FShape) FShape->ClientAnchor = this;
}

TEscherClientAnchorRecord::~TEscherClientAnchorRecord() {
  // Clears the shape's pointer only if it still points here. A shape that now holds another anchor
  // keeps it.
  if (TEscherDwgCache* c = LiveCache(); c && c->Anchor) c->Anchor->Remove(this);
  if (FShape && FShape->ClientAnchor == this) FShape->ClientAnchor = nullptr;
}

std::unique_ptr<TEscherClientAnchorRecord> TEscherClientAnchorRecord::CreateFromData(
    const TClientAnchor& aAnchor, TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
    TEscherContainerRecord* aParent, IAnchorSheet* sSheet) {
  auto r = std::make_unique<TEscherClientAnchorRecord>(TEscherRecordHeader{0, escher::ClientAnchor, 18},
                                                       aDwgGroupCache, aDwgCache, aParent);
  // The words must be written before SaveObjectCoords runs, because that method reads them back
  // through GetAnchor.
  r->PutAnchor(aAnchor);
  r->MarkLoaded();
  r->SaveObjectCoords(sSheet);
  return r;
}

TClientAnchor TEscherClientAnchorRecord::GetAnchor() const {
  uint16_t w[9] = {};
  // If the data holds fewer than 18 bytes, the missing words read as 0.
  for (size_t i = 0; i < 9 && 2 * i + 2 <= Data.size(); ++i) w[i] = GetWord(Data, 2 * i);
  return {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
}

void TEscherClientAnchorRecord::PutAnchor(const TClientAnchor& a) {
  // Both sizes grow by the same amount. From a TotalDataSize of 0, for example, LoadedDataSize
  // rises by 18.
  if (Data.size() < 18) {
    Data.resize(18);
    LoadedDataSize += 18 - TotalDataSize;
    TotalDataSize = 18;
  }
  const uint16_t w[9] = {a.Flag, a.Col1, a.Dx1, a.Row1, a.Dy1, a.Col2, a.Dx2, a.Row2, a.Dy2};
  for (size_t i = 0; i < 9; ++i) SetWord(Data, 2 * i, w[i]);
}

void TEscherClientAnchorRecord::SetAnchor(const TClientAnchor& aAnchor, IAnchorSheet* sSheet) {
  PutAnchor(aAnchor);
  SaveObjectCoords(sSheet);
}

void TEscherClientAnchorRecord::SaveObjectCoords(IAnchorSheet* sSheet) {
  // Type 0 anchors keep no absolute rectangle, and neither does a call without a sheet.
  if (!sSheet || AnchorType() == 0) return;
  const TClientAnchor a = GetAnchor();
  SaveRect.x1 = ColToAbsX(*sSheet, a.Col1, a.Dx1);
  SaveRect.x2 = ColToAbsX(*sSheet, a.Col2, a.Dx2);
  SaveRect.y1 = RowToAbsY(*sSheet, a.Row1, a.Dy1);
  SaveRect.y2 = RowToAbsY(*sSheet, a.Row2, a.Dy2);
}

void TEscherClientAnchorRecord::RestoreObjectCoords(IAnchorSheet* dSheet) {
  const int32_t type = AnchorType();
  if (!dSheet || type == 0) return;
  TClientAnchor a = GetAnchor();
  // Type 3 recomputes both corners from SaveRect, so the object keeps its saved absolute position
  // and size on dSheet.
  if (type == 3) {
    AbsXToCol(*dSheet, SaveRect.x1, a.Col1, a.Dx1);
    AbsYToRow(*dSheet, SaveRect.y1, a.Row1, a.Dy1);
    AbsXToCol(*dSheet, SaveRect.x2, a.Col2, a.Dx2);
    AbsYToRow(*dSheet, SaveRect.y2, a.Row2, a.Dy2);
    PutAnchor(a);
    return;
  }
  // The first corner keeps its cells and offsets. The second is placed so that the saved width and
  // height are kept: a saved width of 100 puts x2 at x1 + 100.
  const int32_t x1 = ColToAbsX(*dSheet, a.Col1, a.Dx1);
  const int32_t y1 = RowToAbsY(*dSheet, a.Row1, a.Dy1);
  AbsXToCol(*dSheet, x1 + (SaveRect.x2 - SaveRect.x1), a.Col2, a.Dx2);
  AbsYToRow(*dSheet, y1 + (SaveRect.y2 - SaveRect.y1), a.Row2, a.Dy2);
  PutAnchor(a);
}

bool TEscherClientAnchorRecord::Inside(int32_t FirstRow, int32_t LastRow, int32_t FirstCol, int32_t LastCol) const {
  const TClientAnchor a = GetAnchor();
  return FirstRow <= a.Row1 && a.Row2 <= LastRow && FirstCol <= a.Col1 && a.Col2 <= LastCol;
}

bool TEscherClientAnchorRecord::AllowCopy(int32_t FirstRow, int32_t LastRow, int32_t FirstCol,
                                          int32_t LastCol) const {
  const int32_t type = AnchorType();
  return (type == 0 || type == 2) && Inside(FirstRow, LastRow, FirstCol, LastCol);
}

bool TEscherClientAnchorRecord::AllowDelete(int32_t FirstRow, int32_t LastRow, int32_t FirstCol,
                                            int32_t LastCol) const {
  return AnchorType() == 0 && Inside(FirstRow, LastRow, FirstCol, LastCol);
}

void TEscherClientAnchorRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                         int32_t aColCount, const TSheetInfo& SheetInfo, bool Forced,
                                                         IAnchorSheet* dSheet) {
  // Acts only when the two sheet numbers in SheetInfo match.
  if (SheetInfo.FormulaSheet != SheetInfo.InsSheet) return;
  // Forced treats any anchor as type 2.
  const int32_t type = Forced ? 2 : AnchorType();
  TClientAnchor a = GetAnchor();
  using escheranchor::Shift;
  if (type == 0) {
    // Each corner on its own; a corner whose row or column was deleted
    // lands at the start of what follows.
    auto corner = [](uint16_t& v, uint16_t& off, int32_t pos, int32_t count, int32_t max) {
      // A corner before pos stays where it is. Inserting 3 rows at 5 moves Row1 7 to 10. Deleting
      // 4 rows at 5 gives Shift(7, -4, 5, …) = 5, and since 7 - 4 < 5 the offset becomes 0.
      if (v < pos) return;
      const int32_t old = v;
      v = Shift(old, count, pos, max);
      if (old + count < pos) off = 0;
    };
    corner(a.Row1, a.Dy1, aRowPos, aRowCount, 65535);
    corner(a.Row2, a.Dy2, aRowPos, aRowCount, 65535);
    corner(a.Col1, a.Dx1, aColPos, aColCount, 255);
    corner(a.Col2, a.Dx2, aColPos, aColCount, 255);
    PutAnchor(a);
  } else if (type == 1 || type == 2) {
    // The top-left corner moves and takes the other along.
    auto move = [](uint16_t& v1, uint16_t& v2, int32_t pos, int32_t count, int32_t max) {
      if (v1 < pos) return;
      const int32_t old = v1;
      v1 = Shift(old, count, pos, max);
      // The second corner moves by the same delta, but never to before the new first corner. If
      // Row1 moves from 7 to 10, Row2 moves from 9 to 12.
      v2 = Shift(v2, v1 - old, v1, max);
    };
    move(a.Row1, a.Row2, aRowPos, aRowCount, 65535);
    move(a.Col1, a.Col2, aColPos, aColCount, 255);
    PutAnchor(a);
    // After the cell move, the second corner is rebuilt from SaveRect's size on dSheet.
    RestoreObjectCoords(dSheet);
  } else {
    RestoreObjectCoords(dSheet);
  }
}

std::unique_ptr<TEscherRecord> TEscherClientAnchorRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                                   int32_t ColOfs, IAnchorSheet* dSheet) {
  // The base class builds the copy. The anchor-specific state is then added to it.
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* c = static_cast<TEscherClientAnchorRecord*>(copy.get());
  c->SaveRect = SaveRect;
  // When the parent container has already been copied, the new anchor attaches to that copy.
  if (FParent && FParent->CopiedTo) {
    c->FShape = dynamic_cast<TEscherSpContainerRecord*>(FParent->CopiedTo);
    if (c->FShape) c->FShape->ClientAnchor = c;
  }
  if (c->Data.size() >= 18) {
    TClientAnchor a = c->GetAnchor();
    // Both corners are moved by the row and column offsets and stored as 16-bit values.
    a.Row1 = static_cast<uint16_t>(a.Row1 + RowOfs);
    a.Row2 = static_cast<uint16_t>(a.Row2 + RowOfs);
    a.Col1 = static_cast<uint16_t>(a.Col1 + ColOfs);
    a.Col2 = static_cast<uint16_t>(a.Col2 + ColOfs);
    c->PutAnchor(a);
  }
  RestoreObjectCoords(dSheet);
  return copy;
}

}  // namespace legacyxls
