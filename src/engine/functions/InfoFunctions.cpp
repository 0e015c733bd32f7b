/*
 * Tests of one value's kind that answer a Boolean, an error code or a type code, a function that
 * always gives #N/A, and queries on references: whether an argument is one, whether its cells hold
 * formulas, and which sheet or how many sheets it covers. The one-value tests share a base that
 * evaluates only the call's last argument, skips the others and maps arrays element by element.
 * The reference queries evaluate their argument as a reference and read its corners. Every token
 * is registered and unregistered by function id through one table.
 */
#include "engine/functions/InfoFunctions.h"

#include <cstdlib>

#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"

namespace dzv {
namespace {

using K = TFormulaValueKind;

// Leaves the list before the call's first argument when only the last one
// is evaluated.
void SkipLeadingArgs(const TBaseParsedToken& token, TParsedTokenList& list) {
  // One argument has already been taken, so ArgCount - 1 are skipped: with three arguments two are
  // skipped, and with zero or one none are.
  for (int32_t i = token.ArgCount - 1; i > 0; --i) list.SkipArg();
}

// The base of the one-value tests: applied element by element to arrays;
// errors are tested like any value.
class TValueTestBaseToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Only the argument the list stands on is evaluated; a call without arguments tests a missing
    // argument.
    const TFormulaValue v = ArgCount > 0 ? list.EvalArg(info, flags, state) : TFormulaValue::MissingArg();
    SkipLeadingArgs(*this, list);
    if (!v.IsArray()) return Test(v);
    // The array is copied and each element is replaced by its test result, so errors inside the
    // array are tested like any value instead of ending the call.
    TFormulaValueArray2 result = FormulaArrayCopy(v.Array);
    for (auto& row : *result)
      for (TSingleFormulaValue& e : row) e = Test(TFormulaValue::FromSingleValue(e)).GetSingleValue();
    return CollapseSingleElementArray(TFormulaValue::FromArray(result));
  }
  virtual TFormulaValue Test(const TFormulaValue& value) const = 0;
};

bool IsNA(const TFormulaValue& v) { return v.IsError() && v.GetAsError() == ErrNA; }
// Every error except #N/A, which makes it the complement of IsNA among errors.
bool IsErr(const TFormulaValue& v) { return v.IsError() && v.GetAsError() != ErrNA; }
bool IsAnyError(const TFormulaValue& v) { return v.IsError(); }
bool IsText(const TFormulaValue& v) { return v.IsString(); }
// True for every value that is not text, errors and empty values included.
bool IsNonText(const TFormulaValue& v) { return !v.IsString(); }
bool IsNumberValue(const TFormulaValue& v) { return v.IsNumber(); }
// An array argument is never blank, whatever kind it reports.
bool IsBlank(const TFormulaValue& v) { return v.GetValueKind() == K::Empty && !v.IsArray(); }
bool IsLogical(const TFormulaValue& v) { return v.IsBoolean(); }

// The one-value tests that answer a Boolean.
template <bool (*Predicate)(const TFormulaValue&)>
class TValueTestToken final : public TValueTestBaseToken {
 public:
  using TValueTestBaseToken::TValueTestBaseToken;
  // The copy keeps the argument count, the id and the function data, so it evaluates like the
  // original.
  TTokenPtr CreateCopy() const override {
    return MakeToken<TValueTestToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
  }
  TFormulaValue Test(const TFormulaValue& v) const override { return TFormulaValue::FromBoolean(Predicate(v)); }
};
using TIsNAToken = TValueTestToken<IsNA>;
using TIsErrToken = TValueTestToken<IsErr>;
using TIsErrorToken = TValueTestToken<IsAnyError>;
using TIsTextToken = TValueTestToken<IsText>;
using TIsNonTextToken = TValueTestToken<IsNonText>;
using TIsNumberToken = TValueTestToken<IsNumberValue>;
using TIsBlankToken = TValueTestToken<IsBlank>;
using TIsLogicalToken = TValueTestToken<IsLogical>;

