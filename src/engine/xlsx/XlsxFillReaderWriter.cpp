#include "engine/xlsx/XlsxFillReaderWriter.h"

#include <memory>
#include <vector>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/ExcelGradient.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxColor.h"

namespace dzv {

namespace {

// Indexed by style number; 0 has no name.
constexpr const char16_t* kPatternNames[] = {
    nullptr,        u"none",          u"solid",           u"mediumGray",    u"darkGray",
    u"lightGray",   u"darkHorizontal", u"darkVertical",   u"darkDown",      u"darkUp",
    u"darkGrid",    u"darkTrellis",   u"lightHorizontal", u"lightVertical", u"lightDown",
    u"lightUp",     u"lightGrid",     u"lightTrellis",    u"gray125",       u"gray0625",
};
constexpr int32_t kPatternNameCount = sizeof kPatternNames / sizeof kPatternNames[0];

// What an automatic colour of a pattern means: the foreground of a solid
// fill is the cell background, the background of other patterns too.
TAutomaticColor ForegroundAutomaticKind(TDzvPatternStyle style) {
  return style == TDzvPatternStyle::Solid || style == TDzvPatternStyle::Gradient ? 2 : 1;
}
TAutomaticColor BackgroundAutomaticKind(TDzvPatternStyle style) { return ForegroundAutomaticKind(style) == 2 ? 1 : 2; }

void ReadPatternFill(TOpenXmlReader& reader, bool differential, TDzvApplyFillPattern& apply, TDzvFillPattern& fill) {
  if (reader.HasAttribute(u"patternType")) {
    fill.Pattern = PatternStyleFromName(reader.GetAttribute(u"patternType"));
    apply.Pattern = true;
  }
  ReadChildren(reader, [&] {
    switch (LookupPatternFill(reader.GetTagName())) {
      case xmltag::fgColor:
        // A cell format's automatic pattern colour is black, a solid fill's
        // too: it shows as the missing element does. The window background
        // of a solid fill is written as its index.
        fill.FgColor = ReadXlsxColor(reader, differential ? ForegroundAutomaticKind(fill.Pattern) : 1);
        apply.FgColor = true;
        break;
      case xmltag::bgColor:
        fill.BgColor = ReadXlsxColor(reader, BackgroundAutomaticKind(fill.Pattern));
        apply.BgColor = true;
        break;
      default: break;
    }
    reader.SkipTag();
  });
}

TGradientStop ReadStop(TOpenXmlReader& reader) {
  const double position = reader.GetAttributeAsDouble(u"position", 0);
  TExcelColor color = TExcelColor::Automatic();
  ReadChildren(reader, [&] {
    if (LookupGradientStop(reader.GetTagName()) == xmltag::color) color = ReadXlsxColor(reader, 0);
    reader.SkipTag();
  });
  return TGradientStop::Create(position, color);
}

void ReadGradientFill(TOpenXmlReader& reader, TDzvApplyFillPattern& apply, TDzvFillPattern& fill) {
  std::shared_ptr<TExcelGradient> gradient;
  if (reader.GetAttribute(u"type") == u"path")
    gradient = TExcelRectangularGradient::CreateIntf(
        reader.GetAttributeAsDouble(u"top", 0), reader.GetAttributeAsDouble(u"left", 0),
        reader.GetAttributeAsDouble(u"bottom", 0), reader.GetAttributeAsDouble(u"right", 0));
  else
    gradient = TExcelLinearGradient::CreateIntf(reader.GetAttributeAsDouble(u"degree", 0));
  std::vector<TGradientStop> stops;
  ReadChildren(reader, [&] {
    if (LookupGradientFill(reader.GetTagName()) == xmltag::stop)
      stops.push_back(ReadStop(reader));
    else
      reader.SkipTag();
  });
  gradient->SetStops(stops);
  fill.SetGradient(gradient);
  apply.Pattern = true;
  apply.Gradient = true;
}

// An automatic colour without a tint: what a missing colour element reads as.
bool IsPlainAutomatic(const TExcelColor& color) { return color.IsAutomatic() && color.Tint == 0; }

// A colour of a cell format's pattern. The system colour of a pattern (an
// .xls file's window background under a solid fill) is written as its
// index, as an automatic colour or a missing element is black to other
// readers.
void WritePatternColor(IColorWorkbook* workbook, TOpenXmlWriter& writer, plat::UStringView name,
                       const TExcelColor& color, bool indexedAsRgb) {
  if (XlsxSystemColorIndex(color) < 0) return WriteXlsxColorElement(workbook, writer, name, color, indexedAsRgb);
  WriteXlsxSystemColorElement(writer, name, color, indexedAsRgb);
}

void WriteGradient(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TExcelGradient& gradient,
                   bool indexedAsRgb, bool differential) {
  writer.WriteStartElement2(u"gradientFill", false);
  if (gradient.GradientType() == TGradientType::Rectangular) {
    const auto& r = static_cast<const TExcelRectangularGradient&>(gradient);
    writer.WriteAttribute(u"type", u"path");
    writer.WriteAttributeDouble(u"top", r.Top());
    writer.WriteAttributeDouble(u"left", r.Left());
    writer.WriteAttributeDouble(u"bottom", r.Bottom());
    writer.WriteAttributeDouble(u"right", r.Right());
  } else {
    if (!differential) writer.WriteAttribute(u"type", u"linear");
    writer.WriteAttributeDouble(u"degree", static_cast<const TExcelLinearGradient&>(gradient).RotationAngle);
  }
  for (const TGradientStop& stop : gradient.GetStops()) {
    writer.WriteStartElement2(u"stop", false);
    writer.WriteAttributeDouble(u"position", stop.Position);
    WriteXlsxColorElement(workbook, writer, u"color", stop.Color, indexedAsRgb);
    writer.WriteEndElement();
  }
  writer.WriteEndElement();
}

}  // namespace

plat::UStringView PatternStyleName(TDzvPatternStyle style) {
  const auto n = static_cast<int32_t>(style);
  return n >= 1 && n < kPatternNameCount ? kPatternNames[n] : u"none";
}

TDzvPatternStyle PatternStyleFromName(plat::UStringView name) {
  for (int32_t n = 1; n < kPatternNameCount; ++n)
    if (name == kPatternNames[n]) return static_cast<TDzvPatternStyle>(n);
  return TDzvPatternStyle::None;
}

void TXlsxFillReaderWriter::ReadFill(TOpenXmlReader& reader, bool differential, TDzvApplyFillPattern& apply,
                                     TDzvFillPattern& fill) {
  fill = TDzvFillPattern::Init();
  apply = TDzvApplyFillPattern();
  if (differential) fill.Pattern = TDzvPatternStyle::Solid;
  ReadChildren(reader, [&] {
    switch (LookupFill(reader.GetTagName())) {
      case xmltag::patternFill: ReadPatternFill(reader, differential, apply, fill); break;
      case xmltag::gradientFill: ReadGradientFill(reader, apply, fill); break;
      default: reader.SkipTag(); break;
    }
  });
  // A solid fill without its colour element shows the automatic pattern
  // colour, black, where the automatic colour of a solid pattern is the
  // window background.
  if (!differential && !apply.FgColor && fill.Pattern == TDzvPatternStyle::Solid)
    fill.FgColor = TExcelColor::FromAutomaticKind(1);
}

void TXlsxFillReaderWriter::WriteFill(IColorWorkbook* workbook, TOpenXmlWriter& writer,
                                      const TDzvFillPattern& fill, bool indexedAsRgb,
                                      const TDzvApplyFillPattern& apply, bool differential) {
  if (fill.Pattern == TDzvPatternStyle::Gradient) {
    if (const std::shared_ptr<TExcelGradient> gradient = fill.GetGradient())
      WriteGradient(workbook, writer, *gradient, indexedAsRgb, differential);
    return;
  }
  writer.WriteStartElement(u"patternFill");
  if (apply.Pattern) writer.WriteAttribute(u"patternType", PatternStyleName(fill.Pattern));
  if (differential) {
    if (apply.FgColor) WriteXlsxColorElement(workbook, writer, u"fgColor", fill.FgColor, indexedAsRgb);
    if (apply.BgColor) WriteXlsxColorElement(workbook, writer, u"bgColor", fill.BgColor, indexedAsRgb);
    writer.WriteEndElement();
    return;
  }
  // A pattern's system colours are written; automatic colours otherwise not.
  const bool pattern = fill.Pattern != TDzvPatternStyle::None;
  if (!IsPlainAutomatic(fill.FgColor) || (pattern && XlsxSystemColorIndex(fill.FgColor) >= 0))
    WritePatternColor(workbook, writer, u"fgColor", fill.FgColor, indexedAsRgb);
  if (!IsPlainAutomatic(fill.BgColor) || (pattern && XlsxSystemColorIndex(fill.BgColor) >= 0))
    WritePatternColor(workbook, writer, u"bgColor", fill.BgColor, indexedAsRgb);
  writer.WriteEndElement();
}

}  // namespace dzv
