#pragma once
// Formula tokens rewritten in place when rows or columns are inserted or
// deleted, when cells or a sheet are copied, and when a shared formula is
// expanded into a cell: one walk that knows the size of every token and
// moves the reference tokens; a reference that leaves the sheet or lay in
// deleted cells becomes its #REF! form of the same size.

#include <cstdint>
#include <span>

#include "legacyxls/XlsMessages.h"

namespace legacyxls {

// A token the walk cannot pass over or turn into its #REF! form.
class ETokenException : public EExcelException {
 public:
  explicit ETokenException(uint8_t aToken);
  uint8_t Token;
};

// Tokens Data[Start, End) for InsRowCount rows at InsRowPos and InsColCount
// columns at InsColPos (negative counts delete), on the sheet
// SheetInfo.InsSheet; then every row and column that RelativeOnly allows
// (only the relative ones when true) moves by RowOffset and ColOffset (a
// copy: counts 0, both sheet numbers -1).
void FixTokensInsert(std::span<uint8_t> Data, size_t Start, size_t End, bool RelativeOnly,
                     const TSheetInfo& SheetInfo, int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                     int32_t InsColCount, int32_t RowOffset, int32_t ColOffset);
// A sheet copy: references of SheetInfo.FormulaSheet to itself point at
// SheetInfo.InsSheet, and names local to it at the new sheet's same names.
void FixTokensSheetCopy(std::span<uint8_t> Data, size_t Start, size_t End, const TSheetInfo& SheetInfo);
// A shared formula's relative tokens made into those of the cell (Row, Col).
void FixTokensShared(std::span<uint8_t> Data, size_t Start, size_t End, int32_t Col, int32_t Row);

}  // namespace legacyxls
