/*
 * Turns the parser's callbacks into engine tokens while formula text is parsed. The Add methods
 * pick a token identifier, following the relative, sheet-bound and name-as-NameX settings, and
 * hand the token to builder_ after any pending whitespace. lastOperand_ keeps the builder index of
 * the latest operand, so the parser can later change its operand class or ask whether it is a
 * reference. Parse runs the whole pass; on an exception it empties the builder and removes defined
 * names added meanwhile, then rethrows. The workbook supplies sheets, names, tables and the
 * function cache, which also owns array constants.
 */
#include "engine/formulas/TextToTokens.h"

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/NameTokens.h"

namespace dzv {
namespace {

using plat::UString;

// Operand classes; ClassOf and WithClass map them to the 0x60 bits of a token id: 0x20 reference,
// 0x40 value, 0x60 array.
enum : int32_t { ClassValue = 0, ClassRef = 1, ClassArray = 2 };

// A base id 0x20..0x3F with its operand class.
int32_t WithClass(int32_t base, int32_t operandClass) {
  // Example: WithClass(0x21, ClassValue) gives 0x41, ClassArray gives 0x61, and ClassRef leaves
  // 0x21.
  return operandClass == ClassValue ? base + 0x20 : operandClass == ClassArray ? base + 0x40 : base;
}

// ClassOf treats the result of ids 0x0F to 0x11 as a reference, whatever their bits.
bool IsRangeOperator(int32_t id) { return id >= 0x0F && id <= 0x11; }

}  // namespace

TFormulaConvertTextToInternal::TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, UString text,
                                                             int32_t sheetIndex, int32_t requiredClass,
                                                             bool raiseOnUnsupported)
    : TBaseFormulaParser(workbook, sheetIndex, false, requiredClass, std::move(text)),
      RaiseOnUnsupported(raiseOnUnsupported) {}

void TFormulaConvertTextToInternal::SetPendingStructRefs(TPendingStructRefList* list) {
  pending_ = list;
  // Loading lets AddQualifiedName create names not yet defined, and it is passed on to the sheet
  // lookups and structured reference tokens.
  Loading = true;
  R1C1 = false;
}

void TFormulaConvertTextToInternal::Parse() {
  // Reset on every parse so a rerun never converts an operand left from the previous text.
  lastOperand_ = -1;
  HasUnsupported = false;
  // A formula that does not parse changes nothing: the names it met and
  // added as it went go again.
  const int32_t names = Workbook ? Workbook->GetDefinedNameCount() : 0;
  try {
    ParseFormula();
  } catch (...) {
    builder_.Clear();
    if (Workbook) Workbook->DeleteDefinedNamesFrom(names);
    throw;
  }
  result_ = builder_.ToTokenList();
  result_->TextLength = static_cast<int32_t>(Text.size());
}

TFunctionCache& TFormulaConvertTextToInternal::Cache() {
  // Without a workbook there is no function cache, so functions, spaces and arrays raise error 2.
  if (!Workbook) DzvRaiseCoreError(2);
  return Workbook->GetFunctionCache();
}

void TFormulaConvertTextToInternal::Push(TTokenPtr token) {
  const int32_t id = token->GetId();
  const int32_t index = builder_.Add(std::move(token));
  // Parentheses (0x15) and id 0x19 do not count as operands, so lastOperand_ stays on the
  // expression they wrap. A class change after "(A1)" still reaches the reference.
  if (id != 0x15 && id != 0x19) lastOperand_ = index;
}

void TFormulaConvertTextToInternal::Append(TTokenPtr token) {
  EmitWhiteSpace();
  Push(std::move(token));
}

void TFormulaConvertTextToInternal::Unsupported(int32_t id) {
  // When raising, error 22 quotes the whole formula text. Otherwise a placeholder token keeps the
  // formula and HasUnsupported tells the caller.
  if (RaiseOnUnsupported) DzvRaiseCoreError(22, {TVarRec(Text)});
  HasUnsupported = true;
  Append(builder_.Make<TUnsupportedToken>(2, id));
}

void TFormulaConvertTextToInternal::AddInt(int32_t value) { Append(builder_.Make<TIntDataToken>(value)); }

void TFormulaConvertTextToInternal::AddNumber(double value) {
  // Whole numbers from 0 to 65535 become integer tokens: 3.0 gives AddInt(3), while 2.5, -1 or
  // 70000 stay number tokens.
  if (value >= 0 && value <= 65535 && value == std::floor(value)) return AddInt(static_cast<int32_t>(value));
  Append(builder_.Make<TNumDataToken>(value));
}

