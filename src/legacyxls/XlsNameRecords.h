#pragma once
// Defined names (NAME records of the workbook globals): a name text and a
// formula, global or local to one sheet. Built from the API's named range,
// with its references made absolute 3-D references to the name's sheet; the
// bounds of a name that stands for one range read and set; references and
// sheet numbers kept right as rows, columns and sheets change.

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

class TFormulaResolver;

class TNameRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0018;
  using TBaseRecord::TBaseRecord;
  // A NAME record for Range: SheetName is the name of its sheet
  // (NameSheetIndex, or sheet 0 for a global name), CellList resolves the
  // sheets of its formula. An empty formula gives a name without tokens.
  // The parser's messages pass through.
  static std::unique_ptr<TNameRecord> CreateFromData(const TXlsNamedRange& Range, plat::UStringView SheetName,
                                                     TFormulaResolver* CellList);

  // The characters as stored (a built-in name answers its one-character
  // code).
  plat::UString Name() const;
  // The sheet of a local name (0-based), -1 for a global name.
  int32_t RangeSheet() const { return static_cast<int32_t>(Word(8)) - 1; }
  uint16_t FormulaLength() const { return Word(4); }
  // Where the tokens start: 14 + 1 + the name's character bytes.
  size_t TokensStart() const;

  // "Error in Worksheet name" for a token the walk refuses.
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeInsertSheets(int32_t FirstSheet, int32_t SheetCount);
  // The references of the copied sheet point at the new one, and the name
  // becomes local to it.
  TNameRecord* ArrangeCopySheet(const TSheetInfo& SheetInfo);

  // The sheet of a formula that starts with a 3-D reference, else -1.
  int32_t RefersToSheet(const TGetSheet& GetSheet) const;
  // Bounds of the first token (PtgArea3d or PtgRef3d); -1 otherwise.
  int32_t GetR1() const { return Bound(0); }
  int32_t GetR2() const { return Bound(1); }
  int32_t GetC1() const { return Bound(2); }
  int32_t GetC2() const { return Bound(3); }
  // A PtgRef3d is widened into a PtgArea3d first; other tokens are left.
  void SetR1(int32_t v) { SetBound(0, v); }
  void SetR2(int32_t v) { SetBound(1, v); }
  void SetC1(int32_t v) { SetBound(2, v); }
  void SetC2(int32_t v) { SetBound(3, v); }
  LEGACYXLS_RECREATE(TNameRecord)

 private:
  // 0 first row, 1 last row, 2 first column, 3 last column.
  int32_t Bound(int which) const;
  void SetBound(int which, int32_t v);
  uint8_t FirstToken() const;
  size_t TokensEnd() const;
};

// The workbook's NAME records; the formula fix-ups read names through it.
class TNameRecordList : public TTypedRecordList<TNameRecord>, public TFormulaNames {
 public:
  int32_t Count() const override { return TTypedRecordList<TNameRecord>::Count(); }
  int32_t NameSheet(int32_t Index) const override { return Items(Index)->RangeSheet(); }
  plat::UString NameText(int32_t Index) const override { return Items(Index)->Name(); }
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeInsertSheets(int32_t FirstSheet, int32_t SheetCount);
  // The names of the deleted sheets go; every other name's sheet moves.
  void DeleteSheets(int32_t SheetIndex, int32_t SheetCount);
  // The names of sheet CopyFrom (and the workbook names whose reference
  // starts on it) are copied for each new sheet; then every name that was
  // there before moves with the inserted sheets.
  void InsertSheets(int32_t CopyFrom, int32_t BeforeSheet, int32_t SheetCount, const TSheetInfo& SheetInfo);
};

}  // namespace legacyxls
