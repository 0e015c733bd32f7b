/*
 * Implements the database functions. EvaluateDatabase reads the criteria, field and database
 * arguments, maps criteria headers onto database columns, and builds one list of criteria per
 * criteria row. A record is selected when every criteria of at least one row holds for it. Each
 * selected record's field value goes to the virtual Accumulate, which updates a TDbState and can
 * stop the walk with a result. Each token's Evaluate then turns that state into its answer.
 * Variance and standard deviation run EvaluateDatabase twice over the same arguments, first for
 * the mean and then for the squared deviations.
 */
#include "engine/functions/DatabaseFunctions.h"

#include <cmath>

#include "engine/core/CaseInsensitiveHashtable.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/Criteria.h"
#include "engine/functions/TokenMakers.h"

namespace dzv {
namespace {

// A database or criteria argument: one area of one sheet with a header and
// at least one row below it; anything else is #VALUE!.
bool TableArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, TAddress& first,
                   TAddress& last) {
  // Errors in the reference make the whole argument #VALUE!.
  const TFormulaValue reference = list.EvalRefArg(info, flags, state);
  if (reference.IsError()) return false;
  // Only a reference that yields a first and last address counts.
  if (ValueToAddressPair(reference, first, last, ErrValue) != kRangeArgOk) return false;
  // Both corners must lie in the same workbook and on the same sheet.
  if (first.Workbook != last.Workbook || first.Text != last.Text || first.Sheet != last.Sheet) return false;
  int32_t s1 = first.Sheet, s2 = last.Sheet;
  // Puts the corners in top-left and bottom-right order. Sheet numbers are only reordered in local
  // copies.
  OrderRange(s1, s2, first.Row, last.Row, first.Col, last.Col);
  // Requires a header and at least one row below it. Also requires a workbook that later code
  // dereferences as IFormulaWorkbook without checking again.
  return last.Row > first.Row && dynamic_cast<IFormulaWorkbook*>(first.Workbook) != nullptr;
}

// A header cell read for calculation and made a scalar.
TFormulaValue ReadScalar(IFormulaWorkbook& book, int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                         TCalcState& state) {
  const bool dates1904 = book.GetDates1904();
  const TCellValue cell = book.GetCellValueForCalc(sheet, row, col, flags, state, -1);
  // Header cells and record values are read through the same path, so text, numbers and dates
  // compare the same way in both.
  return PrepareForCompare(CellValueToCalcValue(cell, dates1904).ToFormulaValue(), dates1904);
}

// The criterion a criteria cell that names no field stands for: a formula
// evaluated per record, a constant TRUE (nothing), or a row that never holds.
std::shared_ptr<ICriteria> ComputedCriteria(IFormulaWorkbook& book, int32_t sheet, int32_t row, int32_t col,
                                            int32_t headerRow, bool& endRow, bool& none) {
  // Both out flags are reset for every cell. none means the cell adds no condition, and endRow
  // means its criteria row can never hold.
  endRow = none = false;
  int32_t format = 0;
  // Reads the stored cell rather than its calculated value, so a formula is seen as its formula
  // text.
  const TCellValue cell = book.GetCellValueOnSheet(sheet, row, col, format);
  if (cell.IsEmpty()) {
    none = true;
    return nullptr;
  }
  if (cell.IsFormula()) {
    plat::UString text = cell.GetAsFormula().Text;
    // The parser is given a formula text that starts with "=", whether or not the stored text had
    // one.
    if (text.empty() || text[0] != u'=') text = u"=" + text;
    try {
      TFormulaConvertTextToInternal parser(&book, text, sheet);
      parser.Parse();
      // Passing the database header row makes the formula's StartRow the first record. The
      // criteria cell is the formula's own position.
      return CreateFormulaCriteria(parser.TakeParsedTokens(), &book, sheet, headerRow, TRowAndCols{row, col, 0, 0});
    } catch (const plat::Exception&) {
      // A formula that fails to parse makes its criteria row select nothing.
      endRow = true;
      return CreateFalseCriteria();
    }
  }
  bool flag = false;
  // A constant that converts to TRUE adds no condition. Any other constant makes the row select
  // nothing.
  if (TryValueToBoolean(CellValueToCalcValue(cell, book.GetDates1904()).ToFormulaValue(), flag) && flag) {
    none = true;
    return nullptr;
  }
  endRow = true;
  return CreateFalseCriteria();
}

}  // namespace

