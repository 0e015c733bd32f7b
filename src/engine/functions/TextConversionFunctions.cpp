/*
 * Worksheet functions that convert between numbers and texts: TEXT formats through the number
 * formatter, VALUE parses numbers and dates, DOLLAR and FIXED round and then build digit strings
 * from the platform format settings, CODE and CHAR map between characters and ANSI bytes, T and N
 * filter by type, ROMAN and ARABIC handle Roman numerals, and BASE and DECIMAL change radix. Each
 * is a token class whose Compute or Evaluate builds the result from arguments fetched for it or by
 * itself, keeping nothing between calls. The makers are listed in kConversionTokens and registered
 * or removed together.
 */
#include "engine/functions/TextConversionFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/CellValue.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/NumberText.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"

namespace dzv {
namespace {

using plat::UString;

// What the number formatter asks of the workbook while TEXT formats.
class TTextFormatWorkbook final : public INumberFormatWorkbook {
 public:
  // Gives the formatter the workbook's date system and nothing more: zero values are never hidden
  // and every palette lookup returns an empty color.
  explicit TTextFormatWorkbook(bool dates1904) : dates1904_(dates1904) {}
  bool GetDates1904() override { return dates1904_; }
  bool GetHideZeroValues() override { return false; }
  TUIColor GetPaletteColor(int32_t) override { return TUIColor::Empty(); }

 private:
  bool dates1904_;
};

class TTextToken final : public TCopyableToken<TTextToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo& info, const std::vector<TFormulaValue>& args) const override {
    // TEXT needs both the value and the format; with fewer arguments the result is #VALUE!.
    if (args.size() < 2) return Error(ErrValue);
    const UString format = OperandText(args[1]);
    // Only the first element of an array or range value is formatted.
    TFormulaValue value = FirstElement(args[0]);
    double n = 0;
    const bool convertible = value.IsNumber() || value.IsDateTime() || value.IsString() || value.IsEmpty() ||
                             value.IsMissingArg();
    // A value that converts to a number is formatted as that number, so text holding 12 formats
    // like 12, and an empty format then gives empty text; a value that does not convert, such as
    // non-numeric text or a boolean, goes to the formatter unchanged.
    if (convertible && TryValueToDouble(value, n, info.Dates1904())) {
      if (format.empty()) return Text(UString());
      value = TFormulaValue::FromDouble(n);
    }
    // The formatter reads the workbook only through this object, here for the 1904 date flag.
    TTextFormatWorkbook book(info.Dates1904());
    return Text(TDzvNumberFormat::FormatValueToString(TCellValue::FromFormulaValue(value), format, &book));
  }
};

// Converts one element for VALUE: errors pass through, empty text and booleans give #VALUE!, text
// is tried first as a number and then as a date and time, and other kinds go through
// TryValueToDouble.
TSingleFormulaValue ValueOf(const TSingleFormulaValue& v, bool dates1904) {
  if (v.IsError()) return v;
  if (v.IsString()) {
    if (v.Text.empty()) return TSingleFormulaValue::FromError(ErrValue);
    double n = 0;
    if (TryStrToNumber(v.Text, true, n)) return TSingleFormulaValue::FromNumber(n);
    double dateTime = 0;
    // A date before the first day of the date system has no serial.
    if (TryStrToDateTimeSerial(v.Text, dateTime)) {
      // The serial depends on the date system, so the same text can give different numbers in 1900
      // and 1904 workbooks.
      const double serial = DateTimeToSerial(dates1904, dateTime);
      return serial >= 0 ? TSingleFormulaValue::FromNumber(serial) : TSingleFormulaValue::FromError(ErrValue);
    }
    return TSingleFormulaValue::FromError(ErrValue);
  }
  if (v.IsBoolean()) return TSingleFormulaValue::FromError(ErrValue);
  double n = 0;
  if (!TryValueToDouble(TFormulaValue::FromSingleValue(v), n, dates1904)) return TSingleFormulaValue::FromError(ErrValue);
  return TSingleFormulaValue::FromNumber(n);
}

