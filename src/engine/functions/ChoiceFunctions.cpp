#include "engine/functions/ChoiceFunctions.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/TokenMakers.h"

namespace dzv {
namespace {

using K = TFormulaValueKind;

TSingleFormulaValue ErrorElement(int32_t code) { return TSingleFormulaValue::FromError(code); }

// A condition as a Boolean: errors stay, empty is FALSE, what does not
// convert is #VALUE!.
TSingleFormulaValue ConditionOf(const TSingleFormulaValue& value) {
  if (value.IsError()) return value;
  if (value.IsEmpty()) return TSingleFormulaValue::FromBoolean(false);
  bool flag = false;
  if (!TryValueToBoolean(TFormulaValue::FromSingleValue(value), flag)) return ErrorElement(ErrValue);
  return TSingleFormulaValue::FromBoolean(flag);
}

TFormulaValue ConditionOf(const TFormulaValue& value) {
  if (value.IsError()) return value;
  if (value.IsEmpty()) return TFormulaValue::FromBoolean(false);
  bool flag = false;
  if (!TryValueToBoolean(value, flag)) return Error(ErrValue);
  return TFormulaValue::FromBoolean(flag);
}

// An array of the value: arrays themselves, scalars as 1 x 1.
TFormulaValueArray2 AsArray(const TFormulaValue& value) {
  if (value.IsArray()) return value.Array;
  TFormulaValueArray2 a = FormulaArrayCreate(1, 1);
  (*a)[0][0] = value.GetSingleValue();
  return a;
}

// Puts the list's cursor back before the first argument when it goes.
class TPositionRestore {
 public:
  TPositionRestore(TParsedTokenList& list, int32_t position) : list_(list), position_(position) {}
  ~TPositionRestore() { list_.SetPosition(position_); }
  TPositionRestore(const TPositionRestore&) = delete;
  TPositionRestore& operator=(const TPositionRestore&) = delete;

