/*
 * Reads, edits, recalculates and writes formula cells and the ARRAY, TABLE and STRING records that
 * go with them. TFormulaReadState parses a FORMULA body into a TFormulaRecord, then attaches each
 * following shared-formula, array, table or string body to the formula it read last. A formula
 * keeps its tokens and cached result inline, and keeps its array, table and what-if data in one
 * block that exists only while one of them is set. Edits move the cell, rewrite its tokens and
 * shift its table and array. Saves write the formula record first, then its array, table and
 * string records in that order. Recalc evaluates one cell under an in-evaluation flag that detects
 * circular references, and it throws a deferral when nesting runs too deep.
 */
#include "engine/biff8/FormulaRecords.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/biff8/CellListInterface.h"
#include "engine/biff8/PxlWriter.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/CalcNesting.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/biff8/XlsxSaveTrace.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {

// A record a formula cell: 104 bytes take a 112-byte heap block.
static_assert(sizeof(void*) != 8 || sizeof(TFormulaRecord) <= 104);

using plat::TBytes;
using plat::UString;

namespace {

// Function ids that ScanFunctions compares against FunctionData->Id to set a formula's subtotal
// and aggregate flags.
constexpr int32_t kSubtotalId = 344;
constexpr int32_t kAggregateId = 515;
// The only error codes Create accepts for a cached error result; any other byte leaves the cached
// result at its default.
constexpr int32_t kErrorCodes[] = {0, 7, 15, 23, 29, 36, 42, 43};

// A view over the whole body; the token parser gets the start offset and length separately.
std::span<const uint8_t> Span(const TBytes& b) { return {b.data(), b.size()}; }

// Little-endian and unchecked: callers test the body size first. For example, bytes 0x34, 0x12 at
// pos give 0x1234.
uint16_t U16(const TBytes& b, size_t pos) { return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8)); }
// Little-endian 32-bit read, unchecked like U16; it is used for the Chn field.
uint32_t U32(const TBytes& b, size_t pos) {
  return static_cast<uint32_t>(b[pos]) | (static_cast<uint32_t>(b[pos + 1]) << 8) |
         (static_cast<uint32_t>(b[pos + 2]) << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}

// Both flags are cleared first, so null tokens or a list without these calls leaves them false;
// tokens without function data are skipped.
void ScanFunctions(const TParsedTokenList* tokens, bool& subtotal, bool& aggregate) {
  subtotal = aggregate = false;
  if (!tokens) return;
  for (int32_t i = 0; i < tokens->Count(); ++i) {
    const TBaseFunctionToken* f = AsFunctionToken(tokens->GetToken(i));
    if (!f || !f->FunctionData) continue;
    if (f->FunctionData->Id == kSubtotalId) subtotal = true;
    if (f->FunctionData->Id == kAggregateId) aggregate = true;
  }
}

// Function and array tokens shared through a function cache belong to their
// workbook's cache: a copy into another workbook takes its own from the
// destination's cache, so it outlives the source.
std::unique_ptr<TParsedTokenList> CloneTokens(const TParsedTokenList* tokens, const TSheetInfo* sheetInfo) {
  // Null tokens clone to null. Only a copy between workbooks passes a destination cache; within
  // one workbook Clone gets false and no cache.
  if (!tokens) return nullptr;
  TFunctionCache* destCache =
      sheetInfo && sheetInfo->CopiesBetweenWorkbooks() ? sheetInfo->DestFunctionCache : nullptr;
  return tokens->Clone(destCache != nullptr, destCache);
}

// Moves a row or column by delta, messages 49 and 50 outside the sheet.
void MoveChecked(int32_t& value, int32_t delta, bool isRow) {
  // The sum is taken in 64 bits so a large delta cannot overflow before the range test. The
  // message gets 1-based values: value 3 with delta -5 gives v = -2 and reports -1.
  const int64_t v = static_cast<int64_t>(value) + delta;
  const int32_t max = isRow ? DzvConsts::MaxRow() : DzvConsts::MaxColumn();
  if (v < 0 || v > max)
    DzvRaiseXlsError(isRow ? 49 : 50, {TVarRec(static_cast<int32_t>(v + 1)), TVarRec(max + 1)});
  value = static_cast<int32_t>(v);
}

// Reduces an array result to its top-left element, so {{1,2},{3,4}} gives 1; an empty array or
// empty first row gives #N/A. A single value passes through unchanged.
TFormulaValue SingleResult(const TFormulaValue& v) {
  if (v.IsArray()) {
    TFormulaValueArray2 a = v.GetAsArray();
    if (!a || a->empty() || (*a)[0].empty()) return TFormulaValue::FromError(ErrNA);
    return TFormulaValue::FromSingleValue((*a)[0][0]);
  }
  return v;
}

// A failure of the evaluation is the formula's error value; memory that
// ran out is no value of the formula and goes up to the caller.
template <typename F>
TFormulaValue GuardedEvaluation(F&& evaluate) {
  // The order of the handlers matters: bad_alloc is caught ahead of the generic std::exception
  // handler, so running out of memory is rethrown and never turned into #N/A.
  try {
    return evaluate();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const EDudoZovException&) {
    return TFormulaValue::FromError(ErrNA);
  } catch (const plat::EZeroDivide&) {
    return TFormulaValue::FromError(ErrNum);
  } catch (const plat::EOverflow&) {
    return TFormulaValue::FromError(ErrNum);
  } catch (const std::exception&) {
    return TFormulaValue::FromError(ErrNA);
  }
}

// 0-based row and column.
UString CellRefText(int32_t row, int32_t col) { return ColToLetters(col + 1) + plat::IntToStr(row + 1); }

// Arguments are 0-based. A one-cell range collapses to a single reference, so (0,0,2,1) gives
// "A1:B3" and (4,2,4,2) gives "C5".
UString RangeRefText(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (r1 == r2 && c1 == c2) return CellRefText(r1, c1);
  return CellRefText(r1, c1) + u":" + CellRefText(r2, c2);
}

}  // namespace

// ARRAY.

TArrayRecord::TArrayRecord() = default;
TArrayRecord::~TArrayRecord() = default;

// Used by CreateFromTokens: the range is taken as given, and Chn, HasChn and the results keep
// their defaults.
TArrayRecord::TArrayRecord(int32_t id, int32_t optionFlags, std::unique_ptr<TParsedTokenList> tokens,
                           const TXlsCellRange& range)
    : Id(id),
      FirstRow(range.Top),
      LastRow(range.Bottom),
      FirstCol(range.Left),
      LastCol(range.Right),
      OptionFlags(static_cast<uint16_t>(optionFlags)),
      Tokens(std::move(tokens)) {}

// Body layout: first and last row at 0 and 2, first and last column as single bytes at 4 and 5,
// flags at 6, Chn at 8, token length at 12 and tokens from 14. Both size checks run before any
// read, so cce = 5 needs a body of at least 19 bytes.
std::unique_ptr<TArrayRecord> TArrayRecord::Create(IFormulaNameList* names, TFunctionCache& cache,
                                                   const TBytes& body, int32_t id) {
  if (body.size() < 14) DzvRaiseXlsError(4);
  const int32_t cce = U16(body, 12);
  if (14 + static_cast<size_t>(cce) > body.size()) DzvRaiseXlsError(4);
  auto r = std::make_unique<TArrayRecord>();
  r->Id = id;
  r->FirstRow = U16(body, 0);
  r->LastRow = U16(body, 2);
  r->FirstCol = body[4];
  r->LastCol = body[5];
  // An inverted range is rejected as malformed input, so RowCount and ColCount stay positive
  // afterwards.
  if (r->LastRow < r->FirstRow || r->LastCol < r->FirstCol) DzvRaiseXlsError(4);
  r->OptionFlags = U16(body, 6);
  r->Chn = U32(body, 8);
  // Marks Chn as read from the file, so SaveToStreamAt writes it back until the array is
  // calculated.
  r->HasChn = true;
  bool agg = false, sub = false;
  // Tokens are parsed relative to the array's first cell. The aggregate and subtotal flags are
  // discarded, because an array record keeps none.
  r->Tokens = TTokenManipulator::CreateTokensFromBiff8(names, r->FirstRow, r->FirstCol, cache, false, Span(body), 14,
                                                       cce, agg, sub);
  return r;
}

