// The theme writers of the drawing writer: the theme part of a workbook
// (its colour, font and format schemes from the theme model, with the
// elements the model does not hold written back from the theme record),
// and the theme manager part of the small package an .xls THEME record
// holds; the theme package writer installed for those records.

#include <algorithm>
#include <memory>

#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/xlsx/XlsxTheme.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_drawing_writer_theme {

// The theme manager part and theme1.xml under /theme/theme make up a standalone package;
// /xl/theme/theme1.xml is the workbook's theme part.
constexpr char16_t kThemeManagerPart[] = u"/theme/theme/themeManager.xml";
constexpr char16_t kThemeManagerType[] = u"application/vnd.openxmlformats-officedocument.themeManager+xml";
constexpr char16_t kStandaloneThemePart[] = u"/theme/theme/theme1.xml";
constexpr char16_t kWorkbookThemePart[] = u"/xl/theme/theme1.xml";
constexpr char16_t kThemeType[] = u"application/vnd.openxmlformats-officedocument.theme+xml";
constexpr char16_t kWorkbookPart[] = u"/xl/workbook.xml";

// The record's kept elements, by place: after the theme elements, after
// the format scheme, in the colour scheme, in the font scheme, in the
// major font, in the minor font.
enum TKeptPlace : int32_t {
  // These numbers are the slots passed to the record's GetPreservedPart.
  kKeptAfterElements = 1,
  kKeptAfterFormatScheme = 2,
  kKeptInColorScheme = 3,
  kKeptInFontScheme = 4,
  kKeptInMajorFont = 5,
  kKeptInMinorFont = 6
};

// The colour scheme's children in the part's order, by model slot.
struct TSchemeSlot {
  const char16_t* Name;
  int32_t Slot;
};
// The model holds light before dark, so dk1 reads colour 1 and lt1 reads colour 0, and likewise
// for dk2 and lt2; from accent1 on, the slots follow the order of the names.
constexpr TSchemeSlot kSchemeSlots[] = {{u"dk1", 1},      {u"lt1", 0},      {u"dk2", 3},      {u"lt2", 2},
                                        {u"accent1", 4},  {u"accent2", 5},  {u"accent3", 6},  {u"accent4", 7},
                                        {u"accent5", 8},  {u"accent6", 9},  {u"hlink", 10},   {u"folHlink", 11}};

// A theme package with the theme manager and the record's theme part, in
// the transitional namespaces; nothing for a theme without its schemes.
plat::TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) {
  // A record with no theme, or a theme without elements, gives empty bytes.
  if (!record.GetTheme() || !record.GetTheme()->GetElements()) return {};
  plat::TMemoryStream stream;
  TOpenXmlWriter writer(&stream, false, relIdPrefixMode != 0);
  // With no workbook, WriteTheme finds no sheets, but relNumber -1 is passed to it, so the theme
  // part's relationship number becomes 0 + 3 = 3.
  TXlsxDrawingWriter drawing(writer, nullptr);
  drawing.ClearLinkedIds();
  // The manager part is written first, because the standalone theme part's relationship starts
  // from it.
  drawing.WriteThemeManager();
  drawing.WriteTheme(record, true, -1);
  // The writer is closed before the stream's bytes are read, so the package is complete.
  writer.Close();
  return stream.Bytes();
}

}  // namespace xlsx_drawing_writer_theme

namespace theme_writer = xlsx_drawing_writer_theme;

void TXlsxDrawingWriter::WriteThemeManager() {
  w_.CreatePart(theme_writer::kThemeManagerPart, theme_writer::kThemeManagerType);
  // The package root ("") points to the manager with relationship number 1.
  w_.AddPartRelationship(u"", w_.Namespaces()[TOfficeNamespace::RelOfficeDocument], 1);
  // The theme manager is a root element with no content.
  w_.WriteStartDocument(u"themeManager", u"a", w_.Namespaces()[TOfficeNamespace::DrawingMain]);
  w_.WriteEndDocument();
}

