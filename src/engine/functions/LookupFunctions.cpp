/*
 * Implements the lookup and reference worksheet functions (VLOOKUP, HLOOKUP, MATCH, LOOKUP, INDEX,
 * OFFSET, ROW, COLUMN, ROWS, COLUMNS, AREAS, TRANSPOSE and ADDRESS) and registers their token
 * makers under function ids. Each Evaluate takes its arguments from the parsed token list last
 * argument first. It skips surplus trailing arguments, then evaluates the optional ones, then the
 * range, then the lookup value. On a failure it skips whatever arguments remain, so the list is
 * left past the whole call. VLOOKUP and HLOOKUP share one Evaluate that delegates to four
 * per-orientation search methods. MATCH and LOOKUP share TLookupVector and MatchIn, and exact
 * column searches over areas reuse the workbook's lookup cache.
 */
#include "engine/functions/LookupFunctions.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/LookupCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefOperatorTokens.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/Wildcards.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/TokenMakers.h"

namespace dzv {
namespace {

// Row and column are 0-based, and callers keep them within RowsOf and ColsOf of the array.
TFormulaValue Element(const TFormulaValueArray2& a, int32_t row, int32_t col) {
  return TFormulaValue::FromSingleValue((*a)[static_cast<size_t>(row)][static_cast<size_t>(col)]);
}

// An element of an array whose last row stands for the rows after it too
// (a whole column computed down to the row after the used ones).
TFormulaValue TallElement(const TFormulaValueArray2& a, int32_t row, int32_t col) {
  // For example, an array of 3 own rows asked for row 7 reads row 2, its last.
  return Element(a, std::min(row, RowsOf(a) - 1), col);
}

// The rows an array stands for: tallRows when it was computed down to the
// row after the used ones only, else its own.
int32_t RowsStoodFor(const TFormulaValueArray2& a, int32_t tallRows) { return std::max(RowsOf(a), tallRows); }

// A count of zero or less skips nothing, so callers can pass ArgCount minus the arguments they
// handle themselves.
void SkipArguments(TParsedTokenList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) list.SkipArg();
}

// The sheet numbers go in as local copies, so whatever OrderRange does with them leaves
// first.Sheet and last.Sheet as they were.
void Order(TAddress& first, TAddress& last) {
  int32_t s1 = first.Sheet, s2 = last.Sheet;
  OrderRange(s1, s2, first.Row, last.Row, first.Col, last.Col);
}

// Both corners must name the same workbook, text and sheet; callers use this to turn away areas
// that span sheets.
bool SameSheet(const TAddress& a, const TAddress& b) {
  return a.Workbook == b.Workbook && a.Text == b.Text && a.Sheet == b.Sheet;
}

// A cell as lookups compare it: formulas by result, dates as serials.
TFormulaValue ReadCell(IFormulaWorkbook& book, int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                       TCalcState& state) {
  const bool dates1904 = book.GetDates1904();
  const TCellValue cell = book.GetCellValueForCalc(sheet, row, col, flags, state, -1);
  // The lookup value is passed through PrepareForCompare with the same date system in the token
  // code, so a cell and the value are compared in the same form.
  return PrepareForCompare(CellValueToCalcValue(cell, dates1904).ToFormulaValue(), dates1904);
}

// Exact matching: texts as patterns with *, ? and ~, ignoring case; other
// values of the same kind and value; an empty candidate only an empty value.
bool ExactMatch(const TFormulaValue& value, const TFormulaValue& candidate) {
  // Only when both sides are texts is the value used as a pattern, so "a*" matches "apple"; a text
  // against any other kind falls through to the checks below.
  if (value.IsString() && candidate.IsString())
    return MatchWithWildcards(value.GetAsString(), candidate.GetAsString(), 3, TildeAnyChar);
  // This is tested before Equals, so an empty cell matches nothing but an empty value, whatever
  // Equals would say of it.
  if (candidate.GetValueKind() == TFormulaValueKind::Empty) return value.GetValueKind() == TFormulaValueKind::Empty;
  return value.Equals(candidate);
}

// A tilde counts as well, so an escaped pattern such as "a~*" is also kept away from the
// equality-keyed caches.
bool HasWildcards(const TFormulaValue& value) {
  if (!value.IsString()) return false;
  const plat::UString text = value.GetAsString();
  return text.find_first_of(u"*?~") != plat::UString::npos;
}

// The binary search of approximate lookups over positions start..end: the
// last position whose value is not above the lookup value. An empty or
// incomparable probe splits the search into the part after it, then the
// part before it. found tells whether a candidate (or an equal value) was
// met, even when its kind differs from the lookup value's.
int32_t ApproxSearch(const std::function<TFormulaValue(int32_t)>& get, const TFormulaValue& value, int32_t start,
                     int32_t end, bool& found, int32_t depth = 0) {
  // The flag is reset first, so the caller never sees a value left over from an earlier search.
  found = false;
  // An empty span, or recursion deeper than 256 levels through incomparable probes, gives -1 with
  // found false.
  if (start > end || depth > 256) return -1;
  // lo and hi are offsets from start, and hi is exclusive. For example, with values 1, 3, 5, 7 and
  // lookup 4, probe 5 sets hi to 2 and probe 3 sets lo to 2, so the answer is start + 1, the 3.
  int32_t lo = 0, hi = end - start + 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const TFormulaValue cell = get(start + mid);
    // An empty cell is treated like an incomparable one (#N/A), so it sends the search down the
    // split path rather than steering it.
    const TFormulaValue c = cell.GetValueKind() == TFormulaValueKind::Empty ? Error(ErrNA)
                                                                          : CompareFormulaValues(cell, value);
    if (!c.IsNumber()) {
      bool after = false;
      // The part after the probe is searched first, because a candidate there lies later and the
      // search wants the last position that is not above the value.
      const int32_t r = ApproxSearch(get, value, start + mid + 1, end, after, depth + 1);
      if (after) {
        found = true;
        return r;
      }
      // Only if nothing was met after the probe is the part before it searched, and its found flag
      // is passed straight back.
      return ApproxSearch(get, value, start, start + mid - 1, found, depth + 1);
    }
    const double order = c.GetAsNumber();
    // A negative order means the probe is below the value, so the answer lies at mid or after it.
    if (order < 0) {
      lo = mid + 1;
    } else {
      // An equal value ends the search at once at the probed position, even if equal values follow
      // it.
      if (order == 0) {
        found = true;
        return start + mid;
      }
      hi = mid;
    }
  }
  // lo still 0 means every probe was above the value, so there is no candidate and found stays
  // false.
  if (lo == 0) return -1;
  found = true;
  const int32_t candidate = start + lo - 1;
  // found is set even when the candidate's kind differs from the value's, so callers can tell "met
  // something" apart from "nothing below". The position itself is -1 in that case.
  return SameKind(value, get(candidate)) ? candidate : -1;
}