// The copy takes the range, flags and tokens only. Its Chn, HasChn, cached Results and calculation
// flags keep their defaults, so it is evaluated afresh.
std::unique_ptr<TBaseRecord> TArrayRecord::Clone(TSheetInfo* sheetInfo) const {
  auto r = std::make_unique<TArrayRecord>();
  r->Id = Id;
  r->FirstRow = FirstRow;
  r->LastRow = LastRow;
  r->FirstCol = FirstCol;
  r->LastCol = LastCol;
  r->OptionFlags = OptionFlags;
  r->Tokens = CloneTokens(Tokens.get(), sheetInfo);
  return r;
}

// An array record is written only through SaveToStreamAt, called by its owning formula cell, which
// supplies the position.
void TArrayRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  DzvRaiseCoreError(0);
}

// 14 fixed bytes plus the encoded tokens; a record without tokens counts 0 token bytes.
int32_t TArrayRecord::TotalSizeNoHeaders() const {
  return 14 + (Tokens ? TTokenManipulator::GetBiff8FormulaSize(*Tokens, FormulaKindCell) : 0);
}

// Writes at the position it is given rather than at FirstRow/FirstCol, so the array follows its
// owner cell. The two columns share one 16-bit field, first column in the low byte: col 2 with
// three columns gives lastCol 4 and 0x0402.
void TArrayRecord::SaveToStreamAt(IDataStream& writer, int32_t row, TSaveData* saveData, int32_t col) const {
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(TotalSizeNoHeaders()));
  writer.WriteRow(row);
  writer.WriteRow(row + RowCount() - 1);
  const int32_t lastCol = col + ColCount() - 1;
  // Each column must fit in one byte before packing; an out-of-range column raises message 50 with
  // a 1-based column and 256.
  if (col < 0 || col > 255) DzvRaiseXlsError(50, {TVarRec(col + 1), TVarRec(256)});
  if (lastCol < 0 || lastCol > 255) DzvRaiseXlsError(50, {TVarRec(lastCol + 1), TVarRec(256)});
  writer.WriteUInt16(static_cast<uint16_t>(col | (lastCol << 8)));
  writer.WriteUInt16(OptionFlags);
  // Chn is written only while it was read and the array has not been calculated since; otherwise 0
  // is written.
  writer.WriteUInt32(HasChn && !Calculated ? Chn : 0);
  // An empty list stands in when Tokens is null, so the writer always gets a list to encode.
  TParsedTokenList empty;
  TTokenManipulator::WriteBiff8Formula(saveData ? saveData->FormulaNames : nullptr, writer, FormulaKindCell, true,
                                       Tokens ? *Tokens : empty);
}

// Memoized: a calculated array returns its stored Results. A call that re-enters while the array
// is evaluating sets a 1×1 #REF! and returns it without marking the array calculated, so the outer
// evaluation overwrites that value when it finishes.
TFormulaValueArray2 TArrayRecord::EvaluateArray(IFormulaWorkbook* workbook, int32_t sheet, int32_t row, int32_t col,
                                                TCalcState& state, TCalcFlags flags) {
  if (Calculated && Results) return Results;
  if (InEvaluation) {
    SetArrayError(ErrRef);
    return Results;
  }
  InEvaluation = true;
  TFormulaValue v;
  try {
    v = GuardedEvaluation([&] {
      if (!Tokens) return TFormulaValue::FromError(ErrNA);
      TWorkbookInfo info(workbook, sheet, row, col, RowCount(), ColCount(), 0, 0, true);
      return FiniteResult(Tokens->Evaluate(info, flags, state));
    });
  } catch (...) {
    // Calculated again once the deferred precedent is, or the memory it
    // lacked is there.
    InEvaluation = false;
    throw;
  }
  // A scalar result is wrapped in a 1×1 array, so callers can always index [r][c]; Recalc maps a
  // single row or column to index 0.
  if (v.IsArray()) {
    Results = v.GetAsArray();
  } else {
    Results = FormulaArrayCreate(1, 1);
    (*Results)[0][0] = v.GetSingleValue();
  }
  Calculated = true;
  InEvaluation = false;
  return Results;
}

// Replaces any previous Results with a 1×1 array holding only the error code.
void TArrayRecord::SetArrayError(int32_t code) {
  Results = FormulaArrayCreate(1, 1);
  (*Results)[0][0] = TSingleFormulaValue::FromError(code);
}

// The row argument is unused. Relative references are anchored at formulaRow/formulaCol, and no
// bounds are collected for array tokens (nullptr).
void TArrayRecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t /*row*/, const TSheetInfo& sheetInfo,
                                      int32_t colMult, int32_t rowMult, int32_t formulaRow, int32_t formulaCol) {
  if (Tokens)
    TTokenManipulator::ArrangeInsertRange(*Tokens, range, formulaRow, nullptr, false, sheetInfo, 0, 0, colMult,
                                          rowMult, formulaCol);
}

// Array tokens are moved against the old anchor of the owning cell; the array's own range fields
// are left as they are.
void TArrayRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo,
                                    int32_t newCol, int32_t formulaRow, int32_t formulaCol) {
  if (Tokens)
    TTokenManipulator::ArrangeMoveRange(*Tokens, range, formulaRow, nullptr, sheetInfo, newCol, newRow, formulaCol);
}

// A copy reuses the insert adjustment with the copy flag set and the offsets passed in, and row
// and column counts of 0.
void TArrayRecord::ArrangeCopyRange(const TXlsCellRange& range, const TSheetInfo& sheetInfo, int32_t colOffset,
                                    int32_t rowOffset, int32_t formulaRow, int32_t formulaCol) {
  if (Tokens)
    TTokenManipulator::ArrangeInsertRange(*Tokens, range, formulaRow, nullptr, true, sheetInfo, colOffset, rowOffset,
                                          0, 0, formulaCol);
}

// TABLE.

std::unique_ptr<TTableRecord> TTableRecord::Create(int32_t id, const TBytes& body) {
  // A TABLE body has 16 fixed bytes and no tokens. An input whose column is above 255, or whose
  // deleted bit is set, becomes -1/-1 with the bit set, so later code can test col < 0 alone.
  if (body.size() < 16) DzvRaiseXlsError(4);
  auto r = std::make_unique<TTableRecord>();
  r->Id = id;
  r->FirstRow = U16(body, 0);
  r->LastRow = U16(body, 2);
  r->FirstCol = body[4];
  r->LastCol = body[5];
  r->OptionFlags = static_cast<uint16_t>(U16(body, 6) & ~kReserved);
  r->RowInputRow = U16(body, 8);
  r->RowInputCol = U16(body, 10);
  r->ColInputRow = U16(body, 12);
  r->ColInputCol = U16(body, 14);
  if (r->RowInputCol > 255 || (r->OptionFlags & kDeleted1)) {
    r->RowInputRow = r->RowInputCol = -1;
    r->OptionFlags |= kDeleted1;
  }
  if (r->ColInputCol > 255 || (r->OptionFlags & kDeleted2)) {
    r->ColInputRow = r->ColInputCol = -1;
    r->OptionFlags |= kDeleted2;
  }
  return r;
}

// A table holds only integers and flags, so a memberwise copy is a full clone; sheetInfo is not
// needed.
std::unique_ptr<TBaseRecord> TTableRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TTableRecord>(*this);
}

// The table's own range raises 49 or 50 when off the grid. An input off the grid is written as
// 0xFFFF/0xFFFF with its deleted bit, so RowInputRow = -1 writes del1.
void TTableRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), 16);
  for (int32_t r : {FirstRow, LastRow})
    if (r < 0 || r > 65535) DzvRaiseXlsError(49, {TVarRec(r + 1), TVarRec(65536)});
  for (int32_t c : {FirstCol, LastCol})
    if (c < 0 || c > 255) DzvRaiseXlsError(50, {TVarRec(c + 1), TVarRec(256)});
  auto outside = [](int32_t row, int32_t col) { return row < 0 || row > 65535 || col < 0 || col > 255; };
  uint16_t flags = OptionFlags;
  const bool del1 = outside(RowInputRow, RowInputCol), del2 = outside(ColInputRow, ColInputCol);
  if (del1) flags |= kDeleted1;
  if (del2) flags |= kDeleted2;
  writer.WriteUInt16(static_cast<uint16_t>(FirstRow));
  writer.WriteUInt16(static_cast<uint16_t>(LastRow));
  writer.WriteByte(static_cast<uint8_t>(FirstCol));
  writer.WriteByte(static_cast<uint8_t>(LastCol));
  writer.WriteUInt16(flags);
  writer.WriteUInt16(del1 ? 0xFFFF : static_cast<uint16_t>(RowInputRow));
  writer.WriteUInt16(del1 ? 0xFFFF : static_cast<uint16_t>(RowInputCol));
  writer.WriteUInt16(del2 ? 0xFFFF : static_cast<uint16_t>(ColInputRow));
  writer.WriteUInt16(del2 ? 0xFFFF : static_cast<uint16_t>(ColInputCol));
}

