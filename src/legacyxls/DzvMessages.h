#pragma once
// The texts the older engine's workbook API and the grid bridge add to the
// engine's message table, and the small routines several parts share: column
// letters, file lookup on a base path, the two cached format settings, number
// and date text, and tiny range and name helpers.

#include <cstdint>

#include "legacyxls/DzvFormats.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

namespace msg {
inline constexpr char16_t ErrIndexOutOfRange[] = u"The index \"%d\" of the property \"%s\" is not in the range %d-%d";
inline constexpr char16_t ErrNoOpenFile[] = u"There is no open file";
inline constexpr char16_t ErrCantFindFile[] = u"Can't find the file \"%s\"";
inline constexpr char16_t TrueText[] = u"TRUE";
inline constexpr char16_t FalseText[] = u"FALSE";
inline constexpr char16_t ErrNoAdapter[] = u"There is no DOZOVIVari assigned to this component";
inline constexpr char16_t ErrInvalidSheetName[] = u"Invalid sheet name: \"%s\"";
inline constexpr char16_t ErrInvalidNamedRange[] = u"Invalid named range: \"%s\"";
}  // namespace msg

// 1 gives A, 26 Z, 27 AA, 702 ZZ, 703 AAA. C must be 1 or more.
plat::UString EncodeColumnLetters(int32_t C);

// The full name of an existing file (links followed): FileName itself when it
// is absolute (a POSIX path, a name beginning with "\", a drive letter or a
// network share), else BasePath + FileName when BasePath is not blank, else
// the program's folder + FileName. Raises "Can't find the file \"%s\"" naming
// FileName, or the combined name when BasePath was used.
plat::UString FindFileOnBasePath(plat::UStringView BasePath, plat::UStringView FileName);

// The settings the engine formats with where it has no others. Both are the
// invariant English (United States) settings unless a caller sets the default
// ones; nothing reads the machine's locale.
const plat::TFormatSettings& DefaultLocaleFormatSettings();
void SetDefaultLocaleFormatSettings(const plat::TFormatSettings& Settings);
const plat::TFormatSettings& InvariantFormatSettings();

// Empty AM and PM texts become "AM" and "PM".
void EnsureAmPmStrings(plat::TFormatSettings& Settings);

// The whole of S read as a number with "." as the decimal separator, an
// optional sign and exponent and no grouping; Value is 0 when it is not.
bool TryParseInvariantFloat(plat::UStringView S, double& Value);

// Upper case by the full Unicode rules (ü becomes Ü), for case-insensitive
// sheet and name lookups.
plat::UString WideUpperCaseStr(plat::UStringView S);

// The date-time text of Value by Format, 1462 days added in the 1904 date
// system; "##" when it cannot be formatted. Without settings, the default
// ones.
plat::UString FormatExcelDateTime(plat::UStringView Format, bool Dates1904, const plat::TFormatSettings& Settings,
                                  double Value);
plat::UString FormatExcelDateTime(plat::UStringView Format, bool Dates1904, double Value);

TXlsCellRange OffsetCellRange(const TXlsCellRange& Src, int32_t dRow, int32_t dCol);
void InitXlsNamedRange(TXlsNamedRange& R);

// The run-time library's text of a variant: empty and null give "", Booleans
// "True" and "False", numbers their general text with the default settings,
// dates their short date and long time. An error value has no text and
// raises EConvertError.
plat::UString VariantToText(const TXlsVariant& V);

}  // namespace legacyxls
