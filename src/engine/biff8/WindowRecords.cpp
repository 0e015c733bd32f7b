/*
 * Reads, clones and writes a sheet's view records: WINDOW2 options and grid colour, PLV flags, the
 * SCL zoom fraction, PANE splits, per-pane SELECTION lists and the workbook's WINDOW1. TWindow
 * holds one sheet's records and writes them in a fixed order: Window2, then Plv and Scl (both
 * skipped on dialog sheets), then Pane, then the selections. Its TotalSize makes the same choices,
 * so the computed size matches the bytes written. TSheetSelection keeps up to four pane
 * selections; which ones are written depends on WINDOW2's frozen flag and on the PANE splits. Save
 * options can suppress selections or write WINDOW1 as stored.
 */
#include "engine/biff8/WindowRecords.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// Written as the grid colour when the automatic option is set; also gives the automatic kind used
// when resolving an explicit colour.
constexpr int32_t kAutomaticGridIndex = 64;
// Bit 1 of the save options: no SELECTION records. Bit 2: WINDOW1 as stored.
constexpr int32_t kSaveNoSelection = 1;
constexpr int32_t kSaveWindow1AsIs = 2;

// Little-endian 16-bit read that yields 0 when the two bytes are not both present, e.g. a 3-byte
// body read at 2 gives 0, so short bodies load as zeros instead of failing.
uint16_t U16OrZero(const plat::TBytes& body, size_t pos) {
  return pos + 2 <= body.size() ? static_cast<uint16_t>(body[pos] | (body[pos + 1] << 8)) : 0;
}

}  // namespace

// Zero is kept as is; any other value is clamped to 10..400, e.g. 5 gives 10 and 500 gives 400.
int32_t LimitStoredZoom(int32_t zoom) { return zoom == 0 ? 0 : std::clamp(zoom, 10, 400); }

// ---- WINDOW2 ----

TWindow2Record::TWindow2Record(bool isChart) : Length(isChart ? 10 : 18) {}

std::unique_ptr<TWindow2Record> TWindow2Record::CreateFromBody(int32_t id, const plat::TBytes& body) {
  // Only the 10-byte form (taken as a chart's) and the 18-byte form are accepted; bytes 8–9 are
  // never read, and the zoom fields exist only in the long form.
  if (body.size() != 10 && body.size() != 18) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  auto r = std::make_unique<TWindow2Record>(body.size() == 10);
  r->Id = id;
  r->Options = U16OrZero(body, 0);
  r->TopRow = U16OrZero(body, 2);
  r->LeftCol = U16OrZero(body, 4);
  r->GridColor = TExcelColor::FromBiff8Index(U16OrZero(body, 6));
  if (body.size() > 10) {
    r->PageBreakZoom = U16OrZero(body, 10);
    r->NormalZoom = U16OrZero(body, 12);
    r->Reserved = U16OrZero(body, 14);
  }
  return r;
}

std::unique_ptr<TBaseRecord> TWindow2Record::Clone(TSheetInfo*) const {
  auto r = std::make_unique<TWindow2Record>(*this);
  // The copy is never marked selected, whatever the source was.
  r->SetSelected(false);
  return r;
}

// A fresh default 18-byte record, not a copy of this one.
std::unique_ptr<TBaseRecord> TWindow2Record::ShallowClone() const { return std::make_unique<TWindow2Record>(false); }

void TWindow2Record::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t) {
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(Length));
  writer.WriteUInt16(static_cast<uint16_t>(Options));
  writer.WriteUInt16(static_cast<uint16_t>(TopRow));
  writer.WriteUInt16(static_cast<uint16_t>(LeftCol));
  // Automatic grid writes the fixed index; otherwise the colour is resolved against the workbook
  // being saved. Bytes 8–9 are written as zero.
  const int32_t color = GetOption(Window2Options::AutomaticGridColor)
                            ? kAutomaticGridIndex
                            : GridColor.GetBiff8Index(SaveWorkbook(saveData), Biff8IndexToAutomaticKind(kAutomaticGridIndex));
  writer.WriteUInt16(static_cast<uint16_t>(color));
  writer.WriteUInt16(0);
  if (Length == 18) {
    writer.WriteUInt16(static_cast<uint16_t>(PageBreakZoom));
    writer.WriteUInt16(static_cast<uint16_t>(NormalZoom));
    writer.WriteUInt16(static_cast<uint16_t>(Reserved));
    writer.WriteUInt16(0);
  }
}

