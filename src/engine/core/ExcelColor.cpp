/*
 * Builds, converts and compares spreadsheet colours of four kinds: automatic, RGB, theme or
 * palette index. Constructors go through CreateEx, which clamps the tint and turns out-of-range
 * indexes into automatic colours, and the BIFF8 readers decode a kind, a tint and an index or ARGB
 * value into it. Conversions to screen colours and BIFF8 indexes ask an IColorWorkbook for its
 * palette and theme. RGB and theme colours are matched to the nearest palette slot, and
 * GetBiff8IndexCached keeps that result in a caller-owned cache checked against the workbook's
 * palette.
 */
#include "engine/core/ExcelColor.h"

#include <cmath>

#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

using plat::UString;

// Returned as the BIFF8 index of an RGB or theme colour when no workbook is given to search.
constexpr int32_t kEmptyArgb = 0x00FFFFFF;

// kAutomatic has exactly 21 rows, indexed by automatic sub-kind; every lookup checks that the kind
// lies within 0..20 first.
struct AutoEntry {
  int32_t biff8;
  TSystemColor system;
};
// By sub-kind 0..20: the BIFF8 index (-1 none) and the system colour (0 black).
constexpr AutoEntry kAutomatic[] = {
    {-1, 0},  {64, 30}, {65, 28}, {77, 30}, {78, 28}, {79, 0},  {81, 22}, {127, 29}, {0x7FFF, 30}, {66, 29}, {67, 7},
    {68, 10}, {69, 8},  {70, 9},  {71, 15}, {72, 30}, {73, 27}, {74, 29}, {75, 28},  {76, 29},     {80, 21}};

// Core error 163 receives the property name, the colour's kind and the kind the property needs.
[[noreturn]] void RaiseWrongKind(const char16_t* property, TColorType actual, TColorType needed) {
  DzvRaiseCoreError(163, {UString(u"TExcelColor.") + property, ColorTypeToString(actual), ColorTypeToString(needed)});
}

// Gives one number per kind: the automatic sub-kind, the 64-bit RGB value, the theme or the index.
// It is the last key of Compare and part of the hash.
int64_t KindValue(const TExcelColor& c) {
  switch (c.ColorType) {
    case TColorType::Automatic: return c.AutomaticKind;
    case TColorType::RGB: return c.RGB.Value64();
    case TColorType::Theme: return c.Theme;
    case TColorType::Indexed: return c.Index;
  }
  return 0;
}

// The colour the nearest-palette search starts from.
TUIColor SearchColor(const TExcelColor& c, IColorWorkbook* workbook) {
  // Only RGB and theme colours reach here; any other kind would be read as a theme.
  if (c.ColorType == TColorType::RGB) return c.ApplyTint(TUIColor::WithAlpha(255, c.RGB));
  return c.ApplyTint(workbook->GetColorTheme(c.Theme).ToColor(workbook));
}

bool SameRgb(TUIColor a, TUIColor b) { return (a.ToArgb() & 0xFFFFFFu) == (b.ToArgb() & 0xFFFFFFu); }

}  // namespace

int32_t IColorWorkbook::Biff8ColorIndex(TUIColor color, bool paletteOnly) {
  // Palette slots count from 1, so slot + 7 is the BIFF8 index; for example, slot 1 gives 8.
  const int32_t nearest = NearestColorIndex(color);
  if (SameRgb(GetColorPalette(nearest), color)) return nearest + 7;
  // With no exact palette match, a fixed colour is preferred when allowed: pure red missing from
  // the palette gives 2. Otherwise the nearest slot is used even though it differs.
  const int32_t fixed = paletteOnly ? -1 : FixedIndexOf(color);
  return fixed >= 0 ? fixed : nearest + 7;
}

UString ColorTypeToString(TColorType t) {
  switch (t) {
    case TColorType::Automatic: return u"Automatic";
    case TColorType::RGB: return u"RGB";
    case TColorType::Theme: return u"Theme";
    case TColorType::Indexed: return u"Indexed";
  }
  return u"";
}

TAutomaticColor Biff8IndexToAutomaticKind(int32_t biff8Index) {
  // A linear search of sub-kinds 1..20, so 64 gives 1 and 0x7FFF gives 8. An index that no row
  // holds, such as -1, gives 0.
  for (int32_t k = 1; k <= 20; ++k)
    if (kAutomatic[k].biff8 == biff8Index) return k;
  return 0;
}

int32_t AutomaticKindToBiff8IndexOrNone(TAutomaticColor kind) {
  return kind >= 0 && kind <= 20 ? kAutomatic[kind].biff8 : -1;
}

TSystemColor AutomaticKindToSystemColor(TAutomaticColor kind) { return kind >= 0 && kind <= 20 ? kAutomatic[kind].system : 0; }

