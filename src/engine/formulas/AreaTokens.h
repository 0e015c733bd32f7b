#pragma once
// The rest of the reference family: areas, references to other sheets and
// workbooks (3-D), and the relative "N" variants of shared formulas, names,
// conditional formats and data validation, whose relative parts are
// offsets from the cell that uses the formula.

#include <cstdint>

#include "engine/formulas/RefTokens.h"

namespace dzv {

class TAreaToken : public TBaseRefToken {
 public:
  TAreaToken(int32_t id, int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, bool firstRowAbsolute,
             bool firstColAbsolute, bool lastRowAbsolute, bool lastColAbsolute)
      : TBaseRefToken(id), FirstRowAbsolute(firstRowAbsolute), FirstColAbsolute(firstColAbsolute),
        LastRowAbsolute(lastRowAbsolute), LastColAbsolute(lastColAbsolute), FirstRow(firstRow), FirstCol(firstCol),
        LastRow(lastRow), LastCol(lastCol) {}
  // The flags first: bits of the one byte between Id and the coordinates.
  bool FirstRowAbsolute : 1, FirstColAbsolute : 1, LastRowAbsolute : 1, LastColAbsolute : 1;
  // 0-based positions, or signed offsets in the N variants.
  int32_t FirstRow, FirstCol, LastRow, LastCol;

  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  bool SameToken(const TBaseParsedToken* other) const override;
  // tArea 0x25 becomes tAreaErr 0x2B, the class kept.
  void MakeRefError() override;
  // The coordinates as seen from a cell, without a context offset.
  int64_t GetFirstRow(int32_t cellRow) const { return OffsetRow(FirstRow, FirstRowAbsolute, cellRow, 0); }
  int64_t GetFirstCol(int32_t cellCol) const { return OffsetCol(FirstCol, FirstColAbsolute, cellCol, 0); }
  int64_t GetLastRow(int32_t cellRow) const { return OffsetRow(LastRow, LastRowAbsolute, cellRow, 0); }
  int64_t GetLastCol(int32_t cellCol) const { return OffsetCol(LastCol, LastColAbsolute, cellCol, 0); }

 protected:
  // The 0-based corners in the context, or false outside the sheet.
  bool CornersInContext(const TWorkbookInfo& info, int32_t& r1, int32_t& c1, int32_t& r2, int32_t& c2) const;
};

// The relative parts of N tokens: offset + cell + context offset, wrapped
// into the rows (columns) of the current format.
int64_t NTokenOffset(int32_t stored, bool absolute, int32_t cellPosition, int32_t contextOffset, bool isRow);

// A reference class in its N form.
template <typename Base>
class TRelativeForm : public Base {
 public:
  using Base::Base;
  bool IsNToken() const override { return true; }
  int64_t OffsetRow(int32_t row, bool absolute, int32_t cellRow, int32_t rowOffset) const override {
    return NTokenOffset(row, absolute, cellRow, rowOffset, true);
  }
  int64_t OffsetCol(int32_t col, bool absolute, int32_t cellCol, int32_t colOffset) const override {
    return NTokenOffset(col, absolute, cellCol, colOffset, false);
  }
};

// Format modes of the N constructors (the FormatKind values): relative
// offsets are wrapped into the signed range of the mode.
class TRefNToken final : public TRelativeForm<TRefToken> {
 public:
  TRefNToken(int32_t id, int32_t mode, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  TTokenPtr CreateCopy() const override;
  // Rebuilt with the limits of the current format.
  TTokenPtr Clone() const override;
  // A tRef (identifier - 8) with each relative part set to offset + delta,
  // wrapped into the rows and columns of the mode.
  TTokenPtr CreateOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) const override;
  void OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) override;
  // tRefN 0x2C becomes tRefErr 0x2A.
  void MakeRefError() override;
};

class TAreaNToken final : public TRelativeForm<TAreaToken> {
 public:
  TAreaNToken(int32_t id, int32_t mode, int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
              bool firstRowAbsolute, bool firstColAbsolute, bool lastRowAbsolute, bool lastColAbsolute);
  TTokenPtr CreateCopy() const override;
  TTokenPtr Clone() const override;
  TTokenPtr CreateOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) const override;
  void OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) override;
  // tAreaN 0x2D becomes tAreaErr 0x2B.
  void MakeRefError() override;
};

// A cell on other sheets or in another workbook, through an entry of the
// workbook's external-sheet table. Relative parts take no context offset
// when the reference leaves the sheet being evaluated.
class TRef3dToken : public TRefToken {
 public:
  TRef3dToken(int32_t id, int32_t externSheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute)
      : TRefToken(id, row, col, rowAbsolute, colAbsolute), ExternSheet(externSheet) {}
  int32_t ExternSheet;
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t externSheet) override { ExternSheet = externSheet; }
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  bool SameToken(const TBaseParsedToken* other) const override;
  // tRef3d 0x3A becomes tRefErr3d 0x3C.
  void MakeRefError() override;
};

class TArea3dToken : public TAreaToken {
 public:
  TArea3dToken(int32_t id, int32_t externSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
               bool firstRowAbsolute, bool firstColAbsolute, bool lastRowAbsolute, bool lastColAbsolute)
      : TAreaToken(id, firstRow, firstCol, lastRow, lastCol, firstRowAbsolute, firstColAbsolute, lastRowAbsolute,
                   lastColAbsolute),
        ExternSheet(externSheet) {}
  int32_t ExternSheet;
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t externSheet) override { ExternSheet = externSheet; }
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  bool SameToken(const TBaseParsedToken* other) const override;
  // tArea3d 0x3B becomes tAreaErr3d 0x3D.
  void MakeRefError() override;
};

class TRef3dNToken final : public TRelativeForm<TRef3dToken> {
 public:
  TRef3dNToken(int32_t id, int32_t mode, int32_t externSheet, int32_t row, int32_t col, bool rowAbsolute,
               bool colAbsolute);
  TTokenPtr CreateCopy() const override;
  TTokenPtr Clone() const override;
  void OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) override;
};

class TArea3dNToken final : public TRelativeForm<TArea3dToken> {
 public:
  TArea3dNToken(int32_t id, int32_t mode, int32_t externSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                int32_t lastCol, bool firstRowAbsolute, bool firstColAbsolute, bool lastRowAbsolute,
                bool lastColAbsolute);
  TTokenPtr CreateCopy() const override;
  TTokenPtr Clone() const override;
  void OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) override;
};

}  // namespace dzv
