#pragma once
// Which parts of a format, font, fill or border set take effect: partial
// changes of cell formats copy only the flagged parts, and differential and
// conditional formats carry only them.

#include <cstdint>

namespace dzv {

struct TDzvFont;
struct TDzvBorders;
struct TDzvFillPattern;
struct TDzvFormat;

struct TDzvApplyFont {
  bool Tracking = false;  // the part flags are in use
  bool Name = false;
  bool Size = false;
  bool Color = false;
  uint16_t StyleMask = 0;  // the nine font style bits; 511 is all of them
  bool Underline = false;
  bool Family = false;
  bool CharSet = false;
  bool Scheme = false;

  static constexpr uint16_t kAllStyles = 511;
  static TDzvApplyFont CreateTracking() {
    TDzvApplyFont f;
    f.Tracking = true;
    return f;
  }
  static TDzvApplyFont CreateNone() { return TDzvApplyFont(); }
  bool IsEmpty() const;
  bool IsTracking() const { return Tracking; }
  bool AppliesBoldOrItalic() const { return (StyleMask & 3) != 0; }
  bool AppliesStrikeOut() const { return (StyleMask & 4) != 0; }
  bool AppliesScript() const { return (StyleMask & 24) != 0; }
  // StyleMask compares only as "all nine bits" or not; Tracking is ignored.
  bool Equals(const TDzvApplyFont& o) const;
  int32_t GetHashCode() const;
  bool Apply(TDzvFont& dest, const TDzvFont& source) const;
};

struct TDzvApplyBorders {
  bool Tracking = false;
  bool Left = false;
  bool Right = false;
  bool Top = false;
  bool Bottom = false;
  bool Diagonal = false;
  bool DiagonalStyle = false;

  static TDzvApplyBorders CreateTracking() {
    TDzvApplyBorders b;
    b.Tracking = true;
    return b;
  }
  static TDzvApplyBorders CreateNone() { return TDzvApplyBorders(); }
  static TDzvApplyBorders CreateAll(bool value) {
    TDzvApplyBorders b;
    b.Tracking = true;
    b.SetAll(value);
    return b;
  }
  void SetAll(bool value) { Left = Right = Top = Bottom = Diagonal = DiagonalStyle = value; }
  bool IsEmpty() const { return !(Left || Right || Top || Bottom || Diagonal || DiagonalStyle); }
  bool Equals(const TDzvApplyBorders& o) const;
  int32_t GetHashCode() const;
  bool Apply(TDzvBorders& dest, const TDzvBorders& source) const;
};

struct TDzvApplyFillPattern {
  bool Pattern = false;
  bool FgColor = false;
  bool BgColor = false;
  bool Gradient = false;

  static TDzvApplyFillPattern CreateAll(bool value) { return TDzvApplyFillPattern{value, value, value, value}; }
  bool IsEmpty() const { return !(Pattern || FgColor || BgColor || Gradient); }
  bool Apply(TDzvFillPattern& dest, const TDzvFillPattern& source) const;
};

// The fill flags of differential and conditional formats; Pattern also
// covers the gradient.
struct TCondFmtApplyFill {
  bool Pattern = false;
  bool FgColor = false;
  bool BgColor = false;

  static TCondFmtApplyFill CreateAll(bool value) { return TCondFmtApplyFill{value, value, value}; }
  static TCondFmtApplyFill Create(bool pattern, bool fgColor, bool bgColor) {
    return TCondFmtApplyFill{pattern, fgColor, bgColor};
  }
  bool IsEmpty() const { return !(Pattern || FgColor || BgColor); }
  bool Equals(const TCondFmtApplyFill& o) const {
    return Pattern == o.Pattern && FgColor == o.FgColor && BgColor == o.BgColor;
  }
  int32_t GetHashCode() const;
};

struct TDzvApplyFormat {
  bool NumberFormat = false;
  bool HAlignment = false;
  bool VAlignment = false;
  bool Locked = false;
  bool Hidden = false;
  bool ParentStyle = false;
  bool WrapText = false;
  bool ShrinkToFit = false;
  bool Rotation = false;
  bool Indent = false;
  bool ReadingOrder = false;
  bool Lotus123Prefix = false;
  TDzvApplyFillPattern FillPattern;
  TDzvApplyFont Font;
  TDzvApplyBorders Borders;

  bool IsEmpty(bool includeBorders) const;
  // Copies every flagged part that differs; true when anything changed.
  bool Apply(TDzvFormat& dest, const TDzvFormat& source) const;
};

}  // namespace dzv