void TWindow2Record::SetSheetOptions(int32_t value) {
  // Only the bits inside SheetOptionsMask are replaced; all other option bits keep their values.
  Options = (Options & ~Window2Options::SheetOptionsMask) | (value & Window2Options::SheetOptionsMask);
}

TExcelColor TWindow2Record::GetGridColor() const {
  return GetOption(Window2Options::AutomaticGridColor) ? TExcelColor::Automatic() : GridColor;
}

void TWindow2Record::SetGridColor(const TExcelColor& color) {
  GridColor = color;
  // Clearing the automatic flag makes GetGridColor return the colour just set.
  SetOption(Window2Options::AutomaticGridColor, false);
}

// ---- PLV ----

std::unique_ptr<TPlvRecord> TPlvRecord::Create(int32_t zoom, bool pageLayoutView, bool rulerVisible,
                                               bool whitespaceHidden) {
  // A 16-byte body that begins with the record's own id, low byte first.
  plat::TBytes body(16, 0);
  body[0] = static_cast<uint8_t>(kId);
  body[1] = static_cast<uint8_t>(kId >> 8);
  auto r = std::make_unique<TPlvRecord>(kId, std::move(body));
  r->SetZoom(zoom);
  r->SetPageLayoutView(pageLayoutView);
  r->SetRulerVisible(rulerVisible);
  r->SetWhitespaceShown(!whitespaceHidden);
  return r;
}

std::unique_ptr<TBaseRecord> TPlvRecord::ShallowClone() const { return std::make_unique<TPlvRecord>(Id, Data); }

void TPlvRecord::SetFlag(int32_t bit, bool v) {
  // Data of 14 bytes or fewer grows to 16 so byte 14, which holds the flag bits, exists.
  if (DataSize() <= 14) Data.resize(16, 0);
  Data[14] = static_cast<uint8_t>(v ? Data[14] | bit : Data[14] & ~bit);
}

// ---- SCL ----

TSCLRecord::TSCLRecord(int32_t zoom) : TxBaseRecord(kId, plat::TBytes(4, 0)) { SetZoom(zoom); }

std::unique_ptr<TBaseRecord> TSCLRecord::ShallowClone() const { return std::make_unique<TSCLRecord>(Id, Data); }

int32_t TSCLRecord::GetZoom() const {
  // Zoom is numerator over denominator as a rounded percent, e.g. 3/4 gives 75; missing bytes or a
  // zero denominator give 100.
  if (DataSize() < 4 || GetUInt16(2) == 0) return 100;
  return static_cast<int32_t>(std::nearbyint(GetUInt16(0) * 100.0 / GetUInt16(2)));
}

void TSCLRecord::SetZoom(int32_t zoom) {
  if (DataSize() < 4) Data.resize(4, 0);
  // Always stored as a percent over 100 after clamping, e.g. 450 is written as 400/100.
  SetUInt16(0, static_cast<uint16_t>(std::clamp(zoom, 10, 400)));
  SetUInt16(2, 100);
}

// ---- PANE ----

std::unique_ptr<TPaneRecord> TPaneRecord::CreateFromBody(int32_t, const plat::TBytes& body) {
  // No length check here: missing fields load as zero through U16OrZero.
  auto r = std::make_unique<TPaneRecord>();
  r->SplitCol = U16OrZero(body, 0);
  r->SplitRow = U16OrZero(body, 2);
  r->TopRow = U16OrZero(body, 4);
  r->LeftCol = U16OrZero(body, 6);
  r->ActivePane = U16OrZero(body, 8);
  return r;
}