TUIColor AutomaticColorToUIColor(TAutomaticColor kind) {
  const TSystemColor s = AutomaticKindToSystemColor(kind);
  return s == 0 ? TUIColor::FromArgb(0xFF000000) : SystemColorToColor(s);
}

TUIColor FixedIndexColor(int32_t index) {
  static constexpr uint32_t kFixed[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  // Only the low three bits choose the colour; for example, 9 gives the second entry, white.
  return TUIColor::FromArgb(0xFF000000u | kFixed[index & 7]);
}

int32_t FixedIndexOf(TUIColor color) {
  for (int32_t i = 0; i < 8; ++i)
    if ((FixedIndexColor(i).ToArgb() & 0xFFFFFFu) == (color.ToArgb() & 0xFFFFFFu)) return i;
  return -1;
}

TExcelColor TExcelColor::CreateEx(TColorType kind, TAutomaticColor automaticKind, TThemeColor theme, bool keepAnyIndex,
                                  double tint, int32_t index, TUIColor rgb) {
  TExcelColor c;
  c.ColorType = kind;
  c.Tint = ClampSignedUnit(tint);
  c.AutomaticKind = automaticKind;
  c.RGB = rgb;
  // An invalid theme and the theme -1 both raise core error 165.
  if (kind == TColorType::Theme && (!IsValidThemeColor(theme) || theme == -1)) DzvRaiseCoreError(165, {u"Theme"});
  // An index outside 1..56 becomes an automatic colour found from its BIFF8 number. Index 57 is
  // BIFF8 64, which gives sub-kind 1; index -9 is BIFF8 -2, which no row holds, so it gives
  // sub-kind 0. Theme and Index are stored either way.
  if (kind == TColorType::Indexed && !keepAnyIndex && (index < 1 || index > 56)) {
    c.ColorType = TColorType::Automatic;
    c.AutomaticKind = Biff8IndexToAutomaticKind(index + 7);
  }
  c.Theme = theme;
  c.Index = index;
  return c;
}

TExcelColor TExcelColor::FromAutomaticKind(TAutomaticColor kind) {
  return CreateEx(TColorType::Automatic, kind, -1, false, 0, -9, TUIColor{0xFFFFFFFFu, 0});
}
TExcelColor TExcelColor::FromArgbTint(uint32_t argb, double tint) {
  return CreateEx(TColorType::RGB, 0, -1, false, tint, -9, TUIColor::FromArgb(argb));
}
TExcelColor TExcelColor::FromRgbBytesTint(uint8_t r, uint8_t g, uint8_t b, double tint) {
  return FromArgbTint(TUIColor::FromRgb(r, g, b).Argb, tint);
}
TExcelColor TExcelColor::FromUIColor(TUIColor c) { return CreateEx(TColorType::RGB, 0, -1, false, 0, -9, c); }
TExcelColor TExcelColor::FromTheme(TThemeColor theme, double tint) {
  return CreateEx(TColorType::Theme, 0, theme, false, tint, -9, TUIColor{0xFFFFFFFFu, 0});
}
TExcelColor TExcelColor::FromIndexTint(int32_t index, double tint) {
  return CreateEx(TColorType::Indexed, 0, -1, false, tint, index, TUIColor{0xFFFFFFFFu, 0});
}

TExcelColor TExcelColor::FromBiff8Index(int32_t biff8Index) {
  // The top bit is masked off, so 0x8008 reads as 8.
  const int32_t v = biff8Index & 0x7FFF;
  if (v >= 64) return FromAutomaticKind(Biff8IndexToAutomaticKind(v));
  // keepAnyIndex keeps BIFF8 0..7 as indexes -7..0 instead of making them automatic; BIFF8 10
  // gives Index 3.
  return CreateEx(TColorType::Indexed, 0, -1, true, 0, v - 7, TUIColor{0xFFFFFFFFu, 0});
}

TExcelColor TExcelColor::FromBiff8Structure(std::span<const uint8_t> bytes, int32_t kindOffset, int32_t tintOffset,
                                            int32_t kind, bool tintIsInt16, int32_t indexOffset, int32_t argbOffset) {
  if (kind < 0) kind = BytesGetUInt16(bytes, kindOffset);
  double tint = 0;
  if (tintIsInt16) {
    // A signed 16-bit tint is scaled by 32767, so -16384 gives about -0.5.
    tint = static_cast<int16_t>(BytesGetUInt16(bytes, tintOffset)) / 32767.0;
  } else {
    if (tintOffset < 0 || static_cast<size_t>(tintOffset) + 8 > bytes.size()) throw plat::ERangeError("Range check error");
    tint = BytesToDouble(bytes.data() + tintOffset);
  }
  // Written this way so that NaN also becomes -1.
  if (!(tint >= -1)) tint = -1;
  auto byteAt = [&](int32_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) >= bytes.size()) throw plat::ERangeError("Range check error");
    return bytes[static_cast<size_t>(offset)];
  };
  TExcelColor c;
  switch (kind) {
    case 0:
    case 1: c = FromBiff8Index(byteAt(indexOffset)); break;
    case 2: {
      const uint32_t v = static_cast<uint32_t>(BytesGetUInt32(bytes, argbOffset));
      // The 32-bit value holds red in its low byte, then green, then blue.
      c = FromRgbBytesTint(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0);
      break;
    }
    case 3: c = FromTheme(byteAt(indexOffset), 0); break;
    default: c = Automatic(); break;
  }
  // The tint read from the bytes replaces the 0 passed to the constructors above, clamped to the
  // signed unit range.
  c.Tint = ClampSignedUnit(tint);
  return c;
}

