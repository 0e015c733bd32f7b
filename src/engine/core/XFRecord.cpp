/*
 * Converts cell and style XF records between BIFF8 and BIFF5 bodies, a format description and the
 * Pxl layout. A record holds its font, number format, border and fill only as indexes into the
 * shared pools of IFormatGlobals, so every reader adds to those pools and every writer reads back
 * through them. RGB and theme colours, gradients, font schemes and indents above 15 travel in a
 * separate XFEXT record. NeedsXFExt and WriteXFExt pick these with the same tests, and ApplyXFExt
 * overlays them after the body has been read. CachedHash and the per-colour ColorCaches live on
 * the record and are cleared where pool indexes change.
 */
#include "engine/core/XFRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatGlobals.h"
#include "engine/core/FormatPools.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/Hashing.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/core/XFRecordList.h"

namespace dzv {
namespace {

// Slots of ColorCaches: the two fill colours, then the five border lines.
enum CacheSlot { kFg = 0, kBg = 1, kLeft = 2, kTop = 3, kRight = 4, kBottom = 5, kDiagonal = 6 };

// Extracts count bits starting at bit first; e.g. Bits(0x1234, 4, 8) shifts to 0x123 and masks to
// 0x23.
uint32_t Bits(uint32_t v, int first, int count) { return (v >> first) & ((1u << count) - 1); }

// fAtr bits are set where the part is not linked.
void ReadLinks(TLinkedStyle& l, uint32_t fatr) {
  // Only the low six bits of fatr matter; e.g. fatr 0x05 leaves number format and alignment
  // unlinked and the other four parts linked.
  l.AutoLink = false;
  l.LinkedNumberFormat = !(fatr & 1);
  l.LinkedFont = !(fatr & 2);
  l.LinkedAlignment = !(fatr & 4);
  l.LinkedBorder = !(fatr & 8);
  l.LinkedFill = !(fatr & 16);
  l.LinkedProtection = !(fatr & 32);
}

// The inverse of ReadLinks: WriteLinks applied to what ReadLinks read from fatr gives back fatr &
// 63. AutoLink has no bit.
uint32_t WriteLinks(const TLinkedStyle& l) {
  return (l.LinkedNumberFormat ? 0 : 1) | (l.LinkedFont ? 0 : 2) | (l.LinkedAlignment ? 0 : 4) |
         (l.LinkedBorder ? 0 : 8) | (l.LinkedFill ? 0 : 16) | (l.LinkedProtection ? 0 : 32);
}

// The style code is cast straight to TDzvBorderStyle, so file codes and enum values correspond one
// to one; the colour is a BIFF8 palette index.
TDzvOneBorder Line(uint32_t style, uint32_t color) {
  return TDzvOneBorder::Create(static_cast<TDzvBorderStyle>(style), TExcelColor::FromBiff8Index(static_cast<int32_t>(color)));
}

// RGB and theme colours are what NeedsXFExt and WriteXFExt look for; any other colour kind stays
// in the body's palette index only.
bool IsFullColor(const TExcelColor& c) { return c.ColorType == TColorType::RGB || c.ColorType == TColorType::Theme; }

void PutFill(TXFRecord& xf, TPatternList& fills, uint32_t code, uint32_t fg, uint32_t bg) {
  TDzvFillPattern f = TDzvFillPattern::Init();
  // The file's fill code is one below the TDzvPatternStyle value, so code 0 becomes enum value 1.
  // The fill is pooled, and the record keeps only the index AddOrFind returns.
  f.Pattern = static_cast<TDzvPatternStyle>(code + 1);
  f.FgColor = TExcelColor::FromBiff8Index(static_cast<int32_t>(fg));
  f.BgColor = TExcelColor::FromBiff8Index(static_cast<int32_t>(bg));
  xf.PatternIndex = fills.AddOrFind(f);
}

// FullColorExt: type, tint x 32767, value, 8 zero bytes.
void WriteFullColor(plat::TBytes& out, const TExcelColor& c, IColorWorkbook* workbook) {
  uint16_t type = 0;
  uint32_t value = 0;
  switch (c.ColorType) {
    case TColorType::Indexed:
      type = 1;
      value = static_cast<uint32_t>(c.GetBiff8Index(workbook, 0));
      break;
    case TColorType::RGB: {
      type = 2;
      const uint32_t argb = c.RGB.Argb;
      // Swaps the low and high bytes of the ARGB value and forces the top byte to 0xFF; e.g.
      // 0x00112233 becomes 0xFF332211.
      value = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16) | 0xFF000000u;
      break;
    }
    case TColorType::Theme:
      type = 3;
      value = static_cast<uint32_t>(c.GetThemeIndex());
      break;
    // Any other colour kind writes type 0 and value 0.
    default: break;
  }
  // The tint becomes a signed count of 1/32767 steps, rounded to nearest and clamped to ±32767;
  // e.g. 0.5 gives 16383.5, which rounds to even as 16384.
  const double t = std::nearbyint(c.Tint * 32767);
  const auto tint = static_cast<int16_t>(std::clamp(t, -32767.0, 32767.0));
  const size_t p = out.size();
  // Sixteen bytes are appended but only the first eight are set; the remaining eight stay zero
  // from resize.
  out.resize(p + 16);
  BytesSetUInt16(out, static_cast<int64_t>(p), type);
  BytesSetUInt16(out, static_cast<int64_t>(p + 2), static_cast<uint16_t>(tint));
  BytesSetUInt32(out, static_cast<int64_t>(p + 4), value);
}

// Appends the eight bytes of v exactly as they lie in memory.
void WriteDouble(plat::TBytes& out, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  out.insert(out.end(), b, b + 8);
}

void WriteGradient(plat::TBytes& out, const TExcelGradient& g, IColorWorkbook* workbook) {
  // Reserves a 4-byte type field that stays zero for a linear gradient and is set to 1 for a
  // rectangular one.
  const size_t p = out.size();
  out.resize(p + 4);
  double angle = 0, left = 0, right = 0, top = 0, bottom = 0;
  if (const auto* lin = dynamic_cast<const TExcelLinearGradient*>(&g)) {
    angle = lin->RotationAngle;
  } else if (const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(&g)) {
    BytesSetUInt32(out, static_cast<int64_t>(p), 1);
    left = rect->Left();
    right = rect->Right();
    top = rect->Top();
    bottom = rect->Bottom();
  } else {
    // Only the linear and rectangular subclasses can be laid out; any other gradient raises an
    // internal error.
    DzvRaiseXlsError(XlsMsg::InternalError);
  }
  // All five doubles are always written, so a linear gradient carries zero edges and a rectangular
  // one a zero angle. The header is 4 + 40 = 44 bytes before the stop count.
  for (double d : {angle, left, right, top, bottom}) WriteDouble(out, d);
  const std::vector<TGradientStop> stops = g.GetStops();
  const size_t c = out.size();
  out.resize(c + 4);
  BytesSetUInt32(out, static_cast<int64_t>(c), static_cast<uint32_t>(stops.size()));
  // Each stop takes 22 bytes: the 2-byte type and 4-byte value cut from a FullColorExt (its tint
  // field dropped), then position and tint as doubles. ReadGradient steps through stops with this
  // same 22-byte stride.
  for (const TGradientStop& s : stops) {
    plat::TBytes color;
    WriteFullColor(color, s.Color, workbook);
    out.insert(out.end(), color.begin(), color.begin() + 2);      // type
    out.insert(out.end(), color.begin() + 4, color.begin() + 8);  // value
    WriteDouble(out, s.Position);
    WriteDouble(out, s.Color.Tint);
  }
}

double ReadDouble(std::span<const uint8_t> b, int64_t pos) {
  // Throws ERangeError unless all eight bytes at pos lie inside b.
  if (pos < 0 || static_cast<size_t>(pos) + 8 > b.size()) throw plat::ERangeError("Range check error");
  return BytesToDouble(b.data() + pos);
}

std::shared_ptr<TExcelGradient> ReadGradient(std::span<const uint8_t> d) {
  // Reads the layout WriteGradient produces: type at 0, five doubles from 4 to 43, stop count at
  // 44, stops from 48.
  const uint32_t type = static_cast<uint32_t>(BytesGetUInt32(d, 0));
  const double angle = ReadDouble(d, 4), left = ReadDouble(d, 12), right = ReadDouble(d, 20),
               top = ReadDouble(d, 28), bottom = ReadDouble(d, 36);
  const uint32_t count = static_cast<uint32_t>(BytesGetUInt32(d, 44));
  // Rejects a count the remaining bytes cannot hold; e.g. a 92-byte property allows (92 - 48) / 22
  // = 2 stops.
  if (count > (d.size() - 48) / 22) throw plat::ERangeError("Range check error");
  std::vector<TGradientStop> stops;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t p = 48 + 22 * static_cast<int64_t>(i);
    // Offsets p, p+2 and p+14 are where WriteGradient puts a stop's colour type, value and tint;
    // the position double sits at p+6.
    TExcelColor c = TExcelColor::FromBiff8Structure(d, static_cast<int32_t>(p), static_cast<int32_t>(p + 14), -1,
                                                    false, static_cast<int32_t>(p + 2), static_cast<int32_t>(p + 2));
    stops.push_back(TGradientStop::Create(ReadDouble(d, p + 6), c));
  }
  // Type 1 is rectangular and any other value is read as linear. The rectangular constructor takes
  // the edges in the order top, left, bottom, right.
  if (type == 1) return std::make_shared<TExcelRectangularGradient>(stops, top, left, bottom, right);
  return std::make_shared<TExcelLinearGradient>(stops, angle);
}

