#pragma once
// Tokens that take no part in a formula's value: the jumps of IF and
// CHOOSE, spacing, and the memory tokens around a sub-expression. They pass
// on the value of the expression before them.

#include <cstdint>
#include <vector>

#include "engine/formulas/ParsedToken.h"

namespace dzv {

class TIgnoreInCalcToken : public TBaseParsedToken {
 public:
  TIgnoreInCalcToken() : TBaseParsedToken(0) {}
  // Skipping the token skips the expression it follows.
  bool SkipArgs(TParsedTokenList& list) const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
};

// tAttr.
class TAttrToken : public TIgnoreInCalcToken {
 public:
  int32_t GetId() const override { return 0x19; }
};

// Evaluation continues at the token with index JumpTo.
class TAttrGotoToken : public TAttrToken {
 public:
  explicit TAttrGotoToken(int32_t jumpTo) : JumpTo(jumpTo) {}
  int32_t JumpTo;
  TTokenPtr CreateCopy() const override { return MakeToken<TAttrGotoToken>(JumpTo); }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// The token index after each CHOOSE argument.
class TAttrOptChooseToken : public TAttrToken {
 public:
  explicit TAttrOptChooseToken(std::vector<int32_t> jumps) : Jumps(std::move(jumps)) {}
  std::vector<int32_t> Jumps;
  TTokenPtr CreateCopy() const override { return MakeToken<TAttrOptChooseToken>(Jumps); }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// A tMem token: the sub-expression before it ends at EndPosition.
class TSimpleMemToken : public TIgnoreInCalcToken {
 public:
  TSimpleMemToken(int32_t id, int32_t endPosition) : Id(id), EndPosition(endPosition) {}
  int32_t Id;
  int32_t EndPosition;
  TTokenPtr CreateCopy() const override { return MakeToken<TSimpleMemToken>(Id, EndPosition); }
  int32_t GetId() const override { return Id; }
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache*) override;
  bool SameToken(const TBaseParsedToken* other) const override;
};

}  // namespace dzv