class TValueToken final : public TCopyableToken<TValueToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // A single value converts directly; an array is copied and converted element by element, then
    // passed through CollapseSingleElementArray.
    const TFormulaValue v = list.EvalArg(info, flags, state);
    if (!v.IsArray()) return FiniteResult(TFormulaValue::FromSingleValue(ValueOf(v.GetSingleValue(), info.Dates1904())));
    TFormulaValueArray2 result = FormulaArrayCopy(v.Array);
    for (auto& row : *result)
      for (TSingleFormulaValue& e : row) e = ValueOf(e, info.Dates1904());
    return FiniteResult(CollapseSingleElementArray(TFormulaValue::FromArray(result)));
  }
};

// The digits of |x| with the decimals shown, grouped by three with the
// settings' separator when grouped; more than 15 digits before the point
// give the general (scientific) form.
UString NumberDigits(double x, int32_t decimals, bool grouped, const plat::TFormatSettings& settings) {
  // Works on the magnitude only, so callers add the sign. Example: x -1234.5 with 2 decimals,
  // grouped, gives the picture #,##0.00 and the text 1,234.50, its separators taken from settings.
  const double a = std::fabs(x);
  // From 1e15 upward the picture is not used and the number goes out in general form with
  // precision 15.
  if (a >= 1e15) return plat::FormatFloatGeneral(a, 15, settings);
  UString picture = grouped ? u"#,##0" : u"0";
  if (decimals > 0) picture += u"." + UString(static_cast<size_t>(decimals), u'0');
  return plat::FormatFloatPicture(picture, a, settings);
}

// The currency text of the patterns of the settings: positive 0 "$1",
// 1 "1$", 2 "$ 1", 3 "1 $"; negative 0 to 15.
UString CurrencyText(double x, int32_t decimals, const plat::TFormatSettings& s) {
  const UString n = NumberDigits(x, decimals, true, s);
  const UString& c = s.CurrencyString;
  // Zero and NaN take the positive patterns because only x < 0 selects the negative ones; an
  // unknown CurrencyFormat falls back to pattern 0.
  if (!(x < 0)) {
    switch (s.CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + u" " + n;
      case 3: return n + u" " + c;
      default: return c + n;
    }
  }
  // Example: currency string $ with NegCurrFormat 8 turns -5 at 2 decimals into -5.00 $; any
  // pattern number outside 1 to 15 gives the bracketed currency-then-digits form.
  switch (s.NegCurrFormat) {
    case 1: return u"-" + c + n;
    case 2: return c + u"-" + n;
    case 3: return c + n + u"-";
    case 4: return u"(" + n + c + u")";
    case 5: return u"-" + n + c;
    case 6: return n + u"-" + c;
    case 7: return n + c + u"-";
    case 8: return u"-" + n + u" " + c;
    case 9: return u"-" + c + u" " + n;
    case 10: return n + u" " + c + u"-";
    case 11: return c + u" " + n + u"-";
    case 12: return c + u" -" + n;
    case 13: return n + u"- " + c;
    case 14: return u"(" + c + u" " + n + u")";
    case 15: return u"(" + n + u" " + c + u")";
    default: return u"(" + c + n + u")";
  }
}

// The number of DOLLAR and FIXED rounded to its decimals (2 when left out;
// 128 or more #VALUE!), and the decimals shown (0 to 15): kRangeArgOk, or
// the error code.
int32_t RoundedNumber(const TWorkbookInfo& info, const std::vector<TFormulaValue>& args, int32_t& decimals,
                      int32_t& shown, double& x) {
  // decimals may be negative or large: RoundToDigits gets it as given while shown is clamped, so
  // -2 shows 0 decimals and 20 shows 15, with ZerosAfter adding the other 5.
  int32_t code = ErrValue;
  decimals = 2;
  // A left-out or missing second argument keeps the default 2; a failed conversion returns the
  // code TryValueToInt set.
  if (args.size() > 1 && !args[1].IsMissingArg() && !TryValueToInt(args[1], decimals, code)) return code;
  if (decimals >= 128) return ErrValue;
  double number = 0;
  if (!TryValueToDouble(args[0], number, info.Dates1904())) return ErrValue;
  shown = std::clamp(decimals, 0, 15);
  x = RoundToDigits(number, decimals);
  // A rounded result that is infinite or NaN gives #NUM!.
  return std::isfinite(x) ? kRangeArgOk : ErrNum;
}

