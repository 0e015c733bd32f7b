/*
 * Turns a reference text into a reference value and evaluates INDIRECT on it. ReferenceFromText
 * trims the text and tries, in order, a cell or range address in the chosen style relative to the
 * formula's cell, then a defined name, then a table's structured reference, and finally checks
 * that every resulting address is valid. The token reads its optional style argument before the
 * text argument, then either returns the reference (EvaluateRef) or aggregates its cells
 * (Evaluate), switching to a cloned workbook context when the reference lies in another workbook.
 * A plat::Exception raised while resolving becomes #REF!.
 */
#include "engine/formulas/IndirectToken.h"

#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefOperatorTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

using plat::UString;

// The area of a defined name: [Book]Sheet!Name, Sheet!Name or Name (the
// formula's sheet first, then the workbook).
TFormulaValue NameReference(const UString& text, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  UString book, rest = text;
  // A leading FormulaTokenChar(19) opens a workbook part that ends at the first
  // FormulaTokenChar(20); without the closing char the text is #REF!. What follows is parsed as
  // Sheet!Name or Name.
  if (!text.empty() && text[0] == FormulaTokenChar(19)) {
    const size_t close = text.find(FormulaTokenChar(20));
    if (close == UString::npos) return Error(ErrRef);
    book = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  }
  IFormulaWorkbook* wb = info.Xls();
  // A book that is not linked, or is not an IFormulaWorkbook, leaves wb null and gives #REF!.
  if (!book.empty()) wb = dynamic_cast<IFormulaWorkbook*>(wb->GetLinkedFile(book));
  if (!wb) return Error(ErrRef);
  int32_t sheet = 0;
  UString name = rest;
  // The last separator splits sheet from name, so a sheet part holding that char stays whole.
  const size_t bang = rest.rfind(FormulaTokenChar(18));
  if (bang != UString::npos) {
    UString sheetPart = UnquoteSheetText(rest.substr(0, bang)), innerBook;
    SplitBookAndSheets(UString(sheetPart), innerBook, sheetPart);
    if (!innerBook.empty()) wb = dynamic_cast<IFormulaWorkbook*>(wb->GetLinkedFile(innerBook));
    if (!wb) return Error(ErrRef);
    sheet = wb->GetSheetIndex(sheetPart, false);
    // Only indexes above 0 are sheets; 0 is used below as the workbook scope.
    if (sheet <= 0) return Error(ErrRef);
    name = rest.substr(bang + 1);
  }
  int32_t index = -1;
  // An explicit sheet searches only that sheet's scope. Otherwise the formula's own sheet is tried
  // first, and only in its own workbook because SheetIndex belongs to it; then the workbook scope
  // 0.
  if (sheet > 0) {
    index = wb->FindNamedRange(name, sheet);
  } else {
    if (wb == info.Xls()) index = wb->FindNamedRange(name, info.SheetIndex);
    if (index < 0) index = wb->FindNamedRange(name, 0);
  }
  // An empty value rather than an error tells ResolveText that the text is no name, so it goes on
  // to try a table.
  if (index < 0) return TFormulaValue();
  TParsedTokenList* tokens = wb->GetNameTokens(index).Tokens;
  if (!tokens || tokens->IsEmpty()) return Error(ErrRef);
  std::unique_ptr<TWorkbookInfo> linked;
  TWorkbookInfo* ctx = &info;
  // A name in another workbook is evaluated with a cloned context pointed at that workbook, so its
  // references resolve there.
  if (wb != info.Xls()) {
    linked = info.Clone();
    linked->SetXls(wb);
    ctx = linked.get();
  }
  // The name's token list is shared and may be mid-walk, so its cursor is saved and restored.
  const int32_t position = tokens->Position();
  TFormulaValue r = tokens->EvaluateRef(*ctx, flags, state);
  tokens->SetPosition(position);
  return r;
}

// Table[specifier] of the formula's workbook.
TFormulaValue TableReference(const UString& text, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  const size_t open = text.find(u'[');
  // Needs Table[...] with a non-empty table part and a final ']'. For "T[Col]" (size 6, open 1)
  // the table is "T" and the specifier substr(2, 3) is "Col".
  if (open == UString::npos || open == 0 || text.back() != u']') return TFormulaValue();
  const UString table = text.substr(0, open);
  if (!info.Xls()->GetTable(table)) return TFormulaValue();
  // A temporary structured-reference token, evaluated against an empty list.
  TStructRefToken token(info.Xls(), false, 0, text, text.substr(open + 1, text.size() - open - 2), table, -1);
  TParsedTokenList none;
  return token.EvaluateRef(none, info, flags, state);
}

bool ValidAddresses(const TFormulaValue& reference) {
  std::vector<TAddress> ranges;
  // Any result of ReferenceToRanges other than 255, or an empty range list, fails the check.
  if (ReferenceToRanges(reference, ranges) != 255 || ranges.empty()) return false;
  for (const TAddress& a : ranges)
    if (!IsValidAddress(a.Sheet, a.Row, a.Col)) return false;
  return true;
}

