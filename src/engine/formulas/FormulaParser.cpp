/*
 * Parses formula text by recursive descent and emits tokens through the Add* methods, reading A1
 * or R1C1 references as the workbook selects. ParseFormula checks the opening characters and
 * descends Expression, Comparison, Concatenation, Additive, Multiplicative, PowerLevel, Percent,
 * Unary, RangeUnion, Intersection and Primary, one level per precedence from loosest to tightest.
 * Each binary loop adds its operator token after the right operand, giving postfix order and left
 * associativity. TParseState is passed by value, so flags such as ForceArray and InArguments hold
 * only for the subtree being parsed. The white-space stack is pushed before operands and operators
 * and must be empty at the end.
 */
#include "engine/formulas/FormulaParser.h"

#include <algorithm>
#include <functional>

#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/NamedRanges.h"

namespace dzv {
namespace {

using plat::UString;

// The parser compares against these syntax entries, never against fixed characters, for its
// punctuation.
char16_t Syntax(int32_t entry) { return FormulaTokenChar(entry); }

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return IsAsciiLetter(c) || (c >= 128 && CharIsLetter(c)); }
// Digits and '.' may start an identifier because Identifier also scans numbers and row references
// as identifier runs.
bool IsIdentStart(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'\\' || c == u'.'; }
// A character that continues an identifier after a reference.
bool ContinuesIdentifier(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'\\'; }
// Tabs are not blanks here, so they reach the character checks.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r'; }

// Only ASCII a–z are changed; every other character, letters beyond ASCII included, keeps its
// case.
UString AsciiUpper(plat::UStringView s) {
  UString r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

// Accepts the characters of a number while the text still reads as one.
struct TParseNumState {
  bool CanBeNumber = true;
  bool AtStart = true;
  bool AfterExponent = false;
  int32_t Exponents = 0;
  int32_t Points = 0;

  // Digits are always accepted; a '.' only once and only before any exponent; E or e only once and
  // never first; a sign only right after the exponent letter. The first rejection clears
  // CanBeNumber, so every later call fails. Example: "1.5e-3" is accepted character by character,
  // while in "1e2.5" the '.' is rejected because an exponent was already seen.
  bool Accept(char16_t c) {
    if (!CanBeNumber) return false;
    bool ok = false;
    if (IsDigit(c)) {
      ok = true;
    } else if (c == u'.') {
      ok = Points++ == 0 && Exponents == 0;
    } else if ((c == u'E' || c == u'e') && !AtStart) {
      ok = Exponents++ == 0;
    } else if ((c == u'+' || c == u'-') && AfterExponent) {
      ok = true;
    }
    AfterExponent = ok && (c == u'E' || c == u'e');
    AtStart = false;
    if (!ok) CanBeNumber = false;
    return ok;
  }
};

// Parallel tables: the text at index i maps to the code at the same index.
constexpr const char16_t* kErrorTexts[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                           u"#NAME?", u"#NUM!",   u"#N/A",    u"#GETTING_DATA"};
constexpr int32_t kErrorCodes[] = {ErrNull, ErrDiv0, ErrValue, ErrRef, ErrName, ErrNum, ErrNA, ErrGettingData};
constexpr char16_t kUnionTilde = u'~';

// The code of an exact error text, or -1.
int32_t ErrorCodeOf(plat::UStringView text) {
  // The comparison is exact and case-sensitive; ErrorLiteral upper-cases its text before calling.
  for (size_t i = 0; i < std::size(kErrorTexts); ++i)
    if (text == kErrorTexts[i]) return kErrorCodes[i];
  return -1;
}

// Counts the nesting of the descent; too deep raises core error 14.
class TNesting {
 public:
  // The count is shared across the whole descent; the destructor undoes the increment even when a
  // deeper level raises, so the depth stays balanced while the stack unwinds.
  TNesting(int32_t& depth, const std::function<void()>& tooDeep) : depth_(depth) {
    if (++depth_ > kMaxParseDepth) tooDeep();
  }
  ~TNesting() { --depth_; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace

// Popping an empty stack raises instead of returning a default entry.
TWhiteSpace TWhiteSpaceStack::Pop() {
  if (items_.empty()) RaiseIndexOutOfBounds();
  TWhiteSpace w = items_.back();
  items_.pop_back();
  return w;
}

const TWhiteSpace& TWhiteSpaceStack::Top() const {
  if (items_.empty()) RaiseIndexOutOfBounds();
  return items_.back();
}

// Rewrites the top entry with kinds 1 and 0, the kinds PushWhiteSpace picks when neither syntax
// entry 11 nor 12 follows; an entry with no breaks and no spaces is left unchanged.
void TWhiteSpaceStack::ResetWhiteSpaceKind() {
  if (items_.empty()) return;
  TWhiteSpace& w = items_.back();
  if (w.LineBreakCount != 0 || w.SpaceCount != 0) w = TWhiteSpace::Create(w.LineBreakCount, 1, w.SpaceCount, 0);
}

// One side of a reference: column and row, 1-based, each possibly missing.
struct TBaseFormulaParser::TRefPart {
  bool HasCol = false, HasRow = false;
  int32_t Col = 0, Row = 0;
  bool ColAbsolute = false, RowAbsolute = false;
};

// The position limit depends on the file format: mode 1 uses the xls maximum, any other mode the
// xlsx one. R1C1 stays false without a workbook.
TBaseFormulaParser::TBaseFormulaParser(IFormulaWorkbook* workbook, int32_t sheetIndex, bool loading,
                                       int32_t requiredClass, UString text)
    : Loading(loading), Workbook(workbook), SheetIndex(sheetIndex), RequiredClass(requiredClass),
      Text(std::move(text)), maxPosition_(FileFormatMode() == 1 ? DzvConsts::MaxFormulaLenXls
                                                                 : DzvConsts::MaxFormulaLenXlsx) {
  R1C1 = workbook && workbook->GetFormulaReferenceStyle() == 1;
}

const TCellFunctionData* TBaseFormulaParser::FindFunction(const UString& upperName) {
  return TXlsFunction::FindFunctionByName(upperName);
}

// Returns '\0' at the end, so callers can compare without a separate bounds check.
char16_t TBaseFormulaParser::Peek() const { return AtEnd() ? u'\0' : Text[static_cast<size_t>(Pos)]; }

char16_t TBaseFormulaParser::PeekPastBlanks() const {
  size_t i = static_cast<size_t>(Pos);
  while (i < Text.size() && IsBlank(Text[i])) ++i;
  return i < Text.size() ? Text[i] : u'\0';
}

// Every step checks the format's length limit, so text that reaches it raises core error 10 rather
// than being parsed further.
void TBaseFormulaParser::Advance() {
  ++Pos;
  if (Pos >= maxPosition_) DzvRaiseCoreError(10, {TVarRec(Text)});
}

void TBaseFormulaParser::Raise(int32_t code) const { DzvRaiseCoreError(code, {TVarRec(Text)}); }

void TBaseFormulaParser::Unexpected(int32_t position) const {
  // Clamps the position into the text, so even a position past the end shows the last character;
  // for empty text the shown character is empty.
  const size_t i = static_cast<size_t>(std::clamp(position, 0, std::max(0, static_cast<int32_t>(Text.size()) - 1)));
  const UString found = Text.empty() ? UString() : UString(1, Text[i]);
  DzvRaiseCoreError(14, {TVarRec(found), TVarRec(position), TVarRec(Text)});
}

// Consumes spaces and line breaks, counting a CR LF pair as one break and capping each count at
// 255. A line break resets the space count, so only the spaces after the last break are kept.
// Example: two spaces, CR LF, three spaces gives 1 break and 3 spaces. The kinds stored depend on
// whether syntax entry 11, entry 12 or anything else comes next.
void TBaseFormulaParser::PushWhiteSpace() {
  int32_t lineBreaks = 0, spaces = 0;
  while (!AtEnd()) {
    const char16_t c = Peek();
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && Pos + 1 < static_cast<int32_t>(Text.size()) && Text[static_cast<size_t>(Pos) + 1] == u'\n')
        Advance();
      lineBreaks = std::min(lineBreaks + 1, 255);
      spaces = 0;
    } else if (c == u' ') {
      spaces = std::min(spaces + 1, 255);
    } else {
      break;
    }
    Advance();
  }
  const char16_t next = Peek();
  const int32_t lineKind = next == Syntax(11) ? 3 : next == Syntax(12) ? 5 : 1;
  const int32_t spaceKind = next == Syntax(11) ? 2 : next == Syntax(12) ? 4 : 0;
  WhiteSpace.Push(TWhiteSpace::Create(lineBreaks, lineKind, spaces, spaceKind));
}

// Breaks and spaces become separate space tokens, and a count of zero emits nothing.
void TBaseFormulaParser::EmitWhiteSpace() {
  const TWhiteSpace w = WhiteSpace.Pop();
  if (w.LineBreakCount != 0) AddSpace(w.LineBreakCount, w.LineBreakKind);
  if (w.SpaceCount != 0) AddSpace(w.SpaceCount, w.SpaceKind);
}

void TBaseFormulaParser::ParseFormula() {
  // An array formula starts with syntax entry 9 and must end with entry 10 (error 20 otherwise);
  // entry 3 is then required, else error 21.
  if (Peek() == Syntax(9)) {
    ArrayFormula = true;
    Advance();
  }
  if (AtEnd() || Peek() != Syntax(3)) Raise(21);
  Advance();
  TParseState state;
  state.ForceArray = ArrayFormula;
  Expression(state);
  // The top-level result is converted to the class the caller asked for, with a fresh parse state
  // rather than the array-forcing one.
  ConvertLastOperandClass(RequiredClass, TParseState(), false);
  if (ArrayFormula) {
    if (Peek() != Syntax(10)) Raise(20);
    Advance();
  }
  // Anything left after the expression is reported at its position.
  if (!AtEnd()) Unexpected(Pos);
  // A leftover entry means some pushed white space was never consumed, which is an internal error,
  // not a syntax error.
  if (WhiteSpace.Count() != 0) DzvRaiseCoreError(0);
}

void TBaseFormulaParser::Expression(TParseState state) {
  // Only Expression counts nesting, so parentheses and function arguments, which both re-enter
  // here, are what deepen it.
  TNesting nesting(nesting_, [this] { Unexpected(Pos + 1); });
  Comparison(state);
}

// Converts the left operand to operandClass, records the blanks before the operator, skips the
// operator's length characters, parses the right operand through next and converts it too. The
// caller adds the operator token afterwards.
template <typename Next>
void TBaseFormulaParser::Binary(TParseState state, int32_t operandClass, int32_t length, Next next) {
  ConvertLastOperandClass(operandClass, state, false);
  PushWhiteSpace();
  for (int32_t i = 0; i < length; ++i) Advance();
  next();
  ConvertLastOperandClass(operandClass, state, false);
}

void TBaseFormulaParser::Comparison(TParseState state) {
  Concatenation(state);
  for (;;) {
    const char16_t c = PeekPastBlanks();
    // Finds the character after the first non-blank so that two-character comparisons starting
    // with '<' or '>' can be told from one-character ones.
    size_t i = static_cast<size_t>(Pos);
    while (i < Text.size() && IsBlank(Text[i])) ++i;
    const char16_t after = i + 1 < Text.size() ? Text[i + 1] : u'\0';
    int32_t id = 0, length = 1;
    if (c == Syntax(31)) {
      id = 11;
    } else if (c == u'<') {
      if (after == u'=') id = 10, length = 2;
      else if (after == u'>') id = 14, length = 2;
      else id = 9;
    } else if (c == u'>') {
      if (after == u'=') id = 12, length = 2;
      else id = 13;
    }
    // No comparison operator follows, so this level ends.
    if (id == 0) return;
    Binary(state, 0, length, [&] { Concatenation(state); });
    AddOperator(id);
  }
}

void TBaseFormulaParser::Concatenation(TParseState state) {
  Additive(state);
  while (PeekPastBlanks() == Syntax(28)) {
    Binary(state, 0, 1, [&] { Additive(state); });
    AddOperator(8);
  }
}

void TBaseFormulaParser::Additive(TParseState state) {
  Multiplicative(state);
  for (;;) {
    const char16_t c = PeekPastBlanks();
    if (c != Syntax(22) && c != Syntax(23)) return;
    Binary(state, 0, 1, [&] { Multiplicative(state); });
    AddOperator(c == Syntax(22) ? 3 : 4);
  }
}

void TBaseFormulaParser::Multiplicative(TParseState state) {
  PowerLevel(state);
  for (;;) {
    const char16_t c = PeekPastBlanks();
    if (c != Syntax(24) && c != Syntax(25)) return;
    Binary(state, 0, 1, [&] { PowerLevel(state); });
    AddOperator(c == Syntax(24) ? 5 : 6);
  }
}

void TBaseFormulaParser::PowerLevel(TParseState state) {
  Percent(state);
  while (PeekPastBlanks() == Syntax(26)) {
    Binary(state, 0, 1, [&] { Percent(state); });
    AddOperator(7);
  }
}

void TBaseFormulaParser::Percent(TParseState state) {
  Unary(state);
  while (PeekPastBlanks() == Syntax(27)) {
    // The percent operator is postfix: it converts the operand it follows and can repeat with no
    // operand between.
    ConvertLastOperandClass(0, state, false);
    PushWhiteSpace();
    Advance();
    AddOperator(20);
  }
}

void TBaseFormulaParser::Unary(TParseState state) {
  // Signs are collected first and their tokens added after the operand in reverse order, so the
  // sign nearest the operand applies first. Example: signs s1 s2 before x give x, then s2's token,
  // then s1's. Since Unary calls RangeUnion, range, union and intersection bind tighter than a
  // sign.
  std::vector<int32_t> signs;
  for (;;) {
    const char16_t c = PeekPastBlanks();
    if (c != Syntax(22) && c != Syntax(23)) break;
    // Signs are not counted by Expression's nesting, so their number is capped here separately.
    if (static_cast<int32_t>(signs.size()) >= kMaxParseDepth) Unexpected(Pos + 1);
    PushWhiteSpace();
    Advance();
    signs.push_back(c == Syntax(22) ? 18 : 19);
  }
  RangeUnion(state);
  if (signs.empty()) return;
  ConvertLastOperandClass(0, state, false);
  for (auto it = signs.rbegin(); it != signs.rend(); ++it) AddOperator(*it);
}

void TBaseFormulaParser::RangeUnion(TParseState state) {
  Intersection(state);
  for (;;) {
    const char16_t c = PeekPastBlanks();
    const bool range = c == Syntax(16);
    // "~" is the union operator of LibreOffice's files, unambiguous even in
    // an argument list.
    if (!range && !(c == Syntax(7) && !state.InArguments) && c != kUnionTilde) return;
    // Both operands of a range or union must be references; anything else is reported as
    // unexpected, and each one is turned into a reference before the operator.
    auto reference = [this] {
      if (!LastOperandIsReference()) Unexpected(Pos);
      MakeLastOperandReference();
    };
    reference();
    Binary(state, 1, 1, [&] {
      Intersection(state);
      reference();
    });
    // Syntax entry 16 gives operator 17; entry 7 and the tilde both give 16.
    AddRangeOperator(range ? 17 : 16);
  }
}

void TBaseFormulaParser::Intersection(TParseState state) {
  Primary(state);
  for (;;) {
    // Intersection needs syntax entry 8 right at Pos, with no blank skipping first, and a
    // reference on the left.
    if (Peek() != Syntax(8) || !LastOperandIsReference()) return;
    size_t i = static_cast<size_t>(Pos);
    while (i < Text.size() && Text[i] == u' ') ++i;
    if (i >= Text.size()) return;
    const char16_t c = Text[i];
    if (!(IsLetter(c) || IsDigit(c) || c == u'_' || c == u'\\' || c == Syntax(0) || c == Syntax(17) ||
          c == Syntax(11) || c == Syntax(19) || c == Syntax(15)))
      return;
    ConvertLastOperandClass(1, state, false);
    // An empty entry stands for the operator's white space; Primary pushes its own entry for the
    // blanks it consumes before the right operand.
    WhiteSpace.Push(TWhiteSpace::Empty());
    Advance();
    Primary(state);
    ConvertLastOperandClass(1, state, false);
    AddRangeOperator(15);
  }
}

void TBaseFormulaParser::Primary(TParseState state) {
  // Blanks followed by the end of text mean an operand is missing, raised as error 20.
  if (AtEndAfterBlanks()) Raise(20);
  PushWhiteSpace();
  const char16_t c = Peek();
  if (c == Syntax(11)) {
    Advance();
    TParseState inner = state;
    inner.InArguments = false;
    Expression(inner);
    if (PeekPastBlanks() != Syntax(12)) Raise(17);
    PushWhiteSpace();
    Advance();
    EmitWhiteSpace();
    AddParen();
  } else if (c == u'"') {
    StringLiteral();
  } else if (c == Syntax(9)) {
    ArrayConstant();
  } else if (c == Syntax(0)) {
    ErrorLiteral();
  } else if (IsIdentStart(c) || c == Syntax(15) || c >= 128 || (c == Syntax(18) && MacroSheet && Loading)) {
    Identifier(state);
  } else if (c == Syntax(17)) {
    QuotedName(state);
  } else if (c == Syntax(19)) {
    BracketPrefix(state);
  } else if (c <= 13 && Workbook) {
    const UString name(1, c);
    int32_t index = Workbook->FindNamedRange(name, SheetIndex);
    if (index < 0) index = Workbook->FindNamedRange(name, 0);
    if (index < 0 || HandleUnexpectedChar(c)) Unexpected(Pos + 1);
    Advance();
    AddName(index);
  } else if (!HandleUnexpectedChar(c)) {
    Unexpected(Pos + 1);
  }
}

bool TBaseFormulaParser::AtEndAfterBlanks() const {
  size_t i = static_cast<size_t>(Pos);
  while (i < Text.size() && IsBlank(Text[i])) ++i;
  return i >= Text.size();
}

// Pos must stand on the opening quote. A doubled quote inside stands for one, e.g. a""b gives a"b;
// reaching the end before the closing quote raises error 12.
UString TBaseFormulaParser::ReadQuoted(char16_t quote) {
  UString r;
  Advance();
  for (;;) {
    if (AtEnd()) Raise(12);
    const char16_t c = Peek();
    Advance();
    if (c == quote) {
      if (Peek() != quote) return r;
      Advance();
    }
    r += c;
  }
}

void TBaseFormulaParser::StringLiteral() { AddString(ReadQuoted(u'"')); }

// Grows the text one upper-cased character at a time and stops at the first exact match, so "#n/a"
// matches after its fourth character. The text must stay a prefix of some known error text or
// error 13 is raised. #REF! gets its own token.
void TBaseFormulaParser::ErrorLiteral() {
  UString text;
  for (;;) {
    if (AtEnd()) DzvRaiseCoreError(13, {TVarRec(text), TVarRec(Text)});
    text += AsciiUpper(UString(1, Peek()));
    Advance();
    const int32_t code = ErrorCodeOf(text);
    if (code == ErrRef) return AddRefError();
    if (code >= 0) return AddError(code);
    const bool prefix = std::any_of(std::begin(kErrorTexts), std::end(kErrorTexts),
                                    [&](const char16_t* e) { return plat::UStringView(e).starts_with(text); });
    if (!prefix) DzvRaiseCoreError(13, {TVarRec(text), TVarRec(Text)});
  }
}

void TBaseFormulaParser::ArrayConstant() {
  // The raw text is split at syntax entries 14 and 13 until entry 10 closes the constant; entry 13
  // also starts a new row, and elements are classified only after the split.
  Advance();
  std::vector<std::vector<UString>> rows(1);
  UString element;
  for (;;) {
    if (AtEnd()) Raise(17);
    const char16_t c = Peek();
    Advance();
    if (c == Syntax(14) || c == Syntax(13) || c == Syntax(10)) {
      rows.back().push_back(element);
      element.clear();
      if (c == Syntax(10)) break;
      if (c == Syntax(13)) rows.emplace_back();
    } else {
      element += c;
    }
  }
  // Every row must have as many elements as the first, else error 102.
  const size_t width = rows[0].size();
  TFormulaValueArray2 values = FormulaArrayCreate(static_cast<int32_t>(rows.size()), static_cast<int32_t>(width));
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != width) Raise(102);
    for (size_t k = 0; k < width; ++k) {
      const UString text = plat::Trim(rows[r][k]);
      TSingleFormulaValue& v = (*values)[r][k];
      double number = 0;
      // An element that is empty after trimming raises error 206.
      if (text.empty()) Raise(206);
      if (text[0] == u'"') {
        // A string element must end in a quote, and each inner quote must be doubled without using
        // the closing quote, else error 12. Example: "a""b" becomes a"b.
        if (text.size() < 2 || text.back() != u'"') Raise(12);
        UString s;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
          if (text[i] == u'"') {
            if (i + 2 >= text.size() || text[i + 1] != u'"') Raise(12);
            ++i;
          }
          s += text[i];
        }
        v = TSingleFormulaValue::FromString(s);
      } else if (StrEquals(text, FormulaTokenText(1), 5) || StrEquals(text, FormulaTokenText(2), 5)) {
        v = TSingleFormulaValue::FromBoolean(StrEquals(text, FormulaTokenText(1), 5));
      } else if (text[0] == Syntax(0)) {
        const int32_t code = ErrorCodeOf(text);
        if (code < 0) DzvRaiseCoreError(105, {TVarRec(text)});
        v = TSingleFormulaValue::FromError(code);
      } else if (TryStrToNumber(text, false, number)) {
        v = TSingleFormulaValue::FromNumber(number);
      } else {
        Raise(207);
      }
    }
  }
  AddArray(values);
}