// The approximate search over the first column (vertical) or first row of
// an array that stands for rows rows.
int32_t ApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table, int32_t rows, bool vertical) {
  // Vertically the search runs over the rows the array stands for, and TallElement repeats the
  // last row for them; horizontally it runs over the first row's own columns. Here found is not
  // used.
  const int32_t n = vertical ? rows : ColsOf(table);
  bool found = false;
  return ApproxSearch([&](int32_t i) { return vertical ? TallElement(table, i, 0) : Element(table, 0, i); }, value,
                      0, n - 1, found);
}

// The rows after an array's own are its last row again: the first match
// lies among its own rows or nowhere.
int32_t ExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table, bool vertical) {
  // The scan stops at the array's own rows, since rows past them only repeat the last one.
  const int32_t n = vertical ? RowsOf(table) : ColsOf(table);
  for (int32_t i = 0; i < n; ++i)
    if (ExactMatch(value, vertical ? Element(table, i, 0) : Element(table, 0, i))) return i;
  return -1;
}

// Last row to scan in a column of an area: not beyond the sheet's used rows.
int32_t ScanLastRow(IFormulaWorkbook& book, const TAddress& first, const TAddress& last) {
  // The result is capped at the used rows, but never below first.Row - 1. For example, area rows
  // 5..1000000 with 3 used rows gives 4, so scans from row 5 run zero times.
  return std::max(first.Row - 1, std::min(last.Row, book.GetRowCountOnSheet(first.Sheet)));
}

}  // namespace

// --- VLOOKUP and HLOOKUP ---------------------------------------------------------------------

TFormulaValue TBaseLookupToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state, const TBaseAggregate*) const {
  // A missing fourth argument leaves the lookup approximate. The arguments are taken from the
  // last, so range_lookup is evaluated first and the three before it are skipped when it fails.
  bool approximate = true;
  if (ArgCount >= 4) {
    SkipArguments(list, ArgCount - 4);
    const TFormulaValue v = list.EvalArg(info, flags, state);
    if (v.IsError() || !TryValueToBoolean(v, approximate)) {
      SkipArguments(list, 3);
      return v.IsError() ? v : Error(ErrValue);
    }
  }
  int32_t index = 0, error = ErrValue;
  {
    const TFormulaValue v = list.EvalArg(info, flags, state);
    // When the conversion fails, #NUM! is kept only if the converter reported it; any other
    // failure, or an index below 1, gives #VALUE! unless the argument was itself an error.
    if (v.IsError() || !TryValueToInt(v, index, error) || index < 1) {
      SkipArguments(list, 2);
      return v.IsError() ? v : Error(index < 1 && error != ErrNum ? ErrValue : error);
    }
  }
  TRangeArgOptions options;
  options.AllowArray = true;
  options.ForceArray = true;
  options.AllowValue = false;
  options.DefaultError = ErrValue;
  // The range fetch sets tallRows when the array was computed only down to the row after the used
  // ones; it tells how many rows the array stands for.
  int32_t tallRows = 0;
  options.TallRows = &tallRows;
  TFormulaValueArray2 array;
  TAddress first, last;
  const int32_t code = GetSingleRangeArg(list, info, flags, state, options, array, first, last);
  if (code != kRangeArgOk) {
    // Only the lookup value is still in the list here, so a single skip leaves the list past the
    // call.
    list.SkipArg();
    return Error(code);
  }
  // A null array means the table argument was a reference. It must lie on one sheet, and its
  // corners are put in order before rows and columns are counted from first.
  if (!array) {
    if (!SameSheet(first, last)) {
      list.SkipArg();
      return Error(ErrRef);
    }
    Order(first, last);
  }
  TFormulaValue value = list.EvalArg(info, flags, state);
  if (value.IsError()) return value;
  // An exact lookup of an empty or missing value is #N/A without any search.
  if (!approximate && (value.GetValueKind() == TFormulaValueKind::Empty || value.IsMissingArg())) return Error(ErrNA);
  value = PrepareForCompare(value, info.Dates1904());

  const bool vertical = Vertical();
  if (array) {
    // For example, take a 3 x 2 array standing for 10 rows, with VLOOKUP finding position 1. Index
    // 2 reads row 1, column 1, while index 3 gives column 2, which is not below ColsOf, so the
    // result is #REF!.
    const int32_t rows = RowsStoodFor(array, tallRows);
    const int32_t found =
        approximate ? LookupApproxInArray(value, array, rows) : LookupExactInArray(value, array, rows);
    if (found < 0) return Error(ErrNA);
    // Vertically the match picks the row and the index the column; horizontally the roles swap.
    const int32_t row = vertical ? found : index - 1, col = vertical ? index - 1 : found;
    if (row >= rows || col >= ColsOf(array)) return Error(ErrRef);
    return TallElement(array, row, col);
  }
  // The range searches return a sheet row (VLOOKUP) or column (HLOOKUP), not an offset within the
  // area.
  const int32_t found = approximate ? LookupApproxInRange(info, flags, state, value, first, last)
                                    : LookupExactInRange(info, flags, state, value, first, last);
  if (found < 0) return Error(ErrNA);
  const int32_t row = vertical ? found : first.Row + index - 1;
  const int32_t col = vertical ? first.Col + index - 1 : found;
  // Only the index direction needs checking, since the match already lies inside the area. For
  // example, VLOOKUP over A1:C10 with index 4 reaches column 4, past C, and gives #REF!.
  if (vertical ? col > last.Col : row > last.Row) return Error(ErrRef);
  IFormulaWorkbook& book = BookOf(first, info);
  const bool dates1904 = book.GetDates1904();
  // Unlike ReadCell, the result skips PrepareForCompare and is returned as calculation gives the
  // cell.
  return CellValueToCalcValue(book.GetCellValueForCalc(first.Sheet, row, col, flags, state, -1), dates1904)
      .ToFormulaValue();
}

int32_t TVLookupToken::LookupExactInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                          const TFormulaValue& value, const TAddress& first,
                                          const TAddress& last) const {
  IFormulaWorkbook& book = BookOf(first, info);
  // The scan stops at the used rows. That same bound goes into the cache key, so a different
  // number of used rows uses a different key.
  const int32_t lastRow = ScanLastRow(book, first, last);
  // Texts with wildcards match by pattern, which the cache, keyed by
  // equality, cannot answer: they scan the whole column.
  TLookupCache* cache = HasWildcards(value) ? nullptr : book.GetLookupCache();
  const TLookupCacheKey key{first.Sheet, first.Row, first.Col, lastRow, last.Col};
  int32_t start = first.Row;
  if (cache) {
    int32_t known = -1;
    // A value already seen in this column by an earlier lookup is answered from the cache without
    // reading cells.
    if (cache->TryFind(key, value, known)) return known;
    // Otherwise the scan resumes where earlier scans of the same key stopped. The value was not
    // among the rows read before, so they need no second look.
    start = cache->GetScannedTo(key, first.Row);
  }
  for (int32_t row = start; row <= lastRow; ++row) {
    const TFormulaValue cell = ReadCell(book, first.Sheet, row, first.Col, flags, state);
    // Each cell read is added before it is compared, so later lookups in the same column can
    // answer from the cache.
    if (cache) cache->Add(key, cell, row);
    if (ExactMatch(value, cell)) return row;
    // An aborted calculation ends the scan with no match, which the caller turns into #N/A.
    if (state.Abort) return -1;
  }
  return -1;
}

