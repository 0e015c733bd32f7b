/*
 * Anchors Escher shapes to a sheet and turns anchors into bytes and back. An image anchor holds
 * two corners, each a cell plus an offset of up to 1024 parts of a column or 255 parts of a row. A
 * header anchor holds a plain width and height. AnchorWalk turns cell positions into distances in
 * "size × scale" units and back, summing runs of equal cells or the sheet's kept sums.
 * SaveObjectCoords stores a SavedRect in those units, and RestoreObjectCoords or RestoreSize
 * rebuild the cells from it after rows or columns change. SplitRecords counts the data bytes
 * before SaveToStream writes them across record breaks.
 */
#include "engine/drawingrecords/ClientAnchorRecords.h"

#include <algorithm>
#include <cstring>

#include "engine/biff8/CellList.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {

// Presents a sheet through the IAnchorSheet calls the walks use; each call hands the work to
// SheetSizes or to the sheet's column and cell lists.
int64_t TSheetAnchorSizes::ColWidth(int32_t col) const { return SheetSizes::ColWidth(sheet_, col, true); }
int64_t TSheetAnchorSizes::RowHeight(int32_t row) const { return SheetSizes::RowHeight(sheet_, row, true); }
void TSheetAnchorSizes::DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const {
  SheetSizes::DefaultRowRun(sheet_, row, first, last);
}
void TSheetAnchorSizes::ColRun(int32_t col, int32_t& first, int32_t& last) const {
  SheetSizes::ColRun(sheet_, col, first, last);
}
// The default column width is returned through defaultSize together with the sheet's kept width
// sums.
const TColumnWidthSums* TSheetAnchorSizes::ColWidthSums(int32_t& defaultSize) const {
  defaultSize = sheet_.ColInfo.GetDefaultColWidth();
  return &sheet_.ColInfo.WidthSums();
}
bool TSheetAnchorSizes::RowHeightSumsReady() const {
  return sheet_.Cells && sheet_.Cells->RowHeightSumsReady(DzvConsts::MaxRow());
}
// A sheet without a cell list has no row sums, so the result is null and defaultSize is left
// unchanged.
const TRowHeightSums* TSheetAnchorSizes::RowHeightSums(int32_t& defaultSize) const {
  if (!sheet_.Cells) return nullptr;
  defaultSize = SheetSizes::DefaultRowHeightEx(sheet_, false);
  return &sheet_.Cells->RowHeightSums(DzvConsts::MaxRow());
}

