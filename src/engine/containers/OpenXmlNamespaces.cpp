/*
 * Builds, for each conformance class, the table of namespace and relationship-type texts from a
 * small set of base URIs, plus a dictionary from text back to entry number. Both tables and the
 * default part names sit in one object that an engine module creates at start and releases at
 * stop. Callers reach that object only through GetOpenXmlNamespaces and GetDefaultPartName.
 * Translating a namespace between classes finds its entry in one table and reads the same entry
 * from the other.
 */
#include "engine/containers/OpenXmlNamespaces.h"

#include <memory>

#include "engine/core/EngineModule.h"

namespace dzv {

namespace {

// The base URIs one conformance class builds its texts from; ExtendedWord and CustomWord are last
// words appended to a base, not bases themselves.
struct TBases {
  const char16_t* Spreadsheet;
  const char16_t* OfficeDocument;
  const char16_t* Package;
  const char16_t* Drawing;
  const char16_t* ExtendedWord;
  const char16_t* CustomWord;
};

constexpr TBases kTransitional{
    u"http://schemas.openxmlformats.org/spreadsheetml/2006/",
    u"http://schemas.openxmlformats.org/officeDocument/2006/",
    u"http://schemas.openxmlformats.org/package/2006/",
    u"http://schemas.openxmlformats.org/drawingml/2006/",
    u"extended-properties",
    u"custom-properties",
};

// In the strict class the package base is the office-document base.
constexpr TBases kStrict{
    u"http://purl.oclc.org/ooxml/spreadsheetml/",
    u"http://purl.oclc.org/ooxml/officeDocument/",
    u"http://purl.oclc.org/ooxml/officeDocument/",
    u"http://purl.oclc.org/ooxml/drawingml/",
    u"extendedProperties",
    u"customProperties",
};

plat::UString Join(const char16_t* base, plat::UStringView tail) {
  plat::UString text(base);
  text += tail;
  return text;
}

}  // namespace

TOpenXmlNamespaces::TOpenXmlNamespaces(bool strict) : strict_(strict) {
  const TBases& b = strict ? kStrict : kTransitional;
  const plat::UString rel = Join(b.OfficeDocument, u"relationships/");
  auto R = [&](plat::UStringView tail) { return rel + plat::UString(tail); };
  const plat::UString spreadsheetMain = Join(b.Spreadsheet, u"main");
  // The texts must follow the order of TOfficeNamespace, because operator[] indexes texts_ by the
  // enum value and Find returns the loop index as the entry.
  const plat::UString texts[kOfficeNamespaceCount] = {
      spreadsheetMain,
      R(u"officeDocument"),
      R(u"sharedStrings"),
      R(u"styles"),
      R(u"externalLinkPath"),
      R(u"image"),
      R(u"theme"),
      Join(b.OfficeDocument, u"relationships"),
      Join(b.Drawing, u"main"),
      Join(b.Drawing, u"spreadsheetDrawing"),
      Join(b.Drawing, u"chart"),
      Join(b.Drawing, u"chartDrawing"),
      R(u"chartUserShapes"),
      R(u"connections"),
      R(u"xmlMaps"),
      R(u"queryTable"),
      Join(b.OfficeDocument, b.ExtendedWord),
      R(b.ExtendedWord),
      Join(b.OfficeDocument, u"docPropsVTypes"),
      Join(b.OfficeDocument, b.CustomWord),
      R(b.CustomWord),
      R(u"customXml"),
      R(u"customXmlProps"),
      Join(b.OfficeDocument, u"customXmlDataProps"),
      Join(b.OfficeDocument, u"customXml"),
      R(u"printerSettings"),
      R(u"pivotCacheDefinition"),
      R(u"pivotTable"),
      spreadsheetMain,
      R(u"table"),
      R(u"hyperlink"),
      R(u"comments"),
      R(u"drawing"),
      R(u"worksheet"),
      R(u"dialogsheet"),
      R(u"chartsheet"),
      R(u"chart"),
      R(u"externalLink"),
      R(u"oleObject"),
      Join(b.Package, u"relationships/metadata/thumbnail"),
  };
  // Inserting in entry order lets entry 28 be stored after entry 0 for their shared
  // spreadsheetMain text, which is how Find comes to report the later entry.
  for (int32_t i = 0; i < kOfficeNamespaceCount; ++i) {
    texts_[static_cast<size_t>(i)] = texts[i];
    numbers_.SetItem(texts[i], i);
  }
}

// On a miss, entry is left untouched and the result is false.
bool TOpenXmlNamespaces::Find(plat::UStringView text, TOfficeNamespace& entry) const {
  const int32_t* number = numbers_.Find(plat::UString(text));
  if (!number) return false;
  entry = static_cast<TOfficeNamespace>(*number);
  return true;
}

namespace {

// The part names, then the strict and the transitional table.
struct TPackageNames {
  // The order must match TDefaultPartName, since GetDefaultPartName indexes this array by the enum
  // value and at() throws for an index outside it.
  std::array<TUri, 13> PartNames = {
      UriCreate(u"/xl/workbook.xml", UriKindRelative),
      UriCreate(u"/xl/sharedStrings.xml", UriKindRelative),
      UriCreate(u"/xl/connections.xml", UriKindRelative),
      UriCreate(u"/xl/xmlMaps.xml", UriKindRelative),
      UriCreate(u"/xl/queryTables/queryTable", UriKindRelative),
      UriCreate(u"/xl/styles.xml", UriKindRelative),
      UriCreate(u"/xl/theme/theme1.xml", UriKindRelative),
      UriCreate(u"/theme/theme/theme1.xml", UriKindRelative),
      UriCreate(u"/xl/vbaProject.bin", UriKindRelative),
      UriCreate(u"/docProps/core.xml", UriKindRelative),
      UriCreate(u"/docProps/app.xml", UriKindRelative),
      UriCreate(u"/docProps/custom.xml", UriKindRelative),
      UriCreate(u"/theme/theme/themeManager.xml", UriKindRelative),
  };
  TOpenXmlNamespaces Strict{true};
  TOpenXmlNamespaces Transitional{false};
};
// Null outside the module's lifetime; it is filled by the start function and released by the stop
// function below.
std::unique_ptr<TPackageNames> packageNames;

const TPackageNames& PackageNames() { return StartedObject(packageNames, PackageNamesModule); }

}  // namespace

TEngineModule PackageNamesModule{"package parts and namespaces",
                                 [] { packageNames = std::make_unique<TPackageNames>(); },
                                 [] { packageNames.reset(); }};

const TOpenXmlNamespaces& GetOpenXmlNamespaces(bool strict) {
  return strict ? PackageNames().Strict : PackageNames().Transitional;
}

namespace {

// Looks the text up in the table of the other class and returns the same entry from the target
// class. For example, the transitional styles relationship maps to the strict
// ".../officeDocument/relationships/styles". A text found in neither table gives an empty string.
plat::UString Translate(plat::UStringView uri, bool toStrict) {
  TOfficeNamespace entry;
  if (!GetOpenXmlNamespaces(!toStrict).Find(uri, entry)) return plat::UString();
  return GetOpenXmlNamespaces(toStrict)[entry];
}

}  // namespace

plat::UString ToStrictNamespace(plat::UStringView uri) { return Translate(uri, true); }
plat::UString ToTransitionalNamespace(plat::UStringView uri) { return Translate(uri, false); }

const TUri& GetDefaultPartName(TDefaultPartName name) {
  return PackageNames().PartNames.at(static_cast<size_t>(name));
}

}  // namespace dzv
