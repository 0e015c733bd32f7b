/*
 * Carries out the slot operations by testing the slot's shape in a fixed order. An inline NUMBER
 * slot is handed to a TNumberRecord built on the stack from the stored double. An inline RK slot
 * is handled directly from its 32-bit RK word. A record slot forwards to its record, or to the
 * record's cell-record view. IsInlineNumber is always tested before IsInline, because an inline
 * number also carries the inline bit and would otherwise be read as an RK.
 */
#include "engine/biff8/CellSlot.h"

#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
// Record id written in place of the record's own id when the record reports an invalid value.
constexpr uint16_t kBoolErrId = 0x0205;
// Error byte written as the value of that replacement record.
constexpr uint8_t kErrNumCode = 0x24;
}  // namespace

TNumberRecord TCell::NumberRecord() const { return TNumberRecord(GetInlineNumber()); }

// The RK value is read before FreeRowColRecord gives the record up, so nothing is read from a
// released record. Any other record, including null, is stored as it is, and a null record gives a
// slot with flags but no data (IsNil).
TCell TCell::Create(int32_t col, int32_t xf, TBaseRowColRecord* record) {
  if (record != nullptr && record->GetStorageKind() == TStorageKind::Inline) {
    const uint32_t rk = static_cast<TRKRecord*>(record)->RK;
    record->FreeRowColRecord();
    return CreateInline(col, xf, rk);
  }
  TCell c;
  c.flags_ = MakeFlags(col, xf);
  c.SetRecord(record);
  return c;
}

TCellRecord* TCell::GetCellRecord() const {
  TBaseRowColRecord* r = GetRecord();
  return r != nullptr && r->IsCellRecord() ? static_cast<TCellRecord*>(r) : nullptr;
}

TSSTEntry* TCell::GetSSTEntry() const {
  TBaseRowColRecord* r = GetRecord();
  return r != nullptr && r->GetId() == TSSTEntry::kId ? static_cast<TSSTEntry*>(r) : nullptr;
}

// Inline slots count as cell records because both inline shapes stand for value cells.
bool TCell::IsCellRecord() const { return IsInline() || GetCellRecord() != nullptr; }

bool TCell::IsBlank() const {
  TBaseRowColRecord* r = GetRecord();
  return r != nullptr && r->GetStorageKind() == TStorageKind::SharedBlank;
}

bool TCell::IsFormulaOrNote() const {
  TBaseRowColRecord* r = GetRecord();
  return r != nullptr && r->IsFormula();
}

// Copying *this keeps the flags and the inline words. A record slot then replaces the copied
// pointer with the record from CloneForSlot, so the copy does not hold the source's pointer.
TCell TCell::Clone(TSheetInfo* sheetInfo) const {
  TCell c = *this;
  if (TBaseRowColRecord* r = GetRecord()) c.SetRecord(r->CloneForSlot(sheetInfo));
  return c;
}

// The sum is checked for overflow before WithCol masks it into the 14-bit column field.
TCell TCell::OffsetCol(int32_t delta) const { return WithCol(CheckedAdd(GetCol(), delta)); }

// A slot with no record, or with a record that is no cell record, reads as Empty with 0.
void TCell::GetValue(IWorkbookApi* workbook, TCellValue& value) const {
  if (IsInlineNumber()) {
    NumberRecord().GetValue(workbook, value);
  } else if (IsInline()) {
    value.Assign(TCellValueKind::Number, RKToNumber(GetRK()));
  } else if (TCellRecord* r = GetCellRecord()) {
    r->GetValue(workbook, value);
  } else {
    value.Assign(TCellValueKind::Empty, 0);
  }
}

// The inline RK and empty paths set error to 255 themselves; the record paths leave kind and error
// to the record.
double TCell::GetNumber(TCellValueKind& kind, int32_t& error) const {
  if (IsInlineNumber()) return NumberRecord().GetNumberValue(kind, error);
  if (IsInline()) {
    kind = TCellValueKind::Number;
    error = 255;
    return RKToNumber(GetRK());
  }
  if (TCellRecord* r = GetCellRecord()) return r->GetNumberValue(kind, error);
  kind = TCellValueKind::Empty;
  error = 255;
  return 0;
}

