/*
 * Worksheet text functions: length, case, trimming, cleaning, Unicode conversion, LEFT, RIGHT, MID
 * and REPLACE, searching, substitution, repetition, comparison, HYPERLINK, FORMULATEXT, TEXTJOIN
 * and CONCAT. Tokens take their arguments in one of three ways: as one text or number through
 * single-argument base classes, as typed values through EvaluateTypedArgs and EvaluateArgs, or
 * fetched by the token and handed to Compute. HYPERLINK, FORMULATEXT and TEXTJOIN with CONCAT move
 * the token-list cursor themselves, meeting arguments last first. Functions that build long texts
 * are bounded by kMaxTextLength, shared with the TEXTJOIN aggregate, and all makers are registered
 * from kTextTokens.
 */
#include "engine/functions/TextFunctions.h"

#include <algorithm>
#include <array>

#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/Wildcards.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"
#include "engine/functions/TextJoinAggregate.h"

namespace dzv {
namespace {

using plat::UString;

// Texts longer than this are refused by the functions that build them.
constexpr size_t kMaxTextLength = TTextJoinAggregate::kMaxLength;

// Typed-argument specs pair the kind an argument converts to with a default value; the NumberArg
// type picks the numeric conversion, UInt for counts and starts.
TTypedArg TextArg() { return {TArgType::String, TSingleFormulaValue::FromString(UString())}; }
TTypedArg NumberArg(TArgType type, double value) { return {type, TSingleFormulaValue::FromNumber(value)}; }

// The cast truncates the number toward zero.
int32_t IntOf(const TSingleFormulaValue& v) { return static_cast<int32_t>(v.Number); }
const UString& TextOf(const TSingleFormulaValue& v) { return v.Text; }

// A count or start of own fetching; false with the error in code.
bool NonNegativeInt(const TFormulaValue& value, int32_t& result, int32_t& code) {
  return TryValueToUInt(value, result, code);
}

// --- one text -------------------------------------------------------------------------

class TLengthToken final : public TCopyableToken<TLengthToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    // Counts code units of the string, not characters.
    return TFormulaValue::FromDouble(static_cast<double>(text.size()));
  }
};

class TLowerToken final : public TCopyableToken<TLowerToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override { return Text(StrToLower(text, true)); }
};

class TUpperToken final : public TCopyableToken<TUpperToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override { return Text(StrToUpper(text, true)); }
};

class TTrimToken final : public TCopyableToken<TTrimToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    // Strips code units 32 and below, spaces and control characters, from both ends only.
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= 32) ++first;
    while (last > first && text[last - 1] <= 32) --last;
    return Text(text.substr(first, last - first));
  }
};

class TAscToken final : public TCopyableToken<TAscToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override { return Text(text); }
};

class TProperToken final : public TCopyableToken<TProperToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    UString result(text);
    bool afterLetter = false;
    // A character is upper-cased when the one before it is not a letter and lower-cased otherwise,
    // so hELLO wORLD 2nd becomes Hello World 2Nd.
    for (char16_t& c : result) {
      const bool letter = CharIsLetter(c);
      c = afterLetter ? CharToLower(c) : CharToUpper(c);
      afterLetter = letter;
    }
    return Text(std::move(result));
  }
};

class TCleanToken final : public TCopyableToken<TCleanToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    UString result;
    result.reserve(text.size());
    // Drops every code unit below 32; the rest keep their order.
    for (char16_t c : text)
      if (c >= 32) result += c;
    return Text(std::move(result));
  }
};

class TUnicodeToken final : public TCopyableToken<TUnicodeToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    if (text.empty()) return Error(ErrValue);
    // The code point at index 0; empty text gives #VALUE!.
    return TFormulaValue::FromDouble(static_cast<double>(CharCodePointAt(text, 0)));
  }
};

