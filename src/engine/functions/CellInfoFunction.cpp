/*
 * Implements CELL as function token 125, which RegisterCellInfoToken adds and
 * UnregisterCellInfoToken removes. Evaluate takes the reference from the token list before the
 * info-type text. It checks that the reference lies on one existing sheet of a formula workbook,
 * then lower-cases the keyword and maps it to an id, which Report answers for the first cell.
 * Whenever it returns early, it skips any argument it has not read, so the list cursor always ends
 * past both arguments.
 */
#include "engine/functions/CellInfoFunction.h"

#include "engine/core/CellAddress.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/OwnArguments.h"

namespace dzv {
namespace {

using plat::UString;

// The file name of a path without its folder.
UString FileNameOnly(const UString& path) {
  // Either separator counts: "C:\dir/book.xlsx" gives "book.xlsx", and a path with neither
  // separator is returned whole.
  const size_t slash = path.find_last_of(u"/\\");
  return slash == UString::npos ? path : path.substr(slash + 1);
}

// The label prefix of a text cell for its horizontal alignment.
UString LabelPrefix(int32_t alignment) {
  switch (static_cast<THDzvAlignment>(alignment)) {
    case THDzvAlignment::Center:
    case THDzvAlignment::CenterAcrossSelection: return u"^";
    case THDzvAlignment::Right: return u"\"";
    case THDzvAlignment::Fill: return u"\\";
    // Every other alignment, including general and left, gives an apostrophe.
    default: return u"'";
  }
}

class TCellToken final : public TCopyableToken<TCellToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // With zero or one argument, each one is skipped so the cursor still passes them, and the
    // result is #N/A.
    if (ArgCount < 2) {
      for (int32_t i = 0; i < ArgCount; ++i) list.SkipArg();
      return Error(ErrNA);
    }
    const TFormulaValue ref = EvaluateReferenceArg(list, info, flags, state);
    // The info-type argument has not been read yet, so it must be skipped here.
    if (ref.IsError()) {
      list.SkipArg();
      return ref;
    }
    TAddress first, last;
    bool single = false;
    if (!ReferenceCorners(ref, first, last, single)) {
      list.SkipArg();
      return Error(ErrRef);
    }
    // first is replaced by the first address in the value's own address list, and Report uses that
    // cell.
    const TSingleFormulaValue pair = ref.GetSingleValue();
    first = (*pair.Addresses)[0];
    IFormulaWorkbook* book = dynamic_cast<IFormulaWorkbook*>(first.Workbook);
    // A multi-cell reference must stay within one workbook and one sheet. The workbook must be a
    // formula workbook, and the sheet must fall in 1..sheet count; otherwise the result is
    // #VALUE!.
    if ((!single && (first.Workbook != last.Workbook || first.Sheet != last.Sheet)) || !book ||
        first.Sheet < 1 || first.Sheet > book->GetSheetCount() || !IsValidAddress(first.Sheet, 1, 1)) {
      list.SkipArg();
      return Error(ErrValue);
    }
    const TFormulaValue infoType = list.EvalArg(info, flags, state);
    if (infoType.IsError()) return infoType;
    const UString keyword = OperandText(infoType);
    // Empty text gives #VALUE!; an unknown keyword reaches the default case of Report, which also
    // gives #VALUE!.
    if (keyword.empty()) return Error(ErrValue);
    return Report(CellInfoKeyword(StrToLower(keyword, true)), *book, first, info, flags, state);
  }

 private:
  static TFormulaValue Report(int32_t keyword, IFormulaWorkbook& book, const TAddress& cell, TWorkbookInfo& info,
                              TCalcFlags flags, TCalcState& state) {
    switch (keyword) {
      case CellInfoRow: return TFormulaValue::FromInteger(cell.Row);
      case CellInfoCol: return TFormulaValue::FromInteger(cell.Col);
      case CellInfoContents:
      case CellInfoType: {
        const TFormulaValue v = book.GetCellValueForCalc(cell.Sheet, cell.Row, cell.Col, flags, state, -1).ToFormulaValue();
        if (keyword == CellInfoContents) return v;
        // Text gives "l" and empty gives "b"; every other kind, including numbers, Booleans and
        // errors, gives "v".
        if (v.GetValueKind() == TFormulaValueKind::Empty) return Text(u"b");
        return Text(v.IsString() ? u"l" : u"v");
      }
      case CellInfoAddress: return Text(AddressText(book, cell, info));
      case CellInfoFilename: {
        const UString path = book.GetActiveFileName();
        // A workbook never saved has no file name to report.
        if (path.empty()) return Text(UString());
        // For example, the path "/data/q1.xlsx" with sheet "Sales" gives "[q1.xlsx]Sales".
        return Text(u"[" + FileNameOnly(path) + u"]" + book.GetSheetName(cell.Sheet));
      }
      case CellInfoPrefix: {
        int32_t format = 0;
        const TCellValue v = book.GetCellValueOnSheet(cell.Sheet, cell.Row, cell.Col, format);
        if (v.Kind != TCellValueKind::StringValue) return Text(UString());
        return Text(LabelPrefix(book.GetFormatHAlignment(format)));
      }
      case CellInfoProtect: {
        int32_t format = 0;
        // The value is discarded: the call is made only so that it fills format.
        book.GetCellValueOnSheet(cell.Sheet, cell.Row, cell.Col, format);
        return TFormulaValue::FromInteger(book.GetFormatLocked(format) ? 1 : 0);
      }
      case CellInfoWidth: {
        // The width is divided by 256, reduced by 0.75 and rounded; for example, 2560 gives 9.25,
        // which rounds to 9. A zero width gives -0.75, which rounds to -1 and is raised to 0.
        const double width = book.GetColWidth(cell.Sheet, cell.Col, true) / 256.0 - 0.75;
        const double rounded = MathRound(width);
        return TFormulaValue::FromDouble(rounded < 0 ? 0 : rounded);
      }
      default: return Error(ErrValue);
    }
  }

  // The cell's absolute address, with its sheet (and file) when they are
  // not the formula's own.
  static UString AddressText(IFormulaWorkbook& book, const TAddress& cell, TWorkbookInfo& info) {
    IFormulaWorkbook* own = info.Xls();
    // If info has no workbook, own is null and counts as another workbook, and the address uses A1
    // style.
    const bool otherBook = own != &book;
    UString prefix;
    if (otherBook && !cell.Text.empty()) prefix = u"[" + cell.Text + u"]";
    if (otherBook || cell.Sheet != info.SheetIndex) prefix += book.GetSheetName(cell.Sheet);
    // Both row and column are made absolute; the prefix stays empty for a cell on the formula's
    // own sheet.
    const TCellAddress address = TCellAddress::CreateSheet(prefix, cell.Row, cell.Col, true, true);
    if (own && own->GetFormulaReferenceStyle() == 1) return address.GetR1C1CellRef(0, 0);
    return address.GetCellRef();
  }
};

// Registration and unregistration both use this one table, so they stay paired.
constexpr TTokenMakerEntry kCellInfoTokens[] = {{125, TokenMakerOf<TCellToken>}};

}  // namespace

void functions::RegisterCellInfoToken() { RegisterTokenMakers(kCellInfoTokens); }
void functions::UnregisterCellInfoToken() { UnregisterTokenMakers(kCellInfoTokens); }

}  // namespace dzv
