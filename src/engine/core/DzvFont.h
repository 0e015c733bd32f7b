#pragma once
// The font of a cell format as the workbook API hands it out.

#include <cstdint>

#include "engine/core/ExcelColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum TDzvFontStyles : uint16_t { FsBold = 1, FsItalic = 2, FsStrikeOut = 4, FsSuperscript = 8, FsSubscript = 16 };
enum class TDzvUnderline : int32_t { None = 0, Single = 1, Double = 2, SingleAccounting = 3, DoubleAccounting = 4 };
enum class TFontScheme : int32_t { None = 0, Minor = 1, Major = 2 };

struct TDzvFont {
  plat::UString Name;
  int32_t Size20 = 0;  // twentieths of a point
  TExcelColor Color;
  uint16_t Style = 0;
  TDzvUnderline Underline = TDzvUnderline::None;
  uint8_t Family = 0;
  uint8_t CharSet = 0;
  TFontScheme Scheme = TFontScheme::None;

  // Arial 10 in the automatic font colour.
  static TDzvFont Default();
  // No name, size -1.
  static TDzvFont Unset();
  static TDzvFont Create(plat::UString name, int32_t size20, const TExcelColor& color, TFontScheme scheme,
                         uint8_t charSet, uint8_t family, TDzvUnderline underline, uint16_t style);
  static TDzvFont Init() { return Create(u"", 0, TExcelColor::Clear(), TFontScheme::None, 0, 0, TDzvUnderline::None, 0); }
  void Assign(const TDzvFont& other) { *this = other; }
  bool IsEmpty() const { return Name.empty(); }
  bool IsNotEmpty() const { return !Name.empty(); }
  // Every field; colours with TExcelColor::Equal.
  bool Equal(const TDzvFont& o) const;
  bool NotEqual(const TDzvFont& o) const { return !Equal(o); }
  friend bool operator==(const TDzvFont& a, const TDzvFont& b) { return a.Equal(b); }
  int32_t GetHashCode() const;
};

}  // namespace dzv
