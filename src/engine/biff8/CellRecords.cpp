/*
 * Implements the cell value records. It reads them from BIFF8 bodies and clones them for copied
 * slots. It writes the value part of a BIFF8 record, the Pocket Excel form and an xlsx c element,
 * and it gives the value to the workbook API and to the calculator. RK values and blanks are also
 * written as pieces of MULRK and MULBLANK runs: the first piece writes the record header with the
 * run size the row list has summed, the middle pieces write the XF and value, and the last piece
 * adds the last column. On reading, MULRK and MULBLANK records are split into one slot per cell by
 * calling ExtractOneRecord until Eof.
 */
#include "engine/biff8/CellRecords.h"

#include <bit>
#include <cmath>

#include "engine/biff8/CellSlot.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FormulaValues.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// These are the record ids written in the headers of joined runs of blanks and of RK numbers.
constexpr uint16_t kMulBlankId = 0x00BE;
constexpr uint16_t kMulRKId = 0x00BD;
// The serial of the first day after 9999-12-31.
constexpr double kFirstSerialAfterDates = 2958466;

// The low 32 bits are written first, then the high 32 bits.
void WriteDouble(IDataStream& writer, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  writer.WriteUInt32(static_cast<uint32_t>(bits));
  writer.WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

// The value is written as four 16-bit words, lowest first.
void WritePxlDouble(TPxlStream& pxl, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 4; ++i) pxl.WriteWord(static_cast<uint16_t>(bits >> (16 * i)));
}

// These are the eight error codes a BOOLERR may keep, and ErrGettingData counts as one of them.
bool IsKnownErrorCode(int32_t code) {
  switch (code) {
    case ErrNull: case ErrDiv0: case ErrValue: case ErrRef: case ErrName: case ErrNum: case ErrNA:
    case ErrGettingData:
      return true;
    default:
      return false;
  }
}

// Any other code reads as #N/A, both on load and again whenever the value is read.
int32_t KnownErrorCode(int32_t code) { return IsKnownErrorCode(code) ? code : ErrNA; }

}  // namespace

// Without save data the XF is written exactly as the cell keeps it.
int32_t SaveXF(const TSaveData* saveData, int32_t xf) { return saveData ? saveData->MapXFForSave(xf) : xf; }

// The sum is formed in 64 bits so a large delta cannot wrap before the check. For example, value
// 5, delta -7 and max 255 give -2, which raises with -1 and 256.
void IncRowColChecked(int32_t& value, int32_t delta, int32_t max, int32_t messageIndex) {
  const int64_t result = static_cast<int64_t>(value) + delta;
  if (result < 0 || result > max) DzvRaiseXlsError(messageIndex, {result + 1, static_cast<int64_t>(max) + 1});
  value = static_cast<int32_t>(result);
}

// Base records.

TBaseRowColRecord* TBaseRowColRecord::CloneForSlot(TSheetInfo* sheetInfo) const {
  // The slot takes the raw pointer and later gives it up through FreeRowColRecord.
  return static_cast<TBaseRowColRecord*>(Clone(sheetInfo).release());
}

// Records that do not override this read as empty.
void TCellRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const { value.Assign(TCellValueKind::Empty, 0); }

// BLANK.

TBlankRecord* TBlankRecord::Shared() {
  // A function-local static, made once on first use and never freed.
  static TBlankRecord blank;
  return &blank;
}

// Unlike CloneForSlot, this makes a separate blank, which FreeRowColRecord deletes because it is
// not the shared one.
std::unique_ptr<TBaseRecord> TBlankRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TBlankRecord>();
}

void TBlankRecord::FreeRowColRecord() {
  // The shared instance stays; only separate blanks are deleted.
  if (this != Shared()) delete this;
}

TBaseRowColRecord* TBlankRecord::CloneForSlot(TSheetInfo* /*sheetInfo*/) const { return Shared(); }

double TBlankRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  kind = TCellValueKind::Empty;
  error = 255;
  return 0;
}

void TBlankRecord::SaveFirstMul(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row, int32_t col,
                                int32_t xf) const {
  // runSize includes the 4-byte record header, which the length field leaves out.
  writer.WriteRecordHeader(kMulBlankId, static_cast<uint16_t>(runSize - 4));
  writer.WriteRow(row);
  writer.WriteCol(col);
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
}

void TBlankRecord::SaveMidMul(IDataStream& writer, int32_t xf, TSaveData* saveData) const {
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
}

void TBlankRecord::SaveLastMul(IDataStream& writer, int32_t col, TSaveData* saveData, int32_t xf) const {
  CheckBiff8Col(col);
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
  writer.WriteUInt16(static_cast<uint16_t>(col));
}

