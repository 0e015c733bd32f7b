#pragma once
// Search and replace over the stored cells of the active sheet: the match
// rules both share (whole cell or part of its text, case, formulas as
// their text, numbers against date formats), the walk by rows or by
// columns, and the two searches: TSearch stops at the first match,
// TReplace rewrites every match through an optional handler.

#include <cstdint>

#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/RichString.h"

namespace dzv {

class IReplaceHandler;
class TDzvSpreadsheet;

class TSearchOrReplace : public TDudoZovObject {
 public:
  TSearchOrReplace(TDzvSpreadsheet& workbook, const TCellValue& value, bool caseInsensitive, bool searchInFormulas,
                   bool wholeCell);

  // Walks the range (null: the used part of the sheet) from the cell after
  // start (null: from the range's first cell) until a match stops it.
  void Walk(const TXlsCellRange& range, const TCellAddress& start, bool byColumns);

 protected:
  // One cell (1-based); true stops the walk.
  virtual bool TestCell(const TCellValue& cell, int32_t col, int32_t row);
  // The walk ended without being stopped.
  virtual void EndWalk() {}
  // A match (cell is the stored value); true stops the walk.
  virtual bool Act(const TCellValue& cell, bool partial, int32_t col, int32_t row) = 0;

  // A value as the comparisons see it: a date-time as its serial number in
  // the workbook's date system, a formula as its cached result.
  TCellValue Prepared(const TCellValue& value) const;
  bool ShowsDateOrTime(int32_t xf) const;

  TDzvSpreadsheet& Workbook;
  TCellValue Value;
  TCellValue PreparedValue;
  bool IsDateTime;
  plat::UString SearchText;      // the text searched for when it is a text, else empty
  plat::UString ValueText;       // the value as text
  plat::UString ValueTextUpper;  // and upper-cased
  bool CaseInsensitive;
  bool SearchInFormulas;
  bool WholeCell;
  int32_t CompareKind;  // locale-aware, ignoring case or not
};

class TSearch final : public TSearchOrReplace {
 public:
  using TSearchOrReplace::TSearchOrReplace;
  TCellAddress Found;  // null until a match

 protected:
  void EndWalk() override { Found = TCellAddress(); }
  bool Act(const TCellValue& cell, bool partial, int32_t col, int32_t row) override;
};

class TReplace final : public TSearchOrReplace {
 public:
  TReplace(TDzvSpreadsheet& workbook, const TCellValue& value, const TCellValue& replacement, IReplaceHandler* handler,
           bool caseInsensitive, bool searchInFormulas, bool wholeCell);
  int32_t Count = 0;

 protected:
  bool Act(const TCellValue& cell, bool partial, int32_t col, int32_t row) override;

 private:
  TCellValue replacement_;
  TRichString replacementText_;
  IReplaceHandler* handler_;
};

}  // namespace dzv
