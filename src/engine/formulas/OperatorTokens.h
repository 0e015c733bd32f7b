#pragma once
// The operators of formulas (arithmetic, concatenation, comparisons) and
// the token of calls the engine cannot evaluate. Each operator class has one
// instance for the whole engine, shared by every formula.

#include <cstdint>

#include "engine/formulas/ParsedToken.h"

namespace dzv {

// A token without fields of its own: one instance serves every list.
class TStaticToken : public TBaseParsedToken {
 public:
  using TBaseParsedToken::TBaseParsedToken;
  bool IsShared() const override { return true; }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TStaticToken*>(this)); }
  TTokenPtr CreateCopy() const override { return Clone(); }
};

// Numbers from both operands, element by element for arrays; the first
// error, unconvertible operand or unmatched shape decides the result.
class TBaseArithOpToken : public TStaticToken {
 public:
  using TStaticToken::TStaticToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The operation on two numbers, computed in extended precision: a number,
  // or an error value. Results outside a double give #NUM!.
  virtual TSingleFormulaValue Calc(long double right, long double left) const = 0;
};

class TAddToken final : public TBaseArithOpToken {
 public:
  TAddToken() : TBaseArithOpToken(2) {}
  int32_t GetId() const override { return 0x03; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TSubToken final : public TBaseArithOpToken {
 public:
  TSubToken() : TBaseArithOpToken(2) {}
  int32_t GetId() const override { return 0x04; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TMulToken final : public TBaseArithOpToken {
 public:
  TMulToken() : TBaseArithOpToken(2) {}
  int32_t GetId() const override { return 0x05; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TDivToken final : public TBaseArithOpToken {
 public:
  TDivToken() : TBaseArithOpToken(2) {}
  int32_t GetId() const override { return 0x06; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TPowerToken final : public TBaseArithOpToken {
 public:
  TPowerToken() : TBaseArithOpToken(2) {}
  int32_t GetId() const override { return 0x07; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TNegToken final : public TBaseArithOpToken {
 public:
  TNegToken() : TBaseArithOpToken(1) {}
  int32_t GetId() const override { return 0x13; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

class TPercentToken final : public TBaseArithOpToken {
 public:
  TPercentToken() : TBaseArithOpToken(1) {}
  int32_t GetId() const override { return 0x14; }
  TSingleFormulaValue Calc(long double right, long double left) const override;
};

// Passes its operand through unchanged: =+"a" is the text "a".
class TUPlusToken final : public TStaticToken {
 public:
  TUPlusToken() : TStaticToken(1) {}
  int32_t GetId() const override { return 0x12; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
};

// The text of the left operand followed by that of the right one.
class TConcatToken final : public TStaticToken {
 public:
  TConcatToken() : TStaticToken(2) {}
  int32_t GetId() const override { return 0x08; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateArgs(TWorkbookInfo& info, std::span<const TSingleFormulaValue> values) const override;
};

// Comparisons: r is the comparison of the right operand with the left one
// (-1 below, 0 equal, 1 above), and the operator says which r are true.
class TEqualityToken : public TStaticToken {
 public:
  TEqualityToken() : TStaticToken(2) {}
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  virtual bool Matches(int32_t r) const = 0;
};

class TLTToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x09; }
  bool Matches(int32_t r) const override { return r > 0; }
};
class TLEToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x0A; }
  bool Matches(int32_t r) const override { return r >= 0; }
};
class TEQToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x0B; }
  bool Matches(int32_t r) const override { return r == 0; }
};
class TGEToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x0C; }
  bool Matches(int32_t r) const override { return r <= 0; }
};
class TGTToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x0D; }
  bool Matches(int32_t r) const override { return r < 0; }
};
class TNEToken final : public TEqualityToken {
 public:
  int32_t GetId() const override { return 0x0E; }
  bool Matches(int32_t r) const override { return r != 0; }
};

// A call the engine cannot evaluate: reported to the workbook, #N/A.
class TUnsupportedToken final : public TBaseParsedToken {
 public:
  TUnsupportedToken(int32_t argCount, int32_t id) : TBaseParsedToken(argCount), Id(id) {}
  int32_t Id;
  TTokenPtr CreateCopy() const override { return MakeToken<TUnsupportedToken>(ArgCount, Id); }
  int32_t GetId() const override { return Id; }
  // Its operands are skipped, not evaluated.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache* cache) override;
  bool SameToken(const TBaseParsedToken* other) const override;
};

// The engine's shared operator and operand tokens by identifier (class bits
// ignored): the operators 0x03-0x14, the parenthesis 0x15 and the missing
// argument 0x16. Null for other identifiers. Made by the formula module's
// initialize().
TBaseParsedToken* SharedToken(int32_t id);

namespace formulas {
void InitializeSharedTokens();
void FinalizeSharedTokens();
}  // namespace formulas

}  // namespace dzv
