/*
 * Moves a workbook's theme between its theme record and theme parts or packages. Reading finds the
 * theme part through the package's root officeDocument relationship and the theme manager's theme
 * relationship, falling back to the usual part name. The installed part reader then fills the
 * record, and the record keeps the part's bytes and, when the theme changed, its fmtScheme
 * element. Writing first tries the writer installed with SetXlsxThemePackageWriter. Otherwise it
 * packs a theme manager part with the part XlsxThemePartXml gives, which is the kept part or the
 * standard part patched by text search and replace.
 */
#include "engine/xlsx/XlsxTheme.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/PackageReader.h"
#include "engine/containers/PackageWriter.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/Theme.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawingrecords/XlsxDrawingReader.h"
#include "engine/xlsx/XlsxChildren.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kSchemeColorCount = 12;

// One writer for the process, held in an atomic so that setting and loading it from different
// threads does not race; null until set.
std::atomic<TXlsxThemePackageWriter>& ThemePackageWriter() {
  static std::atomic<TXlsxThemePackageWriter> writer{nullptr};
  return writer;
}

// The fmtScheme element of a theme part as written, or empty.
plat::UString FormatSchemeXmlOf(const plat::TBytes& xml) {
  plat::TMemoryStream stream(xml);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  plat::UString scheme;
  while (reader->NextTag()) {
    if (reader->IsEndTag()) continue;
    if (reader->GetLocalName() != u"theme") {
      reader->SkipTag();
      continue;
    }
    // The main namespace is set to that of the theme root before its children's tag names are
    // compared; only the first fmtScheme found is kept.
    reader->SetMainNamespace(reader->GetNamespaceUri());
    ReadChildren(*reader, [&] {
      if (reader->GetTagName() != u"themeElements") return reader->SkipTag();
      ReadChildren(*reader, [&] {
        if (scheme.empty() && reader->GetTagName() == u"fmtScheme")
          scheme = reader->ReadOuterXml();
        else
          reader->SkipTag();
      });
    });
  }
  return scheme;
}

