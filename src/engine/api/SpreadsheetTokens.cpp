// Formulas as public token lists: a cell's formula or a formula text given
// as the tokens of the workbook API, and such a list turned back into the
// engine's parsed tokens (stored in a cell or written as text).

#include <algorithm>
#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionData.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/PublicTokenConversion.h"
#include "engine/formulas/PublicTokens.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenListBuilder.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace {

using plat::UString;

// Message numbers passed to the error raisers below; kMaxArguments caps a call's operand count,
// and kAddInFunctionId is the function id every user-defined or add-in call is built on.
constexpr int32_t kSheetMissingError = 9;
constexpr int32_t kFunctionNotFoundError = 24;
constexpr int32_t kTooManyArgumentsError = 32;
constexpr int32_t kNamedRangeNotFoundError = 52;
constexpr int32_t kInvalidRowMessage = 37;
constexpr int32_t kMaxArguments = 254;
constexpr int32_t kAddInFunctionId = 255;

// A base token id 0x20..0x3F with an operand class (0 value, 1 reference, 2 array).
int32_t WithClass(int32_t base, int32_t operandClass) {
  // Value class adds 0x20 and array class adds 0x40; any other class keeps the base. For example,
  // WithClass(0x21, FunctionClassValue) gives 0x41, and with the array class it gives 0x61.
  return operandClass == FunctionClassValue ? base + 0x20 : operandClass == FunctionClassArray ? base + 0x40 : base;
}

// Public tokens become parsed tokens in the same (reverse Polish) order. The
// start of every operand is followed, so that the name a user-defined call
// needs in front of its arguments can be put there.
class TPublicToParsed {
 public:
  // Each call site builds a fresh converter, so the operand-start stack and the pending-space mark
  // begin empty.
  explicit TPublicToParsed(TDzvSpreadsheet& book) : book_(book) {}

  // Tokens are added one by one in their public order and then moved, in that same order, into the
  // builder. The moved-from pointers are cleared afterwards.
  std::unique_ptr<TParsedTokenList> Convert(const ITokenList& list) {
    for (const std::unique_ptr<TToken>& token : list) Add(*token);
    TParsedTokenListBuilder builder;
    for (TTokenPtr& token : tokens_) builder.Add(std::move(token));
    tokens_.clear();
    return builder.ToTokenList();
  }

 private:
  // The index the next pushed token will take, which is also the start of an operand that begins
  // now.
  int32_t Size() const { return static_cast<int32_t>(tokens_.size()); }

  // With no recorded start left, the operator's own position is used. This happens when an
  // operator has more operands than were pushed.
  int32_t PopStart() {
    if (starts_.empty()) return Size();
    const int32_t start = starts_.back();
    starts_.pop_back();
    return start;
  }

  // When whitespace tokens came just before, the operand starts at the first of them. The spaces
  // then stay ahead of it if a name is inserted at that start. For example, with [A1, space]
  // already in the list, B1 starts at 1, not 2.
  void Operand(TTokenPtr token) {
    starts_.push_back(pendingSpace_ >= 0 ? pendingSpace_ : Size());
    pendingSpace_ = -1;
    tokens_.push_back(std::move(token));
  }

  // An operator or function of count operands: its result starts where the
  // first operand did.
  int32_t Operator(TTokenPtr token, int32_t count) {
    int32_t start = pendingSpace_ >= 0 ? pendingSpace_ : Size();
    for (int32_t i = 0; i < count && !starts_.empty(); ++i) start = PopStart();
    starts_.push_back(start);
    pendingSpace_ = -1;
    tokens_.push_back(std::move(token));
    return start;
  }

  // Array, space and function tokens are obtained from, or registered with, the spreadsheet's
  // function cache.
  TFunctionCache& Cache() { return book_.GetFunctionCache(); }