std::unique_ptr<TBaseRecord> TPaneRecord::Clone(TSheetInfo*) const { return std::make_unique<TPaneRecord>(*this); }
std::unique_ptr<TBaseRecord> TPaneRecord::ShallowClone() const { return std::make_unique<TPaneRecord>(); }

void TPaneRecord::SaveToStream(IDataStream& writer, TSaveData*, int32_t) {
  // Only the top row and left column are checked against the format's limits; split values are
  // written unchecked.
  CheckBiff8Row(TopRow);
  CheckBiff8Col(LeftCol);
  writer.WriteRecordHeader(kId, 10);
  writer.WriteUInt16(static_cast<uint16_t>(SplitCol));
  writer.WriteUInt16(static_cast<uint16_t>(SplitRow));
  writer.WriteUInt16(static_cast<uint16_t>(TopRow));
  writer.WriteUInt16(static_cast<uint16_t>(LeftCol));
  writer.WriteUInt16(static_cast<uint16_t>(ActivePane));
}

// Moves the active pane to one the splits allow: 0 becomes 2 with only a row split, 1 with only a
// column split and 3 with neither; 1 needs a column split and 2 a row split, else 3. E.g. SplitRow
// 5, SplitCol 0, ActivePane 0 gives 2.
void TPaneRecord::NormalizeActivePane() {
  switch (ActivePane) {
    case 0:
      if (SplitCol <= 0) {
        ActivePane = SplitRow > 0 ? 2 : 3;
      } else if (SplitRow <= 0) {
        ActivePane = 1;
      }
      break;
    case 1:
      if (SplitCol <= 0) ActivePane = 3;
      break;
    case 2:
      if (SplitRow <= 0) ActivePane = 3;
      break;
    default: break;
  }
}

int32_t TPaneRecord::GetExpectedPane() const {
  if (SplitRow > 0 && SplitCol > 0) return 0;
  if (SplitRow > 0) return 2;
  if (SplitCol > 0) return 1;
  return 3;
}

bool TPaneRecord::IsValidPane(int32_t index) const {
  // Pane 3 is always valid, pane 1 needs a column split, pane 2 a row split, and pane 0 both.
  if (SplitRow < 1 && SplitCol < 1) return index == 3;
  if (SplitRow < 1) return index == 3 || index == 1;
  if (SplitCol < 1) return index == 3 || index == 2;
  return index >= 0 && index <= 3;
}

// Only frozen splits move, and only for whole rows or columns inserted before the split. E.g.
// SplitRow 5 with one copy of rows 2–3 gives 5 + 1 × 2 = 7. A negative count moves the split up,
// but never above the range's first row or column; TopRow and LeftCol follow the split.
void TPaneRecord::ArrangeInsert(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, bool frozen) {
  if (!frozen) return;
  if (rowCount != 0 && range.Left <= 0 && range.Right >= DzvConsts::MaxColumn() && range.Top < SplitRow) {
    SplitRow = TopRow = std::max(SplitRow + rowCount * (range.Bottom - range.Top + 1), range.Top);
  }
  if (colCount != 0 && range.Top <= 0 && range.Bottom >= DzvConsts::MaxRow() && range.Left < SplitCol) {
    SplitCol = LeftCol = std::max(SplitCol + colCount * (range.Right - range.Left + 1), range.Left);
  }
}

// ---- SELECTION ----

std::unique_ptr<TBaseRecord> TBiff8SelectionRecord::ShallowClone() const {
  // An empty-bodied record of the same id, not a copy of the data.
  return std::make_unique<TBiff8SelectionRecord>(Id, plat::TBytes());
}

std::unique_ptr<TSheetSelection> TSheetSelection::Clone() const {
  auto r = std::make_unique<TSheetSelection>();
  for (size_t i = 0; i < Panes.size(); ++i)
    if (Panes[i]) r->Panes[i] = std::make_unique<TPaneSelection>(*Panes[i]);
  return r;
}

