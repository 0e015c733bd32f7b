/*
 * Converts a parsed formula, token by token in reverse Polish order, into a list of public tokens.
 * starts_ records, for each parsed index, where that token's public tokens begin in the result, so
 * a later user-defined call can delete the name tokens already emitted for its first argument.
 * view_ wraps the same token pointers in a list whose cursor can move for skipping operands while
 * the source list stays const. Sheets and names come from globals; when globals is null, names and
 * external-sheet references become unsupported tokens.
 */
#include "engine/formulas/PublicTokenConversion.h"

#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/PublicTokens.h"
#include "engine/formulas/TokenListBuilder.h"

namespace dzv {
namespace {

using plat::UString;

// Default members are all empty, and First equal to Last is the single-sheet case Cell tests for.
struct TSheets {
  UString File, First, Last;
};

class TPublicConverter {
 public:
  TPublicConverter(IFormulaGlobals* globals, const TParsedTokenList& tokens) : globals_(globals), tokens_(tokens) {}

  std::shared_ptr<ITokenList> Convert() {
    result_ = TTokenList::Create();
    std::vector<TBaseParsedToken*> raw;
    raw.reserve(static_cast<size_t>(tokens_.Count()));
    for (int32_t i = 0; i < tokens_.Count(); ++i) raw.push_back(tokens_.GetToken(i));
    view_ = std::make_unique<TTokenListView>(std::move(raw));
    // The tokens for which Make returns null add nothing, so such an index gets the same start as
    // the next one.
    starts_.assign(static_cast<size_t>(tokens_.Count()) + 1, 0);
    for (int32_t i = 0; i < tokens_.Count(); ++i) {
      starts_[static_cast<size_t>(i)] = result_->Count();
      Add(i, *tokens_.GetToken(i));
    }
    return result_;
  }

 private:
  static std::unique_ptr<TToken> Unsupported() { return std::make_unique<TTokenUnsupported>(); }

  bool SheetsOf(int32_t externSheet, TSheets& sheets) {
    // Negative and 0xFFFF external-sheet indexes mean there is no sheet to name, and false leaves
    // sheets empty.
    if (!globals_ || externSheet < 0 || externSheet == 0xFFFF) return false;
    globals_->References().GetSheetNames(externSheet, sheets.File, sheets.First, sheets.Last);
    return true;
  }

  std::unique_ptr<TToken> Range(const TAreaToken& a, const TSheets& sheets) {
    // Parsed rows and columns start at 0 and public ones at 1: FirstRow 0 becomes row 1.
    TTokenRangeCoordinates c{sheets.File, sheets.First, sheets.Last,
                             a.FirstRow + 1, a.FirstCol + 1, a.LastRow + 1, a.LastCol + 1,
                             a.FirstRowAbsolute, a.FirstColAbsolute, a.LastRowAbsolute, a.LastColAbsolute};
    if (a.IsNToken()) return std::make_unique<TTokenRelativeCellRange>(std::move(c));
    return std::make_unique<TTokenCellRange>(std::move(c));
  }

  std::unique_ptr<TToken> Cell(const TRefToken& r, const TSheets& sheets) {
    // A cell on a range of sheets has no address form: it is a one-cell range.
    if (sheets.Last != sheets.First) {
      TTokenRangeCoordinates c{sheets.File, sheets.First, sheets.Last, r.Row + 1, r.Col + 1, r.Row + 1, r.Col + 1,
                               r.RowAbsolute, r.ColAbsolute, r.RowAbsolute, r.ColAbsolute};
      if (r.IsNToken()) return std::make_unique<TTokenRelativeCellRange>(std::move(c));
      return std::make_unique<TTokenCellRange>(std::move(c));
    }
    if (r.IsNToken())
      return std::make_unique<TTokenRelativeCellAddress>(sheets.File, sheets.First, r.Row + 1, r.Col + 1);
    // Reached only when First equals Last, which includes the case with no sheet at all.
    return std::make_unique<TTokenCellAddress>(
        sheets.File, TCellAddress::CreateSheet(sheets.First, r.Row + 1, r.Col + 1, r.RowAbsolute, r.ColAbsolute));
  }