// RK.

std::unique_ptr<TRKRecord> TRKRecord::FromBody(const plat::TBytes& body) {
  // Offset 6 skips the row, column and XF fields of the body.
  return std::make_unique<TRKRecord>(static_cast<uint32_t>(BytesGetUInt32(body, 6)));
}

std::unique_ptr<TRKRecord> TRKRecord::FromNumber(double number) {
  uint32_t rk;
  if (!TryNumberToRK(number, rk)) DzvRaiseCoreError(1, {number});
  return std::make_unique<TRKRecord>(rk);
}

std::unique_ptr<TBaseRecord> TRKRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TRKRecord>(RK);
}

// Only the 4-byte RK value follows the row/column/XF header.
void TRKRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  writer.WriteUInt32(RK);
}

void TRKRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) { SaveRKToPxl(pxl, RK); }

void TRKRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const {
  value.Assign(TCellValueKind::Number, RKToNumber(RK));
}

double TRKRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  kind = TCellValueKind::Number;
  error = 255;
  return RKToNumber(RK);
}

void TRKRecord::SaveFirstMulRK(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row, int32_t col,
                               int32_t xf, uint32_t rk) {
  // By this record's sizes, a run of three RK cells is 14 + 6 + 8 = 28 bytes. The length field
  // therefore holds 24: the row, the first column, three XF/RK pairs and the last column.
  writer.WriteRecordHeader(kMulRKId, static_cast<uint16_t>(runSize - 4));
  writer.WriteRow(row);
  writer.WriteCol(col);
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
  writer.WriteUInt32(rk);
}

void TRKRecord::SaveMidMulRK(IDataStream& writer, int32_t xf, TSaveData* saveData, uint32_t rk) {
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
  writer.WriteUInt32(rk);
}

void TRKRecord::SaveLastMulRK(IDataStream& writer, int32_t col, TSaveData* saveData, int32_t xf, uint32_t rk) {
  CheckBiff8Col(col);
  writer.WriteUInt16(static_cast<uint16_t>(SaveXF(saveData, xf)));
  writer.WriteUInt32(rk);
  writer.WriteUInt16(static_cast<uint16_t>(col));
}

void TRKRecord::SaveRKToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context, uint32_t rk) {
  // The RK value is turned into a double so it follows the NUMBER path, including ISO dates.
  TNumberRecord::SaveNumberToXlsx(writer, context, RKToNumber(rk));
}

void TRKRecord::SaveRKToPxl(TPxlStream& pxl, uint32_t rk) { WritePxlDouble(pxl, RKToNumber(rk)); }

// NUMBER.

std::unique_ptr<TNumberRecord> TNumberRecord::FromBody(const plat::TBytes& body) {
  // The body needs 14 bytes: the 6-byte row/column/XF header and the 8-byte double.
  if (body.size() < 14) throw plat::ERangeError("NUMBER body too short");
  return std::make_unique<TNumberRecord>(BytesToDouble(body.data() + 6));
}

std::unique_ptr<TBaseRecord> TNumberRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TNumberRecord>(Value);
}

bool TNumberRecord::HasInvalidValue() const { return !std::isfinite(Value); }

void TNumberRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  // A NaN or infinite value is written as a BOOLERR-style body: error byte #NUM! and flag 1. This
  // matches the 8-byte size that TotalSizeNoHeaders gives for that case.
  if (HasInvalidValue()) {
    writer.WriteByte(ErrNum);
    writer.WriteByte(1);
    return;
  }
  WriteDouble(writer, Value);
}

// The value is written as it is, finite or not.
void TNumberRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) { WritePxlDouble(pxl, Value); }

void TNumberRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const {
  value.Assign(TCellValueKind::Number, Value);
}

double TNumberRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  kind = TCellValueKind::Number;
  error = 255;
  return Value;
}

void TNumberRecord::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const {
  SaveNumberToXlsx(writer, context, Value);
}

void TNumberRecord::SaveNumberToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context, double value) {
  // A NaN or infinity cannot be an xlsx number, so it is written as the #NUM! error.
  if (!std::isfinite(value)) {
    writer.WriteAttribute(u"t", u"e");
    writer.WriteElementString(u"v", FormulaErrorText(ErrNum));
    return;
  }
  // ISO dates are written only for serials from 0 up to the last day of 9999. For example, with
  // the option set, 45000 is written with t="d", while -1 or 3000000 stay plain numbers.
  if (context.AsIsoDate() && value >= 0 && value < kFirstSerialAfterDates) {
    writer.WriteAttribute(u"t", u"d");
    writer.WriteElementString(u"v", SerialToIsoText(context.Dates1904(), value));
    return;
  }
  writer.WriteElementNumber(u"v", value);
}