// Appends one XFEXT property: type, then a size that counts this 4-byte header, then the data.
// E.g. a 16-byte colour gets size 20. count feeds the property count of the record header.
void AddProp(plat::TBytes& out, uint16_t type, const plat::TBytes& data, int& count) {
  const size_t p = out.size();
  out.resize(p + 4);
  BytesSetUInt16(out, static_cast<int64_t>(p), type);
  BytesSetUInt16(out, static_cast<int64_t>(p + 2), static_cast<uint32_t>(data.size() + 4));
  out.insert(out.end(), data.begin(), data.end());
  ++count;
}

}  // namespace

// Every part starts linked to the parent with AutoLink off; each creator in this code also clears
// AutoLink before returning.
TXFRecord::TXFRecord() { LinkedStyle = TLinkedStyle::CreateAll(); LinkedStyle.AutoLink = false; }
TXFRecord::~TXFRecord() = default;

// Copies every field, including CachedHash and ColorCaches; KeptData is passed through
// CloneKeptData rather than shared by pointer.
TXFRecord::TXFRecord(const TXFRecord& o)
    : TBaseRecord(o),
      FontIndex(o.FontIndex), BorderIndex(o.BorderIndex), PatternIndex(o.PatternIndex), FormatIndex(o.FormatIndex),
      Lotus123Prefix(o.Lotus123Prefix), ReservedBit(o.ReservedBit), ButtonStyle(o.ButtonStyle),
      LinkedStyle(o.LinkedStyle), IsStyle(o.IsStyle), ParentIndex(o.ParentIndex), CachedHash(o.CachedHash),
      ColorCaches(o.ColorCaches), HAlignment(o.HAlignment), VAlignment(o.VAlignment), Rotation(o.Rotation),
      WrapText(o.WrapText), Indent(o.Indent), JustifyLast(o.JustifyLast), ShrinkToFit(o.ShrinkToFit),
      ReadingOrder(o.ReadingOrder), Locked(o.Locked), Hidden(o.Hidden), KeptData(CloneKeptData(o.KeptData.get())) {}

