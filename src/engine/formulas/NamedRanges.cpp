/*
 * Checks whether a text may name a range, translates built-in names between the engine's
 * one-character codes and their xlsx texts, and builds the records of names. A name becomes tokens
 * in one of two ways. With no formula text, its stored coordinates give a single absolute 3-D
 * reference or area. Otherwise its formula is parsed, with plain references bound to one sheet.
 * NamedRangeRanges turns those tokens back into 1-based ranges, so GetNamedRangeRanges, which asks
 * for tokens with indexBase 1, gives back the record's own coordinates.
 */
#include "engine/formulas/NamedRanges.h"

#include <array>

#include "engine/core/CellAddress.h"
#include "engine/core/KeywordIds.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv {
namespace {

// The characters no name may hold, among the first 256 code units.
constexpr std::array<bool, 256> kForbidden = [] {
  // Value-initialised, so every code unit not set below is allowed; code units from 256 up are
  // never looked up in this table.
  std::array<bool, 256> f{};
  for (int i = 0; i <= 45; ++i) f[i] = true;
  for (int i : {47, 58, 59, 60, 61, 62, 64, 91, 93, 123, 125, 126}) f[i] = true;
  for (int i = 127; i <= 160; ++i) f[i] = true;
  for (int i : {162, 163, 165, 166, 169, 171, 172, 173, 174, 187}) f[i] = true;
  return f;
}();

// One past the highest built-in code: one-character texts with a code from 0 to 13 are built-in
// names.
constexpr int32_t kBuiltInCount = 14;

}  // namespace

bool IsValidNamedRangeName(plat::UStringView text, bool& isBuiltIn) {
  isBuiltIn = false;
  if (text.empty() || text.size() > 254) return false;
  // Tested before the forbidden characters, which include every code below 14; without this order
  // no built-in code would pass.
  if (text.size() == 1 && text[0] < kBuiltInCount) {
    isBuiltIn = true;
    return true;
  }
  // Only code units below 256 are looked up, so any higher one passes this loop.
  for (char16_t c : text)
    if (c < 256 && kForbidden[c]) return false;
  // The first code unit must be at least 'A', which turns away digits and everything below them,
  // and must not be U+061F.
  if (text[0] < u'A' || text[0] == u'\u061F') return false;
  return !IsReservedNameText(text);
}

plat::UString BuiltInNameToXlsx(const plat::UString& text) {
  // Only a one-character text under 14 is a built-in code; every other text, including a longer
  // one starting with such a code, is returned as it is.
  if (text.size() == 1 && text[0] < kBuiltInCount) return BuiltInNameText(text[0]);
  return text;
}

plat::UString XlsxToBuiltInName(const plat::UString& text, bool& isBuiltIn) {
  // BuiltInNameKeyword gives the code plus one, so 0 means no built-in name: a keyword of 7 gives
  // the one-character text of code 6.
  const int32_t id = BuiltInNameKeyword(text);
  isBuiltIn = id > 0;
  return isBuiltIn ? plat::UString(1, static_cast<char16_t>(id - 1)) : text;
}

TXlsNamedRange TXlsNamedRange::Create(plat::UString name, int32_t scopeSheet, int32_t rangeSheet, int32_t top,
                                      int32_t left, int32_t bottom, int32_t right, int32_t options) {
  TXlsNamedRange r;
  r.Name = std::move(name);
  r.ScopeSheet = scopeSheet;
  r.RangeSheet = rangeSheet;
  r.Options = options;
  r.Top = top;
  r.Left = left;
  r.Bottom = bottom;
  r.Right = right;
  return r;
}

TXlsNamedRange TXlsNamedRange::CreateWithFormula(plat::UString name, int32_t scopeSheet, int32_t rangeSheet,
                                                 plat::UString formula, int32_t options) {
  // The range stays 0,0,0,0, since GetNamedRangeTokens ignores the coordinates whenever
  // FormulaText is not empty.
  TXlsNamedRange r = Create(std::move(name), scopeSheet, rangeSheet, 0, 0, 0, 0, options);
  r.FormulaText = std::move(formula);
  return r;
}