// BOOLERR.

std::unique_ptr<TBoolErrRecord> TBoolErrRecord::FromBody(const plat::TBytes& body) {
  if (body.size() < 8) throw plat::ERangeError("BOOLERR body too short");
  // Byte 6 is the value and byte 7 is the error flag.
  auto r = std::make_unique<TBoolErrRecord>(body[6], body[7]);
  // Error codes are brought into the known set at load; Booleans keep their byte.
  if (r->ErrorFlag != 0) r->Value = static_cast<uint8_t>(KnownErrorCode(r->Value));
  return r;
}

std::unique_ptr<TBaseRecord> TBoolErrRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TBoolErrRecord>(Value, ErrorFlag);
}

void TBoolErrRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  writer.WriteByte(Value);
  writer.WriteByte(ErrorFlag);
}

void TBoolErrRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  pxl.WriteByte(Value);
  pxl.WriteByte(ErrorFlag);
}

void TBoolErrRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const {
  // The code is checked again because a record made by FromError or by the constructor is not
  // mapped.
  if (IsError())
    value.Assign(TCellValueKind::Error, KnownErrorCode(Value));
  else
    value.Assign(TCellValueKind::Boolean, Value != 0 ? 1.0 : 0.0);
}

double TBoolErrRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  if (IsError()) {
    kind = TCellValueKind::Error;
    error = KnownErrorCode(Value);
    return 0;
  }
  kind = TCellValueKind::Boolean;
  error = 255;
  // Any non-zero byte counts as TRUE, returned as 1.
  return Value != 0 ? 1 : 0;
}

void TBoolErrRecord::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& /*context*/) const {
  if (IsError()) {
    writer.WriteAttribute(u"t", u"e");
    writer.WriteElementString(u"v", FormulaErrorText(KnownErrorCode(Value)));
    return;
  }
  // Every non-zero value byte reads as TRUE, so it is written as TRUE.
  writer.WriteAttribute(u"t", u"b");
  writer.WriteElementString(u"v", Value != 0 ? u"1" : u"0");
}

// LABEL and RSTRING.

int32_t TTextCellRecord::TotalSize() const { return raw_->TotalSize(); }

void TTextCellRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  const int32_t size = raw_->DataSize();
  // Data holds the whole body, and its first 6 bytes are the row, column and XF that the slot
  // writes. Only the rest is copied, so a body of 6 bytes or less adds nothing.
  if (size > 6) writer.WriteBytesRange(raw_->Data, 6, size - 6);
  // Each CONTINUE record is written with its own header after the body.
  for (const TxBaseRecord* c = raw_->Continue.get(); c != nullptr; c = c->Continue.get()) {
    writer.WriteRecordHeader(c->GetId(), static_cast<uint16_t>(c->DataSize()));
    writer.WriteBytes(c->Data, c->DataSize());
  }
}

TRichString TTextCellRecord::ReadText(IWorkbookApi* workbook) const {
  // The chained readers take a non-const record and advance pos through it.
  auto* record = const_cast<TxBaseRecord*>(raw_.get());
  int32_t pos = 6;
  if (record->DataSize() < pos) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  const TExcelString s = TExcelString::Load(2, record, pos, false);
  // A LABEL ends at its text; only an RSTRING has a run list after it.
  if (raw_->GetId() != TRStringRecord::kId) return TRichString::Create(s.Text());
  uint8_t field[4];
  ReadMem(record, pos, field, nullptr, 2);
  const int32_t runCount = BytesToUInt16(field);
  // Each run takes 4 bytes, and the total is checked against what is left across the CONTINUE
  // chain before reserving. For example, 3 runs need 12 bytes.
  if (BytesLeftInChain(record, pos) < 4 * static_cast<int64_t>(runCount)) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  TRTFRunArray runs;
  runs.reserve(static_cast<size_t>(runCount));
  for (int32_t i = 0; i < runCount; ++i) {
    ReadMem(record, pos, field, nullptr, 4);
    const int32_t first = BytesToUInt16(field);
    const int32_t font = BytesToUInt16(field + 2);
    // Without a workbook the runs are still read past but dropped, so the text comes back plain.
    if (workbook != nullptr) runs.push_back(TRTFRun::Create(first, workbook->GetFont(font)));
  }
  return runs.empty() ? TRichString::Create(s.Text()) : TRichString::CreateWithRuns(s.Text(), runs);
}