namespace {

// Checked arithmetic: a result that would wrap throws EOverflow instead, so an oversized sheet
// distance fails loudly and never turns into a wrong anchor.
int64_t Add(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw plat::EOverflow(std::string_view("Integer overflow"));
  return r;
}
int64_t Mul(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw plat::EOverflow(std::string_view("Integer overflow"));
  return r;
}

// What a walk needs of one direction: sizes, the scale of a cell and the
// largest offset.
struct TAxis {
  const IAnchorSheet& Sheet;
  bool Rows;
  int64_t Size(int32_t i) const { return Rows ? Sheet.RowHeight(i) : Sheet.ColWidth(i); }
  // The scale matches the offset ranges, 0..255 for rows and 0..1024 for columns. A position is a
  // size times this scale, so an offset d in cell i adds d × Size(i).
  int64_t Scale() const { return Rows ? 255 : 1024; }
  int32_t Last() const { return Rows ? Sheet.LastRow() : Sheet.LastCol(); }
  // The cells around i of i's size: rows of the default height go as one
  // run, and columns of one width, so that a walk costs the rows and
  // columns with sizes of their own.
  void Run(int32_t i, int32_t& first, int32_t& last) const {
    first = last = i;
    if (Rows)
      Sheet.DefaultRowRun(i, first, last);
    else
      Sheet.ColRun(i, first, last);
  }
  // The last cell from i on of i's size.
  int32_t RunEnd(int32_t i) const {
    int32_t first = i, last = i;
    Run(i, first, last);
    return std::max(last, i);
  }
  // The first cell up to i of i's size, not before 0.
  int32_t RunStart(int32_t i) const {
    int32_t first = i, last = i;
    Run(i, first, last);
    return std::clamp(first, 0, i);
  }
  // The sizes of cells begin to end - 1 added up from the sheet's sums, when
  // it keeps them and they hold those cells; a few rows are walked where the
  // row sums would be made again.
  bool SumOf(int32_t begin, int32_t end, int64_t& sum) const {
    // Only begin < end within the sheet's last index plus one can be summed. On any other input
    // the caller walks the cells instead.
    if (begin < 0 || end <= begin || end > (Rows ? DzvConsts::MaxRow() : DzvConsts::MaxColumn()) + 1) return false;
    // Returns false for a short row span while the row sums are not built, so a handful of rows is
    // walked rather than building the sums for it.
    if (Rows && end - begin <= kShortWalkCells && !Sheet.RowHeightSumsReady()) return false;
    int32_t defaultSize = 0;
    const TColumnWidthSums* sums = Rows ? Sheet.RowHeightSums(defaultSize) : Sheet.ColWidthSums(defaultSize);
    if (sums == nullptr) return false;
    sum = sums->Units(begin + 1, end, defaultSize);
    return true;
  }
};

// Gives the distance from the start of cell from to offset d in cell to, negative when to lies
// before from. For example, with columns 100 wide, from 0, to 2 and d 512: 200 × 1024 + 512 × 100
// = 256000.
int64_t Offset(const TAxis& axis, int32_t from, int32_t d, int32_t to) {
  int64_t sum = 0;
  const int32_t begin = std::min(from, to);
  const int32_t end = std::max(from, to);
  if (axis.SumOf(begin, end, sum)) {
    if (to < from) sum = -sum;
    return Add(Mul(sum, axis.Scale()), Mul(d, axis.Size(to)));
  }
  // Each step takes a whole run of equal cells, clipped at end - 1, so its cost follows the number
  // of distinct sizes and not the number of cells.
  for (int32_t i = begin; i < end;) {
    const int32_t last = std::min(axis.RunEnd(i), end - 1);
    sum = Add(sum, Mul(axis.Size(i), static_cast<int64_t>(last) - i + 1));
    i = last + 1;
  }
  if (to < from) sum = -sum;
  return Add(Mul(sum, axis.Scale()), Mul(d, axis.Size(to)));
}

// round(num / den), halves to even; num >= 0, den > 0.
int64_t RoundDiv(int64_t num, int64_t den) {
  // Ties round to the even quotient. 7/2 gives 4 because q = 3 is odd; 5/2 stays at 2.
  int64_t q = num / den;
  const int64_t r = num % den;
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return q;
}

// The inverse of Offset. Starting at cell start, it finds the cell index and offset d at distance
// position, and returns through edge that cell's start measured from start's start. With keep set,
// index stays at start and only d is computed from the position.
void Find(const TAxis& axis, int32_t start, int64_t position, bool keep, int32_t& index, int32_t& d, int64_t& edge) {
  index = start;
  edge = 0;
  if (!keep) {
    if (position < 0) {
      // Back over the cells until the position is passed, a run of cells of
      // one size at a time.
      while (position < edge) {
        if (index <= 0) {
          index = -1;
          break;
        }
        const int64_t size = Mul(axis.Size(index - 1), axis.Scale());
        const int64_t run = static_cast<int64_t>(index) - axis.RunStart(index - 1);
        // The cells it takes to reach the position (all of the run when
        // they have no size); the difference may exceed int64_t.
        const uint64_t gap = static_cast<uint64_t>(edge) - static_cast<uint64_t>(position);
        const int64_t passed =
            size <= 0 ? run
                      : static_cast<int64_t>(std::min<uint64_t>((gap - 1) / static_cast<uint64_t>(size) + 1,
                                                                 static_cast<uint64_t>(run)));
        // The cells before the last one end short of the position, so
        // their sum fits; the last one is taken as one step would take it.
        edge = Add(Add(edge, -Mul(size, passed - 1)), -size);
        index -= static_cast<int32_t>(passed);
      }
      // The walk backwards ran past cell 0, so the corner is pinned to the very start of the
      // sheet.
      if (index < 0) {
        index = 0;
        d = 0;
        return;
      }
    } else {
      // Past every whole cell the position lies beyond, a run of cells of
      // one size at a time.
      while (index < axis.Last()) {
        const int64_t size = Mul(axis.Size(index), axis.Scale());
        const int64_t run = static_cast<int64_t>(std::min(axis.RunEnd(index), axis.Last() - 1)) - index + 1;
        // Counts how many whole cells of the run fit before the position. A run of zero-size cells
        // is passed whole, so hidden cells do not stop the walk. The search never goes past
        // Last(). Example: widths 100, position 256000, size 102400 gives 2 cells, edge 204800.
        const int64_t passed = size <= 0 ? run : std::min((position - edge) / size, run);
        if (passed <= 0) break;
        edge = Add(edge, Mul(size, passed));
        index += static_cast<int32_t>(passed);
        // A partial run means the position lies inside the run, so the walk is done.
        if (passed < run) break;
      }
    }
  }
  // The offset is the rest of the distance divided by the cell's size, rounded, and capped at the
  // scale. Continuing the example: (256000 - 204800) / 100 gives 512. A zero-size cell gets offset
  // 0.
  const int64_t size = axis.Size(index);
  const int64_t limit = axis.Scale();
  if (size <= 0) {
    d = 0;
    return;
  }
  const int64_t delta = position - edge;
  d = delta <= 0 ? 0 : static_cast<int32_t>(std::min(RoundDiv(delta, size), limit));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Little-endian 16-bit read and write. Put16 keeps only the low 16 bits of v.
uint16_t Get16(const uint8_t* raw, int32_t pos) { return static_cast<uint16_t>(raw[pos] | (raw[pos + 1] << 8)); }
void Put16(plat::TBytes& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The destination sheet of a copy or insert comes from a TSheetInfo that names one. own holds the
// temporary adapter alive for as long as the caller uses the pointer. Without such a sheet the
// fallback is returned.
const IAnchorSheet* SheetOf(TCoreSheetInfo* info, const IAnchorSheet* fallback, std::unique_ptr<IAnchorSheet>& own) {
  if (auto* si = dynamic_cast<TSheetInfo*>(info); si != nullptr && si->DestSheetRef != nullptr) {
    own = std::make_unique<TSheetAnchorSizes>(*si->DestSheetRef);
    return own.get();
  }
  return fallback;
}

}  // namespace

namespace AnchorWalk {
int64_t ColOffset(const IAnchorSheet& sheet, int32_t fromCol, int32_t dx, int32_t toCol) {
  return Offset(TAxis{sheet, false}, fromCol, dx, toCol);
}
int64_t RowOffset(const IAnchorSheet& sheet, int32_t fromRow, int32_t dy, int32_t toRow) {
  return Offset(TAxis{sheet, true}, fromRow, dy, toRow);
}
void FindCol(const IAnchorSheet& sheet, int32_t startCol, int64_t position, bool keep, int32_t& col, int32_t& dx,
             int64_t& left) {
  Find(TAxis{sheet, false}, startCol, position, keep, col, dx, left);
}
void FindRow(const IAnchorSheet& sheet, int32_t startRow, int64_t position, bool keep, int32_t& row, int32_t& dy,
             int64_t& top) {
  Find(TAxis{sheet, true}, startRow, position, keep, row, dy, top);
}
}  // namespace AnchorWalk

using namespace AnchorWalk;

// ---------------------------------------------------------------------------
// TEscherBaseClientAnchorRecord

TEscherBaseClientAnchorRecord::TEscherBaseClientAnchorRecord(const TEscherRecordHeader& header,
                                                             TEscherDwgGroupCache* groupCache,
                                                             TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherRecord(header, groupCache, dwgCache, parent) {
  Register();
}

// Undoes Register only while the caches still exist and only if the record was registered. The
// parent's anchor pointer is cleared only when it still points at this record.
TEscherBaseClientAnchorRecord::~TEscherBaseClientAnchorRecord() {
  if (!CacheAlive() || !registered_) return;
  if (DwgCache != nullptr && DwgCache->AnchorCache) DwgCache->AnchorCache->Remove(this);
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent); sp != nullptr && sp->ClientAnchor == this)
    sp->ClientAnchor = nullptr;
}

// Adds the record to the drawing's anchor cache and makes it its shape container's anchor. With
// neither a cache nor a parent, the record stays unregistered, so a later call can try again.
void TEscherBaseClientAnchorRecord::Register() {
  if (registered_) return;
  if (DwgCache != nullptr && DwgCache->AnchorCache) DwgCache->AnchorCache->Add(this);
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent)) sp->ClientAnchor = this;
  registered_ = DwgCache != nullptr || Parent != nullptr;
}

