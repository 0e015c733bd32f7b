/*
 * Parses a formula text that begins with '=' into Excel's ptg token bytes in reverse Polish order,
 * each operator after its operands. One method per precedence level, from comparisons down through
 * &, + and -, * and /, ^, postfix %, unary signs and the reference operators ':' and ',', calls
 * the next tighter level, and Factor reads the operands. The methods share a 1-based cursor
 * ParsePos, the token buffer FParsedData, LastRefOp (the last operand token, whose class
 * MakeLastValue and MakeLastArray rewrite), StackWs (spaces waiting to become attribute tokens)
 * and DirectlyInFormula (whether a comma separates arguments or forms a union). Sheet names become
 * extern sheet indexes through FCellList, and Parse finally checks the tokens by turning them back
 * into text.
 */
#include "legacyxls/XlsFormulaParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "legacyxls/ExcelString.h"
#include "legacyxls/XlsFormatValue.h"
#include "legacyxls/XlsFunctionTable.h"
#include "legacyxls/XlsMessages.h"
#include "legacyxls/XlsValueRecords.h"

namespace legacyxls {

namespace xlsformulaparser {

// Largest row and column numbers a reference may name; ReadRefPart stops adding digits or letters
// once past them, so a long run cannot overflow.
constexpr int32_t kMaxRow = 65536;  // 1-based
constexpr int32_t kMaxCol = 256;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
// A letter of the first 256 codes (the parser refuses higher ones first).
bool IsLetter(char16_t c) {
  if (IsAsciiLetter(c)) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}
// IsIdentChar takes '.' and ':' so that a name such as the sheet range "Sheet1:Sheet3" is read
// whole before its '!'.
bool IsIdentStart(char16_t c) { return IsLetter(c) || c == u'_' || c == u'\\'; }
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || IsDigit(c) || c == u'.' || c == u':'; }

// Little-endian, low byte first.
void AddWord(plat::TBytes& b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w));
  b.push_back(static_cast<uint8_t>(w >> 8));
}

// Found once over all 256 codes and cached; ErrorConstant gives up after reading that many
// characters without a match.
int32_t LongestErrorText() {
  static const int32_t longest = [] {
    size_t n = 0;
    for (int code = 0; code < 256; ++code)
      if (const char16_t* t = ErrorCodeText(static_cast<uint8_t>(code))) n = std::max(n, plat::UStringView(t).size());
    return static_cast<int32_t>(n);
  }();
  return longest;
}

}  // namespace xlsformulaparser

// One half of a reference as written: "$" marks, column letters, row digits.
struct TParseString::TRefPart {
  bool HasLetters = false;
  bool HasDigits = false;
  bool ColAbs = false;
  bool RowAbs = false;
  int32_t Col = 0;  // 1-based
  int32_t Row = 0;  // 1-based
  // Complete is a cell like A1, LettersOnly a whole column like A, DigitsOnly a whole row like 5.
  bool Complete() const { return HasLetters && HasDigits; }
  bool LettersOnly() const { return HasLetters && !HasDigits; }
  bool DigitsOnly() const { return HasDigits && !HasLetters; }
  bool ColInRange() const { return Col >= 1 && Col <= xlsformulaparser::kMaxCol; }
  bool RowInRange() const { return Row >= 1 && Row <= xlsformulaparser::kMaxRow; }
  // The low byte holds the zero-based column, with a relative flag set for each part not marked by
  // '$': "$B3" gives 1 with only kRowRelative.
  uint16_t ColWord(int32_t col) const {
    return static_cast<uint16_t>(((col - 1) & 0xFF) | (ColAbs ? 0 : kColRelative) | (RowAbs ? 0 : kRowRelative));
  }
};

// MaxErrorLen is cached for ErrorConstant; ReturnType is the class Parse gives the final token.
TParseString::TParseString(plat::UStringView aw, TFormulaResolver* aCellList, uint8_t ReturnType)
    : Fw(aw), MaxErrorLen(xlsformulaparser::LongestErrorText()), FCellList(aCellList), InitialRefMode(ReturnType) {}