 private:
  TParsedTokenList& list_;
  int32_t position_;
};

// Records the position in front of every argument but the first, as
// RecordArgPositions does (positions[count - 1 - i] for argument i), and
// the first argument's own end last: the cursor stands there. Evaluating
// the first argument then takes the cursor in front of all of them, so an
// argument nested deep is walked once, not skipped over first.
bool RecordArgPositionsButFirst(TParsedTokenList& list, int32_t count, std::vector<int32_t>& positions) {
  positions.clear();
  if (count < 1) return false;
  for (int32_t i = 1; i < count; ++i) {
    positions.push_back(list.Position());
    if (!list.SkipArg()) return false;
  }
  if (list.AtStart()) return false;
  positions.push_back(list.Position());
  return true;
}

// The argument at a recorded position, as a reference or through the aggregate.
TFormulaValue EvalAt(TParsedTokenList& list, int32_t position, TWorkbookInfo& info, TCalcFlags flags,
                     TCalcState& state, const TBaseAggregate* aggregate, bool asReference) {
  list.SetPosition(position);
  if (asReference) return list.EvalRefArg(info, flags, state);
  return list.EvalArgWithAggregate(info, flags, state, aggregate);
}

// The chosen argument of a single index or condition. Asked for a
// reference, it is also offered the place the caller offered the choice,
// so that a chosen operand with only an array value hands it over there.
TFormulaValue EvalChosen(TParsedTokenList& list, int32_t position, TWorkbookInfo& info, TCalcFlags flags,
                         TCalcState& state, const TBaseAggregate* aggregate, bool asReference, TArrayOffer* offer) {
  if (!asReference || !offer) return EvalAt(list, position, info, flags, state, aggregate, asReference);
  offer->Position = position - 1;
  const TArrayOfferScope scope(state, offer);
  return EvalAt(list, position, info, flags, state, aggregate, true);
}

// An argument of an element-wise choice, with a range taken whole as an
// array (not met with the formula's cell), whatever the formula's context;
// a reference of several areas has no array value and is #VALUE!.
TFormulaValue EvalWhole(TParsedTokenList& list, int32_t position, TWorkbookInfo& info, TCalcFlags flags,
                        TCalcState& state) {
  list.SetPosition(position);
  return list.EvalArgWithAggregate(info, flags, state, &ArrayOperandAggregate());
}

// What an element-wise choice answers where a reference is asked for: it
// makes an array, which is no reference, so the caller takes the choice's
// value as it takes any array argument (and a caller that only takes
// references refuses it). A caller that offered a place for the array gets
// the value there, made as that caller makes a value argument (as in an
// array formula), so that the choice and its first argument are evaluated
// once.
TFormulaValue NoReference() { return Error(ErrValue); }

// The element-wise value, or no reference with the value in the offer. A
// one-element array is its element unless the caller takes arrays or
// counts elements.
TFormulaValue Answer(TArrayOffer* offer, const TBaseAggregate* aggregate, TFormulaValue value) {
  if (!offer) return aggregate && aggregate->CountsElements() ? value : CollapseSingleElementArray(value);
  offer->Value = std::move(value);
  offer->Filled = true;
  return NoReference();
}

// Grows rows x cols to take in the value, a scalar counting as 1 x 1.
void GrowToValue(const TFormulaValue& value, int32_t& rows, int32_t& cols) {
  GrowDimensions(AsArray(value), rows, cols);
}

// Element-wise choice over rows x cols: each undecided element takes the
// value of the first case that holds for it.
class TElementChoice {
 public:
  TElementChoice(int32_t rows, int32_t cols)
      : rows_(rows), cols_(cols), result_(FormulaArrayCreate(rows_, cols_)),
        decided_(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), false),
        undecided_(static_cast<int64_t>(rows_) * cols_) {
    for (auto& row : *result_)
      for (auto& e : row) e = ErrorElement(ErrNA);
  }

  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }
  bool Done() const { return undecided_ <= 0; }
  bool IsDecided(int32_t r, int32_t c) const { return decided_[Index(r, c)]; }
  void Decide(int32_t r, int32_t c, const TSingleFormulaValue& value) {
    if (IsDecided(r, c)) return;
    decided_[Index(r, c)] = true;
    --undecided_;
    (*result_)[static_cast<size_t>(r)][static_cast<size_t>(c)] = value;
  }
  // Takes a case: test gives each undecided element's condition (TRUE,
  // FALSE or an error), v the case's value.
  template <typename Test>
  void TakeCase(Test test, const TFormulaValue& v) {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < cols_; ++c) {
        if (IsDecided(r, c)) continue;
        const TSingleFormulaValue condition = ConditionOf(test(r, c));
        if (condition.IsError()) {
          Decide(r, c, ErrorElement(ErrNA));
          continue;
        }
        if (condition.Number == 0) continue;
        Decide(r, c, v.IsArray() ? GetBroadcastItem(v.Array, r, c) : v.GetSingleValue());
      }
  }
  TFormulaValue Result() const { return TFormulaValue::FromArray(result_); }

 private:
  size_t Index(int32_t r, int32_t c) const { return static_cast<size_t>(r) * static_cast<size_t>(cols_) + c; }
  int32_t rows_, cols_;
  TFormulaValueArray2 result_;
  std::vector<bool> decided_;
  int64_t undecided_;
};

// SWITCH's comparison of the expression with a case as a condition: 0
// is TRUE, another number FALSE, an error stays.
TSingleFormulaValue CaseMatch(const TSingleFormulaValue& expression, const TSingleFormulaValue& value) {
  const TFormulaValue c =
      CompareFormulaValues(TFormulaValue::FromSingleValue(expression), TFormulaValue::FromSingleValue(value));
  if (!c.IsNumber()) return c.IsError() ? c.GetSingleValue() : ErrorElement(ErrNA);
  return TSingleFormulaValue::FromBoolean(c.GetAsNumber() == 0);
}

}  // namespace

// --- TRUE, FALSE, NOT ---------------------------------------------------------------

TTokenPtr TTrueToken::CreateCopy() const { return CopyOfToken<TTrueToken>(*this); }
TFormulaValue TTrueToken::Evaluate(TParsedTokenList& list, TWorkbookInfo&, TCalcFlags, TCalcState&,
                                   const TBaseAggregate*) const {
  for (int32_t i = 0; i < ArgCount; ++i) list.SkipArg();
  return TFormulaValue::FromBoolean(true);
}

