#pragma once
// One hash for everything: MurmurHash3 x86 32-bit. The xlsx readers switch on
// the hash of element names, so these values are a file-format contract.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/core/VarRec.h"
#include "platform/rtl/UString.h"

namespace dzv {

uint32_t MurmurHash3Bytes(const void* data, size_t length, uint32_t seed);

// MurmurHash3 (seed 0) of the UTF-16LE code units; 0 for the empty string.
int32_t StrSwitchHash(plat::UStringView text);
int32_t HashStringSwitch(plat::UStringView text);
int32_t HashString(plat::UStringView text);
// Hash of the lower-cased text, so that texts equal ignoring case hash alike.
int32_t HashStringIgnoreCase(plat::UStringView text);
inline int32_t HashBoolean(bool b) { return b ? 1 : 0; }
int32_t HashTwoInts(int32_t a, int32_t b);
int32_t HashInt64(int64_t v);
int32_t HashCombine(int32_t h, int32_t v);
inline int32_t HashCombine2(int32_t h, int32_t v) { return HashCombine(h, v); }
// Starts at 17 and folds each value in order.
int32_t HashCombineInts(std::span<const int32_t> values);
inline int32_t HashCombineInts(std::initializer_list<int32_t> values) {
  return HashCombineInts(std::span<const int32_t>(values.begin(), values.size()));
}
// -0.0 and +0.0 hash alike.
int32_t HashDouble(double x);
int32_t HashBytes(std::span<const uint8_t> bytes);

int32_t HashVarRec(const TVarRec& value);
int32_t HashVarRecArray(std::initializer_list<TVarRec> values);
int32_t HashVarRecArray(std::span<const TVarRec> values);

// Key of a switch on a short string: the low bytes of the first 8 characters
// packed big-endian, wrapping after 4.
uint32_t StrSwitchCode(plat::UStringView text);
// The character of a one-character string, 0xFFFF for longer ones; the empty
// string raises ERangeError.
char16_t StrSwitchChar(plat::UStringView text);

}  // namespace dzv