// NumberDigits shows at most 15 decimals, so the rest asked for are appended as literal zeros: 18
// decimals appends 3.
UString ZerosAfter(int32_t decimals) {
  return decimals > 15 ? UString(static_cast<size_t>(decimals - 15), u'0') : UString();
}

class TDollarToken final : public TCopyableToken<TDollarToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo& info, const std::vector<TFormulaValue>& args) const override {
    if (args.empty()) return Error(ErrValue);
    int32_t decimals = 2, shown = 2;
    double x = 0;
    if (const int32_t code = RoundedNumber(info, args, decimals, shown, x); code != kRangeArgOk) return Error(code);
    // The settings are filled by CopyFormatSettings and changed only in this local copy.
    plat::TFormatSettings settings;
    CopyFormatSettings(settings);
    // When FileFormatMode() returns 1, negative amounts use pattern 12 (currency, space, minus,
    // digits) whatever the settings hold.
    if (FileFormatMode() == 1) settings.NegCurrFormat = 12;
    return Text(CurrencyText(x, shown, settings) + ZerosAfter(decimals));
  }
};

class TFixedToken final : public TCopyableToken<TFixedToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo& info, const std::vector<TFormulaValue>& args) const override {
    if (args.empty()) return Error(ErrValue);
    bool noCommas = false;
    // The third argument, when given, is the no-commas flag; a value that does not convert to a
    // boolean gives #VALUE! before the number is read.
    if (args.size() >= 3 && !args[2].IsMissingArg() && !TryValueToBoolean(args[2], noCommas)) return Error(ErrValue);
    int32_t decimals = 2, shown = 2;
    double x = 0;
    if (const int32_t code = RoundedNumber(info, args, decimals, shown, x); code != kRangeArgOk) return Error(code);
    plat::TFormatSettings settings;
    CopyFormatSettings(settings);
    const UString digits = NumberDigits(x, shown, !noCommas, settings);
    // NumberDigits drops the sign, so it is put back here: -1234.5 with 2 decimals, grouped, gives
    // -1,234.50.
    return Text((x < 0 ? u"-" : u"") + digits + ZerosAfter(decimals));
  }
};

class TCodeToken final : public TCopyableToken<TCodeToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    // Empty text has no first character and gives #VALUE!; otherwise only the first code unit
    // counts, and one with no ANSI byte comes back as the code of a question mark.
    if (text.empty()) return Error(ErrValue);
    const int byte = plat::UnicodeToAnsi(text[0]);
    return TFormulaValue::FromInteger(byte < 0 ? '?' : byte);
  }
};

class TCharToken final : public TCopyableToken<TCharToken, TOneDoubleArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(double x, bool) const override {
    int32_t n = 0, code = 0;
    // The code must convert to an unsigned integer below 256, else the conversion's error or
    // #VALUE!; the byte is then mapped to its character through the ANSI code page.
    if (!TryValueToUInt(TFormulaValue::FromDouble(x), n, code)) return Error(code);
    if (n >= 256) return Error(ErrValue);
    return Text(UString(1, plat::AnsiToUnicode(static_cast<uint8_t>(n))));
  }
};

class TTToken final : public TCopyableToken<TTToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Errors and texts pass through unchanged; numbers, booleans, empty values and every other
    // kind give empty text.
    const TFormulaValue v = list.EvalArg(info, flags, state);
    if (v.IsError()) return v;
    if (v.IsString()) return v;
    return Text(UString());
  }
};