int32_t TVLookupToken::LookupExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                          int32_t) const {
  return ExactInArray(value, table, true);
}

int32_t TVLookupToken::LookupApproxInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                           const TFormulaValue& value, const TAddress& first,
                                           const TAddress& last) const {
  IFormulaWorkbook& book = BookOf(first, info);
  bool found = false;
  return ApproxSearch([&](int32_t row) { return ReadCell(book, first.Sheet, row, first.Col, flags, state); }, value,
                      first.Row, ScanLastRow(book, first, last), found);
}

int32_t TVLookupToken::LookupApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                           int32_t rows) const {
  return ApproxInArray(value, table, rows, true);
}

int32_t THLookupToken::LookupExactInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                          const TFormulaValue& value, const TAddress& first,
                                          const TAddress& last) const {
  IFormulaWorkbook& book = BookOf(first, info);
  // An empty lookup value finds nothing here, without reading any cell.
  if (value.GetValueKind() == TFormulaValueKind::Empty) return -1;
  // The walk goes by index positions within the row, starting from the one GetColIndexInRow gives
  // for first.Col (at least 1). Each index becomes a column through GetColFromIndex; a column of 0
  // or past last.Col ends it, and columns before first.Col are passed over.
  for (int32_t index = std::max(book.GetColIndexInRow(first.Sheet, first.Row, first.Col), 1);; ++index) {
    const int32_t col = book.GetColFromIndex(first.Sheet, first.Row, index);
    if (col == 0 || col > last.Col) return -1;
    if (col < first.Col) continue;
    if (ExactMatch(value, ReadCell(book, first.Sheet, first.Row, col, flags, state))) return col;
  }
}

int32_t THLookupToken::LookupExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                          int32_t) const {
  return ExactInArray(value, table, false);
}

int32_t THLookupToken::LookupApproxInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                           const TFormulaValue& value, const TAddress& first,
                                           const TAddress& last) const {
  IFormulaWorkbook& book = BookOf(first, info);
  bool found = false;
  // The horizontal search spans first.Col..last.Col in full; unlike the vertical one, it is not
  // capped at a used size.
  return ApproxSearch([&](int32_t col) { return ReadCell(book, first.Sheet, first.Row, col, flags, state); }, value,
                      first.Col, last.Col, found);
}

int32_t THLookupToken::LookupApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                           int32_t rows) const {
  return ApproxInArray(value, table, rows, false);
}

// --- MATCH and LOOKUP --------------------------------------------------------------------------

namespace {

// A vector to match in: an area or an array (whose last row may stand for
// TallRows - its rows more).
struct TLookupVector {
  // Null when the vector is an area, in which case First and Last hold its ordered corners.
  TFormulaValueArray2 Array;
  int32_t TallRows = 0;
  TAddress First, Last;
  // Set by GetVector only for areas; MatchIn reads cells through it.
  IFormulaWorkbook* Book = nullptr;

