/*
 * Reads and writes FORMULA record bodies, laid out as row, column and XF at 0..5, the cached
 * result at 6..13, options at 14, the token length at 20 and tokens from 22. A loaded formula
 * decodes its result into FormulaValue, and a created one encodes its result from a variant. An
 * ARRAY or TABLE record that follows a formula becomes an owned companion. Companions are saved
 * right after the formula and counted in its size, copied with it and moved with it when rows or
 * columns are inserted or copied. A text result goes out last as a STRING record with CONTINUE
 * records. Shared formulas are merged in by MixShared, which makes the shared tokens this cell's
 * own.
 */
#include "legacyxls/XlsFormulaRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "legacyxls/ExcelString.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsTokenFixups.h"
#include "legacyxls/XlsValueRecords.h"

namespace legacyxls {

namespace xlsformularecords {

constexpr size_t kTokens = 22;          // FORMULA: tokens after the length word at 20
constexpr size_t kArrayTokens = 14;     // ARRAY: tokens after the length word at 12
constexpr uint16_t kCalcOnLoad = 0x0002;
// A CONTINUE record repeats the string's options byte before its 8218 bytes, so every record body
// stays within 8219 bytes.
constexpr int64_t kFirstStringChunk = 8219;
constexpr int64_t kNextStringChunk = 8218;
constexpr uint16_t kStringId = 0x0207;
constexpr uint16_t kContinueId = 0x003C;

// The size word counts the lead and the body together, so a caller must keep their sum within 16
// bits.
void WriteRecord(TOle2File& s, uint16_t id, const uint8_t* lead, size_t leadSize, const uint8_t* body,
                 size_t bodySize) {
  const auto size = static_cast<uint16_t>(leadSize + bodySize);
  s.WriteMem(&id, 2);
  s.WriteMem(&size, 2);
  if (leadSize) s.WriteMem(lead, static_cast<int64_t>(leadSize));
  if (bodySize) s.WriteMem(body, static_cast<int64_t>(bodySize));
}

// Integers, doubles and dates become a double, and isNumber is false for any other variant, which
// answers 0. With the 1904 option a date serial moves back 1462 days, so 45000 is stored as 43538.
double NumberOf(const TXlsVariant& v, bool Options1904, bool& isNumber) {
  isNumber = true;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* t = std::get_if<TXlsDate>(&v)) return Options1904 ? t->Serial - 1462 : t->Serial;
  isNumber = false;
  return 0;
}

}  // namespace xlsformularecords

using namespace xlsformularecords;

// The body must hold the 22 fixed bytes and then all TokenLength bytes of tokens; a 30-byte body
// allows at most 8 token bytes.
TFormulaRecord::TFormulaRecord(uint16_t aId, TRecordBytes aData) : TCellRecord(aId, std::move(aData)) {
  if (Data.size() < kTokens || kTokens + TokenLength() > Data.size()) RaiseInvalidRecords();
  ReadResult();
  SetWordAt(14, static_cast<uint16_t>(Options() | kCalcOnLoad));
}

TFormulaRecord::TFormulaRecord(TNew, TRecordBytes aData) : TCellRecord(kId, std::move(aData)) {}

TFormulaRecord::~TFormulaRecord() = default;

// A word at 12 other than 0xFFFF means bytes 6..13 are an IEEE double. Otherwise the byte at 6
// picks the kind: 0 is text, left empty here because the characters are in a STRING record. 1 is a
// boolean from byte 8, and 2 is the error text for the code at byte 8. Other kinds, and unknown
// error codes, leave the value empty.
void TFormulaRecord::ReadResult() {
  FormulaValue = {};
  if (Word(12) != 0xFFFF) {
    double d;
    std::memcpy(&d, Data.data() + 6, 8);
    FormulaValue = d;
    return;
  }
  switch (GetByte(Data, 6)) {
    case 0: FormulaValue = plat::UString(); break;
    case 1: FormulaValue = GetByte(Data, 8) == 1; break;
    case 2:
      if (const char16_t* text = ErrorCodeText(GetByte(Data, 8))) FormulaValue = plat::UString(text);
      break;
    default: break;
  }
}

