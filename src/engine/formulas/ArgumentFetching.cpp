/*
 * Fetches and converts function arguments from a parsed token list while a formula is evaluated.
 * The typed getters each run GetArg, which returns an error as the status, hands an array back to
 * the caller for element-wise use, and passes a scalar to one of the TryValueTo* conversions.
 * GetArgs reads a whole argument list from the last type to the first, and EvaluateWithArgTypes
 * then either calls EvaluateArgs once or broadcasts it over every element of the arrays.
 * EvalRangeArg asks for a reference and, when the options allow, falls back to the argument's
 * value as an array; ArrayArgumentValue can limit that value to the used rows through
 * state.RowClip. The broadcast helpers size the result arrays and write error elements, and
 * TAsArrayFormula sets info.IsArrayFormula for one scope and restores it afterwards.
 */
#include "engine/formulas/ArgumentFetching.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefOperatorTokens.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

using K = TFormulaValueKind;

// The number an integer conversion reads: texts with the current settings.
bool ReadNumber(const TFormulaValue& value, double& n) {
  // n is zeroed first, so Empty and MissingArg read as 0 with success, and every false return
  // leaves 0.
  n = 0;
  // A one-element array reads as its element; any larger array fails.
  const TFormulaValue v = FirstElementIfSingle(value);
  if (v.IsArray()) return false;
  const TSingleFormulaValue s = v.GetSingleValue();
  switch (s.Kind) {
    case K::Number:
    case K::DateTime: n = s.Number; return true;
    case K::Boolean: n = s.Number != 0 ? 1 : 0; return true;
    case K::Empty:
    case K::MissingArg: return true;
    case K::StringValue:
      // Empty text fails instead of reading as 0.
      if (s.Text.empty()) return false;
      // An exception thrown by the text conversion becomes a plain false.
      try {
        return TryStrToNumber(s.Text, true, n);
      } catch (const plat::Exception&) {
        return false;
      }
    default: return false;
  }
}

// Sets the error code and returns false, so callers can fail in a single return statement.
bool Fail(int32_t& error, int32_t code) {
  error = code;
  return false;
}

TSingleFormulaValue NumberElement(double n) { return TSingleFormulaValue::FromNumber(n); }

// The aggregate that a scalar argument's operand is evaluated with: in an
// array context the array of a range, where a union has no value.
const TBaseAggregate& ScalarOperandAggregate(const TWorkbookInfo& info) {
  // Both an array formula and a nonzero ArrayDepth select the array operand aggregate; otherwise
  // the default one is used.
  return info.IsArrayFormula || info.ArrayDepth > 0 ? ArrayOperandAggregate() : DefaultAggregate();
}

// The token that gives the value of the argument ending before position,
// past the parentheses and spaces around it.
const TBaseParsedToken* ValueToken(const TParsedTokenList& list, int32_t position) {
  // Walks backwards from position - 1 over tokens that are ignored in calculation; returns nullptr
  // when only such tokens come before position.
  for (int32_t i = position - 1; i >= 0; --i) {
    const TBaseParsedToken* token = list.GetToken(i);
    if (!dynamic_cast<const TIgnoreInCalcToken*>(token)) return token;
  }
  return nullptr;
}

}  // namespace

// Looks at the argument that ends at the list's current position, so this must be called before
// that argument is consumed.
bool IsUnionArgument(const TParsedTokenList& list) {
  return dynamic_cast<const TUnionToken*>(ValueToken(list, list.Position())) != nullptr;
}

