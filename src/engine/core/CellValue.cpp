/*
 * Gives TCellValue its conversions, equality, hashing and sort order, and reads typed text as
 * numbers, durations and date-times. A value is a Kind plus a shared Number slot (number, serial,
 * Boolean as non-zero, error code) and a RichString that holds string or formula text. Assign
 * clears the string, formula result and span, so data from the old kind does not outlive a kind
 * change. Each GetAs accessor raises EDudoZovCoreException unless the kind matches exactly. Text
 * is read with the user's or the invariant format settings.
 */
#include "engine/core/CellValue.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DateSerials.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/Hashing.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;
using K = TCellValueKind;

// The message names the kind found first, then the kind the accessor requires.
[[noreturn]] void RaiseKind(K actual, K wanted) {
  const TVarRec args[] = {CellValueKindName(actual), CellValueKindName(wanted)};
  throw EDudoZovCoreException(
      FormatMessageArgs(u"The TCellValue contains a {0} and it can't be automatically converted to {1}", args));
}

bool IsDigits(UStringView s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// A whole number of a duration: no leading zero beyond two digits.
bool TryStrToWholePart(UStringView s, int64_t& v) {
  // Three or more digits may not start with 0: "05" passes, "012" fails. The 18-digit limit keeps
  // v * 10 within int64.
  if (s.size() > 2 && s[0] == u'0') return false;
  if (!IsDigits(s) || s.size() > 18) return false;
  v = 0;
  for (char16_t c : s) v = v * 10 + (c - u'0');
  return true;
}

bool TryStrToTimeFraction(UStringView s, const plat::TFormatSettings& fs, double& v) {
  v = 0;
  if (s.empty()) return true;
  // Empty text is 0. A text starting with the decimal separator (".5") is refused, as is a leading
  // 0 with more than two characters before the separator, such as "012.5"; negative results fail
  // too.
  if (s[0] == fs.DecimalSeparator) return false;
  const size_t dec = s.find(fs.DecimalSeparator);
  if (dec != UStringView::npos && dec > 2 && s[0] == u'0') return false;
  return plat::TryStrToFloat(s, fs, v) && v >= 0;
}

void DetectCurrency(UStringView text, const UString& currency, TNumberTextInfo& info) {
  // HasCurrency is set when the symbol starts within the first two characters of the trimmed text
  // with only "-" or "(" before it, or when its last occurrence ends within two characters of the
  // end with only "-" or ")" after it: "-$5" and "5$)" qualify, "x$5" does not.
  if (currency.empty()) return;
  const UString t = plat::Trim(text);
  const size_t first = t.find(currency);
  if (first == UString::npos) return;
  bool leading = first <= 2;
  for (size_t i = 0; leading && i < first; ++i) leading = t[i] == u'-' || t[i] == u'(';
  const size_t last = t.rfind(currency);
  const size_t after = last + currency.size();
  bool trailing = t.size() - after <= 2;
  for (size_t i = after; trailing && i < t.size(); ++i) trailing = t[i] == u'-' || t[i] == u')';
  info.HasCurrency = leading || trailing;
}

// Number first: a date-time sorts as the number it is.
int32_t SortClass(K k) {
  // Formula falls to class 4 here, but CompareForSort replaces formulas with their results before
  // it calls this.
  switch (k) {
    case K::Number:
    case K::DateTime: return 0;
    case K::StringValue: return 1;
    case K::Boolean: return 2;
    case K::Error: return 3;
    default: return 4;  // empty and anything else last
  }
}

}  // namespace

UString CellValueKindName(TCellValueKind kind) {
  static const char16_t* const kNames[] = {u"Empty", u"Number", u"DateTime", u"StringValue",
                                           u"Boolean", u"Error", u"Formula"};
  const auto i = static_cast<int32_t>(kind);
  // Any index outside 0 to 6 gives an empty name.
  return i >= 0 && i <= 6 ? UString(kNames[i]) : UString();
}

TCellValue TCellValue::FromString(UString text) {
  TCellValue c = Make(K::StringValue, 0);
  c.RichString = TRichString(std::move(text));
  return c;
}