// Byte 0 is the pane, bytes 1–6 the active row, column and range index, bytes 7–8 the range count,
// then 6 bytes per range; e.g. 2 ranges need 21 bytes. Panes above 3 are skipped silently. Ranges
// are appended, so several records for one pane add up.
void TSheetSelection::LoadRecord(const TBiff8SelectionRecord& record) {
  const plat::TBytes& b = record.Data;
  if (b.size() < 9) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const int32_t pane = b[0];
  if (pane > 3) return;
  const size_t count = U16OrZero(b, 7);
  if (b.size() < 9 + 6 * count) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  auto& p = Panes[static_cast<size_t>(pane)];
  if (!p) p = std::make_unique<TPaneSelection>();
  p->ActiveRow = U16OrZero(b, 1);
  p->ActiveCol = U16OrZero(b, 3);
  p->ActiveRef = U16OrZero(b, 5);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 9 + 6 * i;
    p->Ranges.push_back(TXlsCellRange::Create(U16OrZero(b, at), b[at + 4], U16OrZero(b, at + 2), b[at + 5]));
  }
}

void TSheetSelection::SetPaneSelection(int32_t pane, const std::vector<TXlsCellRange>& ranges, int32_t activeRef,
                                       int32_t activeCol, int32_t activeRow) {
  // A bad pane or an empty list is ignored; a negative active row or column defaults to the first
  // range's top or left.
  if (pane < 0 || pane > 3 || ranges.empty()) return;
  auto p = std::make_unique<TPaneSelection>();
  p->Ranges = ranges;
  p->ActiveRef = activeRef;
  p->ActiveRow = activeRow < 0 ? ranges[0].Top : activeRow;
  p->ActiveCol = activeCol < 0 ? ranges[0].Left : activeCol;
  Panes[static_cast<size_t>(pane)] = std::move(p);
}

std::vector<TXlsCellRange> TSheetSelection::GetPaneSelection(int32_t pane) const {
  if (pane < 0 || pane > 3 || !Panes[static_cast<size_t>(pane)]) return {};
  return Panes[static_cast<size_t>(pane)]->Ranges;
}

TCellAddress TSheetSelection::GetActiveCell(int32_t pane) const {
  if (pane < 0 || pane > 3 || !Panes[static_cast<size_t>(pane)]) return TCellAddress();
  const TPaneSelection& p = *Panes[static_cast<size_t>(pane)];
  // Stored 0-based, returned 1-based.
  return TCellAddress::Create(p.ActiveRow + 1, p.ActiveCol + 1);
}

int32_t TSheetSelection::GetActiveRef(int32_t pane) const {
  if (pane < 0 || pane > 3 || !Panes[static_cast<size_t>(pane)]) return 0;
  return Panes[static_cast<size_t>(pane)]->ActiveRef;
}

void TSheetSelection::MoveForFreeze(bool freezing) {
  // Freezing keeps pane 3's selection as pane 0, and unfreezing keeps pane 0's as pane 3; every
  // other pane selection is dropped.
  std::unique_ptr<TPaneSelection> kept = std::move(Panes[freezing ? 3 : 0]);
  for (auto& p : Panes) p.reset();
  Panes[freezing ? 0 : 3] = std::move(kept);
}

bool TSheetSelection::PaneWritten(int32_t index, const TSaveData* saveData, const TWindow2Record* window2,
                                  const TPaneRecord* pane) const {
  const auto& p = Panes[static_cast<size_t>(index)];
  if (!p || p->Ranges.empty()) return false;
  if (saveData != nullptr && saveData->HasSaveOption(kSaveNoSelection)) return false;
  // Unfrozen: without a PANE only pane 3 is written, with one any valid pane. Frozen: only the
  // pane the splits expect, and only when a PANE exists.
  if (window2 == nullptr || !window2->GetIsFrozen()) return pane == nullptr ? index == 3 : pane->IsValidPane(index);
  return pane != nullptr && pane->GetExpectedPane() == index;
}

namespace {
// Order in which pane selections are written and sized.
constexpr int32_t kPaneOrder[4] = {3, 1, 2, 0};
}