class TUnicharToken final : public TCopyableToken<TUnicharToken, TOneDoubleArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(double n, bool) const override {
    // These checks run on the raw number before truncation: 0 gives #VALUE!, while the listed
    // ranges and anything outside 0 to 1114111, negatives and NaN included, give #N/A.
    if (n == 0) return Error(ErrValue);
    if (n >= 55296 && n <= 57343) return Error(ErrNA);
    if ((n >= 57344 && n <= 63743) || (n >= 983040 && n <= 1048573) || (n >= 1048576 && n <= 1114109))
      return Error(ErrNA);
    if (!(n >= 0 && n < 1114112)) return Error(ErrNA);
    // The whole part is used, so 65.9 gives A while 0.5 truncates to 0 and gives #VALUE!; the next
    // check also gives #N/A for 64976 to 65007 and for any value whose low 16 bits are 65534 or
    // 65535.
    const int64_t t = static_cast<int64_t>(n);
    if (t == 0) return Error(ErrValue);
    if ((t >= 64976 && t <= 65007) || (t & 0xFFFF) == 65534 || (t & 0xFFFF) == 65535) return Error(ErrNA);
    return Text(CodePointToString(static_cast<uint32_t>(t)));
  }
};

// --- typed arguments ---------------------------------------------------------------------

// LEFT and RIGHT: (text, count), count 1 when left out.
class TLeftRightToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return EvaluateTypedArgs(*this, list, info, flags, state, {TextArg(), NumberArg(TArgType::UInt, 1)});
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    const UString& text = TextOf(values[0]);
    // The count comes from the typed UInt argument, or is 1 when only the text was passed.
    const int32_t count = values.size() > 1 ? IntOf(values[1]) : 1;
    return Text(Cut(text, count));
  }
  virtual UString Cut(const UString& text, int32_t count) const = 0;
};

class TLeftToken final : public TCopyableToken<TLeftToken, TLeftRightToken> {
 public:
  using TCopyableToken::TCopyableToken;
  UString Cut(const UString& text, int32_t count) const override {
    // A count at or past the length returns the whole text: LEFT of abc with 5 gives abc, with 2
    // gives ab.
    return static_cast<size_t>(count) < text.size() ? text.substr(0, static_cast<size_t>(count)) : text;
  }
};

class TRightToken final : public TCopyableToken<TRightToken, TLeftRightToken> {
 public:
  using TCopyableToken::TCopyableToken;
  UString Cut(const UString& text, int32_t count) const override {
    // Takes the last count code units: RIGHT of hello with 2 starts at index 3 and gives lo.
    return static_cast<size_t>(count) < text.size() ? text.substr(text.size() - static_cast<size_t>(count)) : text;
  }
};

class TMidToken final : public TCopyableToken<TMidToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return EvaluateTypedArgs(*this, list, info, flags, state,
                             {TextArg(), NumberArg(TArgType::UInt, 0), NumberArg(TArgType::UInt, 0)});
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    const UString& text = TextOf(values[0]);
    const int32_t start = IntOf(values[1]), count = IntOf(values[2]);
    // The start is 1-based and must be at least 1; plat::Copy receives the 1-based start and the
    // count as given.
    if (start <= 0) return Error(ErrValue);
    return Text(plat::Copy(text, start, count));
  }
};

class TReplaceToken final : public TCopyableToken<TReplaceToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return EvaluateTypedArgs(*this, list, info, flags, state,
                             {TextArg(), NumberArg(TArgType::UInt, 0), NumberArg(TArgType::UInt, 0), TextArg()});
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    // Example: REPLACE(abcdef, 2, 3, XY) keeps a, appends XY, then the tail from index 4, ef,
    // giving aXYef; a count of 0 inserts without removing anything.
    const UString& old = TextOf(values[0]);
    // Held in 64 bits so that start - 1 + count cannot overflow for large 32-bit inputs.
    const int64_t start = IntOf(values[1]), count = IntOf(values[2]);
    if (start <= 0) return Error(ErrValue);
    const int64_t length = static_cast<int64_t>(old.size());
    UString result = plat::Copy(old, 1, start - 1);
    result += TextOf(values[3]);
    // When start - 1 + count reaches the length, nothing of the old tail is kept.
    if (start - 1 + count < length) result += old.substr(static_cast<size_t>(start - 1 + count));
    return Text(std::move(result));
  }
};

class TConcatenateToken final : public TCopyableToken<TConcatenateToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // One String spec per argument, each defaulting to empty text, so every argument arrives as
    // text and EvaluateArgs joins them in order.
    const size_t n = static_cast<size_t>(std::max(ArgCount, 0));
    std::vector<TArgType> types(n, TArgType::String);
    std::vector<TSingleFormulaValue> values(n, TSingleFormulaValue::FromString(UString()));
    return EvaluateWithArgTypes(list, info, flags, state, false, types, values);
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    UString result;
    for (const TSingleFormulaValue& v : values) result += TextOf(v);
    return Text(std::move(result));
  }
};