void TXlsxDrawingWriter::WriteTheme(bool standalone, int32_t relNumber) {
  // A workbook without globals or a theme record raises instead of writing a part.
  if (workbook_ == nullptr || !workbook_->Globals || !workbook_->Globals->Theme) DzvRaiseXlsError(0);
  WriteTheme(*workbook_->Globals->Theme, standalone, relNumber);
}

void TXlsxDrawingWriter::WriteTheme(const TThemeRecord& record, bool standalone, int32_t relNumber) {
  namespace t = theme_writer;
  // Linked ids are cleared on every theme write, as well as by the package writer.
  ClearLinkedIds();
  const TThemeRef& theme = record.GetTheme();
  const TThemeElementsRef elements = theme ? theme->GetElements() : nullptr;
  if (!elements) DzvRaiseXlsError(0);
  // A negative relNumber is derived from the sheet count: with two sheets it becomes 2 + 3 = 5.
  if (relNumber < 0) {
    const int32_t sheets =
        workbook_ != nullptr && workbook_->Globals ? workbook_->Globals->GetSheetCount() : 0;
    relNumber = sheets + 3;
  }
  // standalone picks both the part name and the source of its relationship: the manager part, or
  // the workbook part.
  w_.CreatePart(standalone ? t::kStandaloneThemePart : t::kWorkbookThemePart, t::kThemeType);
  w_.AddPartRelationship(standalone ? t::kThemeManagerPart : t::kWorkbookPart,
                         w_.Namespaces()[TOfficeNamespace::RelTheme], relNumber);
  const TXlsxPrefixScope prefix(w_, u"a");
  w_.WriteStartDocument(u"theme", u"a", w_.Namespaces()[TOfficeNamespace::DrawingMain]);
  w_.WriteAttribute(u"name", theme->GetName());
  w_.WriteStartElement(u"themeElements");
  // The schemes are written in a fixed order, and the kept elements go after the format scheme and
  // again after themeElements closes.
  WriteThemeColorScheme(record, *elements->GetColorScheme());
  WriteThemeFontScheme(record, *elements->GetFontScheme());
  WriteThemeFormatScheme(*elements->GetFormatScheme());
  WriteKeptThemeXml(record, t::kKeptAfterFormatScheme);
  w_.WriteEndElement();
  WriteKeptThemeXml(record, t::kKeptAfterElements);
  w_.WriteEndDocument();
}

void TXlsxDrawingWriter::WriteKeptThemeXml(const TThemeRecord& record, int32_t slot) {
  // dynamic_cast gives null when the preserved part at that slot is absent or is not future
  // storage.
  w_.WriteFutureStorage(dynamic_cast<const TFutureStorage*>(record.GetPreservedPart(slot)));
}

