#pragma once
// The scrambling of stored mail passwords: a one-for-one substitution of 92
// visible ASCII characters (every one from '!' to '~' except '"' and '\').
// The substitute order is key material and comes from Settings.ini; the
// built-in order is its default. Characters outside the 92 pass through
// unchanged both ways, so every password comes back as typed.

#include <array>

#include "platform/rtl/UString.h"

namespace app {

class TPasswordTables {
 public:
  static constexpr size_t kSize = 92;
  // The plain table, in ASCII order.
  static const char16_t* PlainTable();
  // The built-in substitute order.
  static const char16_t* DefaultSubstituteTable();

  TPasswordTables();
  // Takes a substitute order; false (tables unchanged) unless it holds each
  // of the 92 characters once.
  bool FillPasswordTables(plat::UStringView substitute);

  plat::UString ConvertPassword(plat::UStringView plain) const;
  plat::UString UnConvertPassword(plat::UStringView scrambled) const;

 private:
  std::array<char16_t, 128> forward_{};
  std::array<char16_t, 128> backward_{};
};

}  // namespace app
