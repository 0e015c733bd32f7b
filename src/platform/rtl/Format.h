#pragma once
// printf-style formatting as the run-time library does it, and the run-time
// errors whose texts carry such placeholders.
//
// A placeholder is "%" [index ":"] ["-"] [width] ["." precision] type, with
// the types d (decimal), u (unsigned decimal), x (hexadecimal, upper case)
// and s (text); "%%" is a percent sign. Width pads with blanks (on the left,
// or on the right after "-"); a precision pads a number with zeros and cuts a
// text. A negative 32-bit number given to "%x" or "%u" is taken as its
// unsigned 32-bit pattern.

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

class FormatArg {
 public:
  FormatArg(int32_t v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(uint32_t v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(int64_t v) : value_(v) {}
  FormatArg(uint64_t v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(UStringView v) : value_(UString(v)) {}
  FormatArg(const UString& v) : value_(v) {}
  FormatArg(const char16_t* v) : value_(UString(v)) {}

  const std::variant<int64_t, UString>& Value() const { return value_; }

 private:
  std::variant<int64_t, UString> value_;
};

// Throws EConvertError "Format '%s' invalid or incompatible with argument"
// for a placeholder that does not fit its argument or a format that breaks
// off, and "No argument for format '%s'" when the arguments run out.
UString Format(UStringView format, std::initializer_list<FormatArg> args);

DVX_DECLARE_EXCEPTION(EListError, Exception);
// "List index out of bounds (%d)" with the index.
[[noreturn]] void RaiseListIndexError(int64_t index);

}  // namespace plat