TTokenPtr TFalseToken::CreateCopy() const { return CopyOfToken<TFalseToken>(*this); }
TFormulaValue TFalseToken::Evaluate(TParsedTokenList& list, TWorkbookInfo&, TCalcFlags, TCalcState&,
                                    const TBaseAggregate*) const {
  for (int32_t i = 0; i < ArgCount; ++i) list.SkipArg();
  return TFormulaValue::FromBoolean(false);
}

TTokenPtr TNotToken::CreateCopy() const { return CopyOfToken<TNotToken>(*this); }
TFormulaValue TNotToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                  const TBaseAggregate*) const {
  const TFormulaValue v = list.EvalArg(info, flags, state);
  if (v.IsError()) return v;
  auto negate = [](const TSingleFormulaValue& e) {
    const TSingleFormulaValue c = ConditionOf(e);
    return c.IsError() ? c : TSingleFormulaValue::FromBoolean(c.Number == 0);
  };
  if (!v.IsArray()) return TFormulaValue::FromSingleValue(negate(v.GetSingleValue()));
  TFormulaValueArray2 result = FormulaArrayCopy(v.Array);
  for (auto& row : *result)
    for (auto& e : row) e = negate(e);
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

// --- IF ------------------------------------------------------------------------------------

TTokenPtr TIFToken::CreateCopy() const { return CopyOfToken<TIFToken>(*this); }

TFormulaValue TIFToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                 const TBaseAggregate* aggregate) const {
  return EvaluateIf(list, info, flags, state, aggregate, false);
}

TFormulaValue TIFToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                    TCalcState& state) const {
  return EvaluateIf(list, info, flags, state, nullptr, true);
}

TFormulaValue TIFToken::EvaluateIf(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate* aggregate, bool asReference) const {
  TArrayOffer* const offer = asReference ? state.TakeArrayOffer(list, list.Position()) : nullptr;
  const int32_t elsePosition = list.Position();
  if (ArgCount >= 3 && !list.SkipArg()) return Error(ErrNA);
  const int32_t thenPosition = list.Position();
  if (ArgCount >= 2 && !list.SkipArg()) return Error(ErrNA);
  const TFormulaValue condition = list.EvalArg(info, flags, state);
  TPositionRestore restore(list, list.Position());
  if (condition.IsError()) return condition;

  if (!condition.IsArray()) {
    const TFormulaValue c = ConditionOf(condition);
    if (!c.IsBoolean()) return c;
    if (c.GetAsBoolean()) {
      if (ArgCount < 2) return Error(ErrNA);
      return EvalChosen(list, thenPosition, info, flags, state, aggregate, asReference, offer);
    }
    if (ArgCount < 3) return TFormulaValue::FromBoolean(false);
    return EvalChosen(list, elsePosition, info, flags, state, aggregate, asReference, offer);
  }

  // An array of conditions chooses element by element between both branches.
  if (asReference && !offer) return NoReference();
  const TAsArrayFormula context(info, offer != nullptr);
  const TFormulaValue thenValue = ArgCount >= 2 ? EvalWhole(list, thenPosition, info, flags, state) : Error(ErrNA);
  const TFormulaValue elseValue =
      ArgCount >= 3 ? EvalWhole(list, elsePosition, info, flags, state) : TFormulaValue::FromBoolean(false);
  const TFormulaValueArray2 c = condition.Array, t = AsArray(thenValue), e = AsArray(elseValue);
  int32_t rows = 0, cols = 0;
  GrowDimensions(c, rows, cols);
  GrowDimensions(t, rows, cols);
  GrowDimensions(e, rows, cols);
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t k = 0; k < cols; ++k) {
      const TSingleFormulaValue flag = ConditionOf(GetBroadcastItem(c, r, k));
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(k)] =
          flag.IsError() ? flag : GetBroadcastItem(flag.Number != 0 ? t : e, r, k);
    }
  return Answer(offer, aggregate, TFormulaValue::FromArray(result));
}

// --- IFS and SWITCH ---------------------------------------------------------------------

TTokenPtr TIfsToken::CreateCopy() const { return CopyOfToken<TIfsToken>(*this); }

TFormulaValue TIfsToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                  const TBaseAggregate* aggregate) const {
  return EvaluateIfs(list, info, flags, state, aggregate, false);
}

TFormulaValue TIfsToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state) const {
  return EvaluateIfs(list, info, flags, state, nullptr, true);
}

