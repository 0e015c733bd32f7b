/*
 * Builds a currency number format from the format settings, reads an amount typed around the
 * currency string, and picks a built-in date-time format id from the separators counted in a typed
 * text. The three public functions share no state, and each reads only the settings passed to it.
 */
#include "engine/api/CellTextConversion.h"

#include "engine/core/NumberText.h"

namespace dzv {

plat::UString CurrencyFormatFor(const plat::TFormatSettings& settings, bool withDecimals) {
  // Only a grouped integer part is written here, and the decimals are appended as zeros:
  // CurrencyDecimals 2 gives "###,###.00".
  plat::UString n = u"###,###";
  if (withDecimals && settings.CurrencyDecimals > 0) n += u"." + plat::UString(settings.CurrencyDecimals, u'0');
  const plat::UString& c = settings.CurrencyString;
  // The backslash escapes the blank so that the format shows it literally between the currency
  // string and the number.
  const plat::UString s = u"\\ ";
  const plat::UString m = u"-";
  plat::UString result;
  switch (settings.CurrencyFormat) {
    case 1: result = n + c; break;
    case 2: result = c + s + n; break;
    case 3: result = n + s + c; break;
    default: result = c + n; break;
  }
  const plat::UString red = u";[Red]";
  // Each case fixes the order of minus, currency, blank and number in the red section; 4, 14, 15
  // and every unlisted value wrap the amount in parentheses after a "_)" spacer instead.
  switch (settings.NegCurrFormat) {
    case 1: result += red + m + c + n; break;
    case 2: result += red + c + m + n; break;
    case 3: result += red + c + n + m; break;
    case 5: result += red + m + n + c; break;
    case 6: result += red + n + m + c; break;
    case 7: result += red + n + c + m; break;
    case 8: result += red + m + n + s + c; break;
    case 9: result += red + m + c + s + n; break;
    case 10: result += red + n + s + c + m; break;
    case 11: result += red + c + s + n + m; break;
    case 12: result += red + c + s + m + n; break;
    case 13: result += red + n + m + s + c; break;
    case 4: result += u"_)" + red + u"\\(" + n + c + u"\\)"; break;
    case 14: result += u"_)" + red + u"\\(" + c + s + n + u"\\)"; break;
    case 15: result += u"_)" + red + u"\\(" + n + s + c + u"\\)"; break;
    default: result += u"_)" + red + u"\\(" + c + n + u"\\)"; break;
  }
  return result;
}

bool TryReadCurrencyAmount(plat::UStringView text, const plat::TFormatSettings& settings, double& value) {
  value = 0;
  const plat::UString& currency = settings.CurrencyString;
  // An empty currency string would be found at position 0 of any text, so it is refused here.
  if (currency.empty()) return false;
  const plat::UString t = plat::Trim(text);
  const size_t first = t.find(currency);
  if (first == plat::UString::npos) return false;
  plat::UString body;
  // The leading form needs the currency at index 0 to 2 with only "-" or "(" before it; "($5)"
  // leaves the body "(5)".
  bool leading = first <= 2;
  for (size_t i = 0; leading && i < first; ++i) leading = t[i] == u'-' || t[i] == u'(';
  if (leading) {
    body = t.substr(0, first) + t.substr(first + currency.size());
  } else {
    // Otherwise the last occurrence may be followed by at most two characters, each "-" or ")";
    // "1,234$-" leaves the body "1,234-".
    const size_t last = t.rfind(currency);
    const size_t after = last + currency.size();
    bool trailing = t.size() - after <= 2;
    for (size_t i = after; trailing && i < t.size(); ++i) trailing = t[i] == u'-' || t[i] == u')';
    if (!trailing) return false;
    body = t.substr(0, last) + t.substr(after);
  }
  body = plat::Trim(body);
  bool negative = false;
  if (body.size() >= 2 && body.front() == u'(' && body.back() == u')') {
    negative = true;
    body = plat::Trim(body.substr(1, body.size() - 2));
  }
  // A trailing minus negates unless parentheses already did, so "1,234-" becomes -1234 once the
  // grouped parse accepts "1,234".
  if (!body.empty() && body.back() == u'-' && !negative) {
    negative = true;
    body = plat::Trim(body.substr(0, body.size() - 1));
  }
  double number = 0;
  // value stays 0 on every path that returns false.
  if (!plat::TryStrToFloatGrouped(body, settings, number)) return false;
  value = negative ? -number : number;
  return true;
}

namespace {

// Occurrences of c in text from `from`, at most 3; pos ends after the
// fourth occurrence when there is one.
int32_t CountUpToThree(plat::UStringView text, char16_t c, size_t from, size_t* afterFourth) {
  int32_t count = 0;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != c) continue;
    ++count;
    // The scan stops at the fourth match and records the index after it, which is where time
    // separators are then counted.
    if (count == 4) {
      if (afterFourth) *afterFourth = i + 1;
      return 3;
    }
  }
  return count > 3 ? 3 : count;
}

}  // namespace

int32_t GuessDateTimeFormat(plat::UStringView text, const plat::TFormatSettings& settings) {
  size_t timeStart = 0;
  // i counts date separators capped at 3; timeStart moves only when a fourth date separator
  // exists, otherwise time separators are counted from the start of the text.
  const int32_t i = CountUpToThree(text, settings.DateSeparator, 0, &timeStart);
  const int32_t j = CountUpToThree(text, settings.TimeSeparator, timeStart, nullptr);
  const plat::UString upper = plat::UpperCase(text);
  const plat::UString am = plat::UpperCase(settings.TimeAMString.empty() ? u"AM" : settings.TimeAMString);
  const plat::UString pm = plat::UpperCase(settings.TimePMString.empty() ? u"PM" : settings.TimePMString);
  auto after = [&](const plat::UString& what) {
    // The search starts at index 1, so the AM or PM string counts anywhere except at the very
    // first character.
    const size_t at = upper.find(what, 1);
    return at != plat::UString::npos;
  };
  const bool hasAmPm = after(am) || after(pm);
  // With "/" and ":" as separators, "1/2/2024 10:30" gives i=2 and j=1, so 22; "10:30 PM" gives
  // i=0, j=1 and the PM string, so 18.
  if (i >= 2) return j == 0 ? 14 : 22;
  if (i == 1) return j == 0 ? 17 : 22;
  if (j == 0) return 22;
  if (j == 1) return hasAmPm ? 18 : 20;
  return hasAmPm ? 19 : 21;
}

}  // namespace dzv