namespace {

// Whether the argument ending before position is made of cell references,
// scalar constants and the element-wise operators alone, at least one of
// them: no function, name, array constant or reference operator, whose
// value could depend on how many rows its ranges have.
bool ElementWiseOverReferences(TParsedTokenList& list, int32_t position) {
  // SkipArg moves the list, so the position is saved and restored; begin is the first token of the
  // argument.
  const int32_t saved = list.Position();
  list.SetPosition(position);
  const bool whole = list.SkipArg();
  const int32_t begin = list.Position();
  list.SetPosition(saved);
  if (!whole) return false;
  bool anyOperator = false;
  for (int32_t i = begin; i < position; ++i) {
    const TBaseParsedToken* t = list.GetToken(i);
    if (dynamic_cast<const TBaseArithOpToken*>(t) || dynamic_cast<const TEqualityToken*>(t) ||
        dynamic_cast<const TConcatToken*>(t)) {
      anyOperator = true;
    } else if (!dynamic_cast<const TBaseRefToken*>(t) && !dynamic_cast<const TIgnoreInCalcToken*>(t) &&
               !dynamic_cast<const TUPlusToken*>(t) && !dynamic_cast<const TNumDataToken*>(t) &&
               !dynamic_cast<const TIntDataToken*>(t) && !dynamic_cast<const TStrDataToken*>(t) &&
               !dynamic_cast<const TBoolDataToken*>(t) && !dynamic_cast<const TErrDataToken*>(t)) {
      return false;
    }
  }
  // At least one operator is needed. For example, A1:A100*2 gives true, A1:A100 alone gives false,
  // and SUM(A1:A3)+1 gives false because the function token fails the check.
  return anyOperator;
}

// The value of the argument ending before position, as in an array
// formula. With tallRows, an element-wise expression over ranges that
// reach past the used rows is computed down to the first row after them
// when every range it reads covers the same rows: that row's elements are
// those of every row after it. tallRows then holds the rows the array
// stands for.
TFormulaValue ArrayArgumentValue(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                 int32_t position, int32_t* tallRows) {
  // The argument is evaluated as in an array formula, and the previous flag comes back when
  // context is destroyed.
  const TAsArrayFormula context(info, true);
  if (tallRows) *tallRows = 0;
  // Substitution of data-table input cells turns row clipping off.
  const bool substitutes = state.RowInputCell.IsSet() || state.ColInputCell.IsSet() || state.DataTableRow > 0;
  // Clipping needs a caller that wants tallRows, no clip already active from an enclosing
  // evaluation, no substitution, and an element-wise argument.
  if (tallRows && !state.RowClip && !substitutes && ElementWiseOverReferences(list, position)) {
    TRowClip clip;
    TFormulaValue v;
    {
      // The scope resets state.RowClip even when evaluation throws, so the pointer to the local
      // clip never outlives it.
      struct TScope {
        TCalcState& State;
        ~TScope() { State.RowClip = nullptr; }
      } scope{state};
      state.RowClip = &clip;
      list.SetPosition(position);
      v = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
    }
    // When reading reached the last row, the value is already complete and tallRows stays 0.
    if (!clip.Mixed && clip.ReadTo == clip.LastRow) return v;
    // Example: FirstRow 0, ReadTo 10 and LastRow 999 need an 11-row result; tallRows then becomes
    // 1000.
    if (!clip.Mixed && v.IsArray() && RowsOf(v.Array) == clip.ReadTo - clip.FirstRow + 1) {
      *tallRows = clip.LastRow - clip.FirstRow + 1;
      return v;
    }
  }
  // Mixed ranges or a shape mismatch fall through to an unclipped evaluation, so the argument is
  // then evaluated a second time.
  list.SetPosition(position);
  return list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
}

// Evaluates the next argument: errors are the status, arrays go to array,
// a missing argument leaves the default; the rest is converted.
template <typename Convert>
TFormulaValue GetArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                     TFormulaValueArray2& array, Convert convert) {
  // Reset first, so a null array tells the caller that the argument was a scalar.
  array.reset();
  const TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &ScalarOperandAggregate(info));
  // An error value is returned as the status, and the out value is not touched.
  if (v.IsError()) return TFormulaValue::FromError(v.GetAsError());
  // A missing argument returns an empty status and leaves the caller's default in place.
  if (v.IsMissingArg()) return TFormulaValue();
  if (v.IsArray()) {
    // Arrays are not converted here; the caller converts their elements one by one.
    array = v.Array;
    return TFormulaValue();
  }
  return convert(v);
}

