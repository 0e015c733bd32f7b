/*
 * Evaluates the conditional aggregates that test cells against criteria: the one-criteria tokens
 * derived from TRangeIfToken and the criteria-pair tokens derived from TRangeIfsToken. Both
 * Evaluate methods pull arguments from the token list starting with the last one, resolve ranges
 * to areas or to arrays of references, and then walk only the stored cells of each area. Each walk
 * feeds matches into a TAverageValue through the subclass's Accumulate hook and counts the cells
 * it visited. AddEmptyCells then accounts for the cells never visited, and Finish turns the
 * accumulator into the result. Array criteria or arrays of references make the call return one
 * result per array position.
 */
#include "engine/functions/ConditionalAggregates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/Criteria.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/TokenMakers.h"

namespace dzv {

// One area (its two corners, ordered) or an error code; 255 means no error.
struct TAddressOrError {
  // Kept ordered by FromArea; Error defaults to ErrNA, so a default-built value carries no area.
  TAddress First, Last;
  int32_t Error = ErrNA;
  bool HasArea() const { return Error == 255; }
  // Meaningful only when HasArea is true; rows 3 to 5 give a height of 3.
  int32_t Height() const { return Last.Row - First.Row + 1; }
  int32_t Width() const { return Last.Col - First.Col + 1; }
  static TAddressOrError FromArea(TAddress first, TAddress last) {
    int32_t s1 = first.Sheet, s2 = last.Sheet;
    // Rows and columns of the two corners come out ordered, so an area given as B5:A2 is stored as
    // A2:B5.
    OrderRange(s1, s2, first.Row, last.Row, first.Col, last.Col);
    return TAddressOrError{first, last, 255};
  }
  static TAddressOrError FromError(int32_t code) { return TAddressOrError{TAddress(), TAddress(), code}; }
};

// Areas by result position; a dimension of 1 is read at 0, a position
// outside reads as #N/A.
struct TAddressOrErrorMatrix {
  std::vector<std::vector<TAddressOrError>> Items;
  // Cols reads the first row, so all rows are taken to be the same length.
  int32_t Rows() const { return static_cast<int32_t>(Items.size()); }
  int32_t Cols() const { return Items.empty() ? 0 : static_cast<int32_t>(Items[0].size()); }
  // Broadcasting example: in a 1×3 matrix, At(2, 1) reads row 0, column 1; in a 2×3 matrix the
  // same call is outside and gives #N/A.
  TAddressOrError At(int32_t row, int32_t col) const {
    if (Rows() == 1) row = 0;
    if (Cols() == 1) col = 0;
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return TAddressOrError::FromError(ErrNA);
    return Items[static_cast<size_t>(row)][static_cast<size_t>(col)];
  }
  // Scans in row-major order and returns the first element that holds an area; this sets the shape
  // used by every pair.
  TAddressOrError FirstUsable() const {
    for (const auto& row : Items)
      for (const auto& e : row)
        if (e.HasArea()) return e;
    return TAddressOrError::FromError(ErrNA);
  }
  static TAddressOrErrorMatrix Single(const TAddressOrError& e) { return TAddressOrErrorMatrix{{{e}}}; }
};

// One criteria and range pair; each member is 1×1 unless its argument was an array, and both
// broadcast over the result positions independently.
struct TCriteriaAndAddress {
  std::vector<std::vector<std::shared_ptr<IValueCriteria>>> Criteria;
  TAddressOrErrorMatrix Areas;
  // The criteria at a result position with broadcasting; null outside.
  const IValueCriteria* CriteriaAt(int32_t row, int32_t col) const {
    const int32_t rows = static_cast<int32_t>(Criteria.size());
    const int32_t cols = rows == 0 ? 0 : static_cast<int32_t>(Criteria[0].size());
    if (rows == 1) row = 0;
    if (cols == 1) col = 0;
    if (row < 0 || row >= rows || col < 0 || col >= cols) return nullptr;
    return Criteria[static_cast<size_t>(row)][static_cast<size_t>(col)].get();
  }
};

// Pairs follow reading order, so Pairs[0] is the last pair in the formula. FirstAddress is the
// first usable area found, and its size bounds every walk.
struct TCriteriaAndAddressList {
  std::vector<TCriteriaAndAddress> Pairs;
  TAddressOrError FirstAddress = TAddressOrError::FromError(ErrNA);
};

namespace {

// The list holds corners two at a time, so a union of two areas has four entries and fails here,
// as does an area spanning sheets.
bool OneAreaOnOneSheet(const std::vector<TAddress>& addresses) {
  return addresses.size() == 2 && PairCount(addresses) == 1 && !PairsSpanSheets(addresses);
}

// The value a cell is tested as: formulas by their result, dates as serials.
TFormulaValue TestValue(const TCellValue& cell, bool dates1904) {
  return PrepareForCompare(CellValueToCalcValue(cell, dates1904).ToFormulaValue(), dates1904);
}

// A range argument: addresses, or (where allowed) an array.
int32_t RangeArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                      bool allowArray, TFormulaValueArray2& array, std::vector<TAddress>& addresses) {
  // Fills either array, when an array of references is allowed and given, or addresses; the
  // returned code is kRangeArgOk on success.
  TRangeArgOptions options;
  options.AllowArray = allowArray;
  bool isValue = false;
  return EvalRangeArg(list, info, flags, state, info.Dates1904(), options, isValue, array, addresses);
}

// The criteria argument; an error value stays the criteria (it finds cells
// holding that error). False when the argument cannot be skipped.
bool CriteriaArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                      TFormulaValue& criteria) {
  // On an error the list is rewound and the argument skipped as a whole, so the list ends just
  // past it whatever EvalArg left. The error value itself stays in criteria.
  const int32_t position = list.Position();
  criteria = list.EvalArg(info, flags, state);
  if (!criteria.IsError()) return true;
  list.SetPosition(position);
  return list.SkipArg();
}

