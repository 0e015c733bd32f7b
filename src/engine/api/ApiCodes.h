#pragma once
// Message numbers and codes that several sources of the spreadsheet API use.

#include <cstdint>

namespace dzv {

inline constexpr int32_t kSheetNotFoundError = 9;
inline constexpr int32_t kSheetNameExistsMessage = 35;
inline constexpr int32_t kUnsupportedFormatMessage = 65;
// The calculation mode that recalculates after every change.
inline constexpr int32_t kRecalcModeOnEveryChange = 3;

}  // namespace dzv