// An empty value means success, and anything else is the error.
TFormulaValue Status(bool ok, int32_t error) { return ok ? TFormulaValue() : TFormulaValue::FromError(error); }

// Writes are dropped when result is null or the row or column lies outside it, so ragged rows are
// tolerated.
void SetElement(TFormulaValueArray2& result, int32_t row, int32_t col, const TSingleFormulaValue& value) {
  if (result && row < RowsOf(result) && col < static_cast<int32_t>((*result)[static_cast<size_t>(row)].size()))
    (*result)[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
}

// Converts a scalar to an argument type as the typed getters do; false
// with the error in value.
bool ConvertScalar(const TFormulaValue& v, bool dates1904, TArgType type, TSingleFormulaValue& value) {
  // The error starts as #VALUE!; only the integer conversions can change it, for example to #NUM!.
  // String and Object never fail.
  int32_t error = ErrValue;
  bool ok = true;
  switch (type) {
    case TArgType::Int:
    case TArgType::UInt: {
      int32_t n = 0;
      ok = type == TArgType::Int ? TryValueToInt(v, n, error) : TryValueToUInt(v, n, error);
      value = NumberElement(n);
      break;
    }
    case TArgType::Double: {
      double n = 0;
      ok = TryValueToNumber(v, n, dates1904);
      value = NumberElement(n);
      break;
    }
    case TArgType::Boolean: {
      bool b = false;
      ok = TryValueToBoolean(v, b);
      value = TSingleFormulaValue::FromBoolean(b);
      break;
    }
    case TArgType::String: value = TSingleFormulaValue::FromString(CellValueAsText(TCellValue::FromFormulaValue(v))); break;
    case TArgType::Object: value = v.GetSingleValue(); break;
  }
  // On failure the error becomes the element itself, which callers can store directly.
  if (!ok) value = TSingleFormulaValue::FromError(error);
  return ok;
}

}  // namespace

// The range is checked before truncation, and NaN fails the comparison, giving #NUM!. For example,
// 3.9 gives 3, -3.9 gives -3, and 3e9 gives #NUM!.
bool TryValueToInt(const TFormulaValue& value, int32_t& result, int32_t& error) {
  result = 0;
  double n = 0;
  if (!ReadNumber(value, n)) return Fail(error, ErrValue);
  if (!(n <= 2147483647.0 && n >= -2147483648.0)) return Fail(error, ErrNum);
  result = static_cast<int32_t>(std::trunc(n));
  return true;
}

// NaN or a value above the int32 maximum gives #NUM!, and a negative value gives #VALUE!. For
// example, -0.5 gives #VALUE!, while -0.0 is not below zero and gives 0.
bool TryValueToUInt(const TFormulaValue& value, int32_t& result, int32_t& error) {
  result = 0;
  double n = 0;
  if (!ReadNumber(value, n)) return Fail(error, ErrValue);
  if (std::isnan(n) || n > 2147483647.0) return Fail(error, ErrNum);
  if (n < 0) return Fail(error, ErrValue);
  result = static_cast<int32_t>(std::trunc(n));
  return true;
}

// Note the order of the parameters: maximum comes before minimum. Without truncate, a fractional
// value such as 2.5 gives #NUM! instead of 2.
bool TryValueToInt64InRange(const TFormulaValue& value, bool truncate, int64_t& result, int32_t& error,
                            int64_t maximum, int64_t minimum) {
  result = 0;
  double n = 0;
  if (!ReadNumber(value, n)) return Fail(error, ErrValue);
  if (std::isnan(n) || n > static_cast<double>(maximum) || !(n >= static_cast<double>(minimum)))
    return Fail(error, ErrNum);
  const double t = std::trunc(n);
  if (!truncate && t != n) return Fail(error, ErrNum);
  result = static_cast<int64_t>(t);
  return true;
}

