#pragma once
// Formula text to parsed tokens: the emitters of the text parser make the
// engine's tokens, decide their identifiers and operand classes, and build
// the token list of the formula.

#include <cstdint>
#include <memory>

#include "engine/formulas/FormulaParser.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TokenListBuilder.h"

namespace dzv {

class TFunctionCache;

class TFormulaConvertTextToInternal final : public TBaseFormulaParser {
 public:
  // requiredClass of the whole formula: 0 value, 1 reference, 2 array. The
  // workbook gives names, sheets, tables and the function cache; without
  // one, function calls, spaces and array constants raise core error 2.
  TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, plat::UString text, int32_t sheetIndex,
                                int32_t requiredClass = 0, bool raiseOnUnsupported = false);

  // Operators and functions the engine cannot represent raise core error
  // 22 instead of becoming unsupported tokens.
  bool RaiseOnUnsupported = false;
  // References are stored relative to the base cell (RefN, AreaN, Ref3dN, Area3dN).
  bool RelativeForms = false;
  // Every plain reference becomes a 3-D reference to BoundSheet.
  bool SheetBound = false;
  plat::UString BoundSheet;
  // An unsupported token was made.
  bool HasUnsupported = false;

  // The cell of the formula, 1-based.
  void SetBaseCell(int32_t row, int32_t col) {
    BaseRow = row - 1;
    BaseCol = col - 1;
  }
  // The text comes from a file: structured references are also recorded
  // in the list for resolving once every table is known; A1 style.
  void SetPendingStructRefs(TPendingStructRefList* list);
  void SetNamesAsNameX() { NamesAsNameX = true; }
  void SetNoExternalRefs() { NoExternalRefs = true; }
  void SetMacroSheet() { MacroSheet = true; }

  // Parses the text; on failure nothing is kept and the error passes on.
  void Parse();
  std::unique_ptr<TParsedTokenList> TakeParsedTokens() { return std::move(result_); }

 protected:
  void AddInt(int32_t value) override;
  void AddNumber(double value) override;
  void AddString(const plat::UString& text) override;
  void AddBool(bool value) override;
  void AddError(int32_t code) override;
  void AddName(int32_t nameIndex) override;
  void AddNameX(int32_t externSheet, int32_t nameIndex) override;
  void AddQualifiedName(const plat::UString& bookOrSheet, const plat::UString& name) override;
  void AddRef(int32_t row, int32_t col, bool colAbsolute, bool rowAbsolute) override;
  void AddRefError() override;
  void AddArea(int32_t firstRow, int32_t lastRow, bool firstRowAbsolute, bool lastRowAbsolute, bool firstColAbsolute,
               bool lastColAbsolute, int32_t firstCol, int32_t lastCol) override;
  void AddRef3d(const plat::UString& sheets, int32_t row, int32_t col, bool colAbsolute, bool rowAbsolute) override;
  void AddRef3dError(const plat::UString& sheets) override;
  void AddArea3d(const plat::UString& sheets, int32_t firstRow, int32_t lastRow, bool firstRowAbsolute,
                 bool lastRowAbsolute, bool firstColAbsolute, bool lastColAbsolute, int32_t firstCol,
                 int32_t lastCol) override;
  void AddStructRef(int32_t externSheet, const plat::UString& table, const plat::UString& specifier) override;
  void AddSpace(int32_t count, int32_t kind) override;
  void AddParen() override;
  void AddRangeOperator(int32_t id) override;
  void AddOperator(int32_t id) override;
  void AddFunction(const TCellFunctionData& function, int32_t argCount) override;
  void AddMissingArg() override;
  void AddArray(const TFormulaValueArray2& values) override;
  void ConvertLastOperandClass(int32_t requiredClass, const TParseState& state, bool keepsArray) override;
  bool LastOperandIsReference() override;
  void MakeLastOperandReference() override;

 private:
  // The top whitespace as space tokens, then the token.
  void Append(TTokenPtr token);
  void Push(TTokenPtr token);
  void Unsupported(int32_t id);
  TFunctionCache& Cache();
  int32_t ExternSheetOf(const plat::UString& sheets);
  int32_t ClassOf(const TBaseParsedToken& token) const;

  TParsedTokenListBuilder builder_;
  int32_t lastOperand_ = -1;
  TPendingStructRefList* pending_ = nullptr;
  std::unique_ptr<TParsedTokenList> result_;
};

}  // namespace dzv