  // The external-sheet entry of a 3-D token.
  int32_t ExternSheet(const UString& file, const UString& first, const UString& last) {
    // An empty last sheet makes a single-sheet reference, with the first sheet used for both ends.
    return book_.GetExternSheetFromNames(file, first, last.empty() ? first : last);
  }

  // Token types not listed below add nothing to the list.
  void Add(const TToken& token) {
    switch (token.Type) {
      case TTokenType::CellAddress: return CellAddress(static_cast<const TTokenCellAddress&>(token));
      case TTokenType::RelativeCellAddress:
        return RelativeCellAddress(static_cast<const TTokenRelativeCellAddress&>(token));
      case TTokenType::CellRange: return CellRange(static_cast<const TTokenCellRange&>(token).Range, false);
      case TTokenType::RelativeCellRange:
        return CellRange(static_cast<const TTokenRelativeCellRange&>(token).Range, true);
      case TTokenType::Function: return Function(static_cast<const TTokenFunction&>(token));
      case TTokenType::Operator: {
        const int32_t id = static_cast<int32_t>(static_cast<const TTokenOperator&>(token).Operator);
        // Operators at or after UPlus in the enumeration take one operand; the rest take two.
        const bool unary = id >= static_cast<int32_t>(TOperator::UPlus);
        Operator(GetOperatorToken(id), unary ? 1 : 2);
        return;
      }
      case TTokenType::RangeOp: {
        // Range-operator kinds 0 to 2 map to these ids by index. Any other kind is dropped, and no
        // operand start is consumed.
        static constexpr int32_t kIds[] = {0x10, 0x0F, 0x11};
        const int32_t kind = static_cast<int32_t>(static_cast<const TTokenRangeOp&>(token).RangeOp);
        if (kind >= 0 && kind <= 2) Operator(TTokenPtr(SharedToken(kIds[kind])), 2);
        return;
      }
      case TTokenType::Whitespace: return Whitespace(static_cast<const TTokenWhitespace&>(token));
      // A parenthesis counts as a one-operand operator, so its result starts where the enclosed
      // expression did.
      case TTokenType::Parenthesis: Operator(TTokenPtr(SharedToken(0x15)), 1); return;
      case TTokenType::Name: return Name(static_cast<const TTokenName&>(token));
      case TTokenType::Data: return Data(static_cast<const TTokenData&>(token).Value);
      case TTokenType::DataArray: {
        // The array token is handed to the function cache, and the list keeps only its pointer.
        auto array = std::make_unique<TArrayDataToken>(0x60, static_cast<const TTokenDataArray&>(token).Values);
        TArrayDataToken* raw = array.get();
        Cache().AddArrayToken(std::move(array));
        return Operand(TTokenPtr(raw));
      }
      case TTokenType::MissingArgument:
        // Only an object of the missing-argument class adds an operand; any other object of this
        // type adds nothing.
        if (dynamic_cast<const TTokenMissingArgument*>(&token)) Operand(TTokenPtr(SharedToken(0x16)));
        return;
      case TTokenType::ReferenceError: return ReferenceError(static_cast<const TTokenReferenceError&>(token));
      case TTokenType::StructuredReference:
        return StructuredReference(static_cast<const TTokenStructuredReference&>(token));
      default: return;
    }
  }

  // Public rows and columns are 1-based and parsed ones 0-based, hence the minus one. A sheet name
  // or a file name makes it a 3-D reference whose first and last sheet are the same.
  void CellAddress(const TTokenCellAddress& t) {
    const TCellAddress& a = t.Address;
    if (a.Sheet.empty() && t.ExternalFile.empty())
      return Operand(MakeToken<TRefToken>(0x24, a.Row - 1, a.Col - 1, a.RowAbsolute, a.ColAbsolute));
    Operand(MakeToken<TRef3dToken>(0x3A, ExternSheet(t.ExternalFile, a.Sheet, a.Sheet), a.Row - 1, a.Col - 1,
                                   a.RowAbsolute, a.ColAbsolute));
  }