// Numbers and dates keep their value, booleans become 1 or 0, and texts, empty values and other
// kinds become 0.
double NumberOfN(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: return v.Number;
    case TFormulaValueKind::Boolean: return v.Number != 0 ? 1 : 0;
    default: return 0;
  }
}

class TNToken final : public TCopyableToken<TNToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // ReferenceArray is cleared first so that only this argument's evaluation can set it; it then
    // tells an array made from a reference apart from a literal one.
    state.ReferenceArray = false;
    const bool wasInside = state.InsideRangeFunction;
    // InsideRangeFunction is raised while the argument evaluates and restored to its previous
    // value on both the normal and the exception path.
    state.InsideRangeFunction = true;
    TFormulaValue v;
    try {
      v = list.EvalArg(info, flags, state);
    } catch (...) {
      state.InsideRangeFunction = wasInside;
      throw;
    }
    state.InsideRangeFunction = wasInside;
    if (v.IsError()) return v;
    // An array of addresses that came from a reference is resolved cell by cell; any other value
    // uses its first element.
    if (v.IsArray() && state.ReferenceArray && IsAddressArray(v)) {
      TFormulaValueArray2 result = FormulaArrayCopy(v.Array);
      for (auto& row : *result)
        for (TSingleFormulaValue& e : row) e = ReferencedNumber(e, info, flags, state);
      return CollapseSingleElementArray(TFormulaValue::FromArray(result));
    }
    return TFormulaValue::FromDouble(NumberOfN(FirstElement(v).GetSingleValue()));
  }

 private:
  // Uses the first address only: an element without addresses gives #VALUE!, a workbook that is
  // not an IFormulaWorkbook gives #REF!, and a cell holding an error gives that error.
  static TSingleFormulaValue ReferencedNumber(const TSingleFormulaValue& e, TWorkbookInfo& info, TCalcFlags flags,
                                              TCalcState& state) {
    if (e.IsError()) return e;
    if (!e.Addresses || e.Addresses->empty()) return TSingleFormulaValue::FromError(ErrValue);
    const TAddress& a = (*e.Addresses)[0];
    IFormulaWorkbook* book = dynamic_cast<IFormulaWorkbook*>(a.Workbook);
    if (!book) return TSingleFormulaValue::FromError(ErrRef);
    const TCellValue v =
        CellValueToCalcValue(book->GetCellValueForCalc(a.Sheet, a.Row, a.Col, flags, state, -1), info.Dates1904());
    if (v.IsError()) return TSingleFormulaValue::FromError(v.GetAsError());
    return TSingleFormulaValue::FromNumber(NumberOfN(v.ToSingleFormulaValue()));
  }
};

struct TRomanDigit {
  int32_t Value;
  const char16_t* Text;
};

// Form 4 holds every entry; form k keeps those whose form is k or less.
struct TRomanEntry {
  int32_t Value;
  const char16_t* Text;
  int32_t Form;
};
// Sorted by Value ascending, an order RomanTable keeps and the binary search in RomanText relies
// on.
constexpr TRomanEntry kRomanEntries[] = {
    {1, u"I", 0},    {4, u"IV", 0},   {5, u"V", 0},     {9, u"IX", 0},   {10, u"X", 0},   {40, u"XL", 0},
    {45, u"VL", 1},  {49, u"IL", 2},  {50, u"L", 0},    {90, u"XC", 0},  {95, u"VC", 1},  {99, u"IC", 2},
    {100, u"C", 0},  {400, u"CD", 0}, {450, u"LD", 1},  {490, u"XD", 2}, {495, u"VD", 3}, {499, u"ID", 4},
    {500, u"D", 0},  {900, u"CM", 0}, {950, u"LM", 1},  {990, u"XM", 2}, {995, u"VM", 3}, {999, u"IM", 4},
    {1000, u"M", 0},
};