void TBaseFormulaParser::Identifier(TParseState state) {
  // Scans one run of identifier characters, tracking whether it still reads as a number and where
  // the first syntax-16 character falls, then decides by the next character: entry 11 makes a
  // function call unless that character was seen, entry 18 a sheet prefix, and otherwise a
  // reference, structured reference, number or name.
  const int32_t start = Pos;
  TParseNumState number;
  int32_t colon = -1;
  while (!AtEnd()) {
    const char16_t c = Peek();
    // R[1]C[-1]: the offsets of an R1C1 reference belong to it.
    if (R1C1 && c == Syntax(19) && Pos > start) {
      const char16_t before = Text[static_cast<size_t>(Pos) - 1];
      if (before == u'R' || before == u'r' || before == u'C' || before == u'c') {
        const size_t close = Text.find(Syntax(20), static_cast<size_t>(Pos));
        if (close != UString::npos) {
          while (Pos <= static_cast<int32_t>(close)) Advance();
          number.CanBeNumber = false;
          continue;
        }
      }
    }
    const bool numberLike = number.Accept(c);
    if (!(c >= 128 || numberLike || IsLetter(c) || IsDigit(c) || c == u'_' || c == u'\\' || c == Syntax(15) ||
          c == u'.' || c == u'?' || (c == Syntax(18) && Pos == start && MacroSheet && Loading))) {
      // Only the first syntax-16 character stays in the run, so a two-cell area scans as one text;
      // a second one ends the run.
      if (c == Syntax(16) && colon < 0) {
        colon = Pos;
        number.CanBeNumber = false;
      } else {
        break;
      }
    }
    Advance();
  }
  const UString text = Text.substr(static_cast<size_t>(start), static_cast<size_t>(Pos - start));
  const char16_t next = Peek();
  if (colon < 0 && next == Syntax(11)) return FunctionCall(text, UString(), state);
  if (next == Syntax(18)) {
    Advance();
    return SheetQualified(text, state);
  }
  if (ReferenceText(text, nullptr)) return;
  if (next == Syntax(19) && colon < 0 && !IsReservedNameText(text)) return StructuredReference(-1, text);
  // When the whole run is no reference, the scan backs up to the separator so RangeUnion reads it
  // as an operator, e.g. a name followed by it and a cell.
  if (colon >= 0) {
    // Only the part before the colon; the colon is a range operator.
    Pos = colon;
    const UString left = Text.substr(static_cast<size_t>(start), static_cast<size_t>(colon - start));
    if (left.empty()) Unexpected(Pos + 1);
    if (ReferenceText(left, nullptr)) return;
    return NameOrNumber(left);
  }
  // A number is added only while the scan still read as one and the whole text converts; otherwise
  // the text goes to NameOrNumber.
  if (number.CanBeNumber || number.Exponents > 0) {
    double value = 0;
    if (number.CanBeNumber && TryStrToNumber(text, false, value)) return AddNumber(value);
  }
  NameOrNumber(text);
}