// An input with col < 0 is already deleted and stays so. Rows shift only when the input column
// lies in the range's columns and the row is at or below Top; columns are tested against the
// original row. Deleting one block of rows 5–6 (RowCount 2, rowCount -1) deletes an input in row 6
// and moves one in row 9 to row 7.
void TTableRecord::ShiftInput(int32_t& row, int32_t& col, uint16_t deletedBit, const TXlsCellRange& range,
                              int32_t rowCount, int32_t colCount) {
  if (col < 0) return;
  int64_t r = row, c = col;
  if (rowCount != 0 && range.HasCol(col) && row >= range.Top) {
    if (rowCount < 0 && row < range.Top - static_cast<int64_t>(rowCount) * range.RowCount())
      r = -1;  // inside the deleted rows
    else
      r += static_cast<int64_t>(rowCount) * range.RowCount();
  }
  if (colCount != 0 && range.HasRow(row) && col >= range.Left) {
    if (colCount < 0 && col < range.Left - static_cast<int64_t>(colCount) * range.ColCount())
      c = -1;
    else
      c += static_cast<int64_t>(colCount) * range.ColCount();
  }
  // An input pushed off the sheet also counts as deleted, and so does one inside deleted rows or
  // columns.
  if (r < 0 || r > DzvConsts::MaxRow() || c < 0 || c > DzvConsts::MaxColumn()) {
    row = col = -1;
    OptionFlags |= deletedBit;
    return;
  }
  row = static_cast<int32_t>(r);
  col = static_cast<int32_t>(c);
}

// The table range moves as a whole, decided by its first cell. Unlike the inputs, a range pushed
// off the sheet raises 49 or 50 through MoveChecked instead of being marked deleted.
void TTableRecord::ShiftForInsert(const TXlsCellRange& range, int32_t rowCount, int32_t colCount) {
  if (rowCount != 0 && range.HasCol(FirstCol) && FirstRow >= range.Top) {
    MoveChecked(FirstRow, rowCount * range.RowCount(), true);
    MoveChecked(LastRow, rowCount * range.RowCount(), true);
  }
  if (colCount != 0 && range.HasRow(FirstRow) && FirstCol >= range.Left) {
    MoveChecked(FirstCol, colCount * range.ColCount(), false);
    MoveChecked(LastCol, colCount * range.ColCount(), false);
  }
  ShiftInput(RowInputRow, RowInputCol, kDeleted1, range, rowCount, colCount);
  ShiftInput(ColInputRow, ColInputCol, kDeleted2, range, rowCount, colCount);
}

// A table must lie wholly inside or wholly outside the moved range. With a table in rows 2–5, cols
// 1–2 and a range in rows 4–8, cols 0–3, only the last corner is inside, so message 70 is raised.
// A table inside moves by the range's offset; its inputs stay where they are.
void TTableRecord::ShiftForMove(const TXlsCellRange& range, int32_t newRow, int32_t newCol) {
  const bool first = range.HasRowCol(FirstRow, FirstCol), last = range.HasRowCol(LastRow, LastCol);
  const bool anyRow = FirstRow <= range.Bottom && LastRow >= range.Top;
  const bool anyCol = FirstCol <= range.Right && LastCol >= range.Left;
  if (first != last || (!first && anyRow && anyCol)) DzvRaiseXlsError(70);
  if (!first) return;
  const int32_t dr = newRow - range.Top, dc = newCol - range.Left;
  MoveChecked(FirstRow, dr, true);
  MoveChecked(LastRow, dr, true);
  MoveChecked(FirstCol, dc, false);
  MoveChecked(LastCol, dc, false);
}

// Range and inputs both move by the copy offset. The range raises when it leaves the sheet; an
// input that leaves it is marked deleted instead.
void TTableRecord::ShiftForCopy(int32_t rowOffset, int32_t colOffset) {
  MoveChecked(FirstRow, rowOffset, true);
  MoveChecked(LastRow, rowOffset, true);
  MoveChecked(FirstCol, colOffset, false);
  MoveChecked(LastCol, colOffset, false);
  auto shift = [&](int32_t& row, int32_t& col, uint16_t bit) {
    if (col < 0) return;
    const int64_t r = static_cast<int64_t>(row) + rowOffset, c = static_cast<int64_t>(col) + colOffset;
    if (r < 0 || r > DzvConsts::MaxRow() || c < 0 || c > DzvConsts::MaxColumn()) {
      row = col = -1;
      OptionFlags |= bit;
    } else {
      row = static_cast<int32_t>(r);
      col = static_cast<int32_t>(c);
    }
  };
  shift(RowInputRow, RowInputCol, kDeleted1);
  shift(ColInputRow, ColInputCol, kDeleted2);
}

// STRING.

UString TStringRecord::GetText() {
  // Parses the record body as a string with a 2-byte length from position 0. Engine exceptions
  // pass through unchanged, and other platform exceptions become message 4.
  try {
    TxBaseRecord* record = this;
    int32_t pos = 0;
    return TExcelString::Load(2, record, pos, false).Text();
  } catch (const EDudoZovException&) {
    throw;
  } catch (const plat::Exception&) {
    DzvRaiseXlsError(4);
  }
}

// Builds complete records with their 4-byte headers. The whole text uses one character size, two
// bytes when IsWide says so. The first STRING record carries a 2-byte total count and the option
// byte, and each 0x003C record carries the option byte only. An empty text still yields one STRING
// record with count 0.
TStringRecordData::TStringRecordData(const UString& text) {
  const bool wide = IsWide(text);
  const int32_t charSize = wide ? 2 : 1;
  const uint8_t option = wide ? 1 : 0;
  size_t next = 0;  // next character
  auto record = [&](uint16_t id, size_t prefix, int32_t room) {
    const size_t chars = std::min(text.size() - next, static_cast<size_t>(room / charSize));
    TBytes r(4 + prefix + chars * charSize);
    const size_t bodySize = r.size() - 4;
    r[0] = static_cast<uint8_t>(id);
    r[1] = static_cast<uint8_t>(id >> 8);
    r[2] = static_cast<uint8_t>(bodySize);
    r[3] = static_cast<uint8_t>(bodySize >> 8);
    size_t p = 4;
    if (prefix == 3) {
      // The total character count appears only in the first record, low byte first; text longer
      // than 65535 characters keeps only the low 16 bits.
      r[p++] = static_cast<uint8_t>(text.size());
      r[p++] = static_cast<uint8_t>(text.size() >> 8);
    }
    r[p++] = option;
    for (size_t i = 0; i < chars; ++i) {
      const char16_t ch = text[next + i];
      r[p++] = static_cast<uint8_t>(ch);
      if (wide) r[p++] = static_cast<uint8_t>(ch >> 8);
    }
    next += chars;
    Records.push_back(std::move(r));
  };
  record(TStringRecord::kId, 3, kFirstBody - 3);
  while (next < text.size()) record(0x003C, 1, kContinueBody);
}

// The stored records already hold their headers: the id is read back from bytes 0–1, and only the
// body after byte 4 is copied out.
void TStringRecordData::SaveToStream(IDataStream& writer) const {
  for (const TBytes& r : Records) {
    writer.WriteRecordHeader(static_cast<uint16_t>(r[0] | (r[1] << 8)), static_cast<uint16_t>(r.size() - 4));
    writer.WriteBytesRange(r, 4, static_cast<int32_t>(r.size() - 4));
  }
}

// Counts the header bytes too, so TFormulaRecord::TotalSize can add the sum directly.
int32_t TStringRecordData::TotalSize() const {
  int32_t n = 0;
  for (const TBytes& r : Records) n += static_cast<int32_t>(r.size());
  return n;
}

// FORMULA.

// A sheet holds one record a formula cell: 88 bytes are a 96-byte heap block.
static_assert(sizeof(TFormulaRecord) <= 88);

TFormulaRecord::TFormulaRecord() = default;
TFormulaRecord::~TFormulaRecord() = default;