  // The offsets are shifted down by one, like the addresses, and both absolute flags are false.
  void RelativeCellAddress(const TTokenRelativeCellAddress& t) {
    if (t.Sheet.empty() && t.ExternalFile.empty())
      return Operand(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, t.RowOffset - 1, t.ColOffset - 1, false, false));
    Operand(MakeToken<TRef3dNToken>(0x3A, FormatKindCurrent, ExternSheet(t.ExternalFile, t.Sheet, t.Sheet),
                                    t.RowOffset - 1, t.ColOffset - 1, false, false));
  }

  // All four corners move to 0-based first. Without sheets or a file, the relative flag alone
  // chooses between the two plain area forms.
  void CellRange(const TTokenRangeCoordinates& r, bool relative) {
    const int32_t top = r.FirstRow - 1, left = r.FirstCol - 1, bottom = r.LastRow - 1, right = r.LastCol - 1;
    if (r.FirstSheet.empty() && r.LastSheet.empty() && r.ExternalFile.empty()) {
      if (relative)
        return Operand(MakeToken<TAreaNToken>(0x2D, FormatKindCurrent, top, left, bottom, right, r.FirstRowAbsolute,
                                              r.FirstColAbsolute, r.LastRowAbsolute, r.LastColAbsolute));
      return Operand(MakeToken<TAreaToken>(0x25, top, left, bottom, right, r.FirstRowAbsolute, r.FirstColAbsolute,
                                           r.LastRowAbsolute, r.LastColAbsolute));
    }
    // The external-sheet entry is resolved once and shared by all the 3-D forms below.
    const int32_t externSheet = ExternSheet(r.ExternalFile, r.FirstSheet, r.LastSheet);
    // One cell on a range of sheets: the form such a cell is read from.
    if (top == bottom && left == right && r.FirstSheet != r.LastSheet && !r.LastSheet.empty() &&
        r.FirstRowAbsolute == r.LastRowAbsolute && r.FirstColAbsolute == r.LastColAbsolute) {
      // This applies when one cell spans two differently named sheets with matching absolute flags
      // on both corners.
      if (relative)
        return Operand(MakeToken<TRef3dNToken>(0x3A, FormatKindCurrent, externSheet, top, left, r.FirstRowAbsolute,
                                               r.FirstColAbsolute));
      return Operand(MakeToken<TRef3dToken>(0x3A, externSheet, top, left, r.FirstRowAbsolute, r.FirstColAbsolute));
    }
    // Any other 3-D range keeps the area form, with all four absolute flags.
    if (relative)
      return Operand(MakeToken<TArea3dNToken>(0x3B, FormatKindCurrent, externSheet, top, left, bottom, right,
                                              r.FirstRowAbsolute, r.FirstColAbsolute, r.LastRowAbsolute,
                                              r.LastColAbsolute));
    Operand(MakeToken<TArea3dToken>(0x3B, externSheet, top, left, bottom, right, r.FirstRowAbsolute,
                                    r.FirstColAbsolute, r.LastRowAbsolute, r.LastColAbsolute));
  }

  // The kind is position times two, plus one for a carriage return. For example, position 1 with a
  // carriage return gives kind 3. A position outside 0 to 2 gives kind 0, and the count is clamped
  // to 0..255. Only the first space since the last operand or operator sets the pending mark.
  void Whitespace(const TTokenWhitespace& t) {
    int32_t kind = 0;
    const int32_t place = static_cast<int32_t>(t.Position);
    if (place >= 0 && place <= 2) kind = place * 2 + (t.Character == TTokenWhitespaceCharacter::CarriageReturn);
    if (pendingSpace_ < 0) pendingSpace_ = Size();
    tokens_.push_back(TTokenPtr(Cache().GetSpaceToken(kind, std::clamp(t.Count, 0, 255), false)));
  }

  // Built-in functions are found by their upper-cased name. Unknown names must be registered as
  // user-defined functions, or an error is raised. Such calls use the add-in function entry and
  // need a name token in front of the arguments.
  void Function(const TTokenFunction& t) {
    const TCellFunctionData* function = TXlsFunction::FindFunctionByName(plat::UpperCase(t.Name));
    int32_t extra = 0;
    TTokenPtr nameToken;
    if (!function) {
      UString registered;
      const int32_t kind = t.Name.empty() ? -1 : book_.GetUserDefinedFunction(t.Name, registered);
      if (kind < 0) DzvRaiseCoreError(kFunctionNotFoundError, {TVarRec(t.Name), TVarRec(t.Name)});
      function = &TXlsFunction::GetFunctionById(kAddInFunctionId);
      // Kind 1 refers to a workbook name found by the registered name. Other kinds get an
      // external-name reference added for the add-in.
      if (kind == 1) {
        nameToken = MakeToken<TNameToken>(0x23, book_.FindFunctionName(registered, false));
      } else {
        int32_t externSheet = 0, index = 0;
        book_.AddAddInFunctionRef(registered, externSheet, index);
        nameToken = MakeToken<TNameXToken>(0x39, index, externSheet);
      }
      extra = 1;
    } else if (function->Future) {
      // For a future function only the lookup of its prefixed name, with the second argument true,
      // is wanted; the returned index is not kept.
      book_.FindFunctionName(function->GetXlfnFunctionName(), true);
    }
    // The name token counts as an argument. For example, a user-defined call with 254 arguments
    // gives 255 and raises.
    const int32_t count = t.ArgumentCount + extra;
    if (count > kMaxArguments) DzvRaiseCoreError(kTooManyArgumentsError, {TVarRec(t.Name)});
    // The variable-argument base is used when the minimum and maximum counts differ, or for future
    // functions. The return class then adjusts the id.
    const bool variable = function->GetMaxArgCount() != function->MinArgCount || function->Future;
    const int32_t id = WithClass(variable ? 0x22 : 0x21, function->ReturnClass);
    TTokenPtr call(GetFunctionToken(id, *function, count, Cache()));
    // Only the public arguments are popped, because the name token is not in the list yet.
    const int32_t start = Operator(std::move(call), t.ArgumentCount);
    // The called name goes in front of the arguments.
    if (nameToken) {
      // The name goes in at the first argument's start. Every recorded start after it shifts by
      // one, while the call's own start stays, so the call now begins at its name.
      tokens_.insert(tokens_.begin() + start, std::move(nameToken));
      for (int32_t& s : starts_)
        if (s > start) ++s;
    }
  }

  void Name(const TTokenName& t) {
    // Names of other workbooks have no entry to point at here.
    if (!t.ExternalFile.empty()) DzvRaiseCoreError(kNamedRangeNotFoundError, {TVarRec(t.Name)});
    // Without a sheet the name is looked up in scope 0; with a sheet, in that sheet's scope.
    const int32_t scope = t.Sheet.empty() ? 0 : book_.GetSheetIndex(t.Sheet, true);
    const int32_t index = book_.FindNamedRange(t.Name, scope);
    // An index of zero or below means the name was not found.
    if (index <= 0) DzvRaiseCoreError(kNamedRangeNotFoundError, {TVarRec(t.Name)});
    Operand(MakeToken<TNameToken>(0x23, index));
  }

  void Data(const TFormulaValue& value) {
    // Dates are stored as their number. Whole numbers from 0 to 65535 use the integer token and
    // others the number token. For example, 3 becomes an integer, while 3.5, -1 and 70000 become
    // numbers.
    if (value.IsNumber() || value.IsDateTime()) {
      const double n = value.GetAsNumber();
      if (n >= 0 && n <= 65535 && n == std::floor(n)) return Operand(MakeToken<TIntDataToken>(static_cast<int32_t>(n)));
      return Operand(MakeToken<TNumDataToken>(n));
    }
    if (value.IsError()) return Operand(MakeToken<TErrDataToken>(value.GetAsError()));
    if (value.IsBoolean()) return Operand(MakeToken<TBoolDataToken>(value.GetAsBoolean()));
    // An empty text is a text constant too: leaving it out would drop an operand.
    if (value.IsString()) return Operand(MakeToken<TStrDataToken>(value.GetAsString(), true, UString(u"unknown")));
  }

  // All error references have zero coordinates and no absolute flags. The 3-D ones take their
  // external-sheet entry from GetExternSheetForSheet(0xFFFF).
  void ReferenceError(const TTokenReferenceError& t) {
    if (t.Is3d) {
      const int32_t externSheet = book_.GetExternSheetForSheet(0xFFFF);
      if (t.IsArea)
        return Operand(MakeToken<TArea3dToken>(0x3D, externSheet, 0, 0, 0, 0, false, false, false, false));
      return Operand(MakeToken<TRef3dToken>(0x3C, externSheet, 0, 0, false, false));
    }
    if (t.IsArea) return Operand(MakeToken<TAreaToken>(0x2B, 0, 0, 0, 0, false, false, false, false));
    Operand(MakeToken<TRefToken>(0x2A, 0, 0, false, false));
  }

  void StructuredReference(const TTokenStructuredReference& t) {
    if (!t.ExternalFile.empty()) RaiseNotAvailable("structured references to linked workbooks");
    TStructRefArgs args;
    args.FirstColumnName = t.FirstColumn;
    args.LastColumnName = t.LastColumn;
    args.Specials = t.Specials;
    args.SpaceAfterComma = t.SpaceAfterComma;
    args.SpaceInside = t.SpaceInside;
    Operand(TStructRefToken::CreateFromArgs(&book_, args, t.Table, -1));
  }

  TDzvSpreadsheet& book_;
  std::vector<TTokenPtr> tokens_;
  std::vector<int32_t> starts_;
  int32_t pendingSpace_ = -1;
};

}  // namespace