TExcelColor TExcelColor::FromBiff8Bytes(std::span<const uint8_t> bytes) {
  // The kind is at offset 0 and the 16-bit tint at 2; the index and the ARGB value are both read
  // at 4.
  return FromBiff8Structure(bytes, 0, 2, -1, true, 4, 4);
}

TExcelColor TExcelColor::Clear() {
  TExcelColor c;
  c.RGB = TUIColor::FromArgb(0);
  c.Index = 0;
  c.Theme = 0;
  return c;
}

TUIColor TExcelColor::GetRGB() const {
  if (ColorType != TColorType::RGB) RaiseWrongKind(u"RGB", ColorType, TColorType::RGB);
  return RGB;
}
TAutomaticColor TExcelColor::GetAutomaticKind() const {
  if (ColorType != TColorType::Automatic) RaiseWrongKind(u"Automatic", ColorType, TColorType::Automatic);
  return AutomaticKind;
}
int32_t TExcelColor::GetIndex() const {
  if (ColorType != TColorType::Indexed) RaiseWrongKind(u"Index", ColorType, TColorType::Indexed);
  // Stored values of 0 and below shift by 8; for example, 0 gives 8 and -7 gives 1.
  return Index <= 0 ? Index + 8 : Index;
}
TThemeColor TExcelColor::GetTheme() const {
  if (ColorType != TColorType::Theme) RaiseWrongKind(u"Theme", ColorType, TColorType::Theme);
  return Theme;
}

int32_t TExcelColor::GetThemeIndex() const {
  // Values from 256 up are reduced by 256, and anything from 13 up, such as 270, gives 0.
  int32_t t = Theme < 0 ? 0 : Theme;
  if (t >= 256) t -= 256;
  return t >= 13 ? 0 : t;
}

TUIColor TExcelColor::ToColorOver(IColorWorkbook* workbook, TUIColor automaticColor) const {
  // A non-empty automatic colour given by the caller replaces the sub-kind's own colour, but only
  // for automatic colours.
  if (!automaticColor.IsEmpty() && ColorType == TColorType::Automatic) return ApplyTint(automaticColor);
  TUIColor c = automaticColor;
  switch (ColorType) {
    case TColorType::Automatic: c = AutomaticColorToUIColor(AutomaticKind); break;
    case TColorType::RGB: c = TUIColor::WithAlpha(255, RGB); break;
    case TColorType::Theme:
      if (!workbook) return TUIColor::Empty();
      c = workbook->GetColorTheme(Theme).ToColor(workbook);
      break;
    case TColorType::Indexed:
      // Theme colours and non-fixed indexes need the workbook. Without it the result is the empty
      // colour, returned without the tint.
      if (!workbook && !IsFixedIndex()) return TUIColor::Empty();
      c = IndexedColor(workbook);
      break;
  }
  return ApplyTint(c);
}

TUIColor TExcelColor::IndexedColor(IColorWorkbook* workbook) const {
  if (IsFixedIndex()) return FixedIndexColor(Index + 7);
  // Indexes from 64 on are the system colours (64 window text, 65 window
  // background and the rest), past the palette.
  if (Index + 7 >= 64) return AutomaticColorToUIColor(Biff8IndexToAutomaticKind(Index + 7));
  return workbook ? workbook->GetColorPalette(GetIndex()) : TUIColor::Empty();
}

int32_t TExcelColor::GetBiff8Index(IColorWorkbook* workbook, TAutomaticColor defaultAutomaticKind) const {
  switch (ColorType) {
    case TColorType::Automatic: {
      // Sub-kind 0 takes the caller's default, and a sub-kind with no BIFF8 index gives 0x7FFF.
      int32_t i = AutomaticKindToBiff8IndexOrNone(AutomaticKind == 0 ? defaultAutomaticKind : AutomaticKind);
      return i < 0 ? 0x7FFF : i;
    }
    case TColorType::Indexed: return Index + 7;
    case TColorType::RGB:
    case TColorType::Theme:
      if (!workbook) return kEmptyArgb;
      return workbook->Biff8ColorIndex(SearchColor(*this, workbook), false);
  }
  return 1;
}