// Swaps the new value into the slot and returns the previous one. Storing null when no block
// exists allocates nothing. The block is freed as soon as array, table and what-if are all empty,
// so SetTable(nullptr) on a formula with only a table drops the block.
template <typename T>
std::unique_ptr<T> TFormulaRecord::PutRare(std::unique_ptr<T> TRare::*slot, std::unique_ptr<T> value) {
  if (!rare_) {
    if (!value) return nullptr;
    rare_ = std::make_unique<TRare>();
  }
  std::swap((*rare_).*slot, value);
  if (!rare_->Array && !rare_->Table && !rare_->WhatIf) rare_.reset();
  return value;
}

// The returned previous array is discarded here; SetTable below does the same with the previous
// table.
void TFormulaRecord::SetArrayRecord(std::unique_ptr<TArrayRecord> array) { PutRare(&TRare::Array, std::move(array)); }

void TFormulaRecord::SetTable(std::unique_ptr<TTableRecord> table) { PutRare(&TRare::Table, std::move(table)); }

std::unique_ptr<TWhatIfData> TFormulaRecord::SetWhatIf(std::unique_ptr<TWhatIfData> whatIf) {
  return PutRare(&TRare::WhatIf, std::move(whatIf));
}

// Returns a reference to a static empty string when there is no extra block, so a reference can be
// returned in every case.
const UString& TCachedResultText::Get() const {
  static const UString none;
  return extra_ ? extra_->Text : none;
}

// The heap block is kept only when the value has text, addresses or a count; a plain number or
// boolean frees it. Text and addresses are moved out of the argument.
TCachedFormulaResult& TCachedFormulaResult::operator=(TSingleFormulaValue&& value) {
  Kind = value.Kind;
  Number = value.Number;
  if (value.Text.empty() && !value.Addresses && value.Count == 0) {
    Text.extra_.reset();
  } else {
    if (!Text.extra_) Text.extra_ = std::make_unique<TCachedResultText::TExtra>();
    Text.extra_->Text = std::move(value.Text);
    Text.extra_->Addresses = std::move(value.Addresses);
    Text.extra_->Count = value.Count;
  }
  return *this;
}

// Rebuilds a full value from the compact form, copying the extra fields when the block exists.
TSingleFormulaValue TCachedFormulaResult::Value() const {
  TSingleFormulaValue v;
  v.Kind = Kind;
  v.Number = Number;
  if (const TCachedResultText::TExtra* extra = Text.extra_.get()) {
    v.Text = extra->Text;
    v.Addresses = extra->Addresses;
    v.Count = extra->Count;
  }
  return v;
}

// Body layout: row at 0, column at 2, cached result in bytes 6–13, flags at 14, Chn at 16, token
// length at 20 and tokens from 22. When bytes 12–13 are not 0xFFFF, the eight result bytes are a
// double. Otherwise byte 6 picks the kind and byte 8 holds the value, and a string result is left
// empty for a later STRING record.
std::unique_ptr<TFormulaRecord> TFormulaRecord::Create(IFormulaNameList* names, TFunctionCache& cache,
                                                       const TBytes& body) {
  if (body.size() < 22) DzvRaiseXlsError(4);
  const int32_t cce = U16(body, 20);
  if (22 + static_cast<size_t>(cce) > body.size()) DzvRaiseXlsError(4);
  auto f = std::make_unique<TFormulaRecord>();
  f->Row = U16(body, 0);
  f->Col = U16(body, 2);
  f->OptionFlags = U16(body, 14);
  f->Chn = U32(body, 16);
  f->HasChn = true;
  // Cached result.
  if (U16(body, 12) != 0xFFFF) {
    f->CachedResult = TSingleFormulaValue::FromNumber(BytesToDouble(body.data() + 6));
  } else {
    switch (body[6]) {
      case 0: f->CachedResult = TSingleFormulaValue::FromString(UString()); break;
      case 1: f->CachedResult = TSingleFormulaValue::FromBoolean(body[8] == 1); break;
      case 2:
        for (int32_t code : kErrorCodes)
          if (body[8] == code) f->CachedResult = TSingleFormulaValue::FromError(code);
        break;
      case 3: f->CachedResult = TSingleFormulaValue::FromString(UString()); break;
      default: break;
    }
  }
  // Marks the result as read from the file, so Recalc can keep it for a formula the engine cannot
  // evaluate. The parser also receives it.
  f->HasReadResult = true;
  const TSingleFormulaValue readResult = f->CachedResult.Value();
  bool aggregate = false, subtotal = false;
  f->Tokens = TTokenManipulator::CreateTokensFromBiff8(names, f->Row, f->Col, cache, false, Span(body), 22, cce,
                                                       aggregate, subtotal, &readResult);
  f->HasAggregate = aggregate;
  f->HasSubtotal = subtotal;
  return f;
}

// Tokens are never null afterwards, because an empty list replaces null. The result goes through
// StoreCachedResult, so empty or missing values become 0. Calculated is true, so the cell is not
// recalculated until it is reset.
std::unique_ptr<TFormulaRecord> TFormulaRecord::CreateFromTokens(
    int32_t row, bool assignsName, int32_t arrayOptions, const TSingleFormulaValue& cachedResult,
    std::unique_ptr<TParsedTokenList> arrayTokens, std::unique_ptr<TParsedTokenList> tokens,
    const TXlsCellRange& arrayRange, int32_t col, int32_t optionFlags) {
  auto f = std::make_unique<TFormulaRecord>();
  f->Row = row;
  f->Col = col;
  f->AssignsName = assignsName;
  f->OptionFlags = static_cast<uint16_t>(optionFlags);
  f->Tokens = tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>();
  f->StoreCachedResult(TFormulaValue::FromSingleValue(cachedResult));
  f->HasReadResult = !cachedResult.IsEmpty();
  f->Calculated = true;
  if (arrayTokens)
    f->SetArrayRecord(
        std::make_unique<TArrayRecord>(TArrayRecord::kId, arrayOptions, std::move(arrayTokens), arrayRange));
  f->SetFunctionFlags();
  return f;
}

// Rescans the current tokens, so the flags always match Tokens after a replacement.
void TFormulaRecord::SetFunctionFlags() {
  bool subtotal = false, aggregate = false;
  ScanFunctions(Tokens.get(), subtotal, aggregate);
  HasSubtotal = subtotal;
  HasAggregate = aggregate;
}

// The copy carries position, flags, Chn, tokens, array and table. Its cached result,
// HasReadResult, what-if data, Bounds and calculation flags keep their defaults.
std::unique_ptr<TBaseRecord> TFormulaRecord::Clone(TSheetInfo* sheetInfo) const {
  auto f = std::make_unique<TFormulaRecord>();
  f->Row = Row;
  f->Col = Col;
  f->OptionFlags = OptionFlags;
  f->Chn = Chn;
  f->HasChn = HasChn;
  f->AssignsName = AssignsName;
  f->HasSubtotal = HasSubtotal;
  f->HasAggregate = HasAggregate;
  f->Dates1904 = Dates1904;
  f->Tokens = CloneTokens(Tokens.get(), sheetInfo);
  if (const TArrayRecord* array = ArrayRecord()) f->SetArrayRecord(CloneRecordAs(*array, sheetInfo));
  if (const TTableRecord* table = Table()) f->SetTable(CloneRecordAs(*table, sheetInfo));
  return f;
}

// 22 fixed bytes plus the encoded tokens.
int32_t TFormulaRecord::TotalSizeNoHeaders() const {
  return 22 + (Tokens ? TTokenManipulator::GetBiff8FormulaSize(*Tokens, FormulaKindCell) : 0);
}

// Adds the 4-byte header and the array, table and string records that SaveToStream writes after
// the formula. It must stay in step with that order and content; the string size is found by
// building the records.
int32_t TFormulaRecord::TotalSize() const {
  int32_t n = TotalSizeNoHeaders() + 4;
  if (const TArrayRecord* array = ArrayRecord()) n += array->TotalSize();
  if (const TTableRecord* table = Table()) n += table->TotalSize();
  if (HasStringResult()) n += TStringRecordData(CachedResult.Text.Get()).TotalSize();
  return n;
}