TParseString::TParseString(plat::UStringView aw, TFormulaResolver* aCellList, bool aForce3D,
                           plat::UStringView aDefault3DExternSheet, uint8_t ReturnType)
    : TParseString(aw, aCellList, ReturnType) {
  // With Force3D, WriteRef and WriteArea turn each plain reference into a 3D one on the sheet
  // named by aDefault3DExternSheet.
  Force3d = aForce3D;
  Default3DExternSheet = plat::UString(aDefault3DExternSheet);
}

// ---- characters ----

bool TParseString::AtEnd() const { return ParsePos > static_cast<int32_t>(Fw.size()); }

// Positions are 1-based; outside the text the result is 0, which no character test accepts, so
// reading loops stop at the end.
char16_t TParseString::CharAt(int32_t Pos) const {
  return (Pos >= 1 && Pos <= static_cast<int32_t>(Fw.size())) ? Fw[static_cast<size_t>(Pos - 1)] : 0;
}

char16_t TParseString::CurrentChar() const { return CharAt(ParsePos); }

// Where the next non-space character is, without moving the cursor.
int32_t TParseString::PeekPos() const {
  int32_t p = ParsePos;
  while (CharAt(p) == u' ') ++p;
  return p;
}

char16_t TParseString::PeekChar() const { return CharAt(PeekPos()); }

// The length limit is checked on every step, so an over-long formula fails while it is read.
void TParseString::NextChar() {
  ++ParsePos;
  if (ParsePos > kMaxFormulaLen + 1) RaiseFormula(msg::ErrFormulaTooLong);
}

// Unless the text has ended, one entry is pushed even for no spaces and true returned; each caller
// then pops it exactly once, by WritePendingWhiteSpace, DropWhiteSpace or its own Pop, and Parse
// checks that the stack is empty. Kind is 2 before '(', 4 before ')', 0 otherwise, and the count
// is capped at 255.
bool TParseString::SkipWhiteSpace() {
  int32_t n = 0;
  while (CurrentChar() == u' ') {
    NextChar();
    ++n;
  }
  if (AtEnd()) return false;
  const char16_t next = CurrentChar();
  const uint8_t kind = next == u'(' ? 2 : next == u')' ? 4 : 0;
  StackWs.Push(TWhiteSpace{static_cast<uint8_t>(std::min(n, 255)), kind});
  return true;
}

void TParseString::DropWhiteSpace() { StackWs.Pop(); }

// ---- tokens ----

void TParseString::WritePendingWhiteSpace() {
  // Writes an attribute space token only for a nonzero count, passing false so no further entry is
  // popped.
  const TWhiteSpace w = StackWs.Pop();
  if (w.Count != 0) AddParsed({ptg::Attr, ptg::AttrSpace, w.Kind, w.Count}, false);
}

void TParseString::AddParsedBytes(const plat::TBytes& bytes, bool withWhiteSpace) {
  if (withWhiteSpace) WritePendingWhiteSpace();
  if (bytes.empty()) return;
  // Each token except a paren or attribute becomes LastRefOp, so MakeLastValue later rewrites the
  // operand just written and not the grouping or spacing around it.
  if (bytes[0] != ptg::Paren && bytes[0] != ptg::Attr) LastRefOp = static_cast<int32_t>(FParsedData.size());
  FParsedData.insert(FParsedData.end(), bytes.begin(), bytes.end());
}

void TParseString::AddParsed(std::initializer_list<uint8_t> bytes, bool withWhiteSpace) {
  AddParsedBytes(plat::TBytes(bytes), withWhiteSpace);
}

void TParseString::MakeLastValue() {
  // Class bits 0x60: a reference-class token (0x20) becomes value class (0x40), while tokens
  // without a class and array-class tokens stay. Raises a logic error when no operand has been
  // written.
  if (LastRefOp < 0) RaiseXls(msg::ErrLogicalError);
  uint8_t& id = FParsedData[static_cast<size_t>(LastRefOp)];
  if ((id & 0x60) != 0 && (id & 0x60) != 0x60) id = static_cast<uint8_t>((id & 0x9F) | 0x40);
}

void TParseString::MakeLastArray() {
  // Any token with class bits set becomes array class.
  if (LastRefOp < 0) RaiseXls(msg::ErrLogicalError);
  uint8_t& id = FParsedData[static_cast<size_t>(LastRefOp)];
  if ((id & 0x60) != 0) id = static_cast<uint8_t>(id | 0x60);
}