void TTextCellRecord::GetValue(IWorkbookApi* workbook, TCellValue& value) const {
  value = TCellValue::FromRichString(ReadText(workbook));
}

double TTextCellRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  kind = TCellValueKind::StringValue;
  error = 255;
  // The calculator sees 1 for a non-empty text and 0 for an empty one.
  return ReadText(nullptr).GetValue().empty() ? 0 : 1;
}

void TTextCellRecord::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const {
  // The text is written as an inline string with its runs, not through the shared string table.
  writer.WriteAttribute(u"t", u"inlineStr");
  writer.WriteStartElement(u"is");
  writer.WriteRichString(context.Colors, ReadText(context.Workbook));
  writer.WriteEndElement();
}

namespace {
std::unique_ptr<TxBaseRecord> CopyRaw(const TxBaseRecord& raw) {
  // Clone returns a TBaseRecord, so the copy is cast back to the body type that the text record
  // holds.
  std::unique_ptr<TBaseRecord> copy = raw.Clone(nullptr);
  return std::unique_ptr<TxBaseRecord>(static_cast<TxBaseRecord*>(copy.release()));
}
}  // namespace

std::unique_ptr<TBaseRecord> TLabelRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TLabelRecord>(CopyRaw(*raw_));
}
std::unique_ptr<TBaseRecord> TLabelRecord::ShallowClone() const {
  // A shallow clone keeps only the id, with an empty body.
  return std::make_unique<TLabelRecord>(std::make_unique<TxBaseRecord>(kId, plat::TBytes()));
}
std::unique_ptr<TBaseRecord> TRStringRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TRStringRecord>(CopyRaw(*raw_));
}
std::unique_ptr<TBaseRecord> TRStringRecord::ShallowClone() const {
  return std::make_unique<TRStringRecord>(std::make_unique<TxBaseRecord>(kId, plat::TBytes()));
}

// The text of an xlsx "str" cell.

std::unique_ptr<TBaseRecord> TxLabelRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TxLabelRecord>(Text);
}

void TxLabelRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  DzvRaiseCoreError(0);
}

void TxLabelRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const {
  value.AssignString(Text);
}

double TxLabelRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  kind = TCellValueKind::StringValue;
  error = 255;
  // As for LABEL: 1 for a non-empty text, 0 for an empty one.
  return Text.empty() ? 0 : 1;
}

void TxLabelRecord::SaveToXlsx(TOpenXmlWriter& /*writer*/, const TXlsxCellContext& /*context*/) const {
  DzvRaiseCoreError(0);
}

// MULRK and MULBLANK.

TMultipleValueRecord::TMultipleValueRecord(int32_t id, plat::TBytes data,
                                           std::unique_ptr<TContinueRecord>& continueRecord,
                                           const TBiff8XFMap* xfMap, int32_t itemSize)
    : TxBaseRecord(id, std::move(data), continueRecord), xfMap_(xfMap), itemSize_(itemSize) {}

bool TMultipleValueRecord::Eof() const {
  // Both branches come to 4 + itemSize × (Count + 1), the bytes needed through the next item.
  // Because the body ends with the 2-byte last column, that number must stay below DataSize. For
  // example, a MULRK of three cells has 24 bytes: at Count 2 it needs 22 and reads, and at Count 3
  // it needs 28 and stops.
  const int64_t used = itemSize_ == 2 ? 6 + 2 * static_cast<int64_t>(Count)
                                      : 4 + static_cast<int64_t>(itemSize_) * (Count + 1);
  return used >= DataSize();
}

TCell TMultipleValueRecord::ExtractOneRecord() {
  // Item Count sits after the 4-byte row and first column, with its XF first and then, for MULRK,
  // the RK value. For example, in a MULRK the item at Count 2 starts at offset 16, with its RK at
  // 18.
  const int32_t pos = 4 + itemSize_ * Count;
  const int32_t fileXF = GetUInt16(pos);
  // The column is the first column plus the item index.
  const int32_t col = GetUInt16(2) + Count;
  // The file XF is mapped to a cell XF when a map is given.
  const int32_t xf = xfMap_ ? xfMap_->CellXF(fileXF) : fileXF;
  // Blanks become blank slots, and RK values are kept inline in the slot.
  TCell cell = itemSize_ == 2 ? TCell::CreateBlank(col, xf) : TCell::CreateInline(col, xf, GetUInt32(pos + 2));
  // Count moves on only after the item is read, so Eof then checks the next item.
  ++Count;
  return cell;
}

}  // namespace dzv