// The area of an element of an array of references.
TAddressOrError AreaOfElement(const TSingleFormulaValue& e) {
  // An error element keeps its code; anything that is not exactly one area throws rather than
  // returning an error.
  if (e.IsError()) return TAddressOrError::FromError(e.GetAsError());
  std::vector<TAddress> addresses;
  if (ValueToAddressList(TFormulaValue::FromSingleValue(e), addresses, ErrValue) != kRangeArgOk ||
      addresses.size() != 2)
    throw EDudoZovException(u"The element is no reference");
  return TAddressOrError::FromArea(addresses[0], addresses[1]);
}

struct TWalkTarget {
  IFormulaWorkbook* Book;
  int32_t Sheet;
};

}  // namespace

// --- one criteria ----------------------------------------------------------------------

namespace {

// The accumulation of one criteria over one area; the sum area is the one
// of the same shape at sumFirst.
TFormulaValue EvaluateCriteriaOnRange(const TRangeIfToken& token, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, TAddress first, TAddress last, const TAddress& sumFirst,
                                      const TFormulaValue& criteriaValue) {
  // The area walked is first..last with rows and columns ordered; only stored cells are visited,
  // and visited counts them so AddEmptyCells can add the rest.
  int32_t s1 = first.Sheet, s2 = last.Sheet;
  OrderRange(s1, s2, first.Row, last.Row, first.Col, last.Col);
  const bool dates1904 = info.Dates1904();
  TAverageValue acc;
  int64_t visited = 0;
  const auto criteria = CreateValueCriteria(criteriaValue, -1, true, dates1904);
  // Only the top-left corners are compared: when they coincide, each sum cell is the criteria cell
  // itself, so its already read value is reused.
  const bool separateSum = sumFirst.Workbook != first.Workbook || sumFirst.Sheet != first.Sheet ||
                           sumFirst.Row != first.Row || sumFirst.Col != first.Col;
  IFormulaWorkbook& book = BookOf(first, info);
  IFormulaWorkbook& sumBook = BookOf(sumFirst, info);
  const int32_t sheet = first.Sheet;
  const int32_t rowCount = book.GetRowCountOnSheet(sheet);
  // Needed only for a separate sum area: an empty criteria cell that matches must still add the
  // stored sum cell beside it.
  const bool emptyMatches = separateSum && criteria->MatchesValue(TFormulaValue());
  const int32_t width = last.Col - first.Col + 1;

  // kind 1 marks a number, so text, logical and empty sum cells reach Accumulate with isNumber
  // false.
  auto addSumCell = [&](int32_t row, int32_t col) {
    int32_t kind = 0, error = 255;
    const double n = sumBook.GetCellNumberForCalc(sumFirst.Sheet, row, col, flags, state, kind, error);
    if (!state.Abort) token.Accumulate(kind == 1, acc, n);
  };

  // Rows past the sheet's row count hold no stored cells, so the walk ends there; those rows count
  // as unvisited.
  for (int32_t r = first.Row; r <= last.Row && r <= rowCount && !state.Abort; ++r) {
    // Walks the row's stored cells from right to left, starting at the index found for last.Col,
    // and stops at the first column left of the area.
    for (int32_t k = book.GetColIndexInRow(sheet, r, last.Col); k >= 1; --k) {
      const int32_t c = book.GetColFromIndex(sheet, r, k);
      // Column 0 or columns right of the area are passed over rather than ending the walk.
      if (c == 0 || c > last.Col) continue;
      if (c < first.Col) break;
      ++visited;
      // The column index k is passed along with the address.
      const TCellValue cell = book.GetCellValueForCalc(sheet, r, c, flags, state, k);
      if (state.Abort) break;
      // The cell is tested as TestValue converts it, so a formula cell is matched by its result.
      if (!criteria->MatchesValue(TestValue(cell, dates1904))) continue;
      if (separateSum) {
        addSumCell(sumFirst.Row + r - first.Row, sumFirst.Col + c - first.Col);
      } else {
        int32_t kind = 0, error = 255;
        // Same-area case: the number comes from the cell already read, without a second lookup.
        const double n = CellValueToKindAndNumber(CellValueToCalcValue(cell, dates1904), dates1904, kind, error);
        token.Accumulate(kind == 1, acc, n);
      }
    }
    // The second pass runs only when empty criteria cells match and a separate sum area is used.
    if (!emptyMatches || state.Abort) continue;
    // Sum cells beside criteria cells that are not stored: empty matches.
    const int32_t sumRow = sumFirst.Row + r - first.Row;
    const int32_t sumLast = sumFirst.Col + width - 1;
    for (int32_t k = sumBook.GetColIndexInRow(sumFirst.Sheet, sumRow, sumLast); k >= 1 && !state.Abort; --k) {
      const int32_t c = sumBook.GetColFromIndex(sumFirst.Sheet, sumRow, k);
      if (c == 0 || c > sumLast) continue;
      if (c < sumFirst.Col) break;
      // The criteria cell in the same row at the same offset as this stored sum cell.
      const int32_t criteriaCol = first.Col + c - sumFirst.Col;
      const int32_t index = book.GetColIndexInRow(sheet, r, criteriaCol);
      // A stored criteria cell was already handled by the first pass, so it is not added twice.
      if (index >= 1 && book.GetColFromIndex(sheet, r, index) == criteriaCol) continue;
      // Counted as visited so that AddEmptyCells does not count this empty criteria cell again.
      ++visited;
      addSumCell(sumRow, c);
    }
  }
  // Example: a 10×2 criteria area with 6 visited cells leaves 20 − 6 = 14 cells for AddEmptyCells.
  const int64_t total = int64_t(last.Row - first.Row + 1) * int64_t(width);
  token.AddEmptyCells(acc, *criteria, total, visited);
  return token.Finish(acc);
}

// Both the range and the sum range must be one area on one sheet, else #VALUE!; only the sum
// area's ordered top-left corner is used, since its shape follows the range.
TFormulaValue EvaluateRangeIfForCriteria(const TRangeIfToken& token, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state, const std::vector<TAddress>& range,
                                         const TFormulaValue& criteria, const std::vector<TAddress>* sumRange) {
  if (!OneAreaOnOneSheet(range)) return Error(ErrValue);
  const std::vector<TAddress>& sum = sumRange ? *sumRange : range;
  if (!OneAreaOnOneSheet(sum)) return Error(ErrValue);
  TAddress sumFirst = sum[0], sumLast = sum[1];
  int32_t s1 = sumFirst.Sheet, s2 = sumLast.Sheet;
  OrderRange(s1, s2, sumFirst.Row, sumLast.Row, sumFirst.Col, sumLast.Col);
  const bool dates1904 = info.Dates1904();
  if (!criteria.IsArray())
    return EvaluateCriteriaOnRange(token, info, flags, state, range[0], range[1], sumFirst,
                                   PrepareForCompare(criteria, dates1904));
  // The result copies the criteria array's shape; criteria {">1", ">5"} gives a 1×2 array holding
  // the result of each criteria over the whole range.
  TFormulaValueArray2 result = FormulaArrayCopy(criteria.Array);
  for (auto& row : *result)
    for (auto& e : row) {
      const TFormulaValue one = TFormulaValue::FromSingleValue(PrepareSingleForCompare(e, dates1904));
      e = EvaluateCriteriaOnRange(token, info, flags, state, range[0], range[1], sumFirst, one).GetSingleValue();
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

std::vector<TAddress> AreaList(const TAddressOrError& area) { return {area.First, area.Last}; }

}  // namespace

// Empty cells add nothing to a sum or an average, so the base adds nothing; TCountIfToken
// overrides this.
void TRangeIfToken::AddEmptyCells(TAverageValue&, const IValueCriteria&, int64_t, int64_t) const {}

TFormulaValue TRangeIfToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  TInsideRangeFunction inside(state);
  TFormulaValueArray2 sumArray;
  std::vector<TAddress> sumAreas;
  // With three or more arguments the third is the sum range, and it comes off the list first.
  const bool hasSum = ArgCount > 2;
  if (hasSum) {
    // Arguments beyond the third come first from the list and are passed over; with four arguments
    // one is skipped.
    for (int32_t i = 3; i < ArgCount; ++i) list.SkipArg();
    // Arrays of references are accepted only inside an array formula.
    const int32_t code = RangeArgument(list, info, flags, state, info.IsArrayFormula, sumArray, sumAreas);
    if (code != kRangeArgOk) {
      // The criteria and range arguments are still unread, so both are skipped before the error is
      // returned.
      list.SkipArg();
      list.SkipArg();
      return Error(code);
    }
  }
  TFormulaValue criteria;
  // #N/A only when the criteria argument could not be skipped; an error criteria value otherwise
  // stays in use.
  if (!CriteriaArgument(list, info, flags, state, criteria)) return Error(ErrNA);
  TFormulaValueArray2 rangeArray;
  std::vector<TAddress> rangeAreas;
  const int32_t code = RangeArgument(list, info, flags, state, info.IsArrayFormula, rangeArray, rangeAreas);
  if (code != kRangeArgOk) return Error(code);

  // No arrays of references: the plain areas are evaluated once, with broadcasting only over an
  // array criteria.
  if (!rangeArray && !sumArray)
    return EvaluateRangeIfForCriteria(*this, info, flags, state, rangeAreas, criteria, hasSum ? &sumAreas : nullptr);

  // Arrays of references: one result per element.
  auto rowsOf = [](const TFormulaValueArray2& a) { return static_cast<int32_t>(a->size()); };
  auto colsOf = [](const TFormulaValueArray2& a) { return a->empty() ? 0 : static_cast<int32_t>((*a)[0].size()); };
  // With both arrays present the result takes the smaller row and column counts of the two, so no
  // position reads past either.
  int32_t rows = rangeArray ? rowsOf(rangeArray) : rowsOf(sumArray);
  int32_t cols = rangeArray ? colsOf(rangeArray) : colsOf(sumArray);
  if (rangeArray && sumArray) {
    rows = std::min(rows, rowsOf(sumArray));
    cols = std::min(cols, colsOf(sumArray));
  }
  const TFormulaValueArray2 criteriaArray = criteria.IsArray() ? criteria.Array : nullptr;
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      auto& out = (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)];
      // Arguments that are not arrays keep their plain areas at every position.
      std::vector<TAddress> range = rangeAreas, sum = sumAreas;
      if (rangeArray) {
        const TSingleFormulaValue e = (*rangeArray)[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const TAddressOrError a = AreaOfElement(e);
        // An element without an area puts its error at this position and the rest of the call goes
        // on.
        if (!a.HasArea()) {
          out = TSingleFormulaValue::FromError(a.Error);
          continue;
        }
        range = AreaList(a);
      }
      if (sumArray) {
        const TAddressOrError a = AreaOfElement((*sumArray)[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        if (!a.HasArea()) {
          out = TSingleFormulaValue::FromError(a.Error);
          continue;
        }
        sum = AreaList(a);
      }
      TFormulaValue one = criteria;
      if (criteriaArray) {
        const int32_t cr = rowsOf(criteriaArray), cc = colsOf(criteriaArray);
        int32_t i = r, j = c;
        // A 1×1 criteria array applies everywhere. When the result is a single row and the
        // criteria a column, or the reverse, indices swap: result position (0, 2) takes criteria
        // element (2, 0).
        if (cr == 1 && cc == 1) {
          i = j = 0;
        } else if ((rows == 1 && cc == 1) || (cols == 1 && cr == 1)) {
          i = c;
          j = r;
        }
        // A position outside the criteria array uses the criteria FALSE.
        one = i < cr && j < cc
                  ? TFormulaValue::FromSingleValue((*criteriaArray)[static_cast<size_t>(i)][static_cast<size_t>(j)])
                  : TFormulaValue::FromBoolean(false);
      }
      out = EvaluateRangeIfForCriteria(*this, info, flags, state, range, one, hasSum ? &sum : nullptr)
                .GetSingleValue();
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

// --- criteria pairs ----------------------------------------------------------------------

namespace {

// Every criteria of the pairs holds for the value at the result position.
bool AllCriteriaMatch(const TCriteriaAndAddressList& list, const TFormulaValue& value, int32_t col, int32_t row) {
  // Each pair is looked up through CriteriaAt with broadcasting; a pair without criteria at this
  // position makes the whole test fail.
  for (const TCriteriaAndAddress& pair : list.Pairs) {
    const IValueCriteria* criteria = pair.CriteriaAt(row, col);
    if (!criteria || !criteria->MatchesValue(value)) return false;
  }
  return true;
}

// The row of the area at offset i has stored cells at or after column offset j.
bool RowHasCellsFrom(const TAddressOrError& area, int32_t i, int32_t j, TWorkbookInfo& info) {
  // The index returned for a column past the sheet's last one, less one, is the row's last stored
  // cell. Example: an area starting at column 2 with j = 1 and a last stored column of 5 gives
  // true.
  IFormulaWorkbook& book = BookOf(area.First, info);
  const int32_t row = area.First.Row + i;
  const int32_t next = book.GetColIndexInRow(area.First.Sheet, row, DzvConsts::MaxColumnCount() + 1);
  // An index of 1 or less means the row has no stored cells.
  if (next <= 1) return false;
  return book.GetColFromIndex(area.First.Sheet, row, next - 1) >= area.First.Col + j;
}

// The height of each area that the sheet's used rows allow; the largest.
int32_t GetMaxUsedRows(const TCriteriaAndAddressList& list, TWorkbookInfo& info) {
  // Example: an area starting at row 3 on a sheet with 10 used rows gives 8. The result bounds how
  // many rows a criteria-pair walk reads.
  int32_t most = 0;
  for (const TCriteriaAndAddress& pair : list.Pairs)
    for (const auto& row : pair.Areas.Items)
      for (const TAddressOrError& e : row)
        if (e.HasArea())
          most = std::max(most, BookOf(e.First, info).GetRowCountOnSheet(e.First.Sheet) - e.First.Row + 1);
  return most;
}

// Checks an area against the first pair's: an error carried by either, or #VALUE! for another shape.
int32_t CheckSameShape(const TAddressOrError& a, const TAddressOrError& b) {
  if (!a.HasArea()) return a.Error;
  if (!b.HasArea()) return b.Error;
  return a.Height() != b.Height() || a.Width() != b.Width() ? ErrValue : 255;
}

// An array with more than one row or column switches on array mode and shrinks rows or cols to its
// size, so the result never outgrows any array of references.
TAddressOrErrorMatrix AddressMatrixFromArray(const TFormulaValueArray2& array, bool& arrayMode, int32_t& rows,
                                             int32_t& cols) {
  TAddressOrErrorMatrix m;
  for (const auto& row : *array) {
    m.Items.emplace_back();
    for (const auto& e : row) m.Items.back().push_back(AreaOfElement(e));
  }
  if (m.Rows() > 1) {
    arrayMode = true;
    rows = std::min(rows, m.Rows());
  }
  if (m.Cols() > 1) {
    arrayMode = true;
    cols = std::min(cols, m.Cols());
  }
  return m;
}

// Areas whose shape differs from the first usable area become #VALUE!; with no first area, every
// area takes its error.
void MarkShapeMismatches(TAddressOrErrorMatrix& m, const TAddressOrError& first) {
  for (auto& row : m.Items)
    for (auto& e : row)
      if (e.HasArea() && (!first.HasArea() || CheckSameShape(e, first) != 255))
        e = TAddressOrError::FromError(first.HasArea() ? ErrValue : first.Error);
}

}  // namespace

void TRangeIfsToken::AddEmptyCells(TAverageValue&, int32_t, const TCriteriaAndAddressList&, int32_t, int64_t,
                                   int64_t) const {}

// Arguments are pairs of criteria and range, plus ValueRangeCount value ranges read last, since
// they stand first in the formula.
TFormulaValue TRangeIfsToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate*) const {
  TInsideRangeFunction inside(state);
  const int32_t pairArgs = ArgCount - ValueRangeCount;
  // An odd or empty pair count skips every argument and returns #N/A.
  if (pairArgs <= 0 || pairArgs % 2 != 0) {
    for (int32_t i = 0; i < ArgCount; ++i) list.SkipArg();
    return Error(ErrNA);
  }
  const int32_t pairCount = pairArgs / 2;
  const bool dates1904 = info.Dates1904();
  TCriteriaAndAddressList pairs;
  pairs.Pairs.resize(static_cast<size_t>(pairCount));
  bool arrayMode = false;
  // The result size starts from the array formula's size, at least 1×1, and can only shrink as
  // arrays of references are read.
  int32_t rows = std::max(info.IsArrayFormula ? info.ArrayRows : 1, 1);
  int32_t cols = std::max(info.IsArrayFormula ? info.ArrayCols : 1, 1);
  // The largest criteria array size, used for the result only when no array of references sets
  // array mode.
  int32_t criteriaRows = 1, criteriaCols = 1;
  // Skips what is left of the arguments so that the list stands before the first.
  auto fail = [&](int32_t argsLeft, int32_t code) {
    for (int32_t i = 0; i < argsLeft; ++i) list.SkipArg();
    return Error(code);
  };

  // Only the first usable area found sets FirstAddress; later calls keep it.
  auto storeMatrix = [&](TAddressOrErrorMatrix& m) {
    if (!pairs.FirstAddress.HasArea()) pairs.FirstAddress = m.FirstUsable();
  };

  for (int32_t k = 0; k < pairCount; ++k) {
    TCriteriaAndAddress& pair = pairs.Pairs[static_cast<size_t>(k)];
    // The arguments still unread after this pair. Example: five arguments with one value range, at
    // k = 0, leave 5 − 2 = 3.
    const int32_t argsLeft = ArgCount - 2 * k - 2;
    TFormulaValue criteria;
    if (!CriteriaArgument(list, info, flags, state, criteria)) return Error(ErrNA);
    if (criteria.IsArray()) {
      for (const auto& row : *criteria.Array) {
        pair.Criteria.emplace_back();
        for (const auto& e : row)
          pair.Criteria.back().push_back(CreateValueCriteria(
              TFormulaValue::FromSingleValue(PrepareSingleForCompare(e, dates1904)), -1, true, dates1904));
      }
      criteriaRows = std::max(criteriaRows, static_cast<int32_t>(pair.Criteria.size()));
      criteriaCols = std::max(criteriaCols, static_cast<int32_t>(pair.Criteria[0].size()));
    } else {
      pair.Criteria = {{CreateValueCriteria(PrepareForCompare(criteria, dates1904), -1, true, dates1904)}};
    }
    TFormulaValueArray2 array;
    std::vector<TAddress> addresses;
    // Pair ranges always accept arrays of references, unlike the value range, which needs an array
    // formula.
    const int32_t code = RangeArgument(list, info, flags, state, true, array, addresses);
    if (code != kRangeArgOk) return fail(argsLeft, code);
    if (!array) {
      if (!OneAreaOnOneSheet(addresses)) return fail(argsLeft, ErrValue);
      pair.Areas = TAddressOrErrorMatrix::Single(TAddressOrError::FromArea(addresses[0], addresses[1]));
      // Plain areas after the first pair must have the first pair's shape; a mismatch ends the
      // call with #VALUE!.
      if (k > 0) {
        const int32_t check = CheckSameShape(pair.Areas.At(0, 0), pairs.Pairs[0].Areas.At(0, 0));
        if (check != 255) return fail(argsLeft, check);
      }
      storeMatrix(pair.Areas);
    } else {
      pair.Areas = AddressMatrixFromArray(array, arrayMode, rows, cols);
      storeMatrix(pair.Areas);
      // Unlike plain areas, mismatched elements of an array become errors at their own positions,
      // and the call goes on.
      MarkShapeMismatches(pair.Areas, pairs.FirstAddress);
    }
  }

  TAddressOrErrorMatrix values;
  // Without a value range, the first pair's areas give the positions to walk; nothing is read from
  // them since n stays 0.
  if (ValueRangeCount == 0) {
    values = pairs.Pairs[0].Areas;
  } else {
    TFormulaValueArray2 array;
    std::vector<TAddress> addresses;
    const int32_t code = RangeArgument(list, info, flags, state, info.IsArrayFormula, array, addresses);
    if (code != kRangeArgOk) return Error(code);
    if (!array) {
      if (!OneAreaOnOneSheet(addresses)) return Error(ErrValue);
      values = TAddressOrErrorMatrix::Single(TAddressOrError::FromArea(addresses[0], addresses[1]));
      const int32_t check = CheckSameShape(values.At(0, 0), pairs.Pairs[0].Areas.At(0, 0));
      if (check != 255) return Error(check);
    } else {
      values = AddressMatrixFromArray(array, arrayMode, rows, cols);
      MarkShapeMismatches(values, pairs.FirstAddress);
    }
  }
  // Outside array mode the criteria arrays set the result size; in array mode the reference arrays
  // and the array formula size set it.
  if (!arrayMode) {
    rows = criteriaRows;
    cols = criteriaCols;
  }

  // Walks the positions of FirstAddress, tests every pair's cell at the same offset, and
  // accumulates the value cell where all criteria match.
  auto one = [&](int32_t r, int32_t c) -> TFormulaValue {
    TAverageValue acc;
    int64_t visited = 0;
    const TAddressOrError& first = pairs.FirstAddress;
    const TAddressOrError valueArea = values.At(r, c);
    const int32_t maxRows = GetMaxUsedRows(pairs, info);
    // Rows below every sheet's used rows hold nothing stored, so they are left to AddEmptyCells
    // through the unvisited count.
    const int32_t height = std::min(first.Height(), maxRows), width = first.Width();
    IFormulaWorkbook& valueBook = BookOf(valueArea.First, info);
    // Each pair's area, workbook and criteria at this result position; a
    // pair without an area or criteria there matches nothing.
    struct TPairAt {
      TAddressOrError Area;
      IFormulaWorkbook* Book;
      const IValueCriteria* Criteria;
    };
    std::vector<TPairAt> at;
    bool usable = true;
    for (const TCriteriaAndAddress& pair : pairs.Pairs) {
      const TAddressOrError area = pair.Areas.At(r, c);
      const IValueCriteria* criteria = pair.CriteriaAt(r, c);
      // A pair without an area or criteria here makes every cell fail to match, but cells are
      // still visited and counted.
      usable = usable && area.HasArea() && criteria;
      at.push_back(TPairAt{area, area.HasArea() ? &BookOf(area.First, info) : nullptr, criteria});
    }
    for (int32_t i = 0; i < height && !state.Abort; ++i)
      for (int32_t j = 0; j < width; ++j) {
        // Whether the row goes on after this column matters only to areas
        // of several columns.
        bool more = width == 1 || RowHasCellsFrom(valueArea, i, j, info);
        bool matched = usable;
        // Stops at the first pair that fails, so later pairs' cells are not read.
        for (size_t k = 0; k < at.size() && matched; ++k) {
          const TPairAt& pair = at[k];
          const TCellValue cell = pair.Book->GetCellValueForCalc(pair.Area.First.Sheet, pair.Area.First.Row + i,
                                                                 pair.Area.First.Col + j, flags, state, -1);
          if (!more && RowHasCellsFrom(pair.Area, i, j, info)) more = true;
          matched = !state.Abort && pair.Criteria->MatchesValue(TestValue(cell, dates1904));
        }
        if (matched) {
          // COUNTIFS counts the position; the others take the value cell's number.
          int32_t kind = 0, error = 255;
          const double n = ValueRangeCount == 0
                               ? 0
                               : valueBook.GetCellNumberForCalc(valueArea.First.Sheet, valueArea.First.Row + i,
                                                                valueArea.First.Col + j, flags, state, kind, error);
          if (!state.Abort) Accumulate(kind == 1, acc, n);
        }
        // Every position examined counts, matched or not, so unvisited positions are exactly those
        // left for AddEmptyCells.
        ++visited;
        if (!more || state.Abort) break;
      }
    // Uses the full first area, not the row-limited height: a 100×1 area with 10 used rows leaves
    // 90 positions as empty cells.
    const int64_t total = int64_t(first.Height()) * int64_t(first.Width());
    AddEmptyCells(acc, r, pairs, c, total, visited);
    return Finish(acc);
  };

  // Each result position takes #N/A when no first area exists, the value area's error when it has
  // none, and otherwise its own walk.
  if (rows * cols > 1) {
    TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        auto& out = (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const TAddressOrError v = values.At(r, c);
        if (!pairs.FirstAddress.HasArea()) out = TSingleFormulaValue::FromError(ErrNA);
        else if (!v.HasArea()) out = TSingleFormulaValue::FromError(v.Error);
        else out = one(r, c).GetSingleValue();
      }
    return TFormulaValue::FromArray(result);
  }
  // A single result with no usable first or value area is #VALUE!, not the #N/A used per position
  // above.
  if (!pairs.FirstAddress.HasArea() || !values.At(0, 0).HasArea()) return Error(ErrValue);
  return one(0, 0);
}

// --- what each function adds ---------------------------------------------------------------

void TSumIfToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  // Text, logical and empty cells add nothing to the sum.
  if (isNumber) acc.Sum += value;
}
TFormulaValue TSumIfToken::Finish(TAverageValue& acc) const { return FiniteResult(TFormulaValue::FromDouble(acc.Sum)); }

// Every matched cell counts, whatever its kind.
void TCountIfToken::Accumulate(bool, TAverageValue& acc, double) const { ++acc.Count; }
TFormulaValue TCountIfToken::Finish(TAverageValue& acc) const { return TFormulaValue::FromInt64(acc.Count); }
void TCountIfToken::AddEmptyCells(TAverageValue& acc, const IValueCriteria& criteria, int64_t total,
                                  int64_t visited) const {
  // Empty cells are counted only when the criteria matches an empty value; the count is clamped at
  // zero.
  if (criteria.MatchesValue(TFormulaValue())) acc.Count += std::max<int64_t>(total - visited, 0);
}

void TAverageIfToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  if (!isNumber) return;
  acc.Sum += value;
  ++acc.Count;
}
TFormulaValue TAverageIfToken::Finish(TAverageValue& acc) const {
  // No numeric matched cell gives #DIV/0!.
  if (acc.Count == 0) return Error(ErrDiv0);
  return FiniteResult(TFormulaValue::FromDouble(acc.Sum / static_cast<double>(acc.Count)));
}

void TCountIfsToken::Accumulate(bool, TAverageValue& acc, double) const { ++acc.Count; }
TFormulaValue TCountIfsToken::Finish(TAverageValue& acc) const { return TFormulaValue::FromInt64(acc.Count); }
void TCountIfsToken::AddEmptyCells(TAverageValue& acc, int32_t row, const TCriteriaAndAddressList& list, int32_t col,
                                   int64_t total, int64_t visited) const {
  // Unvisited positions count only if every pair's criteria at this result position matches an
  // empty value.
  if (AllCriteriaMatch(list, TFormulaValue(), col, row)) acc.Count += std::max<int64_t>(total - visited, 0);
}

void TSumIfsToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  if (isNumber) acc.Sum += value;
}
TFormulaValue TSumIfsToken::Finish(TAverageValue& acc) const {
  return FiniteResult(TFormulaValue::FromDouble(acc.Sum));
}

void TAverageIfsToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  if (!isNumber) return;
  acc.Sum += value;
  ++acc.Count;
}
TFormulaValue TAverageIfsToken::Finish(TAverageValue& acc) const {
  if (acc.Count == 0) return Error(ErrDiv0);
  return FiniteResult(TFormulaValue::FromDouble(acc.Sum / static_cast<double>(acc.Count)));
}

void TMinIfsToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  // Count marks that a value is held, and Sum holds the smallest so far; values 4, 2, 7 leave Sum
  // at 4, then 2, then 2. A NaN held value is always replaced.
  if (isNumber && (acc.Count == 0 || acc.Sum > value || std::isnan(acc.Sum))) {
    acc.Sum = value;
    acc.Count = 1;
  }
}
TFormulaValue TMinIfsToken::Finish(TAverageValue& acc) const { return TFormulaValue::FromDouble(acc.Sum); }

void TMaxIfsToken::Accumulate(bool isNumber, TAverageValue& acc, double value) const {
  // The negated comparison also replaces a NaN held value, since any comparison with NaN is false.
  if (isNumber && (acc.Count == 0 || !(acc.Sum >= value))) {
    acc.Sum = value;
    acc.Count = 1;
  }
}
TFormulaValue TMaxIfsToken::Finish(TAverageValue& acc) const { return TFormulaValue::FromDouble(acc.Sum); }