void TParseString::SetLastClass(uint8_t mode) {
  // A reference-class mode leaves the token as it is.
  if (mode == static_cast<uint8_t>(TOperandClass::Value)) MakeLastValue();
  else if (mode == static_cast<uint8_t>(TOperandClass::Array)) MakeLastArray();
}

// ---- the whole text ----

void TParseString::Parse() {
  // Resets all state so the same object can parse again. After Expression every character must be
  // used and every whitespace entry popped; the tokens are then copied after a two-byte length and
  // turned back into text by RPNToString, and any std::exception from that becomes an
  // invalid-formula error.
  LastRefOp = -1;
  DirectlyInFormula.clear();
  FParsedData.clear();
  FParsedArrayData.clear();
  ParsePos = 1;
  if (CurrentChar() != u'=') RaiseFormula(msg::ErrFormulaStart);
  NextChar();
  Expression();
  SetLastClass(InitialRefMode);
  if (!AtEnd()) RaiseUnexpectedChar(ParsePos);
  if (StackWs.Count() != 0) RaiseXls(msg::ErrLogicalError);
  plat::TBytes check(static_cast<size_t>(TotalSize()));
  CopyToPtr(check, 0);
  try {
    RPNToString(check, 2, FCellList);
  } catch (const std::exception&) {
    RaiseFormula(msg::ErrFormulaInvalid);
  }
}

// Two bytes of length word plus the tokens and array data.
int64_t TParseString::TotalSize() const {
  return 2 + static_cast<int64_t>(FParsedData.size() + FParsedArrayData.size());
}

void TParseString::CopyToPtr(std::span<uint8_t> Ptr, size_t aPos) const {
  SetWord(Ptr, aPos, static_cast<uint16_t>(FParsedData.size() + FParsedArrayData.size()));
  CopyToPtrNoLen(Ptr, aPos + 2);
}

void TParseString::CopyToPtrNoLen(std::span<uint8_t> Ptr, size_t destIndex) const {
  const size_t n = FParsedData.size() + FParsedArrayData.size();
  // Raises instead of writing past Ptr when the tokens do not fit from destIndex.
  if (destIndex > Ptr.size() || Ptr.size() - destIndex < n) RaiseInvalidRecords();
  std::copy(FParsedData.begin(), FParsedData.end(), Ptr.begin() + static_cast<ptrdiff_t>(destIndex));
  std::copy(FParsedArrayData.begin(), FParsedArrayData.end(),
            Ptr.begin() + static_cast<ptrdiff_t>(destIndex + FParsedData.size()));
}

// ---- operators, lowest precedence first ----

void TParseString::Expression() {
  // Comparisons, the loosest level, left to right. The left operand is made a value before the
  // first operator, and each right operand after it is read; spaces before the operator are pushed
  // first and written just before its token. "=A1<>1" gives A1 as a value, Int 1, then Ne.
  Concatenation();
  bool first = true;
  for (;;) {
    const int32_t p = PeekPos();
    const char16_t c = CharAt(p);
    if (c != u'=' && c != u'<' && c != u'>') return;
    const char16_t c2 = CharAt(p + 1);
    uint8_t op = 0;
    int len = 2;
    // Two-character operators are matched before '<' or '>' alone.
    if (c == u'<' && c2 == u'>') op = ptg::Ne;
    else if (c == u'<' && c2 == u'=') op = ptg::Le;
    else if (c == u'>' && c2 == u'=') op = ptg::Ge;
    else {
      len = 1;
      op = c == u'=' ? ptg::Eq : c == u'<' ? ptg::Lt : ptg::Gt;
    }
    if (first) MakeLastValue();
    first = false;
    SkipWhiteSpace();
    for (int i = 0; i < len; ++i) NextChar();
    Concatenation();
    MakeLastValue();
    AddParsed({op}, true);
  }
}

// A left-associative binary level: Next reads operands, Match maps a character to its token or to
// 0 to stop. "=1-2-3" gives Int 1, Int 2, Sub, Int 3, Sub.
void TParseString::OperatorLevel(void (TParseString::*Next)(), uint8_t (*Match)(char16_t)) {
  (this->*Next)();
  bool first = true;
  for (uint8_t op = Match(PeekChar()); op != 0; op = Match(PeekChar())) {
    if (first) MakeLastValue();
    first = false;
    SkipWhiteSpace();
    NextChar();
    (this->*Next)();
    MakeLastValue();
    AddParsed({op}, true);
  }
}