class TErrorTypeToken final : public TCopyableToken<TErrorTypeToken, TValueTestBaseToken> {
 public:
  using TCopyableToken::TCopyableToken;
  // The error codes run from 1 to 8 in the order of the cases; a non-error value, or any error
  // kind not listed, gives #N/A. For an array argument the base applies this to each element.
  TFormulaValue Test(const TFormulaValue& v) const override {
    if (!v.IsError()) return Error(ErrNA);
    switch (v.GetAsError()) {
      case ErrNull: return TFormulaValue::FromInteger(1);
      case ErrDiv0: return TFormulaValue::FromInteger(2);
      case ErrValue: return TFormulaValue::FromInteger(3);
      case ErrRef: return TFormulaValue::FromInteger(4);
      case ErrName: return TFormulaValue::FromInteger(5);
      case ErrNum: return TFormulaValue::FromInteger(6);
      case ErrNA: return TFormulaValue::FromInteger(7);
      case ErrGettingData: return TFormulaValue::FromInteger(8);
      default: return Error(ErrNA);
    }
  }
};

class TTypeToken final : public TCopyableToken<TTypeToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    const TFormulaValue v = ArgCount > 0 ? list.EvalArg(info, flags, state) : TFormulaValue::MissingArg();
    SkipLeadingArgs(*this, list);
    // An array answers 64 as a whole; unlike the value tests, it is not mapped element by element.
    if (v.IsArray()) return TFormulaValue::FromInteger(64);
    switch (v.GetValueKind()) {
      case K::Number:
      case K::DateTime:
      case K::Empty:
      // Empty values and omitted arguments count as numbers, as dates do.
      case K::MissingArg: return TFormulaValue::FromInteger(1);
      case K::StringValue: return TFormulaValue::FromInteger(2);
      case K::Boolean: return TFormulaValue::FromInteger(4);
      default: return TFormulaValue::FromInteger(16);
    }
  }
};

class TNaToken final : public TCopyableToken<TNaToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    // No argument is evaluated, so an error inside one never replaces #N/A; the skips still move
    // the list past every argument.
    for (int32_t i = 0; i < ArgCount; ++i) list.SkipArg();
    return Error(ErrNA);
  }
};

class TIsRefToken final : public TCopyableToken<TIsRefToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Ranges of the range, union and intersection operators count as
    // references too when both corners lie on one sheet.
    const TFormulaValue ref = EvaluateReferenceArg(list, info, flags, state);
    TAddress first, last;
    bool single = false;
    // A value that is not a reference answers false, not an error.
    if (!ReferenceCorners(ref, first, last, single)) return TFormulaValue::FromBoolean(false);
    // A range answers true only when both corners share a workbook and a sheet, so a range across
    // sheets gives false.
    return TFormulaValue::FromBoolean(single || (first.Workbook == last.Workbook && first.Sheet == last.Sheet));
  }
};

TSingleFormulaValue FormulaTest(const TAddress& a, int32_t row, int32_t col) {
  // An address outside any formula workbook answers false; the format read alongside the cell is
  // not used.
  IFormulaWorkbook* book = dynamic_cast<IFormulaWorkbook*>(a.Workbook);
  if (!book) return TSingleFormulaValue::FromBoolean(false);
  int32_t format = 0;
  return TSingleFormulaValue::FromBoolean(book->GetCellValueOnSheet(a.Sheet, row, col, format).IsFormula());
}

class TIsFormulaToken final : public TCopyableToken<TIsFormulaToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    const TFormulaValue ref = EvaluateReferenceArg(list, info, flags, state);
    TAddress first, last;
    bool single = false;
    // Unlike the reference test, a non-reference argument is an error here.
    if (!ReferenceCorners(ref, first, last, single)) return Error(ErrName);
    if (single) return TFormulaValue::FromSingleValue(FormulaTest(first, first.Row, first.Col));
    if (first.Workbook != last.Workbook || first.Sheet != last.Sheet) return Error(ErrName);
    // A range on one sheet gives one Boolean per cell; a range across sheets was already refused
    // with #NAME? above.
    return CellByCellArray(first, last, FormulaTest);
  }
};

