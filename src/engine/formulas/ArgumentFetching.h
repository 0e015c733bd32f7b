#pragma once
// How function evaluators obtain their arguments: typed getters that
// evaluate the next argument backwards and convert it, getters that turn an
// argument into cell ranges, array helpers, and the driver that evaluates a
// function once per element when some arguments are arrays.
//
// Getters return a status: an empty value when the argument was obtained,
// or the error value to stop on. An argument that evaluated to an array
// comes back in the array parameter with an empty status, the scalar
// keeping its default; a missing argument keeps the default too.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class TCalcState;
class TParsedTokenList;
class TWorkbookInfo;

enum class TArgType : int32_t { Int, UInt, Double, String, Boolean, Object };

// Conversions; on failure the error code (#VALUE! unless said otherwise).
// Empty text fails; numbers above or below 32 bits fail with #NUM!.
bool TryValueToInt(const TFormulaValue& value, int32_t& result, int32_t& error);
// As TryValueToInt; negative numbers fail with #VALUE!.
bool TryValueToUInt(const TFormulaValue& value, int32_t& result, int32_t& error);
// Outside minimum..maximum, or fractional without truncate, fails with #NUM!.
bool TryValueToInt64InRange(const TFormulaValue& value, bool truncate, int64_t& result, int32_t& error,
                            int64_t maximum, int64_t minimum);

// Typed getters of the argument before the list's cursor.
TFormulaValue GetIntArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                        TFormulaValueArray2& array, int32_t& value);
TFormulaValue GetUIntArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         TFormulaValueArray2& array, int32_t& value);
TFormulaValue GetInt64Arg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          TFormulaValueArray2& array, int64_t& value, int64_t minimum, int64_t maximum,
                          bool truncate);
TFormulaValue GetDoubleArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                           TFormulaValueArray2& array, double& value);
TFormulaValue GetBoolArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         TFormulaValueArray2& array, bool& value);
TFormulaValue GetStringArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                           TFormulaValueArray2& array, plat::UString& value);
TFormulaValue GetValueArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          TFormulaValueArray2& array, TFormulaValue& value);

// Range getters: an error code, or kRangeArgOk. Values come back for
// arguments that are no reference (with allowArray), addresses otherwise.
inline constexpr int32_t kRangeArgOk = 255;
struct TRangeArgOptions {
  bool AllowNumber = true;
  bool AllowValue = true;
  bool AllowArray = false;
  // The argument's whole expression is evaluated as in an array formula
  // (a table or array that is searched or multiplied element by element);
  // a reference stays a reference.
  bool ForceArray = false;
  // A one-element array of an error is an array (to a function that sizes
  // or searches it), not that error.
  bool KeepErrorElement = false;
  // Where set, an argument that applies operators element by element to
  // ranges of whole columns (or of rows past the used ones) is computed
  // only down to the first row after the used rows: the array's last row
  // stands for itself and every row after it, and the number of rows the
  // array stands for comes back here (0 when it stands for its own rows).
  int32_t* TallRows = nullptr;
  int32_t DefaultError = 23;  // #REF!
};
// Whether the argument that ends before the list's position is a union.
bool IsUnionArgument(const TParsedTokenList& list);
int32_t EvalRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                     bool dates1904, const TRangeArgOptions& options, bool& isValue, TFormulaValueArray2& values,
                     std::vector<TAddress>& addresses);
int32_t GetRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                    const TRangeArgOptions& options, bool& isValue, TFormulaValueArray2& values,
                    std::vector<TAddress>& addresses);
// Exactly one range when addresses come back, else the default error; no
// addresses at all give #N/A.
int32_t GetSingleRangeArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          const TRangeArgOptions& options, TFormulaValueArray2& values, TAddress& first,
                          TAddress& last);