TFormulaValue TDatabaseBaseToken::EvaluateDatabase(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                                   TCalcState& state, TDbState& db) const {
  // The token list yields arguments last first. Any arguments after the third are skipped, then
  // the criteria, field and database are read in that order.
  for (int32_t i = 3; i < ArgCount; ++i) list.SkipArg();
  TAddress critFirst, critLast;
  if (!TableArgument(list, info, flags, state, critFirst, critLast)) {
    // The field and database arguments are still consumed, so the list ends past this function.
    list.SkipArg();
    list.SkipArg();
    return Error(ErrValue);
  }
  // The field may be an array; only its first element is used below.
  const TFormulaValue fieldArg = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
  if (fieldArg.IsError()) {
    list.SkipArg();
    return fieldArg;
  }
  TAddress dbFirst, dbLast;
  if (!TableArgument(list, info, flags, state, dbFirst, dbLast)) return Error(ErrValue);
  // Cannot be null, since TableArgument checked both workbooks.
  auto& book = *dynamic_cast<IFormulaWorkbook*>(dbFirst.Workbook);
  auto& critBook = *dynamic_cast<IFormulaWorkbook*>(critFirst.Workbook);
  // The database's date system is also used for criteria from another workbook.
  const bool dates1904 = book.GetDates1904();
  const int32_t sheet = dbFirst.Sheet;
  const int32_t columns = dbLast.Col - dbFirst.Col + 1;

  // The field: a header name (ignoring case) or a 1-based column number.
  const TFormulaValue field = FirstElement(fieldArg);
  int32_t fieldNumber = 0;
  if (field.IsString()) {
    const plat::UString name = field.GetAsString();
    // Header cells are read as text and compared ignoring case. The loop condition stops at the
    // first match, so the leftmost column of a repeated name wins.
    for (int32_t c = dbFirst.Col; c <= dbLast.Col && fieldNumber == 0; ++c)
      if (StrEquals(book.GetCellValueForCalc(sheet, dbFirst.Row, c, flags, state, -1).ToString(), name, 3))
        fieldNumber = c - dbFirst.Col + 1;
  } else {
    double n = 0;
    if (field.IsError()) return field;
    if (!TryValueToNumber(field, n, dates1904)) return Error(ErrValue);
    // Numbers are floored, so 2.9 selects column 2. Anything outside 1 to columns, like an unknown
    // name, ends as #VALUE!.
    n = std::floor(n);
    fieldNumber = n >= 1 && n <= columns ? static_cast<int32_t>(n) : 0;
  }
  if (fieldNumber < 1 || fieldNumber > columns) return Error(ErrValue);
  const int32_t fieldCol = dbFirst.Col + fieldNumber - 1;

  // The database's field names; the first column of a name wins.
  TCaseInsensitiveHashtableStrInt header;
  // Maps each field name to its absolute column. Blank header cells are skipped, and a repeated
  // name keeps its first column.
  for (int32_t c = dbFirst.Col; c <= dbLast.Col; ++c) {
    const TFormulaValue v = ReadScalar(book, sheet, dbFirst.Row, c, flags, state);
    if (v.GetValueKind() == TFormulaValueKind::Empty) continue;
    const plat::UString name = v.ToString();
    if (!name.empty() && !header.ContainsKey(name)) header.Add(name, c);
  }
  std::vector<int32_t> columnMap;
  // For each criteria column, this holds the database column it tests. The value is -1 when the
  // criteria header is blank or names no field, and such columns hold computed criteria.
  for (int32_t c = critFirst.Col; c <= critLast.Col; ++c) {
    const TFormulaValue v = ReadScalar(critBook, critFirst.Sheet, critFirst.Row, c, flags, state);
    int32_t dbCol = -1;
    if (v.GetValueKind() != TFormulaValueKind::Empty && !header.TryGetValue(v.ToString(), dbCol)) dbCol = -1;
    columnMap.push_back(dbCol);
  }

  // One row of criteria objects per criteria row.
  for (int32_t r = critFirst.Row + 1; r <= critLast.Row; ++r) {
    // A row is added even when all of its cells turn out blank. Such an empty row matches every
    // record, because the all flag below stays true.
    std::vector<std::shared_ptr<ICriteria>>& row = db.Criteria.emplace_back();
    for (int32_t c = critFirst.Col; c <= critLast.Col; ++c) {
      const int32_t dbCol = columnMap[static_cast<size_t>(c - critFirst.Col)];
      if (dbCol >= 0) {
        const TFormulaValue v = ReadScalar(critBook, critFirst.Sheet, r, c, flags, state);
        // Blank cells under a field add nothing. Wildcards are allowed, and dbCol is the absolute
        // column that TValueCriteria::Matches reads.
        if (v.GetValueKind() != TFormulaValueKind::Empty) row.push_back(CreateValueCriteria(v, dbCol, true, dates1904));
        continue;
      }
      bool endRow = false, none = false;
      auto computed = ComputedCriteria(critBook, critFirst.Sheet, r, c, dbFirst.Row, endRow, none);
      if (none) continue;
      if (endRow) {
        // Replaces whatever the row had gathered with the single criteria that never holds, and
        // reads no further cells of that row.
        row.assign(1, computed);
        break;
      }
      row.push_back(std::move(computed));
    }
  }

  // The records, down to the database's last row within the used rows.
  const int32_t lastRow = std::min(dbLast.Row, std::max(book.GetRowCountOnSheet(sheet), dbFirst.Row));
  for (int32_t record = dbFirst.Row + 1; record <= lastRow; ++record) {
    bool selected = false;
    for (const auto& row : db.Criteria) {
      bool all = true;
      for (const auto& criteria : row)
        if (!criteria->Matches(book, state, record, sheet, flags)) {
          all = false;
          break;
        }
      if (all) {
        // Rows are combined with OR, and the first row that fully holds selects the record.
        selected = true;
        break;
      }
    }
    if (!selected) continue;
    TFormulaValue stop;
    Accumulate(ReadScalar(book, sheet, record, fieldCol, flags, state), db, stop);
    // Accumulate sets stop to end the walk at once with that value, such as a field error or
    // DGET's second match.
    if (!stop.IsEmpty()) return stop;
    // An aborted calculation ends as #N/A.
    if (state.Abort) return Error(ErrNA);
  }
  // An empty value tells the caller the walk finished, so it builds its result from the state.
  return TFormulaValue();
}

