#pragma once
// Rewriting the references of a formula when cells, rows or columns are
// inserted, deleted, copied or moved, or whole sheets are copied, so that it
// still designates the same cells.

#include <cstdint>

#include "engine/core/CellRange.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

class TBaseParsedToken;
class TBaseRefToken;
class TAreaToken;
class TNameToken;
class TNameXToken;
class TParsedTokenList;
class TRefToken;
class TStructRefToken;
class TTableCellToken;
class TExp_Token;
struct TFormulaBounds;

// The walk over a list; each kind of token goes to its operation.
class TInsertOrMovetokens {
 public:
  virtual ~TInsertOrMovetokens() = default;
  // onChangedSheet: the formula's own sheet is the one whose cells change.
  void Run(TParsedTokenList& tokens, bool onChangedSheet);

 protected:
  TInsertOrMovetokens(const TXlsCellRange& cellRange, int32_t formulaRow, int32_t formulaCol, TFormulaBounds* bounds,
                      const TSheetInfo& sheetInfo)
      : CellRange(cellRange), FormulaRow(formulaRow), FormulaCol(formulaCol), Bounds(bounds), SheetInfo(sheetInfo) {}

  // Answers whether the 3-D reference lands on the changed sheet.
  virtual bool ArrangeExternSheet(TBaseParsedToken& token) = 0;
  virtual void ArrangeName(TNameToken& token) = 0;
  virtual void ArrangeNameX(TNameXToken& token) = 0;
  virtual void ArrangeStructRef(TStructRefToken& token) = 0;
  virtual void ArrangeRef(TRefToken& token, bool onChangedSheet) = 0;
  virtual void ArrangeArea(TAreaToken& token, bool onChangedSheet) = 0;
  virtual void ArrangeTable(TTableCellToken& token, bool onChangedSheet) = 0;
  virtual void ArrangeExp(TExp_Token& token, bool onChangedSheet) = 0;
  virtual void ArrangeFutureFunction(const plat::UString& xlfnName);
  void ArrangeMemArea(TParsedTokenList& tokens);

  // The position a coordinate designates: N-relative ones from the formula's cell.
  int64_t Position(const TBaseRefToken& token, int32_t value, bool absolute, bool isRow) const;
  bool IsNRelative(const TBaseRefToken& token, bool absolute) const;
  // The shift rule for one coordinate; bandStart < 0 skips the deletion test.
  void Shift(TBaseRefToken& token, int32_t& value, bool absolute, bool isRow, bool formulaMoves, bool refMoves,
             int32_t shift, int32_t bandStart);
  void AddToBounds(const TBaseRefToken& token, int32_t value, bool absolute, bool isRow);
  void AddAreaToBounds(const TAreaToken& token);

  TXlsCellRange CellRange;
  int32_t FormulaRow, FormulaCol;
  // The formula's own cell is on the changed sheet, so it may move too.
  bool FormulaOnChangedSheet = true;
  TFormulaBounds* Bounds;
  TSheetInfo SheetInfo;
};

class TInsertTokens final : public TInsertOrMovetokens {
 public:
  TInsertTokens(const TXlsCellRange& cellRange, int32_t formulaRow, int32_t formulaCol, TFormulaBounds* bounds,
                const TSheetInfo& sheetInfo)
      : TInsertOrMovetokens(cellRange, formulaRow, formulaCol, bounds, sheetInfo) {}
  int32_t RowMult = 0, ColMult = 0;
  int32_t CopyRowOffset = 0, CopyColOffset = 0;
  bool KeepAbsolute = false;
  bool SheetCopyMode = false;

 protected:
  bool ArrangeExternSheet(TBaseParsedToken& token) override;
  void ArrangeName(TNameToken& token) override;
  void ArrangeNameX(TNameXToken& token) override;
  void ArrangeStructRef(TStructRefToken& token) override;
  void ArrangeRef(TRefToken& token, bool onChangedSheet) override;
  void ArrangeArea(TAreaToken& token, bool onChangedSheet) override;
  void ArrangeTable(TTableCellToken& token, bool onChangedSheet) override;
  void ArrangeExp(TExp_Token& token, bool onChangedSheet) override;
  void ArrangeFutureFunction(const plat::UString& xlfnName) override;

 private:
  int32_t RowShift() const { return CellRange.RowCount() * RowMult; }
  int32_t ColShift() const { return CellRange.ColCount() * ColMult; }
  // The formula's cell lies where rows (columns) move.
  bool FormulaMoves(bool isRow) const;
  void ArrangeDeleted(TAreaToken& token, bool isRow);
  // Copy offsets of one corner.
  void CopyCorner(TBaseRefToken& token, int32_t& row, bool rowAbsolute, int32_t& col, bool colAbsolute);
  void ArrangeMaster(int32_t& row, int32_t& col, bool onChangedSheet);
};

class TMoveTokens final : public TInsertOrMovetokens {
 public:
  TMoveTokens(const TXlsCellRange& cellRange, int32_t newRow, int32_t newCol, int32_t formulaRow, int32_t formulaCol,
              TFormulaBounds* bounds, const TSheetInfo& sheetInfo)
      : TInsertOrMovetokens(cellRange, formulaRow, formulaCol, bounds, sheetInfo), NewRow(newRow), NewCol(newCol) {}
  int32_t NewRow, NewCol;

 protected:
  bool ArrangeExternSheet(TBaseParsedToken& token) override;
  void ArrangeName(TNameToken&) override {}
  void ArrangeNameX(TNameXToken&) override {}
  void ArrangeStructRef(TStructRefToken&) override {}
  void ArrangeRef(TRefToken& token, bool onChangedSheet) override;
  void ArrangeArea(TAreaToken& token, bool onChangedSheet) override;
  void ArrangeTable(TTableCellToken& token, bool onChangedSheet) override;
  void ArrangeExp(TExp_Token& token, bool onChangedSheet) override;

 private:
  TXlsCellRange Dest() const;
  void ArrangeMaster(int32_t& row, int32_t& col, bool onChangedSheet);
  void MoveCoords(TBaseRefToken& token, int32_t* values[], const bool absolute[], const bool isRow[], int32_t count,
                  bool refInside);
};

}  // namespace dzv