// Like every typed getter below, this returns an empty status on success or on a missing argument,
// an error on failure, and puts array arguments into array unconverted.
TFormulaValue GetIntArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                        TFormulaValueArray2& array, int32_t& value) {
  return GetArg(list, info, flags, state, array, [&](const TFormulaValue& v) {
    int32_t error = 0;
    const bool ok = TryValueToInt(v, value, error);
    return Status(ok, error);
  });
}

TFormulaValue GetUIntArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         TFormulaValueArray2& array, int32_t& value) {
  return GetArg(list, info, flags, state, array, [&](const TFormulaValue& v) {
    int32_t error = 0;
    const bool ok = TryValueToUInt(v, value, error);
    return Status(ok, error);
  });
}

TFormulaValue GetInt64Arg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          TFormulaValueArray2& array, int64_t& value, int64_t minimum, int64_t maximum,
                          bool truncate) {
  return GetArg(list, info, flags, state, array, [&](const TFormulaValue& v) {
    int32_t error = 0;
    const bool ok = TryValueToInt64InRange(v, truncate, value, error, maximum, minimum);
    return Status(ok, error);
  });
}

TFormulaValue GetDoubleArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                           TFormulaValueArray2& array, double& value) {
  // Every conversion failure is reported as #VALUE!.
  return GetArg(list, info, flags, state, array,
                [&](const TFormulaValue& v) { return Status(TryValueToDouble(v, value, info.Dates1904()), ErrValue); });
}

TFormulaValue GetBoolArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         TFormulaValueArray2& array, bool& value) {
  return GetArg(list, info, flags, state, array,
                [&](const TFormulaValue& v) { return Status(TryValueToBoolean(v, value), ErrValue); });
}

// Never fails on a scalar; the value is the text form of the cell value.
TFormulaValue GetStringArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                           TFormulaValueArray2& array, plat::UString& value) {
  return GetArg(list, info, flags, state, array, [&](const TFormulaValue& v) {
    value = CellValueAsText(TCellValue::FromFormulaValue(v));
    return TFormulaValue();
  });
}

TFormulaValue GetValueArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          TFormulaValueArray2& array, TFormulaValue& value) {
  return GetArg(list, info, flags, state, array, [&](const TFormulaValue& v) {
    value = v;
    return TFormulaValue();
  });
}

// arrays gets one slot per type. Each argument is read from the last type to the first. With
// collectErrors, an error is stored into values[i] and reading goes on; without it, the first
// error is returned.
TFormulaValue GetArgs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                      bool collectErrors, std::span<const TArgType> types, std::vector<TFormulaValueArray2>& arrays,
                      std::span<TSingleFormulaValue> values) {
  arrays.assign(types.size(), nullptr);
  for (size_t i = types.size(); i-- > 0;) {
    const TFormulaValue status = GetArg(list, info, flags, state, arrays[i], [&](const TFormulaValue& v) {
      TSingleFormulaValue converted;
      // A failed conversion returns its error element as the status.
      if (!ConvertScalar(v, info.Dates1904(), types[i], converted)) return TFormulaValue::FromSingleValue(converted);
      values[i] = std::move(converted);
      return TFormulaValue();
    });
    if (!status.IsEmpty()) {
      if (!collectErrors) return status;
      values[i] = status.GetSingleValue();
    }
  }
  return TFormulaValue();
}