void TParseString::Concatenation() {
  OperatorLevel(&TParseString::Additive, [](char16_t c) -> uint8_t { return c == u'&' ? ptg::Concat : 0; });
}

void TParseString::Additive() {
  OperatorLevel(&TParseString::Multiplicative,
                [](char16_t c) -> uint8_t { return c == u'+' ? ptg::Add : c == u'-' ? ptg::Sub : 0; });
}

void TParseString::Multiplicative() {
  OperatorLevel(&TParseString::Power,
                [](char16_t c) -> uint8_t { return c == u'*' ? ptg::Mul : c == u'/' ? ptg::Div : 0; });
}

void TParseString::Power() {
  // '^' is left-associative here too, so "=2^3^2" computes (2^3)^2.
  OperatorLevel(&TParseString::Percent, [](char16_t c) -> uint8_t { return c == u'^' ? ptg::Power : 0; });
}

void TParseString::Percent() {
  // Postfix and repeatable: "=50%%" gives Int 50 and then two Percent tokens.
  Unary();
  bool first = true;
  while (PeekChar() == u'%') {
    if (first) MakeLastValue();
    first = false;
    SkipWhiteSpace();
    NextChar();
    AddParsed({ptg::Percent}, true);
  }
}

void TParseString::Unary() {
  // Signs are read first and written after the operand in the order read, so "=-+1" gives Int 1,
  // Uminus, Uplus. Since Unary sits below Power, "=-2^2" squares -2.
  plat::TBytes signs;
  for (char16_t c = PeekChar(); c == u'+' || c == u'-'; c = PeekChar()) {
    SkipWhiteSpace();
    NextChar();
    signs.push_back(c == u'-' ? ptg::Uminus : ptg::Uplus);
  }
  RefExpression();
  if (signs.empty()) return;
  MakeLastValue();
  for (uint8_t s : signs) AddParsed({s}, true);
}

void TParseString::RefExpression() {
  // ':' and ',' bind tightest. Inside a function's own parentheses the top of DirectlyInFormula is
  // '1' and a comma ends the argument; Parentheses pushes '0', so "SUM((A1,B1))" passes one union.
  Factor();
  for (;;) {
    const char16_t c = PeekChar();
    const bool inArguments = !DirectlyInFormula.empty() && DirectlyInFormula.back() == u'1';
    if (c != u':' && (c != u',' || inArguments)) return;
    SkipWhiteSpace();
    NextChar();
    Factor();
    AddParsed({c == u':' ? ptg::Range : ptg::Union}, true);
  }
}

// ---- operands ----

void TParseString::Factor() {
  // Dispatch on the next non-space character; characters above 255 and array constants are
  // refused. A cell reference is tried before numbers and names because "1:3" starts like a number
  // and "B2" like a name. When nothing matches, no token is written and ParsePos stays put, which
  // Function reads as an empty argument.
  const int32_t p = PeekPos();
  if (p > static_cast<int32_t>(Fw.size())) RaiseFormula(msg::ErrUnexpectedEof);
  const char16_t c = CharAt(p);
  if (c >= 256) RaiseUnexpectedChar(p);
  if (c == u'(') return Parentheses();
  if (c == u'"') return StringConstant();
  if (c == u'{') RaiseXls(msg::ErrArrayFormulasNotSupported);
  if (c == u'#') return ErrorConstant();
  if (CellReference()) return;
  if (xlsformulaparser::IsDigit(c) || c == u'.') return NumberConstant();
  if (xlsformulaparser::IsIdentStart(c)) return Identifier();
  if (c == u'\'') return QuotedSheet();
}

void TParseString::Parentheses() {
  // Spaces before '(' are pushed on entry and those before ')' after the inner expression;
  // WritePendingWhiteSpace writes the ')' entry (kind 4) and AddParsed then writes the '(' entry
  // (kind 2) ahead of the Paren token, so both spacing tokens follow the inner expression.
  SkipWhiteSpace();
  NextChar();
  DirectlyInFormula.push_back(u'0');
  Expression();
  DirectlyInFormula.pop_back();
  if (PeekChar() != u')') RaiseFormula(msg::ErrMissingParen);
  SkipWhiteSpace();
  NextChar();
  WritePendingWhiteSpace();
  AddParsed({ptg::Paren}, true);
}

