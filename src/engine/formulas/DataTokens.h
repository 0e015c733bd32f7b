#pragma once
// Constants of formulas (numbers, texts, Booleans, errors), the missing
// argument of a call such as IF(A1,,2), and the parenthesis marker.

#include <cstdint>

#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/OperatorTokens.h"

namespace dzv {

// A constant's value in 10 bytes, which a formula holds by the million: the
// kind and the number in place, a value with elements (a text) in a holder
// that the copies of the constant share. Reads as the value it holds.
// Packed, so that it starts in the token base's last bytes and a constant
// token takes 24 bytes.
class [[gnu::packed]] TConstantValue {
 public:
  explicit TConstantValue(TFormulaValue value);
  TConstantValue(const TConstantValue& other) noexcept;
  ~TConstantValue();
  TConstantValue& operator=(const TConstantValue&) = delete;

  TFormulaValue Get() const;
  operator TFormulaValue() const { return Get(); }  // NOLINT: read as the value it holds
  bool IsString() const { return Get().IsString(); }
  bool IsError() const { return Get().IsError(); }
  double GetAsNumber() const { return Get().GetAsNumber(); }
  bool GetAsBoolean() const { return Get().GetAsBoolean(); }
  int32_t GetAsError() const { return Get().GetAsError(); }
  plat::UString GetAsString() const { return Get().GetAsString(); }
  plat::UString ToString() const { return Get().ToString(); }
  bool Equals(const TConstantValue& other) const { return Get().Equals(other.Get()); }

 private:
  struct THeld;
  bool HasHeld() const { return hasHeld_; }
  // The kind of a value without elements (0 to 6).
  int8_t kind_ = 0;
  bool hasHeld_ = false;
  union {
    double number_;
    THeld* held_;  // kinds with elements
  };
};

class TDataToken : public TBaseParsedToken {
 public:
  explicit TDataToken(TFormulaValue value) : TBaseParsedToken(0), Value(std::move(value)) {}
  explicit TDataToken(const TConstantValue& value) : TBaseParsedToken(0), Value(value) {}
  const TConstantValue Value;

  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // An error constant gives its error, any other #N/A.
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  // Same class and equal values: 1 and 1.0 are the same number.
  bool SameToken(const TBaseParsedToken* other) const override;
};

// A whole number as BIFF8 stores it (0 to 65535).
class TIntDataToken final : public TDataToken {
 public:
  explicit TIntDataToken(int32_t value) : TDataToken(TFormulaValue::FromInteger(value)) {}
  int32_t GetId() const override { return 0x1E; }
  double GetNumber() const { return Value.GetAsNumber(); }
  TTokenPtr CreateCopy() const override { return MakeToken<TIntDataToken>(static_cast<int32_t>(GetNumber())); }
};

// The number, text, Boolean and error constants also stand for cell formulas
// kept as read (KeptBiff8Formula.h), which derive from them.
class TNumDataToken : public TDataToken {
 public:
  explicit TNumDataToken(double value) : TDataToken(TFormulaValue::FromDouble(value)) {}
  int32_t GetId() const override { return 0x1F; }
  double GetNumber() const { return Value.GetAsNumber(); }
  TTokenPtr CreateCopy() const override { return MakeToken<TNumDataToken>(GetNumber()); }
};

class TStrDataToken : public TDataToken {
 public:
  // With check, a text longer than 255 characters raises core error 166
  // naming the text and the formula.
  TStrDataToken(plat::UString text, bool check, const plat::UString& formulaText);
  explicit TStrDataToken(plat::UString text) : TDataToken(TFormulaValue::FromString(std::move(text))) {}
  int32_t GetId() const override { return 0x17; }
  plat::UString GetText() const { return Value.GetAsString(); }
  TTokenPtr CreateCopy() const override { return MakeToken<TStrDataToken>(GetText()); }
};

class TBoolDataToken : public TDataToken {
 public:
  explicit TBoolDataToken(bool value) : TDataToken(TFormulaValue::FromBoolean(value)) {}
  int32_t GetId() const override { return 0x1D; }
  bool GetBoolean() const { return Value.GetAsBoolean(); }
  TTokenPtr CreateCopy() const override { return MakeToken<TBoolDataToken>(GetBoolean()); }
};

class TErrDataToken : public TDataToken {
 public:
  explicit TErrDataToken(int32_t code) : TDataToken(TFormulaValue::FromError(code)) {}
  int32_t GetId() const override { return 0x1C; }
  int32_t GetErrorCode() const { return Value.GetAsError(); }
  TTokenPtr CreateCopy() const override { return MakeToken<TErrDataToken>(GetErrorCode()); }
};

// An argument left out of a call.
class TMissingArgDataToken final : public TStaticToken {
 public:
  TMissingArgDataToken() : TStaticToken(0) {}
  int32_t GetId() const override { return 0x16; }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return TFormulaValue::MissingArg();
  }
};

// Parentheses of the formula text; the value passes through.
class TParenToken final : public TIgnoreInCalcToken {
 public:
  int32_t GetId() const override { return 0x15; }
  bool IsShared() const override { return true; }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TParenToken*>(this)); }
  TTokenPtr CreateCopy() const override { return Clone(); }
};

}  // namespace dzv