// Without arrays, EvaluateArgs runs once on values. Otherwise each scalar becomes a 1x1 array, and
// the result takes the largest row and column counts, so a 3x1 and a 1x2 argument give a 3x2
// result. A 1x1 argument is repeated for every element.
TFormulaValue TBaseParsedToken::EvaluateWithArgTypes(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                                     TCalcState& state, bool collectErrors,
                                                     std::span<const TArgType> types,
                                                     std::span<TSingleFormulaValue> values) const {
  std::vector<TFormulaValueArray2> arrays;
  const TFormulaValue status = GetArgs(list, info, flags, state, collectErrors, types, arrays, values);
  // With collectErrors the errors already sit in values and the status is empty, so evaluation
  // continues.
  if (!status.IsEmpty()) return status;
  if (std::none_of(arrays.begin(), arrays.end(), [](const TFormulaValueArray2& a) { return a != nullptr; }))
    return EvaluateArgs(info, values);

  int32_t rows = 0, cols = 0;
  for (size_t i = 0; i < arrays.size(); ++i) {
    EnsureArray(arrays[i], values[i]);
    GrowDimensions(arrays[i], rows, cols);
  }
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  // element starts as a copy of values, so a missing array element falls back to the scalar
  // default of that argument.
  std::vector<TSingleFormulaValue> element(values.begin(), values.end());
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t k = 0; k < cols; ++k) {
      bool ok = true;
      for (size_t a = 0; a < arrays.size() && ok; ++a)
        ok = GetArrayItemAs(result, arrays[a], j, k, info.Dates1904(), types[a], values[a], element[a]);
      // A position whose conversion failed keeps the error that GetArrayItemAs wrote there.
      if (ok) SetElement(result, j, k, EvaluateArgs(info, element).GetSingleValue());
    }
  // A 1x1 result is returned as a single value.
  return FirstElementIfSingle(TFormulaValue::FromArray(result));
}

// Records the start position of each of the ArgCount arguments and leaves the list after the last
// one it skipped; returns false as soon as an argument cannot be skipped.
bool TBaseParsedToken::RecordArgPositions(TParsedTokenList& list, std::vector<int32_t>& positions) const {
  positions.clear();
  for (int32_t i = 0; i < ArgCount; ++i) {
    positions.push_back(list.Position());
    if (!list.SkipArg()) return false;
  }
  return true;
}

// Returns kRangeArgOk or an error code. On success, either values holds an array (with isValue set
// for a single value) or addresses holds the reference corners.
int32_t EvalRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                     bool dates1904, const TRangeArgOptions& options, bool& isValue, TFormulaValueArray2& values,
                     std::vector<TAddress>& addresses) {
  isValue = false;
  values.reset();
  addresses.clear();
  const TAsArrayFormula forced(info, options.ForceArray);
  const int32_t saved = list.Position();
  // Reset first, so a true value left over from an earlier evaluation cannot pass the check below.
  state.ReferenceArray = false;
  // An operand that has only an array value hands it over while asked for
  // a reference, evaluated as the value below would be.
  TArrayOffer offer;
  offer.List = &list;
  // saved - 1 is the last token of the argument, the one that may offer its array.
  offer.Position = saved - 1;
  TFormulaValue v;
  {
    const TArrayOfferScope scope(state, options.AllowArray ? &offer : nullptr);
    v = list.EvalRefArg(info, flags, state);
  }
  if (options.AllowArray) {
    // An array made of references, flagged by the evaluation, is handed over as values.
    if (IsAddressArray(v) && state.ReferenceArray) {
      values = v.Array;
      return kRangeArgOk;
    }
    // A union whose areas are no references is no array either: its
    // error stands.
    if (IsErrorOrAllErrors(v) && !dynamic_cast<const TUnionToken*>(ValueToken(list, saved))) {
      // No reference: the argument's value is taken instead, as an array.
      if (offer.Filled) {
        // The offered value is reused, so the argument is not evaluated again.
        v = std::move(offer.Value);
      } else {
        // Otherwise the argument is evaluated as an array; options.TallRows may let it be clipped
        // to the used rows.
        v = ArrayArgumentValue(list, info, flags, state, saved, options.TallRows);
      }
      // An array passes unless it is an error and KeepErrorElement is off.
      if (v.IsArray() && (options.KeepErrorElement || !v.IsError())) {
        values = v.Array;
        return kRangeArgOk;
      }
      if (v.IsError()) return v.GetAsError();
      double n = 0;
      if (options.AllowNumber && TryValueToNumber(v, n, dates1904)) {
        // When numbers are allowed but plain values are not, a number gives #N/A.
        if (!options.AllowValue) return ErrNA;
        values = FormulaArrayCreate(1, 1);
        (*values)[0][0] = NumberElement(n);
        isValue = true;
        return kRangeArgOk;
      }
      if (options.AllowValue) {
        values = FormulaArrayCreate(1, 1);
        (*values)[0][0] = v.GetSingleValue();
        isValue = true;
        return kRangeArgOk;
      }
    }
  }
  // An error from the reference evaluation is returned as its code.
  if (v.IsError()) return v.GetAsError();
  return ValueToAddressList(v, addresses, options.DefaultError);
}