// An external file is looked up by names in the references. Local sheets are found by their
// 1-based index, and a missing first or last sheet raises with that sheet's name. The indices
// become 0-based for the local range entry.
int32_t TDzvSpreadsheet::GetExternSheetFromNames(const plat::UString& fileName, const plat::UString& firstSheet,
                                                 const plat::UString& lastSheet) {
  CheckModel();
  TReferences& references = model_->Globals->References;
  if (!fileName.empty()) return references.GetExternalExternSheet(fileName, firstSheet, lastSheet);
  const int32_t first = GetSheetIndex(firstSheet, true);
  // An empty last sheet, or one equal to the first, reuses the first index without a second
  // lookup.
  const int32_t last = lastSheet.empty() || lastSheet == firstSheet ? first : GetSheetIndex(lastSheet, true);
  if (first < 1 || last < 1) DzvRaiseCoreError(kSheetMissingError, {TVarRec(first < 1 ? firstSheet : lastSheet)});
  return references.GetLocalExternSheetRange(model_->SheetCount(), first - 1, last - 1);
}

// The row bound is checked before the sheet is resolved. A cell without a formula, or a formula
// without tokens, yields an empty list rather than null.
std::shared_ptr<ITokenList> TDzvSpreadsheet::GetFormulaTokens(int32_t sheet, int32_t row, int32_t col) {
  CheckActiveSheet();
  if (row < 0 || row > DzvConsts::MaxRow() + 1) DzvRaiseXlsError(kInvalidRowMessage, {TVarRec(row)});
  TSheet& s = CheckedCellSheetOn(sheet, row, col);
  const TFormulaRecord* formula = s.Cells ? s.Cells->GetFormula(row - 1, col - 1) : nullptr;
  if (!formula || !formula->Tokens) return TTokenList::Create();
  return ConvertParsedTokensToTokenList(model_->Globals->GetFormulaGlobals(), *formula->Tokens);
}