void TFormulaConvertTextToInternal::AddString(const UString& text) {
  // Long strings raise only when the workbook asks for it; the full formula text goes along for
  // the message.
  Append(builder_.Make<TStrDataToken>(text, Workbook && Workbook->GetRaiseOnLongStrings(), Text));
}

void TFormulaConvertTextToInternal::AddBool(bool value) { Append(builder_.Make<TBoolDataToken>(value)); }
void TFormulaConvertTextToInternal::AddError(int32_t code) { Append(builder_.Make<TErrDataToken>(code)); }

void TFormulaConvertTextToInternal::AddName(int32_t nameIndex) {
  // With NamesAsNameX every defined name is written as a NameX token against the extern sheet the
  // workbook gives for 0xFFFF.
  if (NamesAsNameX && Workbook) return AddNameX(Workbook->GetExternSheetForSheet(0xFFFF), nameIndex);
  Append(builder_.Make<TNameToken>(0x23, nameIndex));
}

void TFormulaConvertTextToInternal::AddNameX(int32_t externSheet, int32_t nameIndex) {
  Append(builder_.Make<TNameXToken>(0x39, nameIndex, externSheet));
}

void TFormulaConvertTextToInternal::AddQualifiedName(const UString& bookOrSheet, const UString& name) {
  // shown is only the text quoted by error 27.
  const UString shown = bookOrSheet + FormulaTokenText(18) + name;
  if (!Workbook) DzvRaiseCoreError(27, {TVarRec(shown)});
  bool isLocal = false;
  int32_t sheet = 0;
  const int32_t externSheet =
      Workbook->GetExternSheetForFile(bookOrSheet, Loading, MacroSheet, NoExternalRefs, isLocal, sheet);
  if (externSheet < 0) DzvRaiseCoreError(27, {TVarRec(shown)});
  int32_t index = -1;
  // In a local book the name is looked up in sheet scope first, then in workbook scope 0. While
  // loading, an unknown name is added; Parse removes such additions if the formula later fails.
  if (isLocal) {
    index = Workbook->FindNamedRange(name, sheet);
    if (index < 0) index = Workbook->FindNamedRange(name, 0);
    if (index < 0 && Loading) index = Workbook->FindOrAddName(name, sheet);
  } else {
    // Otherwise the name must exist among the external book's names.
    index = Workbook->GetExternNameIndex(externSheet, name);
  }
  if (index < 0) DzvRaiseCoreError(27, {TVarRec(shown)});
  AddNameX(externSheet, index);
}

void TFormulaConvertTextToInternal::AddRef(int32_t row, int32_t col, bool colAbsolute, bool rowAbsolute) {
  if (SheetBound) return AddRef3d(BoundSheet, row, col, colAbsolute, rowAbsolute);
  // Relative forms store offsets from the base cell for non-absolute parts. With SetBaseCell(5,3)
  // (BaseRow 4, BaseCol 2), relative row 8, column 2 gives offsets 4 and 0. A fully absolute
  // reference stays a plain Ref 0x24.
  if (RelativeForms && !(rowAbsolute && colAbsolute))
    return Append(builder_.Make<TRefNToken>(0x2C, FormatKindCurrent, rowAbsolute ? row : row - BaseRow,
                                        colAbsolute ? col : col - BaseCol, rowAbsolute, colAbsolute));
  Append(builder_.Make<TRefToken>(0x24, row, col, rowAbsolute, colAbsolute));
}

void TFormulaConvertTextToInternal::AddRefError() {
  if (SheetBound) return AddRef3dError(BoundSheet);
  // The error reference 0x2A carries no position.
  Append(builder_.Make<TRefToken>(0x2A, 0, 0, false, false));
}

void TFormulaConvertTextToInternal::AddArea(int32_t firstRow, int32_t lastRow, bool firstRowAbsolute,
                                            bool lastRowAbsolute, bool firstColAbsolute, bool lastColAbsolute,
                                            int32_t firstCol, int32_t lastCol) {
  if (SheetBound)
    return AddArea3d(BoundSheet, firstRow, lastRow, firstRowAbsolute, lastRowAbsolute, firstColAbsolute,
                     lastColAbsolute, firstCol, lastCol);
  // Only a fully absolute area stays a plain Area 0x25. Any relative part makes the whole token an
  // AreaN, with each relative part stored as an offset and each absolute part as a position.
  if (RelativeForms && !(firstRowAbsolute && lastRowAbsolute && firstColAbsolute && lastColAbsolute))
    return Append(builder_.Make<TAreaNToken>(
        0x2D, FormatKindCurrent, firstRowAbsolute ? firstRow : firstRow - BaseRow,
        firstColAbsolute ? firstCol : firstCol - BaseCol, lastRowAbsolute ? lastRow : lastRow - BaseRow,
        lastColAbsolute ? lastCol : lastCol - BaseCol, firstRowAbsolute, firstColAbsolute, lastRowAbsolute,
        lastColAbsolute));
  Append(builder_.Make<TAreaToken>(0x25, firstRow, firstCol, lastRow, lastCol, firstRowAbsolute, firstColAbsolute,
                               lastRowAbsolute, lastColAbsolute));
}

