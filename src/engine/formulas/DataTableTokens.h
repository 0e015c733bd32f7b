#pragma once
// The cells of what-if data tables (tTbl), the same bytes kept inside object
// link formulas, and the one-argument SUM that BIFF8 stores as an attribute.

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/formulas/ParsedToken.h"

namespace dzv {

// tTbl: the master cell of a what-if data table.
class TTableCellToken : public TBaseParsedToken {
 public:
  TTableCellToken(int32_t row, int32_t col) : TBaseParsedToken(0), Row(row), Col(col) {}
  int32_t Row;  // 0-based
  int32_t Col;
  int32_t GetId() const override { return 0x02; }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// A cell of a data table: the table's formula recalculated with the inputs
// of this cell substituted.
class TTableToken final : public TTableCellToken {
 public:
  using TTableCellToken::TTableCellToken;
  TTokenPtr CreateCopy() const override { return MakeToken<TTableToken>(Row, Col); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

// tTbl inside an object link formula: kept, written back as read, #N/A.
class TTableObjToken final : public TTableCellToken {
 public:
  using TTableCellToken::TTableCellToken;
  TTokenPtr CreateCopy() const override { return MakeToken<TTableObjToken>(Row, Col); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

// SUM of one argument stored as tAttr with the Sum bit. It evaluates through
// the SUM evaluator of the function-token registry and stays itself when its
// class changes, so that it is written back as the attribute.
class TAttrSumToken final : public TBaseParsedToken {
 public:
  TAttrSumToken();
  ~TAttrSumToken() override;
  int32_t GetId() const override { return 0x19; }
  TTokenPtr CreateCopy() const override { return Clone(); }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TAttrSumToken*>(this)); }
  bool IsShared() const override { return true; }
  TBaseParsedToken* ChangeTokenClass(int32_t, TFunctionCache*) override { return this; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  // The SUM evaluator, made on first use (the calculator registers it after
  // the formula module starts).
  const TBaseParsedToken& Sum() const;
  mutable std::mutex lock_;
  mutable std::unique_ptr<TBaseParsedToken> sum_;
};

// The engine's shared instance, made by the formula module's initialize().
TAttrSumToken& AttrSumToken();

}  // namespace dzv