TFormulaValue TIfsToken::EvaluateIfs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate* aggregate, bool asReference) const {
  TArrayOffer* const offer = asReference ? state.TakeArrayOffer(list, list.Position()) : nullptr;
  std::vector<int32_t> positions;
  if (!RecordArgPositionsButFirst(list, ArgCount, positions)) return Error(ErrNA);
  // The position of argument i (0 the first).
  auto at = [&](int32_t i) { return positions[static_cast<size_t>(ArgCount - 1 - i)]; };
  const int32_t pairs = ArgCount / 2;
  if (pairs == 0) {
    list.SkipArg();
    return Error(ErrNA);
  }

  const TFormulaValue first = EvalAt(list, at(0), info, flags, state, nullptr, false);
  TPositionRestore restore(list, list.Position());
  if (first.IsError()) return first;
  if (first.IsArray()) {
    if (asReference && !offer) return NoReference();
    const TAsArrayFormula context(info, offer != nullptr);
    // Every condition and value is evaluated once: the result takes the
    // size common to all of them, as an element-wise operator does.
    std::vector<TFormulaValue> conditions(static_cast<size_t>(pairs)), values(static_cast<size_t>(pairs));
    int32_t rows = 0, cols = 0;
    for (int32_t p = 0; p < pairs; ++p) {
      const size_t i = static_cast<size_t>(p);
      conditions[i] = p == 0 ? first : EvalAt(list, at(2 * p), info, flags, state, nullptr, false);
      values[i] = EvalWhole(list, at(2 * p + 1), info, flags, state);
      GrowToValue(conditions[i], rows, cols);
      GrowToValue(values[i], rows, cols);
    }
    TElementChoice choice(rows, cols);
    for (size_t i = 0; i < conditions.size() && !choice.Done(); ++i) {
      if (conditions[i].IsError()) return Answer(offer, aggregate, conditions[i]);
      const TFormulaValueArray2 c = AsArray(conditions[i]);
      choice.TakeCase([&](int32_t r, int32_t k) { return GetBroadcastItem(c, r, k); }, values[i]);
    }
    return Answer(offer, aggregate, choice.Result());
  }
  for (int32_t p = 0; p < pairs; ++p) {
    const TFormulaValue condition = p == 0 ? first : EvalAt(list, at(2 * p), info, flags, state, nullptr, false);
    const TFormulaValue c = ConditionOf(condition);
    if (!c.IsBoolean()) return c;
    if (c.GetAsBoolean()) return EvalChosen(list, at(2 * p + 1), info, flags, state, aggregate, asReference, offer);
  }
  return Error(ErrNA);
}

TTokenPtr TSwitchToken::CreateCopy() const { return CopyOfToken<TSwitchToken>(*this); }

TFormulaValue TSwitchToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate* aggregate) const {
  return EvaluateSwitch(list, info, flags, state, aggregate, false);
}

TFormulaValue TSwitchToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state) const {
  return EvaluateSwitch(list, info, flags, state, nullptr, true);
}