plat::UString TParseString::ReadQuoted(char16_t Quote) {
  // The opening quote is skipped unchecked; a doubled quote inside stands for one, so 'It''s'
  // gives It's, and a missing closing quote raises.
  NextChar();
  plat::UString s;
  for (;;) {
    if (AtEnd()) RaiseFormula(msg::ErrUnterminatedString);
    const char16_t c = CurrentChar();
    NextChar();
    if (c == Quote) {
      if (CurrentChar() != Quote) break;
      NextChar();
    }
    s += c;
  }
  return s;
}

void TParseString::StringConstant() {
  SkipWhiteSpace();
  const plat::UString s = ReadQuoted(u'"');
  const TExcelString str(1, s);
  // The Str token byte followed by the string's own encoding from TExcelString.
  plat::TBytes bytes(1 + static_cast<size_t>(str.TotalSize()));
  bytes[0] = ptg::Str;
  str.CopyToPtr(bytes, 1);
  AddParsedBytes(bytes, true);
}

void TParseString::ErrorConstant() {
  // Reads upper-cased characters until the text names an error code, so lower-case error texts
  // match too; past MaxErrorLen characters, or at the end, it raises.
  SkipWhiteSpace();
  plat::UString text;
  for (;;) {
    if (AtEnd()) RaiseXls(msg::ErrUnexpectedId, {text, Fw});
    text += xlsformulaparser::AsciiUpper(CurrentChar());
    NextChar();
    const int32_t code = ErrorTextCode(text);
    if (code >= 0) return AddParsed({ptg::Err, static_cast<uint8_t>(code)}, true);
    if (static_cast<int32_t>(text.size()) > MaxErrorLen) RaiseXls(msg::ErrUnexpectedId, {text, Fw});
  }
}

void TParseString::NumberConstant() {
  // Digits and dots, then an optional exponent. A whole number from 0 to 65535 becomes an Int
  // token with two bytes, anything else a Num token with the double's eight bytes, low first:
  // "=1e3" gives Int 1000, "=3.5" a Num.
  SkipWhiteSpace();
  const int32_t start = ParsePos;
  while (xlsformulaparser::IsDigit(CurrentChar()) || CurrentChar() == u'.') NextChar();
  if (CurrentChar() == u'e' || CurrentChar() == u'E') {
    NextChar();
    if (CurrentChar() == u'+' || CurrentChar() == u'-') NextChar();
    while (xlsformulaparser::IsDigit(CurrentChar())) NextChar();
  }
  const double v = InvariantTextToFloat(plat::UStringView(Fw).substr(static_cast<size_t>(start - 1),
                                                                     static_cast<size_t>(ParsePos - start)));
  if (v >= 0 && v <= 65535 && std::floor(v) == v) {
    const uint16_t w = static_cast<uint16_t>(v);
    return AddParsed({ptg::Int, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}, true);
  }
  plat::TBytes b{ptg::Num};
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  AddParsedBytes(b, true);
}

plat::UString TParseString::ReadIdentifierText() {
  plat::UString s;
  while (xlsformulaparser::IsIdentChar(CurrentChar())) {
    // Upper-cased, so function and boolean names match in any case.
    s += xlsformulaparser::AsciiUpper(CurrentChar());
    NextChar();
  }
  return s;
}

void TParseString::Identifier() {
  // A name followed at once by '(' is a function and by '!' a sheet; TRUE and FALSE are booleans;
  // any other name raises.
  SkipWhiteSpace();
  const plat::UString name = ReadIdentifierText();
  if (CurrentChar() == u'(') return Function(name);
  if (CurrentChar() == u'!') {
    NextChar();
    return SheetReference(name);
  }
  if (name == u"TRUE" || name == u"FALSE")
    return AddParsed({ptg::Bool, name == u"TRUE" ? uint8_t{1} : uint8_t{0}}, true);
  RaiseXls(msg::ErrUnexpectedId, {name, Fw});
}

void TParseString::QuotedSheet() {
  // A quoted sheet name must be followed at once by '!'.
  SkipWhiteSpace();
  const plat::UString name = ReadQuoted(u'\'');
  if (CurrentChar() != u'!') {
    if (AtEnd()) RaiseFormula(msg::ErrUnexpectedEof);
    RaiseUnexpectedChar(ParsePos);
  }
  NextChar();
  SheetReference(name);
}