// The table of one form, ascending.
std::vector<TRomanDigit> RomanTable(int32_t form) {
  std::vector<TRomanDigit> table;
  for (const TRomanEntry& e : kRomanEntries)
    if (e.Form <= form) table.push_back({e.Value, e.Text});
  return table;
}

class TRomanToken final : public TCopyableToken<TRomanToken, TOwnArgsToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(TWorkbookInfo&, const std::vector<TFormulaValue>& args) const override {
    if (args.empty()) return Error(ErrValue);
    // The form defaults to 0; TRUE means form 0 and FALSE form 4, and a number must be an unsigned
    // integer no greater than 4.
    int32_t form = 0, code = 0;
    if (args.size() >= 2 && !args[1].IsMissingArg()) {
      if (args[1].IsBoolean()) {
        form = args[1].GetAsBoolean() ? 0 : 4;
      } else {
        if (!TryValueToUInt(args[1], form, code)) return Error(code);
        if (form > 4) return Error(ErrValue);
      }
    }
    int32_t number = 0;
    if (!TryValueToUInt(args[0], number, code)) return Error(code);
    // Numbers from 0 to 3999 are accepted; 0 gives empty text because the loop in RomanText never
    // runs.
    if (number > 3999) return Error(ErrValue);
    return Text(RomanText(number, form));
  }

  // Greedy conversion: upper_bound finds the first entry above number, and the one before it is
  // the largest value not above it. 1999 gives M, CM, XC, IX (MCMXCIX) in form 0 but M, IM (MIM)
  // in form 4.
  static UString RomanText(int32_t number, int32_t form) {
    const std::vector<TRomanDigit> table = RomanTable(form);
    UString result;
    while (number > 0) {
      const auto it = std::upper_bound(table.begin(), table.end(), number,
                                       [](int32_t n, const TRomanDigit& d) { return n < d.Value; });
      const TRomanDigit& d = *(it - 1);
      result += d.Text;
      number -= d.Value;
    }
    return result;
  }
};

// Case-insensitive values of the seven numeral letters; any other character is 0, which ARABIC
// treats as invalid.
int32_t RomanDigitValue(char16_t c) {
  switch (c) {
    case u'I': case u'i': return 1;
    case u'V': case u'v': return 5;
    case u'X': case u'x': return 10;
    case u'L': case u'l': return 50;
    case u'C': case u'c': return 100;
    case u'D': case u'd': return 500;
    case u'M': case u'm': return 1000;
    default: return 0;
  }
}

class TArabicToken final : public TCopyableToken<TArabicToken, TOneStringArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Compute(const UString& text, bool) const override {
    // Code units 32 and below are trimmed from both ends, and text that is blank after trimming
    // gives 0.
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= 32) ++first;
    while (last > first && text[last - 1] <= 32) --last;
    if (first == last) return TFormulaValue::FromDouble(0);
    bool negative = false;
    if (text[first] == u'-') {
      negative = true;
      // A minus sign with nothing after it gives #NUM!.
      if (++first == last) return Error(ErrNum);
    }
    double sum = 0;
    int32_t previous = 0;
    for (size_t i = first; i < last; ++i) {
      const int32_t digit = RomanDigitValue(text[i]);
      if (digit == 0) return Error(ErrValue);
      // Each numeral is settled once the next is known, subtracted when the next is larger:
      // MCMXCIV gives 1000 - 100 + 1000 - 10 + 100 - 1, and the final 5 added after the loop makes
      // 1994.
      if (previous != 0) sum += previous < digit ? -previous : previous;
      previous = digit;
    }
    sum += previous;
    return TFormulaValue::FromDouble(negative ? -sum : sum);
  }
};

// Digit value for radix conversion: 0 to 9, then letters case-insensitively from 10 for A to 35
// for Z; -1 for anything else.
int32_t DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

// BASE pads to at most this many digits.
constexpr int32_t kMaxBaseLength = 255;

