#pragma once
// The namespaces and relationship types of OOXML packages, in their two
// conformance classes. Readers and writers name them through one of the two
// tables instead of literal strings, so the same code serves transitional and
// strict packages. Both tables are built at start-up and never change.

#include <array>
#include <cstdint>

#include "engine/core/MicroDictionary.h"
#include "engine/core/StrUtils.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Entry numbers of a namespace table.
enum class TOfficeNamespace : int32_t {
  SpreadsheetMain = 0,        // root of workbook, sheet, styles and shared strings parts
  RelOfficeDocument = 1,      // the package's main document
  RelSharedStrings = 2,
  RelStyles = 3,
  RelExternalLinkPath = 4,    // path of an external workbook
  RelImage = 5,
  RelTheme = 6,
  Relationships = 7,          // the r: attributes (r:id, r:embed)
  DrawingMain = 8,
  SpreadsheetDrawing = 9,
  Chart = 10,
  ChartDrawing = 11,          // user shapes of a chart
  RelChartUserShapes = 12,
  RelConnections = 13,
  RelXmlMaps = 14,
  RelQueryTable = 15,
  ExtendedProperties = 16,
  RelExtendedProperties = 17,
  DocPropsVTypes = 18,
  CustomProperties = 19,
  RelCustomProperties = 20,
  RelCustomXml = 21,
  RelCustomXmlProps = 22,
  CustomXmlDataProps = 23,
  CustomXml = 24,
  RelPrinterSettings = 25,
  RelPivotCacheDefinition = 26,
  RelPivotTable = 27,
  SpreadsheetMain2 = 28,      // the text of entry 0 again; the lookup finds this one
  RelTable = 29,
  RelHyperlink = 30,
  RelComments = 31,
  RelDrawing = 32,
  RelWorksheet = 33,
  RelDialogsheet = 34,
  RelChartsheet = 35,
  RelChart = 36,
  RelExternalLink = 37,
  RelOleObject = 38,
  RelThumbnail = 39,
};
inline constexpr int32_t kOfficeNamespaceCount = 40;

class TOpenXmlNamespaces {
 public:
  explicit TOpenXmlNamespaces(bool strict);
  TOpenXmlNamespaces(const TOpenXmlNamespaces&) = delete;
  TOpenXmlNamespaces& operator=(const TOpenXmlNamespaces&) = delete;

  bool Strict() const { return strict_; }
  const plat::UString& operator[](TOfficeNamespace entry) const { return texts_[static_cast<size_t>(entry)]; }
  // The entry a text is; for a text two entries share, the later one.
  bool Find(plat::UStringView text, TOfficeNamespace& entry) const;

 private:
  bool strict_;
  std::array<plat::UString, kOfficeNamespaceCount> texts_;
  TuDictionary<plat::UString, int32_t> numbers_;
};

// The part names and both tables are built by this module at start-up
// (engine/core/EngineModule.h).
class TEngineModule;
extern TEngineModule PackageNamesModule;

// The strict or the transitional table; the same object on every call.
const TOpenXmlNamespaces& GetOpenXmlNamespaces(bool strict);
// The same entry in the other class; empty for a text neither table holds.
plat::UString ToStrictNamespace(plat::UStringView uri);
plat::UString ToTransitionalNamespace(plat::UStringView uri);

// Part names a package writer gives the parts of a workbook.
enum class TDefaultPartName : int32_t {
  Workbook,
  SharedStrings,
  Connections,
  XmlMaps,
  QueryTablePrefix,  // a number and ".xml" follow
  Styles,
  Theme,
  ThemeOfThemePackage,
  VbaProject,
  CoreProperties,
  ExtendedProperties,
  CustomProperties,
  ThemeManager,
};
const TUri& GetDefaultPartName(TDefaultPartName name);

}  // namespace dzv