TFormulaValue ResolveText(const UString& text, bool a1, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  TRangeTextResult r;
  // Relative references are based on the formula's cell shifted by the context offsets, plus one:
  // Row 4 with RowOffset 2 passes 7.
  if (TryParseRangeTextEx(info.Xls(), text, info.SheetIndex, r, a1 ? TReferenceStyle::A1 : TReferenceStyle::R1C1,
                          info.Row + info.RowOffset + 1, info.Col + info.ColOffset + 1)) {
    const TAddress first = TAddress::Create(r.Workbook, r.Sheet1, r.Row1, r.Col1);
    // When both corners match, the result is a single address; otherwise it is an address pair.
    if (r.Sheet1 == r.Sheet2 && r.Row1 == r.Row2 && r.Col1 == r.Col2) return TFormulaValue::FromAddress(first);
    return TFormulaValue::FromAddressPair(first, TAddress::Create(r.Workbook, r.Sheet2, r.Row2, r.Col2), true);
  }
  TFormulaValue named = NameReference(text, info, flags, state);
  if (!named.IsEmpty()) return named;
  return TableReference(text, info, flags, state);
}

}  // namespace

TFormulaValue ReferenceFromText(const UString& text, bool a1, TWorkbookInfo& info, TCalcFlags flags,
                                TCalcState& state) {
  // This check runs before trimming, so a text of only spaces still reaches ResolveText.
  if (!info.Xls() || text.empty()) return Error(ErrRef);
  try {
    TFormulaValue r = ResolveText(plat::Trim(text), a1, info, flags, state);
    if (r.IsError()) return r;
    // An error from resolving is returned unchanged; any other result must give valid addresses,
    // or it becomes #REF!.
    return ValidAddresses(r) ? r : Error(ErrRef);
  } catch (const plat::Exception&) {
    return Error(ErrRef);
  }
}

TTokenPtr TIndirectToken::CreateCopy() const {
  return MakeToken<TIndirectToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
}

TFormulaValue TIndirectToken::ReadArgs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, bool& a1) const {
  a1 = true;
  // With two or more arguments the style is read before the text. A missing style keeps A1, and a
  // style that does not convert to a Boolean gives #VALUE!.
  if (ArgCount >= 2) {
    const TFormulaValue style = list.EvalArg(info, flags, state);
    if (style.IsError()) return style;
    if (!style.IsMissingArg() && !TryValueToBoolean(style, a1)) return Error(ErrValue);
  }
  return list.EvalArg(info, flags, state);
}

TFormulaValue TIndirectToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                          TCalcState& state) const {
  bool a1 = true;
  const TFormulaValue v = ReadArgs(list, info, flags, state, a1);
  if (v.IsError()) return v;
  // Only the first element of an array text is turned into a reference.
  return ReferenceFromText(CellValueAsText(TCellValue::FromFormulaValue(FirstElement(v))), a1, info, flags, state);
}

TFormulaValue TIndirectToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate* aggregate) const {
  bool a1 = true;
  const TFormulaValue v = ReadArgs(list, info, flags, state, a1);
  if (v.IsError()) return v;
  auto valueOf = [&](const TFormulaValue& textValue) {
    const TFormulaValue reference =
        ReferenceFromText(CellValueAsText(TCellValue::FromFormulaValue(textValue)), a1, info, flags, state);
    // Errors and arrays pass through without aggregation.
    if (reference.IsError() || reference.IsArray()) return reference;
    std::vector<TAddress> ranges;
    ReferenceToRanges(reference, ranges);
    // All ranges must lie in the workbook of the first one; a mix gives #REF!.
    ISheetLookup* book = ranges.empty() ? nullptr : ranges[0].Workbook;
    for (const TAddress& a : ranges)
      if (a.Workbook != book) return Error(ErrRef);
    // A reference in the formula's own workbook aggregates with the caller's context; another
    // workbook needs a cloned context pointed at it.
    if (book == info.Xls()) return AggregateReference(reference, info, flags, state, aggregate);
    auto* other = dynamic_cast<IFormulaWorkbook*>(book);
    if (!other) return Error(ErrRef);
    std::unique_ptr<TWorkbookInfo> linked = info.Clone();
    linked->SetXls(other);
    return AggregateReference(reference, *linked, flags, state, aggregate);
  };
  // Arrays are handled element by element only in an array formula or inside nested array
  // evaluation; otherwise only the first element counts.
  if (!v.IsArray() || !(info.IsArrayFormula || info.ArrayDepth > 0)) return valueOf(FirstElement(v));
  // Element by element in array formulas.
  TFormulaValueArray2 result = FormulaArrayCopy(v.Array);
  for (auto& row : *result)
    for (auto& e : row) e = FirstElement(valueOf(TFormulaValue::FromSingleValue(e))).GetSingleValue();
  return TFormulaValue::FromArray(result);
}

}  // namespace dzv
