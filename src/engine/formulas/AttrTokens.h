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

// The jump of IF: to the false branch (index JumpTo) when the condition fails.
class TAttrOptIfToken final : public TAttrGotoToken {
 public:
  using TAttrGotoToken::TAttrGotoToken;
  TTokenPtr CreateCopy() const override { return MakeToken<TAttrOptIfToken>(JumpTo); }
};

// Marks a formula that must be recalculated every time. One shared instance.
class TAttrVolatileToken final : public TAttrToken {
 public:
  TTokenPtr CreateCopy() const override { return Clone(); }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TAttrVolatileToken*>(this)); }
  bool IsShared() const override { return true; }
};
// The engine's instance.
TAttrVolatileToken& AttrVolatileToken();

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

// tMemArea: the sub-expression's value is the union of Ranges.
class TMemAreaToken final : public TSimpleMemToken {
 public:
  struct TRange {
    int32_t FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
    friend bool operator==(const TRange&, const TRange&) = default;
  };
  TMemAreaToken(int32_t id, int32_t endPosition, std::vector<TRange> ranges)
      : TSimpleMemToken(id, endPosition), Ranges(std::move(ranges)) {}
  std::vector<TRange> Ranges;
  TTokenPtr CreateCopy() const override { return MakeToken<TMemAreaToken>(Id, EndPosition, Ranges); }
  // The number of ranges is compared, not the ranges.
  bool SameToken(const TBaseParsedToken* other) const override;
};

// tMemErr: the sub-expression evaluates to the error ErrorCode.
class TMemErrToken final : public TSimpleMemToken {
 public:
  TMemErrToken(int32_t id, int32_t endPosition, int32_t errorCode)
      : TSimpleMemToken(id, endPosition), ErrorCode(errorCode) {}
  int32_t ErrorCode;
  TTokenPtr CreateCopy() const override { return MakeToken<TMemErrToken>(Id, EndPosition, ErrorCode); }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// tMemNoMem, tMemFunc and the N forms of tMemArea and tMemNoMem.
template <int32_t Tag>
class TMemMarkToken final : public TSimpleMemToken {
 public:
  using TSimpleMemToken::TSimpleMemToken;
  TTokenPtr CreateCopy() const override { return MakeToken<TMemMarkToken>(Id, EndPosition); }
};
using TMemNoMemToken = TMemMarkToken<0x28>;
using TMemFuncToken = TMemMarkToken<0x29>;
using TMemAreaNToken = TMemMarkToken<0x2E>;
using TMemNoMemNToken = TMemMarkToken<0x2F>;

}  // namespace dzv