// Tried in order: number, the two boolean texts, a defined name on this sheet then a global one,
// then a new global name. A new name needs a valid, non-built-in name and loading, NamesAsNameX or
// the workbook's permission; otherwise error 13 reports the upper-cased text.
void TBaseFormulaParser::NameOrNumber(const UString& text) {
  double value = 0;
  TParseNumState number;
  bool numberLike = true;
  for (char16_t c : text) numberLike = numberLike && number.Accept(c);
  if (numberLike && TryStrToNumber(text, false, value)) return AddNumber(value);
  if (StrEquals(text, FormulaTokenText(1), 5)) return AddBool(true);
  if (StrEquals(text, FormulaTokenText(2), 5)) return AddBool(false);
  bool builtIn = false;
  const UString name = XlsxToBuiltInName(text, builtIn);
  if (Workbook) {
    int32_t index = Workbook->FindNamedRange(name, SheetIndex);
    if (index < 0) index = Workbook->FindNamedRange(name, 0);
    if (index >= 0) return AddName(index);
    bool isBuiltIn = false;
    if (IsValidNamedRangeName(name, isBuiltIn) && !isBuiltIn &&
        (Loading || NamesAsNameX || Workbook->GetAllowUndefinedNames()))
      return AddName(Workbook->FindOrAddName(name, 0));
  }
  DzvRaiseCoreError(13, {TVarRec(AsciiUpper(text)), TVarRec(Text)});
}