// A finite number or date is copied as the 8-byte double. Other kinds set byte 0 (0 text, 3 empty
// text, 1 boolean, 2 error), put the value in byte 2, and set bytes 6–7 to 0xFF, the marker Create
// tests at body offset 12. A true boolean gives 01 00 01 00 00 00 FF FF.
void TFormulaRecord::EncodeCachedResult(uint8_t bytes[8], bool dates1904) const {
  std::memset(bytes, 0, 8);
  double number = 0;
  bool isNumber = false;
  switch (CachedResult.Kind) {
    case TFormulaValueKind::Number: number = CachedResult.Number; isNumber = true; break;
    case TFormulaValueKind::DateTime:
      number = DateTimeToSerial(dates1904, CachedResult.Number);
      isNumber = true;
      break;
    case TFormulaValueKind::StringValue: bytes[0] = CachedResult.Text.empty() ? 3 : 0; break;
    case TFormulaValueKind::Boolean:
      bytes[0] = 1;
      bytes[2] = CachedResult.Number != 0 ? 1 : 0;
      break;
    case TFormulaValueKind::Error:
      bytes[0] = 2;
      bytes[2] = static_cast<uint8_t>(static_cast<int32_t>(CachedResult.Number));
      break;
    default:
      bytes[0] = 2;
      bytes[2] = ErrNA;
      break;
  }
  if (isNumber && std::isfinite(number)) {
    std::memcpy(bytes, &number, 8);
    return;
  }
  if (isNumber) {  // never written as a NaN pattern
    bytes[0] = 2;
    bytes[2] = ErrNum;
  }
  bytes[6] = bytes[7] = 0xFF;
}

// Writes the record fields, with bit value 2 cleared from the flags. The ARRAY, TABLE and STRING
// records follow in that order, which is the order the read state expects after a formula.
void TFormulaRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  uint8_t result[8];
  EncodeCachedResult(result, Dates1904);
  writer.WriteBuffer(result, 8);
  writer.WriteUInt16(static_cast<uint16_t>(OptionFlags & ~2));
  // Chn is written only while it was read and the cell has not been recalculated since.
  writer.WriteUInt32(HasChn && !Recalculated ? Chn : 0);
  TParsedTokenList empty;
  TTokenManipulator::WriteBiff8Formula(saveData ? saveData->FormulaNames : nullptr, writer, FormulaKindCell, true,
                                       Tokens ? *Tokens : empty);
  if (TArrayRecord* array = ArrayRecord()) array->SaveToStreamAt(writer, Row, saveData, Col);
  if (TTableRecord* table = Table()) table->SaveToStream(writer, saveData, Row);
  if (HasStringResult()) TStringRecordData(CachedResult.Text.Get()).SaveToStream(writer);
}

void TFormulaRecord::SaveToPxl(TPxlStream& /*pxl*/, TPxlSaveData* /*saveData*/) { DzvRaiseCoreError(0); }

// Cells beyond row 0x3FFF or column 255 are skipped entirely. When the tokens convert and fit a
// 16-bit length, record 6 is written with the result, flag bit 0 and the tokens, followed by
// record 7 for a string result cut to 255 characters. Otherwise the cell is listed as saved as a
// value and written as a plain value record.
void TFormulaRecord::SaveFormulaToPxl(TPxlStream& pxl, int32_t row, TPxlSaveData* saveData, int32_t col,
                                      int32_t xf) const {
  if (row > 0x3FFF || col > 255) return;
  if (saveData) xf = saveData->XFForWrite(xf);
  // The converted tokens when the handheld form holds them, else the cached
  // value as a plain cell.
  plat::TBytes tokens;
  auto* book = dynamic_cast<TPxlWorkbookSaveData*>(saveData);
  if (book && Tokens && FormulaToPxl(*Tokens, FormulaKindCell, *book, tokens) && tokens.size() <= 0xFFFF) {
    pxl.WriteByte(0x06);
    pxl.WriteWord(static_cast<uint16_t>(row));
    pxl.WriteByte(static_cast<uint8_t>(col));
    pxl.WriteWord(static_cast<uint16_t>(xf));
    uint8_t result[8];
    EncodeCachedResult(result, Dates1904);
    for (uint8_t b : result) pxl.WriteByte(b);
    pxl.WriteByte(static_cast<uint8_t>(OptionFlags & 1));
    pxl.WriteWord(static_cast<uint16_t>(tokens.size()));
    pxl.WriteBytes(tokens, 0, static_cast<int32_t>(tokens.size()));
    if (HasStringResult()) {
      pxl.WriteByte(0x07);
      pxl.WriteString16(plat::UStringView(CachedResult.Text.Get()).substr(0, 255));
    }
    return;
  }
  if (book && book->CellsSavedAsValues)
    book->CellsSavedAsValues->push_back(TCellAddress::CreateSheet(book->SheetName, row + 1, col + 1, false, false));
  auto header = [&](uint8_t type) {
    pxl.WriteByte(type);
    pxl.WriteWord(static_cast<uint16_t>(row));
    pxl.WriteByte(static_cast<uint8_t>(col));
    pxl.WriteWord(static_cast<uint16_t>(xf));
  };
  // The value records are type 3 for a number or date, type 5 for a boolean (second byte 0) or an
  // error (second byte 1), and type 4 for text. Empty text and other kinds write nothing.
  switch (CachedResult.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: {
      header(3);
      const double v = CachedResult.IsNumber() ? CachedResult.Number : DateTimeToSerial(Dates1904, CachedResult.Number);
      uint8_t b[8];
      std::memcpy(b, &v, 8);
      for (uint8_t x : b) pxl.WriteByte(x);
      break;
    }
    case TFormulaValueKind::Boolean:
      header(5);
      pxl.WriteByte(CachedResult.Number != 0 ? 1 : 0);
      pxl.WriteByte(0);
      break;
    case TFormulaValueKind::Error:
      header(5);
      pxl.WriteByte(static_cast<uint8_t>(static_cast<int32_t>(CachedResult.Number)));
      pxl.WriteByte(1);
      break;
    case TFormulaValueKind::StringValue:
      if (CachedResult.Text.empty()) break;
      header(4);
      pxl.WriteString16(plat::UStringView(CachedResult.Text.Get()).substr(0, 255));
      break;
    default: break;
  }
}

// The tokens are adjusted against the old Row/Col before the cell itself moves, because the
// adjustment needs the formula's original position. Bounds are dropped, since they described the
// old references. A null sheetInfo is replaced by an empty one.
void TFormulaRecord::ArrangeCopyRange(const TXlsCellRange& range, int32_t /*row*/, TSheetInfo* sheetInfo,
                                      int32_t colOffset, int32_t rowOffset) {
  TSheetInfo empty;
  const TSheetInfo& info = sheetInfo ? *sheetInfo : empty;
  // A copy keeps its absolute references (but for those inside the copied
  // range when the copy context asks for semi-absolute ones).
  if (Tokens)
    TTokenManipulator::ArrangeInsertRange(*Tokens, range, Row, nullptr, true, info, colOffset, rowOffset, 0, 0, Col);
  if (TTableRecord* table = Table()) table->ShiftForCopy(rowOffset, colOffset);
  if (TArrayRecord* array = ArrayRecord()) array->ArrangeCopyRange(range, info, colOffset, rowOffset, Row, Col);
  MoveChecked(Row, rowOffset, true);
  MoveChecked(Col, colOffset, false);
  Bounds.reset();
}

// Gives the text in reference style 0, without a cell list.
void TFormulaRecord::GetValue(IWorkbookApi* /*workbook*/, TCellValue& value) const { GetValueEx(nullptr, 0, false, value); }

// A failure to build the text gives "=#N/A", while running out of memory is rethrown. A what-if
// result takes the place of the cached one. An array or table owner reports its own size, flagged
// true. A single token pointing into an array or table reports that record's size, flagged false,
// found through the cell list when it is an ICellList.
void TFormulaRecord::GetValueEx(IFormulaCellList* cells, int32_t referenceStyle, bool onlyValues,
                                TCellValue& value) const {
  UString text;
  if (!onlyValues) {
    try {
      text = Tokens ? GetFormulaText(*Tokens, Row, Col, referenceStyle, cells) : UString(u"=#N/A");
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      text = u"=#N/A";
    }
  }
  TSingleFormulaValue result = WhatIf() ? WhatIf()->Result.ToSingleFormulaValue() : CachedResult.Value();
  TFormulaSpan span;
  if (const TArrayRecord* array = ArrayRecord()) {
    span = TFormulaSpan::Create(array->RowCount(), array->ColCount(), true);
  } else if (const TTableRecord* table = Table()) {
    span = TFormulaSpan::Create(table->RowCount(), table->ColCount(), true);
  } else if (cells && Tokens && Tokens->Count() == 1) {
    int32_t r = 0, c = 0;
    if (GetExpReference(r, c)) {
      if (auto* icl = dynamic_cast<ICellList*>(cells)) {
        TArrayRecord* a = nullptr;
        if (icl->GetArrayRecord(r, c, a)) span = TFormulaSpan::Create(a->RowCount(), a->ColCount(), false);
      }
    } else if (auto* t = dynamic_cast<const TTableCellToken*>(Tokens->GetToken(0))) {
      if (auto* icl = dynamic_cast<ICellList*>(cells)) {
        TTableRecord* table = nullptr;
        if (icl->GetTableRecord(t->Row, t->Col, table))
          span = TFormulaSpan::Create(table->RowCount(), table->ColCount(), false);
      }
    }
  }
  value = TCellValue::FromFormula(TFormula::Create(std::move(text), result, span));
}

