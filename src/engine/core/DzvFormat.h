#pragma once
// The cell format as the workbook API hands it out and takes it back: font,
// fill, borders, number format, alignment, protection and the named parent
// style. The stored form is the XF record, which keeps pool indexes instead.

#include <cstdint>

#include "engine/core/CellAlignment.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DzvFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;

// Parts of a cell format that follow its parent style. AutoLink asks the XF
// builder to work the other six out; XF records never store it.
struct TLinkedStyle {
  bool AutoLink = false;
  bool LinkedNumberFormat = false;
  bool LinkedFont = false;
  bool LinkedAlignment = false;
  bool LinkedBorder = false;
  bool LinkedFill = false;
  bool LinkedProtection = false;

  static TLinkedStyle CreateAll() { return TLinkedStyle{true, true, true, true, true, true, true}; }
  void Clear() { *this = TLinkedStyle(); }
  // The six link flags, AutoLink aside.
  bool SameLinks(const TLinkedStyle& o) const;
  bool Equals(const TLinkedStyle& o) const { return AutoLink == o.AutoLink && SameLinks(o); }
  int32_t GetHashCode() const;
};

struct TDzvFormat {
  TDzvFillPattern FillPattern;
  bool IsStyle = false;
  TDzvFont Font;
  TDzvBorders Borders;
  plat::UString Format;  // empty: the general format
  THDzvAlignment HAlignment = THDzvAlignment::General;
  TVDzvAlignment VAlignment = TVDzvAlignment::Top;
  bool Locked = false;
  bool Hidden = false;
  bool WrapText = false;
  bool ShrinkToFit = false;
  uint8_t Rotation = 0;  // 0..90 counter-clockwise, 91..180 clockwise, 255 stacked
  uint8_t Indent = 0;
  bool Lotus123Prefix = false;
  plat::UString Parent;  // empty stands for "Normal"
  TLinkedStyle LinkedStyle;
  TDzvReadingOrder ReadingOrder = TDzvReadingOrder::Context;

  // Everything zero, the fill pattern 0 and the borders null, all links on.
  static TDzvFormat InitEmpty();
  // The default cell format of a new workbook: Calibri 11 in the theme's text colour.
  static TDzvFormat CreateStandard();
  static TDzvFormat Null();
  bool IsNull() const { return !marked_; }
  bool IsNotNull() const { return marked_; }

  // A deep copy: the fill gets its own gradient.
  TDzvFormat Clone() const;
  void AssignFrom(const TDzvFormat& source) { *this = source.Clone(); }
  void Clear() { *this = TDzvFormat(); }
  plat::UString GetParentName() const;
  bool TextWraps() const;
  // Palette colours whose entries differ between the workbooks become the
  // RGB colour they have in the source.
  void RemapColors(IColorWorkbook* source, IColorWorkbook* target);

 private:
  bool marked_ = false;
};

}  // namespace dzv