class TSearchToken final : public TCopyableToken<TSearchToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return EvaluateTypedArgs(*this, list, info, flags, state, {TextArg(), TextArg(), NumberArg(TArgType::UInt, 1)});
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    const UString& find = TextOf(values[0]);
    // With only one value the text is searched within itself; the start defaults to 1.
    const UString& within = values.size() > 1 ? TextOf(values[1]) : find;
    const int64_t start = values.size() > 2 ? IntOf(values[2]) : 1;
    // The start must lie from 1 to the length plus one; an empty text sought matches at the start
    // itself.
    if (start - 1 < 0 || start - 1 > static_cast<int64_t>(within.size())) return Error(ErrValue);
    if (find.empty()) return TFormulaValue::FromDouble(static_cast<double>(start));
    const int32_t at = SearchWithWildcards(find, within, static_cast<int32_t>(start - 1), 3);
    if (at < 0) return Error(ErrValue);
    // The 0-based index found becomes the 1-based result; not found gives #VALUE!.
    return TFormulaValue::FromDouble(at + 1);
  }
};

// --- own fetching -------------------------------------------------------------------------

class TFindToken final : public TCopyableToken<TFindToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo&, const std::vector<TFormulaValue>& args) const override {
    // args[0] is the text sought and args[1] the text searched; the start, when given, is fetched
    // here as an unsigned integer.
    if (args.size() < 2) return Error(ErrValue);
    int32_t start = 1, code = 0;
    if (args.size() >= 3 && !NonNegativeInt(args[2], start, code)) return Error(code);
    const UString within = OperandText(args[1]), find = OperandText(args[0]);
    // Same range rules as SEARCH: FIND(b, abcb, 3) searches from index 2, finds b at index 3 and
    // returns 4.
    if (start - 1 < 0 || static_cast<size_t>(start - 1) > within.size()) return Error(ErrValue);
    if (find.empty()) return TFormulaValue::FromDouble(start);
    const int32_t at = StrIndexOfFrom(within, find, start - 1, 0);
    if (at < 0) return Error(ErrValue);
    return TFormulaValue::FromDouble(at + 1);
  }
};

class TSubstituteToken final : public TCopyableToken<TSubstituteToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo&, const std::vector<TFormulaValue>& args) const override {
    // Text, old text and new text are needed; an instance, when given, must be 1 or more.
    if (args.size() < 3) return Error(ErrValue);
    int32_t instance = 0, code = 0;
    const bool hasInstance = args.size() >= 4;
    if (hasInstance) {
      if (!NonNegativeInt(args[3], instance, code)) return Error(code);
      if (instance == 0) return Error(ErrValue);
    }
    const UString replacement = OperandText(args[2]), old = OperandText(args[1]), text = OperandText(args[0]);
    if (!hasInstance) {
      // Without an instance every non-overlapping occurrence is replaced left to right, so
      // SUBSTITUTE(aaaa, aa, b) gives bb; an empty old text or empty text returns the text as it
      // is.
      if (old.empty() || text.empty()) return Text(text);
      UString result;
      size_t from = 0;
      for (size_t at = text.find(old); at != UString::npos; at = text.find(old, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + old.size();
        // The growing result is checked after each replacement and refused once it passes twice
        // kMaxTextLength plus 2.
        if (result.size() > 2 * kMaxTextLength + 2) return Error(ErrValue);
      }
      result.append(text, from, UString::npos);
      return Text(std::move(result));
    }
    // The n-th occurrence; overlapping ones count, each search starting one
    // code unit after the previous match. An empty old text is found at
    // every index.
    int64_t at = -1;
    // Example: SUBSTITUTE(aaaa, aa, b, 2) finds aa at 0, then searches from 1 and finds it at 1,
    // giving a + b + a = aba; too few occurrences return the text unchanged.
    for (int32_t k = 0; k < instance; ++k) {
      const size_t from = static_cast<size_t>(at + 1);
      if (from > text.size()) return Text(text);
      const size_t found = text.find(old, from);
      if (found == UString::npos) return Text(text);
      at = static_cast<int64_t>(found);
    }
    return Text(text.substr(0, static_cast<size_t>(at)) + replacement +
                text.substr(static_cast<size_t>(at) + old.size()));
  }
};

class TExactToken final : public TCopyableToken<TExactToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo&, const std::vector<TFormulaValue>& args) const override {
    if (args.size() < 2) return Error(ErrValue);
    // Compares the two texts code unit by code unit, so case and every character matter.
    return TFormulaValue::FromBoolean(OperandText(args[0]) == OperandText(args[1]));
  }
};

