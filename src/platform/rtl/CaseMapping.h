#pragma once
// Case mappings that keep positions.
#include "platform/rtl/UString.h"

namespace plat {

// Upper case one character at a time (simple case mapping): the result has
// the length of s, so positions found in it are positions in s ("ß" stays).
UString UpperCaseKeepLength(UStringView s);

// Equal when the texts differ only in the case of the letters A to Z (names
// that file formats fold in ASCII alone).
bool SameTextAscii(UStringView a, UStringView b);

}  // namespace plat