int32_t TFormulaConvertTextToInternal::ExternSheetOf(const UString& sheets) {
  const int32_t externSheet =
      Workbook ? Workbook->GetExternSheetForSheets(sheets, Loading, MacroSheet, NoExternalRefs) : -1;
  // Error 9 quotes the sheet text when there is no workbook or the sheets are unknown.
  if (externSheet < 0) DzvRaiseCoreError(9, {TVarRec(sheets)});
  return externSheet;
}

void TFormulaConvertTextToInternal::AddRef3d(const UString& sheets, int32_t row, int32_t col, bool colAbsolute,
                                             bool rowAbsolute) {
  const int32_t externSheet = ExternSheetOf(sheets);
  // Unlike AddRef, relative forms use Ref3dN even for fully absolute references; the id is 0x3A
  // either way.
  if (RelativeForms)
    return Append(builder_.Make<TRef3dNToken>(0x3A, FormatKindCurrent, externSheet, rowAbsolute ? row : row - BaseRow,
                                          colAbsolute ? col : col - BaseCol, rowAbsolute, colAbsolute));
  Append(builder_.Make<TRef3dToken>(0x3A, externSheet, row, col, rowAbsolute, colAbsolute));
}

void TFormulaConvertTextToInternal::AddRef3dError(const UString& sheets) {
  Append(builder_.Make<TRef3dToken>(0x3C, ExternSheetOf(sheets), 0, 0, false, false));
}

void TFormulaConvertTextToInternal::AddArea3d(const UString& sheets, int32_t firstRow, int32_t lastRow,
                                              bool firstRowAbsolute, bool lastRowAbsolute, bool firstColAbsolute,
                                              bool lastColAbsolute, int32_t firstCol, int32_t lastCol) {
  const int32_t externSheet = ExternSheetOf(sheets);
  if (RelativeForms)
    return Append(builder_.Make<TArea3dNToken>(
        0x3B, FormatKindCurrent, externSheet, firstRowAbsolute ? firstRow : firstRow - BaseRow,
        firstColAbsolute ? firstCol : firstCol - BaseCol, lastRowAbsolute ? lastRow : lastRow - BaseRow,
        lastColAbsolute ? lastCol : lastCol - BaseCol, firstRowAbsolute, firstColAbsolute, lastRowAbsolute,
        lastColAbsolute));
  Append(builder_.Make<TArea3dToken>(0x3B, externSheet, firstRow, firstCol, lastRow, lastCol, firstRowAbsolute,
                                 firstColAbsolute, lastRowAbsolute, lastColAbsolute));
}

void TFormulaConvertTextToInternal::AddStructRef(int32_t externSheet, const UString& table, const UString& specifier) {
  auto token = MakeToken<TStructRefToken>(Workbook, Loading, Pos, Text, specifier, table, externSheet);
  // The raw pointer is taken before the move, because the pending entry must point at the token
  // the builder now owns. The entry also records the sheet, base cell and specifier needed to
  // resolve it later.
  auto* raw = static_cast<TStructRefToken*>(token.get());
  Append(std::move(token));
  if (pending_) {
    TPendingStructRef p;
    p.Token = raw;
    p.Sheet = SheetIndex;
    p.BaseRow = BaseRow;
    p.BaseCol = BaseCol;
    p.Specifier = specifier;
    pending_->push_back(std::move(p));
  }
}

void TFormulaConvertTextToInternal::AddSpace(int32_t count, int32_t kind) {
  // Push, not Append, so no whitespace is emitted ahead of the space token itself.
  Push(TTokenPtr(Cache().GetSpaceToken(kind, count, false)));
}

void TFormulaConvertTextToInternal::AddParen() { Append(TTokenPtr(SharedToken(0x15))); }
void TFormulaConvertTextToInternal::AddMissingArg() { Append(TTokenPtr(SharedToken(0x16))); }

void TFormulaConvertTextToInternal::AddRangeOperator(int32_t id) {
  // Ids outside 0x0F..0x11 become an unsupported token with id 2.
  if (!IsRangeOperator(id)) return Unsupported(2);
  Append(TTokenPtr(SharedToken(id)));
}