// Reads an optional syntax-15 marker, column letters in base 26 (A is 1, Z is 26, AA is 27),
// another marker, then row digits. Each loop stops once its value passes the sheet maximum and the
// value is clamped to maximum plus one, so long input cannot overflow and fails ReferenceText's
// range check. Example: B3 with both markers gives Col 2, Row 3, both absolute.
bool TBaseFormulaParser::ReadRefPart(const UString& text, size_t& i, TRefPart& part) const {
  const int32_t maxCol = DzvConsts::MaxColumnCount(), maxRow = DzvConsts::MaxRowCount();
  if (i < text.size() && text[i] == Syntax(15)) {
    part.ColAbsolute = true;
    ++i;
  }
  int64_t col = 0;
  while (i < text.size() && IsAsciiLetter(text[i]) && col <= maxCol) {
    col = col * 26 + (AsciiUpper(UString(1, text[i]))[0] - u'A' + 1);
    ++i;
  }
  if (col > 0) {
    part.HasCol = true;
    part.Col = static_cast<int32_t>(std::min<int64_t>(col, int64_t(maxCol) + 1));
    if (i < text.size() && text[i] == Syntax(15)) {
      part.RowAbsolute = true;
      ++i;
    }
  } else if (part.ColAbsolute) {
    // "$" without letters marks the row.
    part.ColAbsolute = false;
    part.RowAbsolute = true;
  }
  int64_t row = 0;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i]) && row <= maxRow) {
    row = row * 10 + (text[i] - u'0');
    ++i;
    ++digits;
  }
  if (digits > 0) {
    part.HasRow = true;
    part.Row = static_cast<int32_t>(std::min<int64_t>(row, int64_t(maxRow) + 1));
  }
  if (!part.HasCol && !part.HasRow) return false;
  // DefaultAbsolute overrides whatever markers the text had.
  if (DefaultAbsolute) {
    part.ColAbsolute = true;
    part.RowAbsolute = true;
  }
  return true;
}