TFormulaValue TSwitchToken::EvaluateSwitch(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TBaseAggregate* aggregate,
                                           bool asReference) const {
  TArrayOffer* const offer = asReference ? state.TakeArrayOffer(list, list.Position()) : nullptr;
  std::vector<int32_t> positions;
  if (!RecordArgPositionsButFirst(list, ArgCount, positions)) return Error(ErrNA);
  auto at = [&](int32_t i) { return positions[static_cast<size_t>(ArgCount - 1 - i)]; };
  const int32_t cases = (ArgCount - 1) / 2;
  const bool hasDefault = ArgCount >= 2 && (ArgCount - 1) % 2 == 1;

  TFormulaValue expression = EvalAt(list, at(0), info, flags, state, nullptr, false);
  TPositionRestore restore(list, list.Position());
  if (expression.IsError()) return expression;
  if (expression.IsEmpty()) expression = TFormulaValue::FromBoolean(false);
  if (expression.IsArray()) {
    if (asReference && !offer) return NoReference();
    const TAsArrayFormula context(info, offer != nullptr);
    // Every case and value, and the default, is evaluated once: the result
    // takes the size common to them and the expression.
    const TFormulaValueArray2 x = expression.Array;
    std::vector<TFormulaValue> matches(static_cast<size_t>(cases)), values(static_cast<size_t>(cases));
    int32_t rows = 0, cols = 0;
    GrowDimensions(x, rows, cols);
    for (int32_t i = 0; i < cases; ++i) {
      const size_t k = static_cast<size_t>(i);
      matches[k] = EvalAt(list, at(1 + 2 * i), info, flags, state, nullptr, false);
      values[k] = EvalWhole(list, at(2 + 2 * i), info, flags, state);
      GrowToValue(matches[k], rows, cols);
      GrowToValue(values[k], rows, cols);
    }
    TFormulaValue otherwise;
    if (hasDefault) {
      otherwise = EvalWhole(list, at(ArgCount - 1), info, flags, state);
      GrowToValue(otherwise, rows, cols);
    }
    TElementChoice choice(rows, cols);
    for (size_t k = 0; k < matches.size() && !choice.Done(); ++k) {
      if (matches[k].IsError()) return Answer(offer, aggregate, matches[k]);
      const TFormulaValueArray2 v = AsArray(matches[k]);
      choice.TakeCase([&](int32_t r, int32_t c) { return CaseMatch(GetBroadcastItem(x, r, c), GetBroadcastItem(v, r, c)); },
                      values[k]);
    }
    if (hasDefault && !choice.Done())
      choice.TakeCase([](int32_t, int32_t) { return TSingleFormulaValue::FromBoolean(true); }, otherwise);
    return Answer(offer, aggregate, choice.Result());
  }
  for (int32_t i = 0; i < cases; ++i) {
    const TFormulaValue value = EvalAt(list, at(1 + 2 * i), info, flags, state, nullptr, false);
    if (value.IsError()) return value;
    const TFormulaValue c = CompareFormulaValues(expression, value);
    if (!c.IsNumber()) return c;
    if (c.GetAsNumber() == 0) return EvalChosen(list, at(2 + 2 * i), info, flags, state, aggregate, asReference, offer);
  }
  // The default is a plain value, never a reference.
  if (hasDefault) return EvalAt(list, at(ArgCount - 1), info, flags, state, nullptr, false);
  return Error(ErrNA);
}

// --- CHOOSE ---------------------------------------------------------------------------------

TTokenPtr TChooseToken::CreateCopy() const { return CopyOfToken<TChooseToken>(*this); }

// A scalar index evaluates only the value it chooses, through the caller's
// aggregate or as a reference where the caller takes one, so that a chosen
// range reaches SUM, COUNT or ROWS whole, as IF's branches do. Only an
// array index makes the result element-wise: then every value is
// evaluated whole, last first, and each element is taken from its chosen
// value; the result is an array, never a reference.
TFormulaValue TChooseToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate* aggregate) const {
  return EvaluateChoose(list, info, flags, state, aggregate, false);
}

TFormulaValue TChooseToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state) const {
  return EvaluateChoose(list, info, flags, state, nullptr, true);
}

TFormulaValue TChooseToken::EvaluateChoose(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TBaseAggregate* aggregate,
                                           bool asReference) const {
  TArrayOffer* const offer = asReference ? state.TakeArrayOffer(list, list.Position()) : nullptr;
  if (ArgCount < 1) return Error(ErrValue);
  std::vector<int32_t> positions;
  if (!RecordArgPositionsButFirst(list, ArgCount, positions)) return Error(ErrNA);
  const size_t n = static_cast<size_t>(ArgCount);
  // The position of argument i (0 the index).
  auto at = [&](size_t i) { return positions[n - 1 - i]; };
  const TFormulaValue index = EvalAt(list, at(0), info, flags, state, nullptr, false);
  TPositionRestore restore(list, list.Position());
  if (!index.IsArray()) {
    int32_t k = 0, error = 0;
    if (index.IsError() || !TryValueToUInt(index, k, error) || k < 1 || static_cast<size_t>(k) >= n)
      return Error(ErrValue);
    TFormulaValue chosen =
        EvalChosen(list, at(static_cast<size_t>(k)), info, flags, state, aggregate, asReference, offer);
    if (chosen.IsMissingArg()) chosen = TFormulaValue();
    return asReference ? chosen : FirstElementIfSingle(chosen);
  }

  if (asReference && !offer) return NoReference();
  const TAsArrayFormula context(info, offer != nullptr);
  std::vector<TFormulaValue> args(n);
  for (size_t i = n; i-- > 1;) {
    args[i] = EvalWhole(list, at(i), info, flags, state);
    if (args[i].IsMissingArg()) args[i] = TFormulaValue();
  }
  std::vector<TFormulaValueArray2> arrays(n);
  arrays[0] = index.Array;
  int32_t rows = 0, cols = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      if (args[i].IsArray())
        arrays[i] = args[i].Array;
      else
        EnsureArray(arrays[i], args[i].GetSingleValue());
    }
    GrowDimensions(arrays[i], rows, cols);
  }
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  std::vector<TSingleFormulaValue> element(n);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      int32_t k = 0;
      if (!GetArrayItemUInt(result, arrays[0], r, c, 0, k)) continue;
      element[0] = TSingleFormulaValue::FromNumber(k);
      for (size_t i = 1; i < n; ++i) element[i] = GetBroadcastItem(arrays[i], r, c);
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = EvaluateArgs(info, element).GetSingleValue();
    }
  return Answer(offer, aggregate, TFormulaValue::FromArray(result));
}