int32_t GetRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                    const TRangeArgOptions& options, bool& isValue, TFormulaValueArray2& values,
                    std::vector<TAddress>& addresses) {
  return EvalRangeArg(list, info, flags, state, info.Dates1904(), options, isValue, values, addresses);
}

// A values array returns early and leaves first and last untouched; no addresses gives #N/A;
// anything other than one pair of two corners gives DefaultError.
int32_t GetSingleRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          const TRangeArgOptions& options, TFormulaValueArray2& values, TAddress& first,
                          TAddress& last) {
  bool isValue = false;
  std::vector<TAddress> addresses;
  const int32_t code = GetRangeArg(list, info, flags, state, options, isValue, values, addresses);
  if (code != kRangeArgOk || values) return code;
  if (addresses.empty()) return ErrNA;
  if (PairCount(addresses) != 1 || addresses.size() != 2) return options.DefaultError;
  first = addresses[0];
  last = addresses[1];
  return kRangeArgOk;
}

// A single cell address becomes a pair with itself: the one address A gives {A, A}.
int32_t ValueToAddressList(const TFormulaValue& value, std::vector<TAddress>& addresses, int32_t defaultError) {
  addresses.clear();
  if (value.IsError()) return value.GetAsError();
  if (value.IsCellRange()) {
    addresses = value.GetAsCellRange();
    return kRangeArgOk;
  }
  if (value.IsCellAddress()) {
    const std::vector<TAddress> list = value.GetAsCellAddress();
    if (list.empty()) return defaultError;
    addresses = {list[0], list.size() > 1 ? list[1] : list[0]};
    return kRangeArgOk;
  }
  return defaultError;
}

// Fails with defaultError unless the list holds exactly two corners.
int32_t ValueToAddressPair(const TFormulaValue& value, TAddress& first, TAddress& last, int32_t defaultError) {
  std::vector<TAddress> addresses;
  const int32_t code = ValueToAddressList(value, addresses, defaultError);
  if (code != kRangeArgOk) return code;
  if (addresses.size() != 2) return defaultError;
  first = addresses[0];
  last = addresses[1];
  return kRangeArgOk;
}

// An empty array counts as all errors, and a scalar that is not an error gives false.
bool IsErrorOrAllErrors(const TFormulaValue& value) {
  if (value.IsError()) return true;
  if (!value.IsArray()) return false;
  for (const auto& row : *value.Array)
    for (const auto& e : row)
      if (!e.IsError()) return false;
  return true;
}

// Error elements are allowed among the references, and an empty array gives true.
bool IsAddressArray(const TFormulaValue& value) {
  if (!value.IsArray()) return false;
  for (const auto& row : *value.Array)
    for (const auto& e : row)
      if (!e.IsCellAddress() && !e.IsCellRange() && !e.IsError()) return false;
  return true;
}

