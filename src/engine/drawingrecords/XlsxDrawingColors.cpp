// DrawingML colours: the colour element of a fill, stop, shadow or style
// reference (RGB, scRGB, HSL, system, theme or preset) with its transforms.

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/NumberText.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingTags.h"
#include "engine/containers/XmlChildren.h"
#include "platform/rtl/UString.h"

namespace dzv {

namespace {

// How a transform's val attribute is read: as a percentage, as an angle, or not at all, leaving
// the value 0.
enum class TTransformValue { Percent, Angle, None };

// One table row: the tag token a child must match, the transform it produces and how its value is
// read.
struct TTransformKind {
  int32_t Token;
  TColorTransformType Type;
  TTransformValue Value;
};

// Searched in order by ReadColorTransforms; comp, inv, gray, gamma and invGamma take no value and
// are stored with 0.
constexpr TTransformKind kTransforms[] = {
    {xmltag::tint, TColorTransformType::Tint, TTransformValue::Percent},
    {xmltag::shade, TColorTransformType::Shade, TTransformValue::Percent},
    {xmltag::comp, TColorTransformType::Comp, TTransformValue::None},
    {xmltag::inv, TColorTransformType::Inv, TTransformValue::None},
    {xmltag::gray, TColorTransformType::Gray, TTransformValue::None},
    {xmltag::alpha, TColorTransformType::Alpha, TTransformValue::Percent},
    {xmltag::alphaOff, TColorTransformType::AlphaOff, TTransformValue::Percent},
    {xmltag::alphaMod, TColorTransformType::AlphaMod, TTransformValue::Percent},
    {xmltag::hue, TColorTransformType::Hue, TTransformValue::Angle},
    {xmltag::hueOff, TColorTransformType::HueOff, TTransformValue::Angle},
    {xmltag::hueMod, TColorTransformType::HueMod, TTransformValue::Percent},
    {xmltag::sat, TColorTransformType::Sat, TTransformValue::Percent},
    {xmltag::satOff, TColorTransformType::SatOff, TTransformValue::Percent},
    {xmltag::satMod, TColorTransformType::SatMod, TTransformValue::Percent},
    {xmltag::lum, TColorTransformType::Lum, TTransformValue::Percent},
    {xmltag::lumOff, TColorTransformType::LumOff, TTransformValue::Percent},
    {xmltag::lumMod, TColorTransformType::LumMod, TTransformValue::Percent},
    {xmltag::red, TColorTransformType::Red, TTransformValue::Percent},
    {xmltag::redOff, TColorTransformType::RedOff, TTransformValue::Percent},
    {xmltag::redMod, TColorTransformType::RedMod, TTransformValue::Percent},
    {xmltag::green, TColorTransformType::Green, TTransformValue::Percent},
    {xmltag::greenOff, TColorTransformType::GreenOff, TTransformValue::Percent},
    {xmltag::greenMod, TColorTransformType::GreenMod, TTransformValue::Percent},
    {xmltag::blue, TColorTransformType::Blue, TTransformValue::Percent},
    {xmltag::blueOff, TColorTransformType::BlueOff, TTransformValue::Percent},
    {xmltag::blueMod, TColorTransformType::BlueMod, TTransformValue::Percent},
    {xmltag::gamma, TColorTransformType::Gamma, TTransformValue::None},
    {xmltag::invGamma, TColorTransformType::InvGamma, TTransformValue::None},
};

// The colours of legacySpreadsheetColorIndex 0 to 7.
constexpr const char16_t* kBasicPresets[] = {u"black", u"white", u"red",    u"lime",
                                             u"blue",  u"yellow", u"fuchsia", u"aqua"};

}  // namespace

// An empty tag yields the empty colour with found false; any other element sets found true, even
// with no colour child, and then keeps the empty colour.
TDrawingColor TXlsxDrawingLoader::ReadColor(bool& found) {
  TDrawingColor color = TDrawingColor::FromColor(TUIColor::Empty());
  found = false;
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return color;
  }
  ReadChildren(reader_, [&] {
    // Each colour child replaces the colour read so far, so the last one wins.
    const int32_t token = LookupDrawingColor(reader_.GetTagName());
    if (token != xmltag::None) {
      color = ReadColorElement(token);
    } else {
      // Not a colour: its children still replace the transforms.
      color = color.SetTransform(ReadColorTransforms());
    }
  });
  found = true;
  return color;
}

// For callers that do not need to know whether the element had content.
TDrawingColor TXlsxDrawingLoader::ReadColorChild() {
  bool found = false;
  return ReadColor(found);
}