// One element: the index as a number, then every value's element.
TFormulaValue TChooseToken::EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const {
  if (values.empty() || !values[0].IsNumber()) return Error(ErrValue);
  const double k = values[0].Number;
  if (k < 1 || k > static_cast<double>(values.size() - 1)) return Error(ErrValue);
  return TFormulaValue::FromSingleValue(values[static_cast<size_t>(k)]);
}

// --- IFERROR and IFNA ---------------------------------------------------------------------

TTokenPtr TIfErrorToken::CreateCopy() const { return CopyOfToken<TIfErrorToken>(*this); }
bool TIfErrorToken::Replaces(int32_t) const { return true; }

TTokenPtr TIfNAToken::CreateCopy() const { return CopyOfToken<TIfNAToken>(*this); }
bool TIfNAToken::Replaces(int32_t errorCode) const { return errorCode == ErrNA; }

TFormulaValue TIfErrorToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  const TFormulaValue fallback = list.EvalArg(info, flags, state);
  for (int32_t i = 2; i < ArgCount; ++i) list.SkipArg();
  const TFormulaValue value = list.EvalArg(info, flags, state);
  if (value.IsError()) return Replaces(value.GetAsError()) ? fallback : value;
  if (!value.IsArray()) return value;
  TFormulaValueArray2 result = FormulaArrayCopy(value.Array);
  const TFormulaValueArray2 alternative = fallback.IsArray() ? fallback.Array : nullptr;
  for (size_t r = 0; r < result->size(); ++r)
    for (size_t c = 0; c < (*result)[r].size(); ++c) {
      TSingleFormulaValue& e = (*result)[r][c];
      if (!e.IsError() || !Replaces(e.GetAsError())) continue;
      e = alternative ? GetBroadcastItem(alternative, static_cast<int32_t>(r), static_cast<int32_t>(c))
                      : fallback.GetSingleValue();
    }
  return TFormulaValue::FromArray(result);
}

// --- registration ---------------------------------------------------------------------------

namespace {
constexpr int32_t kChoiceFunctionIds[] = {1, 34, 35, 38, 100, 480, 570, 600, 601};
}  // namespace

void functions::RegisterChoiceTokens() {
  RegisterFunctionTokenMaker(1, TokenMakerOf<TIFToken>());
  RegisterFunctionTokenMaker(34, TokenMakerOf<TTrueToken>());
  RegisterFunctionTokenMaker(35, TokenMakerOf<TFalseToken>());
  RegisterFunctionTokenMaker(38, TokenMakerOf<TNotToken>());
  RegisterFunctionTokenMaker(100, TokenMakerOf<TChooseToken>());
  RegisterFunctionTokenMaker(480, TokenMakerOf<TIfErrorToken>());
  RegisterFunctionTokenMaker(570, TokenMakerOf<TIfNAToken>());
  RegisterFunctionTokenMaker(600, TokenMakerOf<TIfsToken>());
  RegisterFunctionTokenMaker(601, TokenMakerOf<TSwitchToken>());
}

void functions::UnregisterChoiceTokens() {
  for (const int32_t id : kChoiceFunctionIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
