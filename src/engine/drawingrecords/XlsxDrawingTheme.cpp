// Theme parts read into a theme record: the theme's name, its colour, font
// and format schemes, and every element the theme model does not hold kept
// as XML in one of the record's six lists (the theme's, the theme
// elements', the colour scheme's, the font scheme's, the major font's and
// the minor font's) so that it can be written back.

#include <array>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Hashing.h"
#include "engine/core/KeptData.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/containers/XmlChildren.h"
#include "engine/drawingrecords/XlsxDrawingReader.h"

namespace dzv {

namespace xlsx_drawing_theme {

// The record's kept lists, by what holds the element.
enum TKeptList : int32_t {
  kKeptOfTheme,
  kKeptOfElements,
  kKeptOfColorScheme,
  kKeptOfFontScheme,
  kKeptOfMajorFont,
  kKeptOfMinorFont,
  kKeptListCount
};

// The model's colour slot of a colour scheme child, or -1.
int32_t ColorSchemeSlot(plat::UStringView name) {
  static constexpr const char16_t* kSlotNames[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",
                                                   u"accent1", u"accent2", u"accent3", u"accent4",
                                                   u"accent5", u"accent6", u"hlink",   u"folHlink"};
  const uint32_t code = StrSwitchCode(name);
  for (int32_t slot = 0; slot < static_cast<int32_t>(std::size(kSlotNames)); ++slot)
    if (code == StrSwitchCode(kSlotNames[slot]) && name == kSlotNames[slot]) return slot;
  return -1;
}

// What a theme part read so far gives: the theme (a copy of the record's,
// changed as the part is read) and the kept elements of each list.
struct TThemeRead {
  TThemeRef Theme;
  std::array<std::vector<plat::UString>, kKeptListCount> Kept;
  // Whether the read replaces the record's kept lists (a themeElements with
  // content discards them).
  bool DiscardRecordLists = false;
};

}  // namespace xlsx_drawing_theme

namespace {

TThemeTextFont ReadThemeTextFont(TOpenXmlReader& reader) {
  TThemeTextFont font = TThemeTextFont::Create(reader.GetAttribute(u"typeface"), reader.GetAttribute(u"panose"),
                                               reader.GetAttributeAsInt(u"pitchFamily", 0),
                                               reader.GetAttributeAsInt(u"charset", 1));
  reader.SkipTag();
  return font;
}

// A major or minor font element: the new font, or none for an empty one;
// what it does not model goes to kept.
std::unique_ptr<TThemeFont> ReadThemeFontElement(TOpenXmlReader& reader, std::vector<plat::UString>& kept) {
  if (reader.IsEmptyTag()) {
    reader.SkipTag();
    return nullptr;
  }
  auto font = std::make_unique<TThemeFont>();
  ReadChildren(reader, [&] {
    if (IsDrawingTag(reader, u"latin")) {
      font->Latin = ReadThemeTextFont(reader);
    } else if (IsDrawingTag(reader, u"ea")) {
      font->EastAsian = ReadThemeTextFont(reader);
    } else if (IsDrawingTag(reader, u"cs")) {
      font->ComplexScript = ReadThemeTextFont(reader);
    } else if (IsDrawingTag(reader, u"font")) {
      const plat::UString script = reader.GetAttribute(u"script");
      const plat::UString typeface = reader.GetAttribute(u"typeface");
      // An empty typeface would take a script away, not add one.
      if (!script.empty() && !typeface.empty()) font->SetScriptFont(script, typeface);
      reader.SkipTag();
    } else {
      kept.push_back(reader.ReadOuterXml());
    }
  });
  return font;
}

}  // namespace

void TXlsxDrawingLoader::ReadTheme(TThemeRecord& record, bool fromPackage) {
  std::unique_ptr<TXlsxPartScope> part;
  if (fromPackage) {
    if (!reader_.HasThemePart()) return;
    reader_.PushPart();
    part = std::make_unique<TXlsxPartScope>(reader_);
    reader_.SelectThemePart();
  }
  xlsx_drawing_theme::TThemeRead read;
  // A copy of the record's theme, or of the default elements when the
  // record holds a theme without them.
  const TThemeRef base = record.GetTheme();
  if (base && base->GetElements())
    read.Theme = base->Clone();
  else
    read.Theme = std::make_shared<TTheme>(base ? base->GetThemeVersion() : 0, std::make_shared<TThemeElements>(),
                                          base ? base->GetName() : plat::UString());
  bool found = false;
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    // A part has one root: any other than a theme is dropped whole.
    if (reader_.GetLocalName() != u"theme") break;
    // The root's own DrawingML namespace, of either conformance class.
    TXlsxMainNamespaceScope scope(reader_, reader_.GetNamespaceUri());
    found = true;
    ReadThemeElement(read);
  }
  if (!found) return;
  // The theme and the lists change together, once the part has been read.
  record.SetTheme(read.Theme);
  for (int32_t kind = 0; kind < xlsx_drawing_theme::kKeptListCount; ++kind) {
    // Slots 1 to 6 in list order: the fifth and sixth are those of the
    // theme's major and minor fonts.
    std::unique_ptr<IKeptData>& storage = record.PreservedPart(kind + 1);
    if (read.DiscardRecordLists) storage.reset();
    for (plat::UString& xml : read.Kept[static_cast<size_t>(kind)])
      AddFutureStorage(storage, std::make_unique<TFutureStorageRecord>(xml));
  }
}