  // For an area the count comes from the corners and is not capped at used rows; MatchIn caps it
  // where it scans a column.
  int32_t Rows() const { return Array ? RowsStoodFor(Array, TallRows) : Last.Row - First.Row + 1; }
  int32_t Cols() const { return Array ? ColsOf(Array) : Last.Col - First.Col + 1; }
  // The element at a 0-based position of the array.
  TFormulaValue At(int32_t row, int32_t col) const { return TallElement(Array, row, col); }
};

// Fetches a vector: one area or an array (scalars as 1 x 1); several areas
// give #N/A, an area across sheets spanError.
int32_t GetVector(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t spanError,
                  TLookupVector& vector) {
  TRangeArgOptions options;
  options.AllowArray = true;
  options.ForceArray = true;
  // Error elements are kept in the array, so MatchIn can pass over them, since they do not
  // compare.
  options.KeepErrorElement = true;
  options.DefaultError = ErrNA;
  options.TallRows = &vector.TallRows;
  const int32_t code = GetSingleRangeArg(list, info, flags, state, options, vector.Array, vector.First, vector.Last);
  if (code != kRangeArgOk) return code;
  if (!vector.Array) {
    // The error for an area that spans sheets is the caller's choice: #REF! for MATCH and #VALUE!
    // for LOOKUP.
    if (!SameSheet(vector.First, vector.Last)) return spanError;
    Order(vector.First, vector.Last);
    vector.Book = &BookOf(vector.First, info);
  }
  return kRangeArgOk;
}

// The recalculation's table of what exact MATCH met in a column of n rows,
// when the value is one the table can answer: a number, a text without
// wildcards or a boolean. Null when there is no cache or it cannot help.
TMatchCacheTable* ExactMatchTable(const TLookupVector& vector, const TFormulaValue& value, int32_t n) {
  // Wildcard texts are left out because the table answers by equality, while they match by
  // pattern.
  if (!(value.IsNumber() || value.IsBoolean() || (value.IsString() && !HasWildcards(value)))) return nullptr;
  TLookupCache* cache = vector.Book->GetLookupCache();
  if (cache == nullptr) return nullptr;
  // The key has the same shape as the one VLOOKUP's exact range search builds. n is already
  // trimmed to the used rows, so the last row here is the scan bound.
  const TLookupCacheKey key{vector.First.Sheet, vector.First.Row, vector.First.Col, vector.First.Row + n - 1,
                            vector.Last.Col};
  return cache->MatchTable(key);
}

// MATCH over a one-row or one-column vector (or, for LOOKUP, along its
// first row or column): the 1-based position, or an error.
TSingleFormulaValue MatchIn(const TLookupVector& vector, const TFormulaValue& value, int32_t type, bool oneLineOnly,
                            TCalcFlags flags, TCalcState& state) {
  const int32_t rows = vector.Rows(), cols = vector.Cols();
  // MATCH needs a single row or column; LOOKUP passes false and searches along the longer side of
  // any shape.
  if (oneLineOnly && rows != 1 && cols != 1) return TSingleFormulaValue::FromError(ErrNA);
  // A square vector, including a single cell, is searched down its first column. A 3 x 5 vector is
  // searched along its first row.
  const bool alongRow = cols > rows;
  int32_t n = alongRow ? cols : rows;
  std::function<TFormulaValue(int32_t)> get;
  // From this position on every element is the same (-1: none is).
  int32_t alikeFrom = -1;
  if (vector.Array) {
    get = [&](int32_t i) { return alongRow ? vector.At(0, i) : vector.At(i, 0); };
    // A tall array's rows past its own all repeat its last row, so the scan can stop there.
    if (!alongRow && n > RowsOf(vector.Array)) alikeFrom = RowsOf(vector.Array) - 1;
  } else {
    // A column of an area is trimmed to the used rows and may end up with n 0; a row of an area is
    // read in full.
    if (!alongRow) n = std::max(0, ScanLastRow(*vector.Book, vector.First, vector.Last) - vector.First.Row + 1);
    get = [&](int32_t i) {
      return ReadCell(*vector.Book, vector.First.Sheet, vector.First.Row + (alongRow ? 0 : i),
                      vector.First.Col + (alongRow ? i : 0), flags, state);
    };
  }
  const bool inArray = vector.Array != nullptr;
  // The table is used only for exact matching down a column of an area.
  if (type == 0 && !inArray && !alongRow)
    if (TMatchCacheTable* table = ExactMatchTable(vector, value, n)) {
      const int32_t firstRow = vector.First.Row, lastRow = firstRow + n - 1;
      const int32_t known = table->Find(value);
      // The table holds sheet rows, so the row is turned into a 1-based position within the
      // vector.
      if (known >= 0) return TSingleFormulaValue::FromNumber(known - firstRow + 1);
      // The scan resumes at the table's ScannedTo, and ScannedTo moves after each row. A later
      // MATCH on the same key continues from here instead of rereading.
      for (int32_t row = table->ScannedTo; row <= lastRow; ++row) {
        const TFormulaValue cell = get(row - firstRow);
        table->Add(cell, row);
        table->ScannedTo = row + 1;
        // Empty cells are recorded but never match.
        if (cell.GetValueKind() == TFormulaValueKind::Empty) continue;
        const TFormulaValue c = CompareForLookup(cell, value, true, TildeAnyChar);
        if (c.IsNumber() && c.GetAsNumber() == 0) return TSingleFormulaValue::FromNumber(row - firstRow + 1);
      }
      return TSingleFormulaValue::FromError(ErrNA);
    }
  // Elements that do not compare (errors) are passed over; an approximate
  // match is the last element that compared and is not past the value.
  int32_t lastSeen = -1;
  for (int32_t i = 0; i < n; ++i) {
    const TFormulaValue cell = get(i);
    // In an area empty cells are passed over, while in an array every element is compared.
    if (inArray || cell.GetValueKind() != TFormulaValueKind::Empty) {
      const TFormulaValue c = CompareForLookup(cell, value, type == 0, TildeAnyChar);
      if (c.IsNumber()) {
        const double order = c.GetAsNumber();
        // Type 0 needs an equal element. A positive type stops at the first element above the
        // value, a negative one at the first below it. For example, type 1 over 1, 3, 5, 7 with 4
        // sets lastSeen to 1 and stops at 5, giving 2.
        if (type == 0) {
          if (order == 0) return TSingleFormulaValue::FromNumber(i + 1);
        } else if (type > 0 ? order > 0 : order < 0) {
          return lastSeen < 0 ? TSingleFormulaValue::FromError(ErrNA)
                              : TSingleFormulaValue::FromNumber(lastSeen + 1);
        } else {
          lastSeen = i;
        }
      }
    }
    if (i == alikeFrom) {
      // The rest compare as this one: the last of them, if it matched.
      if (lastSeen == i) lastSeen = n - 1;
      break;
    }
  }
  if (type == 0 || lastSeen < 0) return TSingleFormulaValue::FromError(ErrNA);
  // An element of another kind than the value (a text for a number) is no
  // match, in an array as in a range.
  // (An array's date elements are the numbers of their serials.)
  const TFormulaValue last = get(lastSeen);
  if (!SameKind(value, last) && !(inArray && last.IsDateTime() && value.IsNumber()))
    return TSingleFormulaValue::FromError(ErrNA);
  return TSingleFormulaValue::FromNumber(lastSeen + 1);
}

}  // namespace

