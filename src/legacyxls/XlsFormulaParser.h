#pragma once
// Formula text ("=" and an expression in A1 notation) turned into BIFF8
// tokens by recursive descent: tokens written in reverse Polish order as the
// text is read, spaces kept as space attributes, operand classes given by
// the context, sheet names resolved through the cells. The result is
// decoded again before it is accepted. Writes no array constants, defined
// names or external references.

#include <cstdint>
#include <span>

#include "legacyxls/XlsFormulaText.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

class TParseString {
 public:
  // ReturnType is the class of the formula's last operand: 0 value,
  // 1 reference, 2 array.
  TParseString(plat::UStringView aw, TFormulaResolver* aCellList, uint8_t ReturnType);
  // Plain references written as absolute 3-D references to the sheet
  // aDefault3DExternSheet when aForce3D (the formulas of defined names).
  TParseString(plat::UStringView aw, TFormulaResolver* aCellList, bool aForce3D,
               plat::UStringView aDefault3DExternSheet, uint8_t ReturnType);

  // Raises the parser's messages; on success the tokens are ready.
  void Parse();
  const plat::TBytes& ParsedData() const { return FParsedData; }
  // 2 + the token bytes + the extra bytes.
  int64_t TotalSize() const;
  // The 16-bit length, the tokens and the extra data at Ptr[aPos...];
  // NoLen without the length. The room is checked.
  void CopyToPtr(std::span<uint8_t> Ptr, size_t aPos) const;
  void CopyToPtrNoLen(std::span<uint8_t> Ptr, size_t destIndex) const;

  // The longest formula text, in characters.
  static constexpr int32_t kMaxFormulaLen = 1023;

 private:
  struct TRefPart;

  plat::UString Fw;
  int32_t ParsePos = 1;
  plat::TBytes FParsedData;
  plat::TBytes FParsedArrayData;
  int32_t MaxErrorLen = 0;
  plat::UString DirectlyInFormula;
  int32_t LastRefOp = -1;
  TFormulaResolver* FCellList;
  TWhiteSpaceStack StackWs;
  plat::UString Default3DExternSheet;
  bool Force3d = false;
  uint8_t InitialRefMode = 0;

  // Characters.
  bool AtEnd() const;
  char16_t CurrentChar() const;     // the character at ParsePos (0 at the end)
  char16_t CharAt(int32_t Pos) const;
  char16_t PeekChar() const;        // the next character after spaces (0 at the end)
  int32_t PeekPos() const;
  void NextChar();
  bool SkipWhiteSpace();  // pushes the pending entry; false at the end of the text
  void DropWhiteSpace();

  // Tokens.
  void AddParsed(std::initializer_list<uint8_t> bytes, bool withWhiteSpace);
  void AddParsedBytes(const plat::TBytes& bytes, bool withWhiteSpace);
  void WritePendingWhiteSpace();
  void MakeLastValue();
  void MakeLastArray();
  void SetLastClass(uint8_t mode);

  // Grammar. One level of two-operand operators: Next parses the operands,
  // Match answers the operator token at a character (0 for none).
  void OperatorLevel(void (TParseString::*Next)(), uint8_t (*Match)(char16_t));
  void Expression();
  void Concatenation();
  void Additive();
  void Multiplicative();
  void Power();
  void Percent();
  void Unary();
  void RefExpression();
  void Factor();
  void Parentheses();
  void StringConstant();
  void ErrorConstant();
  void NumberConstant();
  void Identifier();
  void QuotedSheet();
  void Function(const plat::UString& Name);
  bool CellReference();
  void SheetReference(const plat::UString& SheetName);
  TRefPart ReadRefPart();
  bool ReadSecondPart(const TRefPart& first, TRefPart& second);
  void WriteRef(uint16_t Row, uint16_t ColWord, bool is3d, int32_t ExternSheet);
  void WriteAreaOf(const TRefPart& a, const TRefPart& b, bool is3d, int32_t ExternSheet);
  void WriteArea(uint16_t R1, uint16_t R2, uint16_t C1, uint16_t C2, bool is3d, int32_t ExternSheet);
  int32_t ExternSheetOf(const plat::UString& SheetName);
  plat::UString ReadIdentifierText();
  // From the opening quote at ParsePos to its closing one, doubled quotes
  // standing for one.
  plat::UString ReadQuoted(char16_t Quote);

  [[noreturn]] void RaiseUnexpectedChar(int32_t Pos) const;
  [[noreturn]] void RaiseFormula(plat::UStringView Message) const;
};

}  // namespace legacyxls