std::shared_ptr<ITokenList> TDzvSpreadsheet::ParseFormulaTokens(int32_t sheet, const plat::UString& formula) {
  // The parser raises on unsupported parts instead of keeping them. Its parsed tokens are then
  // turned into the public list.
  TFormulaConvertTextToInternal parser(this, formula, sheet, 0, true);
  parser.RaiseOnUnsupported = true;
  parser.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  return ConvertParsedTokensToTokenList(model_->Globals->GetFormulaGlobals(), *tokens);
}

// The list is converted before the cell changes, so a failing token raises with the cell
// untouched. Coordinates go to the cell list 0-based.
void TDzvSpreadsheet::SetFormulaTokens(int32_t sheet, int32_t row, int32_t col, const ITokenList& tokens) {
  TSheet& s = CheckedCellSheetOn(sheet, row, col);
  std::unique_ptr<TParsedTokenList> parsed = TPublicToParsed(*this).Convert(tokens);
  s.Cells->SetCellFromTokens(row - 1, col - 1, std::move(parsed), -1);
  SetRecalcNeeded(true);
}

plat::UString TDzvSpreadsheet::RenderFormulaTokens(const ITokenList& tokens) {
  CheckModel();
  // The tokens are rendered at row 0 and column 0 in the workbook's current reference style.
  const std::unique_ptr<TParsedTokenList> parsed = TPublicToParsed(*this).Convert(tokens);
  return ConvertTokensToText(*parsed, 0, 0, FormulaReferenceStyle, false, false, false, false, -1,
                             model_->Globals->GetFormulaGlobals(), nullptr);
}