// In A1 style a single part needs both column and row, and the parts of an area must agree on
// which they have, so whole columns and whole rows are areas while mixed forms are rejected.
// Missing rows or columns become the full absolute span. Coordinates are emitted 0-based, and
// given sheets make the reference 3-D.
bool TBaseFormulaParser::ReferenceText(const UString& text, const UString* sheets) {
  const int32_t maxCol = DzvConsts::MaxColumnCount(), maxRow = DzvConsts::MaxRowCount();
  TRefPart a, b;
  bool area = false;
  if (R1C1) {
    const std::vector<UString> parts = plat::SplitString(text, Syntax(16));
    if (parts.empty() || parts.size() > 2) return false;
    TRefPart* out[] = {&a, &b};
    for (size_t k = 0; k < parts.size(); ++k) {
      TCellAddress address;
      bool rowMissing = false, colMissing = false, blank = false;
      // R1C1 offsets are resolved against the formula's cell, BaseRow and BaseCol made 1-based.
      if (!address.TryParseEx(parts[k], TReferenceStyle::R1C1, BaseRow + 1, BaseCol + 1, false, rowMissing, colMissing,
                              blank))
        return false;
      out[k]->HasRow = !rowMissing;
      out[k]->HasCol = !colMissing;
      out[k]->Row = address.Row;
      out[k]->Col = address.Col;
      out[k]->RowAbsolute = address.RowAbsolute || rowMissing;
      out[k]->ColAbsolute = address.ColAbsolute || colMissing;
    }
    if (parts.size() == 1) {
      // A single R1C1 part without a row or a column is an area from itself to itself, a whole
      // column or a whole row.
      if (!a.HasRow || !a.HasCol) {
        b = a;
        area = true;
      }
    } else {
      area = true;
    }
  } else {
    size_t i = 0;
    if (!ReadRefPart(text, i, a)) return false;
    if (i < text.size()) {
      if (text[i] != Syntax(16)) return false;
      ++i;
      if (!ReadRefPart(text, i, b) || i != text.size()) return false;
      area = true;
    }
    if (!area && !(a.HasCol && a.HasRow)) return false;
    if (area && (a.HasCol != b.HasCol || a.HasRow != b.HasRow)) return false;
  }
  if (!a.HasCol && !b.HasCol) {
    a.Col = 1, b.Col = maxCol, a.ColAbsolute = b.ColAbsolute = true;
  }
  if (!a.HasRow && !b.HasRow) {
    a.Row = 1, b.Row = maxRow, a.RowAbsolute = b.RowAbsolute = true;
  }
  auto inside = [&](const TRefPart& p) { return p.Row >= 1 && p.Row <= maxRow && p.Col >= 1 && p.Col <= maxCol; };
  // A position outside the sheet makes this no reference, so the caller falls back to names or
  // numbers.
  if (!inside(a) || (area && !inside(b))) return false;
  if (!area) {
    if (sheets) AddRef3d(*sheets, a.Row - 1, a.Col - 1, a.ColAbsolute, a.RowAbsolute);
    else AddRef(a.Row - 1, a.Col - 1, a.ColAbsolute, a.RowAbsolute);
  } else if (sheets) {
    AddArea3d(*sheets, a.Row - 1, b.Row - 1, a.RowAbsolute, b.RowAbsolute, a.ColAbsolute, b.ColAbsolute, a.Col - 1,
              b.Col - 1);
  } else {
    AddArea(a.Row - 1, b.Row - 1, a.RowAbsolute, b.RowAbsolute, a.ColAbsolute, b.ColAbsolute, a.Col - 1, b.Col - 1);
  }
  return true;
}

