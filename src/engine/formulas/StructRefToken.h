#pragma once
// Structured references: Sales[Amount], Sales[[#Headers],[Region]:[Amount]],
// Sales[@Amount] and [@Amount] inside the table. The token keeps the table
// name and the resolved specifier, and turns them into a cell area of the
// table when evaluated.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/formulas/ParsedToken.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ITableDefinition;
struct TXlsCellRange;
struct TPendingStructRef;

// The specifier as resolved against the table.
struct TStructRefArgs {
  int32_t FirstColumn = -1;  // column ids; -1 until known
  int32_t LastColumn = -1;
  // TStructRefItem bits: 1 #All, 2 #Headers, 4 #Data, 8 #Totals, 16 #This Row.
  uint8_t Specials = 0;
  plat::UString FirstColumnName;  // as written
  plat::UString LastColumnName;   // set only for a column range
  bool SpaceAfterComma = false;   // "[a], [b]"
  bool SpaceInside = false;       // "[ [a] ]"
  friend bool operator==(const TStructRefArgs&, const TStructRefArgs&) = default;
};

class TStructRefToken final : public TBaseParsedToken {
 public:
  // Without loading, the table is looked up now (core error 15 when the
  // formula's own workbook lacks it) and the specifier parsed against it
  // (core errors 14, 18 and 199); position is where the reference starts in
  // the formula text. While loading the specifier is read without a table
  // (column names as written, ids unknown) until ResolvePending.
  TStructRefToken(IFormulaWorkbook* workbook, bool loading, int32_t position, const plat::UString& formulaText,
                  const plat::UString& specifier, plat::UString tableName, int32_t externSheet);
  // A token with given arguments; with a workbook the column ids are looked
  // up again by name in its table.
  static TTokenPtr CreateFromArgs(IFormulaWorkbook* workbook, const TStructRefArgs& args, plat::UString tableName,
                                  int32_t externSheet);

  // -1 for the formula's own workbook.
  int32_t ExternSheet = -1;
  plat::UString TableName;
  // Column ids found while evaluating are kept.
  mutable TStructRefArgs Args;

  TTokenPtr CreateCopy() const override;
  // BIFF8 has no structured references: a save writes SaveImage, the area
  // the reference stood for when the save began, or #REF! without one.
  int32_t GetId() const override { return 0x1C; }
  TTokenKind TokenKind() const override { return TTokenKind::StructRef; }
  int32_t GetBaseId() const override { return -1; }
  int32_t GetIdForWrite() const override { return -1; }
  int32_t GetExternSheet() const override { return ExternSheet; }
  // The area's value through the aggregate.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The area as a reference of two addresses.
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  // Renames the table when its name equals oldName ignoring case.
  void RenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  bool SameToken(const TBaseParsedToken* other) const override;

  // The area the reference stands for in a formula of workbook at the
  // 0-based row: the 1-based sheet of its table and the 0-based area; false
  // when it stands for none (a missing table or column, a row outside it,
  // a table of another workbook).
  bool ResolveInWorkbook(IFormulaWorkbook* workbook, int32_t row, int32_t& sheet, TXlsCellRange& area) const;
  // The BIFF8 token a save writes in place of the reference, set by the
  // workbook for the time of a save; empty: the error #REF!.
  mutable plat::TBytes SaveImage;
  // The base id of what a save writes: SaveImage's, or 0x1C (an error).
  int32_t SaveImageBaseId() const { return SaveImage.empty() ? 0x1C : SaveImage[0] & 0x3F; }

  // Finishes a reference made while loading, once every table is known; a
  // reference without a table name takes the table at its cell.
  void ResolvePending(IFormulaWorkbook* workbook, const TPendingStructRef& pending);
  // Table[specifier], the long form writing "#This Row" for "@". With a
  // workbook the column names come from the table ("#REF!" for a column
  // that no longer exists).
  plat::UString GetText(bool longForm, IFormulaWorkbook* workbook) const;

  // Parses a specifier against a table (null: columns are not checked).
  static TStructRefArgs ParseSpecifier(const plat::UString& specifier, const ITableDefinition* table,
                                       IFormulaWorkbook* workbook, int32_t sheet, const plat::UString& tableName,
                                       const plat::UString& formulaText, int32_t position);

 private:
  TStructRefToken() : TBaseParsedToken(0) {}
  // The area of the reference in the context: its workbook and sheet and the
  // 0-based rows and columns; 255 or an error code.
  int32_t ResolveArea(TWorkbookInfo& info, IFormulaWorkbook*& workbook, int32_t& sheet, int32_t& top, int32_t& left,
                      int32_t& bottom, int32_t& right) const;
  int32_t ResolveAt(IFormulaWorkbook* own, int64_t row, IFormulaWorkbook*& workbook, int32_t& sheet, int32_t& top,
                    int32_t& left, int32_t& bottom, int32_t& right) const;
};

// A structured reference met while a file loads, resolved when all tables
// are known.
struct TCorePendingStructRef {};
struct TPendingStructRef : TCorePendingStructRef {
  TStructRefToken* Token = nullptr;
  int32_t Sheet = 0;    // 1-based sheet of the formula
  int32_t BaseRow = 0;  // 0-based cell of the formula
  int32_t BaseCol = 0;
  plat::UString Specifier;
};
using TPendingStructRefList = std::vector<TPendingStructRef>;

}  // namespace dzv
