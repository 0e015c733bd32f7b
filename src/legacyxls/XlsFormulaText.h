#pragma once
// BIFF8 formula tokens (reverse Polish notation, as FORMULA, ARRAY and NAME
// records store them) turned into formula text in A1 notation with a
// leading "=": the token vocabulary, the stacks of partial texts, and the
// interface through which the codec asks the cells and the workbook for
// sheet names, defined names, external-sheet entries and the ARRAY or
// TABLE record of a cell.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rtl/UString.h"

namespace legacyxls {

// Token ids, the operand tokens in their reference class (0x20-0x3F); the
// value class adds 0x20, the array class 0x40.
namespace ptg {
inline constexpr uint8_t Exp = 0x01, Tbl = 0x02, Add = 0x03, Sub = 0x04, Mul = 0x05, Div = 0x06, Power = 0x07,
                         Concat = 0x08, Lt = 0x09, Le = 0x0A, Eq = 0x0B, Ge = 0x0C, Gt = 0x0D, Ne = 0x0E,
                         Isect = 0x0F, Union = 0x10, Range = 0x11, Uplus = 0x12, Uminus = 0x13, Percent = 0x14,
                         Paren = 0x15, MissArg = 0x16, Str = 0x17, Attr = 0x19, Err = 0x1C, Bool = 0x1D,
                         Int = 0x1E, Num = 0x1F;
inline constexpr uint8_t Array = 0x20, Func = 0x21, FuncVar = 0x22, Name = 0x23, Ref = 0x24, Area = 0x25,
                         MemArea = 0x26, MemErr = 0x27, MemNoMem = 0x28, MemFunc = 0x29, RefErr = 0x2A,
                         AreaErr = 0x2B, RefN = 0x2C, AreaN = 0x2D, MemAreaN = 0x2E, MemNoMemN = 0x2F,
                         NameX = 0x39, Ref3d = 0x3A, Area3d = 0x3B, RefErr3d = 0x3C, AreaErr3d = 0x3D;
// PtgAttr options.
inline constexpr uint8_t AttrChoose = 0x04, AttrSum = 0x10, AttrSpace = 0x40;
// The id with its operand class folded away: 0x20-0x3F for operand tokens,
// ids below 0x20 as they are.
constexpr uint8_t BaseId(uint8_t id) {
  return (id & 0x40) ? static_cast<uint8_t>((id & 0x3F) | 0x20) : static_cast<uint8_t>(id & 0x3F);
}
}  // namespace ptg

// Column words of references: the column in the low byte, bit 14 set when
// the column is relative, bit 15 when the row is.
inline constexpr uint16_t kColRelative = 0x4000;
inline constexpr uint16_t kRowRelative = 0x8000;

// What the formula codec reads of the cells and the workbook (the cell list
// implements it).
class TFormulaResolver {
 public:
  virtual ~TFormulaResolver() = default;
  // The body of the ARRAY (or TABLE) record attached to the formula at the
  // cell; raises the cell list's messages when there is none.
  virtual std::span<const uint8_t> ArrayFormula(int32_t Row, int32_t Col) const = 0;
  virtual std::span<const uint8_t> TableFormula(int32_t Row, int32_t Col) const = 0;
  // The prefix of a 3-D reference through an EXTERNSHEET entry: 'Sheet'!
  virtual plat::UString GetSheetName(int32_t ExternSheet) const = 0;
  // The text of a defined name (NameId 0-based); ExternSheet -1 for this
  // workbook's own names.
  virtual plat::UString GetName(int32_t ExternSheet, int32_t NameId) const = 0;
  // The sheet of that name, compared without case; false when none.
  virtual bool FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const = 0;
  // The EXTERNSHEET entry of the local sheets FirstSheet..LastSheet, made
  // when missing.
  virtual int32_t AddExternSheet(int32_t FirstSheet, int32_t LastSheet) = 0;
};

// A stack of texts; Peek and Pop on an empty stack raise "String Stack is
// empty".
class TStringStack {
 public:
  virtual ~TStringStack() = default;
  virtual void Push(plat::UString S);
  plat::UString Pop();
  const plat::UString& Peek() const;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  bool AtLeast(int32_t ACount) const { return Count() >= ACount; }

 private:
  std::vector<plat::UString> FList;
};

// The partial texts of a formula with the white space still to be placed:
// before the next token, before an opening and before a closing parenthesis.
// Push clears all three.
class TFormulaStack : public TStringStack {
 public:
  plat::UString FmSpaces;
  plat::UString FmPreSpaces;
  plat::UString FmPostSpaces;
  void Push(plat::UString S) override;
};

// Pending white space of the encoder: Count characters of a space
// attribute's Kind.
struct TWhiteSpace {
  uint8_t Count = 0;
  uint8_t Kind = 0;
};

class TWhiteSpaceStack {
 public:
  void Push(TWhiteSpace W) { FList.push_back(W); }
  TWhiteSpace Pop();
  TWhiteSpace Peek() const;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }

 private:
  std::vector<TWhiteSpace> FList;
};

// The text of the tokens at Data[Offset...], their 16-bit length in the two
// bytes before them; array constants and memory-area lists follow the
// tokens. Cells resolves sheets, names and array or table formulas (names
// and 3-D references fail without it). Raises on a token it cannot read.
plat::UString RPNToString(std::span<const uint8_t> Data, size_t Offset, const TFormulaResolver* Cells);

// A1 text of a cell: the column letters and the row number, each after "$"
// when absolute (bits 14 and 15 of ColWord clear).
plat::UString CellRefText(uint16_t Row, uint16_t ColWord);

}  // namespace legacyxls