void TCellValue::Assign(K kind, double number) {
  Kind = kind;
  Number = number;
  // The string is cleared only when it is non-empty, and the formula result is reset only when one
  // of its fields differs from the default; the span is always replaced.
  if (!RichString.IsEmpty()) RichString.Clear();
  if (FormulaResult.Kind != TFormulaValueKind::Empty || FormulaResult.Number != 0 || !FormulaResult.Text.empty() ||
      FormulaResult.Addresses || FormulaResult.Count != 0)
    FormulaResult.Reset();
  FormulaSpan = TFormulaSpan();
}

void TCellValue::AssignString(const UString& text) {
  Assign(K::StringValue, 0);
  // Assign runs first, so formula data is dropped before the text is stored.
  RichString = TRichString(text);
}

TCellValue TCellValue::FromRichString(const TRichString& rich) {
  TCellValue c = Make(K::StringValue, 0);
  c.RichString = rich;
  return c;
}

TCellValue TCellValue::FromFormula(const TFormula& formula) {
  TCellValue c = Make(K::Formula, 0);
  // A formula keeps its text in RichString, beside its cached result and span.
  c.RichString = TRichString(formula.Text);
  c.FormulaResult = formula.Result;
  c.FormulaSpan = formula.Span;
  return c;
}

double TCellValue::GetAsNumber() const {
  if (Kind != K::Number) RaiseKind(Kind, K::Number);
  return Number;
}
double TCellValue::GetAsDateTime() const {
  if (Kind != K::DateTime) RaiseKind(Kind, K::DateTime);
  return Number;
}
const TRichString& TCellValue::GetAsRichString() const {
  if (Kind != K::StringValue) RaiseKind(Kind, K::StringValue);
  return RichString;
}
bool TCellValue::GetAsBoolean() const {
  if (Kind != K::Boolean) RaiseKind(Kind, K::Boolean);
  // Any non-zero Number reads as true.
  return Number != 0;
}
int32_t TCellValue::GetAsError() const {
  if (Kind != K::Error) RaiseKind(Kind, K::Error);
  // The error code is stored as a double and rounded back to an int.
  return static_cast<int32_t>(MathRound(Number));
}
TFormula TCellValue::GetAsFormula() const {
  if (Kind != K::Formula) RaiseKind(Kind, K::Formula);
  // A new TFormula is built from the stored text, result and span on each call.
  return TFormula::Create(RichString.GetValue(), FormulaResult, FormulaSpan);
}

UString TCellValue::ToString() const {
  switch (Kind) {
    case K::Empty: return UString();
    // Numbers and date-times are formatted through TSingleFormulaValue, the same way as formula
    // results.
    case K::Number: return TSingleFormulaValue::FromNumber(Number).ToString();
    case K::DateTime: return TSingleFormulaValue::FromDateTime(Number).ToString();
    case K::StringValue: return RichString.GetValue();
    case K::Boolean: return BoolArgText(Number != 0);
    case K::Error: return FormulaErrorText(GetAsError());
    // A formula shows its cached result, not its text.
    case K::Formula: return FormulaResult.ToString();
  }
  // Reached only for a Kind value outside the enumerators.
  return u"ERROR";
}

// Runs are kept only for strings; every other kind becomes plain text.
TRichString TCellValue::ToRichString() const { return Kind == K::StringValue ? RichString : TRichString(ToString()); }

TSingleFormulaValue TCellValue::ToSingleFormulaValue() const {
  switch (Kind) {
    case K::Number: return TSingleFormulaValue::FromNumber(Number);
    case K::DateTime: return TSingleFormulaValue::FromDateTime(Number);
    case K::StringValue: return TSingleFormulaValue::FromString(RichString.GetValue());
    case K::Boolean: return TSingleFormulaValue::FromBoolean(Number != 0);
    case K::Error: return TSingleFormulaValue::FromError(GetAsError());
    case K::Formula: return FormulaResult;
    default: return TSingleFormulaValue();
  }
}

