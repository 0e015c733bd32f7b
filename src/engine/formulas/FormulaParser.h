#pragma once
// The grammar of formula text (=SUM(A1:B2)*2, in A1 or R1C1 style): a
// recursive descent that calls one emitter per element in reverse Polish
// order, each preceded by the whitespace that stood before it. It makes no
// tokens itself; TFormulaConvertTextToInternal implements the emitters.

#include <cstdint>
#include <vector>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/FormulaValues.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaWorkbook;
class TCellFunctionData;

// Deeper nesting of expressions (parentheses and arguments) or longer runs
// of signs are refused with core error 14.
inline constexpr int32_t kMaxParseDepth = 1000;

class TWhiteSpaceStack {
 public:
  void Push(const TWhiteSpace& w) { items_.push_back(w); }
  // An empty stack raises "Index out of bounds".
  TWhiteSpace Pop();
  const TWhiteSpace& Top() const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The top entry keeps its counts with the kinds of an ordinary element.
  void ResetWhiteSpaceKind();

 private:
  std::vector<TWhiteSpace> items_;
};

struct TParseState {
  bool ForceArray = false;   // value operands become array operands
  int32_t Depth = 0;         // function-argument levels around
  bool InArguments = false;  // "," separates arguments, not a union
};

class TBaseFormulaParser {
 public:
  // requiredClass: 0 value, 1 reference, 2 array.
  TBaseFormulaParser(IFormulaWorkbook* workbook, int32_t sheetIndex, bool loading, int32_t requiredClass,
                     plat::UString text);
  virtual ~TBaseFormulaParser() = default;
  TBaseFormulaParser(const TBaseFormulaParser&) = delete;
  TBaseFormulaParser& operator=(const TBaseFormulaParser&) = delete;

  bool DefaultAbsolute = false;
  bool Loading = false;
  bool NamesAsNameX = false;
  bool NoExternalRefs = false;
  bool MacroSheet = false;
  bool R1C1 = false;
  bool ArrayFormula = false;
  int32_t BaseRow = 0;  // 0-based cell of the formula
  int32_t BaseCol = 0;

 protected:
  // Emitters, in reverse Polish order. Coordinates are 0-based.
  virtual void AddInt(int32_t value) = 0;
  virtual void AddNumber(double value) = 0;
  virtual void AddString(const plat::UString& text) = 0;
  virtual void AddBool(bool value) = 0;
  virtual void AddError(int32_t code) = 0;
  virtual void AddName(int32_t nameIndex) = 0;
  virtual void AddNameX(int32_t externSheet, int32_t nameIndex) = 0;
  virtual void AddQualifiedName(const plat::UString& bookOrSheet, const plat::UString& name) = 0;
  virtual void AddRef(int32_t row, int32_t col, bool colAbsolute, bool rowAbsolute) = 0;
  virtual void AddRefError() = 0;
  virtual void AddArea(int32_t firstRow, int32_t lastRow, bool firstRowAbsolute, bool lastRowAbsolute,
                       bool firstColAbsolute, bool lastColAbsolute, int32_t firstCol, int32_t lastCol) = 0;
  virtual void AddRef3d(const plat::UString& sheets, int32_t row, int32_t col, bool colAbsolute, bool rowAbsolute) = 0;
  virtual void AddRef3dError(const plat::UString& sheets) = 0;
  virtual void AddArea3d(const plat::UString& sheets, int32_t firstRow, int32_t lastRow, bool firstRowAbsolute,
                         bool lastRowAbsolute, bool firstColAbsolute, bool lastColAbsolute, int32_t firstCol,
                         int32_t lastCol) = 0;
  virtual void AddStructRef(int32_t externSheet, const plat::UString& table, const plat::UString& specifier) = 0;
  virtual void AddSpace(int32_t count, int32_t kind) = 0;
  virtual void AddParen() = 0;
  // 15 intersection, 16 union, 17 range.
  virtual void AddRangeOperator(int32_t id) = 0;
  virtual void AddOperator(int32_t id) = 0;
  virtual void AddFunction(const TCellFunctionData& function, int32_t argCount) = 0;
  virtual void AddMissingArg() = 0;
  virtual void AddArray(const TFormulaValueArray2& values) = 0;
  virtual void ConvertLastOperandClass(int32_t requiredClass, const TParseState& state, bool keepsArray) = 0;
  virtual bool LastOperandIsReference() = 0;
  virtual void MakeLastOperandReference() = 0;
  virtual const TCellFunctionData* FindFunction(const plat::UString& upperName);
  virtual bool HandleUnexpectedChar(char16_t) { return false; }

  // Runs the grammar over the whole text.
  void ParseFormula();
  // Pops the top whitespace entry and emits its line breaks and spaces.
  void EmitWhiteSpace();

  IFormulaWorkbook* const Workbook;
  const int32_t SheetIndex;
  const int32_t RequiredClass;
  const plat::UString Text;
  TWhiteSpaceStack WhiteSpace;
  int32_t Pos = 0;

 private:
  struct TRefPart;
  char16_t Peek() const;
  char16_t PeekPastBlanks() const;
  bool AtEnd() const { return Pos >= static_cast<int32_t>(Text.size()); }
  bool AtEndAfterBlanks() const;
  void Advance();
  void PushWhiteSpace();
  [[noreturn]] void Unexpected(int32_t position) const;
  [[noreturn]] void Raise(int32_t code) const;

  void Expression(TParseState state);
  void Comparison(TParseState state);
  void Concatenation(TParseState state);
  void Additive(TParseState state);
  void Multiplicative(TParseState state);
  void PowerLevel(TParseState state);
  void Percent(TParseState state);
  void Unary(TParseState state);
  void RangeUnion(TParseState state);
  void Intersection(TParseState state);
  void Primary(TParseState state);
  // A binary operator: the left operand converted, the whitespace pushed,
  // the right operand read with next and converted, the operator emitted.
  template <typename Next>
  void Binary(TParseState state, int32_t operandClass, int32_t length, Next next);

  void StringLiteral();
  void ErrorLiteral();
  void ArrayConstant();
  void Identifier(TParseState state);
  void NameOrNumber(const plat::UString& text);
  bool ReferenceText(const plat::UString& text, const plat::UString* sheets);
  bool ReadRefPart(const plat::UString& text, size_t& i, TRefPart& part) const;
  void SheetQualified(const plat::UString& sheets, TParseState state);
  void QuotedName(TParseState state);
  void BracketPrefix(TParseState state);
  void StructuredReference(int32_t externSheet, const plat::UString& table);
  void FunctionCall(plat::UString name, const plat::UString& book, TParseState state);
  plat::UString ReadQuoted(char16_t quote);

  int32_t maxPosition_;
  int32_t nesting_ = 0;
};

}  // namespace dzv