// ---- data tables ----

TDataTableInfo TDzvSpreadsheet::GetDataTableRange(int32_t sheet, int32_t row, int32_t col) {
  // The sheet is 1-based. A sheet without cells returns the default info. Input cells that are
  // present are reported on the same sheet as the table.
  TDataTableInfo info;
  TSheet& s = model_->Sheet(sheet - 1);
  if (!s.Cells) return info;
  TCellAddress rowInput, colInput;
  s.Cells->GetDataTableInfo(row - 1, col - 1, info.Range, rowInput, colInput);
  if (rowInput.IsNotNull()) info.RowInput = TCalcInputCell{sheet, rowInput.Row, rowInput.Col};
  if (colInput.IsNotNull()) info.ColInput = TCalcInputCell{sheet, colInput.Row, colInput.Col};
  return info;
}

bool TDzvSpreadsheet::GetDataTable(int32_t sheet, int32_t row, int32_t col, TXlsCellRange& range,
                                   TCellAddress& rowInput, TCellAddress& colInput) {
  // The outputs are reset first, so a false result leaves a null range and empty input addresses.
  TSheet& s = CheckedCellSheetOn(sheet, row, col);
  range = TXlsCellRange::Null();
  rowInput = colInput = TCellAddress();
  if (!s.Cells) return false;
  std::vector<TCellAddress> masters;
  s.Cells->FormulaCache().GetDataTableCells(masters);
  // Every data-table master of the sheet is checked in turn, and the first table whose range
  // contains the cell wins.
  for (const TCellAddress& master : masters) {
    TXlsCellRange found;
    TCellAddress a, b;
    s.Cells->GetDataTableInfo(master.Row - 1, master.Col - 1, found, a, b);
    if (found.IsNull() || row < found.Top || row > found.Bottom || col < found.Left || col > found.Right) continue;
    range = found;
    rowInput = a;
    colInput = b;
    return true;
  }
  return false;
}