// Decodes a BIFF8 body. Borders and fill are added to the given pools, and the record stores the
// indexes they return.
std::unique_ptr<TXFRecord> TXFRecord::CreateFromBiff8(std::span<const uint8_t> body, TBorderList& borders,
                                                      TPatternList& fills, TBiff8XFMap* map) {
  if (body.size() < kBodySize) throw plat::ERangeError("Range check error");
  auto xf = std::make_unique<TXFRecord>();
  xf->FontIndex = BytesGetUInt16(body, 0);
  xf->FormatIndex = BytesGetUInt16(body, 2);
  const uint32_t w4 = BytesGetUInt16(body, 4), w6 = BytesGetUInt16(body, 6), w8 = BytesGetUInt16(body, 8),
                 w10 = BytesGetUInt16(body, 10), w12 = BytesGetUInt16(body, 12), w18 = BytesGetUInt16(body, 18);
  const uint32_t d14 = static_cast<uint32_t>(BytesGetUInt32(body, 14));
  xf->Locked = w4 & 1;
  xf->Hidden = w4 & 2;
  xf->IsStyle = w4 & 4;
  xf->Lotus123Prefix = w4 & 8;
  const int32_t parent = static_cast<int32_t>(Bits(w4, 4, 12));
  // A style XF keeps the raw 12-bit parent. A cell XF's parent goes through map->StyleXF when a
  // map is given, and is kept raw otherwise.
  xf->ParentIndex = xf->IsStyle || !map ? parent : map->StyleXF(parent);
  xf->HAlignment = static_cast<THDzvAlignment>(Bits(w6, 0, 3));
  xf->WrapText = w6 & 8;
  xf->VAlignment = static_cast<TVDzvAlignment>(Bits(w6, 4, 3));
  xf->JustifyLast = w6 & 0x80;
  // BIFF8 stores the rotation as a whole byte, kept unchanged, unlike BIFF5's 2-bit orientation.
  xf->Rotation = static_cast<uint8_t>(Bits(w6, 8, 8));
  xf->Indent = static_cast<uint8_t>(Bits(w8, 0, 4));
  xf->ShrinkToFit = w8 & 0x10;
  // ReservedBit is forced false, so WriteBiff8Body writes 0x20 of the offset-8 word as 0 for
  // records read here.
  xf->ReservedBit = false;
  xf->ReadingOrder = static_cast<uint8_t>(Bits(w8, 6, 2));
  ReadLinks(xf->LinkedStyle, Bits(w8, 10, 6));
  TDzvBorders b = TDzvBorders::Init();
  // Border styles are 4-bit fields and colours 7-bit palette indexes. Top and bottom colours, and
  // the diagonal's style and colour, come from the 32-bit word at offset 14.
  b.Left = Line(Bits(w10, 0, 4), Bits(w12, 0, 7));
  b.Right = Line(Bits(w10, 4, 4), Bits(w12, 7, 7));
  b.Top = Line(Bits(w10, 8, 4), Bits(d14, 0, 7));
  b.Bottom = Line(Bits(w10, 12, 4), Bits(d14, 7, 7));
  b.Diagonal = Line(Bits(d14, 21, 4), Bits(d14, 14, 7));
  // The diagonal direction comes from the top two bits of the offset-12 word.
  b.DiagonalStyle = static_cast<TDzvDiagonalBorder>(Bits(w12, 14, 2));
  xf->BorderIndex = borders.AddOrFind(b);
  // The 6-bit fill code sits at bits 26 to 31 of the offset-14 word; its two colours are in the
  // word at offset 18.
  PutFill(*xf, fills, Bits(d14, 26, 6), Bits(w18, 0, 7), Bits(w18, 7, 7));
  xf->ButtonStyle = w18 & 0x4000;
  return xf;
}

// A BIFF5 body is 16 bytes. It has no indent, shrink, reading order, diagonal or Lotus prefix, and
// its border styles are 3 bits wide.
std::unique_ptr<TXFRecord> TXFRecord::CreateFromBiff5(std::span<const uint8_t> body, TBorderList& borders,
                                                      TPatternList& fills, TBiff8XFMap* map) {
  if (body.size() < 16) throw plat::ERangeError("Range check error");
  auto xf = std::make_unique<TXFRecord>();
  xf->FontIndex = BytesGetUInt16(body, 0);
  xf->FormatIndex = BytesGetUInt16(body, 2);
  const uint32_t w4 = BytesGetUInt16(body, 4), w6 = BytesGetUInt16(body, 6);
  const uint32_t d8 = static_cast<uint32_t>(BytesGetUInt32(body, 8)), d12 = static_cast<uint32_t>(BytesGetUInt32(body, 12));
  xf->Locked = w4 & 1;
  xf->Hidden = w4 & 2;
  xf->IsStyle = w4 & 4;
  const int32_t parent = static_cast<int32_t>(Bits(w4, 4, 12));
  xf->ParentIndex = xf->IsStyle || !map ? parent : map->StyleXF(parent);
  xf->HAlignment = static_cast<THDzvAlignment>(Bits(w6, 0, 3));
  xf->WrapText = w6 & 8;
  xf->VAlignment = static_cast<TVDzvAlignment>(Bits(w6, 4, 3));
  // The 2-bit orientation becomes a rotation; e.g. bits 8 to 9 equal to 2 give Rotation 90, and 1
  // gives the 255 that IsMultiLine tests for.
  static constexpr uint8_t kOrientation[4] = {0, 255, 90, 180};
  xf->Rotation = kOrientation[Bits(w6, 8, 2)];
  // Here the link flags sit at bits 10 to 15 of the offset-6 word, not at offset 8 as in BIFF8.
  ReadLinks(xf->LinkedStyle, Bits(w6, 10, 6));
  TDzvBorders b = TDzvBorders::Init();
  b.Bottom = Line(Bits(d8, 22, 3), Bits(d8, 25, 7));
  b.Top = Line(Bits(d12, 0, 3), Bits(d12, 9, 7));
  b.Left = Line(Bits(d12, 3, 3), Bits(d12, 16, 7));
  b.Right = Line(Bits(d12, 6, 3), Bits(d12, 23, 7));
  xf->BorderIndex = borders.AddOrFind(b);
  // The fill colours take the low 14 bits of the offset-8 word and the fill code bits 16 to 21.
  PutFill(*xf, fills, Bits(d8, 16, 6), Bits(d8, 0, 7), Bits(d8, 7, 7));
  return xf;
}