// --- the accumulators ---------------------------------------------------------------------

TFormulaValue TDCountToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  return r.IsEmpty() ? TFormulaValue::FromInteger(db.Count) : r;
}
void TDCountToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue&) const {
  // Only numbers and dates are counted. DCOUNTA below counts every non-empty value, text and
  // errors included.
  if (IsNumberOrDate(value)) ++db.Count;
}

TFormulaValue TDCountAToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  return r.IsEmpty() ? TFormulaValue::FromInteger(db.Count) : r;
}
void TDCountAToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue&) const {
  if (value.GetValueKind() != TFormulaValueKind::Empty) ++db.Count;
}

TFormulaValue TDSumToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  return r.IsEmpty() ? FiniteResult(TFormulaValue::FromDouble(db.Value)) : r;
}
void TDSumToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  // The first error in a selected field ends DSUM with that error. Text and booleans are ignored.
  if (value.IsError()) stop = value;
  else if (IsNumberOrDate(value)) db.Value += NumberOf(value);
}

TFormulaValue TDAverageToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  if (!r.IsEmpty()) return r;
  // No numbers among the selected records gives #DIV/0! rather than 0.
  if (db.Count == 0) return Error(ErrDiv0);
  return FiniteResult(TFormulaValue::FromDouble(db.Value / db.Count));
}
void TDAverageToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  if (value.IsError()) {
    stop = value;
  } else if (IsNumberOrDate(value)) {
    ++db.Count;
    db.Value += NumberOf(value);
  }
}