void TXlsxDrawingWriter::WriteThemeColorScheme(const TThemeRecord& record, const IThemeColorScheme& scheme) {
  w_.WriteStartElement(u"clrScheme");
  w_.WriteAttribute(u"name", scheme.GetName());
  const std::vector<TDrawingColor>& colors = scheme.GetColors();
  // A scheme with too few colours still writes each child, but leaves it empty; with ten colours,
  // hlink and folHlink are written empty.
  for (const theme_writer::TSchemeSlot& slot : theme_writer::kSchemeSlots) {
    w_.WriteStartElement(slot.Name);
    if (static_cast<size_t>(slot.Slot) < colors.size()) WriteColor(colors[static_cast<size_t>(slot.Slot)]);
    w_.WriteEndElement();
  }
  WriteKeptThemeXml(record, theme_writer::kKeptInColorScheme);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteThemeFontScheme(const TThemeRecord& record, const IThemeFontScheme& scheme) {
  w_.WriteStartElement(u"fontScheme");
  w_.WriteAttribute(u"name", scheme.GetName());
  // A missing major or minor font leaves that element out entirely.
  if (const TThemeFont* major = scheme.GetMajorFont()) WriteThemeFont(record, scheme, u"majorFont", *major);
  if (const TThemeFont* minor = scheme.GetMinorFont()) WriteThemeFont(record, scheme, u"minorFont", *minor);
  WriteKeptThemeXml(record, theme_writer::kKeptInFontScheme);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteThemeFont(const TThemeRecord& record, const IThemeFontScheme& scheme,
                                        plat::UStringView name, const TThemeFont& font) {
  w_.WriteStartElement(name);
  WriteTextFont(u"latin", font.Latin);
  WriteTextFont(u"ea", font.EastAsian);
  WriteTextFont(u"cs", font.ComplexScript);
  // Each script font becomes its own font element, after the latin, ea and cs fonts.
  for (const plat::UString& script : font.GetScripts()) {
    w_.WriteStartElement(u"font");
    w_.WriteAttribute(u"script", script);
    w_.WriteAttribute(u"typeface", font.GetScriptFont(script));
    w_.WriteEndElement();
  }
  // The font is matched to the scheme by address, not by value, to choose its kept slot; a font
  // that is neither the major nor the minor font raises.
  if (&font == scheme.GetMajorFont())
    WriteKeptThemeXml(record, theme_writer::kKeptInMajorFont);
  else if (&font == scheme.GetMinorFont())
    WriteKeptThemeXml(record, theme_writer::kKeptInMinorFont);
  else
    DzvRaiseXlsError(0);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteThemeFormatScheme(const IThemeFormatScheme& scheme) {
  w_.WriteStartElement(u"fmtScheme");
  w_.WriteAttribute(u"name", scheme.GetName());
  // Every list holds at least three entries, the scheme's defaults filling
  // in what it lacks.
  auto writeFills = [this](plat::UStringView listName, const TFillStyleList* list, TFillStyleRef (*fallback)(int32_t)) {
    w_.WriteStartElement2(listName, false);
    const int32_t count = list != nullptr ? list->GetCount() : 0;
    for (int32_t i = 0; i < std::max(3, count); ++i) {
      TFillStyleRef fill = i < count ? list->GetItem(i) : nullptr;
      if (!fill) fill = fallback(i);
      WriteFill(fill.get(), true);
    }
    w_.WriteEndElement();
  };
  writeFills(u"fillStyleLst", scheme.GetFillStyles(), &DefaultFillStyle);

  w_.WriteStartElement2(u"lnStyleLst", false);
  const TLineStyleList* lines = scheme.GetLineStyles();
  const int32_t lineCount = lines != nullptr ? lines->GetCount() : 0;
  for (int32_t i = 0; i < std::max(3, lineCount); ++i) {
    // Unlike fills, a null line inside the list goes to WriteLine unchanged; only positions past
    // the end take DefaultLineStyle.
    const TLineStyleRef line = i < lineCount ? lines->GetItem(i) : DefaultLineStyle(i);
    WriteLine(line.get(), true, false);
  }
  w_.WriteEndElement();

  w_.WriteStartElement2(u"effectStyleLst", false);
  const TEffectStyleList* effects = scheme.GetEffectStyles();
  const int32_t effectCount = effects != nullptr ? effects->GetCount() : 0;
  for (int32_t i = 0; i < std::max(3, effectCount); ++i) {
    w_.WriteStartElement2(u"effectStyle", false);
    // Effect styles past the end of the list pass null to WriteEffectStyle, inside an effectStyle
    // element that is still written.
    WriteEffectStyle(i < effectCount ? effects->GetItem(i) : nullptr, false);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();

  // Background fills follow the same padding rule as fills, with their own defaults.
  writeFills(u"bgFillStyleLst", scheme.GetBackgroundFillStyles(), &DefaultBackgroundFillStyle);
  w_.WriteEndElement();
}

// Installing registers WriteThemePackage as the writer for THEME record packages, and uninstalling
// clears it with null.
void InstallXlsxThemeWriter() { SetXlsxThemePackageWriter(&theme_writer::WriteThemePackage); }

void UninstallXlsxThemeWriter() { SetXlsxThemePackageWriter(nullptr); }

}  // namespace dzv