int32_t ValueToAddressList(const TFormulaValue& value, std::vector<TAddress>& addresses, int32_t defaultError);
int32_t ValueToAddressPair(const TFormulaValue& value, TAddress& first, TAddress& last, int32_t defaultError);
// An error, or an array of nothing but errors.
bool IsErrorOrAllErrors(const TFormulaValue& value);
// An array of nothing but cell addresses, ranges and errors.
bool IsAddressArray(const TFormulaValue& value);
// Lowers both rows to the rows used on their sheets, so that scans of whole
// columns stop there.
void ClampToUsedRows(TAddress& first, TAddress& last);

// Array helpers for functions that walk several arguments in parallel.
bool TryGetArray(const TFormulaValue& value, TFormulaValueArray2& array);
bool ArrayWithShape(const TFormulaValue& value, TFormulaValueArray2& array, TFormulaValueArray2& result);
void EnsureArray(TFormulaValueArray2& array, const TSingleFormulaValue& value);
void GrowDimensions(const TFormulaValueArray2& array, int32_t& rows, int32_t& cols);
void MakeArrays2(TFormulaValueArray2& a, const TSingleFormulaValue& va, TFormulaValueArray2& b,
                 const TSingleFormulaValue& vb, int32_t& rows, int32_t& cols);
void MakeArrays3(TFormulaValueArray2& a, const TSingleFormulaValue& va, TFormulaValueArray2& b,
                 const TSingleFormulaValue& vb, TFormulaValueArray2& c, const TSingleFormulaValue& vc, int32_t& rows,
                 int32_t& cols);
bool SameDimensions(const TFormulaValueArray2& a, const TFormulaValueArray2& b);
bool IsSingleCellValue(const TFormulaValueArray2& a);
// The same shape, or one of them 1 x 1.
bool ShapesCompatible(const TFormulaValueArray2& a, const TFormulaValueArray2& b);
// A new array of a's shape when a has several rows or columns; otherwise
// 1 x 1 without b, else of b's shape.
TFormulaValueArray2 ResultArrayFor(const TFormulaValueArray2& a, const TFormulaValueArray2& b);
// The element that broadcasting gives: a dimension of 1 is read at index 0,
// a missing array is empty, a position outside the array #N/A.
TSingleFormulaValue GetBroadcastItem(const TFormulaValueArray2& array, int32_t row, int32_t col);
// The same element in place (no copy).
const TSingleFormulaValue& BroadcastItem(const TFormulaValueArray2& array, int32_t row, int32_t col);
// Converts the broadcast element to the type; on failure the error goes to
// the result element and false comes back. A missing element gives the default.
bool GetArrayItemAs(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                    bool dates1904, TArgType type, const TSingleFormulaValue& defaultValue,
                    TSingleFormulaValue& value);
bool GetArrayItemUInt(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                      int32_t defaultValue, int32_t& value);
bool GetArrayItemInt64(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                       int64_t minimum, int64_t maximum, bool truncate, int64_t defaultValue, int64_t& value);
bool GetArrayItemBool(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                      bool defaultValue, bool& value);
bool GetArrayItemDouble(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                        bool dates1904, double defaultValue, double& value);
bool GetArrayItemString(TFormulaValueArray2& result, const TFormulaValueArray2& array, int32_t row, int32_t col,
                        const plat::UString& defaultValue, plat::UString& value);

// Evaluates the arguments from the last to the first, each with the getter
// of its type: values hold the defaults and receive the converted scalars,
// arrays the array arguments. Without collectErrors the first error stops
// the walk and is returned; with it the error goes into values[i].
TFormulaValue GetArgs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                      bool collectErrors, std::span<const TArgType> types, std::vector<TFormulaValueArray2>& arrays,
                      std::span<TSingleFormulaValue> values);


// Evaluation as in an array formula, when on, for as long as it lives
// (restored also when an exception passes).
class TAsArrayFormula {
 public:
  TAsArrayFormula(TWorkbookInfo& info, bool on);
  ~TAsArrayFormula();
  TAsArrayFormula(const TAsArrayFormula&) = delete;
  TAsArrayFormula& operator=(const TAsArrayFormula&) = delete;

 private:
  TWorkbookInfo& info_;
  bool was_;
};

}  // namespace dzv