void TParseString::Function(const plat::UString& Name) {
  // DirectlyInFormula gets '1' so commas separate arguments. An argument that consumes nothing is
  // missing and gets a MissArg token, except a lone empty first argument closed by ')', so "=PI()"
  // counts none and "=IF(A1,,2)" counts three. The count is checked against the entry's limits
  // only after ')'.
  const int32_t id = FindFunction(Name);
  if (id < 0) RaiseXls(msg::ErrFunctionNotFound, {Name, Fw});
  const TFunctionEntry& entry = FunctionById(id);
  DirectlyInFormula.push_back(u'1');
  NextChar();
  int32_t count = 0;
  for (int32_t k = 0;; ++k) {
    const int32_t before = ParsePos;
    Expression();
    if (ParsePos == before) {
      const bool pushed = SkipWhiteSpace();
      if (k > 0 || CurrentChar() == u',') {
        if (pushed) {
          // Spaces in an empty argument are written as a plain space token ahead of MissArg,
          // whatever character follows.
          TWhiteSpace w = StackWs.Pop();
          w.Kind = 0;
          StackWs.Push(w);
          AddParsed({ptg::MissArg}, true);
        } else {
          AddParsed({ptg::MissArg}, false);
        }
        ++count;
      } else if (pushed) {
        WritePendingWhiteSpace();
      }
    } else {
      // Each argument gets the class the function table asks for at its position.
      SetLastClass(static_cast<uint8_t>(FunctionArgClass(entry, k)));
      if (SkipWhiteSpace()) {
        const TWhiteSpace w = StackWs.Pop();
        // Spaces after an argument are kept only before a parenthesis, where the kind is nonzero;
        // those before a comma are dropped.
        if (w.Count != 0 && w.Kind != 0) AddParsed({ptg::Attr, ptg::AttrSpace, w.Kind, w.Count}, false);
      }
      ++count;
    }
    if (AtEnd()) RaiseFormula(msg::ErrUnexpectedEof);
    const char16_t c = CurrentChar();
    if (c == u')') break;
    if (c != u',') RaiseUnexpectedChar(ParsePos);
    NextChar();
    if (AtEnd()) RaiseFormula(msg::ErrUnexpectedEof);
  }
  NextChar();
  if (count < entry.MinArgCount || count > entry.MaxArgCount)
    RaiseXls(msg::ErrInvalidNumberOfParams, {Name, entry.MinArgCount, count});
  DirectlyInFormula.pop_back();
  // The class offset of the function token: reference 0x20, value 0x40, array 0x60.
  const uint8_t cls = entry.ResultClass() == TOperandClass::Reference ? 0x00
                      : entry.ResultClass() == TOperandClass::Array   ? 0x40
                                                                      : 0x20;
  // The id is split into a low byte and seven high bits; a variable-argument token also carries
  // the count in seven bits.
  const uint8_t lo = static_cast<uint8_t>(id), hi = static_cast<uint8_t>((id >> 8) & 0x7F);
  if (entry.IsFixed()) AddParsed({static_cast<uint8_t>(ptg::Func + cls), lo, hi}, true);
  else AddParsed({static_cast<uint8_t>(ptg::FuncVar + cls), static_cast<uint8_t>(count & 0x7F), lo, hi}, true);
}

// ---- references ----

TParseString::TRefPart TParseString::ReadRefPart() {
  // Optional '$', column letters counted base 26 with A = 1 (AB = 28), optional '$', row digits.
  // "$C$7" gives column 3 and row 7, both absolute; a '$' before digits alone, as in "$5", marks
  // the row absolute.
  TRefPart p;
  bool dollar = false;
  if (CurrentChar() == u'$') {
    NextChar();
    dollar = true;
  }
  // Letters stop being read once the value passes 256, so a word like "TRUE" ends as an incomplete
  // part after "TR" and CellReference hands it on to Identifier; "IW1" reaches 257 and is out of
  // range.
  while (xlsformulaparser::IsAsciiLetter(CurrentChar()) && p.Col <= xlsformulaparser::kMaxCol) {
    p.Col = p.Col * 26 + (xlsformulaparser::AsciiUpper(CurrentChar()) - u'A' + 1);
    p.HasLetters = true;
    NextChar();
  }
  if (dollar) (p.HasLetters ? p.ColAbs : p.RowAbs) = true;
  if (!p.RowAbs && CurrentChar() == u'$') {
    NextChar();
    p.RowAbs = true;
  }
  while (xlsformulaparser::IsDigit(CurrentChar()) && p.Row < xlsformulaparser::kMaxRow + 1) {
    p.Row = p.Row * 10 + (CurrentChar() - u'0');
    p.HasDigits = true;
    NextChar();
  }
  return p;
}

