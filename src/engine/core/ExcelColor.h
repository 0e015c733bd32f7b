#pragma once
// The colour of a cell format: automatic, RGB, a theme slot or a palette
// index, each with a tint; resolved through the workbook to a TUIColor.

#include <cstdint>
#include <span>

#include "engine/core/DrawingColor.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TColorType : int32_t { Automatic = 0, RGB = 1, Theme = 2, Indexed = 3 };
plat::UString ColorTypeToString(TColorType t);

// Automatic sub-kinds 0..20 and their BIFF8 system indexes.
using TAutomaticColor = int32_t;
// 0 when the index has no sub-kind.
TAutomaticColor Biff8IndexToAutomaticKind(int32_t biff8Index);
// -1 when the sub-kind has no index.
int32_t AutomaticKindToBiff8IndexOrNone(TAutomaticColor kind);
// The system colour a sub-kind is drawn with, 0 for black.
TSystemColor AutomaticKindToSystemColor(TAutomaticColor kind);
TUIColor AutomaticColorToUIColor(TAutomaticColor kind);
// Indexes 0 to 7: black, white, red, green, blue, yellow, magenta, cyan.
TUIColor FixedIndexColor(int32_t index);
// The fixed index (0 to 7) of a colour (alpha aside), -1 for none.
int32_t FixedIndexOf(TUIColor color);

class TExcelColor {
 public:
  TColorType ColorType = TColorType::Automatic;
  TAutomaticColor AutomaticKind = 0;
  TUIColor RGB = TUIColor{0xFFFFFFFFu, 0};
  int32_t Index = -9;
  TThemeColor Theme = -1;
  double Tint = 0;

  // Tint clamped to -1..1 (NaN -1); theme slots checked (core error 165);
  // an index outside 1..56 becomes automatic unless keepAnyIndex.
  static TExcelColor CreateEx(TColorType kind, TAutomaticColor automaticKind, TThemeColor theme, bool keepAnyIndex,
                              double tint, int32_t index, TUIColor rgb);
  static TExcelColor Automatic() { return FromAutomaticKind(0); }
  static TExcelColor FromAutomaticKind(TAutomaticColor kind);
  static TExcelColor FromArgb(uint32_t argb) { return FromArgbTint(argb, 0); }
  static TExcelColor FromArgbTint(uint32_t argb, double tint);
  static TExcelColor FromRgbBytesTint(uint8_t r, uint8_t g, uint8_t b, double tint);
  static TExcelColor FromUIColor(TUIColor c);
  static TExcelColor FromTheme(TThemeColor theme, double tint);
  static TExcelColor FromThemeNoTint(TThemeColor theme) { return FromTheme(theme, 0); }
  static TExcelColor FromIndex(int32_t index) { return FromIndexTint(index, 0); }
  static TExcelColor FromIndexTint(int32_t index, double tint);
  // Bit 15 cleared; below 64 a raw palette index, from 64 a system colour.
  static TExcelColor FromBiff8Index(int32_t biff8Index);
  // The BIFF8 extended colour structure; offsets outside the bytes raise ERangeError.
  static TExcelColor FromBiff8Structure(std::span<const uint8_t> bytes, int32_t kindOffset, int32_t tintOffset,
                                        int32_t kind, bool tintIsInt16, int32_t indexOffset, int32_t argbOffset);
  static TExcelColor FromBiff8Bytes(std::span<const uint8_t> bytes);
  static TExcelColor Clear();

  // Kind-checked: core error 163 for another kind.
  TUIColor GetRGB() const;
  TAutomaticColor GetAutomaticKind() const;
  // 1-based; stored values 0 and below read as value + 8.
  int32_t GetIndex() const;
  TThemeColor GetTheme() const;
  // Negative slots 0, 256.. less 256, 13 and above 0.
  int32_t GetThemeIndex() const;
  bool IsAutomatic() const { return ColorType == TColorType::Automatic; }
  // Indexes 0 to 7 of the file formats are the eight fixed colours, which
  // no palette changes.
  bool IsFixedIndex() const { return ColorType == TColorType::Indexed && Index >= -7 && Index <= 0; }
  // An indexed colour without its tint: a fixed one, or the palette's entry.
  TUIColor IndexedColor(IColorWorkbook* workbook) const;

  TUIColor ToColor(IColorWorkbook* workbook) const { return ToColorOver(workbook, TUIColor::Empty()); }
  // An automatic colour over a non-empty base colour takes the base (tinted).
  TUIColor ToColorOver(IColorWorkbook* workbook, TUIColor automaticColor) const;
  TUIColor ToColorWithAutomatic(IColorWorkbook* workbook, TUIColor automaticColor) const {
    return ToColorOver(workbook, automaticColor);
  }
  TUIColor ApplyTint(TUIColor c) const { return ApplyTintToColor(c, Tint); }
  int32_t GetBiff8Index(IColorWorkbook* workbook, TAutomaticColor defaultAutomaticKind) const;
  // 0-based palette entry; 255 for automatic colours.
  uint8_t GetPaletteIndex(IColorWorkbook* workbook) const;
  // Palette colours that differ between the workbooks become RGB colours.
  TExcelColor RemapToPalette(IColorWorkbook* source, IColorWorkbook* target) const;

  // Kind, tint at 8 decimals, then the kind's value.
  int32_t Compare(const TExcelColor& o) const;
  // Compare = 0: automatic colours of different sub-kinds differ.
  bool Equal(const TExcelColor& o) const { return Compare(o) == 0; }
  bool NotEqual(const TExcelColor& o) const { return !Equal(o); }
  // Value equality of dictionaries and of operator==: any two automatic
  // colours are equal.
  bool DictionaryEquals(const TExcelColor& o) const;
  // 6473 for every automatic colour.
  int32_t GetHashCode() const;
  int32_t DictionaryHash() const { return GetHashCode(); }
  friend bool operator==(const TExcelColor& a, const TExcelColor& b) { return a.DictionaryEquals(b); }
};

// The cache of the BIFF8 writer: the palette index of the last colour.
struct TColorIndexCache {
  bool Valid = false;
  TExcelColor Color;
  uint32_t Argb = 0;
  int32_t PaletteIndex = 0;
  int32_t PaletteCount = 0;
  TDrawingColor ThemeColor;
};
bool CacheMatches(const TColorIndexCache& cache, const TExcelColor& color, IColorWorkbook* workbook);
int32_t GetBiff8IndexCached(const TExcelColor& color, IColorWorkbook* workbook, TAutomaticColor defaultAutomaticKind,
                            TColorIndexCache& cache);

}  // namespace dzv
