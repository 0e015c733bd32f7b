// The colours of a property table: OfficeArt colour values to drawing
// colours (palette, system colours with their modifications, the shape's
// own colours) and back.

#include <algorithm>

#include "engine/biff8/PaletteRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawingrecords/EscherOPT.h"

namespace dzv {

namespace {

// System colour index of a colour value to the drawing model's system
// colours; 20 stands for transparent.
constexpr TSystemColor kSystemByIndex[] = {7, 30, 23, 15, 16, 11, 4, 8, 9, 10, 14, 19, 20, 21, 22, 26, 27, 28, 29, 2};

// Caps the nesting of colour lookups: a system colour can take its colour from another property of
// the table, and that colour may again be a system colour, so DecodeSystemColor stops and yields
// transparent at this depth instead of recursing without end.
constexpr int32_t kMaxColorDepth = 21;

TUIColor PaletteColor(IWorkbookApi* workbook, int32_t index) {
  // ColorWorkbookOf gives null for a workbook that is not an IColorWorkbook, and then the built-in
  // default palette is used.
  if (IColorWorkbook* colors = ColorWorkbookOf(workbook)) return colors->GetColorPalette(index);
  // The default palette is read with index - 1, so the same caller index reaches the default one
  // position lower than the workbook palette.
  return TPaletteRecord::Default().GetColor(index - 1);
}

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

IColorWorkbook* ColorWorkbookOf(IWorkbookApi* workbook) { return dynamic_cast<IColorWorkbook*>(workbook); }

TDrawingColor TEscherOPTRecord::DecodeEscherColor(uint32_t value, IWorkbookApi* workbook, int32_t depth,
                                                  bool whiteDefault) const {
  // A value of 0xFF000000 or above is treated as having no flag byte at all, so it falls into the
  // plain RGB case below; for example 0xFFFFFFFF decodes as white.
  const uint32_t flags = value >= 0xFF000000u ? 0 : value >> 24;
  // Plain RGB keeps red in the lowest byte, so 0x000000FF is pure red and 0x00FF0000 is pure blue.
  if ((flags & 0x01) != 0 || (flags & 0x18) == 0)
    return TDrawingColor::FromRgb(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16));
  if ((flags & 0x08) != 0) {
    // Only the low 16 bits select the colour, so any other flag bits set with 0x08 are ignored.
    const int32_t index = static_cast<int32_t>(value & 0xFFFF);
    if (index < 8) return TDrawingColor::FromBasicIndex(index);
    // Indices 8 to 63 map to palette entries from 1 upward, so index 10 asks for palette colour 3.
    if (index < 64) return TDrawingColor::FromColor(PaletteColor(workbook, index - 7));
    if (index <= 80) return TDrawingColor::FromBiff8SystemIndex(index);
    // Indices above 80 have no mapping and fall back to white or black as the caller chooses.
    return whiteDefault ? TDrawingColor::FromRgb(255, 255, 255) : TDrawingColor::FromRgb(0, 0, 0);
  }
  // Reached only when bit 0x10 is set and bits 0x01 and 0x08 are clear.
  return DecodeSystemColor(value, workbook, depth);
}

TDrawingColor TEscherOPTRecord::DecodeSystemColor(uint32_t value, IWorkbookApi* workbook, int32_t depth) const {
  if (depth >= kMaxColorDepth) return TDrawingColor::Transparent();
  // The low byte chooses the base colour, bits 8 to 11 choose a modification and bits 16 to 23
  // give its parameter p, all taken from the same value.
  const uint32_t low = value & 0xFF;
  const int32_t p = static_cast<int32_t>((value >> 16) & 0xFF);
  TDrawingColor c = TDrawingColor::Transparent();
  if (low < 20) c = TDrawingColor::FromSystem(kSystemByIndex[low]);
  // Bit 0x8000 replaces the base colour with mid grey, and a special low byte in the switch below
  // can still replace that grey.
  if ((value & 0x8000) != 0) c = TDrawingColor::FromRgb(128, 128, 128);
  auto shapeColor = [&](int32_t id, uint32_t def, int32_t opacityId) {
    const double opacity = opacityId >= 0 ? GetFixed(opacityId, 1) : 1.0;
    // whiteDefault is always true here, and depth + 1 carries the nesting count into GetColor so
    // that kMaxColorDepth can stop the recursion.
    return GetColor(id, def, depth + 1, true, workbook, opacity);
  };
  switch (low) {
    case 0xF0: case 0xF7: c = shapeColor(0x0181, 0, 0x0182); break;
    case 0xF1:
      // The choice between the two property pairs depends on bits of property 0x01FF; the defaults
      // differ, grey for 0x01C0 and black for 0x0181.
      c = GetBits(0x01FF, 0x00080008) ? shapeColor(0x01C0, 0x808080, 0x01C1) : shapeColor(0x0181, 0, 0x0182);
      break;
    case 0xF2: c = shapeColor(0x01C0, 0, 0x01C1); break;
    case 0xF3: c = shapeColor(0x0201, 0, 0x0204); break;
    case 0xF5: c = shapeColor(0x0183, 0, 0x0184); break;
    case 0xF6: c = shapeColor(0x01C2, 0, -1); break;
    case 0xFF:
      c = TDrawingColor::FromRgb(static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                                 static_cast<uint8_t>(value >> 24));
      break;
    default: break;
  }
  const uint32_t modification = (value >> 8) & 0xF;
  const bool invert128 = (value & 0x4000) != 0;
  const bool invert = (value & 0x2000) != 0;
  // With no modification in the range 1 to 6 and neither invert bit set, the colour is returned
  // without being resolved through the workbook.
  if ((modification < 1 || modification > 6) && !invert128 && !invert) return c;
  const TUIColor resolved = c.ToColor(ColorWorkbookOf(workbook));
  int32_t ch[3] = {resolved.GetR(), resolved.GetG(), resolved.GetB()};
  for (int32_t& v : ch) {
    switch (modification) {
      // Multiplying by p/255 scales a channel toward black, so v 200 with p 128 becomes 100; case
      // 2 scales toward white instead, so v 100 with p 128 becomes 255 - 155*128/255 = 178.
      case 1: v = v * p / 255; break;
      case 2: v = 255 - (255 - v) * p / 255; break;
      case 3: case 5: v = std::min(255, v + p); break;
      case 4: v = std::max(0, v - p); break;
      // Case 6 turns each channel into 0 or 255 with p as the threshold.
      case 6: v = v < p ? 0 : 255; break;
      default: break;
    }
    v = Clamp255(v);
    // XOR with 0x80 moves a channel by 128 with wrap-around, so 200 becomes 72 and 50 becomes 178.
    if (invert128) v ^= 0x80;
    if (invert) v = 255 - v;
  }
  TDrawingColor out = TDrawingColor::FromRgb(Clamp255(ch[0]), Clamp255(ch[1]), Clamp255(ch[2]));
  // Modifications work only on RGB, so the resolved colour's alpha is carried over as an Alpha
  // transform when it is less than opaque.
  if (resolved.GetA() < 255)
    out = out.SetTransform({TColorTransform::Create(TColorTransformType::Alpha, resolved.GetA() / 255.0)});
  return out;
}

TDrawingColor TEscherOPTRecord::EscherToDrawingColor(uint32_t value, IWorkbookApi* workbook, int32_t depth,
                                                     bool whiteDefault, double opacity) const {
  TDrawingColor c = DecodeEscherColor(value, workbook, depth, whiteDefault);
  // An opacity of 1 or more adds nothing, and any lower opacity is attached as an Alpha transform.
  if (opacity < 1) c = c.SetTransform({TColorTransform::Create(TColorTransformType::Alpha, opacity)});
  return c;
}

TDrawingColor TEscherOPTRecord::GetColor(int32_t id, uint32_t defaultValue, int32_t depth, bool whiteDefault,
                                         IWorkbookApi* workbook, double opacity) const {
  // A missing property yields defaultValue, which is decoded the same way as a stored value.
  return EscherToDrawingColor(GetUInt(id, defaultValue), workbook, depth, whiteDefault, opacity);
}

uint32_t TEscherOPTRecord::DrawingColorToEscher(IWorkbookApi* workbook, TSystemColor defaultSystemColor,
                                                const TDrawingColor& color) {
  if (color.ColorType == TDrawingColorType::System) {
    // A system colour that has no index of its own falls back to the default system colour's
    // index.
    int32_t index = TDrawingColor::SystemToBiff8Index(color.GetSystem());
    if (index < 0) index = TDrawingColor::SystemToBiff8Index(defaultSystemColor);
    // The 0x08 flag byte sends the value through DecodeEscherColor's indexed branch; when neither
    // colour has an index the value becomes 0xFFFFFFFF, which decodes as white.
    return index < 0 ? 0xFFFFFFFFu : 0x08000000u | static_cast<uint32_t>(index);
  }
  const TUIColor c = color.ToColor(ColorWorkbookOf(workbook));
  // The colour is packed with red in the low byte and the flag byte left at zero, so alpha is
  // dropped here.
  return c.GetR() | (static_cast<uint32_t>(c.GetG()) << 8) | (static_cast<uint32_t>(c.GetB()) << 16);
}

void TEscherOPTRecord::SetColor(IWorkbookApi* workbook, int32_t id, const TDrawingColor& color,
                                TSystemColor defaultSystemColor) {
  // The unsigned colour value is stored as the same bit pattern in a signed 32-bit integer.
  SetIntNoDefault(id, static_cast<int32_t>(DrawingColorToEscher(workbook, defaultSystemColor, color)));
}

}  // namespace dzv