void TSheetSelection::SaveToStream(IDataStream& writer, TSaveData* saveData, const TWindow2Record* window2,
                                   const TPaneRecord* pane) const {
  for (int32_t index : kPaneOrder) {
    if (!PaneWritten(index, saveData, window2, pane)) continue;
    const TPaneSelection& p = *Panes[static_cast<size_t>(index)];
    CheckBiff8Row(p.ActiveRow);
    CheckBiff8Col(p.ActiveCol);
    const size_t total = p.Ranges.size();
    for (size_t start = 0; start < total; start += TBiff8SelectionRecord::kMaxRanges) {
      // Each record holds at most kMaxRanges ranges and repeats the active cell, so its body is 9
      // + 6n bytes; last row and column pass through RowToBiffRow and ColToBiffCol.
      const size_t n = std::min<size_t>(TBiff8SelectionRecord::kMaxRanges, total - start);
      writer.WriteRecordHeader(TBiff8SelectionRecord::kId, static_cast<uint16_t>(9 + 6 * n));
      writer.WriteByte(static_cast<uint8_t>(index));
      writer.WriteUInt16(static_cast<uint16_t>(p.ActiveRow));
      writer.WriteUInt16(static_cast<uint16_t>(p.ActiveCol));
      writer.WriteUInt16(static_cast<uint16_t>(p.ActiveRef));
      writer.WriteUInt16(static_cast<uint16_t>(n));
      for (size_t i = start; i < start + n; ++i) {
        const TXlsCellRange& r = p.Ranges[i];
        CheckBiff8Row(r.Top);
        writer.WriteUInt16(static_cast<uint16_t>(r.Top));
        writer.WriteUInt16(static_cast<uint16_t>(RowToBiffRow(r.Bottom)));
        CheckBiff8Col(r.Left);
        writer.WriteByte(static_cast<uint8_t>(r.Left));
        writer.WriteByte(static_cast<uint8_t>(ColToBiffCol(r.Right)));
      }
    }
  }
}

int32_t TSheetSelection::TotalSize(const TSaveData* saveData, const TWindow2Record* window2,
                                   const TPaneRecord* pane) const {
  int32_t size = 0;
  for (int32_t index : kPaneOrder) {
    if (!PaneWritten(index, saveData, window2, pane)) continue;
    const int32_t total = static_cast<int32_t>(Panes[static_cast<size_t>(index)]->Ranges.size());
    const int32_t records = (total + TBiff8SelectionRecord::kMaxRanges - 1) / TBiff8SelectionRecord::kMaxRanges;
    // Matches SaveToStream: each record adds a 4-byte header plus 9 fixed bytes, and each range 6
    // more; e.g. 3 ranges in one record give 13 + 18 = 31.
    size += 13 * records + 6 * total;
  }
  return size;
}

// ---- TWindow ----

void TWindow::CopyFrom(const TWindow& source, TSheetInfo* sheetInfo) {
  // Each record is cloned against sheetInfo and a missing one stays null; the kept view children
  // are copied as they are.
  Window2 = source.Window2 ? CloneRecordAs(*source.Window2, sheetInfo) : nullptr;
  Plv = source.Plv ? CloneRecordAs(*source.Plv, sheetInfo) : nullptr;
  Scl = source.Scl ? CloneRecordAs(*source.Scl, sheetInfo) : nullptr;
  Pane = source.Pane ? CloneRecordAs(*source.Pane, sheetInfo) : nullptr;
  Selection = source.Selection->Clone();
  ZoomToFit = source.ZoomToFit;
  KeptViewChildren = source.KeptViewChildren;
  KeptViewListChildren = source.KeptViewListChildren;
}

void TWindow::EnsureWindow2(int32_t sheetKind) {
  // Sheet kind 1 gets the 10-byte form; an existing record is kept.
  if (!Window2) Window2 = std::make_unique<TWindow2Record>(sheetKind == 1);
}