class TSheetToken final : public TCopyableToken<TSheetToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Without an argument the answer is the context's sheet index.
    if (ArgCount <= 0) return TFormulaValue::FromInteger(info.SheetIndex);
    // The position is saved so that, when the argument is not a reference, the list can be rewound
    // and the same argument evaluated again as a value.
    const int32_t saved = list.Position();
    const TFormulaValue ref = EvaluateReferenceArg(list, info, flags, state);
    if (ref.IsError()) {
      // Only #N/A means the argument is not a reference; any other error is returned as the
      // answer.
      if (ref.GetAsError() != ErrNA) return ref;
      list.SetPosition(saved);
      const TFormulaValue v = list.EvalArg(info, flags, state);
      if (v.IsError()) return v;
      if (!info.Xls()) return Error(ErrNA);
      const int32_t sheet = info.Xls()->GetSheetIndex(OperandText(v), false);
      // The value's text is looked up as a sheet name; an index of 0 or less means not found and
      // answers #N/A.
      return sheet > 0 ? TFormulaValue::FromInteger(sheet) : Error(ErrNA);
    }
    TAddress first, last;
    bool single = false;
    if (!ReferenceCorners(ref, first, last, single)) return Error(ErrName);
    if (!single && first.Workbook != last.Workbook) return Error(ErrName);
    // A range answers its first corner's sheet; a range across workbooks gives #NAME?.
    return TFormulaValue::FromInteger(first.Sheet);
  }
};

class TSheetsToken final : public TCopyableToken<TSheetsToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Without an argument the workbook's sheet count is answered, or #N/A when the context has no
    // workbook.
    if (ArgCount <= 0) return info.Xls() ? TFormulaValue::FromInteger(info.Xls()->GetSheetCount()) : Error(ErrNA);
    const int32_t saved = list.Position();
    const TFormulaValue ref = EvaluateReferenceArg(list, info, flags, state);
    if (ref.IsError()) {
      if (ref.GetAsError() != ErrNA) return ref;
      list.SetPosition(saved);
      const TFormulaValue v = list.EvalArg(info, flags, state);
      // A value argument never counts sheets: text answers #VALUE!, and every other value, errors
      // included, answers #N/A.
      return Error(v.IsString() ? ErrValue : ErrNA);
    }
    TAddress first, last;
    bool single = false;
    if (!ReferenceCorners(ref, first, last, single)) return Error(ErrName);
    if (single) return TFormulaValue::FromInteger(1);
    if (first.Workbook != last.Workbook) return Error(ErrName);
    // Counts the sheets between the corners inclusive, in either order: corners on sheets 5 and 2
    // give 4.
    return TFormulaValue::FromInteger(std::abs(first.Sheet - last.Sheet) + 1);
  }
};

// Maps function ids to token makers; registration and unregistration walk this same table, so the
// two stay matched.
constexpr TTokenMakerEntry kInfoTokens[] = {
    {2, TokenMakerOf<TIsNAToken>},         {3, TokenMakerOf<TIsErrorToken>},     {126, TokenMakerOf<TIsErrToken>},
    {127, TokenMakerOf<TIsTextToken>},     {128, TokenMakerOf<TIsNumberToken>},  {129, TokenMakerOf<TIsBlankToken>},
    {190, TokenMakerOf<TIsNonTextToken>},  {198, TokenMakerOf<TIsLogicalToken>}, {261, TokenMakerOf<TErrorTypeToken>},
    {86, TokenMakerOf<TTypeToken>},        {10, TokenMakerOf<TNaToken>},         {105, TokenMakerOf<TIsRefToken>},
    {567, TokenMakerOf<TIsFormulaToken>},  {568, TokenMakerOf<TSheetToken>},     {569, TokenMakerOf<TSheetsToken>},
};

}  // namespace

void functions::RegisterInfoTokens() { RegisterTokenMakers(kInfoTokens); }
void functions::UnregisterInfoTokens() { UnregisterTokenMakers(kInfoTokens); }

}  // namespace dzv