TFormulaValue TMatchToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate*) const {
  // Without a third argument the match type is 1.
  TFormulaValue type = TFormulaValue::FromInteger(1);
  if (ArgCount >= 3) {
    SkipArguments(list, ArgCount - 3);
    type = list.EvalArg(info, flags, state);
    if (type.IsError()) {
      SkipArguments(list, 2);
      // A #VALUE! in the match type is reported as #REF!; other errors pass through as they are.
      return type.GetAsError() == ErrValue ? Error(ErrRef) : type;
    }
    // A present but empty third argument, as in MATCH(x, A:A, ), counts as 0, an exact match.
    if (type.IsMissingArg()) type = TFormulaValue::FromInteger(0);
  }
  TLookupVector vector;
  const int32_t code = GetVector(list, info, flags, state, ErrRef, vector);
  if (code != kRangeArgOk) {
    list.SkipArg();
    return Error(code);
  }
  const TFormulaValue value = list.EvalArg(info, flags, state);
  // The lookup value is taken last because it is the first argument.
  if (value.IsError()) return value;
  const bool dates1904 = info.Dates1904();

  // The value's error wins over the type's. A type that does not convert gives the converter's
  // error, and each value is prepared with the workbook's date system before matching.
  auto matchOne = [&](const TSingleFormulaValue& v, const TSingleFormulaValue& t) -> TSingleFormulaValue {
    if (v.IsError()) return v;
    if (t.IsError()) return t;
    int32_t kind = 1, error = ErrValue;
    if (!TryValueToInt(TFormulaValue::FromSingleValue(t), kind, error)) return TSingleFormulaValue::FromError(error);
    return MatchIn(vector, TFormulaValue::FromSingleValue(PrepareSingleForCompare(v, dates1904)), kind, true, flags,
                   state);
  };
  if (!value.IsArray() && !type.IsArray()) {
    // A type that is no number is a bad reference to the kind of match.
    const TSingleFormulaValue r = matchOne(value.GetSingleValue(), type.GetSingleValue());
    return TFormulaValue::FromSingleValue(r.IsError() && r.GetAsError() == ErrValue && !value.IsError()
                                              ? TSingleFormulaValue::FromError(ErrRef)
                                              : r);
  }

  // When either argument is an array, both are made arrays and matched element by element, with
  // single values spread across the shape.
  TFormulaValueArray2 values = value.IsArray() ? value.Array : nullptr, types = type.IsArray() ? type.Array : nullptr;
  if (!values) EnsureArray(values, value.GetSingleValue());
  if (!types) EnsureArray(types, type.GetSingleValue());
  // Shapes that cannot be broadcast together give #N/A for the whole call.
  if (!ShapesCompatible(values, types)) return Error(ErrNA);
  int32_t rows = 0, cols = 0;
  // The result takes the larger of the two arguments' dimensions.
  GrowDimensions(values, rows, cols);
  GrowDimensions(types, rows, cols);
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          matchOne(GetBroadcastItem(values, r, c), GetBroadcastItem(types, r, c));
  // A 1 x 1 result comes back as a single value.
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

TFormulaValue TLookupToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate*) const {
  TLookupVector result, lookup;
  // With three arguments the third, the result vector, is read first; a failure then skips the
  // vector and the value.
  const bool threeArgs = ArgCount >= 3;
  if (threeArgs) {
    SkipArguments(list, ArgCount - 3);
    const int32_t code = GetVector(list, info, flags, state, ErrValue, result);
    if (code != kRangeArgOk) {
      SkipArguments(list, 2);
      return Error(code);
    }
  }
  const int32_t code = GetVector(list, info, flags, state, ErrValue, lookup);
  if (code != kRangeArgOk) {
    list.SkipArg();
    return Error(code);
  }
  const TFormulaValue value = list.EvalArg(info, flags, state);
  if (value.IsError()) return value;
  const TFormulaValue v = PrepareForCompare(value, info.Dates1904());
  // LOOKUP always matches approximately in ascending order, along the longer side of the vector.
  const TSingleFormulaValue position = MatchIn(lookup, v, 1, false, flags, state);
  if (position.IsError()) return TFormulaValue::FromSingleValue(position);
  if (!position.IsNumber()) return Error(ErrValue);
  const int32_t k = static_cast<int32_t>(position.Number);
  // The same orientation rule as MatchIn's is used, so the position refers to the line that was
  // searched.
  const bool wide = lookup.Cols() > lookup.Rows();

  // Without a result vector, the answer comes from the last column of a tall table, or the last
  // row of a wide one. For example, A1:C5 with position 2 reads C2.
  if (!threeArgs) {
    // The last column (row) of the searched table.
    if (lookup.Array) {
      // Rows() is the count the array stands for, and At clamps it, so a tall array's last row is
      // read.
      const int32_t row = wide ? lookup.Rows() - 1 : k - 1, col = wide ? k - 1 : ColsOf(lookup.Array) - 1;
      return lookup.At(row, col);
    }
    const int32_t row = wide ? lookup.Last.Row : lookup.First.Row + k - 1;
    const int32_t col = wide ? lookup.First.Col + k - 1 : lookup.Last.Col;
    return ReadCell(*lookup.Book, lookup.First.Sheet, row, col, flags, state);
  }
  if (result.Array) {
    const int32_t rows = result.Rows(), cols = result.Cols();
    // A result array must be a single row or column, and a position past its end gives #N/A.
    if (rows != 1 && cols != 1) return Error(ErrNA);
    if (k > (rows == 1 ? cols : rows)) return Error(ErrNA);
    return rows == 1 ? result.At(0, k - 1) : result.At(k - 1, 0);
  }
  // A result area is not bounded by its own size. A single cell or a one-column area extends
  // downward, and a one-row area extends along the row, from its first cell. For example, result
  // E1 with position 3 reads E3, checked only against the sheet's limits.
  const bool oneRow = result.First.Row == result.Last.Row, oneCol = result.First.Col == result.Last.Col;
  if (!oneRow && !oneCol) return Error(ErrNA);
  const int32_t row = oneRow && !oneCol ? result.First.Row : result.First.Row + k - 1;
  const int32_t col = oneRow && !oneCol ? result.First.Col + k - 1 : result.First.Col;
  if (row > DzvConsts::MaxRowCount() || col > DzvConsts::MaxColumnCount()) return Error(ErrRef);
  return ReadCell(*result.Book, result.First.Sheet, row, col, flags, state);
}

// --- INDEX and OFFSET -----------------------------------------------------------------------------

namespace {

// An optional integer argument: absent (missing) keeps the default.
bool OptionalInt(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t& value,
                 bool& present, TFormulaValue& failure) {
  const TFormulaValue v = list.EvalArg(info, flags, state);
  // present is cleared first, so it is true only when a number was really given.
  present = false;
  if (v.IsError()) {
    failure = v;
    return false;
  }
  // A missing argument is not an error: it returns true, leaves value at its default and present
  // false.
  if (v.IsMissingArg()) return true;
  int32_t error = ErrValue;
  // An array argument is converted through its first element.
  if (!TryValueToInt(FirstElement(v), value, error)) {
    failure = Error(error);
    return false;
  }
  present = true;
  return true;
}

TFormulaValue AreaValue(const TAddress& first, const TAddress& last) {
  // A single cell becomes a lone address, and anything larger an address pair.
  if (first == last) return TFormulaValue::FromAddress(first);
  return TFormulaValue::FromAddressPair(first, last, true);
}

// INDEX of an array: the element, a row, a column, or with row and column
// 0 the whole array; a one-element row or column is kept as an array.
TFormulaValue IndexOfArray(const TFormulaValueArray2& array, int32_t row, int32_t col, bool hasCol) {
  const int32_t rows = RowsOf(array), cols = ColsOf(array);
  // A one-row array takes a lone index as its column.
  if (!hasCol && rows == 1 && cols > 1) {
    col = row;
    row = 1;
  }
  if (row > 0 && col > 0) {
    if (row > rows || col > cols) return Error(ErrRef);
    return Element(array, row - 1, col - 1);
  }
  // A row with column 0 or absent comes back as a 1 x cols array.
  if (row > 0) {
    if (row > rows) return Error(ErrRef);
    TFormulaValueArray2 line = FormulaArrayCreate(1, cols);
    const auto from = (*array)[static_cast<size_t>(row - 1)];
    std::copy(from.begin(), from.end(), (*line)[0].begin());
    return TFormulaValue::FromArray(line);
  }
  // Row 0 with column 0 given copies the whole array.
  if (hasCol && col == 0) return TFormulaValue::FromArray(FormulaArrayCopy(array));
  // Row 0 without a column returns the first column. For example, a 3 x 2 array with INDEX(arr, 0)
  // gives its first column as 3 x 1.
  const int32_t c = col > 0 ? col : 1;
  if (c > cols) return Error(ErrRef);
  TFormulaValueArray2 column = FormulaArrayCreate(rows, 1);
  for (int32_t r = 0; r < rows; ++r) (*column)[static_cast<size_t>(r)][0] = (*array)[static_cast<size_t>(r)][c - 1];
  return TFormulaValue::FromArray(column);
}

}  // namespace

TFormulaValue TIndexToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate* aggregate) const {
  return EvaluateIndex(list, info, flags, state, aggregate, false);
}

TFormulaValue TIndexToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state) const {
  return EvaluateIndex(list, info, flags, state, nullptr, true);
}

