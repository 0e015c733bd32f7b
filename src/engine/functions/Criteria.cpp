/*
 * Implements the criteria objects and their factories. For a value criteria, Matches reads the
 * record's cell in Column as a calculation value and hands it to MatchesValue. MatchesValue
 * dispatches on Op to the subclass's Equals, NotEquals or CompareTo. CreateValueCriteria strips an
 * operator prefix with ParseCriteriaOperator and picks the subclass by trying, in order, empty,
 * number, numeric text, boolean, the TRUE and FALSE words, date text, then plain or wildcard text.
 * TFormulaCriteria instead evaluates a parsed formula once per record, shifting its row offset to
 * follow that record.
 */
#include "engine/functions/Criteria.h"

#include "engine/core/CellValue.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/Wildcards.h"

namespace dzv {
namespace {

// Texts compare in the user's locale, ignoring case.
constexpr int32_t kTextCompare = 3;

// Goes through a cell value, so numbers and booleans are turned into their display text. Text
// criteria can then compare against any kind of value.
plat::UString TextOf(const TFormulaValue& value) { return CellValueAsText(TCellValue::FromFormulaValue(value)); }

}  // namespace

// --- value criteria ------------------------------------------------------------

bool TValueCriteria::Matches(IFormulaWorkbook& workbook, TCalcState& state, int32_t row, int32_t sheet,
                             TCalcFlags flags) {
  // Column is used as given. A criteria made with Column -1 is only meant to be asked through
  // MatchesValue.
  const TCellValue cell = workbook.GetCellValueForCalc(sheet, row, Column, flags, state, -1);
  return MatchesValue(CellValueToCalcValue(cell, workbook.GetDates1904()).ToFormulaValue());
}

bool TValueCriteria::NotEquals(const TFormulaValue& value) const { return !Equals(value); }

// CompareTo reports the criteria value against the cell value, so the ordering operators are
// mirrored. For ">5" and a cell holding 7, order is -1 (5 is below 7) and CriteriaGreater holds.
// When CompareTo returns false (the value is not comparable), all four ordering operators fail.
bool TValueCriteria::MatchesValue(const TFormulaValue& value) const {
  int32_t order = 0;
  switch (Op) {
    case CriteriaEqual: return Equals(value);
    case CriteriaNotEqual: return NotEquals(value);
    case CriteriaGreater: return CompareTo(value, order) && order < 0;
    case CriteriaGreaterOrEqual: return CompareTo(value, order) && order <= 0;
    case CriteriaLess: return CompareTo(value, order) && order > 0;
    case CriteriaLessOrEqual: return CompareTo(value, order) && order >= 0;
  }
  // Reached only for an Op outside the enumeration.
  return false;
}

// Stands for a criteria with nothing after its operator, such as "=" or "<>". Ordering operators
// never hold for it.
bool TNullCriteria::CompareTo(const TFormulaValue&, int32_t& order) const {
  order = 0;
  return false;
}
bool TNullCriteria::Equals(const TFormulaValue& value) const {
  // Only a number value equal to 0 counts as equal.
  return value.IsNumber() && NumberOf(value) == 0;
}
// Every value counts as unequal, so "<>" matches anything the criteria is asked about.
bool TNullCriteria::NotEquals(const TFormulaValue&) const { return true; }

bool TDoubleCriteria::CompareTo(const TFormulaValue& value, int32_t& order) const {
  order = 0;
  // Text, booleans and errors are not ordered against a number, so ">5" never matches them.
  if (!IsNumberOrDate(value)) return false;
  order = CompareDouble(Value, NumberOf(value));
  return true;
}
bool TDoubleCriteria::Equals(const TFormulaValue& value) const {
  // Numbers and dates compare exactly. Text is accepted too when it parses as a number, so the
  // text "5" equals criteria 5. A parse that throws counts as no match.
  if (IsNumberOrDate(value)) return NumberOf(value) == Value;
  if (!value.IsString()) return false;
  double n = 0;
  try {
    return TryStrToNumber(TextOf(value), true, n) && n == Value;
  } catch (const plat::Exception&) {
    return false;
  }
}
bool TDoubleCriteria::NotEquals(const TFormulaValue& value) const {
  // No text parsing here: any non-number value, text included, counts as unequal.
  return !IsNumberOrDate(value) || CompareDouble(Value, NumberOf(value)) != 0;
}

bool TBoolCriteria::CompareTo(const TFormulaValue& value, int32_t& order) const {
  order = 0;
  if (!value.IsBoolean()) return false;
  // TRUE minus FALSE gives 1. So with criteria "<TRUE" and a FALSE cell, order is 1 and
  // CriteriaLess holds, placing FALSE below TRUE.
  order = static_cast<int32_t>(Value) - static_cast<int32_t>(value.GetAsBoolean());
  return true;
}
bool TBoolCriteria::Equals(const TFormulaValue& value) const {
  return value.IsBoolean() && value.GetAsBoolean() == Value;
}
bool TBoolCriteria::NotEquals(const TFormulaValue& value) const { return !Equals(value); }

bool TStringCriteria::CompareTo(const TFormulaValue& value, int32_t& order) const {
  order = 0;
  if (!value.IsString()) return false;
  const int32_t c = StrCompare(Value, value.GetAsString(), kTextCompare);
  // Clamps the locale comparison to -1, 0 or 1, as the IValueCriteria contract requires. Only text
  // values are ordered.
  order = c < 0 ? -1 : c > 0 ? 1 : 0;
  return true;
}
bool TStringCriteria::Equals(const TFormulaValue& value) const {
  // Equality converts any value to text, so a number cell whose text equals the criteria matches.
  // NotEquals below looks at text values only.
  return StrEquals(TextOf(value), Value, kTextCompare);
}
bool TStringCriteria::NotEquals(const TFormulaValue& value) const {
  return !value.IsString() || StrCompare(Value, value.GetAsString(), kTextCompare) != 0;
}

bool TStringWithWildcardsCriteria::Equals(const TFormulaValue& value) const {
  // Matches the whole text of the value against the pattern. NotEquals is its negation, so "<>a*"
  // keeps only the values the pattern rejects.
  return MatchWithWildcards(Value, TextOf(value), kTextCompare, TildeOnlyWildcards);
}
bool TStringWithWildcardsCriteria::NotEquals(const TFormulaValue& value) const { return !Equals(value); }

// --- computed criteria -------------------------------------------------------------

TFormulaCriteria::TFormulaCriteria(std::unique_ptr<TParsedTokenList> tokens, IFormulaWorkbook* workbook,
                                   int32_t sheet, int32_t firstRow, const TRowAndCols& position)
    : StartRow(firstRow + 1),
      tokens_(std::move(tokens)),
      info_(workbook, sheet, position.Row - 1, position.Col - 1, position.RowCount, position.ColCount, 0, 0, false) {}

// Defined out of line so that the unique_ptr to TParsedTokenList is destroyed where that type is
// complete.
TFormulaCriteria::~TFormulaCriteria() = default;

bool TFormulaCriteria::Matches(IFormulaWorkbook&, TCalcState& state, int32_t row, int32_t, TCalcFlags flags) {
  // A criteria without tokens never holds.
  if (!tokens_ || tokens_->IsEmpty()) return false;
  // Makes the first record row offset 0, so the formula's relative references read the first
  // record as written. With the header on row 2, StartRow is 3 and record row 5 gets offset 2.
  info_.RowOffset = row - StartRow;
  const TFormulaValue result = tokens_->Evaluate(info_, flags, state);
  bool flag = false;
  // Only a result that converts to boolean TRUE holds; errors and unconvertible values fail the
  // record. An array result is reduced to its first element when it has a single one.
  return TryValueToBoolean(FirstElementIfSingle(result), flag) && flag;
}

// --- making criteria -------------------------------------------------------------------

TCriteriaOperator ParseCriteriaOperator(const plat::UString& text, plat::UString& rest) {
  // The three operator characters come from the formula token tables. The two-character forms
  // "<>", "<=" and ">=" are checked before the single "<" and ">". For example, "<=5" gives
  // CriteriaLessOrEqual with rest "5", while "abc" gives CriteriaEqual with rest "abc".
  const char16_t equal = FormulaTokenChar(31), less = FormulaTokenChar(29), greater = FormulaTokenChar(33);
  rest = text;
  if (text.empty()) return CriteriaEqual;
  const char16_t first = text[0];
  const char16_t second = text.size() > 1 ? text[1] : u'\0';
  if (first == equal) {
    rest = text.substr(1);
    return CriteriaEqual;
  }
  if (first == less) {
    // A lone "<" leaves an empty rest, which later makes a TNullCriteria. A lone ">" reaches the
    // same result through substr(1).
    if (text.size() == 1) {
      rest.clear();
      return CriteriaLess;
    }
    if (second == greater) {
      rest = text.substr(2);
      return CriteriaNotEqual;
    }
    if (second == equal) {
      rest = text.substr(2);
      return CriteriaLessOrEqual;
    }
    rest = text.substr(1);
    return CriteriaLess;
  }
  if (first == greater) {
    if (second == equal) {
      rest = text.substr(2);
      return CriteriaGreaterOrEqual;
    }
    rest = text.substr(1);
    return CriteriaGreater;
  }
  return CriteriaEqual;
}

std::shared_ptr<IValueCriteria> CreateValueCriteria(const TFormulaValue& value, int32_t column, bool allowWildcards,
                                                    bool dates1904) {
  TCriteriaOperator op = CriteriaEqual;
  // Non-text values keep their own value and the equal operator. Only text can carry an operator
  // prefix.
  TFormulaValue v = value;
  if (value.IsString()) {
    plat::UString rest;
    op = ParseCriteriaOperator(value.GetAsString(), rest);
    v = TFormulaValue::FromString(rest);
  }
  // An empty value, or a text that was nothing but an operator, makes the null criteria.
  if (v.GetValueKind() == TFormulaValueKind::Empty) return std::make_shared<TNullCriteria>(op, column);
  if (IsNumberOrDate(v)) return std::make_shared<TDoubleCriteria>(op, column, NumberOf(v));
  const plat::UString text = TextOf(v);
  // The number parse uses the trimmed text, so " 5 " becomes 5. Text criteria keep the untrimmed
  // text.
  const plat::UString trimmed = plat::Trim(text);
  double n = 0;
  try {
    // A parse that throws falls through to the remaining kinds.
    if (!trimmed.empty() && TryStrToNumber(trimmed, true, n)) return std::make_shared<TDoubleCriteria>(op, column, n);
  } catch (const plat::Exception&) {
  }
  if (v.IsBoolean()) return std::make_shared<TBoolCriteria>(op, column, v.GetAsBoolean());
  // The TRUE and FALSE words are compared ignoring case, so "=true" becomes a boolean criteria
  // rather than text.
  if (StrEquals(text, FormulaTokenText(1), kTextCompare)) return std::make_shared<TBoolCriteria>(op, column, true);
  if (StrEquals(text, FormulaTokenText(2), kTextCompare)) return std::make_shared<TBoolCriteria>(op, column, false);
  // A date or time written as text stands for its serial, so that it
  // orders and finds date cells.
  if (v.IsString() && !trimmed.empty()) {
    double dateTime = 0, serial = 0;
    try {
      // The serial depends on dates1904, so the same date text gives different serials in the two
      // date systems. A failing or throwing parse falls through to text.
      if (TryStrToDateTimeSerial(trimmed, dateTime) && TryDateTimeToSerial(dates1904, serial, dateTime))
        return std::make_shared<TDoubleCriteria>(op, column, serial);
    } catch (const plat::Exception&) {
    }
  }
  // Wildcards are only interpreted when the caller asks for them. Otherwise "a*" matches only the
  // literal text.
  if (allowWildcards) return std::make_shared<TStringWithWildcardsCriteria>(op, column, text);
  return std::make_shared<TStringCriteria>(op, column, text);
}

std::shared_ptr<ICriteria> CreateFalseCriteria() { return std::make_shared<TFalseCriteria>(); }

std::shared_ptr<ICriteria> CreateFormulaCriteria(std::unique_ptr<TParsedTokenList> tokens, IFormulaWorkbook* workbook,
                                                 int32_t sheet, int32_t firstRow, const TRowAndCols& position) {
  return std::make_shared<TFormulaCriteria>(std::move(tokens), workbook, sheet, firstRow, position);
}

}  // namespace dzv