TCellValue TCellValue::FromSingleFormulaValue(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number: return FromNumber(v.Number);
    case TFormulaValueKind::DateTime: return FromDateTime(v.Number);
    case TFormulaValueKind::Boolean: return FromBoolean(v.Number != 0);
    case TFormulaValueKind::Error: return FromError(v.GetAsError());
    case TFormulaValueKind::StringValue: return FromString(v.Text);
    // An address result is stored as its text.
    case TFormulaValueKind::CellAddress: return FromString(v.ToString());
    // Empty and any other kind give an empty value.
    default: return Empty();
  }
}

bool TCellValue::Equals(const TCellValue& o) const {
  if (Kind != o.Kind) return false;
  switch (Kind) {
    case K::Empty: return true;
    case K::Number:
    // Exact double comparison: values that print alike but differ in their last bits are not
    // equal.
    case K::DateTime: return Number == o.Number;
    case K::StringValue: return RichString.Equal(o.RichString);
    case K::Boolean: return (Number != 0) == (o.Number != 0);
    case K::Error: return GetAsError() == o.GetAsError();
    // Formulas compare as rebuilt TFormula objects.
    case K::Formula: return GetAsFormula().Equal(o.GetAsFormula());
  }
  return false;
}

int32_t TCellValue::GetHashCode() const {
  switch (Kind) {
    case K::Empty: return 17;
    case K::Number:
    case K::DateTime: return HashDouble(Number);
    case K::StringValue:
    // Strings and formulas both hash by the stored text. Number and DateTime share HashDouble, so
    // equal serials of the two kinds collide, although Equals tells them apart.
    case K::Formula: return HashString(RichString.GetValue());
    case K::Boolean: return HashBoolean(Number != 0);
    case K::Error: return HashInt64(GetAsError());
  }
  return 0;
}

int32_t TCellValue::CompareForSort(const TCellValue& a0, const TCellValue& b0) {
  // Formulas sort by their cached result, turned into a plain value first.
  const TCellValue a = a0.IsFormula() ? FromSingleFormulaValue(a0.FormulaResult) : a0;
  const TCellValue b = b0.IsFormula() ? FromSingleFormulaValue(b0.FormulaResult) : b0;
  const int32_t ca = SortClass(a.Kind), cb = SortClass(b.Kind);
  // Classes decide first: 5 sorts before "abc", which sorts before TRUE, then errors, then
  // empties.
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case 0: return CompareDouble(a.Number, b.Number);
    case 1: {
      // The StrCompare result is clamped to -1, 0 or 1.
      const int32_t r = StrCompare(a.RichString.GetValue(), b.RichString.GetValue(), 3);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    // false sorts before true.
    case 2: return CompareInt(a.Number != 0, b.Number != 0);
    case 3: return CompareInt(a.GetAsError(), b.GetAsError());
    default: return 0;
  }
}

void SortCellValues(std::vector<TCellValue>& values) {
  // stable_sort keeps values that compare equal, such as two empties or the number 1 and date-time
  // serial 1, in their input order.
  std::stable_sort(values.begin(), values.end(),
                   [](const TCellValue& a, const TCellValue& b) { return TCellValue::CompareForSort(a, b) < 0; });
}

int32_t CellValueArrayLength(const std::vector<std::vector<TCellValue>>& array, int32_t dimension) {
  // Dimension 0 is the number of rows, 1 the length of the first row only, and any other dimension
  // gives 0.
  if (dimension == 0) return static_cast<int32_t>(array.size());
  if (dimension == 1) return array.empty() ? 0 : static_cast<int32_t>(array[0].size());
  return 0;
}

bool TryStrToNumberEx(UStringView text, bool useCurrentSettings, double& number, TNumberTextInfo& info) {
  number = 0;
  info = TNumberTextInfo();
  const plat::TFormatSettings& fs =
      (useCurrentSettings ? GetFormatSettings() : GetInvariantFormatSettings()).Active();
  // HasExponent is only reported: it is set when the first "e" or "E" is not at position 0, and
  // the parse itself does not use it.
  const UString lower = StrToLowerInvariant(text);
  const size_t e = lower.find(u'e');
  info.HasExponent = e != UString::npos && e > 0;
  UString t = plat::Trim(text);
  UString body;
  // A leading or trailing "%" is removed and the value divided by 100: "50%" gives 0.5. A currency
  // symbol is only looked for when there is no percent sign.
  if (!t.empty() && t.front() == u'%') {
    body = t.substr(1);
    info.HasPercent = true;
  } else if (!t.empty() && t.back() == u'%') {
    body = t.substr(0, t.size() - 1);
    info.HasPercent = true;
  } else {
    body = UString(text);
    // Typed text read without the user's settings takes the dollar as its currency.
    DetectCurrency(text, useCurrentSettings ? fs.CurrencyString : UString(u"$"), info);
  }
  double v = 0;
  if (!plat::TryStrToFloatGrouped(body, fs, v)) return false;
  number = info.HasPercent ? v / 100 : v;
  return true;
}

