#pragma once
// Defined names as texts: which texts are valid names, the two forms of
// Excel's built-in names (a one-character code in the engine and BIFF8,
// "_xlnm." texts in xlsx), and the record in which the workbook API hands a
// name out and takes it in.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaWorkbook;
class TParsedTokenList;

// 1 to 254 characters, none forbidden, not starting below 'A', not a cell
// reference, R, C, TRUE or FALSE. A one-character text of code 0..13 is a
// valid built-in name.
bool IsValidNamedRangeName(plat::UStringView text, bool& isBuiltIn);
// "\x06" gives "_xlnm.Print_Area"; any other text is returned unchanged.
plat::UString BuiltInNameToXlsx(const plat::UString& text);
// "_xlnm.Print_Area" gives "\x06"; any other text unchanged, isBuiltIn false.
plat::UString XlsxToBuiltInName(const plat::UString& text, bool& isBuiltIn);

struct TXlsNamedRange {
  static constexpr int32_t kOptionBuiltIn = 0x20;    // bit 5
  static constexpr int32_t kOptionProcedure = 0x08;  // bit 3

  plat::UString Name;
  int32_t RangeSheet = 0;  // the sheet the range lies on (binds plain references); 0 none
  int32_t ScopeSheet = 0;  // the sheet the name belongs to; 0 the workbook
  int32_t Options = 0;
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;  // 1-based
  plat::UString FormulaText;
  plat::UString Comment;

  static TXlsNamedRange Create(plat::UString name, int32_t scopeSheet, int32_t rangeSheet, int32_t top, int32_t left,
                               int32_t bottom, int32_t right, int32_t options);
  static TXlsNamedRange CreateWithFormula(plat::UString name, int32_t scopeSheet, int32_t rangeSheet,
                                          plat::UString formula, int32_t options = 0);
  // The same name with a 0-based range.
  TXlsNamedRange ZeroBased() const;
  // No name, no options and no range: what a failed lookup gives.
  bool IsEmpty() const;
  bool IsNotEmpty() const { return !IsEmpty(); }
  bool IsBuiltIn() const { return (Options & kOptionBuiltIn) != 0; }
  bool IsProcedure() const { return (Options & kOptionProcedure) != 0; }
  friend bool operator==(const TXlsNamedRange&, const TXlsNamedRange&) = default;
};

// The tokens of a name: without a formula text one absolute 3-D reference
// (or area) to the range on the binding sheet, its coordinates reduced by
// indexBase; a blank text gives no tokens; otherwise the text parsed as a
// reference on the binding sheet (the first when none), in relative forms.
std::unique_ptr<TParsedTokenList> GetNamedRangeTokens(const TXlsNamedRange& name, IFormulaWorkbook& workbook,
                                                      int32_t indexBase);
// The ranges of GetNamedRangeTokens (1-based records).
std::vector<TXlsCellRange> GetNamedRangeRanges(const TXlsNamedRange& name, IFormulaWorkbook& workbook);

// The 1-based cell ranges of the 3-D references and areas of a name's
// formula that are no reference errors, in token order.
std::vector<TXlsCellRange> NamedRangeRanges(const TParsedTokenList& tokens);

}  // namespace dzv