TFormulaValue TDMinToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  return r.IsEmpty() ? TFormulaValue::FromDouble(db.Value) : r;
}
void TDMinToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  if (value.IsError()) {
    stop = value;
  } else if (IsNumberOrDate(value) && (db.First || NumberOf(value) < db.Value)) {
    db.Value = NumberOf(value);
    db.First = false;
  }
}

TFormulaValue TDMaxToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  return r.IsEmpty() ? TFormulaValue::FromDouble(db.Value) : r;
}
void TDMaxToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  if (value.IsError()) {
    stop = value;
  } else if (IsNumberOrDate(value) && (db.First || NumberOf(value) > db.Value)) {
    db.Value = NumberOf(value);
    db.First = false;
  }
}

TFormulaValue TDProductToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate*) const {
  TDbState db;
  // The product starts from 1 so that the first multiplication keeps its factor.
  db.Value = 1;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  if (!r.IsEmpty()) return r;
  // First stays as initialised until a number is multiplied in. While it is still set, the result
  // is 0 rather than the starting 1.
  return db.First ? TFormulaValue::FromDouble(0) : FiniteResult(TFormulaValue::FromDouble(db.Value));
}
void TDProductToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  if (value.IsError()) {
    stop = value;
  } else if (IsNumberOrDate(value)) {
    db.Value *= NumberOf(value);
    db.First = false;
  }
}

TFormulaValue TDGetToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate*) const {
  TDbState db;
  const TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  if (!r.IsEmpty()) return r;
  // Exactly one selected record gives its value, whatever its kind. No selected record gives
  // #VALUE!.
  return db.Count == 1 ? db.Found : Error(ErrValue);
}
void TDGetToken::Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const {
  if (db.Count > 0) {
    // A second selected record stops the walk with #NUM!.
    stop = Error(ErrNum);
    return;
  }
  ++db.Count;
  db.Found = value;
}

TFormulaValue TDVarStDevToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state, const TBaseAggregate*) const {
  // The position is saved so that the second pass can read the same arguments again.
  const int32_t position = list.Position();
  TDbStDevState db;
  TFormulaValue r = EvaluateDatabase(list, info, flags, state, db);
  if (!r.IsEmpty()) return r;
  // SampleOffset 1 divides by n-1 and SampleOffset 0 by n. A single value with offset 1 therefore
  // gives #DIV/0!.
  if (db.Count - SampleOffset <= 0) return Error(ErrDiv0);
  db.Mean = db.Value / db.Count;
  db.SumOfSquares = 0;
  db.FirstPass = false;
  // Cleared because EvaluateDatabase appends the criteria rows again on each pass.
  db.Criteria.clear();
  // The divisor comes from the first pass, since the second pass does not count. For selected
  // values 2, 4 and 6, the mean is 4 and the squares sum to 8. With offset 1 the variance is 8 / 2
  // = 4, and the standard deviation is 2.
  const int32_t counted = db.Count;
  list.SetPosition(position);
  r = EvaluateDatabase(list, info, flags, state, db);
  if (!r.IsEmpty()) return r;
  return FiniteResult(TFormulaValue::FromDouble(db.SumOfSquares / (counted - SampleOffset)));
}

void TDVarStDevToken::Accumulate(const TFormulaValue& value, TDbState& state, TFormulaValue& stop) const {
  // Valid only because Evaluate passes a TDbStDevState into EvaluateDatabase.
  auto& db = static_cast<TDbStDevState&>(state);
  if (value.IsError()) {
    stop = value;
    return;
  }
  if (!IsNumberOrDate(value)) return;
  const double x = NumberOf(value);
  if (db.FirstPass) {
    ++db.Count;
    db.Value += x;
  } else {
    // Squared deviations use the mean from the first pass. Errors end either pass at once.
    db.SumOfSquares += (x - db.Mean) * (x - db.Mean);
  }
}

