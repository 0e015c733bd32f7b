/*
 * Copies the flagged parts of a font, border set, fill or whole cell format from a source to a
 * destination, and reports whether anything changed; it also gives equality and hashes for the
 * flag sets. TDzvApplyFormat::Apply runs the font, border and fill appliers in turn, then its own
 * flags. Each step goes through CopyIf, so a part is written only when it is flagged and differs.
 */
#include "engine/core/ApplyFormat.h"

#include "engine/core/DzvFormat.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// Copies source into dest when the flag is set and they differ.
template <typename T, typename Same>
void CopyIf(bool flag, T& dest, const T& source, bool& changed, Same same) {
  // The changed flag is only ever set, never cleared, so one flag collects the result of a whole
  // series of calls.
  if (!flag || same(dest, source)) return;
  dest = source;
  changed = true;
}

template <typename T>
void CopyIf(bool flag, T& dest, const T& source, bool& changed) {
  CopyIf(flag, dest, source, changed, [](const T& a, const T& b) { return a == b; });
}

}  // namespace

bool TDzvApplyFont::IsEmpty() const {
  return !(Name || Size || Color || StyleMask != 0 || Underline || Family || CharSet || Scheme);
}

bool TDzvApplyFont::Equals(const TDzvApplyFont& o) const {
  // Two flag sets whose masks differ but both fall short of all nine bits compare equal here.
  return Name == o.Name && Size == o.Size && Color == o.Color && Underline == o.Underline && Family == o.Family &&
         CharSet == o.CharSet && Scheme == o.Scheme && (StyleMask == kAllStyles) == (o.StyleMask == kAllStyles);
}

int32_t TDzvApplyFont::GetHashCode() const {
  return HashVarRecArray(
      {Name, Size, Color, static_cast<int32_t>(StyleMask), Underline, Family, CharSet, Scheme});
}

bool TDzvApplyFont::Apply(TDzvFont& dest, const TDzvFont& source) const {
  bool changed = false;
  CopyIf(Name, dest.Name, source.Name, changed);
  // The Size flag governs the font's Size20 field.
  CopyIf(Size, dest.Size20, source.Size20, changed);
  CopyIf(Color, dest.Color, source.Color, changed,
         [](const TExcelColor& a, const TExcelColor& b) { return a.Equal(b); });
  // Style has no flag of its own: only the bits in StyleMask come from the source. With dest 1,
  // source 2 and mask 3, (1 & ~3) | (2 & 3) gives 2; with a zero mask the style stays as it is.
  if (dest.Style != source.Style) {
    const uint16_t mask = StyleMask & kAllStyles;
    const uint16_t style = static_cast<uint16_t>((dest.Style & ~mask) | (source.Style & mask));
    if (style != dest.Style) {
      dest.Style = style;
      changed = true;
    }
  }
  CopyIf(Underline, dest.Underline, source.Underline, changed);
  CopyIf(Family, dest.Family, source.Family, changed);
  CopyIf(CharSet, dest.CharSet, source.CharSet, changed);
  CopyIf(Scheme, dest.Scheme, source.Scheme, changed);
  return changed;
}

bool TDzvApplyBorders::Equals(const TDzvApplyBorders& o) const {
  return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom && Diagonal == o.Diagonal &&
         DiagonalStyle == o.DiagonalStyle;
}

int32_t TDzvApplyBorders::GetHashCode() const {
  return HashVarRecArray({Left, Right, Top, Bottom, Diagonal, DiagonalStyle});
}

bool TDzvApplyBorders::Apply(TDzvBorders& dest, const TDzvBorders& source) const {
  bool changed = false;
  CopyIf(Left, dest.Left, source.Left, changed);
  CopyIf(Right, dest.Right, source.Right, changed);
  CopyIf(Top, dest.Top, source.Top, changed);
  CopyIf(Bottom, dest.Bottom, source.Bottom, changed);
  CopyIf(Diagonal, dest.Diagonal, source.Diagonal, changed);
  CopyIf(DiagonalStyle, dest.DiagonalStyle, source.DiagonalStyle, changed);
  return changed;
}

bool TDzvApplyFillPattern::Apply(TDzvFillPattern& dest, const TDzvFillPattern& source) const {
  bool changed = false;
  CopyIf(Pattern, dest.Pattern, source.Pattern, changed);
  const auto sameColor = [](const TExcelColor& a, const TExcelColor& b) { return a.Equal(b); };
  CopyIf(FgColor, dest.FgColor, source.FgColor, changed, sameColor);
  CopyIf(BgColor, dest.BgColor, source.BgColor, changed, sameColor);
  // The gradient is compared with ObjEqualsIntf and copied through SetGradient rather than
  // assigned as a field.
  if (Gradient && !ObjEqualsIntf(dest.GetGradient(), source.GetGradient())) {
    dest.SetGradient(source.GetGradient());
    changed = true;
  }
  return changed;
}

int32_t TCondFmtApplyFill::GetHashCode() const { return HashVarRecArray({Pattern, FgColor, BgColor}); }

bool TDzvApplyFormat::IsEmpty(bool includeBorders) const {
  const bool flags = NumberFormat || HAlignment || VAlignment || Locked || Hidden || ParentStyle || WrapText ||
                     ShrinkToFit || Rotation || Indent || ReadingOrder || Lotus123Prefix;
  // Borders count toward emptiness only when includeBorders is set; any other flag, or a non-empty
  // fill or font, makes the format non-empty.
  if (flags || !FillPattern.IsEmpty() || !Font.IsEmpty()) return false;
  return !includeBorders || Borders.IsEmpty();
}

bool TDzvApplyFormat::Apply(TDzvFormat& dest, const TDzvFormat& source) const {
  bool changed = Font.Apply(dest.Font, source.Font);
  // Each sub-applier is called before its result is or-ed with changed, so it always runs; with
  // the operands swapped, a change found earlier would skip it.
  changed = Borders.Apply(dest.Borders, source.Borders) || changed;
  // The NumberFormat flag covers the Format field.
  CopyIf(NumberFormat, dest.Format, source.Format, changed);
  changed = FillPattern.Apply(dest.FillPattern, source.FillPattern) || changed;
  CopyIf(HAlignment, dest.HAlignment, source.HAlignment, changed);
  CopyIf(VAlignment, dest.VAlignment, source.VAlignment, changed);
  CopyIf(Locked, dest.Locked, source.Locked, changed);
  CopyIf(Hidden, dest.Hidden, source.Hidden, changed);
  // The parent style is taken when its name or its links differ; the destination keeps its own
  // AutoLink setting while the rest of LinkedStyle is replaced.
  if (ParentStyle && (dest.GetParentName() != source.GetParentName() ||
                      !dest.LinkedStyle.SameLinks(source.LinkedStyle))) {
    dest.Parent = source.Parent;
    const bool autoLink = dest.LinkedStyle.AutoLink;
    dest.LinkedStyle = source.LinkedStyle;
    dest.LinkedStyle.AutoLink = autoLink;
    changed = true;
  }
  CopyIf(WrapText, dest.WrapText, source.WrapText, changed);
  CopyIf(ShrinkToFit, dest.ShrinkToFit, source.ShrinkToFit, changed);
  CopyIf(Rotation, dest.Rotation, source.Rotation, changed);
  CopyIf(Indent, dest.Indent, source.Indent, changed);
  CopyIf(ReadingOrder, dest.ReadingOrder, source.ReadingOrder, changed);
  CopyIf(Lotus123Prefix, dest.Lotus123Prefix, source.Lotus123Prefix, changed);
  return changed;
}

}  // namespace dzv