// After "first:" the second half; true when the two make an area (whole
// rows, whole columns or two cells, each in range). Half a reference beside
// a whole cell (A:B5, 5:B5) would leave a bound unset: it is refused.
bool TParseString::ReadSecondPart(const TRefPart& first, TRefPart& second) {
  // When this returns false without raising, the caller rewinds to the ':' and leaves it to
  // RefExpression as a range operator.
  const int32_t start = ParsePos;
  second = ReadRefPart();
  if (first.Complete() && second.Complete())
    return first.ColInRange() && first.RowInRange() && second.ColInRange() && second.RowInRange();
  if (first.LettersOnly() && second.LettersOnly()) return first.ColInRange() && second.ColInRange();
  if (first.DigitsOnly() && second.DigitsOnly()) return first.RowInRange() && second.RowInRange();
  if ((first.LettersOnly() || first.DigitsOnly()) && second.Complete() &&
      !xlsformulaparser::IsIdentChar(CurrentChar()) &&
      CurrentChar() != u'(' && CurrentChar() != u'!')
    RaiseXls(msg::ErrUnexpectedId,
             {Fw.substr(static_cast<size_t>(start - 1), static_cast<size_t>(ParsePos - start)), Fw});
  return false;
}

bool TParseString::CellReference() {
  // On failure the cursor and the pushed whitespace entry are both restored, so Factor can try
  // other operands. "A1:B2" and "1:3" become areas; in "A1:name" the area fails, the cursor
  // returns to ':' and A1 is written alone.
  const int32_t start = ParsePos;
  const bool pushed = SkipWhiteSpace();
  auto notReference = [&] {
    ParsePos = start;
    if (pushed) DropWhiteSpace();
    return false;
  };
  const TRefPart a = ReadRefPart();
  if (a.Complete() && !(a.ColInRange() && a.RowInRange())) return notReference();
  if (CurrentChar() == u':') {
    const int32_t colon = ParsePos;
    NextChar();
    TRefPart b;
    if (ReadSecondPart(a, b)) {
      WriteAreaOf(a, b, false, -1);
      return true;
    }
    ParsePos = colon;
  }
  if (!a.Complete()) return notReference();
  // Rows are stored zero-based.
  WriteRef(static_cast<uint16_t>(a.Row - 1), a.ColWord(a.Col), false, -1);
  return true;
}

void TParseString::SheetReference(const plat::UString& SheetName) {
  // After "name!" a reference must follow; no reference characters, an out-of-range part or a
  // letter right after it is taken as an external name and raises with that name. A complete part
  // with row or column 0, such as "Sheet1!A0", raises too.
  const int32_t start = ParsePos;
  const TRefPart a = ReadRefPart();
  if ((!a.HasLetters && !a.HasDigits) || a.Row > xlsformulaparser::kMaxRow || a.Col > xlsformulaparser::kMaxCol ||
      xlsformulaparser::IsIdentStart(CurrentChar())) {
    ParsePos = start;
    RaiseXls(plat::UString(msg::ErrExternalNamesNotSupported) + ReadIdentifierText());
  }
  const auto rowCol = [](const TRefPart& p) { return plat::IntToStr(p.Row) + u", " + plat::IntToStr(p.Col); };
  if (a.Complete() && (a.Row == 0 || a.Col == 0)) RaiseXls(msg::ErrUnexpectedId, {rowCol(a), Fw});
  if (CurrentChar() == u':') {
    const int32_t colon = ParsePos;
    NextChar();
    TRefPart b;
    if (ReadSecondPart(a, b)) {
      WriteAreaOf(a, b, true, ExternSheetOf(SheetName));
      return;
    }
    ParsePos = colon;
  }
  if (!a.Complete()) RaiseXls(msg::ErrUnexpectedId, {rowCol(a), Fw});
  WriteRef(static_cast<uint16_t>(a.Row - 1), a.ColWord(a.Col), true, ExternSheetOf(SheetName));
}

