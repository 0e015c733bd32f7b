/*
 * Gives the pass-through tokens their evaluation and comparison. Each evaluation hands the work to
 * the list, which evaluates the expression that ends before the token. Each SameToken first
 * requires the same class and then compares only the fields it names. The volatile marker is a
 * single instance, made on first use.
 */
#include "engine/formulas/AttrTokens.h"

#include "engine/formulas/CalcState.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

// The token has no operands of its own, so skipping it means skipping the argument before it; the
// list's result tells whether that worked.
bool TIgnoreInCalcToken::SkipArgs(TParsedTokenList& list) const { return list.SkipArg(); }

TFormulaValue TIgnoreInCalcToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TBaseAggregate* aggregate) const {
  // The aggregate is passed on unchanged, so the token does not alter how the expression before it
  // is aggregated.
  return list.EvalArgWithAggregate(info, flags, state, aggregate);
}

TFormulaValue TIgnoreInCalcToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                              TCalcState& state) const {
  // The state is told the current position before the reference argument is evaluated, so the
  // expression before the token is evaluated with what was offered at this token.
  state.PassArrayOffer(list, list.Position());
  return list.EvalRefArg(info, flags, state);
}

bool TAttrGotoToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TAttrGotoToken*>(other)->JumpTo == JumpTo;
}

bool TAttrOptChooseToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TAttrOptChooseToken*>(other)->Jumps == Jumps;
}

TBaseParsedToken* TSimpleMemToken::ChangeTokenClass(int32_t newId, TFunctionCache*) {
  // The identifier changes in place and the same token comes back. No cache is used, unlike the
  // shared array constants.
  Id = newId;
  return this;
}

bool TSimpleMemToken::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TSimpleMemToken*>(other);
  // Derived memory tokens run this check first, so the identifier and end must match before their
  // own fields count.
  return o->Id == Id && o->EndPosition == EndPosition;
}

TAttrVolatileToken& AttrVolatileToken() {
  // A function-local static is built on the first call, and every caller gets the same object.
  static TAttrVolatileToken instance;
  return instance;
}

bool TMemAreaToken::SameToken(const TBaseParsedToken* other) const {
  // Ranges (0,0,1,1) and (2,2,3,3), one in each token, therefore match.
  return TSimpleMemToken::SameToken(other) &&
         static_cast<const TMemAreaToken*>(other)->Ranges.size() == Ranges.size();
}

bool TMemErrToken::SameToken(const TBaseParsedToken* other) const {
  // After the base checks, the error code must match too, so memory errors over the same
  // expression with different codes differ.
  return TSimpleMemToken::SameToken(other) && static_cast<const TMemErrToken*>(other)->ErrorCode == ErrorCode;
}

}  // namespace dzv
