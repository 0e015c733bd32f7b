#pragma once
// Criteria of the conditional aggregates and the database functions: a
// criteria value ("<>5", ">=1/1/2024", "a*", TRUE, a number) becomes an
// object once, which is then asked for each candidate value or record
// whether it holds.

#include <cstdint>
#include <memory>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

class IFormulaWorkbook;
class TCalcState;
class TParsedTokenList;

enum TCriteriaOperator : int32_t {
  CriteriaEqual = 0,
  CriteriaNotEqual = 1,
  CriteriaGreater = 2,
  CriteriaGreaterOrEqual = 3,
  CriteriaLess = 4,
  CriteriaLessOrEqual = 5,
};

// A condition on one record (a row of a database range).
class ICriteria {
 public:
  virtual ~ICriteria() = default;
  // Whether the condition holds for the record at row (1-based) of the sheet.
  virtual bool Matches(IFormulaWorkbook& workbook, TCalcState& state, int32_t row, int32_t sheet,
                       TCalcFlags flags) = 0;
};

// A condition on one value, with its operator.
class IValueCriteria : public ICriteria {
 public:
  // False when the value is not comparable with the criteria value; else
  // order is -1, 0 or 1 as the criteria value is below, equal to or above it.
  virtual bool CompareTo(const TFormulaValue& value, int32_t& order) const = 0;
  virtual bool Equals(const TFormulaValue& value) const = 0;
  virtual bool NotEquals(const TFormulaValue& value) const = 0;
  // Applies the operator to the value.
  virtual bool MatchesValue(const TFormulaValue& value) const = 0;
};

// The base of the conditions that are no value comparison.
class TCriteria : public ICriteria {};

class TValueCriteria : public IValueCriteria {
 public:
  TValueCriteria(TCriteriaOperator op, int32_t column) : Op(op), Column(column) {}
  const TCriteriaOperator Op;
  // The 1-based column that Matches reads; -1 when the criteria only tests values.
  const int32_t Column;

  bool Matches(IFormulaWorkbook& workbook, TCalcState& state, int32_t row, int32_t sheet, TCalcFlags flags) override;
  bool NotEquals(const TFormulaValue& value) const override;
  bool MatchesValue(const TFormulaValue& value) const final;
};

class TNullCriteria final : public TValueCriteria {
 public:
  using TValueCriteria::TValueCriteria;
  bool CompareTo(const TFormulaValue& value, int32_t& order) const override;
  bool Equals(const TFormulaValue& value) const override;
  bool NotEquals(const TFormulaValue& value) const override;
};

class TDoubleCriteria final : public TValueCriteria {
 public:
  TDoubleCriteria(TCriteriaOperator op, int32_t column, double value) : TValueCriteria(op, column), Value(value) {}
  const double Value;
  bool CompareTo(const TFormulaValue& value, int32_t& order) const override;
  bool Equals(const TFormulaValue& value) const override;
  bool NotEquals(const TFormulaValue& value) const override;
};

class TBoolCriteria final : public TValueCriteria {
 public:
  TBoolCriteria(TCriteriaOperator op, int32_t column, bool value) : TValueCriteria(op, column), Value(value) {}
  const bool Value;
  bool CompareTo(const TFormulaValue& value, int32_t& order) const override;
  bool Equals(const TFormulaValue& value) const override;
  bool NotEquals(const TFormulaValue& value) const override;
};

class TStringCriteria : public TValueCriteria {
 public:
  TStringCriteria(TCriteriaOperator op, int32_t column, plat::UString value)
      : TValueCriteria(op, column), Value(std::move(value)) {}
  const plat::UString Value;
  bool CompareTo(const TFormulaValue& value, int32_t& order) const override;
  bool Equals(const TFormulaValue& value) const override;
  bool NotEquals(const TFormulaValue& value) const override;
};

// "*" any run, "?" one character, "~*" and "~?" the characters themselves.
class TStringWithWildcardsCriteria final : public TStringCriteria {
 public:
  using TStringCriteria::TStringCriteria;
  bool Equals(const TFormulaValue& value) const override;
  bool NotEquals(const TFormulaValue& value) const override;
};

class TFalseCriteria final : public TCriteria {
 public:
  bool Matches(IFormulaWorkbook&, TCalcState&, int32_t, int32_t, TCalcFlags) override { return false; }
};

// Where a computed criteria formula stands: its cell (1-based) and the
// extent of an array formula (0 for one cell).
struct TRowAndCols {
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t RowCount = 0;
  int32_t ColCount = 0;
};

// A formula evaluated for each record, its relative references moved down
// with the record; it holds when it gives TRUE.
class TFormulaCriteria final : public TCriteria {
 public:
  TFormulaCriteria(std::unique_ptr<TParsedTokenList> tokens, IFormulaWorkbook* workbook, int32_t sheet,
                   int32_t firstRow, const TRowAndCols& position);
  ~TFormulaCriteria() override;
  bool Matches(IFormulaWorkbook& workbook, TCalcState& state, int32_t row, int32_t sheet, TCalcFlags flags) override;

  // The first record row: the row below the database header.
  const int32_t StartRow;

 private:
  std::unique_ptr<TParsedTokenList> tokens_;
  TWorkbookInfo info_;
};

// The operator in front of a criteria text, and the text after it.
TCriteriaOperator ParseCriteriaOperator(const plat::UString& text, plat::UString& rest);

// The criteria of a value already made a calculation scalar (dates are
// serials). A text's operator prefix is read first; after it a number, a
// date or time of the date system, the TRUE and FALSE words, or a text.
std::shared_ptr<IValueCriteria> CreateValueCriteria(const TFormulaValue& value, int32_t column, bool allowWildcards,
                                                    bool dates1904);
std::shared_ptr<ICriteria> CreateFalseCriteria();
std::shared_ptr<ICriteria> CreateFormulaCriteria(std::unique_ptr<TParsedTokenList> tokens, IFormulaWorkbook* workbook,
                                                 int32_t sheet, int32_t firstRow, const TRowAndCols& position);

}  // namespace dzv
