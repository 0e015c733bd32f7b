#pragma once
// The database functions DCOUNT, DCOUNTA, DSUM, DAVERAGE, DMIN, DMAX,
// DPRODUCT, DGET, DSTDEV, DSTDEVP, DVAR and DVARP: the records of a database
// range (rows below its header of field names) that a criteria range
// selects are handed one by one to the function's accumulator. Conditions
// of one criteria row must all hold; a record is selected when any row holds.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/formulas/FunctionToken.h"

namespace dzv {

class ICriteria;

// What one evaluation of a database function gathers.
class TDbState {
 public:
  virtual ~TDbState() = default;
  // One row of conditions per criteria row below the header.
  std::vector<std::vector<std::shared_ptr<ICriteria>>> Criteria;
  int32_t Count = 0;
  double Value = 0;
  bool First = true;
  TFormulaValue Found;
};

class TDbStDevState final : public TDbState {
 public:
  double Mean = 0;
  double SumOfSquares = 0;
  bool FirstPass = true;
};

class TDatabaseBaseToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  // Takes the field value of a selected record; a non-empty stop value
  // ends the walk and becomes the result.
  virtual void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const = 0;

 protected:
  // Reads the arguments, builds the criteria and walks the records; an
  // empty result when the walk ended normally.
  TFormulaValue EvaluateDatabase(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                 TDbState& db) const;
};

class TDCountToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDCountAToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDSumToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDAverageToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDMinToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDMaxToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDProductToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDGetToken final : public TDatabaseBaseToken {
 public:
  using TDatabaseBaseToken::TDatabaseBaseToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

// DVAR and DVARP, and the base of DSTDEV and DSTDEVP: a first pass for the
// mean, a second for the squared deviations.
class TDVarStDevToken : public TDatabaseBaseToken {
 public:
  // sampleOffset: 1 for the sample functions, 0 for the population ones.
  TDVarStDevToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, int32_t sampleOffset)
      : TDatabaseBaseToken(argCount, tokenId, source), SampleOffset(sampleOffset) {}
  const int32_t SampleOffset;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  void Accumulate(const TFormulaValue& value, TDbState& db, TFormulaValue& stop) const override;
};

class TDVarToken final : public TDVarStDevToken {
 public:
  using TDVarStDevToken::TDVarStDevToken;
  TTokenPtr CreateCopy() const override;
};

class TDStDevToken final : public TDVarStDevToken {
 public:
  using TDVarStDevToken::TDVarStDevToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

namespace functions {
void RegisterDatabaseTokens();
void UnregisterDatabaseTokens();
}  // namespace functions

}  // namespace dzv
