#include "engine/xlsx/XlsxTheme.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DrawingColor.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/xlsx/XlsxChildren.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kSchemeColorCount = 12;

// The model's slot of a colour scheme child: the part lists the dark colours
// first.
int32_t SchemeSlot(plat::UStringView name) {
  static constexpr const char16_t* kNames[kSchemeColorCount] = {
      u"lt1", u"dk1", u"lt2", u"dk2", u"accent1", u"accent2", u"accent3", u"accent4", u"accent5", u"accent6",
      u"hlink", u"folHlink"};
  for (int32_t i = 0; i < kSchemeColorCount; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

TSystemColor SystemColorOfName(plat::UStringView name) {
  for (TSystemColor s = 1; s <= 30; ++s)
    if (SystemColorDrawingMLName(s) == name) return s;
  return 0;
}

TDrawingColor RgbOf(int64_t rgb) {
  return TDrawingColor::FromRgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb));
}

// The colour of a scheme child (srgbClr or sysClr; a system colour this
// engine does not know takes its last colour). False for any other form.
bool ReadSchemeColor(TOpenXmlReader& reader, TDrawingColor& color) {
  bool found = false;
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetTagName();
    if (!found && name == u"srgbClr") {
      color = RgbOf(reader.GetAttributeAsHex(u"val", 0));
      found = true;
    } else if (!found && name == u"sysClr") {
      const TSystemColor system = SystemColorOfName(reader.GetAttribute(u"val"));
      color = system != 0 ? TDrawingColor::FromSystem(system) : RgbOf(reader.GetAttributeAsHex(u"lastClr", 0));
      found = true;
    }
    reader.SkipTag();
  });
  return found;
}

TThemeTextFont ReadTextFont(TOpenXmlReader& reader) {
  TThemeTextFont font = TThemeTextFont::Create(reader.GetAttribute(u"typeface"), reader.GetAttribute(u"panose"),
                                               reader.GetAttributeAsInt(u"pitchFamily", 0),
                                               reader.GetAttributeAsInt(u"charset", 1));
  reader.SkipTag();
  return font;
}

std::unique_ptr<TThemeFont> ReadFont(TOpenXmlReader& reader) {
  auto font = std::make_unique<TThemeFont>();
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetTagName();
    if (name == u"latin") {
      font->Latin = ReadTextFont(reader);
    } else if (name == u"ea") {
      font->EastAsian = ReadTextFont(reader);
    } else if (name == u"cs") {
      font->ComplexScript = ReadTextFont(reader);
    } else if (name == u"font") {
      const plat::UString script = reader.GetAttribute(u"script");
      const plat::UString typeface = reader.GetAttribute(u"typeface");
      if (!script.empty() && !typeface.empty()) font->SetScriptFont(script, typeface);
      reader.SkipTag();
    } else {
      reader.SkipTag();
    }
  });
  return font;
}

struct TReadTheme {
  plat::UString Name;
  plat::UString ColorSchemeName = u"Office";
  std::vector<TDrawingColor> Colors;
  plat::UString FontSchemeName = u"Office";
  std::unique_ptr<TThemeFont> Major, Minor;
};

void ReadColorScheme(TOpenXmlReader& reader, TReadTheme& theme) {
  theme.ColorSchemeName = reader.GetAttribute(u"name");
  ReadChildren(reader, [&] {
    const int32_t slot = SchemeSlot(reader.GetTagName());
    TDrawingColor color;
    if (slot >= 0 && ReadSchemeColor(reader, color))
      theme.Colors[static_cast<size_t>(slot)] = color;
    else if (slot < 0)
      reader.SkipTag();
  });
}

void ReadFontScheme(TOpenXmlReader& reader, TReadTheme& theme) {
  theme.FontSchemeName = reader.GetAttribute(u"name");
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetTagName();
    if (name == u"majorFont")
      theme.Major = ReadFont(reader);
    else if (name == u"minorFont")
      theme.Minor = ReadFont(reader);
    else
      reader.SkipTag();
  });
}

void ReadThemeElements(TOpenXmlReader& reader, TReadTheme& theme) {
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetTagName();
    if (name == u"clrScheme")
      ReadColorScheme(reader, theme);
    else if (name == u"fontScheme")
      ReadFontScheme(reader, theme);
    else
      reader.SkipTag();
  });
}

}  // namespace

void TXlsxThemeCodec::ReadThemePackage(const uint8_t* /*data*/, size_t /*size*/, TThemeRecord& /*record*/) {}

void TXlsxThemeCodec::ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) {
  plat::TMemoryStream stream(xml);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  TReadTheme theme;
  for (int32_t i = 0; i < kSchemeColorCount; ++i) theme.Colors.push_back(DefaultSchemeColor(i));
  bool found = false;
  while (reader->NextTag()) {
    if (reader->IsEndTag()) continue;
    // The DrawingML namespace of either conformance class: the root's own.
    if (!found && reader->GetLocalName() == u"theme") {
      reader->SetMainNamespace(reader->GetNamespaceUri());
      found = true;
      theme.Name = reader->GetAttribute(u"name");
      ReadChildren(*reader, [&] {
        if (reader->GetTagName() == u"themeElements")
          ReadThemeElements(*reader, theme);
        else
          reader->SkipTag();
      });
    } else {
      reader->SkipTag();
    }
  }
  if (!found) return;
  auto colors = std::make_shared<TThemeColorScheme>();
  colors->SetName(theme.ColorSchemeName);
  colors->SetColors(std::move(theme.Colors));
  TThemeFontSchemeRef fonts = TThemeFontScheme::CreateWith(theme.FontSchemeName, theme.Major.get(), theme.Minor.get());
  const TThemeElements defaults;
  auto elements = std::make_shared<TThemeElements>(colors, fonts, defaults.GetFormatScheme()->Clone());
  const int32_t version = record.GetTheme() ? record.GetTheme()->GetThemeVersion() : 0;
  record.SetTheme(std::make_shared<TTheme>(version, elements, theme.Name));
}

plat::TBytes TXlsxThemeCodec::WriteThemePackage(const TThemeRecord& /*record*/, int32_t /*relIdPrefixMode*/) {
  return {};
}

IThemeCodec& XlsxThemeCodec() {
  static TXlsxThemeCodec codec;
  return codec;
}

}  // namespace dzv