  // The name's public token, or null when the workbook does not resolve it.
  std::unique_ptr<TToken> Name(const TNameToken& name) {
    if (!globals_) return nullptr;
    UString text, sheet, file;
    // For an external name the file comes from its external sheet; if that sheet cannot be
    // resolved, the file stays empty.
    if (const auto* nameX = dynamic_cast<const TNameXToken*>(&name)) {
      TSheets sheets;
      SheetsOf(nameX->ExternSheet, sheets);
      file = sheets.File;
      text = globals_->References().GetNameText(nameX->ExternSheet, name.NameIndex - 1, false);
    } else {
      IFormulaNameList& names = globals_->Names();
      // NameIndex counts from 1, so index 0 is the first entry, and anything outside the list
      // yields null.
      const int32_t index = name.NameIndex - 1;
      if (index < 0 || index >= names.Count()) return nullptr;
      text = names.GetName(index);
      const int32_t scope = names.GetNameSheet(index);
      if (scope >= 0) sheet = globals_->GetSheetName(scope);
    }
    // A TTokenName that cannot be built from these texts throws, and that is reported as an
    // unresolved name.
    try {
      return std::make_unique<TTokenName>(std::move(text), std::move(sheet), std::move(file));
    } catch (const EDudoZovCoreException&) {
      return nullptr;
    }
  }

  // A user-defined call: its first argument, a name, becomes the name of the call.
  std::unique_ptr<TToken> UserDefinedCall(int32_t index, const TBaseFunctionToken& call) {
    if (call.ArgCount < 1) return Unsupported();
    TParsedTokenList& list = view_->List();
    // Starting at the call, skipping ArgCount-1 operands leaves the cursor at the second argument,
    // and one more skip leaves it at the first. For [Name, 1, 2, call(3)] at index 3 this gives
    // argsStart 1 and nameStart 0. A missing operand makes CheckSkipArg raise, and Convert does
    // not catch it.
    list.SetPosition(index);
    for (int32_t i = 1; i < call.ArgCount; ++i) list.CheckSkipArg();
    const int32_t argsStart = list.Position();
    list.CheckSkipArg();
    const int32_t nameStart = list.Position();
    const TNameToken* name = nullptr;
    for (int32_t i = nameStart; i < argsStart; ++i) {
      const TBaseParsedToken* t = tokens_.GetToken(i);
      if (dynamic_cast<const TAttrSpaceToken*>(t)) continue;
      // The first argument may hold only spaces and exactly one name; a second name or any other
      // token makes the whole call unsupported.
      if (name || !(name = AsNameToken(t))) return Unsupported();
    }
    std::unique_ptr<TToken> public_name = name ? Name(*name) : nullptr;
    if (!public_name) return Unsupported();
    UString text = static_cast<const TTokenName&>(*public_name).Name;
    UString registered;
    // When the name matches a user-defined function, the text the workbook returns replaces it.
    if (globals_->FindUserDefinedFunction(text, registered)) text = registered;
    // The name's tokens (and the spaces before it) give way to the call.
    const int32_t from = starts_[static_cast<size_t>(nameStart)];
    const int32_t removed = starts_[static_cast<size_t>(argsStart)] - from;
    for (int32_t i = 0; i < removed; ++i) result_->Delete(from);
    for (int32_t i = argsStart; i < index; ++i) starts_[static_cast<size_t>(i)] -= removed;
    return TTokenFunction::UserDefined(std::move(text), call.ArgCount - 1);
  }

  std::unique_ptr<TToken> Function(int32_t index, const TBaseParsedToken& token) {
    const TBaseFunctionToken* f = AsFunctionToken(&token);
    if (!f) return Unsupported();
    const TCellFunctionData& data = *f->GetFunctionData();
    // Function data with Id 255 takes the user-defined path; any other function must be known by
    // name to TXlsFunction.
    if (data.Id == 255) return UserDefinedCall(index, *f);
    if (!TXlsFunction::FindFunctionByName(data.Name)) return Unsupported();
    return std::make_unique<TTokenFunction>(data.Name, f->ArgCount);
  }