int32_t TCell::TotalSize() const {
  if (IsInlineNumber()) return NumberRecord().TotalSize();
  // 4-byte header plus 10 body bytes.
  if (IsInline()) return 14;
  TBaseRowColRecord* r = GetRecord();
  return r ? r->TotalSize() : 0;
}

int32_t TCell::TotalSizeNoHeaders() const {
  if (IsInlineNumber()) return NumberRecord().TotalSizeNoHeaders();
  // Row 2, column 2, XF 2 and RK 4 bytes.
  if (IsInline()) return 10;
  TBaseRowColRecord* r = GetRecord();
  return r ? r->TotalSizeNoHeaders() : 0;
}

int32_t TCell::MulFirstSize() const {
  if (IsInlineNumber()) return NumberRecord().TotalSizeFirstMul();
  // A MUL run's first piece carries the header, row, first column, XF and RK: 4+2+2+2+4 = 14.
  if (IsInline()) return 14;
  TCellRecord* r = GetCellRecord();
  return r ? r->TotalSizeFirstMul() : 0;
}

int32_t TCell::MulMiddleSize() const {
  if (IsInlineNumber()) return NumberRecord().TotalSizeMidMul();
  // A middle piece is only XF and RK: 2+4 = 6.
  if (IsInline()) return 6;
  TCellRecord* r = GetCellRecord();
  return r ? r->TotalSizeMidMul() : 0;
}

int32_t TCell::MulLastSize() const {
  if (IsInlineNumber()) return NumberRecord().TotalSizeLastMul();
  // The last piece adds the run's 2-byte last column to XF and RK: 6+2 = 8.
  if (IsInline()) return 8;
  TCellRecord* r = GetCellRecord();
  return r ? r->TotalSizeLastMul() : 0;
}

// Example: previous in column 3, next in column 4, lastCol 10 gives true only if both are inline
// RK or both blank. Inline NUMBER slots never join, because IsInlineRK excludes them.
bool TCell::CanJoinMul(const TCell& previous, const TCell& next, int32_t lastCol) {
  if (next.GetCol() != previous.GetCol() + 1 || next.GetCol() > lastCol) return false;
  return (previous.IsInlineRK() && next.IsInlineRK()) || (previous.IsBlank() && next.IsBlank());
}

// A run is written as SaveMulFirst, then SaveMulMiddle for each inner cell, then SaveMulLast; the
// sizes come from the matching Mul*Size methods.
void TCell::SaveMulFirst(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row) const {
  if (IsInlineNumber())
    NumberRecord().SaveFirstMul(writer, saveData, runSize, row, GetCol(), GetXF());
  else if (IsInline())
    TRKRecord::SaveFirstMulRK(writer, saveData, runSize, row, GetCol(), GetXF(), GetRK());
  else if (TCellRecord* r = GetCellRecord())
    r->SaveFirstMul(writer, saveData, runSize, row, GetCol(), GetXF());
}

void TCell::SaveMulMiddle(IDataStream& writer, TSaveData* saveData) const {
  if (IsInlineNumber())
    NumberRecord().SaveMidMul(writer, GetXF(), saveData);
  else if (IsInline())
    TRKRecord::SaveMidMulRK(writer, GetXF(), saveData, GetRK());
  else if (TCellRecord* r = GetCellRecord())
    r->SaveMidMul(writer, GetXF(), saveData);
}

void TCell::SaveMulLast(IDataStream& writer, TSaveData* saveData) const {
  if (IsInlineNumber())
    NumberRecord().SaveLastMul(writer, GetCol(), saveData, GetXF());
  else if (IsInline())
    TRKRecord::SaveLastMulRK(writer, GetCol(), saveData, GetXF(), GetRK());
  else if (TCellRecord* r = GetCellRecord())
    r->SaveLastMul(writer, GetCol(), saveData, GetXF());
}