// Assembles a record from values that are already decoded and from existing pool indexes; no pool
// is touched.
std::unique_ptr<TXFRecord> TXFRecord::CreateFromParts(int32_t fontIndex, const TLinkedStyle& links, bool buttonStyle,
                                                      uint8_t indent, uint8_t readingOrder, uint8_t rotation,
                                                      bool lotus123Prefix, bool shrinkToFit, bool wrapText,
                                                      bool hidden, bool locked, TVDzvAlignment vAlignment,
                                                      THDzvAlignment hAlignment, int32_t parentIndex, bool isStyle,
                                                      int32_t borderIndex, int32_t patternIndex, int32_t formatIndex) {
  auto xf = std::make_unique<TXFRecord>();
  xf->FontIndex = fontIndex;
  xf->LinkedStyle = links;
  xf->LinkedStyle.AutoLink = false;
  xf->ButtonStyle = buttonStyle;
  xf->Indent = indent;
  xf->ReadingOrder = readingOrder;
  xf->Rotation = rotation;
  // A style record never keeps the Lotus prefix, and its parent is forced to kStyleParent whatever
  // parentIndex says.
  xf->Lotus123Prefix = isStyle ? false : lotus123Prefix;
  xf->ShrinkToFit = shrinkToFit;
  xf->WrapText = wrapText;
  xf->Hidden = hidden;
  xf->Locked = locked;
  xf->VAlignment = vAlignment;
  xf->HAlignment = hAlignment;
  xf->ParentIndex = isStyle ? kStyleParent : parentIndex;
  xf->IsStyle = isStyle;
  xf->BorderIndex = borderIndex;
  xf->PatternIndex = patternIndex;
  xf->FormatIndex = formatIndex;
  return xf;
}

// Builds a record from a format description, adding its font, number format, borders and fill to
// the pools of globals.
std::unique_ptr<TXFRecord> TXFRecord::CreateFromDzvFormat(const TDzvFormat& format, bool createMissingParent,
                                                          IFormatGlobals& globals, bool useFont0) {
  auto xf = std::make_unique<TXFRecord>();
  TFontRecordList& fonts = globals.Fonts();
  // With useFont0, the format's font overwrites font 0 (or becomes it in an empty list) instead of
  // being looked up or added, and the record points at font 0.
  if (useFont0) {
    if (fonts.Count() > 0)
      fonts.SetItem(0, TFontRecord::CreateFromFont(format.Font));
    else
      fonts.AddRecord(TFontRecord::CreateFromFont(format.Font));
    xf->FontIndex = 0;
  } else {
    xf->FontIndex = fonts.AddOrFindFont(format.Font);
  }
  xf->FormatIndex = globals.Formats().AddFormat(format.Format);
  if (format.IsStyle) {
    xf->ParentIndex = kStyleParent;
  } else {
    // A cell format's parent is found by style name. With createMissingParent, a missing built-in
    // style is created. An index still negative or past the style XF list falls back to 0.
    const plat::UString name = format.GetParentName();
    int32_t parent = globals.StyleList().GetStyleIndex(name);
    if (parent < 0 && createMissingParent) parent = CreateBuiltInParent(name, globals);
    xf->ParentIndex = parent < 0 || parent >= globals.StyleXFs().Count() ? 0 : parent;
  }
  xf->BorderIndex = globals.Borders().AddOrFind(format.Borders);
  xf->PatternIndex = globals.Patterns().AddOrFind(format.FillPattern);
  xf->IsStyle = format.IsStyle;
  xf->HAlignment = format.HAlignment;
  xf->VAlignment = format.VAlignment;
  xf->Locked = format.Locked;
  xf->Hidden = format.Hidden;
  xf->WrapText = format.WrapText;
  xf->ShrinkToFit = format.ShrinkToFit;
  xf->Lotus123Prefix = format.Lotus123Prefix;
  xf->Rotation = format.Rotation;
  xf->ReadingOrder = static_cast<uint8_t>(format.ReadingOrder);
  xf->Indent = format.Indent;
  xf->JustifyLast = false;
  xf->LinkedStyle = format.LinkedStyle;
  // With AutoLink, each flag is recomputed against the parent style XF: a part equal to the
  // parent's stays linked, and a differing one is unlinked. Borders and fills compare by content,
  // fonts and number formats by pool index. E.g. an unlocked cell under a locked parent gets
  // LinkedProtection false.
  if (!format.IsStyle && format.LinkedStyle.AutoLink && xf->ParentIndex < globals.StyleXFs().Count()) {
    const TXFRecord& p = *globals.StyleXFs().GetItem(xf->ParentIndex);
    TLinkedStyle& l = xf->LinkedStyle;
    l.LinkedAlignment = xf->HAlignment == p.HAlignment && xf->VAlignment == p.VAlignment &&
                        xf->WrapText == p.WrapText && xf->JustifyLast == p.JustifyLast &&
                        xf->Rotation == p.Rotation && xf->Indent == p.Indent && xf->ShrinkToFit == p.ShrinkToFit &&
                        xf->ReadingOrder == p.ReadingOrder;
    l.LinkedBorder = globals.Borders().GetItem(xf->BorderIndex).Equals(globals.Borders().GetItem(p.BorderIndex));
    l.LinkedFill = globals.Patterns().GetItem(xf->PatternIndex).Equals(globals.Patterns().GetItem(p.PatternIndex));
    l.LinkedFont = xf->FontIndex == p.FontIndex;
    l.LinkedNumberFormat = xf->FormatIndex == p.FormatIndex;
    l.LinkedProtection = xf->Locked == p.Locked && xf->Hidden == p.Hidden;
  }
  // AutoLink is never left set in a stored record.
  xf->LinkedStyle.AutoLink = false;
  return xf;
}

// Creates and registers the style XF of a built-in style name; a name that is not built in gives
// 0. Because the style's format is built with createMissingParent false, this does not call itself
// again.
int32_t TXFRecord::CreateBuiltInParent(plat::UStringView name, IFormatGlobals& globals) {
  int32_t level;
  const int32_t id = ParseBuiltInStyleName(name, level);
  if (id < 0) return 0;
  const int32_t index = globals.StyleXFs().Add(CreateFromDzvFormat(BuiltInStyleFormat(id), false, globals, false));
  globals.StyleList().SetStyleXF(name, index);
  return index;
}