TFormulaValue TDStDevToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state, const TBaseAggregate* aggregate) const {
  const TFormulaValue r = TDVarStDevToken::Evaluate(list, info, flags, state, aggregate);
  // Takes the square root of the variance, while errors pass through unchanged.
  return r.IsNumber() ? TFormulaValue::FromDouble(std::sqrt(r.GetAsNumber())) : r;
}

// --- copies and registration ----------------------------------------------------------------------

TTokenPtr TDCountToken::CreateCopy() const { return CopyOfToken<TDCountToken>(*this); }
TTokenPtr TDCountAToken::CreateCopy() const { return CopyOfToken<TDCountAToken>(*this); }
TTokenPtr TDSumToken::CreateCopy() const { return CopyOfToken<TDSumToken>(*this); }
TTokenPtr TDAverageToken::CreateCopy() const { return CopyOfToken<TDAverageToken>(*this); }
TTokenPtr TDMinToken::CreateCopy() const { return CopyOfToken<TDMinToken>(*this); }
TTokenPtr TDMaxToken::CreateCopy() const { return CopyOfToken<TDMaxToken>(*this); }
TTokenPtr TDProductToken::CreateCopy() const { return CopyOfToken<TDProductToken>(*this); }
TTokenPtr TDGetToken::CreateCopy() const { return CopyOfToken<TDGetToken>(*this); }
TTokenPtr TDVarToken::CreateCopy() const {
  // Variance tokens are rebuilt through MakeToken so that their SampleOffset is carried into the
  // copy.
  return MakeToken<TDVarToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr), SampleOffset);
}
TTokenPtr TDStDevToken::CreateCopy() const {
  return MakeToken<TDStDevToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr), SampleOffset);
}

namespace {

// Lists every id registered below, so that unregistering removes all of them.
constexpr int32_t kDatabaseFunctionIds[] = {40, 41, 42, 43, 44, 45, 47, 189, 195, 196, 199, 235};

template <typename T>
TFunctionTokenMaker VarianceMaker(int32_t sampleOffset) {
  // The offset is captured by value, so the same token class can serve two ids that differ only in
  // SampleOffset.
  return [sampleOffset](int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<T>(argCount, tokenId, source, sampleOffset);
  };
}

}  // namespace

void functions::RegisterDatabaseTokens() {
  RegisterFunctionTokenMaker(40, TokenMakerOf<TDCountToken>());
  RegisterFunctionTokenMaker(41, TokenMakerOf<TDSumToken>());
  RegisterFunctionTokenMaker(42, TokenMakerOf<TDAverageToken>());
  RegisterFunctionTokenMaker(43, TokenMakerOf<TDMinToken>());
  RegisterFunctionTokenMaker(44, TokenMakerOf<TDMaxToken>());
  // The same class is registered under two ids, once with offset 1 and once with offset 0. The
  // variance registrations follow the same pattern.
  RegisterFunctionTokenMaker(45, VarianceMaker<TDStDevToken>(1));
  RegisterFunctionTokenMaker(47, VarianceMaker<TDVarToken>(1));
  RegisterFunctionTokenMaker(189, TokenMakerOf<TDProductToken>());
  RegisterFunctionTokenMaker(195, VarianceMaker<TDStDevToken>(0));
  RegisterFunctionTokenMaker(196, VarianceMaker<TDVarToken>(0));
  RegisterFunctionTokenMaker(199, TokenMakerOf<TDCountAToken>());
  RegisterFunctionTokenMaker(235, TokenMakerOf<TDGetToken>());
}

void functions::UnregisterDatabaseTokens() {
  // Walks the shared id list instead of repeating each registration.
  for (const int32_t id : kDatabaseFunctionIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