const IAnchorSheet* TEscherBaseClientAnchorRecord::OwnSheet() const {
  return DwgCache != nullptr ? DwgCache->Sheet : nullptr;
}

void TEscherBaseClientAnchorRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  // The data first: a failing check leaves nothing half written.
  const plat::TBytes data = GetAnchorData(OwnSheet());
  TEscherRecord::SaveToStream(writer, saveData, breaks);
  WriteSplit(writer, breaks, data, static_cast<int64_t>(data.size()));
}

// The header is counted first and the data after it, in the same order SaveToStream writes them,
// so the breaks fall at the same bytes.
void TEscherBaseClientAnchorRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  TEscherRecord::SplitRecords(pass, breaks);
  CheckSplit(pass, SavedSize(), breaks);
}

// ---------------------------------------------------------------------------
// TEscherImageAnchorRecord

TEscherImageAnchorRecord::~TEscherImageAnchorRecord() = default;

// LoadedDataSize is set to the full data size, so the record counts as fully loaded. SetAnchor
// gets no sheet here, so no rect is saved unless recompute asks for it with the given sheet.
std::unique_ptr<TEscherImageAnchorRecord> TEscherImageAnchorRecord::CreateFromAnchor(
    const TClientAnchor& anchor, bool absolute, bool recompute, const IAnchorSheet* sheet,
    TEscherContainerRecord* parent, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) {
  auto r = std::make_unique<TEscherImageAnchorRecord>(
      TEscherRecordHeader::Make(0, 0, kEscherClientAnchorId, kAnchorDataSize), groupCache, dwgCache, parent);
  r->SetAnchor(anchor, nullptr);
  r->Absolute = absolute;
  r->AnchorType = anchor.ExtraValue;
  r->LoadedDataSize = kAnchorDataSize;
  if (recompute) r->SaveObjectCoords(sheet);
  return r;
}

