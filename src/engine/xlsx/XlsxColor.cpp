/*
 * Converts SpreadsheetML colour attributes to and from the engine's colour value. Reading takes
 * the first of auto, theme, rgb and indexed that is present and valid, and otherwise falls back to
 * the caller's automatic kind. Indexed numbers are shifted by kIndexedOffset on read and shifted
 * back on write, so they round-trip. The system-colour helpers serve automatic colours that come
 * from .xls files.
 */
#include "engine/xlsx/XlsxColor.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"

namespace dzv {

namespace {

// The file counts the eight built-in colours that the palette does not keep.
constexpr int32_t kIndexedOffset = 7;

}  // namespace

// Tint is read first but applied only to theme and rgb colours. For example, theme="4"
// tint="-0.25" gives FromTheme(4, -0.25), and indexed="10" gives index 10 - 7 = 3, which is
// written back as 10.
TExcelColor ReadXlsxColor(const TOpenXmlReader& reader, TAutomaticColor automaticKind) {
  const double tint = reader.GetAttributeAsDouble(u"tint", 0);
  if (!reader.GetAttributeAsBool(u"auto", false)) {
    const int32_t theme = reader.GetAttributeAsInt(u"theme", -1);
    // A theme number outside 0..11 is ignored and the rgb attribute is tried next.
    if (theme >= 0 && theme <= 11) return TExcelColor::FromTheme(theme, tint);
    const int64_t rgb = reader.GetAttributeAsHex(u"rgb", -1);
    // The value -1 stands for an absent rgb attribute.
    if (rgb != -1) return TExcelColor::FromArgbTint(static_cast<uint32_t>(rgb), tint);
    const int32_t indexed = reader.GetAttributeAsInt(u"indexed", -1);
    if (indexed >= 0)
      return TExcelColor::CreateEx(TColorType::Indexed, 0, -1, true, 0, indexed - kIndexedOffset,
                                   TUIColor{0xFFFFFFFFu, 0});
  }
  return TExcelColor::FromAutomaticKind(automaticKind);
}

void WriteXlsxColor(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TExcelColor& color,
                    bool indexedColorsAsRgb) {
  // The tint attribute is left out when it is zero.
  if (!(color.Tint == 0)) writer.WriteAttributeDouble(u"tint", color.Tint);
  switch (color.ColorType) {
    case TColorType::RGB: writer.WriteAttributeHex(u"rgb", true, color.RGB.Argb); break;
    case TColorType::Theme:
      writer.WriteAttributeUInt32(u"theme", static_cast<uint8_t>(color.GetThemeIndex()));
      break;
    case TColorType::Indexed:
      // The palette lookup needs a workbook. Without one the indexed number is written even when
      // RGB is asked for.
      if (indexedColorsAsRgb && workbook != nullptr)
        writer.WriteAttributeHex(u"rgb", true, color.IndexedColor(workbook).Argb);
      else
        writer.WriteAttributeInt(u"indexed", color.Index + kIndexedOffset);
      break;
    case TColorType::Automatic: writer.WriteAttribute(u"auto", u"1"); break;
  }
}

// Returns -1 for non-automatic colours and for BIFF8 indices outside 64..81.
int32_t XlsxSystemColorIndex(const TExcelColor& color) {
  if (!color.IsAutomatic()) return -1;
  const int32_t index = AutomaticKindToBiff8IndexOrNone(color.AutomaticKind);
  if (index == 0x7F) return 65;
  return index >= 64 && index <= 81 ? index : -1;
}

void WriteXlsxSystemColorElement(TOpenXmlWriter& writer, plat::UStringView name, const TExcelColor& color,
                                 bool indexedColorsAsRgb) {
  const int32_t system = XlsxSystemColorIndex(color);
  writer.WriteStartElement2(name, false);
  if (!(color.Tint == 0)) writer.WriteAttributeDouble(u"tint", color.Tint);
  // The alpha byte is forced to 0xFF so the written rgb is opaque.
  if (indexedColorsAsRgb)
    writer.WriteAttributeHex(u"rgb", true,
                             AutomaticColorToUIColor(Biff8IndexToAutomaticKind(system)).ToArgb() | 0xFF000000u);
  else
    writer.WriteAttributeInt(u"indexed", system);
  writer.WriteEndElement();
}

// Opens the element, writes the colour attributes into it and closes it, so the caller never holds
// it open.
void WriteXlsxColorElement(IColorWorkbook* workbook, TOpenXmlWriter& writer, plat::UStringView name,
                           const TExcelColor& color, bool indexedColorsAsRgb) {
  writer.WriteStartElement2(name, false);
  WriteXlsxColor(workbook, writer, color, indexedColorsAsRgb);
  writer.WriteEndElement();
}

}  // namespace dzv