// An error value of 255 means no error. Text gives 1 when non-empty and 0 when empty; a boolean
// gives its stored 0 or 1; an error gives 0 and its code in error.
double TFormulaRecord::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  error = 255;
  TFormulaValueKind resultKind = CachedResult.Kind;
  double number = CachedResult.Number;
  bool emptyText = CachedResult.Text.empty();
  if (const TWhatIfData* whatIf = WhatIf()) {
    const TSingleFormulaValue r = whatIf->Result.ToSingleFormulaValue();
    resultKind = r.Kind;
    number = r.Number;
    emptyText = r.Text.empty();
  }
  switch (resultKind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: kind = TCellValueKind::Number; return number;
    case TFormulaValueKind::StringValue: kind = TCellValueKind::StringValue; return emptyText ? 0 : 1;
    case TFormulaValueKind::Boolean: kind = TCellValueKind::Boolean; return number;
    case TFormulaValueKind::Error:
      kind = TCellValueKind::Error;
      error = static_cast<int32_t>(number);
      return 0;
    default: kind = TCellValueKind::Empty; return 0;
  }
}

namespace {

// A call with fewer arguments than its function takes (gnumeric writes
// SUMIFS through its "_xlfn." name without any): BIFF8 holds it, no
// formula text of it reads back.
bool CallsWithTooFewArguments(const TParsedTokenList* tokens) {
  // Stops at the first call whose argument count is below its function's minimum; calls without
  // function data are not counted.
  if (!tokens) return false;
  for (int32_t i = 0; i < tokens->Count(); ++i) {
    const TBaseFunctionToken* call = AsFunctionToken(tokens->GetToken(i));
    if (call && call->GetFunctionData() && call->ArgCount < call->GetFunctionData()->MinArgCount) return true;
  }
  return false;
}

}  // namespace

// The t attribute follows the result kind; a number or date gets "d" only when the context asks
// for ISO dates. A cell whose only token points into an array or table owned elsewhere writes no
// <f>, only its value. A kept BIFF8 formula, or one with too few arguments, also loses its <f>,
// and the cell is listed and traced.
void TFormulaRecord::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const {
  const TCachedFormulaResult& r = CachedResult;
  switch (r.Kind) {
    case TFormulaValueKind::StringValue: writer.WriteAttribute(u"t", u"str"); break;
    case TFormulaValueKind::Boolean: writer.WriteAttribute(u"t", u"b"); break;
    case TFormulaValueKind::Error: writer.WriteAttribute(u"t", u"e"); break;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
      if (context.AsIsoDate()) writer.WriteAttribute(u"t", u"d");
      break;
    default: break;
  }
  const TArrayRecord* const array = ArrayRecord();
  const TTableRecord* const table = Table();
  int32_t er = 0, ec = 0;
  const bool innerCell = Tokens && Tokens->Count() == 1 &&
                         ((GetExpReference(er, ec) && !array) ||
                          (dynamic_cast<const TTableCellToken*>(Tokens->GetToken(0)) && !table));
  // A formula kept as its BIFF8 bytes has no text this format can hold: the
  // cell keeps its value alone, and the save says so.
  const TParsedTokenList* ownTokens = array ? array->Tokens.get() : Tokens.get();
  // The tokens checked are the array's when the cell owns an array; a data table cell never counts
  // as kept.
  const bool kept = !table && (KeptBiff8FormulaOf(ownTokens) != nullptr || CallsWithTooFewArguments(ownTokens));
  if (kept && context.CellsSavedAsValues && context.SheetName)
    context.CellsSavedAsValues->push_back(TCellAddress::CreateSheet(*context.SheetName, Row + 1, Col + 1, false, false));
  if (kept && DudoZovTrace::HasListener()) {
    const UString sheet = context.SheetName ? QuoteSheetName(*context.SheetName) + u"!" : UString();
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
        kXlsxDroppedPartTrace, u"The formula of the cell " + sheet + CellRefText(Row, Col) +
                                   u" cannot be saved in this format: the cell keeps its value only."));
  }
  if (!innerCell && !kept) {
    writer.WriteStartElement(u"f");
    UString text;
    if (array) {
      writer.WriteAttribute(u"t", u"array");
      // The array record knows its own range; the cell's record may not
      // carry its column.
      const TArrayRecord& a = *array;
      writer.WriteAttribute(u"ref", RangeRefText(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol));
      writer.WriteAttributeBoolDef(u"aca", (a.OptionFlags & 1) != 0, false);
      if (a.Tokens)
        text = ConvertTokensToText(*a.Tokens, a.FirstRow, a.FirstCol, 0, true, false, false, true, 0,
                                   context.Globals, nullptr);
    } else if (table) {
      const TTableRecord& t = *table;
      writer.WriteAttribute(u"t", u"dataTable");
      writer.WriteAttribute(u"ref", RangeRefText(t.FirstRow, t.FirstCol, t.LastRow, t.LastCol));
      writer.WriteAttributeBoolDef(u"dt2D", t.IsTwoInputs(), false);
      writer.WriteAttributeBoolDef(u"dtr", t.IsRowInput(), false);
      writer.WriteAttributeBoolDef(u"del1", t.FirstInputDeleted(), false);
      writer.WriteAttributeBoolDef(u"del2", t.SecondInputDeleted(), false);
      // r1 is written unless the first input is deleted, and r2 only for a two-input table whose
      // second input survives.
      if (!t.FirstInputDeleted()) writer.WriteAttribute(u"r1", CellRefText(t.RowInputRow, t.RowInputCol));
      if (t.IsTwoInputs() && !t.SecondInputDeleted())
        writer.WriteAttribute(u"r2", CellRefText(t.ColInputRow, t.ColInputCol));
    } else if (Tokens) {
      text = ConvertTokensToText(*Tokens, Row, Col, 0, true, false, false, true, 0, context.Globals, nullptr);
    }
    // ca comes from flag bit 0 and bx from AssignsName; both are written only when true.
    writer.WriteAttributeBoolDef(u"ca", (OptionFlags & 1) != 0, false);
    writer.WriteAttributeBoolDef(u"bx", AssignsName, false);
    if (!text.empty()) writer.WriteString(text);
    writer.WriteEndElement();
  }
  // A date is written as a serial in the workbook's date system, and an error as its text.
  switch (r.Kind) {
    case TFormulaValueKind::Number: TNumberRecord::SaveNumberToXlsx(writer, context, r.Number); break;
    case TFormulaValueKind::DateTime:
      TNumberRecord::SaveNumberToXlsx(writer, context, DateTimeToSerial(context.Dates1904(), r.Number));
      break;
    case TFormulaValueKind::StringValue: writer.WriteElementString(u"v", r.Text.Get()); break;
    case TFormulaValueKind::Boolean: writer.WriteElementString(u"v", r.Number != 0 ? u"1" : u"0"); break;
    case TFormulaValueKind::Error:
      writer.WriteElementString(u"v", FormulaErrorText(static_cast<int32_t>(r.Number)));
      break;
    default: break;
  }
}

// True only for a formula made of a single Exp token; row and col receive the anchor it names and
// are untouched otherwise.
bool TFormulaRecord::GetExpReference(int32_t& row, int32_t& col) const {
  if (!Tokens || Tokens->Count() != 1) return false;
  const auto* exp = dynamic_cast<const TExp_Token*>(Tokens->GetToken(0));
  if (!exp) return false;
  row = exp->Row;
  col = exp->Col;
  return true;
}

// Clones unless the list is already this formula's own. Shared tokens are converted relative to
// the given row and this cell's Col, and the shared bit is cleared so the cell saves as its own
// formula.
void TFormulaRecord::SetTokens(const TParsedTokenList& tokens, int32_t row, bool isBiff8) {
  if (&tokens != Tokens.get()) Tokens = tokens.Clone(false, nullptr);
  OptionFlags = static_cast<uint16_t>(OptionFlags & ~kSharedBit);
  TTokenManipulator::ConvertNTokens(*Tokens, row, Col, isBiff8 ? FormatKindBiff8 : FormatKindOld);
  SetFunctionFlags();
}