bool TryStrToNumber(UStringView text, bool useCurrentSettings, double& number) {
  TNumberTextInfo info;
  return TryStrToNumberEx(text, useCurrentSettings, number, info);
}

bool TryStrToDuration(UStringView text, double& dateTime) {
  dateTime = 0;
  const plat::TFormatSettings& fs = GetFormatSettings().Active();
  const size_t first = text.find(fs.TimeSeparator);
  // At least one time separator is needed and not at the start; the part before it is whole hours,
  // at most 9999.
  if (first == UStringView::npos || first == 0) return false;
  int64_t hours = 0;
  if (!TryStrToWholePart(text.substr(0, first), hours) || hours > 9999) return false;
  const UStringView rest = text.substr(first + 1);
  const size_t second = rest.find(fs.TimeSeparator);
  // With two separators the text is h:m:s, with whole minutes and seconds below 10000 that may
  // have a fraction.
  double h = static_cast<double>(hours), m = 0, s = 0;
  if (second != UStringView::npos) {
    int64_t minutes = 0;
    if (!TryStrToWholePart(rest.substr(0, second), minutes)) return false;
    if (!TryStrToTimeFraction(rest.substr(second + 1), fs, s) || s >= 10000) return false;
    m = static_cast<double>(minutes);
  } else {
    // With one separator the second part is minutes: "12:30" is 12 hours 30 minutes, unless a
    // fraction follows, as handled below.
    if (!TryStrToTimeFraction(rest, fs, m)) return false;
    const size_t dec = rest.find(fs.DecimalSeparator);
    if (dec != UStringView::npos && dec + 1 < rest.size()) {
      s = m;  // 12:30.5 is 12 minutes 30.5 seconds
      m = h;
      h = 0;
      if (s >= 10000) return false;
    }
  }
  // The total in hours must stay below 10000: "9999:60" adds up to 10000 and fails.
  if (m >= 10000 || h + m / 60 + s / 3600 >= 10000) return false;
  // The time becomes a fraction of days: "36:00" gives 1.5, which SerialToDateTime then converts.
  dateTime = SerialToDateTime(false, h / 24 + m / 1440 + s / 86400);
  return true;
}

bool TryStrToDateTimeSerialEx(UStringView text, std::span<const UString> dateFormats, double& dateTime) {
  dateTime = 0;
  double v = 0;
  bool ok = false;
  // Given formats, only exact matches count and durations are not tried.
  if (!dateFormats.empty()) {
    ok = !text.empty() && TryStrToDateTimeExactCurrent(text, dateFormats, v);
  } else {
    if (text.empty()) return false;
    ok = TryStrToDateTimeCurrent(text, v);
    // The duration reader is tried only when the general reader fails and the text contains the
    // time separator.
    if (!ok && text.find(GetFormatSettings().Active().TimeSeparator) != UStringView::npos)
      ok = TryStrToDuration(text, v);
  }
  if (!ok) return false;
  double serial = 0;
  // Both TryDateTimeToSerial calls must succeed; their serial is discarded and the date-time value
  // is returned.
  if (!TryDateTimeToSerial(false, serial, v) || !TryDateTimeToSerial(true, serial, v)) return false;
  dateTime = v;
  return true;
}

// An empty format span selects the general reader with the duration fallback.
bool TryStrToDateTimeSerial(UStringView text, double& dateTime) { return TryStrToDateTimeSerialEx(text, {}, dateTime); }

}  // namespace dzv