TThemeColor TXlsxDrawingLoader::ReadThemeColorName(plat::UStringView text) { return DrawingThemeColorFromName(text); }

TThemeColor TXlsxDrawingLoader::ReadThemeColorNameClamped(plat::UStringView text) {
  return DrawingThemeColorFromNameClamped(text);
}

// Builds the colour from the current element's attributes, then reads its children as transforms;
// an unknown token leaves a default-constructed colour.
TDrawingColor TXlsxDrawingLoader::ReadColorElement(int32_t token) {
  TDrawingColor color;
  switch (token) {
    case xmltag::srgbClr: {
      // A legacy index in the 2010 drawing namespace takes precedence over val.
      const plat::UString legacy = reader_.GetAttributeNS(u"legacySpreadsheetColorIndex", kDrawing2010Namespace);
      int32_t index = -1;
      // Only a trimmed non-negative integer counts; empty, unparseable or negative values fall
      // back to val.
      if (!legacy.empty() && TryStrToIntEx(plat::Trim(legacy), index) && index >= 0) {
        if (index > 7) {
          auto* palette = dynamic_cast<IColorWorkbook*>(workbook_);
          // Indexes above 7 go to the Excel palette shifted by 7, so 10 becomes palette index 3,
          // resolved against the workbook cast to IColorWorkbook.
          color = TDrawingColor::FromColor(TExcelColor::FromIndex(index - 7).ToColor(palette));
        } else {
          // Indexes 0 to 7 pick from kBasicPresets, so 2 gives the red preset.
          color = TDrawingColor::FromPreset(DrawingPresetColorFromName(kBasicPresets[index]));
        }
      } else {
        // A missing val (default -1) gives the empty colour; otherwise the low 32 bits are taken
        // as ARGB.
        const int64_t value = reader_.GetAttributeAsHex(u"val", -1);
        color = TDrawingColor::FromColor(value < 0 ? TUIColor::Empty()
                                                   : TUIColor::FromArgb(static_cast<uint32_t>(value & 0xFFFFFFFF)));
      }
      break;
    }
    case xmltag::scrgbClr:
      // A missing r, g or b counts as 0.
      color = TDrawingColor::FromScRgb(TScRGBColor::Create(reader_.GetAttributeAsPercent(u"r", 0),
                                                           reader_.GetAttributeAsPercent(u"g", 0),
                                                           reader_.GetAttributeAsPercent(u"b", 0)));
      break;
    case xmltag::hslClr:
      color = TDrawingColor::FromHsl(THSLColor::Create(reader_.GetAttributeAsAngle(u"hue", 0),
                                                       reader_.GetAttributeAsPercent(u"sat", 0),
                                                       reader_.GetAttributeAsPercent(u"lum", 0)));
      break;
    case xmltag::sysClr:
      color = TDrawingColor::FromSystem(DrawingSystemColorFromName(reader_.GetAttribute(u"val")));
      break;
    case xmltag::schemeClr:
      color = TDrawingColor::FromTheme(ReadThemeColorName(reader_.GetAttribute(u"val")));
      break;
    case xmltag::prstClr:
      color = TDrawingColor::FromPreset(DrawingPresetColorFromName(reader_.GetAttribute(u"val")));
      break;
    default: break;
  }
  // Without transform children the colour is returned as built; otherwise the list replaces its
  // transforms.
  const TColorTransformList transforms = ReadColorTransforms();
  return transforms.empty() ? color : color.SetTransform(transforms);
}

// Reads every child of the current element; only tags found in kTransforms add an entry, in
// document order.
TColorTransformList TXlsxDrawingLoader::ReadColorTransforms() {
  TColorTransformList transforms;
  ReadChildren(reader_, [&] {
    const int32_t token = LookupDrawingColorTransform(reader_.GetTagName());
    // Linear search; the first matching row is used and the rest are not checked.
    for (const TTransformKind& kind : kTransforms) {
      if (kind.Token != token) continue;
      double value = 0;
      if (kind.Value == TTransformValue::Percent)
        value = reader_.GetAttributeAsPercent(u"val", 0);
      else if (kind.Value == TTransformValue::Angle)
        value = reader_.GetAttributeAsAngle(u"val", 0);
      transforms.push_back(TColorTransform::Create(kind.Type, value));
      break;
    }
    // Skips the child with its content whether or not it matched, so unknown elements are passed
    // over.
    reader_.SkipTag();
  });
  return transforms;
}

}  // namespace dzv