// Part names used when writing a package and, for the theme part, as the fallback when reading
// one.
constexpr char16_t kThemeManagerPart[] = u"/theme/theme/themeManager.xml";
constexpr char16_t kThemePackagePart[] = u"/theme/theme/theme1.xml";
constexpr char16_t kThemeManagerType[] = u"application/vnd.openxmlformats-officedocument.themeManager+xml";
constexpr char16_t kThemePartType[] = u"application/vnd.openxmlformats-officedocument.theme+xml";
constexpr char16_t kOfficeDocumentRelType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr char16_t kThemeRelType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
constexpr char16_t kTransitionalDrawingMain[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";

// A relationship target as a part name: relative targets count from the
// source part's folder ("../" goes up one).
plat::UString TargetPartName(plat::UStringView source, plat::UStringView target) {
  if (!target.empty() && target[0] == u'/') return plat::UString(target);
  // Example: source /theme/theme/themeManager.xml with target ../x.xml gives folder /theme/theme/,
  // then /theme/ once the ../ is taken, so the result is /theme/x.xml. At the root folder any
  // further ../ stays in the name, and a source without a slash gives an empty folder.
  plat::UString folder(source.substr(0, source.rfind(u'/') + 1));
  plat::UString rest(target);
  while (rest.starts_with(u"../") && folder.size() > 1) {
    rest.erase(0, 3);
    folder.pop_back();
    folder.erase(folder.rfind(u'/') + 1);
  }
  return folder + rest;
}

// Escapes byte by byte on the UTF-8 form; bytes of multi-byte characters are never one of the four
// special characters, so they pass unchanged. Apostrophes are left as they are, since the values
// are written inside double quotes.
std::string XmlAttributeText(const plat::UString& text) {
  std::string out;
  for (const char c : plat::ToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A colour of the theme's colour scheme as a DrawingML colour element.
std::string SchemeColorXml(const TDrawingColor& color) {
  // Six upper-case hex digits and the terminator fit in eight bytes.
  char rgb[8];
  const auto hex = [&](TUIColor c) {
    std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", c.GetR(), c.GetG(), c.GetB());
    return std::string(rgb);
  };
  // A system colour with a DrawingML name keeps the name and records its present RGB as lastClr.
  // All other colours, unnamed system ones included, are written as RGB resolved without a
  // workbook palette.
  if (color.ColorType == TDrawingColorType::System) {
    const plat::UString name = SystemColorDrawingMLName(color.GetSystem());
    if (!name.empty())
      return "<a:sysClr val=\"" + plat::ToUtf8(name) + "\" lastClr=\"" +
             hex(SystemColorToColor(color.GetSystem())) + "\"/>";
  }
  return "<a:srgbClr val=\"" + hex(color.ToColor(nullptr)) + "\"/>";
}

// The standard part (which spells DrawingML with the prefix "a") with the
// theme's colours and Latin typefaces.
plat::TBytes ThemeXmlOf(const plat::TBytes& standard, const ITheme* theme) {
  // The standard part comes back unchanged when it is empty or when there is no theme or no theme
  // elements.
  if (standard.empty() || !theme || !theme->GetElements()) return standard;
  std::string xml(standard.begin(), standard.end());
  const TThemeElementsRef elements = theme->GetElements();
  const std::vector<TDrawingColor>& colors = elements->GetColorScheme()->GetColors();
  static constexpr const char* kPartOrder[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1",  "accent2",
                                               "accent3", "accent4", "accent5", "accent6", "hlink",    "folHlink"};
  // kSlot[i] is the index into the theme's colour list for kPartOrder[i]: dk1 takes colour 1, lt1
  // colour 0, dk2 colour 3, lt2 colour 2, and the rest their own position. Slots beyond the list
  // and elements not found are skipped, and only each element's first occurrence has its content
  // replaced.
  static constexpr int32_t kSlot[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  for (size_t i = 0; i < std::size(kPartOrder); ++i) {
    if (static_cast<size_t>(kSlot[i]) >= colors.size()) continue;
    const std::string open = std::string("<a:") + kPartOrder[i] + ">";
    const std::string close = std::string("</a:") + kPartOrder[i] + ">";
    const size_t at = xml.find(open);
    const size_t end = at == std::string::npos ? at : xml.find(close, at);
    if (end == std::string::npos) continue;
    xml.replace(at + open.size(), end - at - open.size(), SchemeColorXml(colors[static_cast<size_t>(kSlot[i])]));
  }
  const TThemeFontSchemeRef fonts = elements->GetFontScheme();
  // Replaces the typeface value only where the latin element directly follows the majorFont or
  // minorFont start tag, written exactly as in open.
  const auto putLatin = [&](const char* element, const TThemeFont* font) {
    if (!font) return;
    const std::string open = std::string("<a:") + element + "><a:latin typeface=\"";
    const size_t at = xml.find(open);
    const size_t end = at == std::string::npos ? at : xml.find('"', at + open.size());
    if (end == std::string::npos) return;
    xml.replace(at + open.size(), end - at - open.size(), XmlAttributeText(font->Latin.Typeface));
  };
  putLatin("majorFont", fonts->GetMajorFont());
  putLatin("minorFont", fonts->GetMinorFont());
  // The name attribute counts only when it lies inside the element's start tag, before its first
  // '>'; 7 is the length of the text  name=" that precedes the value.
  const auto putName = [&](const char* element, const plat::UString& name) {
    const size_t at = xml.find(std::string("<a:") + element + " ");
    const size_t close = at == std::string::npos ? at : xml.find('>', at);
    const size_t value = at == std::string::npos ? at : xml.find(" name=\"", at);
    if (value == std::string::npos || value > close) return;
    const size_t end = xml.find('"', value + 7);
    xml.replace(value + 7, end - value - 7, XmlAttributeText(name));
  };
  putName("fontScheme", fonts->GetName());
  putName("clrScheme", elements->GetColorScheme()->GetName());
  putName("theme", theme->GetName());
  return plat::TBytes(xml.begin(), xml.end());
}

}  // namespace

// The package's theme part (the one its theme manager names, else the usual
// name) read as a theme part; its bytes stay with the record for an xlsx
// save. A package that cannot be read leaves the record as it is: its bytes
// are kept whatever they hold.
void TXlsxThemeCodec::ReadThemePackage(const uint8_t* data, size_t size, TThemeRecord& record) {
  try {
    plat::TMemoryStream stream(plat::TBytes(data, data + size));
    TPackageReader package(stream);
    plat::UString part;
    // The root officeDocument relationship names the theme manager. The first theme relationship
    // from it with an internal target (mode 0) names the part.
    const plat::UString manager = package.GetRootTarget(kOfficeDocumentRelType);
    if (!manager.empty() && package.PartExists(manager))
      for (const TRelationship& rel : package.GetRelationshipsByType(manager, kThemeRelType))
        if (part.empty() && rel.TargetMode == 0) part = TargetPartName(manager, rel.Target);
    // Without a usable relationship the usual theme part name is tried; a package without that
    // part leaves the record untouched.
    if (part.empty() || !package.PartExists(part)) part = kThemePackagePart;
    if (!package.PartExists(part)) return;
    plat::TBytes xml = package.GetPart(part)->GetStream().ReadBytes(0);
    // The bytes are kept only after the reader returns; an error from it leaves them unset.
    ReadThemePart(xml, record);
    record.SetXlsxPart(std::move(xml));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // The record keeps its bytes and the default theme.
  }
}

void TXlsxThemeCodec::ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) {
  // Without an installed part reader the record stays as it was.
  const TXlsxThemePartReader read = XlsxThemePartReader();
  if (read == nullptr) return;
  plat::TMemoryStream stream(xml);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  // The theme reference is compared before and after reading to tell whether the reader replaced
  // the theme.
  const TThemeRef before = record.GetTheme();
  read(*reader, record);
  // The format scheme stays as written too, for the part written after a
  // change of the theme.
  if (record.GetTheme() != before) record.SetFormatSchemeXml(FormatSchemeXmlOf(xml));
}

// The theme manager part naming the theme part, as the THEME record of a
// BIFF8 stream holds them.
plat::TBytes TXlsxThemeCodec::WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) {
  // An installed writer wins unless it returns an empty package.
  if (const TXlsxThemePackageWriter write = ThemePackageWriter().load()) {
    plat::TBytes package = write(record, relIdPrefixMode);
    if (!package.empty()) return package;
  }
  const plat::TBytes xml = XlsxThemePartXml(&record, kTransitionalDrawingMain);
  if (xml.empty()) return {};
  // Both relationships share one id; each lives in a different relationship part, the package
  // root's and the theme manager's.
  const plat::UString relId = relIdPrefixMode != 0 ? u"rId1" : u"flId1";
  plat::TMemoryStream stream;
  {
    TPackageWriter package(stream);
    // Subtracting one from sizeof leaves out the string's terminating NUL when it is written.
    static constexpr char kManager[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<a:themeManager xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";
    package.CreatePart(kThemeManagerPart, kThemeManagerType)->GetStream().WriteBuffer(kManager, sizeof kManager - 1);
    package.AddRelationship(u"", u"theme/theme/themeManager.xml", relId, kOfficeDocumentRelType);
    package.CreatePart(kThemePackagePart, kThemePartType)->GetStream().WriteBuffer(xml.data(),
                                                                                  static_cast<int64_t>(xml.size()));
    package.AddRelationship(kThemeManagerPart, u"theme1.xml", relId, kThemeRelType);
    package.Close();
  }
  return stream.Bytes();
}

plat::TBytes XlsxThemePartXml(const TThemeRecord* record, plat::UStringView drawingMainNamespace) {
  // Kind 2 is the fallback; among kinds 2..5, the last one whose theme version matches the theme's
  // is used.
  int32_t kind = 2;
  TThemeRef theme = record ? record->GetTheme() : nullptr;
  if (theme)
    for (int32_t k = 2; k <= 5; ++k)
      if (ThemeVersionOfKind(k) == theme->GetThemeVersion()) kind = k;
  // The kept part is returned as it is when its bytes contain the namespace text anywhere.
  if (record && !record->XlsxPart().empty()) {
    const plat::TBytes& kept = record->XlsxPart();
    const std::string drawingMain = plat::ToUtf8(drawingMainNamespace);
    if (std::search(kept.begin(), kept.end(), drawingMain.begin(), drawingMain.end()) != kept.end()) return kept;
  }
  plat::TBytes xml = ThemeXmlOf(StandardThemeXml(kind), theme.get());
  // The format scheme read with the theme in place of the standard one.
  if (record && !record->FormatSchemeXml().empty()) {
    const std::string scheme = plat::ToUtf8(record->FormatSchemeXml());
    std::string text(xml.begin(), xml.end());
    const size_t at = text.find("<a:fmtScheme");
    const size_t end = at == std::string::npos ? at : text.find("</a:fmtScheme>", at);
    // The replacement takes the whole element, from start tag to end tag (14 is the length of the
    // end tag). It happens only when the kept scheme mentions the namespace.
    if (end != std::string::npos && scheme.find(plat::ToUtf8(drawingMainNamespace)) != std::string::npos) {
      text.replace(at, end + 14 - at, scheme);
      xml.assign(text.begin(), text.end());
    }
  }
  return xml;
}

bool XlsxThemeModelIsWhole(const TThemeRecord& record) {
  // False for a record without a theme or theme elements, and for one whose part was kept while no
  // format scheme was captured from it.
  const TThemeRef& theme = record.GetTheme();
  return theme && theme->GetElements() && (record.XlsxPart().empty() || !record.FormatSchemeXml().empty());
}

void SetXlsxThemePackageWriter(TXlsxThemePackageWriter writer) { ThemePackageWriter().store(writer); }

IThemeCodec& XlsxThemeCodec() {
  // Function-local static, made on the first call.
  static TXlsxThemeCodec codec;
  return codec;
}

}  // namespace dzv
