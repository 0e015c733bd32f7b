/*
 * Holds constants compactly: kinds without elements keep their number in place, while a value with
 * an array (a text) sits in a reference-counted holder that copies share. Constant tokens evaluate
 * to that value. Text constants are length-checked, and short ones are shared per thread through a
 * bounded cache.
 */
#include "engine/formulas/DataTokens.h"

#include <atomic>
#include <unordered_map>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

// The count starts at 1 for the constant that makes the holder.
struct TConstantValue::THeld {
  std::atomic<int32_t> Refs{1};
  const TFormulaValue Value;
};

// Fails the build if packing no longer gives the 10-byte value and the 24-byte tokens.
static_assert(sizeof(TConstantValue) == 10 && sizeof(TIntDataToken) == 24 && sizeof(TStrDataToken) == 24);

// Whether a holder is used follows from the value having an array, not from its kind.
TConstantValue::TConstantValue(TFormulaValue value)
    : kind_(static_cast<int8_t>(value.Kind)), hasHeld_(value.Array != nullptr) {
  if (hasHeld_)
    held_ = new THeld{{1}, std::move(value)};
  else
    number_ = value.Number;
}

TConstantValue::TConstantValue(const TConstantValue& other) noexcept : kind_(other.kind_), hasHeld_(other.hasHeld_) {
  if (other.HasHeld()) {
    held_ = other.held_;
    held_->Refs.fetch_add(1, std::memory_order_relaxed);
  } else {
    number_ = other.number_;
  }
}

TConstantValue::~TConstantValue() {
  // The release and acquire on the decrement order the delete after every other copy's use; only
  // the last copy frees the holder.
  if (HasHeld() && held_->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete held_;
}

TFormulaValue TConstantValue::Get() const {
  if (HasHeld()) return held_->Value;
  // A value without elements is rebuilt from its kind and number alone.
  TFormulaValue value;
  value.Kind = kind_;
  value.Number = number_;
  return value;
}

TFormulaValue TDataToken::Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                                   const TBaseAggregate*) const {
  return Value.Get();
}

TFormulaValue TDataToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&) const {
  return Value.IsError() ? Value.Get() : TFormulaValue::FromError(ErrNA);
}

bool TDataToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TDataToken*>(other)->Value.Equals(Value);
}

namespace {

TConstantValue CheckedText(plat::UString text, bool check, const plat::UString& formulaText) {
  if (check && static_cast<int32_t>(text.size()) > DzvConsts::MaxFormulaStringLen)
    DzvRaiseCoreError(166, {TVarRec(text), TVarRec(formulaText)});
  // Formulas repeat their short text constants ("", ",", ">"): the value of
  // one is made once per thread and shared, as the copies of a value share
  // their elements (an element is changed in a copy made first).
  constexpr size_t kSharedLength = 16, kSharedTexts = 512;
  // Texts over 16 characters get their own holder and skip the cache.
  if (text.size() > kSharedLength) return TConstantValue(TFormulaValue::FromString(std::move(text)));
  thread_local std::unordered_map<plat::UString, TConstantValue> made;
  // A hit returns a copy that shares the cached holder and raises its count.
  if (auto it = made.find(text); it != made.end()) return it->second;
  TConstantValue value(TFormulaValue::FromString(text));
  // Once 512 texts are stored, further texts are still returned but not cached, which bounds each
  // thread's map.
  if (made.size() < kSharedTexts) made.emplace(std::move(text), value);
  return value;
}

}  // namespace

TStrDataToken::TStrDataToken(plat::UString text, bool check, const plat::UString& formulaText)
    : TDataToken(CheckedText(std::move(text), check, formulaText)) {}

}  // namespace dzv