// Does nothing unless both workbooks are formula workbooks and both sheets are at least 1.
// Example: with 50 used rows, a range to row 1048576 ends at row 50. When the range spans two
// sheets, the larger count is used, and never less than 1.
void ClampToUsedRows(TAddress& first, TAddress& last) {
  auto* a = dynamic_cast<IFormulaWorkbook*>(first.Workbook);
  auto* b = dynamic_cast<IFormulaWorkbook*>(last.Workbook);
  if (!a || !b || first.Sheet < 1 || last.Sheet < 1) return;
  int32_t used = a->GetRowCountOnSheet(first.Sheet);
  if (a != b || first.Sheet != last.Sheet) used = std::max(used, b->GetRowCountOnSheet(last.Sheet));
  used = std::max(used, 1);
  first.Row = std::min(first.Row, used);
  last.Row = std::min(last.Row, used);
}

bool TryGetArray(const TFormulaValue& value, TFormulaValueArray2& array) {
  // Non-array values give null and false.
  array = value.IsArray() ? value.Array : nullptr;
  return array != nullptr;
}

// result has the shape of the array, with its elements left at their defaults.
bool ArrayWithShape(const TFormulaValue& value, TFormulaValueArray2& array, TFormulaValueArray2& result) {
  if (!TryGetArray(value, array)) return false;
  result = FormulaArrayCreate(RowsOf(array), ColsOf(array));
  return true;
}

// Wraps a scalar into a 1x1 array; an existing array is kept as it is.
void EnsureArray(TFormulaValueArray2& array, const TSingleFormulaValue& value) {
  if (array) return;
  array = FormulaArrayCreate(1, 1);
  (*array)[0][0] = value;
}

// Both counts only grow and are never below 1.
void GrowDimensions(const TFormulaValueArray2& array, int32_t& rows, int32_t& cols) {
  rows = std::max({rows, 1, RowsOf(array)});
  cols = std::max({cols, 1, ColsOf(array)});
}

void MakeArrays2(TFormulaValueArray2& a, const TSingleFormulaValue& va, TFormulaValueArray2& b,
                 const TSingleFormulaValue& vb, int32_t& rows, int32_t& cols) {
  EnsureArray(a, va);
  EnsureArray(b, vb);
  GrowDimensions(a, rows, cols);
  GrowDimensions(b, rows, cols);
}

void MakeArrays3(TFormulaValueArray2& a, const TSingleFormulaValue& va, TFormulaValueArray2& b,
                 const TSingleFormulaValue& vb, TFormulaValueArray2& c, const TSingleFormulaValue& vc, int32_t& rows,
                 int32_t& cols) {
  MakeArrays2(a, va, b, vb, rows, cols);
  EnsureArray(c, vc);
  GrowDimensions(c, rows, cols);
}

bool SameDimensions(const TFormulaValueArray2& a, const TFormulaValueArray2& b) {
  return RowsOf(a) == RowsOf(b) && ColsOf(a) == ColsOf(b);
}

bool IsSingleCellValue(const TFormulaValueArray2& a) { return RowsOf(a) == 1 && ColsOf(a) == 1; }

// A 1x1 array is compatible with any shape because it is repeated for every element.
bool ShapesCompatible(const TFormulaValueArray2& a, const TFormulaValueArray2& b) {
  return SameDimensions(a, b) || IsSingleCellValue(a) || IsSingleCellValue(b);
}

// Uses the shape of a when it is larger than 1x1, otherwise the shape of b, or 1x1 when b is null.
TFormulaValueArray2 ResultArrayFor(const TFormulaValueArray2& a, const TFormulaValueArray2& b) {
  if (RowsOf(a) > 1 || ColsOf(a) > 1) return FormulaArrayCreate(RowsOf(a), ColsOf(a));
  if (!b) return FormulaArrayCreate(1, 1);
  return FormulaArrayCreate(RowsOf(b), ColsOf(b));
}