class TReptToken final : public TCopyableToken<TReptToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo&, const std::vector<TFormulaValue>& args) const override {
    if (args.size() < 2) return Error(ErrValue);
    int32_t count = 0, code = 0;
    // The count must be an unsigned integer; 0 gives empty text.
    if (!NonNegativeInt(args[1], count, code)) return Error(code);
    const UString text = OperandText(args[0]);
    // The result is bounded as TEXTJOIN's is, before anything is allocated.
    if (static_cast<uint64_t>(count) * text.size() > kMaxTextLength) return Error(ErrValue);
    UString result;
    // The 64-bit product checked above cannot wrap for a 32-bit count, so this reserve is already
    // bounded and the loop appends without reallocating.
    result.reserve(static_cast<size_t>(count) * text.size());
    for (int32_t i = 0; i < count; ++i) result += text;
    return Text(std::move(result));
  }
};

class THyperlinkToken final : public TCopyableToken<THyperlinkToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Arguments are met last first: with two or more, the friendly name is evaluated, any middle
    // arguments are skipped, and then the link location is evaluated.
    TFormulaValue friendly;
    if (ArgCount >= 2) {
      friendly = list.EvalArg(info, flags, state);
      for (int32_t i = ArgCount - 2; i > 0; --i) list.SkipArg();
      if (friendly.IsError()) {
        // The link argument is skipped so that the cursor still ends past the token's arguments.
        list.SkipArg();
        return friendly;
      }
    }
    TFormulaValue link = ArgCount >= 1 ? list.EvalArg(info, flags, state) : TFormulaValue();
    // An error in the link wins over the name; with one argument the link itself is the result,
    // otherwise the friendly name.
    if (link.IsError() || ArgCount < 2) return link;
    return friendly;
  }
};

// --- FORMULATEXT ---------------------------------------------------------------------------

IFormulaWorkbook* WorkbookOf(const TAddress& a) { return dynamic_cast<IFormulaWorkbook*>(a.Workbook); }

// The formula text of one cell with a leading = added when missing; a cell without a formula, or a
// workbook that is not an IFormulaWorkbook, gives #N/A.
TSingleFormulaValue FormulaTextOf(const TAddress& a, int32_t row, int32_t col) {
  IFormulaWorkbook* book = WorkbookOf(a);
  if (!book) return TSingleFormulaValue::FromError(ErrNA);
  int32_t format = 0;
  const TCellValue v = book->GetCellValueOnSheet(a.Sheet, row, col, format);
  if (!v.IsFormula()) return TSingleFormulaValue::FromError(ErrNA);
  UString text = v.GetAsFormula().Text;
  if (text.empty() || text[0] != u'=') text.insert(text.begin(), u'=');
  return TSingleFormulaValue::FromString(std::move(text));
}

class TFormulaTextToken final : public TCopyableToken<TFormulaTextToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    const TFormulaValue ref = list.EvalRefArg(info, flags, state);
    TAddress first, last;
    bool single = false;
    // A value that is not a reference gives #VALUE!, and a single cell gives one text.
    if (!ReferenceCorners(ref, first, last, single)) return Error(ErrValue);
    if (single) return TFormulaValue::FromSingleValue(FormulaTextOf(first, first.Row, first.Col));
    // An area of several cells must lie on one sheet of one workbook, else #VALUE!; its cells are
    // read one by one through CellByCellArray.
    if (first.Workbook != last.Workbook || first.Sheet != last.Sheet) return Error(ErrValue);
    return CellByCellArray(first, last, [](const TAddress& a, int32_t row, int32_t col) {
      return FormulaTextOf(a, row, col);
    });
  }
};

// --- TEXTJOIN and CONCAT -----------------------------------------------------------------------