void TEscherImageAnchorRecord::SetAnchor(const TClientAnchor& a, const IAnchorSheet* sheet) {
  Flags = a.AnchorFlags;
  Row1 = a.Row1;
  Col1 = a.Col1;
  Row2 = a.Row2;
  Col2 = a.Col2;
  // Offsets are clamped into 0..1024 for columns and 0..255 for rows, the ranges the walks and the
  // saved bytes expect.
  Dx1 = Clamp(a.Dx1, 0, 1024);
  Dy1 = Clamp(a.Dy1, 0, 255);
  Dx2 = Clamp(a.Dx2, 0, 1024);
  Dy2 = Clamp(a.Dy2, 0, 255);
  Absolute = a.ChartCoordinates;
  HiddenCellOffsetsKept = a.HiddenCellOffsetsKept;
  // Comment boxes get no saved rect here.
  if (sheet != nullptr && !IsComment()) SaveObjectCoords(sheet);
}

TClientAnchor TEscherImageAnchorRecord::GetAnchor() const {
  TClientAnchor a = TClientAnchor::Create(Absolute, Flags, Row1, Dy1, Col1, Dx1, Row2, Dy2, Col2, Dx2);
  a.ExtraValue = AnchorType;
  a.HiddenCellOffsetsKept = HiddenCellOffsetsKept;
  return a;
}

// Flags low bits give the kind: without bit 2 it is 0 (flags 0 or 1), flags 2 gives 2, and flags 3
// gives 3.
int32_t TEscherImageAnchorRecord::GetAnchorKind() const {
  if ((Flags & 2) == 0) return 0;
  return (Flags & 3) == 3 ? 3 : 2;
}

void TEscherImageAnchorRecord::CheckNotAbsolute() const {
  if (Absolute) DzvRaiseXlsError(XlsMsg::InternalError);
}

void TEscherImageAnchorRecord::Load(const uint8_t* bytes, int64_t count) {
  // The bytes arrive in pieces; every field whose bytes are there is read.
  const int64_t from = LoadedDataSize;
  // Bytes beyond the 18 data bytes are dropped. from is the count already loaded, so each piece is
  // placed after the last one.
  for (int64_t i = 0; i < count && from + i < kAnchorDataSize; ++i) raw_[from + i] = bytes[i];
  const int64_t have = std::min<int64_t>(from + count, kAnchorDataSize);
  // A field is set only once both of its bytes have arrived, and its value is capped at the
  // field's largest value.
  auto field = [&](int32_t pos, int32_t largest, int32_t& into) {
    if (have >= pos + 2) into = std::min<int32_t>(Get16(raw_, pos), largest);
  };
  field(0, 65535, Flags);
  field(2, 65535, Col1);
  field(4, 1024, Dx1);
  field(6, 65535, Row1);
  field(8, 255, Dy1);
  field(10, 65535, Col2);
  field(12, 1024, Dx2);
  field(14, 65535, Row2);
  field(16, 255, Dy2);
  // For absolute anchors the four coordinates are read again as signed 16-bit values: 0xFFFF
  // becomes -1 rather than 65535.
  if (Absolute) {
    if (have >= 4) Col1 = static_cast<int16_t>(Get16(raw_, 2));
    if (have >= 8) Row1 = static_cast<int16_t>(Get16(raw_, 6));
    if (have >= 12) Col2 = static_cast<int16_t>(Get16(raw_, 10));
    if (have >= 16) Row2 = static_cast<int16_t>(Get16(raw_, 14));
  }
}

std::unique_ptr<TEscherRecord> TEscherImageAnchorRecord::Clone() const {
  auto c = CloneAs<TEscherImageAnchorRecord>();
  c->Row1 = Row1;
  c->Col1 = Col1;
  c->Flags = Flags;
  c->Row2 = Row2;
  c->Col2 = Col2;
  c->Dx1 = Dx1;
  c->Dy1 = Dy1;
  c->Dx2 = Dx2;
  c->Dy2 = Dy2;
  c->Absolute = Absolute;
  c->AnchorType = AnchorType;
  c->HiddenCellOffsetsKept = HiddenCellOffsetsKept;
  c->NoteAnchor = NoteAnchor;
  if (SavedRect) c->SavedRect = SavedRect->Clone();
  std::memcpy(c->raw_, raw_, sizeof raw_);
  return c;
}