void TFormulaConvertTextToInternal::AddOperator(int32_t id) {
  TTokenPtr token = GetOperatorToken(id);
  // A token that is not shared marks an operator the engine cannot represent.
  if (!token->IsShared()) return Unsupported(id);
  Append(std::move(token));
}

void TFormulaConvertTextToInternal::AddFunction(const TCellFunctionData& function, int32_t argCount) {
  int32_t operandClass = function.ReturnClass;
  // Function 255 applied to a reference yields a reference.
  if (function.Id == 255 && LastOperandIsReference()) operandClass = ClassRef;
  // The variable-argument id 0x22 is used when the minimum and maximum argument counts differ or
  // the function is Future; otherwise 0x21. Example: a fixed-arity function returning a value
  // gives WithClass(0x21, ClassValue) = 0x41.
  const bool variable = function.GetMaxArgCount() != function.MinArgCount || function.Future;
  const int32_t id = WithClass(variable ? 0x22 : 0x21, operandClass);
  Append(TTokenPtr(GetFunctionToken(id, function, argCount, Cache())));
}

void TFormulaConvertTextToInternal::AddArray(const TFormulaValueArray2& values) {
  auto token = std::make_unique<TArrayDataToken>(0x60, values);
  TArrayDataToken* raw = token.get();
  // The function cache takes ownership; the token list gets only the raw pointer.
  Cache().AddArrayToken(std::move(token));
  Append(TTokenPtr(raw));
}

int32_t TFormulaConvertTextToInternal::ClassOf(const TBaseParsedToken& token) const {
  const int32_t id = token.GetId();
  // Structured references also count as references; every other id below 0x20 counts as a value.
  if (IsRangeOperator(id) || token.TokenKind() == TTokenKind::StructRef) return ClassRef;
  if (id < 0x20) return ClassValue;
  const int32_t bits = id & 0x60;
  return bits == 0x20 ? ClassRef : bits == 0x60 ? ClassArray : ClassValue;
}

void TFormulaConvertTextToInternal::ConvertLastOperandClass(int32_t requiredClass, const TParseState& state,
                                                            bool keepsArray) {
  // With no operand yet, error 14 quotes the character before Pos (or a space when Pos is past the
  // text), together with Pos and the text.
  if (lastOperand_ < 0) {
    const int32_t at = std::max(Pos - 1, 0);
    const UString found = at < static_cast<int32_t>(Text.size()) ? UString(1, Text[static_cast<size_t>(at)]) : u" ";
    DzvRaiseCoreError(14, {TVarRec(found), TVarRec(Pos), TVarRec(Text)});
  }
  TBaseParsedToken* token = builder_.GetToken(lastOperand_);
  const int32_t id = token->GetId();
  const int32_t current = ClassOf(*token);
  const bool forced = state.ForceArray && state.Depth > 0;
  int32_t wanted = current;
  // In a reference context the class is kept, except that a value forced into an array becomes an
  // array. An array context always wants an array. A value context wants an array when forced,
  // keeps an array when keepsArray is set, and otherwise wants a value.
  if (requiredClass == ClassRef) {
    if (forced && current == ClassValue) wanted = ClassArray;
  } else if (requiredClass == ClassArray) {
    wanted = ClassArray;
  } else {
    wanted = forced ? ClassArray : (current == ClassArray && keepsArray ? ClassArray : ClassValue);
  }
  // Ids below 0x20 carry no class bits, so they are never rewritten.
  if (id < 0x20 || wanted == current) return;
  const int32_t bits = wanted == ClassValue ? 0x40 : wanted == ClassRef ? 0x20 : 0x60;
  // Example: Ref 0x24 needed as a value becomes 0x44. ChangeTokenClass may return another token,
  // so the builder slot is replaced.
  builder_.SetToken(lastOperand_, token->ChangeTokenClass((id & 0x1F) | bits, &Cache()));
}

bool TFormulaConvertTextToInternal::LastOperandIsReference() {
  if (lastOperand_ < 0) return false;
  const TBaseParsedToken* token = builder_.GetToken(lastOperand_);
  // A call of function 255 counts as a reference whatever its class bits.
  if (const TBaseFunctionToken* f = AsFunctionToken(token); f && f->GetFunctionData()->Id == 255) return true;
  return ClassOf(*token) == ClassRef;
}

void TFormulaConvertTextToInternal::MakeLastOperandReference() {
  if (lastOperand_ < 0) return;
  TBaseParsedToken* token = builder_.GetToken(lastOperand_);
  if (!AsFunctionToken(token)) return;
  // 0x22 is the variable-argument function id with reference class bits.
  builder_.SetToken(lastOperand_, token->ChangeTokenClass(0x22, &Cache()));
}

}  // namespace dzv
