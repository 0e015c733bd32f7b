#pragma once
// The logical constants and the functions that choose between values:
// TRUE, FALSE, NOT, IF, IFS, SWITCH, CHOOSE, IFERROR and IFNA. IF, IFS and
// SWITCH evaluate only the branch they take, through the caller's
// aggregate, and can stand where a reference is expected; so does CHOOSE
// with a single index. An array condition or index makes each of them
// choose element by element: every argument is then evaluated, and the
// result is an array of the size common to them all, not a reference.

#include <cstdint>
#include <span>

#include "engine/formulas/FunctionToken.h"

namespace dzv {

class TTrueToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TFalseToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TNotToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TIFToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  TFormulaValue EvaluateIf(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                           const TBaseAggregate* aggregate, bool asReference) const;
};

class TIfsToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  TFormulaValue EvaluateIfs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            const TBaseAggregate* aggregate, bool asReference) const;
};

class TSwitchToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  TFormulaValue EvaluateSwitch(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                               const TBaseAggregate* aggregate, bool asReference) const;
};

class TChooseToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  TFormulaValue EvaluateArgs(TWorkbookInfo& info, std::span<const TSingleFormulaValue> values) const override;

 private:
  TFormulaValue EvaluateChoose(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                               const TBaseAggregate* aggregate, bool asReference) const;
};

// IFERROR, and IFNA when only #N/A is replaced.
class TIfErrorToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  virtual bool Replaces(int32_t errorCode) const;
};

class TIfNAToken final : public TIfErrorToken {
 public:
  using TIfErrorToken::TIfErrorToken;
  TTokenPtr CreateCopy() const override;
  bool Replaces(int32_t errorCode) const override;
};

namespace functions {
void RegisterChoiceTokens();
void UnregisterChoiceTokens();
}  // namespace functions

}  // namespace dzv