// The copy is registered with the destination caches. Cell-anchored corners are shifted by the
// offsets; absolute ones keep their values.
std::unique_ptr<TEscherRecord> TEscherImageAnchorRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                                TCoreSheetInfo* copyContext,
                                                                TEscherDwgGroupCache* groupCache,
                                                                TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  auto* a = static_cast<TEscherImageAnchorRecord*>(copy.get());
  a->Register();
  if (!a->Absolute) {
    a->Row1 += rowOffset;
    a->Row2 += rowOffset;
    a->Col1 += colOffset;
    a->Col2 += colOffset;
  }
  if (!a->IsComment()) {
    std::unique_ptr<IAnchorSheet> own;
    // The destination sheet is preferred, so positions are measured with the sizes of the sheet
    // the copy lands in.
    const IAnchorSheet* sheet = SheetOf(copyContext, a->OwnSheet(), own);
    // A copy of an object that keeps its place on the page is placed where
    // it was copied to, at its size; putting it back at the saved place
    // would lay it over the object it was copied from.
    if (sheet != nullptr && !a->Absolute && a->SavedRect && a->GetAnchorKind() == 3)
      a->RestoreSize(*sheet);
    else
      a->RestoreObjectCoords(sheet);
  }
  return copy;
}

// Anything that is not an image anchor sorts before this one. Equal base records are ordered field
// by field in a fixed order.
int32_t TEscherImageAnchorRecord::CompareRec(const TEscherRecord* other) const {
  const auto* o = dynamic_cast<const TEscherImageAnchorRecord*>(other);
  if (o == nullptr) return -1;
  int32_t c = TEscherRecord::CompareRec(other);
  if (c != 0) return c;
  const int32_t mine[] = {Flags, Row1, Col1, Row2, Col2, Dx1, Dy1, Dx2, Dy2, Absolute ? 1 : 0};
  const int32_t theirs[] = {o->Flags, o->Row1, o->Col1, o->Row2, o->Col2, o->Dx1,
                            o->Dy1,   o->Dx2,  o->Dy2,  o->Absolute ? 1 : 0};
  for (size_t i = 0; i < std::size(mine); ++i)
    if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
  return 0;
}

bool TEscherImageAnchorRecord::IsComment() const {
  const auto* sp = dynamic_cast<const TEscherSpContainerRecord*>(Parent);
  if (sp == nullptr) return false;
  const TEscherClientDataRecord* cd = FindClientData(sp);
  const auto* obj = cd != nullptr ? dynamic_cast<const TMsObj*>(cd->ClientData.get()) : nullptr;
  // A shape whose object record has type 25 is treated as a comment box.
  return obj != nullptr && obj->GetObjType() == 25;
}

bool TEscherImageAnchorRecord::Inside(const TXlsCellRange& r) const {
  return Row1 >= r.Top && Row1 <= r.Bottom && Row2 >= r.Top && Row2 <= r.Bottom && Col1 >= r.Left &&
         Col1 <= r.Right && Col2 >= r.Left && Col2 <= r.Right;
}

// Absolute anchors report inside as true but are never copied, and note anchors are never copied
// either. Otherwise the anchor must lie inside the range: flag bits 0 or 2 copy, 3 copies only
// when forced, and 1 never copies.
bool TEscherImageAnchorRecord::AllowCopy(bool forced, const TXlsCellRange& range, bool& inside) const {
  if (Absolute) {
    inside = true;
    return false;
  }
  inside = Inside(range);
  if (NoteAnchor) return false;
  const int32_t low = Flags & 3;
  return inside && (low == 0 || low == 2 || (low == 3 && forced));
}

bool TEscherImageAnchorRecord::AllowDelete(const TXlsCellRange& range) const {
  // Kind 3 anchors, absolute anchors and note anchors are never removed with a range.
  return !Absolute && !NoteAnchor && GetAnchorKind() != 3 && Inside(range);
}

// Kind 2 stores the first corner inside its own cell and the second corner from the start of that
// cell. Kind 3 stores both corners from column 0 and row 0. Other kinds return before assigning,
// so an earlier SavedRect is kept.
void TEscherImageAnchorRecord::SaveObjectCoords(const IAnchorSheet* sheet) {
  if (Absolute || sheet == nullptr) return;
  const int32_t kind = GetAnchorKind();
  auto rect = std::make_unique<TAbsoluteAnchorRect>();
  rect->AnchorKind = kind;
  if (kind == 2) {
    rect->X1 = Mul(Dx1, sheet->ColWidth(Col1));
    rect->Y1 = Mul(Dy1, sheet->RowHeight(Row1));
    rect->X2 = ColOffset(*sheet, Col1, Dx2, Col2);
    rect->Y2 = RowOffset(*sheet, Row1, Dy2, Row2);
  } else if (kind == 3) {
    rect->X1 = ColOffset(*sheet, 0, Dx1, Col1);
    rect->Y1 = RowOffset(*sheet, 0, Dy1, Row1);
    // The first corner's offset inside Col1 is taken off before adding the distance from Col1's
    // start, so X2 is measured from column 0 as X1 is.
    rect->X2 = Add(rect->X1 - Mul(Dx1, sheet->ColWidth(Col1)), ColOffset(*sheet, Col1, Dx2, Col2));
    rect->Y2 = Add(rect->Y1 - Mul(Dy1, sheet->RowHeight(Row1)), RowOffset(*sheet, Row1, Dy2, Row2));
  } else {
    return;
  }
  SavedRect = std::move(rect);
}