// The zeroed body is at least 22 bytes long. Any variant that is not a number, text or boolean
// keeps bytes 6..13 at zero and FormulaValue empty.
std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromData(uint16_t aId, uint16_t aDataSize, int32_t aRow,
                                                               int32_t aCol, int32_t aXF, const TXlsVariant& aValue,
                                                               bool Options1904) {
  plat::TBytes body(std::max<size_t>(aDataSize, kTokens));
  SetWord(body, 0, static_cast<uint16_t>(aRow));
  SetWord(body, 2, static_cast<uint16_t>(aCol));
  SetWord(body, 4, static_cast<uint16_t>(aXF));
  std::unique_ptr<TFormulaRecord> r(new TFormulaRecord(TNew{}, std::move(body)));
  // The TNew constructor always uses kId, so the caller's id is set afterwards.
  r->Id = aId;
  bool isNumber = false;
  const double d = NumberOf(aValue, Options1904, isNumber);
  if (isNumber) {
    std::memcpy(r->Data.data() + 6, &d, 8);
    r->FormulaValue = d;
  } else if (const auto* s = std::get_if<plat::UString>(&aValue)) {
    SetByte(r->Data, 6, 0);
    SetWord(r->Data, 12, 0xFFFF);
    r->FormulaValue = *s;
  } else if (const auto* b = std::get_if<bool>(&aValue)) {
    SetByte(r->Data, 6, 1);
    SetByte(r->Data, 7, 0);
    SetByte(r->Data, 8, *b ? 1 : 0);
    SetWord(r->Data, 12, 0xFFFF);
    r->FormulaValue = *b;
  }
  // A formula we made carries a result no one calculated.
  r->SetWordAt(14, kCalcOnLoad);
  return r;
}

void TFormulaRecord::SetArrayRecord(std::unique_ptr<TArrayRecord> a) { FArrayRecord = std::move(a); }
void TFormulaRecord::SetTableRecord(std::unique_ptr<TTableRecord> t) { FTableRecord = std::move(t); }

// Only a 27-byte body whose sole token is the 5-byte 0x01 token qualifies. The row word sits at 23
// and the column word at 25, so row 4 and column 2 give Key 0x00020004.
bool TFormulaRecord::IsExp(uint32_t& Key) const {
  if (Data.size() != 27 || TokenLength() != 5 || Data[kTokens] != 0x01) return false;
  Key = (static_cast<uint32_t>(Word(25)) << 16) | Word(23);
  return true;
}

// PData is a SHRFMLA body, with its token length at 8 and its tokens from 10. The new body is this
// cell's first 20 bytes followed by PData from 8 onward. That puts the length word at 20 and the
// tokens at 22, for a size of PData.size() + 12, and drops the cell's own tokens.
void TFormulaRecord::MixShared(std::span<const uint8_t> PData) {
  if (PData.size() < 10 || 10 + static_cast<size_t>(GetWord(PData, 8)) > PData.size()) RaiseInvalidRecords();
  plat::TBytes body(PData.size() + 12);
  std::memcpy(body.data(), Data.data(), 20);
  std::copy(PData.begin() + 8, PData.end(), body.begin() + 20);
  // Record bodies carry a 16-bit size.
  if (body.size() > 0xFFFF) RaiseInvalidRecords();
  Data = std::move(body);
  const int32_t row = Row(), col = Column();
  try {
    // Relative references in the shared tokens are resolved against this cell, and a rejected
    // token is reported with the 1-based row and column.
    FixTokensShared(Data, kTokens, kTokens + TokenLength(), col, row);
  } catch (const ETokenException& e) {
    RaiseXls(msg::ErrBadFormula, {row + 1, col + 1, static_cast<int32_t>(e.Token)});
  }
}