void TDzvSpreadsheet::AddDataTable(const TXlsCellRange& range, const TCellAddress& rowInput,
                                   const TCellAddress& colInput) {
  // Top and left are raised to at least 1 for the sheet check; bottom and right are checked
  // separately.
  TSheet& s = CheckedCellSheet(std::max(1, range.Top), std::max(1, range.Left));
  CheckRow(range.Bottom, false);
  CheckCol(range.Right, false);
  const bool hasRow = rowInput.IsNotNull(), hasCol = colInput.IsNotNull();
  // The range and the inputs move to 0-based, and an absent input passes -1 for both its row and
  // column.
  s.Cells->SetDataTable(TXlsCellRange::Create(range.Top - 1, range.Left - 1, range.Bottom - 1, range.Right - 1),
                        hasRow ? rowInput.Row - 1 : -1, hasRow ? rowInput.Col - 1 : -1,
                        hasCol ? colInput.Row - 1 : -1, hasCol ? colInput.Col - 1 : -1, -1);
  SetRecalcNeeded(true);
}

// ---- formulas turned into values ----

namespace {

// Whether a formula names another sheet (a 3-D reference) or an external name.
bool HasExternalPart(const TParsedTokenList& tokens) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const int32_t id = tokens.GetToken(i)->GetBaseId();
    // These base ids are the ones this file gives to add-in name tokens and 3-D tokens.
    if (id == 0x39 || (id >= 0x3A && id <= 0x3D)) return true;
  }
  return false;
}

// Whether a name's formula refers to a sheet of another workbook.
bool RefersToOtherWorkbook(const TParsedTokenList& tokens, TReferences& references) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TBaseParsedToken* token = tokens.GetToken(i);
    const int32_t id = token->GetBaseId();
    if (id != 0x39 && (id < 0x3A || id > 0x3D)) continue;
    const int32_t externSheet = token->GetExternSheet();
    // External-sheet entries outside the references table are skipped, as are workbook entries out
    // of range.
    if (externSheet < 0 || externSheet >= references.ExternSheetCount()) continue;
    const int32_t book = references.GetSupBookIndex(externSheet);
    if (book >= 0 && book < references.SupBooks.Count() && references.SupBooks[book]->IsExternalLink()) return true;
  }
  return false;
}

}  // namespace

void TDzvSpreadsheet::ConvertFormulasToValues(bool onlyExternal, bool recalc) {
  TSheet& sheet = ActiveSheetObject();
  // Recalculating first makes the cached results current before they replace the formulas.
  if (recalc) Recalc(false);
  if (!sheet.Cells) return;
  TCellList& cells = *sheet.Cells;
  std::vector<TCellAddress> addresses;
  // The addresses are collected before any cell changes, so the replacements cannot disturb the
  // walk.
  cells.FormulaCache().FormulaAddresses(addresses);
  for (const TCellAddress& a : addresses) {
    const TFormulaRecord* formula = cells.GetFormula(a.Row - 1, a.Col - 1);
    if (!formula) continue;
    // With onlyExternal, formulas with no tokens, or with no 3-D or external-name token, keep
    // their formula.
    if (onlyExternal && (!formula->Tokens || !HasExternalPart(*formula->Tokens))) continue;
    const TCellValue value = TCellValue::FromSingleFormulaValue(formula->CachedResult.Value());
    // The cached result becomes the cell's value, and the cell keeps its existing format.
    cells.SetCellValue(a.Row - 1, a.Col - 1, value, cells.GetXF(a.Row - 1, a.Col - 1, -1));
  }
  SetRecalcNeeded(true);
}

void TDzvSpreadsheet::ConvertExternalNamesToValues(bool recalc) {
  CheckActiveSheet();
  if (recalc) Recalc(false);
  TNameRecordList& names = model_->Globals->Names;
  TReferences& references = model_->Globals->References;
  // Walking from the end lets a deletion leave the indices still to visit unchanged. Names whose
  // formula refers to another workbook are deleted.
  for (int32_t i = names.Count() - 1; i >= 0; --i) {
    const TNameRecord* name = names[i];
    if (name->Formula && RefersToOtherWorkbook(*name->Formula, references)) names.DeleteName(i);
  }
}

}  // namespace dzv