// Nothing happens without a saved rect or a sheet; kinds other than 2 and 3 are left unchanged.
void TEscherImageAnchorRecord::RestoreObjectCoords(const IAnchorSheet* sheet) {
  if (Absolute || sheet == nullptr || !SavedRect) return;
  const int32_t kind = GetAnchorKind();
  const TAbsoluteAnchorRect& r = *SavedRect;
  int64_t edge = 0;
  if (kind == 2) {
    int32_t keep = 0;
    // The first cell is kept and only its offset is recomputed from the saved in-cell distance. A
    // zero-size cell keeps its old offset. keep only receives the unchanged index.
    if (sheet->ColWidth(Col1) > 0) FindCol(*sheet, Col1, r.X1, true, keep, Dx1, edge);
    if (sheet->RowHeight(Row1) > 0) FindRow(*sheet, Row1, r.Y1, true, keep, Dy1, edge);
    RestoreSize(*sheet);
  } else if (kind == 3) {
    int64_t left = 0;
    int64_t top = 0;
    // The second corner is searched from Col1, so its distance is X2 less left, the start of Col1
    // from column 0.
    FindCol(*sheet, 0, r.X1, false, Col1, Dx1, left);
    FindCol(*sheet, Col1, r.X2 - left, false, Col2, Dx2, edge);
    FindRow(*sheet, 0, r.Y1, false, Row1, Dy1, top);
    FindRow(*sheet, Row1, r.Y2 - top, false, Row2, Dy2, edge);
  }
}

// Keeps the first corner and puts the second corner the saved width and height away from it, then
// saves the rect again for the new cells. SavedRect must be set.
void TEscherImageAnchorRecord::RestoreSize(const IAnchorSheet& sheet) {
  const int64_t w = SavedRect->X2 - SavedRect->X1;
  const int64_t h = SavedRect->Y2 - SavedRect->Y1;
  int64_t edge = 0;
  FindCol(sheet, Col1, Add(Mul(Dx1, sheet.ColWidth(Col1)), w), false, Col2, Dx2, edge);
  FindRow(sheet, Row1, Add(Mul(Dy1, sheet.RowHeight(Row1)), h), false, Row2, Dy2, edge);
  SaveObjectCoords(&sheet);
}