// --- copies and registration ------------------------------------------------------------------

TTokenPtr TSumIfToken::CreateCopy() const { return CopyOfToken<TSumIfToken>(*this); }
TTokenPtr TCountIfToken::CreateCopy() const { return CopyOfToken<TCountIfToken>(*this); }
TTokenPtr TAverageIfToken::CreateCopy() const { return CopyOfToken<TAverageIfToken>(*this); }
TTokenPtr TCountIfsToken::CreateCopy() const { return CopyOfToken<TCountIfsToken>(*this); }
TTokenPtr TSumIfsToken::CreateCopy() const { return CopyOfToken<TSumIfsToken>(*this); }
TTokenPtr TAverageIfsToken::CreateCopy() const { return CopyOfToken<TAverageIfsToken>(*this); }
TTokenPtr TMinIfsToken::CreateCopy() const { return CopyOfToken<TMinIfsToken>(*this); }
TTokenPtr TMaxIfsToken::CreateCopy() const { return CopyOfToken<TMaxIfsToken>(*this); }

namespace {
// Must list the same ids registered below, since unregistering goes through this list alone.
constexpr int32_t kRangeIfFunctionIds[] = {345, 346, 481, 482, 483, 484, 602, 603};
}  // namespace

// Each id is bound to the token maker of one aggregate; UnregisterRangeIfTokens undoes all of
// them.
void functions::RegisterRangeIfTokens() {
  RegisterFunctionTokenMaker(345, TokenMakerOf<TSumIfToken>());
  RegisterFunctionTokenMaker(346, TokenMakerOf<TCountIfToken>());
  RegisterFunctionTokenMaker(481, TokenMakerOf<TCountIfsToken>());
  RegisterFunctionTokenMaker(482, TokenMakerOf<TSumIfsToken>());
  RegisterFunctionTokenMaker(483, TokenMakerOf<TAverageIfToken>());
  RegisterFunctionTokenMaker(484, TokenMakerOf<TAverageIfsToken>());
  RegisterFunctionTokenMaker(602, TokenMakerOf<TMinIfsToken>());
  RegisterFunctionTokenMaker(603, TokenMakerOf<TMaxIfsToken>());
}

void functions::UnregisterRangeIfTokens() {
  for (const int32_t id : kRangeIfFunctionIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