// The texts of the delimiter argument: an area's cells sheet by sheet, row
// by row, an array's elements row by row, or one value's text. The first
// error cell or element met is the result.
TFormulaValue DelimiterTexts(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                             std::vector<UString>& delimiters) {
  // The position is saved because EvalRefArg consumes the argument; a result that is not a cell or
  // range rewinds and evaluates the argument again as a value.
  const int32_t saved = list.Position();
  const TFormulaValue ref = list.EvalRefArg(info, flags, state);
  if (ref.IsCellAddress() || ref.IsCellRange()) {
    TAddress first, last;
    bool single = false;
    if (!ReferenceCorners(ref, first, last, single)) return Error(ErrValue);
    // Corners in different workbooks give #REF!, and a workbook that is not an IFormulaWorkbook
    // gives #N/A.
    if (first.Workbook != last.Workbook) return Error(ErrRef);
    IFormulaWorkbook* book = dynamic_cast<IFormulaWorkbook*>(first.Workbook);
    if (!book) return Error(ErrNA);
    // Sheets are walked in ascending order whichever corner names the lower one.
    const int32_t s1 = std::min(first.Sheet, last.Sheet), s2 = std::max(first.Sheet, last.Sheet);
    // The cell count is computed in 64 bits and refused with #NUM! above kMaxAggregateElements
    // before any cell is read; 2 sheets of 10 rows by 3 columns is 60 cells.
    const int64_t count = (int64_t(s2) - s1 + 1) * (int64_t(last.Row) - first.Row + 1) * (int64_t(last.Col) - first.Col + 1);
    if (count > kMaxAggregateElements) return Error(ErrNum);
    for (int32_t sheet = s1; sheet <= s2; ++sheet)
      for (int32_t row = first.Row; row <= last.Row; ++row)
        for (int32_t col = first.Col; col <= last.Col; ++col) {
          const TCellValue cell =
              CellValueToCalcValue(book->GetCellValueForCalc(sheet, row, col, flags, state, -1), info.Dates1904());
          if (cell.IsError()) return Error(cell.GetAsError());
          delimiters.push_back(CellValueAsText(cell));
        }
    return TFormulaValue();
  }
  list.SetPosition(saved);
  const TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
  if (v.IsError()) return v;
  if (v.IsArray()) {
    for (const auto& row : *v.Array)
      for (const TSingleFormulaValue& e : row) {
        if (e.IsError()) return TFormulaValue::FromSingleValue(e);
        delimiters.push_back(CellValueAsText(TCellValue::FromSingleFormulaValue(e)));
      }
  } else {
    delimiters.push_back(OperandText(v));
  }
  return TFormulaValue();
}