void TCell::ArrangeCopyRange(const TXlsCellRange& range, int32_t row, TSheetInfo* sheetInfo, int32_t colOffset,
                             int32_t rowOffset) const {
  if (TBaseRowColRecord* r = GetRecord()) r->ArrangeCopyRange(range, row, sheetInfo, colOffset, rowOffset);
}

void TCell::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t xfMode, int32_t row) const {
  // Out-of-range rows or columns raise before any byte is written.
  CheckBiff8Row(row);
  CheckBiff8Col(GetCol());
  // An inline number is given a stack record so the rest of the method can treat it like any
  // record; number lives until the method returns.
  TNumberRecord number(IsInlineNumber() ? GetInlineNumber() : 0);
  TBaseRowColRecord* record = IsInlineNumber() ? &number : GetRecord();
  // A nil slot writes nothing.
  if (!IsInlineRK() && record == nullptr) return;
  // A record with an invalid value is written as the bool/error record, holding the error byte and
  // a 1 byte instead of its own body.
  const bool asNumError = record != nullptr && record->HasInvalidValue();
  if (IsInlineRK())
    writer.WriteRecordHeader(TRKRecord::kId, 10);
  else if (asNumError)
    writer.WriteRecordHeader(kBoolErrId, 8);
  else
    writer.WriteRecordHeader(record->GetId(), static_cast<uint16_t>(record->TotalSizeNoHeaders()));
  writer.WriteUInt16(static_cast<uint16_t>(row));
  writer.WriteUInt16(static_cast<uint16_t>(GetCol()));
  if (xfMode == 1)
    writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, GetXF())));
  else if (xfMode == -1)
    writer.WriteUInt16(0);
  if (IsInlineRK()) {
    writer.WriteUInt32(GetRK());
  } else if (asNumError) {
    writer.WriteByte(kErrNumCode);
    writer.WriteByte(1);
  } else {
    record->SaveToStream(writer, saveData, row);
  }
}

void TCell::SaveToPxl(TPxlStream& pxl, int32_t row, int32_t xfMode, bool writeCol, TPxlSaveData* saveData) const {
  // Unlike SaveToStream, cells outside rows 0..16383 or columns 0..255 are skipped silently
  // instead of raising.
  if (row > 16383 || GetCol() > 255) return;
  TNumberRecord number(IsInlineNumber() ? GetInlineNumber() : 0);
  TBaseRowColRecord* record = IsInlineNumber() ? &number : GetRecord();
  if (!IsInlineRK() && record == nullptr) return;
  // Inline RK slots use kind 3; every other kind comes from the record.
  const int32_t kind = IsInlineRK() ? 3 : record->GetCellKind();
  // Kind 6 records write their whole entry themselves, with no kind, row or column prefix.
  if (kind == 6) {
    record->SaveToPxl(pxl, saveData);
    return;
  }
  pxl.WriteByte(static_cast<uint8_t>(kind));
  pxl.WriteWord(static_cast<uint16_t>(row));
  if (writeCol) pxl.WriteByte(static_cast<uint8_t>(GetCol()));
  // The XF is mapped through saveData when given; otherwise it is written unchanged.
  if (xfMode == 1) pxl.WriteWord(static_cast<uint16_t>(saveData ? saveData->XFForWrite(GetXF()) : GetXF()));
  if (IsInlineRK())
    TRKRecord::SaveRKToPxl(pxl, GetRK());
  else
    record->SaveToPxl(pxl, saveData);
}

// A nil slot, or one whose record is no cell record, writes nothing inside the element.
void TCell::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const {
  if (IsInlineNumber())
    NumberRecord().SaveToXlsx(writer, context);
  else if (IsInline())
    TRKRecord::SaveRKToXlsx(writer, context, GetRK());
  else if (TCellRecord* r = GetCellRecord())
    r->SaveToXlsx(writer, context);
}

}  // namespace dzv
