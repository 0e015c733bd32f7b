#pragma once
// References to defined names of the workbook (tName) and to names of an
// external-sheet entry (tNameX): add-in functions, names of this workbook
// written with its file name, and names of linked workbooks.

#include <cstdint>

#include "engine/formulas/ParsedToken.h"

namespace dzv {

class TNameToken : public TBaseParsedToken {
 public:
  TNameToken(int32_t id, int32_t nameIndex) : TBaseParsedToken(0), Id(id), NameIndex(nameIndex) {}
  // 0x23, 0x43 or 0x63.
  int32_t Id;
  // 1-based index into the workbook's defined names.
  int32_t NameIndex;
  // Set while the name's own formula is evaluated: a name that reaches
  // itself again gives #NAME? instead of recursing.
  mutable bool Evaluating = false;

  TTokenPtr CreateCopy() const override { return MakeToken<TNameToken>(Id, NameIndex); }
  int32_t GetId() const override { return Id; }
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache*) override;
  bool SameToken(const TBaseParsedToken* other) const override;
  // The name's formula with the caller's aggregate.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  // The name's token list in tokens, or, with tokens null, the value the
  // name stands for (an error, or the text of a user-defined function).
  virtual TFormulaValue ResolveName(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    TParsedTokenList*& tokens) const;

 private:
  TFormulaValue EvaluateName(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                             const TBaseAggregate* aggregate, bool asReference) const;
};

class TNameXToken final : public TNameToken {
 public:
  TNameXToken(int32_t id, int32_t nameIndex, int32_t externSheet) : TNameToken(id, nameIndex), ExternSheet(externSheet) {}
  // 0x39, 0x59 or 0x79 in Id; the entry of the external-sheet table.
  int32_t ExternSheet;

  TTokenPtr CreateCopy() const override { return MakeToken<TNameXToken>(Id, NameIndex, ExternSheet); }
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t externSheet) override { ExternSheet = externSheet; }
  bool SameToken(const TBaseParsedToken* other) const override;
  TFormulaValue ResolveName(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            TParsedTokenList*& tokens) const override;
};

// The token as a name token (tNameX included), or null.
const TNameToken* AsNameToken(const TBaseParsedToken* token);

}  // namespace dzv