void TWindow::SaveToStream(IDataStream& writer, TSaveData* saveData, bool isDialogSheet) const {
  if (Window2) Window2->SaveToStream(writer, saveData, 0);
  if (!isDialogSheet) {
    if (Plv) Plv->SaveToStream(writer, saveData, 0);
    if (Scl) Scl->SaveToStream(writer, saveData, 0);
  }
  if (Pane) Pane->SaveToStream(writer, saveData, 0);
  Selection->SaveToStream(writer, saveData, Window2.get(), Pane.get());
}

int32_t TWindow::TotalSize(const TSaveData* saveData, bool isDialogSheet) const {
  int32_t size = Window2 ? Window2->TotalSize() : 0;
  if (!isDialogSheet) {
    if (Plv) size += Plv->TotalSize();
    if (Scl) size += Scl->TotalSize();
  }
  if (Pane) size += Pane->TotalSize();
  return size + Selection->TotalSize(saveData, Window2.get(), Pane.get());
}

void TWindow::TakeOver(TWindow& other) {
  // Only Window2 and Pane move, leaving them null in other; the remaining records of this window
  // are unchanged.
  Window2 = std::move(other.Window2);
  Pane = std::move(other.Pane);
}

// ---- WINDOW1 ----

TWindow1Record::TWindow1Record()
    : TxBaseRecord(kId, plat::TBytes{0, 0, 0, 0, 0xF9, 0x51, 0x47, 0x31, 0x38, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02}) {}

std::unique_ptr<TBaseRecord> TWindow1Record::ShallowClone() const {
  // Keeps KeptChildren but not the record bytes.
  auto copy = std::make_unique<TWindow1Record>(Id, plat::TBytes());
  copy->KeptChildren = KeptChildren;
  return copy;
}

int32_t TWindow1Record::Field(int32_t pos, bool isSigned) const {
  const uint16_t v = U16OrZero(Data, static_cast<size_t>(pos));
  // Signed fields reinterpret the word, e.g. 0xFFFF gives -1; an offset past the data gives 0.
  return isSigned ? static_cast<int16_t>(v) : v;
}

void TWindow1Record::SetField(int32_t pos, int32_t value) {
  // Data shorter than 18 bytes grows with zeros, so any field up to offset 16 can be set.
  if (DataSize() < 18) Data.resize(18, 0);
  SetUInt16(pos, static_cast<uint16_t>(value));
}

void TWindow1Record::SetActiveSheet(int32_t index) {
  // Stores the index at offset 10, zero at 12 and one at 14.
  SetField(10, index);
  SetField(12, 0);
  SetField(14, 1);
}

void TWindow1Record::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t) {
  if (DataSize() < 18) Data.resize(18, 0);
  // Only the first 18 bytes are written, even when Data is longer.
  plat::TBytes body(Data.begin(), Data.begin() + 18);
  if (saveData == nullptr || !saveData->HasSaveOption(kSaveWindow1AsIs)) {
    // Unless the as-is option is set, a zero word at offset 4 or 6 gets 1 in its low byte and byte
    // 9 is cleared, in the copy only.
    if (U16OrZero(body, 4) == 0) body[4] = 1;
    if (U16OrZero(body, 6) == 0) body[6] = 1;
    body[9] = 0;
  }
  writer.WriteRecordHeader(kId, 18);
  writer.WriteBytes(body, 18);
}

// ---- TNotStorableRecord ----

std::unique_ptr<TBaseRecord> TNotStorableRecord::Clone(TSheetInfo*) const { DzvRaiseCoreError(0); }
// Every storage operation raises core error 0, so such a record can be held but never cloned,
// sized or saved.
std::unique_ptr<TBaseRecord> TNotStorableRecord::ShallowClone() const { DzvRaiseCoreError(0); }
void TNotStorableRecord::SaveToStream(IDataStream&, TSaveData*, int32_t) { DzvRaiseCoreError(0); }
int32_t TNotStorableRecord::TotalSize() const { DzvRaiseCoreError(0); }
int32_t TNotStorableRecord::TotalSizeNoHeaders() const { DzvRaiseCoreError(0); }

}  // namespace dzv