int32_t TParseString::ExternSheetOf(const plat::UString& SheetName) {
  // A name "First:Last" names a run of sheets, and both ends must exist; the index comes from
  // AddExternSheet. A null FCellList raises an assertion.
  if (FCellList == nullptr) RaiseAssertion(msg::ErrNilReferences, u"XlsFormulaParser");
  const size_t colon = SheetName.find(u':');
  const plat::UString firstName = SheetName.substr(0, colon);
  const plat::UString lastName = colon == plat::UString::npos ? firstName : SheetName.substr(colon + 1);
  int32_t first = -1, last = -1;
  if (!FCellList->FindSheet(firstName, first) || !FCellList->FindSheet(lastName, last))
    RaiseXls(msg::ErrInvalidSheet, {SheetName});
  return FCellList->AddExternSheet(first, last);
}

void TParseString::WriteRef(uint16_t Row, uint16_t ColWord, bool is3d, int32_t ExternSheet) {
  // Layout: token, extern sheet word for 3D, row word, column word. Forcing 3D keeps only the low
  // 14 bits of the column word.
  if (!is3d && Force3d) {
    is3d = true;
    ExternSheet = ExternSheetOf(Default3DExternSheet);
    ColWord &= 0x3FFF;
  }
  plat::TBytes b{is3d ? ptg::Ref3d : ptg::Ref};
  if (is3d) xlsformulaparser::AddWord(b, static_cast<uint16_t>(ExternSheet));
  xlsformulaparser::AddWord(b, Row);
  xlsformulaparser::AddWord(b, ColWord);
  AddParsedBytes(b, true);
}

// Whole rows (no letters) span columns A to IV; whole columns (no digits)
// span rows 1 to 65,536 with their rows absolute, as other programs write
// them, so that they stay whole columns when a formula is copied.
void TParseString::WriteAreaOf(const TRefPart& a, const TRefPart& b, bool is3d, int32_t ExternSheet) {
  // Example: "3:5" gives zero-based rows 2 to 4 across columns A to IV; "B:D" gives rows 0 to
  // 0xFFFF and columns B to D.
  const bool rows = !a.HasLetters, cols = !a.HasDigits;
  uint16_t c1 = a.ColWord(rows ? 1 : a.Col), c2 = b.ColWord(rows ? xlsformulaparser::kMaxCol : b.Col);
  if (cols) {
    c1 &= static_cast<uint16_t>(~kRowRelative);
    c2 &= static_cast<uint16_t>(~kRowRelative);
  }
  WriteArea(static_cast<uint16_t>(cols ? 0 : a.Row - 1), static_cast<uint16_t>(cols ? 0xFFFF : b.Row - 1), c1, c2,
            is3d, ExternSheet);
}

void TParseString::WriteArea(uint16_t R1, uint16_t R2, uint16_t C1, uint16_t C2, bool is3d, int32_t ExternSheet) {
  // Layout: token, extern sheet word for 3D, first and last row, first and last column.
  if (!is3d && Force3d) {
    is3d = true;
    ExternSheet = ExternSheetOf(Default3DExternSheet);
    C1 &= 0x3FFF;
    C2 &= 0x3FFF;
  }
  plat::TBytes b{is3d ? ptg::Area3d : ptg::Area};
  if (is3d) xlsformulaparser::AddWord(b, static_cast<uint16_t>(ExternSheet));
  xlsformulaparser::AddWord(b, R1);
  xlsformulaparser::AddWord(b, R2);
  xlsformulaparser::AddWord(b, C1);
  xlsformulaparser::AddWord(b, C2);
  AddParsedBytes(b, true);
}

// ---- failures ----

void TParseString::RaiseUnexpectedChar(int32_t Pos) const {
  // The message holds the character, its 1-based position and the formula.
  RaiseXls(msg::ErrUnexpectedChar, {plat::UString(1, CharAt(Pos)), Pos, Fw});
}

void TParseString::RaiseFormula(plat::UStringView Message) const { RaiseXls(Message, {Fw}); }

}  // namespace legacyxls