// Replaces the cached result with the text of the STRING record. A kept formula is rebuilt so that
// it carries the now known result.
void TFormulaRecord::SetStringResult(const UString& text) {
  CachedResult = TSingleFormulaValue::FromString(text);
  // A formula kept as read stands for its result, now known.
  if (const TKeptBiff8Formula* kept = KeptBiff8FormulaOf(Tokens.get()))
    Tokens = MakeKeptBiff8Formula(*kept, CachedResult.Value());
}

// Array results keep only their first element, empty and missing values are stored as 0, and other
// kinds become #N/A. While what-if data exists, the result goes there and the cell's cached result
// is left as it was.
void TFormulaRecord::StoreCachedResult(const TFormulaValue& value) {
  const TSingleFormulaValue v = SingleResult(value).GetSingleValue();
  TSingleFormulaValue stored;
  switch (v.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
    case TFormulaValueKind::StringValue:
    case TFormulaValueKind::Boolean:
    case TFormulaValueKind::Error: stored = v; break;
    case TFormulaValueKind::Empty:
    case TFormulaValueKind::MissingArg: stored = TSingleFormulaValue::FromNumber(0); break;
    default: stored = TSingleFormulaValue::FromError(ErrNA); break;
  }
  if (TWhatIfData* whatIf = WhatIf()) whatIf->Result = TCellValue::FromSingleFormulaValue(stored);
  else
    CachedResult = std::move(stored);
}

// With precision-as-displayed set, a number is rounded to the decimals of its matching format
// section. "0.00%" gives 2 + 2 = 4 decimals, so 0.123456 becomes 0.1235. "#,##0" has no point, so
// 1234.5 becomes 1235. When no section matches, the value becomes 19 '#' characters.
void TFormulaRecord::SetCachedResult(const TFormulaValue& value, const TFormulaCalcSettings& settings) {
  TFormulaValue v = SingleResult(value);
  if (v.IsNumber() && settings.PrecisionAsDisplayed && settings.VisibleFormat) {
    const UString format = settings.VisibleFormat(Row, Col);
    const double n = v.GetAsNumber();
    if (!format.empty() && std::isfinite(n)) {
      const TFormatSections sections(format);
      bool suppressMinus = false, notSet = false;
      UString section;
      int32_t slot = -1;
      if (!sections.GetSection(n, suppressMinus, section, notSet, slot)) {
        v = TFormulaValue::FromString(UString(19, u'#'));
      } else if (!notSet && section.find_first_of(u"#0") != UString::npos) {
        // The decimals the section shows: its '#' and '0' after the last
        // decimal point, and two more for every '%'.
        int32_t decimals = 0;
        const size_t point = section.rfind(u'.');
        if (point != UString::npos)
          for (size_t i = point + 1; i < section.size(); ++i)
            if (section[i] == u'#' || section[i] == u'0') ++decimals;
        for (char16_t ch : section)
          if (ch == u'%') decimals += 2;
        v = TFormulaValue::FromDouble(plat::RoundHalfAwayFromZero(n, decimals));
      }
    }
  }
  // Infinity or NaN is stored as #NUM!, whether or not rounding ran.
  if (v.IsNumber() && !std::isfinite(v.GetAsNumber())) v = TFormulaValue::FromError(ErrNum);
  StoreCachedResult(v);
}

namespace {

// Whether the formula calls a built-in function the engine does not evaluate.
bool CallsUnsupportedFunction(const TParsedTokenList* tokens) {
  // Counts tokens of an unsupported function and formulas kept as BIFF8 bytes.
  if (!tokens) return false;
  for (int32_t i = 0; i < tokens->Count(); ++i)
    if (tokens->GetToken(i)->TokenKind() == TTokenKind::UnsupportedFunction) return true;
  return KeptBiff8FormulaOf(tokens) != nullptr;
}

}  // namespace

// A calculated cell returns at once. Recalculated is set before anything else, so the save writes
// Chn 0 from then on. An aborted run stores #N/A and marks the cell calculated.
void TFormulaRecord::Recalc(ICellList* cells, IFormulaWorkbook* workbook, int32_t sheet, TCalcFlags flags,
                            TCalcState& state, const TFormulaCalcSettings& settings) {
  // While a data table substitutes its inputs, its own state is the one kept.
  TWhatIfData* const whatIf = WhatIf();
  const auto calculated = [&] { return whatIf ? whatIf->Calculated : bool(Calculated); };
  const auto setCalculated = [&] {
    if (whatIf)
      whatIf->Calculated = true;
    else
      Calculated = true;
  };
  const auto setInEvaluation = [&](bool on) {
    if (whatIf)
      whatIf->InEvaluation = on;
    else
      InEvaluation = on;
  };
  if (calculated()) return;
  Recalculated = true;
  if (state.Abort) {
    StoreCachedResult(TFormulaValue::FromError(ErrNA));
    setCalculated();
    setInEvaluation(false);
    return;
  }
  // Reaching a cell that is still evaluating, or waiting, is a circular reference. Without
  // iteration it stores #REF!, reports code 3 with the formula text (empty when the text fails)
  // and is marked calculated. With iteration the flags stay as they are, so the outer evaluation
  // finishes the cell. State.Circular is set in both cases.
  if ((whatIf ? whatIf->InEvaluation : bool(InEvaluation)) || CalcWaiting) {
    if (!settings.Iterate) {
      StoreCachedResult(TFormulaValue::FromError(ErrRef));
      if (workbook) {
        UString text;
        try {
          text = Tokens ? GetFormulaText(*Tokens, Row, Col, 0, cells) : UString();
        } catch (const std::exception&) {
        }
        workbook->AddUnsupportedFormula(3, text);
      }
      setCalculated();
      setInEvaluation(false);
    }
    state.Circular = true;
    return;
  }
  // The deferral is thrown before the in-evaluation flag is set, so the cell can start cleanly
  // when it is run later. The level object counts this evaluation's nesting for its scope.
  if (TCalcNesting::MustDefer()) throw TCalcDeferral{this, cells, sheet, flags, settings};
  const TCalcNesting::TLevel level;
  setInEvaluation(true);
  TFormulaValue result;
  try {
    result = GuardedEvaluation([&]() -> TFormulaValue {
      int32_t ar = 0, ac = 0;
      TArrayRecord* array = nullptr;
      // A cell inside an array formula evaluates the whole array once and picks its element by
      // offset from the anchor. A single row or column is broadcast: anchor (3,2), cell (4,2) and
      // a 1×3 result give r = 0, c = 0. An index outside the result gives #N/A.
      if (cells && GetExpReference(ar, ac) && cells->GetArrayRecord(ar, ac, array)) {
        TFormulaValueArray2 values = array->EvaluateArray(workbook, sheet, ar, ac, state, flags);
        const int32_t rows = FormulaArrayLength(values, 0), cols = FormulaArrayLength(values, 1);
        int32_t r = Row - ar, c = Col - ac;
        if (rows == 1) r = 0;
        if (cols == 1) c = 0;
        if (!values || r >= rows || c >= cols || r < 0 || c < 0 || (*values)[r].size() <= static_cast<size_t>(c))
          return TFormulaValue::FromError(ErrNA);
        return TFormulaValue::FromSingleValue((*values)[r][c]);
      }
      if (!Tokens) return TFormulaValue::FromError(ErrNA);
      TWorkbookInfo info(workbook, sheet, Row, Col, 1, 1, 0, 0, false);
      return SingleResult(Tokens->Evaluate(info, flags, state));
    });
  } catch (...) {
    // Calculated again once the deferred precedent is, or the memory it
    // lacked is there.
    setInEvaluation(false);
    throw;
  }
  // A formula the engine cannot evaluate keeps the result it was read with
  // (it was still reported as unsupported); one without a result takes #N/A.
  const bool keepResult = HasReadResult && CallsUnsupportedFunction(Tokens.get());
  if (!calculated() && !keepResult) SetCachedResult(result, settings);
  // An abort raised during the evaluation overrides the computed result with #N/A.
  if (state.Abort) StoreCachedResult(TFormulaValue::FromError(ErrNA));
  setInEvaluation(false);
  setCalculated();
}

// Also resets the owned array, so the array is evaluated again instead of returning its memoized
// Results.
void TFormulaRecord::ResetCalculated() {
  Calculated = false;
  if (TArrayRecord* array = ArrayRecord()) array->Calculated = false;
}