// Font numbers above 3 are one higher than their list position, so 5 maps to 4 and 4 also maps to
// 3; numbers 0 to 3 map to themselves. A position outside the list falls back to 0.
int32_t TXFRecord::GetFontListIndex(int32_t fontCount) const {
  const int32_t p = FontIndex > 3 ? FontIndex - 1 : FontIndex;
  return p >= 0 && p < fontCount ? p : 0;
}

// Expands the record into a full format description by reading its pool entries back.
TDzvFormat TXFRecord::ToDzvFormat(IFormatGlobals& globals) const {
  TDzvFormat f = TDzvFormat::InitEmpty();
  f.Borders = globals.Borders().GetItem(BorderIndex);
  f.FillPattern = globals.Patterns().GetItem(PatternIndex).Copy();
  TFontRecordList& fonts = globals.Fonts();
  if (fonts.Count() > 0) {
    const TFontRecord* font = fonts.GetItem(GetFontListIndex(fonts.Count()));
    // An empty font list or a null entry gives the default font.
    f.Font = font ? font->GetDzvFont() : TDzvFont::Default();
  } else {
    f.Font = TDzvFont::Default();
  }
  f.Format = globals.Formats().GetFormatString(FormatIndex);
  f.HAlignment = HAlignment;
  f.VAlignment = VAlignment;
  f.Locked = Locked;
  f.Hidden = Hidden;
  f.WrapText = WrapText;
  f.ShrinkToFit = ShrinkToFit;
  f.Rotation = Rotation;
  f.Indent = Indent;
  f.ReadingOrder = static_cast<TDzvReadingOrder>(ReadingOrder);
  f.Lotus123Prefix = Lotus123Prefix;
  f.IsStyle = IsStyle;
  // The AutoLink value that InitEmpty gave survives, because the stored LinkedStyle always has it
  // cleared.
  const bool autoLink = f.LinkedStyle.AutoLink;
  f.LinkedStyle = LinkedStyle;
  f.LinkedStyle.AutoLink = autoLink;
  // A style has no parent name; a cell names the style whose XF is its ParentIndex.
  f.Parent = IsStyle ? plat::UString() : globals.StyleList().GetStyleNameOfXF(ParentIndex);
  return f;
}

// Copies from s only the parts whose link flag is set; e.g. with only LinkedFont set, FontIndex
// becomes s.FontIndex and nothing else changes.
void TXFRecord::ApplyParentStyle(const TXFRecord& s) {
  if (LinkedStyle.LinkedNumberFormat) FormatIndex = s.FormatIndex;
  if (LinkedStyle.LinkedFont) FontIndex = s.FontIndex;
  if (LinkedStyle.LinkedAlignment) {
    HAlignment = s.HAlignment;
    WrapText = s.WrapText;
    VAlignment = s.VAlignment;
    JustifyLast = s.JustifyLast;
    Rotation = s.Rotation;
    Indent = s.Indent;
    ShrinkToFit = s.ShrinkToFit;
    ReadingOrder = s.ReadingOrder;
  }
  if (LinkedStyle.LinkedBorder) BorderIndex = s.BorderIndex;
  if (LinkedStyle.LinkedFill) PatternIndex = s.PatternIndex;
  if (LinkedStyle.LinkedProtection) {
    Locked = s.Locked;
    Hidden = s.Hidden;
  }
}

// Re-pools border and fill for another set of pools: the old entries are read by index and added
// to, or found in, the new lists. The hash is cleared because it was built from the old indexes.
void TXFRecord::MovePools(const TBorderList& oldBorders, TBorderList& newBorders, TPatternList& newFills,
                          const TPatternList& oldFills) {
  CachedHash = 0;
  BorderIndex = newBorders.AddOrFind(oldBorders.GetItem(BorderIndex));
  PatternIndex = newFills.AddOrFind(oldFills.GetItem(PatternIndex));
}

bool TXFRecord::TextWraps() const {
  return WrapText || HAlignment == THDzvAlignment::Justify || HAlignment == THDzvAlignment::Distributed ||
         VAlignment == TVDzvAlignment::Justify || VAlignment == TVDzvAlignment::Distributed;
}

// Besides TextWraps, the given horizontal alignment and rotation 255 (BIFF5 orientation 1) also
// count as multi-line.
bool TXFRecord::IsMultiLine(THDzvAlignment alignment) const {
  return TextWraps() || HAlignment == alignment || Rotation == 255;
}

