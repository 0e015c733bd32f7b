/*
 * Evaluates calls to user-defined functions through a token registered under id 255. The argument
 * values are read from the token list last first, with ranges kept as range references by
 * TUdfAggregate. The function's name is read after them, and the workbook runs the function inside
 * a scope that pushes its calculation context and restores the active sheet. Values going in and
 * coming out pass through UdfArgumentValue, which turns missing arguments into empty values and
 * date-times into serial numbers. A one-cell range result gives that cell's value, and a larger
 * range gives #VALUE!.
 */
#include "engine/functions/UserDefinedFunctions.h"

#include <vector>

#include "engine/core/DateSerials.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"

namespace dzv {
namespace {

TSingleFormulaValue UdfElement(const TSingleFormulaValue& e, bool dates1904) {
  // A missing argument becomes an empty value. A date-time becomes a serial in the workbook's date
  // system, or #NUM! when it cannot be converted; other values pass unchanged.
  if (e.IsMissingArg()) return TSingleFormulaValue();
  if (e.IsDateTime()) {
    double serial = 0;
    if (!TryDateTimeToSerial(dates1904, serial, e.Number)) return TSingleFormulaValue::FromError(ErrNum);
    return TSingleFormulaValue::FromNumber(serial);
  }
  return e;
}

// Sets the state's no-cache flag for its lifetime.
class TNoCacheScope {
 public:
  // The previous flag is saved and restored, so nested scopes leave the outer setting in place.
  explicit TNoCacheScope(TCalcState& state) : state_(state), saved_(state.NoCache) { state_.NoCache = true; }
  ~TNoCacheScope() { state_.NoCache = saved_; }
  TNoCacheScope(const TNoCacheScope&) = delete;
  TNoCacheScope& operator=(const TNoCacheScope&) = delete;

 private:
  TCalcState& state_;
  bool saved_;
};

// While a user-defined function runs: the workbook's calculation context
// pushed; afterwards popped and the active sheet restored, also when the
// function raises.
class TUdfCallScope {
 public:
  TUdfCallScope(IFormulaWorkbook& workbook, TCalcState& state, TCalcFlags flags)
      : workbook_(workbook), activeSheet_(workbook.GetActiveSheet()) {
    workbook_.PushCalcContext(state, flags);
  }
  ~TUdfCallScope() {
    // Each step swallows its own exception, so a failing pop still lets the active sheet be
    // restored, and the destructor never throws during unwinding.
    try {
      workbook_.PopCalcContext();
    } catch (...) {
    }
    try {
      workbook_.SetActiveSheet(activeSheet_);
    } catch (...) {
    }
  }
  TUdfCallScope(const TUdfCallScope&) = delete;
  TUdfCallScope& operator=(const TUdfCallScope&) = delete;

 private:
  IFormulaWorkbook& workbook_;
  int32_t activeSheet_;
};

class TUserDefinedToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TUserDefinedToken>(*this); }

  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override {
    // Evaluate ignores the aggregate it is given.
    static const TErr2Aggregate single;
    return Evaluate(list, info, flags, state, &single);
  }

  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // ArgCount includes the name, so a count of 1 means a call with no arguments.
    if (ArgCount <= 0) return Error(ErrNA);
    const bool dates1904 = info.Dates1904();
    // Errors among the arguments go to the function as values.
    std::vector<TFormulaValue> args(static_cast<size_t>(ArgCount - 1));
    // Filled from the back, since the list is read last argument first. After each evaluation the
    // position is set back and the argument is skipped; a failed skip gives #N/A.
    for (size_t i = args.size(); i-- > 0;) {
      const int32_t position = list.Position();
      // With UdfAggregate, ranges arrive as range references and arrays as arrays, while unions
      // give #N/A.
      args[i] = UdfArgumentValue(list.EvalArgWithAggregate(info, flags, state, &UdfAggregate()), dates1904);
      list.SetPosition(position);
      if (!list.SkipArg()) return Error(ErrNA);
    }
    TFormulaValue nameValue;
    {
      // The name is no range: nothing of its evaluation is cached.
      const TNoCacheScope noCache(state);
      nameValue = list.EvalArg(info, flags, state);
    }
    // Unlike argument errors, an error for the name is returned at once.
    if (nameValue.IsError()) return nameValue;
    IFormulaWorkbook* workbook = info.Xls();
    if (!workbook) return Error(ErrName);
    const plat::UString name = CellValueAsText(TCellValue::FromFormulaValue(nameValue));

    TFormulaValue result;
    {
      const TUdfCallScope scope(*workbook, state, flags);
      // Row and column are passed as one more than the value plus its offset: row 0 with offset 2
      // gives 3.
      const TUdfCallContext context{info.SheetIndex, info.Row + 1 + info.RowOffset, info.Col + 1 + info.ColOffset};
      // Returning from inside this block still runs the scope's destructor; an unknown function
      // gives #NAME?.
      if (!workbook->EvaluateUserDefinedFunction(name, context, args, result)) return Error(ErrName);
    }
    if (result.IsRange3D()) {
      const TXls3DRange range = result.GetAsRange3D();
      // Only a one-cell range is read, with index -1, and its value is converted like any other
      // result.
      if (!range.IsOneCell()) return Error(ErrValue);
      return UdfArgumentValue(
          CellValueToCalcValue(workbook->GetCellValueForCalc(range.Sheet1, range.Top, range.Left, flags, state, -1),
                               dates1904)
              .ToFormulaValue(),
          dates1904);
    }
    return UdfArgumentValue(result, dates1904);
  }
};

}  // namespace

TFormulaValue TUdfAggregate::AggRange(TWorkbookInfo&, TCalcFlags, TCalcState&, int32_t firstSheet, int32_t lastSheet,
                                      int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) const {
  // The bounds are only wrapped as a range reference; no cell is read.
  return TFormulaValue::FromSingleValue(TSingleFormulaValue::FromRange3D(
      TXls3DRange::Create(firstSheet, lastSheet, firstRow, firstCol, lastRow, lastCol)));
}

TFormulaValue TUdfAggregate::AggUnion(const TFormulaValue&, const TFormulaValue&, bool) const {
  return Error(ErrNA);
}

TFormulaValue TUdfAggregate::AggArray(const TFormulaValueArray2& array) const {
  return TFormulaValue::FromArray(array);
}

const TUdfAggregate& UdfAggregate() {
  static const TUdfAggregate aggregate;
  return aggregate;
}

TFormulaValue UdfArgumentValue(const TFormulaValue& value, bool dates1904) {
  // Range references are kept whole and take the single-value path. Other arrays are copied before
  // their elements are converted, so the source array stays unchanged.
  if (value.IsArray() && !value.IsRange3D()) {
    TFormulaValueArray2 result = FormulaArrayCopy(value.Array);
    for (auto& row : *result)
      for (TSingleFormulaValue& e : row) e = UdfElement(e, dates1904);
    return TFormulaValue::FromArray(result);
  }
  return TFormulaValue::FromSingleValue(UdfElement(value.GetSingleValue(), dates1904));
}

namespace {
constexpr int32_t kUserDefinedFunctionId = 255;
}  // namespace

void functions::RegisterUserDefinedToken() {
  // Registered and unregistered under the same id.
  RegisterFunctionTokenMaker(kUserDefinedFunctionId, TokenMakerOf<TUserDefinedToken>());
}

void functions::UnregisterUserDefinedToken() { UnregisterFunctionTokenMaker(kUserDefinedFunctionId); }

}  // namespace dzv
