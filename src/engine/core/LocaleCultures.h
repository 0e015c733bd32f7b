#pragma once
// Windows locale identifiers in number formats ("[$-407]") to culture names
// and to the month names, day names and designators of that culture.

#include <cstdint>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

// "de-DE" for 0x407; "" for an identifier outside the known table.
plat::UString LcidToCultureName(uint32_t lcid);
// Replaces the month and day names, the AM/PM designators and the date and
// time patterns of settings with the culture's; separators and currency
// stay. False when unknown.
// A date formatter pattern of the culture library ("EEEE, d. MMMM y") as a
// FormatDateTime pattern ("dddd, d. mmmm yyyy"); eras and zones are dropped.
plat::UString IcuPatternToDateTimeFormat(plat::UStringView pattern);
bool ApplyCultureNames(uint32_t lcid, plat::TFormatSettings& settings);

}  // namespace dzv