// Pos stands just past the sheet separator. A #REF! there becomes a 3-D reference error; otherwise
// the cell part is read quoted or as a run that may include entries 16 and 15, then tried as a
// function, a reference, a structured reference, and lastly a qualified name.
void TBaseFormulaParser::SheetQualified(const UString& sheets, TParseState state) {
  static constexpr plat::UStringView kRefError = u"#REF!";
  if (plat::UStringView(Text).substr(static_cast<size_t>(Pos)).starts_with(kRefError)) {
    for (size_t i = 0; i < kRefError.size(); ++i) Advance();
    return AddRef3dError(sheets);
  }
  UString name;
  if (Peek() == Syntax(17)) {
    name = ReadQuoted(Syntax(17));
  } else {
    while (!AtEnd()) {
      const char16_t c = Peek();
      if (!(IsLetter(c) || IsDigit(c) || c == u'_' || c == u'\\' || c == u'.' || c == Syntax(16) ||
            c == Syntax(15) || c >= 128))
        break;
      Advance();
      name += c;
    }
  }
  if (name.empty()) Unexpected(Pos + 1);
  const char16_t next = Peek();
  if (next == Syntax(11)) return FunctionCall(name, sheets, state);
  if (ReferenceText(name, &sheets)) return;
  if (next == Syntax(19)) {
    const int32_t externSheet =
        Workbook ? Workbook->GetExternSheetForSheets(sheets, Loading, MacroSheet, NoExternalRefs) : -1;
    return StructuredReference(externSheet, name);
  }
  AddQualifiedName(sheets, name);
}

