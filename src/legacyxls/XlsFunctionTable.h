#pragma once
// The worksheet functions the formula codec knows: one constant entry per
// BIFF8 function id (0-367) with its name, argument counts, result class and
// argument classes. Ids that name no function hold "NotAFunction<id>", which
// no upper-cased formula text can match.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace legacyxls {

// Operand classes of tokens: the offset of the class bits in a token id.
enum class TOperandClass : uint8_t { Value = 0, Reference = 1, Array = 2 };

struct TFunctionEntry {
  int32_t Id;
  const char16_t* Name;
  int32_t MinArgCount;
  int32_t MaxArgCount;
  int32_t Flags;           // bit 0 volatile; bits 8-15 the result class
  const char16_t* Params;  // one class letter per argument: V, R, A, or - for none
  bool IsVolatile() const { return (Flags & 1) != 0; }
  TOperandClass ResultClass() const { return static_cast<TOperandClass>((Flags >> 8) & 0xFF); }
  bool IsFixed() const { return MinArgCount == MaxArgCount; }
};

inline constexpr int32_t kFunctionCount = 368;
inline constexpr int32_t kSumFunctionId = 4;
inline constexpr int32_t kUserDefinedFunctionId = 255;

// The entry of id; an id outside 0-367 raises the index message naming
// "Function name".
const TFunctionEntry& FunctionById(int32_t Id);
// The id whose name equals UpperName exactly (the caller upper-cases), or -1.
int32_t FindFunction(plat::UStringView UpperName);
// The class of argument ArgIndex (0-based): its letter, or the last letter
// past the end. "DudoZov: Logical Error" for a letter that is no class.
TOperandClass FunctionArgClass(const TFunctionEntry& Entry, int32_t ArgIndex);

}  // namespace legacyxls
