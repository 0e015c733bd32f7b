/*
 * Builds fonts field by field, then compares and hashes them over the same eight fields. Fonts
 * that are Equal therefore hash alike, provided the colour's Equal and GetHashCode agree.
 */
#include "engine/core/DzvFont.h"

#include "engine/core/Hashing.h"

namespace dzv {

TDzvFont TDzvFont::Create(plat::UString name, int32_t size20, const TExcelColor& color, TFontScheme scheme,
                          uint8_t charSet, uint8_t family, TDzvUnderline underline, uint16_t style) {
  TDzvFont f;
  f.Name = std::move(name);
  f.Size20 = size20;
  f.Color = color;
  f.Scheme = scheme;
  f.CharSet = charSet;
  f.Family = family;
  f.Underline = underline;
  f.Style = style;
  return f;
}

TDzvFont TDzvFont::Default() {
  // Size20 is in twentieths of a point, so 200 is 10 points.
  return Create(u"Arial", 200, TExcelColor::FromAutomaticKind(8), TFontScheme::None, 0, 0, TDzvUnderline::None, 0);
}

TDzvFont TDzvFont::Unset() {
  // An empty name with size -1 stands for "no font set", and IsEmpty reports true for it.
  return Create(u"", -1, TExcelColor::Automatic(), TFontScheme::None, 0, 0, TDzvUnderline::None, 0);
}

bool TDzvFont::Equal(const TDzvFont& o) const {
  return Name == o.Name && Size20 == o.Size20 && Color.Equal(o.Color) && Style == o.Style &&
         Underline == o.Underline && Family == o.Family && CharSet == o.CharSet && Scheme == o.Scheme;
}

int32_t TDzvFont::GetHashCode() const {
  // Style, Family, CharSet and the enums are widened to int32_t, so the hashed list holds only the
  // name and integers.
  return HashVarRecArray({Name, Size20, Color.GetHashCode(), int32_t(Style), static_cast<int32_t>(Underline),
                          int32_t(Family), int32_t(CharSet), static_cast<int32_t>(Scheme)});
}

}  // namespace dzv