void TFormulaRecord::ClearResult() {
  SetByte(Data, 6, 2);
  SetByte(Data, 7, 0);
  SetByte(Data, 8, 0);
  SetByte(Data, 9, 0);
  SetWordAt(10, 0);
  // The 0xFFFF marker makes readers take byte 6 as a result kind rather than as part of a double.
  SetWordAt(12, 0xFFFF);
  SetCardinal(Data, 16, 0);
  SetWordAt(14, static_cast<uint16_t>(Options() | kCalcOnLoad));
  FormulaValue = {};
}

// Works only for a text kind holding a string. With headers, a 20000-byte encoded string gives
// 4+8219 for the STRING record, 4+1+8218 for one CONTINUE and 4+1+3563 for another, 20014 in all.
// A null stream only measures, so sizing and saving take the same path.
int64_t TFormulaRecord::WriteStringResult(TOle2File* DataStream, bool WithHeaders) const {
  if (Word(12) != 0xFFFF || GetByte(Data, 6) != 0) return 0;
  const auto* text = std::get_if<plat::UString>(&FormulaValue);
  if (!text) return 0;
  const TExcelString s(2, *text);
  plat::TBytes bytes(static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(bytes, 0);
  const auto size = static_cast<int64_t>(bytes.size());
  const int64_t header = WithHeaders ? 4 : 0;
  int64_t chunk = std::min(size, kFirstStringChunk);
  if (DataStream) WriteRecord(*DataStream, kStringId, nullptr, 0, bytes.data(), static_cast<size_t>(chunk));
  int64_t total = header + chunk;
  int64_t pos = chunk;
  const uint8_t options = bytes[2];
  while (pos < size) {
    chunk = std::min(size - pos, kNextStringChunk);
    if (DataStream) WriteRecord(*DataStream, kContinueId, &options, 1, bytes.data() + pos, static_cast<size_t>(chunk));
    total += header + chunk + 1;
    pos += chunk;
  }
  return total;
}

// The STRING record must come after the formula's companions. SizeWith counts the same four parts.
void TFormulaRecord::SaveToStream(TOle2File& Workbook) const {
  TCellRecord::SaveToStream(Workbook);
  if (FArrayRecord) FArrayRecord->SaveToStream(Workbook);
  if (FTableRecord) FTableRecord->SaveToStream(Workbook);
  WriteStringResult(&Workbook, true);
}

int64_t TFormulaRecord::SizeWith(bool WithHeaders) const {
  int64_t total = WithHeaders ? TCellRecord::TotalSize() : TCellRecord::TotalSizeNoHeaders();
  if (FTableRecord) total += WithHeaders ? FTableRecord->TotalSize() : FTableRecord->TotalSizeNoHeaders();
  if (FArrayRecord) total += WithHeaders ? FArrayRecord->TotalSize() : FArrayRecord->TotalSizeNoHeaders();
  return total + WriteStringResult(nullptr, WithHeaders);
}

// Clearing before sizing drops a text result, so the STRING record then adds nothing to the size.
int64_t TFormulaRecord::FixTotalSize(bool NeedsRecalc) const {
  // Records are owned by lists that hand them out const for sizing; the
  // clearing is part of preparing the save.
  if (NeedsRecalc) const_cast<TFormulaRecord*>(this)->ClearResult();
  return SizeWith(true);
}

// Companions are copied deeply rather than shared. Clearing the copy's result marks it to be
// calculated on load and leaves it with no STRING record.
std::unique_ptr<TBaseRecord> TFormulaRecord::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> base = TCellRecord::DoCopyTo();
  auto* copy = static_cast<TFormulaRecord*>(base.get());
  if (FArrayRecord) copy->FArrayRecord.reset(static_cast<TArrayRecord*>(FArrayRecord->DoCopyTo().release()));
  if (FTableRecord) copy->FTableRecord.reset(static_cast<TTableRecord*>(FTableRecord->DoCopyTo().release()));
  copy->ClearResult();
  return base;
}

// Any ETokenException from the fix-up becomes ErrBadFormula, naming the 1-based row and column and
// the offending token.
template <class F>
void TFormulaRecord::FixTokens(F&& fix) {
  try {
    fix();
  } catch (const ETokenException& e) {
    RaiseXls(msg::ErrBadFormula, {Row() + 1, Column() + 1, static_cast<int32_t>(e.Token)});
  }
}

void TFormulaRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                              const TSheetInfo& SheetInfo) {
  // The cell's own position moves first, and then its tokens are fixed against SheetInfo.
  TCellRecord::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
  FixTokens([&] {
    FixTokensInsert(Data, kTokens, kTokens + TokenLength(), false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount,
                    0, 0);
    // The TABLE ranges and input cells move only when the changed sheet is the formula's sheet.
    if (SheetInfo.InsSheet >= 0 && SheetInfo.FormulaSheet == SheetInfo.InsSheet) {
      if (FTableRecord) FTableRecord->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
      if (FArrayRecord) FArrayRecord->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    } else if (FArrayRecord) {
      // Another sheet changed: only references into it move.
      FArrayRecord->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    }
  });
}

// Sheets of -1 mean no sheet was inserted, so only the offsets shift references. Tokens and
// companions are fixed before the cell's own position moves.
void TFormulaRecord::ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
  TSheetInfo none;
  none.InsSheet = -1;
  none.FormulaSheet = -1;
  FixTokens([&] {
    FixTokensInsert(Data, kTokens, kTokens + TokenLength(), true, none, 0, 0, 0, 0, RowOffset, ColOffset);
    if (FTableRecord) FTableRecord->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
    if (FArrayRecord) FArrayRecord->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
  });
  TCellRecord::ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

bool TFormulaRecord::TakesFollowing(uint16_t nextId) const {
  return nextId == TArrayRecord::kId || nextId == TTableRecord::kId;
}

// The pointer is released only after the cast succeeds, so the member becomes its single owner.
// Any other record raises ErrExcelInvalid, and aRecord still deletes it.
void TFormulaRecord::TakeFollowing(std::unique_ptr<TBaseRecord> aRecord) {
  if (auto* a = dynamic_cast<TArrayRecord*>(aRecord.get())) {
    aRecord.release();
    FArrayRecord.reset(a);
  } else if (auto* t = dynamic_cast<TTableRecord*>(aRecord.get())) {
    aRecord.release();
    FTableRecord.reset(t);
  } else {
    RaiseXls(msg::ErrExcelInvalid);
  }
}

// Reads from offset 0 with a 2-byte character count. TExcelString advances ofs as it reads.
plat::UString StringRecordText(const TBaseRecord& aString) {
  const TBaseRecord* r = &aString;
  int64_t ofs = 0;
  return TExcelString(2, r, ofs).Value();
}

// The base copy carries the bytes only, so Key is copied separately for lookups by Find.
std::unique_ptr<TBaseRecord> TShrFmlaRecord::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::DoCopyTo();
  static_cast<TShrFmlaRecord*>(copy.get())->Key = Key;
  return copy;
}

void TArrayRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                            const TSheetInfo& SheetInfo) {
  // The ARRAY body holds its token length at 12 and its tokens from 14.
  const size_t end = kArrayTokens + Word(12);
  if (end > Data.size()) RaiseInvalidRecords();
  if (SheetInfo.InsSheet >= 0 && SheetInfo.FormulaSheet == SheetInfo.InsSheet) {
    // The range moves as its cells do; on a deletion the cells go with it.
    if (FirstRow() >= aRowPos) IncWordChecked(Data, 0, aRowCount, kMaxRow);
    // Each bound moves only when it is at or after the insert position. Rows 5..9 with 3 rows
    // inserted at 7 become 5..12.
    if (LastRow() >= aRowPos) IncWordChecked(Data, 2, aRowCount, kMaxRow);
    if (FirstCol() >= aColPos) IncByteChecked(Data, 4, aColCount, kMaxCol);
    if (LastCol() >= aColPos) IncByteChecked(Data, 5, aColCount, kMaxCol);
  }
  FixTokensInsert(Data, kArrayTokens, end, false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount, 0, 0);
}