// Moves the anchor for rows or columns inserted or deleted at range, count times the range size
// each. An anchor that ends before the range, or an insert that goes to another sheet, is left
// unchanged.
TEscherRecord* TEscherImageAnchorRecord::ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount,
                                                                  bool forced, TCoreSheetInfo* sheetInfo,
                                                                  int32_t colCount) {
  if (Absolute || Row2 < range.Top || Col2 < range.Left) return this;
  if (auto* si = dynamic_cast<TSheetInfo*>(sheetInfo); si != nullptr && si->InsSheet != si->SourceSheet) return this;
  std::unique_ptr<IAnchorSheet> own;
  const IAnchorSheet* sheet = SheetOf(sheetInfo, OwnSheet(), own);
  const int32_t lastRow = sheet != nullptr ? sheet->LastRow() : 65535;
  const int32_t lastCol = sheet != nullptr ? sheet->LastCol() : 255;
  // Example: rows 10..14 with rowCount -1 give a shift of -5.
  const int32_t rowShift = (range.Bottom - range.Top + 1) * rowCount;
  const int32_t colShift = (range.Right - range.Left + 1) * colCount;
  auto inCols = [&](int32_t c) { return c >= range.Left && c <= range.Right; };
  auto inRows = [&](int32_t r) { return r >= range.Top && r <= range.Bottom; };
  // A forced move treats the anchor as kind 2, whatever its flags say.
  const int32_t kind = forced ? 2 : (Flags & 3);

  // Kind 0 moves each corner separately, so the object stretches or shrinks. A corner pushed
  // before the range start stops at range.Top with offset 0; with the example shift, row 12
  // becomes row 10 and row 20 becomes row 15.
  if (kind == 0) {
    auto moveRow = [&](int32_t& row, int32_t& dy) {
      if (row < range.Top) return;
      const int32_t moved = row + rowShift;
      if (moved < range.Top) dy = 0;
      row = Clamp(moved, range.Top, lastRow);
    };
    auto moveCol = [&](int32_t& col, int32_t& dx) {
      if (col < range.Left) return;
      const int32_t moved = col + colShift;
      if (moved < range.Left) dx = 0;
      col = Clamp(moved, range.Left, lastCol);
    };
    if (inCols(Col1)) {
      moveRow(Row1, Dy1);
      moveRow(Row2, Dy2);
    }
    if (inRows(Row1)) {
      moveCol(Col1, Dx1);
      moveCol(Col2, Dx2);
    }
    return this;
  }
  // Kinds 1 and 2 move the whole anchor and keep its row and column span. The second corner is
  // clamped so it never goes before the moved first one.
  if (kind == 1 || kind == 2) {
    if ((Row1 >= range.Top && inCols(Col1)) || forced) {
      const int32_t moved = Clamp(Row1 + rowShift, range.Top, lastRow);
      Row2 = Clamp(Row2 + (moved - Row1), moved, lastRow);
      Row1 = moved;
    }
    if ((Col1 >= range.Left && inRows(Row1)) || forced) {
      const int32_t moved = Clamp(Col1 + colShift, range.Left, lastCol);
      Col2 = Clamp(Col2 + (moved - Col1), moved, lastCol);
      Col1 = moved;
    }
    // In the cases listed here the cells kept the object's size, so no rebuild is needed. In every
    // other case the size is rebuilt from the saved rect.
    const bool wholeRows = range.Left == 0 && range.Right == lastCol;
    const bool wholeCols = range.Top == 0 && range.Bottom == lastRow;
    const bool inside = Inside(range);
    const bool rightOf = Col1 > range.Right && Col2 < lastCol;
    const bool below = Row1 > range.Bottom && Row2 < lastRow;
    if ((wholeRows || wholeCols) && (inside || rightOf || below)) return this;
    if (!wholeRows && !wholeCols && rightOf && rowCount > 0) return this;
    if (below && rowCount <= 0) return this;
    // Comment boxes keep the size their note gives them. Asked last: it
    // reads the shape's object data, which most moves never need.
    if (IsComment()) return this;
    RestoreObjectCoords(sheet);
    return this;
  }
  // Kind 3 goes back to its saved place on the page, except for comment boxes.
  if (!IsComment()) RestoreObjectCoords(sheet);
  return this;
}

// Kind 3 and absolute anchors stay put. Corners are clamped to the sheet, or to 65535 rows and 255
// columns without one.
void TEscherImageAnchorRecord::OffsetAnchor(int32_t rowOffset, int32_t colOffset, const IAnchorSheet* sheet) {
  if (Absolute || GetAnchorKind() == 3) return;
  const int32_t lastRow = sheet != nullptr ? sheet->LastRow() : 65535;
  const int32_t lastCol = sheet != nullptr ? sheet->LastCol() : 255;
  Row1 = Clamp(Row1 + rowOffset, 0, lastRow);
  Row2 = Clamp(Row2 + rowOffset, 0, lastRow);
  Col1 = Clamp(Col1 + colOffset, 0, lastCol);
  Col2 = Clamp(Col2 + colOffset, 0, lastCol);
}

// Gives distances from the start of column col + 1 and row row. Absolute anchors return their raw
// coordinates. SetRelativeRect turns such a rect back into cells from the same origins.
TAbsoluteAnchorRect TEscherImageAnchorRecord::GetRelativeRect(const IAnchorSheet& sheet, int32_t row,
                                                              int32_t col) const {
  TAbsoluteAnchorRect r;
  r.AnchorKind = GetAnchorKind();
  if (Absolute) {
    r.X1 = Col1;
    r.Y1 = Row1;
    r.X2 = Col2;
    r.Y2 = Row2;
    return r;
  }
  r.X1 = ColOffset(sheet, col + 1, Dx1, Col1);
  r.X2 = ColOffset(sheet, col + 1, Dx2, Col2);
  r.Y1 = RowOffset(sheet, row, Dy1, Row1);
  r.Y2 = RowOffset(sheet, row, Dy2, Row2);
  return r;
}

void TEscherImageAnchorRecord::SetRelativeRect(const TAbsoluteAnchorRect& rect, const IAnchorSheet& sheet,
                                               int32_t row, int32_t col) {
  if (Absolute) return;
  int64_t edge = 0;
  FindCol(sheet, col + 1, rect.X1, false, Col1, Dx1, edge);
  FindCol(sheet, col + 1, rect.X2, false, Col2, Dx2, edge);
  FindRow(sheet, row, rect.Y1, false, Row1, Dy1, edge);
  FindRow(sheet, row, rect.Y2, false, Row2, Dy2, edge);
}