  std::unique_ptr<TToken> Attribute(const TBaseParsedToken& token) {
    if (const auto* space = dynamic_cast<const TAttrSpaceToken*>(&token)) {
      // Only SpaceKind 0 to 5 with at least one space is converted; anything else yields null and
      // adds no token. An odd kind means carriage returns, and kind/2 gives the position: kind 3
      // gives carriage returns at position 1.
      if (space->SpaceKind > 5 || space->SpaceCount < 1) return nullptr;
      return std::make_unique<TTokenWhitespace>(
          space->SpaceCount,
          space->SpaceKind % 2 ? TTokenWhitespaceCharacter::CarriageReturn : TTokenWhitespaceCharacter::Blank,
          static_cast<TTokenWhitespacePosition>(space->SpaceKind / 2));
    }
    if (dynamic_cast<const TAttrSumToken*>(&token)) return std::make_unique<TTokenFunction>(u"SUM", 1);
    return Unsupported();
  }

  std::unique_ptr<TToken> Make(int32_t index, const TBaseParsedToken& token) {
    // The base id folds the operand class, so 0x44 and 0x64 both reach case 0x24; only structured
    // references have negative ids, which BaseTokenId keeps.
    const int32_t id = token.GetBaseId();
    if (id < 0) {
      const auto& s = static_cast<const TStructRefToken&>(token);
      TSheets sheets;
      SheetsOf(s.ExternSheet, sheets);
      return std::make_unique<TTokenStructuredReference>(sheets.File, s.TableName, s.Args);
    }
    if (dynamic_cast<const TUnsupportedToken*>(&token)) return Unsupported();
    switch (id) {
      case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
      case 0x0D: case 0x0E: case 0x12: case 0x13: case 0x14:
        // These ids are passed straight through as TOperator values.
        return std::make_unique<TTokenOperator>(static_cast<TOperator>(id));
      case 0x0F: return std::make_unique<TTokenRangeOp>(TRangeOp::Intersection);
      case 0x10: return std::make_unique<TTokenRangeOp>(TRangeOp::Union);
      case 0x11: return std::make_unique<TTokenRangeOp>(TRangeOp::Range);
      case 0x15: return std::make_unique<TTokenParenthesis>();
      case 0x16: return std::make_unique<TTokenMissingArgument>();
      case 0x17: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
        return std::make_unique<TTokenData>(static_cast<const TDataToken&>(token).Value);
      case 0x20: {
        const auto& array = static_cast<const TArrayDataToken&>(token);
        if (!array.Data) return Unsupported();
        return std::make_unique<TTokenDataArray>(array.Data);
      }
      case 0x19: return Attribute(token);
      case 0x21: case 0x22: return Function(index, token);
      case 0x23: case 0x39: {
        std::unique_ptr<TToken> name = Name(static_cast<const TNameToken&>(token));
        return name ? std::move(name) : Unsupported();
      }
      case 0x24: case 0x2C: return Cell(static_cast<const TRefToken&>(token), TSheets());
      case 0x25: case 0x2D: return Range(static_cast<const TAreaToken&>(token), TSheets());
      case 0x2A: return std::make_unique<TTokenReferenceError>(false, false);
      case 0x2B: return std::make_unique<TTokenReferenceError>(true, false);
      case 0x3C: return std::make_unique<TTokenReferenceError>(false, true);
      case 0x3D: return std::make_unique<TTokenReferenceError>(true, true);
      case 0x3A: case 0x3B: {
        TSheets sheets;
        // An external reference whose sheets cannot be resolved becomes unsupported rather than a
        // reference without a sheet.
        if (!SheetsOf(token.GetExternSheet(), sheets)) return Unsupported();
        if (id == 0x3A) return Cell(static_cast<const TRefToken&>(token), sheets);
        return Range(static_cast<const TAreaToken&>(token), sheets);
      }
      default: return Unsupported();
    }
  }

  void Add(int32_t index, const TBaseParsedToken& token) {
    // A null from Make adds nothing, leaving the result one token shorter than the source.
    if (std::unique_ptr<TToken> t = Make(index, token)) result_->Add(std::move(t));
  }

  IFormulaGlobals* globals_;
  const TParsedTokenList& tokens_;
  std::shared_ptr<ITokenList> result_;
  std::unique_ptr<TTokenListView> view_;
  std::vector<int32_t> starts_;
};

}  // namespace

std::shared_ptr<ITokenList> ConvertParsedTokensToTokenList(IFormulaGlobals* globals, const TParsedTokenList& tokens) {
  // The converter keeps per-run state in result_, view_ and starts_, so each call builds a new
  // one.
  return TPublicConverter(globals, tokens).Convert();
}

}  // namespace dzv
