#pragma once
// References in formulas: the base of every reference token, the reference
// to one cell, and the token that points a cell of a shared or array
// formula at its master cell.

#include <cstdint>

#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/ParsedToken.h"

namespace dzv {

class TBaseRefToken : public TBaseParsedToken {
 public:
  explicit TBaseRefToken(int32_t id) : TBaseParsedToken(0), Id(static_cast<uint8_t>(id)) {}
  // The identifier with its class (0x24 tRef, 0x44, 0x64 ...): the byte the
  // token is read from and written as. One byte, so that it fills the base's
  // last bytes and a reference takes 24 bytes, an area 32.
  uint8_t Id;

  int32_t GetId() const override { return Id; }
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache*) override;
  bool SameToken(const TBaseParsedToken* other) const override;

  // The "N" variants hold their references relative to the formula's cell.
  virtual bool IsNToken() const { return false; }
  // The row to use: absolute rows as they are, others moved by the offset.
  virtual int64_t OffsetRow(int32_t row, bool absolute, int32_t cellRow, int32_t rowOffset) const;
  virtual int64_t OffsetCol(int32_t col, bool absolute, int32_t cellCol, int32_t colOffset) const;
  // Only the "N" variants move; the base raises the internal error.
  virtual TTokenPtr CreateOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) const;
  virtual void OffsetInPlace(int32_t, int32_t, int32_t) {}
  // Turns the token into its #REF! form.
  virtual void MakeRefError() = 0;

  bool IsRefError() const;
  // One coordinate moved by delta, for the insert and delete adjusters: a
  // coordinate in a deleted band, or one moved below 0 or past maximum,
  // turns the token into its #REF! form and stays as it is.
  void MoveBy(int32_t& coordinate, int32_t bandStart, bool deleting, int32_t maximum, int32_t delta);
  int64_t RowInContext(int32_t row, bool absolute, const TWorkbookInfo& info) const;
  int64_t ColInContext(int32_t col, bool absolute, const TWorkbookInfo& info) const;
};

class TRefToken : public TBaseRefToken {
 public:
  TRefToken(int32_t id, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute)
      : TBaseRefToken(id), RowAbsolute(rowAbsolute), ColAbsolute(colAbsolute), Row(row), Col(col) {}
  // The flags first: they share the bytes before the coordinates with Id.
  bool RowAbsolute;
  bool ColAbsolute;
  int32_t Row;  // 0-based
  int32_t Col;  // 0-based

  TTokenPtr CreateCopy() const override { return MakeToken<TRefToken>(Id, Row, Col, RowAbsolute, ColAbsolute); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  bool SameToken(const TBaseParsedToken* other) const override;
  void MakeRefError() override;
  int64_t GetRowFor(int32_t cellRow) const { return OffsetRow(Row, RowAbsolute, cellRow, 0); }
  int64_t GetColFor(int32_t cellCol) const { return OffsetCol(Col, ColAbsolute, cellCol, 0); }

 protected:
  // The 0-based cell in the context, or false when it lies outside the sheet.
  bool CellInContext(const TWorkbookInfo& info, int32_t& row, int32_t& col) const;
};

// tExp: the master cell of the shared or array formula of this cell.
class TExp_Token : public TIgnoreInCalcToken {
 public:
  TExp_Token(int32_t row, int32_t col) : Row(row), Col(col) {}
  int32_t Row;
  int32_t Col;
  int32_t GetId() const override { return 0x01; }
  TTokenPtr CreateCopy() const override { return MakeToken<TExp_Token>(Row, Col); }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// Format kinds of the wrapping operations: the 16,384 rows of old files, the
// 65,536 rows and 256 columns of BIFF8, the limits of the current format.
enum : int32_t { FormatKindOld = 0, FormatKindBiff8 = 1, FormatKindCurrent = 2 };
int32_t MaxRowForKind(int32_t kind);
int32_t MaxColForKind(int32_t kind);
// Into 0..max, by adding or subtracting max + 1 as often as needed.
int32_t WrapRow(int64_t row, int32_t kind);
int32_t WrapCol(int64_t col, int32_t kind);
// Into -(n div 2)..(n div 2) - 1 with n = max + 1; absolute values stay.
int32_t WrapSigned(int64_t value, int32_t max);
int32_t WrapRelativeRow(int64_t offset, bool absolute, int32_t kind);
int32_t WrapRelativeCol(int64_t offset, bool absolute, int32_t kind);

// 1 <= sheet <= the workbook's sheets; row and column 0-based within the
// current format.
bool IsValidCellRef(const TWorkbookInfo& info, int32_t sheet, int64_t row, int64_t col);

}  // namespace dzv
