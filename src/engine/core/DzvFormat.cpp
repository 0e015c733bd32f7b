/*
 * Builds cell formats from a cleared base, copies them, and remaps their colours between
 * workbooks. InitEmpty is the base of both CreateStandard and Null: CreateStandard puts in the
 * standard font, fill, borders and alignment, while Null unsets the font and clears the marked
 * flag.
 */
#include "engine/core/DzvFormat.h"

#include "engine/core/Hashing.h"

namespace dzv {

bool TLinkedStyle::SameLinks(const TLinkedStyle& o) const {
  // Compares only the six Linked flags; AutoLink is not part of this test.
  return LinkedNumberFormat == o.LinkedNumberFormat && LinkedFont == o.LinkedFont &&
         LinkedAlignment == o.LinkedAlignment && LinkedBorder == o.LinkedBorder && LinkedFill == o.LinkedFill &&
         LinkedProtection == o.LinkedProtection;
}

int32_t TLinkedStyle::GetHashCode() const {
  return HashVarRecArray(
      {AutoLink, LinkedNumberFormat, LinkedFont, LinkedAlignment, LinkedBorder, LinkedFill, LinkedProtection});
}

TDzvFormat TDzvFormat::InitEmpty() {
  TDzvFormat f;
  // Pattern 0 with Clear colours leaves the fill with nothing set.
  f.FillPattern.Pattern = static_cast<TDzvPatternStyle>(0);
  f.FillPattern.FgColor = TExcelColor::Clear();
  f.FillPattern.BgColor = TExcelColor::Clear();
  f.Font = TDzvFont::Init();
  f.Borders = TDzvBorders::Zero();
  f.LinkedStyle = TLinkedStyle::CreateAll();
  f.marked_ = true;
  return f;
}

TDzvFormat TDzvFormat::CreateStandard() {
  TDzvFormat f = InitEmpty();
  const TDzvFont d = TDzvFont::Default();
  // 220 is 11 points, and theme slot 257 is read by GetColorTheme as slot 1 (256..259 map to 0..3)
  // with no tint. Charset, underline and style are taken from Default.
  f.Font = TDzvFont::Create(u"Calibri", 220, TExcelColor::FromThemeNoTint(257), TFontScheme::Minor, d.CharSet, 2,
                            d.Underline, d.Style);
  f.FillPattern = TDzvFillPattern::Init();
  f.Borders = TDzvBorders::Init();
  f.VAlignment = TVDzvAlignment::Bottom;
  f.Locked = true;
  return f;
}

TDzvFormat TDzvFormat::Null() {
  TDzvFormat f = InitEmpty();
  f.Font = TDzvFont::Unset();
  f.marked_ = false;
  return f;
}

TDzvFormat TDzvFormat::Clone() const {
  TDzvFormat f = *this;
  // After the member-wise copy, the fill pattern is replaced by the result of its own Copy.
  f.FillPattern = FillPattern.Copy();
  return f;
}

// An empty Parent is reported as the Normal style.
plat::UString TDzvFormat::GetParentName() const { return Parent.empty() ? plat::UString(u"Normal") : Parent; }

bool TDzvFormat::TextWraps() const {
  // Justify or distributed alignment on either axis also counts as wrapping, even when WrapText is
  // off.
  return WrapText || HAlignment == THDzvAlignment::Justify || HAlignment == THDzvAlignment::Distributed ||
         VAlignment == TVDzvAlignment::Justify || VAlignment == TVDzvAlignment::Distributed;
}

void TDzvFormat::RemapColors(IColorWorkbook* source, IColorWorkbook* target) {
  // All eight colours are remapped from the source palette to the target palette, the diagonal
  // border colour included.
  for (TExcelColor* c : {&FillPattern.FgColor, &FillPattern.BgColor, &Font.Color, &Borders.Left.Color,
                         &Borders.Right.Color, &Borders.Top.Color, &Borders.Bottom.Color, &Borders.Diagonal.Color})
    *c = c->RemapToPalette(source, target);
}

}  // namespace dzv
