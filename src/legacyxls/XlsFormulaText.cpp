/*
 * Turns a BIFF8 token stream into formula text by running it as reverse Polish notation. TDecoder
 * walks the tokens from the offset given by RPNToString. Each operand token pushes its text on a
 * TFormulaStack, and each operator or function pops its operands and pushes the combined text, so
 * one entry should be left at the end. Space attributes park pending white space in the stack's
 * three fields, and the next push consumes and clears it. Array constants and memory-area lists
 * are read through a second cursor past the tokens, in the order their tokens appear; array and
 * table tokens decode the resolver's body with a nested decoder.
 */
#include "legacyxls/XlsFormulaText.h"

#include <cstring>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/XlsFormatValue.h"
#include "legacyxls/XlsFunctionTable.h"
#include "legacyxls/XlsMessages.h"
#include "legacyxls/XlsValueRecords.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {

namespace xlsformulatext {

// An array formula is one level deep: its own tokens may not point to
// another array or table formula.
constexpr int kMaxNesting = 1;

// n is a byte-sized count from a space attribute, so at most 255 characters come out.
plat::UString Repeat(char16_t c, uint8_t n) { return plat::UString(n, c); }

// Wraps text in double quotes and doubles each quote inside it: a"b becomes "a""b".
plat::UString QuotedText(plat::UStringView s) {
  plat::UString r = u"\"";
  for (char16_t c : s) {
    if (c == u'"') r += u'"';
    r += c;
  }
  r += u'"';
  return r;
}

// A code that ErrorCodeText does not know gives the unknown-code message text instead of raising.
plat::UString ErrorConstantText(uint8_t code) {
  const char16_t* text = ErrorCodeText(code);
  return text ? plat::UString(text) : plat::UString(msg::ErrUnknownErrorCode);
}

// Bit 14 set means the column is relative, so no "$" is written. The low byte is the 0-based
// column, so 0 gives "A" and 2 gives "C".
plat::UString ColumnText(uint16_t colWord) {
  plat::UString r = (colWord & kColRelative) ? u"" : u"$";
  return r + EncodeColumnLetters((colWord & 0xFF) + 1);
}

// Assembles the IEEE double from two little-endian 32-bit halves, low half first, and copies the
// bits rather than converting the value.
double ReadDouble(std::span<const uint8_t> data, size_t pos) {
  const uint32_t lo = GetCardinal(data, pos);
  const uint64_t bits = (static_cast<uint64_t>(GetCardinal(data, pos + 4)) << 32) | lo;
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

[[noreturn]] void RaiseBadToken(uint8_t id) { RaiseXls(msg::ErrBadToken, {static_cast<int32_t>(id)}); }

// Names, 3-D references and array or table tokens need a resolver; without one the decoding stops
// with an assertion message.
const TFormulaResolver& NeedCells(const TFormulaResolver* cells) {
  if (cells == nullptr) RaiseAssertion(msg::ErrNilReferences, u"XlsFormulaParser");
  return *cells;
}

class TDecoder {
 public:
  // The two bytes just before offset hold the token length, so offset must be at least 2 and
  // offset plus length must lie within data. Example: length 7 at offset 20 gives FEnd 27; tokens
  // are read only from data[0..27), and the extra data starts at 27.
  TDecoder(std::span<const uint8_t> data, size_t offset, const TFormulaResolver* cells, int nesting)
      : FData(data), FCells(cells), FNesting(nesting) {
    if (offset < 2) RaiseInvalidRecords();
    FPos = offset;
    FEnd = offset + GetWord(data, offset - 2);
    if (FEnd > data.size()) RaiseInvalidRecords();
    FTokens = data.first(FEnd);
    FExtra = FEnd;
  }

  // The stack must end holding the whole formula; an empty stack raises through Pop. The "="
  // prefix is gone when an array or table token was met, since that text already carries its own
  // braces and "=".
  plat::UString Run() {
    while (FPos < FEnd) Step();
    return FPrefix + FStack.Pop();
  }

 private:
  std::span<const uint8_t> FData;
  std::span<const uint8_t> FTokens;  // the tokens alone: no token reads past them
  const TFormulaResolver* FCells;
  int FNesting;
  size_t FPos = 0;
  size_t FEnd = 0;
  size_t FExtra = 0;  // array constants and memory-area lists
  TFormulaStack FStack;
  plat::UString FPrefix = u"=";

  uint8_t Byte() { return GetByte(FTokens, FPos++); }
  uint16_t Word() {
    const uint16_t w = GetWord(FTokens, FPos);
    FPos += 2;
    return w;
  }
  // The test compares against the remaining length, so a large n cannot wrap past FEnd.
  void Skip(size_t n) {
    if (FEnd - FPos < n) RaiseInvalidRecords();
    FPos += n;
  }
  // Pending white space goes in front of the operand, and the push then clears it.
  void PushOperand(const plat::UString& text) { FStack.Push(FStack.FmSpaces + text); }

  // The right operand was pushed last, so it comes off first. White space waiting before the
  // operator goes between the left text and the symbol.
  void Binary(const char16_t* op) {
    plat::UString right = FStack.Pop();
    plat::UString left = FStack.Pop();
    FStack.Push(left + FStack.FmSpaces + op + right);
  }

  // Pops the arguments last to first so they come back in written order. For the user-defined id,
  // the function name is itself the first pushed operand: with count 3, two arguments are popped
  // and then the name, giving "name(a,b)".
  void Function(int32_t id, int32_t argCount) {
    plat::UString name;
    if (id == kUserDefinedFunctionId && argCount > 0) --argCount;
    else name = FunctionById(id).Name;
    std::vector<plat::UString> args(static_cast<size_t>(argCount));
    for (int32_t i = argCount - 1; i >= 0; --i) args[static_cast<size_t>(i)] = FStack.Pop();
    if (id == kUserDefinedFunctionId) name = FStack.Pop();
    plat::UString text = name + u"(";
    for (int32_t i = 0; i < argCount; ++i) {
      if (i > 0) text += u',';
      text += args[static_cast<size_t>(i)];
    }
    PushOperand(text + u")");
  }

  // Reads an option byte and a data word. Only one option acts per token, tested in the order
  // choose, sum, space; other options consume their three bytes without output.
  void Attribute() {
    const uint8_t options = Byte();
    const uint16_t data = Word();
    // Choose: the jump table holds data+1 words, all skipped without output.
    if (options & ptg::AttrChoose) {
      Skip(2 * (static_cast<size_t>(data) + 1));
    } else if (options & ptg::AttrSum) {
      const plat::UString operand = FStack.Pop();
      PushOperand(plat::UString(FunctionById(kSumFunctionId).Name) + u"(" + operand + u")");
    } else if (options & ptg::AttrSpace) {
      const uint8_t kind = data & 0xFF;
      const uint8_t n = data >> 8;
      switch (kind) {
        case 0: FStack.FmSpaces = Repeat(u' ', n); break;
        case 1: FStack.FmSpaces = Repeat(u'\r', n); break;
        case 2: FStack.FmPreSpaces = Repeat(u' ', n); break;
        case 3: FStack.FmPreSpaces = Repeat(u'\r', n); break;
        case 4: FStack.FmPostSpaces = Repeat(u' ', n); break;
        case 5: FStack.FmPostSpaces = Repeat(u'\r', n); break;
        default: break;
      }
    }
  }

  // size comes back as the bytes the string took at FPos; Skip then checks them against the token
  // end and advances.
  plat::UString StringToken() {
    int64_t size = 0;
    plat::UString value;
    ReadBiff8String(false, FTokens, FPos, size, value);
    Skip(static_cast<size_t>(size));
    return QuotedText(value);
  }

  // The first byte is the column count minus one and the word the row count minus one, hence the
  // inclusive loops: cols 1 and rows 0 give one row of two values, such as {1,2}. Each value is a
  // type byte followed by an 8-byte slot or a string.
  plat::UString ArrayConstant() {
    const uint8_t cols = GetByte(FData, FExtra);
    const uint16_t rows = GetWord(FData, FExtra + 1);
    FExtra += 3;
    plat::UString text = u"{";
    for (int32_t r = 0; r <= rows; ++r) {
      if (r > 0) text += u';';
      for (int32_t c = 0; c <= cols; ++c) {
        if (c > 0) text += u',';
        const uint8_t type = GetByte(FData, FExtra++);
        switch (type) {
          case 0x01:
            text += FloatToInvariantText(ReadDouble(FData, FExtra));
            FExtra += 8;
            break;
          case 0x02: {
            int64_t size = 0;
            plat::UString value;
            ReadBiff8String(true, FData, FExtra, size, value);
            // The string may not run past the data; this is checked before advancing.
            if (static_cast<uint64_t>(size) > FData.size() - FExtra) RaiseInvalidRecords();
            FExtra += static_cast<size_t>(size);
            text += QuotedText(value);
            break;
          }
          // Booleans and errors use only the first byte of their 8-byte slot.
          case 0x04:
            text += GetByte(FData, FExtra) == 1 ? msg::TrueText : msg::FalseText;
            GetByte(FData, FExtra + 7);
            FExtra += 8;
            break;
          case 0x10:
            text += ErrorConstantText(GetByte(FData, FExtra));
            GetByte(FData, FExtra + 7);
            FExtra += 8;
            break;
          default: RaiseBadToken(type);
        }
      }
    }
    return text + u"}";
  }

  // A count word followed by 8 bytes per area: count 2 takes 18 bytes, all skipped without output.
  void SkipMemoryAreas() {
    const uint16_t count = GetWord(FData, FExtra);
    const size_t size = 2 + 8 * static_cast<size_t>(count);
    if (FData.size() - FExtra < size) RaiseInvalidRecords();
    FExtra += size;
  }

  // Rows 0 to 0xFFFF mean whole columns, written as "A:C". 3-D areas pass allowColumns false and
  // always get the cell-to-cell form.
  plat::UString AreaText(uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2, bool allowColumns) {
    if (allowColumns && r1 == 0 && r2 == 0xFFFF) return ColumnText(c1) + u":" + ColumnText(c2);
    return CellRefText(r1, c1) + u":" + CellRefText(r2, c2);
  }

  // The owning cell's row and column are read before the nesting check. The nested decoder runs at
  // depth 1, so a token of this kind inside an array body raises. The array body's tokens start at
  // 14, with their length word at 12. A table prints its row and column input cells, the second
  // only when bit 3 of the word at 6 is set: one input C5 gives "{=TABLE($C$5,)}".
  void ArrayOrTable(uint8_t id) {
    const uint16_t row = Word();
    const uint16_t col = Word();
    if (FNesting >= kMaxNesting) RaiseBadToken(id);
    const TFormulaResolver& cells = NeedCells(FCells);
    if (id == ptg::Exp) {
      const std::span<const uint8_t> body = cells.ArrayFormula(row, col);
      PushOperand(u"{" + TDecoder(body, 14, FCells, FNesting + 1).Run() + u"}");
    } else {
      const std::span<const uint8_t> body = cells.TableFormula(row, col);
      plat::UString text = u"{=TABLE(" + InputCell(body, 8) + u",";
      if (GetWord(body, 6) & 0x08) text += InputCell(body, 12);
      PushOperand(text + u")}");
    }
    // Clearing the prefix makes Run return the braced text alone: an array body that decodes to
    // "=A1*2" yields "{=A1*2}".
    FPrefix.clear();
  }

  // 0xFFFF in both words means no input cell, giving empty text. Masking the column to its low
  // byte clears the relative bits, so input cells always print absolute.
  static plat::UString InputCell(std::span<const uint8_t> body, size_t pos) {
    const uint16_t row = GetWord(body, pos);
    const uint16_t col = GetWord(body, pos + 2);
    if (row == 0xFFFF && col == 0xFFFF) return {};
    return CellRefText(row, col & 0xFF);
  }

  // BaseId folds the value and array classes onto 0x20-0x3F, so one case covers all three classes.
  // An unknown id raises with the byte as stored.
  void Step() {
    const uint8_t stored = Byte();
    const uint8_t id = ptg::BaseId(stored);
    switch (id) {
      case ptg::Exp:
      case ptg::Tbl: ArrayOrTable(id); break;
      case ptg::Add: Binary(u"+"); break;
      case ptg::Sub: Binary(u"-"); break;
      case ptg::Mul: Binary(u"*"); break;
      case ptg::Div: Binary(u"/"); break;
      case ptg::Power: Binary(u"^"); break;
      case ptg::Concat: Binary(u"&"); break;
      case ptg::Lt: Binary(u"<"); break;
      case ptg::Le: Binary(u"<="); break;
      case ptg::Eq: Binary(u"="); break;
      case ptg::Ge: Binary(u">="); break;
      case ptg::Gt: Binary(u">"); break;
      case ptg::Ne: Binary(u"<>"); break;
      case ptg::Isect: Binary(u" "); break;
      case ptg::Union: Binary(u","); break;
      case ptg::Range: Binary(u":"); break;
      case ptg::Uplus: FStack.Push(FStack.FmSpaces + u"+" + FStack.Pop()); break;
      case ptg::Uminus: FStack.Push(FStack.FmSpaces + u"-" + FStack.Pop()); break;
      case ptg::Percent: FStack.Push(FStack.Pop() + FStack.FmSpaces + u"%"); break;
      case ptg::Paren: {
        plat::UString operand = FStack.Pop();
        FStack.Push(FStack.FmPreSpaces + u"(" + operand + FStack.FmPostSpaces + u")");
        break;
      }
      case ptg::MissArg: PushOperand(u""); break;
      case ptg::Str: PushOperand(StringToken()); break;
      case ptg::Attr: Attribute(); break;
      // Ids 0x1A and 0x1B read no operand bytes and produce no text.
      case 0x1A:
      case 0x1B: break;
      case ptg::Err: PushOperand(ErrorConstantText(Byte())); break;
      case ptg::Bool: PushOperand(Byte() == 1 ? msg::TrueText : msg::FalseText); break;
      case ptg::Int: PushOperand(plat::IntToStr(Word())); break;
      case ptg::Num: {
        // Skipping first makes the 8-byte bound check come before the read, which then goes back
        // to FPos-8.
        Skip(8);
        PushOperand(FloatToInvariantText(ReadDouble(FTokens, FPos - 8)));
        break;
      }
      case ptg::Array:
        // The 7 operand bytes go unused; the values come from the extra cursor.
        Skip(7);
        PushOperand(ArrayConstant());
        break;
      case ptg::Func: {
        const int32_t fn = Word();
        // Func tokens have a fixed argument count, taken from the function table.
        Function(fn, FunctionById(fn).MaxArgCount);
        break;
      }
      case ptg::FuncVar: {
        // The low 7 bits are the count; bit 7 is dropped.
        const int32_t count = Byte() & 0x7F;
        Function(Word(), count);
        break;
      }
      case ptg::Name: {
        // The index is 1-based, and GetName takes it 0-based, with -1 meaning this workbook's own
        // names. The 2 bytes after it are skipped.
        const int32_t index = Word();
        Skip(2);
        PushOperand(NeedCells(FCells).GetName(-1, index - 1));
        break;
      }
      case ptg::Ref:
      case ptg::RefN: {
        // The row is read into a variable first because C++ leaves the order of call-argument
        // evaluation unspecified. The comma-separated declarators of the area cases below are
        // sequenced left to right.
        const uint16_t row = Word();
        PushOperand(CellRefText(row, Word()));
        break;
      }
      case ptg::Area:
      case ptg::AreaN: {
        const uint16_t r1 = Word(), r2 = Word(), c1 = Word(), c2 = Word();
        PushOperand(AreaText(r1, r2, c1, c2, true));
        break;
      }
      case ptg::MemArea:
        // Memory tokens push nothing; MemArea also owns a list of areas in the extra data.
        Skip(6);
        SkipMemoryAreas();
        break;
      case ptg::MemErr:
      case ptg::MemNoMem: Skip(6); break;
      case ptg::MemFunc:
      case ptg::MemAreaN:
      case ptg::MemNoMemN: Skip(2); break;
      // The #REF! forms: 4, 8, 6 and 10 operand bytes.
      case ptg::RefErr:
      case ptg::AreaErr:
      case ptg::RefErr3d:
      case ptg::AreaErr3d:
        Skip(id == ptg::RefErr ? 4 : id == ptg::AreaErr ? 8 : id == ptg::RefErr3d ? 6 : 10);
        PushOperand(msg::ErrRef);
        break;
      case ptg::NameX: {
        // The sheet prefix comes from the EXTERNSHEET index, then the name is looked up among that
        // entry's names.
        const uint16_t sheet = Word();
        const int32_t index = Word();
        Skip(2);
        const TFormulaResolver& cells = NeedCells(FCells);
        PushOperand(cells.GetSheetName(sheet) + cells.GetName(sheet, index - 1));
        break;
      }
      case ptg::Ref3d: {
        const uint16_t sheet = Word(), row = Word(), col = Word();
        PushOperand(NeedCells(FCells).GetSheetName(sheet) + CellRefText(row, col));
        break;
      }
      case ptg::Area3d: {
        const uint16_t sheet = Word(), r1 = Word(), r2 = Word(), c1 = Word(), c2 = Word();
        PushOperand(NeedCells(FCells).GetSheetName(sheet) + AreaText(r1, r2, c1, c2, false));
        break;
      }
      default: RaiseBadToken(stored);
    }
  }
};

}  // namespace xlsformulatext

void TStringStack::Push(plat::UString S) { FList.push_back(std::move(S)); }

plat::UString TStringStack::Pop() {
  if (FList.empty()) RaiseXls(msg::ErrStringStackEmpty);
  plat::UString s = std::move(FList.back());
  FList.pop_back();
  return s;
}

const plat::UString& TStringStack::Peek() const {
  if (FList.empty()) RaiseXls(msg::ErrStringStackEmpty);
  return FList.back();
}

// Each push ends the reach of pending white space, so the white space applies to one token only.
void TFormulaStack::Push(plat::UString S) {
  TStringStack::Push(std::move(S));
  FmSpaces.clear();
  FmPreSpaces.clear();
  FmPostSpaces.clear();
}

// Peek raises on an empty stack before pop_back runs.
TWhiteSpace TWhiteSpaceStack::Pop() {
  const TWhiteSpace w = Peek();
  FList.pop_back();
  return w;
}

TWhiteSpace TWhiteSpaceStack::Peek() const {
  if (FList.empty()) RaiseXls(msg::ErrWhiteSpaceStackEmpty);
  return FList.back();
}

// Row is widened before adding 1, so row 0xFFFF prints 65536. Row 4 with column word 0xC002 gives
// "C5"; with column word 2 it gives "$C$5".
plat::UString CellRefText(uint16_t Row, uint16_t ColWord) {
  plat::UString r = xlsformulatext::ColumnText(ColWord);
  if (!(ColWord & kRowRelative)) r += u'$';
  return r + plat::IntToStr(static_cast<int64_t>(Row) + 1);
}

// Depth 0 lets the top-level formula follow one array or table token.
plat::UString RPNToString(std::span<const uint8_t> Data, size_t Offset, const TFormulaResolver* Cells) {
  return xlsformulatext::TDecoder(Data, Offset, Cells, 0).Run();
}

}  // namespace legacyxls