// Encodes the record into a BIFF8 body, the reverse of CreateFromBiff8, reading borders and fill
// back from the pools.
plat::TBytes TXFRecord::WriteBiff8Body(IFormatGlobals& globals, const std::vector<int32_t>* styleMap,
                                       bool isCellXF) {
  IColorWorkbook* wb = globals.ColorWorkbook();
  plat::TBytes body(kBodySize);
  BytesSetUInt16(body, 0, static_cast<uint32_t>(FontIndex));
  BytesSetUInt16(body, 2, static_cast<uint32_t>(FormatIndex));
  // 0xFFF is written for a style, and for a cell with no styleMap entry. Otherwise the cell's
  // ParentIndex is mapped through styleMap and kept to 12 bits.
  uint32_t parent = 0xFFF;
  if (!IsStyle && styleMap && ParentIndex >= 0 && static_cast<size_t>(ParentIndex) < styleMap->size())
    parent = static_cast<uint32_t>((*styleMap)[static_cast<size_t>(ParentIndex)]) & 0xFFF;
  BytesSetUInt16(body, 4,
                 (Locked ? 1u : 0) | (Hidden ? 2u : 0) | (IsStyle ? 4u : 0) | (Lotus123Prefix ? 8u : 0) | parent << 4);
  BytesSetUInt16(body, 6,
                 (static_cast<uint32_t>(HAlignment) & 7) | (WrapText ? 8u : 0) |
                     (static_cast<uint32_t>(VAlignment) & 7) << 4 | (JustifyLast ? 0x80u : 0) |
                     static_cast<uint32_t>(Rotation) << 8);
  // Indent is capped at 15 to fit 4 bits; NeedsXFExt then asks for an XFEXT, which carries the
  // full value.
  BytesSetUInt16(body, 8,
                 std::min<uint32_t>(Indent, 15) | (ShrinkToFit ? 0x10u : 0) | (ReservedBit ? 0x20u : 0) |
                     (ReadingOrder & 3u) << 6 | WriteLinks(LinkedStyle) << 10);
  const TDzvBorders b = globals.Borders().GetItem(BorderIndex);
  const auto style = [](const TDzvOneBorder& l) { return static_cast<uint32_t>(l.Style) & 15; };
  BytesSetUInt16(body, 10, style(b.Left) | style(b.Right) << 4 | style(b.Top) << 8 | style(b.Bottom) << 12);
  // Border colours resolve through their slot's cache. A zero index on a drawn line becomes 64, so
  // a visible border never writes index 0.
  const auto color = [&](const TDzvOneBorder& l, int slot) {
    uint32_t i = static_cast<uint32_t>(GetBiff8IndexCached(l.Color, wb, 1, ColorCaches[slot])) & 0x7F;
    if (i == 0 && l.Style != TDzvBorderStyle::None) i = 64;
    return i;
  };
  BytesSetUInt16(body, 12,
                 color(b.Left, kLeft) | color(b.Right, kRight) << 7 | (static_cast<uint32_t>(b.DiagonalStyle) & 3) << 14);
  const TDzvFillPattern fill = globals.Patterns().GetItem(PatternIndex);
  TExcelColor fg = fill.FgColor, bg = fill.BgColor;
  // A gradient is written as fill code 1, with its first stop as the foreground and an automatic
  // background. Other patterns write their enum value minus one, never below 0.
  uint32_t code = fill.Pattern == TDzvPatternStyle::Gradient
                      ? 1
                      : static_cast<uint32_t>(std::max(static_cast<int32_t>(fill.Pattern) - 1, 0));
  if (const auto g = fill.GetGradient()) {
    const auto stops = g->GetStops();
    fg = stops.empty() ? TExcelColor::Automatic() : stops[0].Color;
    bg = TExcelColor::Automatic();
  }
  // Solid and gradient fills resolve the foreground with 2 and the background with 1; other fills
  // do the reverse.
  const bool solid = fill.Pattern == TDzvPatternStyle::Solid || fill.Pattern == TDzvPatternStyle::Gradient;
  // Bit 25 of the offset-14 word is set only for cell XFs that NeedsXFExt says need an extension.
  const bool ext = isCellXF && NeedsXFExt(globals);
  BytesSetUInt32(body, 14,
                 color(b.Top, kTop) | color(b.Bottom, kBottom) << 7 | color(b.Diagonal, kDiagonal) << 14 |
                     style(b.Diagonal) << 21 | (ext ? 1u << 25 : 0) | (code & 63) << 26);
  const uint32_t fgi = static_cast<uint32_t>(GetBiff8IndexCached(fg, wb, solid ? 2 : 1, ColorCaches[kFg])) & 0x7F;
  const uint32_t bgi = static_cast<uint32_t>(GetBiff8IndexCached(bg, wb, solid ? 1 : 2, ColorCaches[kBg])) & 0x7F;
  BytesSetUInt16(body, 18, fgi | bgi << 7 | (ButtonStyle ? 0x4000u : 0));
  return body;
}

// Answers true for any RGB or theme colour in fill, borders or font, a gradient, a font scheme, or
// an indent past the 4-bit body field. These are the same tests WriteXFExt uses to pick
// properties, and file kind 1 is excluded by both.
bool TXFRecord::NeedsXFExt(IFormatGlobals& globals) const {
  if (globals.FileKind() == 1) return false;
  const TDzvFillPattern fill = globals.Patterns().GetItem(PatternIndex);
  if (IsFullColor(fill.FgColor) || IsFullColor(fill.BgColor) || fill.GetGradient()) return true;
  const TDzvBorders b = globals.Borders().GetItem(BorderIndex);
  for (const TDzvOneBorder* l : {&b.Left, &b.Right, &b.Top, &b.Bottom, &b.Diagonal})
    if (IsFullColor(l->Color)) return true;
  const TFontRecordList& fonts = globals.Fonts();
  if (fonts.Count() > 0) {
    if (const TFontRecord* f = fonts.GetItem(GetFontListIndex(fonts.Count())))
      if (IsFullColor(f->Color) || f->Scheme != 0) return true;
  }
  return Indent > 15;
}