class TBaseToken final : public TCopyableToken<TBaseToken, TNDoubleArgToken> {
 public:
  using TCopyableToken::TCopyableToken;
  // args holds the arguments last first: args[n-1] is the number, args[n-2] the radix and, with
  // three arguments, args[0] the minimum length.
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    const size_t n = args.size();
    if (n < 2) return Error(ErrValue);
    int32_t minLength = 0, radix = 0, code = 0;
    if (n >= 3 && !TryValueToUInt(TFormulaValue::FromDouble(args[0]), minLength, code)) return Error(code);
    if (minLength > kMaxBaseLength) return Error(ErrNum);
    if (!TryValueToUInt(TFormulaValue::FromDouble(args[n - 2]), radix, code)) return Error(code);
    // The radix must be 2 to 36, matching the digits 0 to 9 and A to Z.
    if (radix < 2 || radix > 36) return Error(ErrNum);
    int64_t number = 0;
    // The number must convert to a whole number within the bounds 2^53 and 0 passed here;
    // otherwise the conversion's error code is returned.
    if (!TryValueToInt64InRange(TFormulaValue::FromDouble(args[n - 1]), true, number, code, int64_t(1) << 53, 0))
      return Error(code);
    UString digits;
    // A do-while so that 0 still produces the digit 0. Example: 255 in radix 16 gives F, then F,
    // so FF, padded to 00FF with minimum length 4.
    do {
      const int32_t d = static_cast<int32_t>(number % radix);
      digits.insert(digits.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10));
      number /= radix;
    } while (number > 0);
    if (static_cast<int32_t>(digits.size()) < minLength)
      digits.insert(0, static_cast<size_t>(minLength) - digits.size(), u'0');
    return Text(std::move(digits));
  }
};

class TDecimalToken final : public TCopyableToken<TDecimalToken, TBaseFunctionToken> {
 public:
  using TCopyableToken::TCopyableToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // DECIMAL takes a text and an unsigned-integer radix, whose defaults are empty text and 1.
    return FiniteResult(EvaluateTypedArgs(*this, list, info, flags, state,
                                          {{TArgType::String, TSingleFormulaValue::FromString(UString())},
                                           {TArgType::UInt, TSingleFormulaValue::FromNumber(1)}}));
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    const UString& text = values[0].Text;
    // With a radix of 1 only the digit 0 passes the check below, so any other digit gives #NUM!.
    const double radix = values.size() > 1 ? values[1].Number : 1;
    double sum = 0, weight = 1;
    // Digits are read from the right with a growing weight: FF in radix 16 gives 15 + 15 * 16 =
    // 255; empty text gives 0.
    for (size_t i = text.size(); i-- > 0;) {
      const int32_t d = DigitValue(text[i]);
      if (d < 0 || d >= radix) return Error(ErrNum);
      sum += d * weight;
      weight *= radix;
    }
    return TFormulaValue::FromDouble(sum);
  }
};

// Function ids paired with their token makers; registration and removal walk this same table.
constexpr TTokenMakerEntry kConversionTokens[] = {
    {48, TokenMakerOf<TTextToken>},    {33, TokenMakerOf<TValueToken>},   {13, TokenMakerOf<TDollarToken>},
    {14, TokenMakerOf<TFixedToken>},   {121, TokenMakerOf<TCodeToken>},   {111, TokenMakerOf<TCharToken>},
    {130, TokenMakerOf<TTToken>},      {131, TokenMakerOf<TNToken>},      {354, TokenMakerOf<TRomanToken>},
    {575, TokenMakerOf<TArabicToken>}, {576, TokenMakerOf<TBaseToken>},   {583, TokenMakerOf<TDecimalToken>},
};

}  // namespace

void functions::RegisterTextConversionTokens() { RegisterTokenMakers(kConversionTokens); }
void functions::UnregisterTextConversionTokens() { UnregisterTokenMakers(kConversionTokens); }

}  // namespace dzv
