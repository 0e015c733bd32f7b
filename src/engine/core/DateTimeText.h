#pragma once
// Date-time text: a lenient reader for what people type (many orders,
// month names, optional times), an exact reader for fixed formats such as
// ISO 8601, and the short texts written back.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/FormatSettings.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

// Styles: 1 trim leading blanks, 2 trim trailing blanks, 4 fixed-width
// number fields may take fewer or more digits, 8 a text without a date part
// gets day 0 (1899-12-30) instead of today.
enum : int32_t {
  DtsAllowLeadingWhite = 1,
  DtsAllowTrailingWhite = 2,
  DtsAllowFlexibleDigits = 4,
  DtsNoCurrentDateDefault = 8,
};

// The date patterns the lenient reader tries first for these settings: by
// the order of day, month and year in their short date pattern.
const std::vector<plat::UString>& DateFormatsFor(const TDudoZovFormatSettings& settings);

// The value a failed parse reports.
inline constexpr double kInvalidDateTime = -657434.0;

// Raises EConvertError when the text is no date-time.
plat::TDateTime TextToDateTime(plat::UStringView text, const TDudoZovFormatSettings& settings, int32_t styles);
bool TryTextToDateTime(plat::UStringView text, const TDudoZovFormatSettings& settings, int32_t styles,
                       plat::TDateTime& value);
// Tries each format (trimmed, empty ones skipped) in order, exactly.
bool TryTextToDateTimeExact(plat::UStringView text, std::span<const plat::UString> formats,
                            const TDudoZovFormatSettings& settings, plat::TDateTime& value, int32_t styles);

plat::TDateTime StrToDateTimeCulture(plat::UStringView text, int32_t kind);
bool TryStrToDateTimeCurrent(plat::UStringView text, plat::TDateTime& value);
bool TryStrToDateTimeExactCurrent(plat::UStringView text, std::span<const plat::UString> formats,
                                  plat::TDateTime& value);

// ISO 8601 dates as stored in files; a time-zone offset is applied, so the
// result is universal time. Raises "Can't parse the ISO8601 Date "..."".
plat::TDateTime ParseIso8601(plat::UStringView text);
const std::vector<plat::UString>& Iso8601Formats();

plat::UString DateToShortText(const TDudoZovFormatSettings& settings, plat::TDateTime value);
plat::UString TimeToShortText(const TDudoZovFormatSettings& settings, plat::TDateTime value);
// yyyy-mm-ddThh:mm:ssZ.
plat::UString DateTimeToIsoText(plat::TDateTime value);

}  // namespace dzv