// Builds the 18 data bytes without changing the record. Absolute coordinates outside 0..4000 are
// clamped and lose their offset. A cell anchor whose second corner is past the last row or column
// is slid back, keeping its size when a sheet is given. A first corner out of range raises an
// error.
plat::TBytes TEscherImageAnchorRecord::GetAnchorData(const IAnchorSheet* sheet) const {
  int32_t row1 = Row1, col1 = Col1, row2 = Row2, col2 = Col2;
  int32_t dx1 = Dx1, dy1 = Dy1, dx2 = Dx2, dy2 = Dy2;
  if (Absolute) {
    auto fit = [](int32_t& v, int32_t& d) {
      if (v < 0 || v > 4000) {
        v = Clamp(v, 0, 4000);
        d = 0;
      }
    };
    fit(row1, dy1);
    fit(col1, dx1);
    fit(row2, dy2);
    fit(col2, dx2);
  } else {
    if (row1 > 65535) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {row1 + 1, 65536});
    if (col1 > 256) DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {col1 + 1, 256});
    int64_t edge = 0;
    if (row2 > 65535) {
      if (sheet != nullptr) {
        // The object's height is measured, then the first corner is found that far back from row
        // 65536, so the object ends at the bottom edge at its own height.
        const int64_t height = RowOffset(*sheet, row1, dy2, row2) - Mul(dy1, sheet->RowHeight(row1));
        FindRow(*sheet, 65536, -height, false, row1, dy1, edge);
      }
      row2 = 65535;
      dy2 = 255;
    }
    if (col2 > 255) {
      if (sheet != nullptr) {
        const int64_t width = ColOffset(*sheet, col1, dx2, col2) - Mul(dx1, sheet->ColWidth(col1));
        FindCol(*sheet, 256, -width, false, col1, dx1, edge);
      }
      col2 = 255;
      dx2 = 1024;
    }
    // Checked again on the corner the walk produced.
    if (row1 > 65535) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {row1 + 1, 65536});
    if (col1 > 255) DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {col1 + 1, 256});
  }
  plat::TBytes out;
  out.reserve(kAnchorDataSize);
  // Fields are written in record order: flags, then each corner as column, dx, row, dy.
  for (int32_t v : {Flags, col1, dx1, row1, dy1, col2, dx2, row2, dy2}) Put16(out, v);
  return out;
}

// ---------------------------------------------------------------------------
// TEscherHeaderAnchorRecord

void TEscherHeaderAnchorRecord::Load(const uint8_t* bytes, int64_t count) {
  const int64_t from = LoadedDataSize;
  for (int64_t i = 0; i < count && from + i < 8; ++i) raw_[from + i] = bytes[i];
  // Each 32-bit size is read as two little-endian halves, low half first. All 8 bytes are read,
  // whether or not this piece supplied them.
  Width = static_cast<uint32_t>(Get16(raw_, 0)) | (static_cast<uint32_t>(Get16(raw_, 2)) << 16);
  Height = static_cast<uint32_t>(Get16(raw_, 4)) | (static_cast<uint32_t>(Get16(raw_, 6)) << 16);
}

std::unique_ptr<TEscherRecord> TEscherHeaderAnchorRecord::Clone() const {
  auto c = CloneAs<TEscherHeaderAnchorRecord>();
  c->Row1 = Row1;
  c->Col1 = Col1;
  c->Width = Width;
  c->Height = Height;
  std::memcpy(c->raw_, raw_, sizeof raw_);
  return c;
}

// A header anchor is not tied to cells, so the row and column offsets are ignored and the copy is
// only registered.
std::unique_ptr<TEscherRecord> TEscherHeaderAnchorRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                                 TEscherDwgGroupCache* groupCache,
                                                                 TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  static_cast<TEscherHeaderAnchorRecord*>(copy.get())->Register();
  return copy;
}

int32_t TEscherHeaderAnchorRecord::CompareRec(const TEscherRecord* other) const {
  const auto* o = dynamic_cast<const TEscherHeaderAnchorRecord*>(other);
  if (o == nullptr) return -1;
  const int32_t c = TEscherRecord::CompareRec(other);
  if (c != 0) return c;
  if (Width != o->Width) return Width < o->Width ? -1 : 1;
  if (Height != o->Height) return Height < o->Height ? -1 : 1;
  return 0;
}

void TEscherHeaderAnchorRecord::SetSize(const THeaderOrFooterAnchor& size) {
  // The sizes are stored as unsigned 32-bit values, as GetAnchorData writes them.
  Width = static_cast<uint32_t>(size.Width);
  Height = static_cast<uint32_t>(size.Height);
}

plat::TBytes TEscherHeaderAnchorRecord::GetAnchorData(const IAnchorSheet*) const {
  plat::TBytes out;
  Put32(out, Width);
  Put32(out, Height);
  return out;
}

}  // namespace dzv