void TBaseFormulaParser::QuotedName(TParseState state) {
  // Quoted text followed by entry 18 is a sheet prefix; otherwise it is a name with an empty
  // qualifier.
  const UString text = ReadQuoted(Syntax(17));
  if (Peek() == Syntax(18)) {
    Advance();
    return SheetQualified(text, state);
  }
  AddQualifiedName(UString(), text);
}

void TBaseFormulaParser::BracketPrefix(TParseState state) {
  // Skips a balanced bracket group starting at Pos, raising error 12 if the text ends first.
  const int32_t start = Pos;
  int32_t depth = 0;
  for (;;) {
    if (AtEnd()) Raise(12);
    const char16_t c = Peek();
    Advance();
    if (c == Syntax(19)) ++depth;
    if (c == Syntax(20) && --depth == 0) break;
  }
  const char16_t next = Peek();
  if (!ContinuesIdentifier(next) && next != Syntax(18) && next != Syntax(17)) {
    // [specifier]: a structured reference to the table of the formula's cell.
    const UString table = Workbook ? Workbook->GetTableNameAtCell(SheetIndex, BaseRow + 1, BaseCol + 1) : UString();
    // When loading, a missing or unknown table is accepted rather than raising error 15.
    if (!Loading && (table.empty() || !Workbook->GetTable(table)))
      DzvRaiseCoreError(15, {TVarRec(table), TVarRec(start + 1), TVarRec(Text)});
    // Rewinds so StructuredReference reads the bracket group again as the specifier.
    Pos = start;
    return StructuredReference(-1, table);
  }
  while (!AtEnd() && Peek() != Syntax(18)) Advance();
  if (AtEnd()) Raise(12);
  const UString sheets = Text.substr(static_cast<size_t>(start), static_cast<size_t>(Pos - start));
  Advance();
  SheetQualified(UnquoteSheetText(sheets), state);
}

