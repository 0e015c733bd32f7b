#pragma once
// The rows of the function table as constants, from which the formula
// module builds the table at start-up.

#include <cstdint>
#include <span>

namespace dzv {

inline constexpr uint8_t kVolatileRow = 1;
inline constexpr uint8_t kKeepsArrayRow = 2;

struct TFunctionRow {
  int32_t Id;
  const char16_t* Name;
  uint8_t MinArgCount;
  uint8_t MaxArgCount;  // 255: any number
  const char16_t* ArgClasses;
  char ReturnClass;  // 'V', 'R' or 'A'
  uint8_t Flags;     // kVolatileRow, kKeepsArrayRow
};

struct TMacroCommandRow {
  int32_t Index;  // the id is 32768 + Index
  const char16_t* Name;
};

std::span<const TFunctionRow> BuiltInFunctionRows();
std::span<const TMacroCommandRow> MacroCommandRows();

}  // namespace dzv