TFormulaValue TIndexToken::EvaluateIndex(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state, const TBaseAggregate* aggregate, bool asReference) const {
  // A caller that takes a reference or an array, asking for a reference,
  // gets the value of INDEX of an array in its offer: the arguments are
  // not evaluated a second time for it.
  TArrayOffer* const offer = asReference ? state.TakeArrayOffer(list, list.Position()) : nullptr;
  int32_t area = 1, col = 0, row = 0;
  bool hasCol = false, hasRow = false, present = false;
  TFormulaValue failure;
  // left counts the arguments still in the list after the one being evaluated, so a failure skips
  // exactly those.
  int32_t left = ArgCount;
  if (ArgCount >= 4) {
    SkipArguments(list, ArgCount - 4);
    left = 3;
    if (!OptionalInt(list, info, flags, state, area, present, failure)) {
      SkipArguments(list, left);
      return failure;
    }
  }
  if (ArgCount >= 3) {
    left = 2;
    if (!OptionalInt(list, info, flags, state, col, hasCol, failure)) {
      SkipArguments(list, left);
      return failure;
    }
  }
  if (ArgCount >= 2) {
    left = 1;
    if (!OptionalInt(list, info, flags, state, row, hasRow, failure)) {
      SkipArguments(list, left);
      return failure;
    }
  }
  TRangeArgOptions options;
  options.AllowArray = true;
  options.DefaultError = ErrRef;
  bool isValue = false;
  TFormulaValueArray2 array;
  std::vector<TAddress> areas;
  // The union test runs before GetRangeArg because that call consumes the argument.
  const bool unionArgument = IsUnionArgument(list);
  const int32_t code = GetRangeArg(list, info, flags, state, options, isValue, array, areas);
  // A union that is no reference has no area past the first.
  if (code != kRangeArgOk) return Error(unionArgument && area > 1 ? ErrRef : code);
  // Negative numbers are checked only after the reference was taken, so the list is already past
  // every argument.
  if (row < 0 || col < 0) return Error(ErrValue);

  // An array has no reference to return. For a reference caller, the value goes into the offer and
  // the call answers #REF!; other callers get the element, row, column or whole array.
  if (array) {
    if (area != 1) return Error(ErrRef);
    if (!asReference) return CollapseSingleElementArray(IndexOfArray(array, row, col, hasCol));
    if (offer) {
      offer->Value = IndexOfArray(array, row, col, hasCol);
      offer->Filled = true;
    }
    return Error(ErrRef);
  }

  // areas holds corner pairs, so area k is at 2(k-1) and 2(k-1)+1.
  if (area < 1 || area > PairCount(areas)) return Error(ErrRef);
  TAddress first = areas[static_cast<size_t>(2 * (area - 1))], last = areas[static_cast<size_t>(2 * (area - 1) + 1)];
  if (!SameSheet(first, last)) return Error(ErrRef);
  Order(first, last);
  const int32_t rows = last.Row - first.Row + 1, cols = last.Col - first.Col + 1;
  // Without a column argument, a one-column area takes the lone index as its row. A one-row area
  // takes it as the column, so INDEX(B2:D2, 2) is C2. A larger area with a row index gives #REF!.
  if (!hasCol) {
    if (cols == 1) {
      col = 1;
    } else if (rows == 1) {
      col = row;
      row = 1;
    } else if (row > 0) {
      return Error(ErrRef);
    }
  }
  if (row > rows || col > cols) return Error(ErrRef);
  TAddress a = first, b = last;
  // An index of 0 keeps the whole span in that direction, so INDEX(B2:D5, 0, 2) is C2:C5.
  if (row > 0) a.Row = b.Row = first.Row + row - 1;
  if (col > 0) a.Col = b.Col = first.Col + col - 1;
  const TFormulaValue reference = AreaValue(a, b);
  if (asReference) return reference;
  // A caller that wants a value gets the area folded through its aggregate.
  return AggregateReference(reference, info, flags, state, aggregate);
}

TFormulaValue TOffsetToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state) const {
  int32_t height = 0, width = 0, rows = 0, cols = 0;
  bool hasHeight = false, hasWidth = false, present = false;
  TFormulaValue failure;
  auto fail = [&](int32_t left, const TFormulaValue& f) {
    SkipArguments(list, left);
    return f;
  };
  // Arguments past the fifth are skipped. Width and height come first since they are the last
  // arguments, and fail skips those still left.
  SkipArguments(list, std::max(ArgCount - 5, 0));
  if (ArgCount >= 5) {
    if (!OptionalInt(list, info, flags, state, width, hasWidth, failure)) return fail(4, failure);
    // A width or height given as 0 is #REF! at once.
    if (hasWidth && width == 0) return fail(4, Error(ErrRef));
  }
  if (ArgCount >= 4) {
    if (!OptionalInt(list, info, flags, state, height, hasHeight, failure)) return fail(3, failure);
    if (hasHeight && height == 0) return fail(3, Error(ErrRef));
  }
  // rows and cols default to 0 when absent; present is not needed for them.
  if (ArgCount >= 3 && !OptionalInt(list, info, flags, state, cols, present, failure)) return fail(2, failure);
  if (ArgCount >= 2 && !OptionalInt(list, info, flags, state, rows, present, failure)) return fail(1, failure);
  const TFormulaValue reference = list.EvalRefArg(info, flags, state);
  if (reference.IsError()) return reference;
  std::vector<TAddress> areas;
  // The reference must be a single area, that is exactly one corner pair.
  if (ValueToAddressList(reference, areas, ErrRef) != kRangeArgOk || areas.size() != 2) return Error(ErrRef);
  TAddress first = areas[0], last = areas[1];
  Order(first, last);
  if (hasWidth && width < 0) {
    // A negative width turns into a positive one ending at the shifted column. For example, column
    // 5, cols 0 and width -3 gives cols -2, so the area spans columns 3 to 5.
    cols = cols + width + 1;
    width = -width;
  }
  if (hasHeight && height < 0) {
    rows = rows + height + 1;
    height = -height;
  }
  // The arithmetic is done in 64 bits, so large offsets cannot overflow before the bounds check.
  const int64_t firstRow = int64_t(first.Row) + rows, firstCol = int64_t(first.Col) + cols;
  // Without a height or width, the original area's size is kept and only moved.
  const int64_t lastRow = hasHeight ? firstRow + height - 1 : int64_t(last.Row) + rows;
  const int64_t lastCol = hasWidth ? firstCol + width - 1 : int64_t(last.Col) + cols;
  const int64_t maxRow = DzvConsts::MaxRowCount(), maxCol = DzvConsts::MaxColumnCount();
  // Any corner outside 1..the sheet's maximum makes the whole result #REF!.
  if (firstRow < 1 || firstCol < 1 || firstRow > maxRow || firstCol > maxCol || lastRow < 1 || lastCol < 1 ||
      lastRow > maxRow || lastCol > maxCol)
    return Error(ErrRef);
  // Workbook, text and sheets come from the original corners.
  TAddress a = first, b = last;
  a.Row = static_cast<int32_t>(firstRow);
  a.Col = static_cast<int32_t>(firstCol);
  b.Row = static_cast<int32_t>(lastRow);
  b.Col = static_cast<int32_t>(lastCol);
  return AreaValue(a, b);
}