// Each coordinate goes down by one, so Top 1 becomes 0; a record with zero coordinates gets -1 in
// each.
TXlsNamedRange TXlsNamedRange::ZeroBased() const {
  TXlsNamedRange r = *this;
  --r.Top;
  --r.Left;
  --r.Bottom;
  --r.Right;
  return r;
}

bool TXlsNamedRange::IsEmpty() const {
  // Sheets, formula text and comment are not looked at, so a record with only these set still
  // counts as empty.
  return Name.empty() && Options == 0 && Top == 0 && Left == 0 && Bottom == 0 && Right == 0;
}

std::unique_ptr<TParsedTokenList> GetNamedRangeTokens(const TXlsNamedRange& name, IFormulaWorkbook& workbook,
                                                      int32_t indexBase) {
  // A RangeSheet of 0 or below binds the name to sheet 1.
  const int32_t sheet = name.RangeSheet > 0 ? name.RangeSheet : 1;
  if (name.FormulaText.empty()) {
    const int32_t externSheet = workbook.GetExternSheetForSheet(sheet);
    // With indexBase 1, a record with Top 3 and Left 2 gives row 2 and column 1 in the token;
    // indexBase 0 keeps the coordinates as stored.
    const int32_t top = name.Top - indexBase, left = name.Left - indexBase;
    const int32_t bottom = name.Bottom - indexBase, right = name.Right - indexBase;
    std::vector<TTokenPtr> tokens;
    // A range of one cell becomes a 3-D cell reference, and any larger one a 3-D area.
    if (top == bottom && left == right)
      tokens.push_back(MakeToken<TRef3dToken>(0x3A, externSheet, top, left, true, true));
    else
      tokens.push_back(MakeToken<TArea3dToken>(0x3B, externSheet, top, left, bottom, right, true, true, true, true));
    return std::make_unique<TParsedTokenList>(std::move(tokens));
  }
  // A text of only blanks gives an empty list without running the parser.
  if (plat::Trim(name.FormulaText).empty()) return std::make_unique<TParsedTokenList>();
  TFormulaConvertTextToInternal parser(&workbook, name.FormulaText, sheet, 1, true);
  // Binding to the sheet's name makes references without a sheet part resolve to that sheet.
  parser.SheetBound = true;
  parser.BoundSheet = workbook.GetSheetName(sheet);
  parser.RelativeForms = true;
  parser.Parse();
  return parser.TakeParsedTokens();
}

std::vector<TXlsCellRange> GetNamedRangeRanges(const TXlsNamedRange& name, IFormulaWorkbook& workbook) {
  // The pair of indexBase 1 here and the +1 in NamedRangeRanges gives back the record's own
  // 1-based coordinates for a name without a formula.
  return NamedRangeRanges(*GetNamedRangeTokens(name, workbook, 1));
}

std::vector<TXlsCellRange> NamedRangeRanges(const TParsedTokenList& tokens) {
  std::vector<TXlsCellRange> ranges;
  // Tokens other than 3-D references and areas add no range, so operators or constants in a
  // formula are passed over.
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TBaseParsedToken* t = tokens.GetToken(i);
    if (const auto* area = dynamic_cast<const TArea3dToken*>(t)) {
      if (!area->IsRefError())
        ranges.push_back(TXlsCellRange::Create(area->FirstRow + 1, area->FirstCol + 1, area->LastRow + 1,
                                               area->LastCol + 1));
    } else if (const auto* ref = dynamic_cast<const TRef3dToken*>(t)) {
      if (!ref->IsRefError())
        ranges.push_back(TXlsCellRange::Create(ref->Row + 1, ref->Col + 1, ref->Row + 1, ref->Col + 1));
    }
  }
  return ranges;
}

}  // namespace dzv