// A single row or column is repeated across the result; any other index out of range gives #N/A,
// and a null array gives an empty value. Example: in a 1x3 array, row 5 col 2 reads [0][2]; in a
// 2x3 array, row 5 gives #N/A.
const TSingleFormulaValue& BroadcastItem(const TFormulaValueArray2& array, int32_t row, int32_t col) {
  static const TSingleFormulaValue kEmpty;
  static const TSingleFormulaValue kNA = TSingleFormulaValue::FromError(ErrNA);
  if (!array) return kEmpty;
  const int32_t rows = RowsOf(array);
  if (rows == 1) row = 0;
  if (row < 0 || row >= rows) return kNA;
  const auto& line = (*array)[static_cast<size_t>(row)];
  if (line.size() == 1) col = 0;
  if (col < 0 || col >= static_cast<int32_t>(line.size())) return kNA;
  return line[static_cast<size_t>(col)];
}

TSingleFormulaValue GetBroadcastItem(const TFormulaValueArray2& array, int32_t row, int32_t col) {
  return BroadcastItem(array, row, col);
}

// A missing element takes defaultValue. An error element, or the error from a failed conversion,
// is written into result at the same position, and false is returned.
bool GetArrayItemAs(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                    bool dates1904, TArgType type, const TSingleFormulaValue& defaultValue,
                    TSingleFormulaValue& value) {
  const TSingleFormulaValue e = GetBroadcastItem(array, row, col);
  if (e.IsMissingArg()) {
    value = defaultValue;
    return true;
  }
  if (e.IsError()) {
    SetElement(result, row, col, e);
    return false;
  }
  if (ConvertScalar(TFormulaValue::FromSingleValue(e), dates1904, type, value)) return true;
  SetElement(result, row, col, value);
  return false;
}

bool GetArrayItemUInt(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                      int32_t defaultValue, int32_t& value) {
  TSingleFormulaValue v;
  if (!GetArrayItemAs(result, array, row, col, false, TArgType::UInt, NumberElement(defaultValue), v)) return false;
  value = static_cast<int32_t>(v.Number);
  return true;
}

// Has its own conversion because ConvertScalar has no 64-bit type; a failure writes the error
// element into result just as GetArrayItemAs does.
bool GetArrayItemInt64(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                       int64_t minimum, int64_t maximum, bool truncate, int64_t defaultValue, int64_t& value) {
  const TSingleFormulaValue e = GetBroadcastItem(array, row, col);
  if (e.IsMissingArg()) {
    value = defaultValue;
    return true;
  }
  int32_t error = ErrValue;
  if (!e.IsError() &&
      TryValueToInt64InRange(TFormulaValue::FromSingleValue(e), truncate, value, error, maximum, minimum))
    return true;
  SetElement(result, row, col, e.IsError() ? e : TSingleFormulaValue::FromError(error));
  return false;
}

bool GetArrayItemBool(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                      bool defaultValue, bool& value) {
  TSingleFormulaValue v;
  if (!GetArrayItemAs(result, array, row, col, false, TArgType::Boolean, TSingleFormulaValue::FromBoolean(defaultValue),
                      v))
    return false;
  // A Boolean element carries its truth in Number.
  value = v.Number != 0;
  return true;
}

bool GetArrayItemDouble(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                        bool dates1904, double defaultValue, double& value) {
  TSingleFormulaValue v;
  if (!GetArrayItemAs(result, array, row, col, dates1904, TArgType::Double, NumberElement(defaultValue), v)) return false;
  value = v.Number;
  return true;
}

bool GetArrayItemString(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                        const plat::UString& defaultValue, plat::UString& value) {
  TSingleFormulaValue v;
  if (!GetArrayItemAs(result, array, row, col, false, TArgType::String, TSingleFormulaValue::FromString(defaultValue),
                      v))
    return false;
  value = v.Text;
  return true;
}

// Combines on with the previous flag by OR, so an inner scope cannot turn off an outer one; the
// destructor restores the saved flag.
TAsArrayFormula::TAsArrayFormula(TWorkbookInfo& info, bool on) : info_(info), was_(info.IsArrayFormula) {
  info.IsArrayFormula = was_ || on;
}

TAsArrayFormula::~TAsArrayFormula() { info_.IsArrayFormula = was_; }

}  // namespace dzv