TFormulaValue TOffsetToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state, const TBaseAggregate* aggregate) const {
  const TFormulaValue reference = EvaluateRef(list, info, flags, state);
  if (reference.IsError()) return reference;
  std::vector<TAddress> areas;
  ValueToAddressList(reference, areas, ErrRef);
  // A single-cell result still has to give one corner pair here; anything else is #REF!.
  if (areas.size() != 2) return Error(ErrRef);
  // Corners in different workbooks give #VALUE!.
  if (areas[0].Workbook != areas[1].Workbook) return Error(ErrValue);
  // A caller that folds ranges (SUM, COUNT, a union under them) folds the
  // area itself, in array formulas too.
  const bool folds = aggregate && !aggregate->ReturnsArray() && aggregate != &DefaultAggregate();
  // In an array formula whose caller does not fold, the area must lie on one sheet. Its cells are
  // gathered into an array, and a single cell comes back as a value.
  if (info.IsArrayFormula && !folds) {
    if (!SameSheet(areas[0], areas[1])) return Error(ErrValue);
    return CollapseSingleElementArray(AggregateReference(reference, info, flags, state, &ArrayAggregateAll()));
  }
  return AggregateReference(reference, info, flags, state, aggregate);
}

// --- ROW, COLUMN, ROWS, COLUMNS, AREAS, TRANSPOSE ------------------------------------------------

namespace {

// Both an array formula and an array argument somewhere above count as array context.
bool ArrayContext(const TWorkbookInfo& info) { return info.IsArrayFormula || info.ArrayDepth > 0; }

// Consecutive numbers from start, down a column or along a row.
TFormulaValue Sequence(int32_t start, int32_t count, bool down) {
  // The count decides the shape, so a count of 1 collapses to a single number.
  TFormulaValueArray2 a = FormulaArrayCreate(down ? count : 1, down ? 1 : count);
  for (int32_t i = 0; i < count; ++i)
    (*a)[static_cast<size_t>(down ? i : 0)][static_cast<size_t>(down ? 0 : i)] =
        TSingleFormulaValue::FromNumber(start + i);
  return CollapseSingleElementArray(TFormulaValue::FromArray(a));
}

TFormulaValue RowOrColumn(const TBaseFunctionToken& token, TParsedTokenList& list, TWorkbookInfo& info,
                          TCalcFlags flags, TCalcState& state, bool rows) {
  if (token.ArgCount == 0) {
    // info.Row and info.Col are taken as 0-based, hence the + 1, with the offsets giving the cell
    // within a multi-cell formula. For example, Row 4 and offset 0 gives 5, and an array formula 3
    // rows tall gives {5;6;7}.
    const int32_t at = rows ? info.Row + 1 + info.RowOffset : info.Col + 1 + info.ColOffset;
    const int32_t span = rows ? info.ArrayRows : info.ArrayCols;
    if (info.IsArrayFormula && span > 1) return Sequence(at, span, rows);
    return TFormulaValue::FromInteger(at);
  }
  SkipArguments(list, token.ArgCount - 1);
  const TFormulaValue reference = list.EvalRefArg(info, flags, state);
  if (reference.IsError()) return reference;
  TAddress first, last;
  if (ValueToAddressPair(reference, first, last, ErrRef) != kRangeArgOk) return Error(ErrRef);
  Order(first, last);
  const int32_t from = rows ? first.Row : first.Col, to = rows ? last.Row : last.Col;
  // In array context every row or column of the reference is returned, so ROW(B3:B5) gives
  // {3;4;5}; otherwise only the first, 3.
  if (ArrayContext(info)) return Sequence(from, to - from + 1, rows);
  return TFormulaValue::FromInteger(from);
}

TFormulaValue RowsOrColumns(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            bool rows) {
  TRangeArgOptions options;
  options.AllowArray = true;
  options.KeepErrorElement = true;
  options.DefaultError = ErrRef;
  TFormulaValueArray2 array;
  TAddress first, last;
  const int32_t code = GetSingleRangeArg(list, info, flags, state, options, array, first, last);
  if (code != kRangeArgOk) return Error(code);
  // An array answers with its own rows and columns.
  if (array) return TFormulaValue::FromInteger(rows ? RowsOf(array) : ColsOf(array));
  // An area spanning sheets gives #REF!.
  if (!SameSheet(first, last)) return Error(ErrRef);
  Order(first, last);
  return TFormulaValue::FromInteger(rows ? last.Row - first.Row + 1 : last.Col - first.Col + 1);
}

}  // namespace

TFormulaValue TRowToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                  const TBaseAggregate*) const {
  return RowOrColumn(*this, list, info, flags, state, true);
}

TFormulaValue TColToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                  const TBaseAggregate*) const {
  return RowOrColumn(*this, list, info, flags, state, false);
}

TFormulaValue TRowsToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate*) const {
  // Only the last argument is read; any before it are skipped.
  SkipArguments(list, ArgCount - 1);
  return RowsOrColumns(list, info, flags, state, true);
}

TFormulaValue TColumnsToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  SkipArguments(list, ArgCount - 1);
  return RowsOrColumns(list, info, flags, state, false);
}

TFormulaValue TAreasToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate*) const {
  SkipArguments(list, ArgCount - 1);
  const TFormulaValue reference = list.EvalRefArg(info, flags, state);
  std::vector<TAddress> ranges;
  const int32_t code = ReferenceToRanges(reference, ranges);
  if (code != 255) return Error(ErrRef);
  // The reference gives no area at all, so the answer is #NULL!; otherwise each corner pair counts
  // as one area.
  if (ranges.empty()) return Error(ErrNull);
  return TFormulaValue::FromInteger(PairCount(ranges));
}