void TXlsxDrawingLoader::ReadThemeElement(xlsx_drawing_theme::TThemeRead& read) {
  using namespace xlsx_drawing_theme;
  read.Theme->SetName(reader_.GetAttribute(u"name"));
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"themeElements"))
      ReadThemeElements(read);
    else
      read.Kept[kKeptOfTheme].push_back(reader_.ReadOuterXml());
  });
}

void TXlsxDrawingLoader::ReadThemeElements(xlsx_drawing_theme::TThemeRead& read) {
  using namespace xlsx_drawing_theme;
  if (!reader_.IsEmptyTag()) {
    read.DiscardRecordLists = true;
    for (std::vector<plat::UString>& kept : read.Kept) kept.clear();
  }
  const TThemeElementsRef elements = read.Theme->GetElements();
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"clrScheme"))
      ReadColorScheme(*elements->GetColorScheme(), read);
    else if (IsDrawingTag(reader_, u"fontScheme"))
      ReadFontScheme(*elements->GetFontScheme(), read);
    else if (IsDrawingTag(reader_, u"fmtScheme"))
      ReadFormatScheme(*elements->GetFormatScheme());
    else
      read.Kept[kKeptOfElements].push_back(reader_.ReadOuterXml());
  });
}

void TXlsxDrawingLoader::ReadColorScheme(IThemeColorScheme& scheme, xlsx_drawing_theme::TThemeRead& read) {
  using namespace xlsx_drawing_theme;
  scheme.SetName(reader_.GetAttribute(u"name"));
  ReadChildren(reader_, [&] {
    const int32_t slot = ColorSchemeSlot(reader_.GetTagName());
    if (slot < 0) {
      read.Kept[kKeptOfColorScheme].push_back(reader_.ReadOuterXml());
      return;
    }
    bool found = false;
    const TDrawingColor color = ReadColor(found);
    if (!found) return;
    std::vector<TDrawingColor> colors = scheme.GetColors();
    if (colors.size() <= static_cast<size_t>(slot)) colors.resize(static_cast<size_t>(slot) + 1);
    colors[static_cast<size_t>(slot)] = color;
    scheme.SetColors(std::move(colors));
  });
}

void TXlsxDrawingLoader::ReadFontScheme(IThemeFontScheme& scheme, xlsx_drawing_theme::TThemeRead& read) {
  using namespace xlsx_drawing_theme;
  scheme.SetName(reader_.GetAttribute(u"name"));
  ReadChildren(reader_, [&] {
    const bool major = IsDrawingTag(reader_, u"majorFont");
    if (!major && !IsDrawingTag(reader_, u"minorFont")) {
      read.Kept[kKeptOfFontScheme].push_back(reader_.ReadOuterXml());
      return;
    }
    std::vector<plat::UString>& kept = read.Kept[major ? kKeptOfMajorFont : kKeptOfMinorFont];
    std::vector<plat::UString> fontKept;
    std::unique_ptr<TThemeFont> font = ReadThemeFontElement(reader_, fontKept);
    // An empty element gives no font: the scheme keeps the one it has.
    if (!font) return;
    kept = std::move(fontKept);
    if (major)
      scheme.SetMajorFont(std::move(font));
    else
      scheme.SetMinorFont(std::move(font));
  });
}

void TXlsxDrawingLoader::ReadFormatScheme(IThemeFormatScheme& scheme) {
  scheme.Clear();
  scheme.SetName(reader_.GetAttribute(u"name"));
  ReadChildren(reader_, [&] {
    const bool fills = IsDrawingTag(reader_, u"fillStyleLst");
    if (fills || IsDrawingTag(reader_, u"bgFillStyleLst")) {
      TFillStyleList& list = fills ? *scheme.GetFillStyles() : *scheme.GetBackgroundFillStyles();
      ReadChildren(reader_, [&] {
        TFillStyleRef fill;
        if (!ReadFill(fill))
          reader_.SkipTag();
        else if (fill)
          list.Add(std::move(fill));
      });
    } else if (IsDrawingTag(reader_, u"lnStyleLst")) {
      ReadChildren(reader_, [&] {
        if (StrSwitchCode(reader_.GetTagName()) == StrSwitchCode(u"ln"))
          scheme.GetLineStyles()->Add(ReadLineStyle());
        else
          reader_.SkipTag();
      });
    } else if (IsDrawingTag(reader_, u"effectStyleLst")) {
      ReadChildren(reader_, [&] {
        if (!IsDrawingTag(reader_, u"effectStyle")) {
          reader_.SkipTag();
          return;
        }
        std::unique_ptr<TEffectStyle> style = std::make_unique<TEffectStyle>();
        ReadChildren(reader_, [&] {
          if (!ReadEffectElement(style)) reader_.SkipTag();
        });
        scheme.GetEffectStyles()->Add(std::move(style));
      });
    } else {
      reader_.SkipTag();
    }
  });
}

namespace {

// The codec's reader of theme parts: the stream at the reader read as one.
void ReadThemePartWithDrawingLoader(TOpenXmlReader& reader, TThemeRecord& record) {
  TXlsxDrawingLoader(reader, nullptr, nullptr, nullptr).ReadTheme(record, false);
}

}  // namespace

void InstallXlsxThemeReader() { SetXlsxThemePartReader(&ReadThemePartWithDrawingLoader); }
void UninstallXlsxThemeReader() { SetXlsxThemePartReader(nullptr); }

}  // namespace dzv