// One class serves TEXTJOIN and CONCAT; Concat decides whether the first two arguments are the
// delimiter and the ignore-empty flag or texts like the rest.
class TTextJoinAndConcatToken final : public TBaseFunctionToken {
 public:
  TTextJoinAndConcatToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool concat)
      : TBaseFunctionToken(argCount, tokenId, source), Concat(concat) {}
  // Set for CONCAT, clear for TEXTJOIN.
  const bool Concat;

  TTokenPtr CreateCopy() const override {
    // The copy keeps Concat, so a copied token joins the same way.
    return MakeToken<TTextJoinAndConcatToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr),
                                              Concat);
  }
  bool SameToken(const TBaseParsedToken* other) const override {
    // Concat must also match, so a TEXTJOIN token and a CONCAT token are never the same token.
    return TBaseFunctionToken::SameToken(other) && static_cast<const TTextJoinAndConcatToken*>(other)->Concat == Concat;
  }

  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    std::vector<int32_t> positions;
    // Records where each argument starts so they can be visited in any order, #N/A if that fails;
    // the cursor after recording is restored once Join, which jumps among the arguments, is done.
    if (!RecordArgPositions(list, positions)) return Error(ErrNA);
    const int32_t before = list.Position();
    TFormulaValue result = Join(list, info, flags, state, positions);
    list.SetPosition(before);
    return result;
  }

 private:
  void GoTo(TParsedTokenList& list, const std::vector<int32_t>& positions, int32_t argIndex) const {
    // positions holds arguments last first: with ArgCount 4, argument 0 is positions[3] and
    // argument 3 is positions[0].
    list.SetPosition(positions[static_cast<size_t>(ArgCount - 1 - argIndex)]);
  }

  TFormulaValue Join(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                     const std::vector<int32_t>& positions) const {
    // TEXTJOIN needs the delimiter, the flag and at least one text.
    if (!Concat && ArgCount < 3) return Error(ErrNA);
    std::vector<UString> delimiters;
    bool ignoreEmpty = true;
    TFormulaValueArray2 ignoreArray;
    if (!Concat) {
      // The ignore-empty flag is read before the delimiters; it may come back as an array in
      // ignoreArray instead of one boolean.
      GoTo(list, positions, 1);
      if (TFormulaValue status = GetBoolArg(list, info, flags, state, ignoreArray, ignoreEmpty); !status.IsEmpty())
        return status;
      GoTo(list, positions, 0);
      if (TFormulaValue status = DelimiterTexts(list, info, flags, state, delimiters); !status.IsEmpty())
        return status;
    }
    // A single flag joins once; an array of flags joins the texts again for each element, one
    // result per element.
    if (!ignoreArray) return JoinTexts(list, info, flags, state, positions, delimiters, ignoreEmpty);
    const int32_t rows = FormulaArrayLength(ignoreArray, 0), cols = FormulaArrayLength(ignoreArray, 1);
    TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const TSingleFormulaValue& e = (*ignoreArray)[static_cast<size_t>(r)][static_cast<size_t>(c)];
        TSingleFormulaValue& out = (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)];
        bool flag = false;
        // An error element is copied as it is, and an element that does not convert to a boolean
        // gives #VALUE! in its place.
        if (e.IsError())
          out = e;
        else if (!TryValueToBoolean(TFormulaValue::FromSingleValue(e), flag))
          out = TSingleFormulaValue::FromError(ErrValue);
        else
          out = JoinTexts(list, info, flags, state, positions, delimiters, flag).GetSingleValue();
      }
    return CollapseSingleElementArray(TFormulaValue::FromArray(result));
  }

  TFormulaValue JoinTexts(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          const std::vector<int32_t>& positions, const std::vector<UString>& delimiters,
                          bool ignoreEmpty) const {
    TTextJoinAggregate join(delimiters, ignoreEmpty);
    // CONCAT joins from argument 0, TEXTJOIN from argument 2, after the delimiter and the flag.
    for (int32_t arg = Concat ? 0 : 2; arg < ArgCount; ++arg) {
      GoTo(list, positions, arg);
      const TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &join);
      if (v.IsError()) return v;
      // When the aggregate took the argument's values during evaluation, nothing more is added for
      // it.
      if (join.TakeAggregated()) continue;
      if (v.IsArray()) {
        // An array result is added element by element; a failure status ends the join with that
        // status.
        if (TFormulaValue status = join.AddArray(v.Array); !status.IsEmpty()) return status;
        join.TakeAggregated();
        continue;
      }
      // A missing argument adds empty text; Add returning false gives #VALUE!.
      if (!join.Add(v.IsMissingArg() ? UString() : OperandText(v))) return Error(ErrValue);
    }
    return Text(join.Result());
  }
};

}  // namespace

// --- registration --------------------------------------------------------------------------

namespace {

// One maker for each Concat value, so both functions are built from the same class and differ only
// in Concat.
template <bool Concat>
TFunctionTokenMaker TextJoinMaker() {
  return [](int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<TTextJoinAndConcatToken>(argCount, tokenId, source, Concat);
  };
}

// Function ids paired with their token makers; RegisterTextTokens and UnregisterTextTokens walk
// this same table.
constexpr TTokenMakerEntry kTextTokens[] = {
    {31, TokenMakerOf<TMidToken>},         {32, TokenMakerOf<TLengthToken>},
    {115, TokenMakerOf<TLeftToken>},       {116, TokenMakerOf<TRightToken>},
    {112, TokenMakerOf<TLowerToken>},      {113, TokenMakerOf<TUpperToken>},
    {118, TokenMakerOf<TTrimToken>},       {214, TokenMakerOf<TAscToken>},
    {114, TokenMakerOf<TProperToken>},     {162, TokenMakerOf<TCleanToken>},
    {119, TokenMakerOf<TReplaceToken>},    {124, TokenMakerOf<TFindToken>},
    {82, TokenMakerOf<TSearchToken>},      {120, TokenMakerOf<TSubstituteToken>},
    {336, TokenMakerOf<TConcatenateToken>}, {117, TokenMakerOf<TExactToken>},
    {30, TokenMakerOf<TReptToken>},        {598, TextJoinMaker<false>},
    {599, TextJoinMaker<true>},            {594, TokenMakerOf<TUnicharToken>},
    {595, TokenMakerOf<TUnicodeToken>},    {572, TokenMakerOf<TFormulaTextToken>},
    {359, TokenMakerOf<THyperlinkToken>},
};

}  // namespace

void functions::RegisterTextTokens() { RegisterTokenMakers(kTextTokens); }
void functions::UnregisterTextTokens() { UnregisterTokenMakers(kTextTokens); }

}  // namespace dzv