// Overlays an XFEXT's properties on this record's pooled borders and fill and on its font. It must
// run after the body is read, because the body's palette indexes are captured first.
void TXFRecord::ApplyXFExt(const TxBaseRecord& xfExt, IFormatGlobals& globals) {
  CachedHash = 0;
  TDzvBorders b = globals.Borders().GetItem(BorderIndex);
  TDzvFillPattern fill = globals.Patterns().GetItem(PatternIndex).Copy();
  TFontRecordList& fonts = globals.Fonts();
  TFontRecord* font = fonts.Count() > 0 ? fonts.GetItem(GetFontListIndex(fonts.Count())) : nullptr;
  const std::span<const uint8_t> data(xfExt.Data);
  // The count sits at data offset 18 and properties start at 20, matching the 4-byte header plus
  // offsets 18 and 24 that WriteXFExt uses.
  const int32_t count = BytesGetUInt16(data, 18);
  int64_t pos = 20;
  // The palette index each colour had in the XF body: a colour read over it
  // writes that index again.
  const std::array<const TExcelColor*, 7> bodyColors = {&fill.FgColor, &fill.BgColor, &b.Left.Color, &b.Top.Color,
                                                        &b.Right.Color, &b.Bottom.Color, &b.Diagonal.Color};
  // Only indexed colours record their index; any other kind records 0, which keepIndex treats as
  // nothing to keep.
  std::array<int32_t, 7> bodyIndex{};
  for (size_t k = 0; k < bodyColors.size(); ++k)
    bodyIndex[k] = bodyColors[k]->ColorType == TColorType::Indexed ? bodyColors[k]->GetIndex() : 0;
  IColorWorkbook* wb = globals.ColorWorkbook();
  // Fills the slot's cache with the new colour, the body's index, the palette count, that index's
  // palette ARGB and, for a theme colour, its theme colour. Nothing is stored without a positive
  // index or a workbook.
  const auto keepIndex = [&](int slot, const TExcelColor& c) {
    const int32_t index = bodyIndex[static_cast<size_t>(slot)];
    if (index <= 0 || !wb) return;
    TColorIndexCache& cache = ColorCaches[static_cast<size_t>(slot)];
    cache = TColorIndexCache();
    cache.Valid = true;
    cache.Color = c;
    cache.PaletteIndex = index;
    cache.PaletteCount = wb->GetPaletteColorCount();
    cache.Argb = wb->GetColorPalette(index).Argb;
    if (c.ColorType == TColorType::Theme) cache.ThemeColor = wb->GetColorTheme(c.Theme);
  };
  const auto setColor = [&](TExcelColor& target, int slot, const TExcelColor& c) {
    keepIndex(slot, c);
    target = c;
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t type = BytesGetUInt16(data, pos);
    const uint16_t cb = BytesGetUInt16(data, pos + 2);
    // A size below its own 4-byte header or running past the data throws; this check sits outside
    // the try below.
    if (cb < 4 || pos + cb > static_cast<int64_t>(data.size())) throw plat::ERangeError("Range check error");
    const std::span<const uint8_t> prop = data.subspan(static_cast<size_t>(pos + 4), cb - 4u);
    pos += cb;
    try {
      // Property types: 4 and 5 fill colours, 6 gradient, 7 to 11 border colours, 13 font colour,
      // 14 font scheme, 15 indent. Other types are skipped.
      switch (type) {
        case 4: setColor(fill.FgColor, kFg, TExcelColor::FromBiff8Bytes(prop)); break;
        case 5: setColor(fill.BgColor, kBg, TExcelColor::FromBiff8Bytes(prop)); break;
        case 6: {
          const auto g = ReadGradient(prop);
          fill.SetGradient(g);
          const auto stops = g->GetStops();
          // For a gradient, the foreground slot keeps the body index for the first stop, which is
          // the colour WriteBiff8Body writes as foreground.
          keepIndex(kFg, stops.empty() ? TExcelColor::Automatic() : stops[0].Color);
          break;
        }
        case 7: setColor(b.Top.Color, kTop, TExcelColor::FromBiff8Bytes(prop)); break;
        case 8: setColor(b.Bottom.Color, kBottom, TExcelColor::FromBiff8Bytes(prop)); break;
        case 9: setColor(b.Left.Color, kLeft, TExcelColor::FromBiff8Bytes(prop)); break;
        case 10: setColor(b.Right.Color, kRight, TExcelColor::FromBiff8Bytes(prop)); break;
        case 11: setColor(b.Diagonal.Color, kDiagonal, TExcelColor::FromBiff8Bytes(prop)); break;
        case 13:
          if (font) {
            font->Color = TExcelColor::FromBiff8Bytes(prop);
            // The font list entry itself is edited, so every record using this font index sees the
            // change; the list's lookup is invalidated afterwards.
            fonts.InvalidateLookup();
          }
          break;
        case 14:
          if (font && !prop.empty()) {
            // File value 1 becomes Scheme 2, 2 becomes 1, anything else 0; WriteXFExt applies the
            // reverse swap.
            font->Scheme = prop[0] == 1 ? 2 : (prop[0] == 2 ? 1 : 0);
            fonts.InvalidateLookup();
          }
          break;
        // The same 250 cap as WriteXFExt.
        case 15: Indent = static_cast<uint8_t>(std::min<uint32_t>(BytesGetUInt16(prop, 0), 250)); break;
        default: break;
      }
    } catch (const EDudoZovCoreException& e) {
      // A damaged property (such as a gradient stop outside 0..1) is skipped.
      if (DudoZovTrace::HasListener())
        DudoZovTrace::Write(std::make_unique<TRecoveryInvalidFormat>(DzvGetXlsMessage(93), e.Message(),
                                                                     u"XFEXT " + plat::IntToStr(xfExt.GetUInt16(14))));
    }
  }
  // Replace stores the edited entries in the pools and returns the indexes the record keeps from
  // now on.
  BorderIndex = globals.Borders().Replace(BorderIndex, b);
  PatternIndex = globals.Patterns().Replace(PatternIndex, fill);
}

// Returns a complete XFEXT (4-byte header plus data), or nothing for file kind 1 or when no
// property applies. fileIndex goes to data offset 14, where ApplyXFExt's trace reads it.
plat::TBytes TXFRecord::WriteXFExt(IFormatGlobals& globals, int32_t fileIndex) const {
  if (globals.FileKind() == 1) return {};
  IColorWorkbook* wb = globals.ColorWorkbook();
  plat::TBytes props;
  int count = 0;
  // Only RGB and theme colours are written; all others stay in the body alone.
  const auto color = [&](uint16_t type, const TExcelColor& c) {
    if (!IsFullColor(c)) return;
    plat::TBytes d;
    WriteFullColor(d, c, wb);
    AddProp(props, type, d, count);
  };
  const TDzvFillPattern fill = globals.Patterns().GetItem(PatternIndex);
  color(4, fill.FgColor);
  color(5, fill.BgColor);
  if (const auto g = fill.GetGradient()) {
    plat::TBytes d;
    WriteGradient(d, *g, wb);
    AddProp(props, 6, d, count);
  }
  const TDzvBorders b = globals.Borders().GetItem(BorderIndex);
  color(7, b.Top.Color);
  color(8, b.Bottom.Color);
  color(9, b.Left.Color);
  color(10, b.Right.Color);
  color(11, b.Diagonal.Color);
  const TFontRecordList& fonts = globals.Fonts();
  const TFontRecord* font = fonts.Count() > 0 ? fonts.GetItem(GetFontListIndex(fonts.Count())) : nullptr;
  if (font) {
    color(13, font->Color);
    // Scheme 1 is written as 2 and any other nonzero scheme as 1, in a one-byte property.
    if (font->Scheme != 0) AddProp(props, 14, {static_cast<uint8_t>(font->Scheme == 1 ? 2 : 1)}, count);
  }
  if (Indent > 15) {
    plat::TBytes d(2);
    BytesSetUInt16(d, 0, std::min<uint32_t>(Indent, 250));
    AddProp(props, 15, d, count);
  }
  if (count == 0) return {};
  plat::TBytes out(24);
  BytesSetUInt16(out, 0, kXFExtId);
  // The length covers the 20-byte data header plus all properties; e.g. a single colour property
  // gives 20 + 20 = 40.
  BytesSetUInt16(out, 2, static_cast<uint32_t>(20 + props.size()));
  BytesSetUInt16(out, 4, kXFExtId);
  BytesSetUInt16(out, 4 + 14, static_cast<uint32_t>(fileIndex));
  BytesSetUInt16(out, 4 + 18, static_cast<uint32_t>(count));
  out.insert(out.end(), props.begin(), props.end());
  return out;
}