TFormulaValue TTransposeToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state, const TBaseAggregate*) const {
  SkipArguments(list, ArgCount - 1);
  TRangeArgOptions options;
  options.AllowArray = true;
  options.ForceArray = true;
  // A scalar is a 1 x 1 array and comes back as it is: "3" stays a text.
  options.AllowNumber = false;
  options.DefaultError = ErrValue;
  bool isValue = false;
  TFormulaValueArray2 array;
  std::vector<TAddress> areas;
  const int32_t code = GetRangeArg(list, info, flags, state, options, isValue, array, areas);
  if (code != kRangeArgOk) return Error(code);
  if (!array) {
    // Several areas give #VALUE!.
    if (PairCount(areas) != 1) return Error(ErrValue);
    TAddress first = areas[0], last = areas[1];
    if (!SameSheet(first, last)) return Error(ErrRef);
    // A cell reference is transposed only in array context; elsewhere it gives #VALUE!.
    if (!ArrayContext(info)) return Error(ErrValue);
    Order(first, last);
    // The area's cells are read into one array through ArrayAggregateAll, and an aborted
    // calculation answers #N/A.
    const TFormulaValue cells = ArrayAggregateAll().AggRange(info, flags, state, first.Sheet, last.Sheet, first.Row,
                                                             first.Col, last.Row, last.Col);
    if (state.Abort) return Error(ErrNA);
    if (cells.IsError()) return cells;
    // A result that is not an array, such as a single cell, is returned as it is.
    if (!cells.IsArray()) return cells;
    array = cells.Array;
  }
  const int32_t rows = RowsOf(array), cols = ColsOf(array);
  // The result has the rows and columns swapped: a 2 x 3 array becomes 3 x 2.
  TFormulaValueArray2 result = FormulaArrayCreate(cols, rows);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      (*result)[static_cast<size_t>(c)][static_cast<size_t>(r)] = (*array)[static_cast<size_t>(r)][static_cast<size_t>(c)];
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

// --- ADDRESS -------------------------------------------------------------------------------------------

TFormulaValue TAddressToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  // The argument types and defaults line up by position: row, column, abs_num, a1 and sheet text.
  // Only the first n of each are passed.
  constexpr TArgType kTypes[] = {TArgType::Int, TArgType::Int, TArgType::Int, TArgType::Boolean, TArgType::String};
  std::vector<TSingleFormulaValue> values = {
      TSingleFormulaValue::FromNumber(0), TSingleFormulaValue::FromNumber(0), TSingleFormulaValue::FromNumber(1),
      TSingleFormulaValue::FromBoolean(true), TSingleFormulaValue::FromString(plat::UString())};
  // At most five arguments are used; surplus ones are skipped first.
  const size_t n = static_cast<size_t>(std::clamp(ArgCount, 0, 5));
  SkipArguments(list, ArgCount - static_cast<int32_t>(n));
  return EvaluateWithArgTypes(list, info, flags, state, false, std::span<const TArgType>(kTypes, n),
                              std::span<TSingleFormulaValue>(values.data(), n));
}

TFormulaValue TAddressToken::EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const {
  // An argument beyond those given takes the fallback, so abs_num defaults to 1.
  auto number = [&](size_t i, int32_t fallback) {
    return i < values.size() ? static_cast<int32_t>(values[i].Number) : fallback;
  };
  const int32_t row = number(0, 0), col = number(1, 0);
  int32_t absNum = number(2, 1);
  // A1 style is used when the fourth argument is absent or nonzero.
  const bool a1 = values.size() < 4 || values[3].Number != 0;
  const plat::UString sheet = values.size() >= 5 ? values[4].Text : plat::UString();
  // The BIFF8 limits also accept 5..8 for 1..4.
  const int32_t maxAbs = DzvConsts::MaxRowCount() <= 65536 ? 8 : 4;
  if (absNum < 1 || absNum > maxAbs) return Error(ErrValue);
  if (row < 1 || row > DzvConsts::MaxRowCount() || col < 1 || col > DzvConsts::MaxColumnCount())
    return Error(ErrValue);
  // d picks the style: 0 both absolute, 1 row only, 2 column only, 3 neither. 5..8 fold onto 0..3,
  // so abs_num 3 or 7 gives a relative row and an absolute column.
  const int32_t d = (absNum - 1) % 4;
  const bool colAbsolute = d == 0 || d == 2, rowAbsolute = d == 0 || d == 1;
  const TCellAddress address = TCellAddress::CreateSheet(sheet, row, col, rowAbsolute, colAbsolute);
  if (a1) return TFormulaValue::FromString(address.GetCellRef());
  // In R1C1 style a relative part is written in brackets, so ADDRESS(2, 3, 4, FALSE) gives
  // "R[2]C[3]" after the sheet prefix.
  const plat::UString r = rowAbsolute ? plat::IntToStr(row) : u"[" + plat::IntToStr(row) + u"]";
  const plat::UString c = colAbsolute ? plat::IntToStr(col) : u"[" + plat::IntToStr(col) + u"]";
  return TFormulaValue::FromString(address.GetSheetPrefix() + u"R" + r + u"C" + c);
}

// --- copies and registration ------------------------------------------------------------------------

TTokenPtr TVLookupToken::CreateCopy() const { return CopyOfToken<TVLookupToken>(*this); }
// Each copy is made by CopyOfToken with the token's own type.
TTokenPtr THLookupToken::CreateCopy() const { return CopyOfToken<THLookupToken>(*this); }
TTokenPtr TMatchToken::CreateCopy() const { return CopyOfToken<TMatchToken>(*this); }
TTokenPtr TLookupToken::CreateCopy() const { return CopyOfToken<TLookupToken>(*this); }
TTokenPtr TIndexToken::CreateCopy() const { return CopyOfToken<TIndexToken>(*this); }
TTokenPtr TOffsetToken::CreateCopy() const { return CopyOfToken<TOffsetToken>(*this); }
TTokenPtr TRowToken::CreateCopy() const { return CopyOfToken<TRowToken>(*this); }
TTokenPtr TColToken::CreateCopy() const { return CopyOfToken<TColToken>(*this); }
TTokenPtr TRowsToken::CreateCopy() const { return CopyOfToken<TRowsToken>(*this); }
TTokenPtr TColumnsToken::CreateCopy() const { return CopyOfToken<TColumnsToken>(*this); }
TTokenPtr TAreasToken::CreateCopy() const { return CopyOfToken<TAreasToken>(*this); }
TTokenPtr TTransposeToken::CreateCopy() const { return CopyOfToken<TTransposeToken>(*this); }
TTokenPtr TAddressToken::CreateCopy() const { return CopyOfToken<TAddressToken>(*this); }

namespace {
// These ids must stay the same as those registered below, since unregistering goes by this list.
constexpr int32_t kLookupFunctionIds[] = {8, 9, 28, 29, 64, 75, 76, 77, 78, 83, 101, 102, 219};
}  // namespace

// Each function id is bound to the maker of its token type.
void functions::RegisterLookupTokens() {
  RegisterFunctionTokenMaker(8, TokenMakerOf<TRowToken>());
  RegisterFunctionTokenMaker(9, TokenMakerOf<TColToken>());
  RegisterFunctionTokenMaker(28, TokenMakerOf<TLookupToken>());
  RegisterFunctionTokenMaker(29, TokenMakerOf<TIndexToken>());
  RegisterFunctionTokenMaker(64, TokenMakerOf<TMatchToken>());
  RegisterFunctionTokenMaker(75, TokenMakerOf<TAreasToken>());
  RegisterFunctionTokenMaker(76, TokenMakerOf<TRowsToken>());
  RegisterFunctionTokenMaker(77, TokenMakerOf<TColumnsToken>());
  RegisterFunctionTokenMaker(78, TokenMakerOf<TOffsetToken>());
  RegisterFunctionTokenMaker(83, TokenMakerOf<TTransposeToken>());
  RegisterFunctionTokenMaker(101, TokenMakerOf<THLookupToken>());
  RegisterFunctionTokenMaker(102, TokenMakerOf<TVLookupToken>());
  RegisterFunctionTokenMaker(219, TokenMakerOf<TAddressToken>());
}

void functions::UnregisterLookupTokens() {
  // Removes the makers for every id in the list above.
  for (const int32_t id : kLookupFunctionIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
