#pragma once
// What typed-in text turns into besides its value: the number format of an
// amount typed with the currency string, and the built-in date and time
// format that fits the separators a typed date or time shows.

#include <cstdint>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The currency format of the settings: "###,###" (with the currency
// decimals as "0"s after the decimal point when withDecimals), the currency
// string placed by CurrencyFormat, and a red negative section placed by
// NegCurrFormat.
plat::UString CurrencyFormatFor(const plat::TFormatSettings& settings, bool withDecimals);

// An amount typed with the settings' currency string at its start (only
// "-" or "(" before it) or at its end (only "-" or ")" after it): the
// number without the currency string; an amount in parentheses is
// negative.
bool TryReadCurrencyAmount(plat::UStringView text, const plat::TFormatSettings& settings, double& value);

// The built-in format id (14, 17, 18, 19, 20, 21 or 22) for a date or time
// typed as text, from the number of date and time separators in it and
// whether it ends in the AM or PM string.
int32_t GuessDateTimeFormat(plat::UStringView text, const plat::TFormatSettings& settings);

}  // namespace dzv