uint8_t TExcelColor::GetPaletteIndex(IColorWorkbook* workbook) const {
  switch (ColorType) {
    case TColorType::RGB:
    case TColorType::Theme:
      if (!workbook) return 0;
      // NearestColorIndex counts slots from 1 as GetColorPalette does, so this gives the 0-based
      // position; automatic colours give 255.
      return static_cast<uint8_t>(workbook->NearestColorIndex(SearchColor(*this, workbook)) - 1);
    case TColorType::Indexed: return static_cast<uint8_t>(GetIndex() - 1);
    default: return 255;
  }
}

TExcelColor TExcelColor::RemapToPalette(IColorWorkbook* source, IColorWorkbook* target) const {
  // Only non-fixed palette colours can change meaning between workbooks.
  if (ColorType != TColorType::Indexed || IsFixedIndex() || !source || !target) return *this;
  const TUIColor from = source->GetColorPalette(GetIndex());
  if (from == target->GetColorPalette(GetIndex())) return *this;
  // The slot holds another colour in the target, so the source's colour is kept as RGB and looks
  // the same there.
  return FromUIColor(from);
}

int32_t TExcelColor::Compare(const TExcelColor& o) const {
  if (ColorType != o.ColorType) return ColorType < o.ColorType ? -1 : 1;
  // Tints are compared after rounding to 8 digits, so tints that differ only in later digits count
  // as equal.
  if (int32_t r = CompareDouble(RoundTo8Digits(Tint), RoundTo8Digits(o.Tint))) return r;
  return Cmp(KindValue(*this), KindValue(o));
}

bool TExcelColor::DictionaryEquals(const TExcelColor& o) const {
  // Any two automatic colours are equal here whatever their sub-kind and tint, which is why
  // GetHashCode gives all of them one constant.
  if (ColorType == TColorType::Automatic || o.ColorType == TColorType::Automatic) return ColorType == o.ColorType;
  return Compare(o) == 0;
}

int32_t TExcelColor::GetHashCode() const {
  if (ColorType == TColorType::Automatic) return 6473;
  return HashVarRecArray({static_cast<int32_t>(ColorType), KindValue(*this), RoundTo8Digits(Tint)});
}

bool CacheMatches(const TColorIndexCache& cache, const TExcelColor& color, IColorWorkbook* workbook) {
  if (!cache.Valid || !workbook) return false;
  if (cache.PaletteCount != workbook->GetPaletteColorCount()) return false;
  // The cache hits only while the palette size, the slot range, the colour, the resolved theme and
  // the slot's ARGB are all as they were when it was filled. A change to the palette size or to
  // that slot's colour makes it miss.
  if (cache.PaletteIndex < 1 || cache.PaletteIndex > 56) return false;
  if (!cache.Color.Equal(color)) return false;
  if (color.ColorType == TColorType::Theme && !(cache.ThemeColor == workbook->GetColorTheme(color.Theme))) return false;
  return workbook->GetColorPalette(cache.PaletteIndex).Argb == cache.Argb;
}

int32_t GetBiff8IndexCached(const TExcelColor& color, IColorWorkbook* workbook, TAutomaticColor defaultAutomaticKind,
                            TColorIndexCache& cache) {
  const bool searched = color.ColorType == TColorType::RGB || color.ColorType == TColorType::Theme;
  // Automatic and indexed colours need no search and skip the cache.
  if (!searched || !workbook) return color.GetBiff8Index(workbook, defaultAutomaticKind);
  if (CacheMatches(cache, color, workbook)) return cache.PaletteIndex + 7;
  const int32_t index = color.GetBiff8Index(workbook, defaultAutomaticKind);
  // Only an entry that holds the colour itself is kept: a fixed colour is no
  // entry, and the nearest entry of another colour may not be its entry in
  // the next save.
  cache.Valid = index >= 8 && index <= 63 &&
                SameRgb(workbook->GetColorPalette(index - 7), SearchColor(color, workbook));
  if (!cache.Valid) return index;
  cache.Color = color;
  cache.PaletteIndex = index - 7;
  cache.PaletteCount = workbook->GetPaletteColorCount();
  cache.Argb = workbook->GetColorPalette(cache.PaletteIndex).Argb;
  if (color.ColorType == TColorType::Theme) cache.ThemeColor = workbook->GetColorTheme(color.Theme);
  return index;
}

}  // namespace dzv