// Unlike the copy constructor, the clone resets LinkedStyle so that every part is linked.
std::unique_ptr<TBaseRecord> TXFRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  auto xf = std::make_unique<TXFRecord>(*this);
  xf->LinkedStyle = TLinkedStyle::CreateAll();
  xf->LinkedStyle.AutoLink = false;
  return xf;
}

void TXFRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  DzvRaiseCoreError(0);
}

// Writes the Pxl layout. The globals from saveData are required for format, border, fill and
// palette lookups, and a core error is raised without them.
void TXFRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) {
  if (!saveData || !saveData->Globals) DzvRaiseCoreError(0);
  IFormatGlobals& g = *saveData->Globals;
  IColorWorkbook* wb = g.ColorWorkbook();
  pxl.WriteByte(static_cast<uint8_t>(kId));
  // Font numbers above 4 are written one lower, e.g. 6 becomes 5; 4 and below are unchanged.
  pxl.WriteWord(static_cast<uint16_t>(FontIndex > 4 ? FontIndex - 1 : FontIndex));
  pxl.WriteWord(static_cast<uint16_t>(g.Formats().GetPxlFormatIndex(g.Formats().GetFormatString(FormatIndex))));
  pxl.WriteBytes({0xFF, 0xFF, 0xFF, 0xFF}, 0, 4);
  pxl.WriteWord(static_cast<uint16_t>((Locked ? 2 : 0) | (Hidden ? 4 : 0) | (Lotus123Prefix ? 8 : 0)));
  const TDzvBorders b = g.Borders().GetItem(BorderIndex);
  const auto has = [](const TDzvOneBorder& l) { return l.Style != TDzvBorderStyle::None; };
  // One bit per drawn border: top 1, left 2, bottom 4, right 8. E.g. left and bottom give 6,
  // shifted into bits 8 to 11.
  const uint32_t presence = (has(b.Top) ? 1u : 0) | (has(b.Left) ? 2u : 0) | (has(b.Bottom) ? 4u : 0) |
                            (has(b.Right) ? 8u : 0);
  pxl.WriteWord(static_cast<uint16_t>((static_cast<uint32_t>(HAlignment) & 7) | (WrapText ? 8u : 0) |
                                      ((static_cast<uint32_t>(VAlignment) % 4 + 1) & 7) << 4 | presence << 8));
  pxl.WriteWord(255);
  const TDzvFillPattern fill = g.Patterns().GetItem(PatternIndex);
  const bool filled = static_cast<int32_t>(fill.Pattern) != 0 && fill.Pattern != TDzvPatternStyle::None;
  // The foreground palette index is written only when the pattern is neither 0 nor None; otherwise
  // 255 is written.
  pxl.WriteWord(filled ? fill.FgColor.GetPaletteIndex(wb) : 255);
  // One palette byte per line, in the same top, left, bottom, right order as the presence bits.
  for (const TDzvOneBorder* l : {&b.Top, &b.Left, &b.Bottom, &b.Right}) pxl.WriteByte(l->Color.GetPaletteIndex(wb));
  pxl.WriteWord(0);
}

// Compares every stored field plus KeptData; CachedHash and ColorCaches are left out.
bool TXFRecord::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TXFRecord*>(other);
  return o && FontIndex == o->FontIndex && FormatIndex == o->FormatIndex && HAlignment == o->HAlignment &&
         VAlignment == o->VAlignment && Locked == o->Locked && Hidden == o->Hidden && WrapText == o->WrapText &&
         ShrinkToFit == o->ShrinkToFit && Lotus123Prefix == o->Lotus123Prefix && Rotation == o->Rotation &&
         JustifyLast == o->JustifyLast && ReadingOrder == o->ReadingOrder && ReservedBit == o->ReservedBit &&
         Indent == o->Indent && ButtonStyle == o->ButtonStyle && IsStyle == o->IsStyle &&
         ParentIndex == o->ParentIndex && PatternIndex == o->PatternIndex && LinkedStyle.Equals(o->LinkedStyle) &&
         BorderIndex == o->BorderIndex && KeptDataEquals(KeptData.get(), o->KeptData.get());
}

// Hashes what Equals compares except KeptData. Zero means not yet computed, so a hash that is
// truly 0 is recomputed on each call; MovePools and ApplyXFExt clear the cache.
int32_t TXFRecord::GetHashCode() const {
  if (CachedHash != 0) return CachedHash;
  CachedHash = HashVarRecArray({FontIndex, BorderIndex, FormatIndex, static_cast<int32_t>(HAlignment),
                                static_cast<int32_t>(VAlignment), Locked, Hidden, WrapText, ShrinkToFit,
                                Lotus123Prefix, static_cast<int32_t>(Rotation), JustifyLast,
                                static_cast<int32_t>(ReadingOrder), ReservedBit, static_cast<int32_t>(Indent),
                                ButtonStyle, PatternIndex, LinkedStyle.GetHashCode(), IsStyle, ParentIndex});
  return CachedHash;
}

plat::TBytes TXFRecord::DefaultXFBody() {
  return {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
}

}  // namespace dzv