void TBaseFormulaParser::StructuredReference(int32_t externSheet, const UString& table) {
  // Outside loading, a named local table the workbook does not know raises error 15; an empty
  // table name passes.
  if (!Loading && externSheet < 0 && !table.empty() && (!Workbook || !Workbook->GetTable(table)))
    DzvRaiseCoreError(15, {TVarRec(table), TVarRec(Pos), TVarRec(Text)});
  // Pos stands on the opening bracket.
  int32_t depth = 0;
  UString inner;
  for (;;) {
    if (AtEnd()) Unexpected(Pos);
    const char16_t c = Peek();
    Advance();
    // A ' escapes the next character; both are kept, and the escaped one cannot open or close a
    // bracket.
    if (c == u'\'') {
      if (AtEnd()) Raise(20);
      inner += c;
      inner += Peek();
      Advance();
      continue;
    }
    if (c == Syntax(19)) {
      // The outermost brackets are dropped and nested ones kept. Example: [[#Data],[Col]] gives
      // [#Data],[Col].
      if (depth++ == 0) continue;
    } else if (c == Syntax(20)) {
      if (--depth == 0) break;
    }
    inner += c;
  }
  AddStructRef(externSheet, table, inner);
}

void TBaseFormulaParser::FunctionCall(UString name, const UString& book, TParseState state) {
  static constexpr plat::UStringView kFuture = u"_XLFN.";
  UString upper = AsciiUpper(name);
  // An unknown function keeps its "_xlfn." name, so that it is written back as read.
  if (Loading && plat::UStringView(upper).starts_with(kFuture)) upper = upper.substr(kFuture.size());
  // The search uses the upper-cased name, stripped of _XLFN. when loading.
  const TCellFunctionData* function = FindFunction(upper);
  int32_t count = 0;
  if (!function) {
    UString registered;
    const int32_t kind = Workbook ? Workbook->GetUserDefinedFunction(name, registered) : -1;
    // An unknown function is accepted only when loading or when undefined names are allowed;
    // without a workbook it always raises.
    if (kind < 0 && !Loading && !(Workbook && Workbook->GetAllowUndefinedNames()))
      DzvRaiseCoreError(24, {TVarRec(name), TVarRec(Text)});
    if (!Workbook) DzvRaiseCoreError(24, {TVarRec(name), TVarRec(Text)});
    function = &TXlsFunction::GetFunctionById(255);
    const UString spelling = kind >= 0 ? registered : name;
    WhiteSpace.Push(TWhiteSpace::Empty());
    // Kind 1 or an unknown name outside loading gives a function-name token; a book prefix gives a
    // qualified name; any other case registers an add-in reference. That leading token counts as
    // the first argument.
    if (kind == 1 || (kind < 0 && !Loading)) {
      AddName(Workbook->FindFunctionName(spelling, false));
    } else if (!book.empty()) {
      AddQualifiedName(book, spelling);
    } else {
      int32_t externSheet = 0, index = 0;
      Workbook->AddAddInFunctionRef(spelling, externSheet, index);
      AddNameX(externSheet, index);
    }
    count = 1;
  } else if (function->Future && Workbook) {
    // Future functions have their _xlfn name registered with the workbook.
    Workbook->FindFunctionName(function->GetXlfnFunctionName(), true);
  }
  Advance();  // "("
  TParseState arguments = state;
  arguments.InArguments = true;
  if (PeekPastBlanks() == Syntax(12)) {
    PushWhiteSpace();
    Advance();
    EmitWhiteSpace();
  } else {
    for (;;) {
      TParseState argument = arguments;
      // Array-class arguments force array evaluation for their whole subtree, and each argument
      // parses one Depth deeper.
      const int32_t argClass = function->GetArgClass(count);
      if (!argument.ForceArray && argClass == FunctionClassArray) argument.ForceArray = true;
      ++argument.Depth;
      const char16_t c = PeekPastBlanks();
      // A separator or close right away is an empty argument, which gets a missing-argument token
      // with its white-space kinds reset.
      if (c == Syntax(6) || c == Syntax(12)) {
        PushWhiteSpace();
        WhiteSpace.ResetWhiteSpaceKind();
        AddMissingArg();
      } else {
        Expression(argument);
        ConvertLastOperandClass(argClass, argument, function->KeepsArray);
        if (PeekPastBlanks() == Syntax(12)) {
          PushWhiteSpace();
          EmitWhiteSpace();
        } else {
          while (!AtEnd() && IsBlank(Peek())) Advance();
        }
      }
      ++count;
      if (AtEnd()) Raise(17);
      const char16_t separator = Peek();
      Advance();
      if (separator == Syntax(12)) break;
      // Anything other than a separator or close after an argument is reported at that character.
      if (separator != Syntax(6)) Unexpected(Pos - 1);
      if (AtEnd()) Raise(20);
    }
  }
  // The count includes empty arguments and the leading name token of unknown functions; out of
  // range raises error 19.
  if (count < function->MinArgCount || count > function->GetMaxArgCount())
    DzvRaiseCoreError(19, {TVarRec(function->Name), TVarRec(function->MinArgCount),
                           TVarRec(function->GetMaxArgCount()), TVarRec(count)});
  AddFunction(*function, count);
}

}  // namespace dzv