void TArrayRecord::ArrangeCopyRowsAndCols(int32_t DeltaRow, int32_t DeltaCol) {
  const size_t end = kArrayTokens + Word(12);
  if (end > Data.size()) RaiseInvalidRecords();
  TSheetInfo none;
  none.InsSheet = -1;
  none.FormulaSheet = -1;
  FixTokensInsert(Data, kArrayTokens, end, true, none, 0, 0, 0, 0, DeltaRow, DeltaCol);
  // A copy shifts every bound by the same offset.
  IncWordChecked(Data, 0, DeltaRow, kMaxRow);
  IncWordChecked(Data, 2, DeltaRow, kMaxRow);
  IncByteChecked(Data, 4, DeltaCol, kMaxCol);
  IncByteChecked(Data, 5, DeltaCol, kMaxCol);
}

TTableRecord::TTableRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  // The 16 bytes hold the range at 0..5, options at 6 and the two input cells at 8 and 12.
  if (Data.size() < 16) RaiseInvalidRecords();
  SetWordAt(6, static_cast<uint16_t>(Word(6) | 0x0003));
}

// The column is the low byte of the word at rowPos+2, and its high byte is kept. A row or column
// that leaves 0..kMaxRow or 0..kMaxCol makes the whole input absent. Row 3, with 5 rows deleted at
// 2, would become -2 and is dropped.
void TTableRecord::MoveInput(size_t rowPos, int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount) {
  const int32_t row = Word(rowPos);
  const uint16_t colWord = Word(rowPos + 2);
  const int32_t col = colWord & 0xFF;
  if (row == 0xFFFF && colWord == 0xFFFF) return;
  auto makeAbsent = [&] {
    SetWordAt(rowPos, 0xFFFF);
    SetWordAt(rowPos + 2, 0xFFFF);
  };
  if (row != 0xFFFF && row >= aRowPos) {
    const int32_t r = row + aRowCount;
    if (r < 0 || r > kMaxRow) return makeAbsent();
    SetWordAt(rowPos, static_cast<uint16_t>(r));
  }
  if (col != 0xFF && col >= aColPos) {
    const int32_t c = col + aColCount;
    if (c < 0 || c > kMaxCol) return makeAbsent();
    SetWordAt(rowPos + 2, static_cast<uint16_t>((colWord & 0xFF00) | c));
  }
}

void TTableRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount) {
  // A 0xFFFF row or 0xFF column counts as absent and is left alone.
  if (Word(0) != 0xFFFF && Word(0) >= aRowPos) IncWordChecked(Data, 0, aRowCount, kMaxRow);
  if (Word(2) != 0xFFFF && Word(2) >= aRowPos) IncWordChecked(Data, 2, aRowCount, kMaxRow);
  if (GetByte(Data, 4) != 0xFF && GetByte(Data, 4) >= aColPos) IncByteChecked(Data, 4, aColCount, kMaxCol);
  if (GetByte(Data, 5) != 0xFF && GetByte(Data, 5) >= aColPos) IncByteChecked(Data, 5, aColCount, kMaxCol);
  MoveInput(8, aRowPos, aRowCount, aColPos, aColCount);
  MoveInput(12, aRowPos, aRowCount, aColPos, aColCount);
}

void TTableRecord::ArrangeCopyRowsAndCols(int32_t DeltaRow, int32_t DeltaCol) {
  if (Word(0) != 0xFFFF) IncWordChecked(Data, 0, DeltaRow, kMaxRow);
  if (Word(2) != 0xFFFF) IncWordChecked(Data, 2, DeltaRow, kMaxRow);
  if (GetByte(Data, 4) != 0xFF) IncByteChecked(Data, 4, DeltaCol, kMaxCol);
  if (GetByte(Data, 5) != 0xFF) IncByteChecked(Data, 5, DeltaCol, kMaxCol);
  // INT32_MIN puts every present row and column at or after the position, so both inputs shift by
  // the full offset.
  MoveInput(8, INT32_MIN, DeltaRow, INT32_MIN, DeltaCol);
  MoveInput(12, INT32_MIN, DeltaRow, INT32_MIN, DeltaCol);
}

}  // namespace legacyxls