// Clears the owned array's flag too, so a later evaluation does not mistake it for re-entry.
void TFormulaRecord::ResetInEvaluation() {
  InEvaluation = false;
  if (TArrayRecord* array = ArrayRecord()) array->InEvaluation = false;
}

// Chn is zeroed and the result emptied; a what-if result is not touched.
void TFormulaRecord::ClearResult() {
  Chn = 0;
  CachedResult = TSingleFormulaValue();
}

// Only bounds that name sheets are dropped, because sheet indices change; bounds within one sheet
// stay valid.
void TFormulaRecord::DropSheetBounds() {
  if (Bounds && Bounds->HasSheets()) Bounds.reset();
}

// The owned array's tokens are adjusted too; table records hold no tokens.
void TFormulaRecord::ArrangeSheetReferences(const TSheetInfo& sheetInfo) {
  if (Tokens) TTokenManipulator::ArrangeSheetReferences(*Tokens, sheetInfo);
  if (const TArrayRecord* array = ArrayRecord(); array && array->Tokens)
    TTokenManipulator::ArrangeSheetReferences(*array->Tokens, sheetInfo);
}

void TFormulaRecord::MarkReferencedNames(TCoreDeletedRanges& deleted) {
  if (Tokens) TTokenManipulator::MarkReferencedNames(*Tokens, deleted);
  if (const TArrayRecord* array = ArrayRecord(); array && array->Tokens)
    TTokenManipulator::MarkReferencedNames(*array->Tokens, deleted);
}

void TFormulaRecord::RenameTable(const UString& oldName, const UString& newName) {
  if (Tokens) Tokens->RenameTable(oldName, newName);
  if (const TArrayRecord* array = ArrayRecord(); array && array->Tokens) array->Tokens->RenameTable(oldName, newName);
}

// Without bounds this returns false, so the tokens are adjusted and bounds collected on the first
// edit.
bool TFormulaRecord::BoundsSkipInsert(const TXlsCellRange& range, int32_t sheet, const TSheetInfo& sheetInfo,
                                      bool rows) const {
  return Bounds && Bounds->CannotReachInsert(range, sheet, sheetInfo.InsSheet, rows);
}

// The cell moves only when the edit is on its own sheet, and the column test uses oldRow because
// Row may already have moved. The tokens use the old position and refill fresh Bounds. The table
// shifts only on the same sheet, while the array is adjusted on any sheet.
void TFormulaRecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t sheet, const TSheetInfo& sheetInfo,
                                        int32_t colCount, int32_t rowCount) {
  const int32_t oldRow = Row, oldCol = Col;
  if (sheetInfo.InsSheet == sheet) {
    if (rowCount != 0 && range.HasCol(Col) && Row >= range.Top) MoveChecked(Row, rowCount * range.RowCount(), true);
    if (colCount != 0 && range.HasRow(oldRow) && Col >= range.Left)
      MoveChecked(Col, colCount * range.ColCount(), false);
  }
  if (Tokens && !BoundsSkipInsert(range, sheet, sheetInfo, rowCount != 0)) {
    if (!Bounds) Bounds = std::make_unique<TFormulaBounds>();
    *Bounds = TFormulaBounds();
    TTokenManipulator::ArrangeInsertRange(*Tokens, range, oldRow, Bounds.get(), false, sheetInfo, 0, 0, colCount,
                                          rowCount, oldCol);
  }
  if (TTableRecord* table = Table(); table && sheetInfo.InsSheet == sheet)
    table->ShiftForInsert(range, rowCount, colCount);
  if (TArrayRecord* array = ArrayRecord())
    array->ArrangeInsertRange(range, oldRow, sheetInfo, colCount, rowCount, oldRow, oldCol);
}

// The cell moves only when it lies in the source range on the edited sheet. The token adjustment
// is skipped only when the bounds show the references clear of both source and destination.
void TFormulaRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t sheet,
                                      const TSheetInfo& sheetInfo, int32_t newCol) {
  const int32_t oldRow = Row, oldCol = Col;
  if (sheetInfo.InsSheet == sheet && range.HasRowCol(Row, Col)) {
    MoveChecked(Row, newRow - range.Top, true);
    MoveChecked(Col, newCol - range.Left, false);
  }
  // Nothing referenced can move when the references lie clear of both the
  // source and the destination.
  const TXlsCellRange destination = range.Offset(newRow, newCol);
  if (Tokens && !(BoundsSkipInsert(range, sheet, sheetInfo, true) &&
                  BoundsSkipInsert(destination, sheet, sheetInfo, true))) {
    if (!Bounds) Bounds = std::make_unique<TFormulaBounds>();
    *Bounds = TFormulaBounds();
    TTokenManipulator::ArrangeMoveRange(*Tokens, range, oldRow, Bounds.get(), sheetInfo, newCol, newRow, oldCol);
  }
  if (TTableRecord* table = Table(); table && sheetInfo.InsSheet == sheet) table->ShiftForMove(range, newRow, newCol);
  if (TArrayRecord* array = ArrayRecord()) array->ArrangeMoveRange(range, newRow, sheetInfo, newCol, oldRow, oldCol);
}

// Shared formulas.

TSharedFormula::TSharedFormula() = default;
TSharedFormula::~TSharedFormula() = default;
TSharedFormula::TSharedFormula(TSharedFormula&&) noexcept = default;
TSharedFormula& TSharedFormula::operator=(TSharedFormula&&) noexcept = default;

// Looks a shared formula up by its anchor cell; null when no such formula has been read.
TSharedFormula* TShrFmlaRecordList::Find(int32_t row, int32_t col) {
  auto it = list_.find(Key(row, col));
  return it == list_.end() ? nullptr : &it->second;
}

// try_emplace keeps the first formula stored for an anchor; a later one with the same key is
// dropped.
void TShrFmlaRecordList::Add(TSharedFormula formula) {
  const int64_t key = Key(formula.Row, formula.Col);
  list_.try_emplace(key, std::move(formula));
}

// Reading.

std::unique_ptr<TFormulaRecord> TFormulaReadState::ReadFormula(const TBytes& body) {
  // A single Exp token naming a known shared formula is replaced by that formula's tokens,
  // converted for this cell. The raw pointer lets the records that follow attach to this cell
  // while the caller owns it.
  auto f = TFormulaRecord::Create(names_, cache_, body);
  int32_t r = 0, c = 0;
  if (f->GetExpReference(r, c))
    if (TSharedFormula* shared = shared_.Find(r, c)) f->SetTokens(*shared->Tokens, f->Row, true);
  last_ = f.get();
  return f;
}

// A record that follows a formula but arrives with no formula read before it is malformed input
// (message 4).
TFormulaRecord* TFormulaReadState::RequireLast() const {
  if (!last_) DzvRaiseXlsError(4);
  return last_;
}

// The shared formula takes its anchor from the last formula's Exp token. Its tokens start at byte
// 10, with their length at byte 8, and are parsed in shared mode. The anchor cell is converted at
// once; later cells get the tokens through Find in ReadFormula.
void TFormulaReadState::ReadSharedFormula(const TBytes& body) {
  TFormulaRecord* f = RequireLast();
  int32_t r = 0, c = 0;
  if (!f->GetExpReference(r, c)) DzvRaiseXlsError(4);
  if (body.size() < 10) DzvRaiseXlsError(4);
  const int32_t cce = U16(body, 8);
  if (10 + static_cast<size_t>(cce) > body.size()) DzvRaiseXlsError(4);
  TSharedFormula shared;
  shared.Row = r;
  shared.Col = c;
  bool agg = false, sub = false;
  shared.Tokens = TTokenManipulator::CreateTokensFromBiff8(names_, r, c, cache_, true, Span(body), 10, cce, agg, sub);
  f->SetTokens(*shared.Tokens, f->Row, true);
  shared_.Add(std::move(shared));
}

// Attaches the array to the last formula, replacing any array it already had.
void TFormulaReadState::ReadArray(const TBytes& body, int32_t id) {
  TFormulaRecord* f = RequireLast();
  f->SetArrayRecord(TArrayRecord::Create(names_, cache_, body, id));
}

// Attaches the data table to the last formula, replacing any table it already had.
void TFormulaReadState::ReadTable(const TBytes& body, int32_t id) {
  TFormulaRecord* f = RequireLast();
  f->SetTable(TTableRecord::Create(id, body));
}

// Gives the last formula its string result; Create left that result empty.
void TFormulaReadState::ReadString(TStringRecord& record) {
  TFormulaRecord* f = RequireLast();
  f->SetStringResult(record.GetText());
}

}  // namespace dzv
