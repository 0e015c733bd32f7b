#pragma once
// The parts of a package that the workbook keeps without reading them: the
// custom XML items with their properties, the older custom data parts, the
// ribbon customisation, web extension task panes, every other part of the
// package root, and the parts the VBA project refers to (its signatures).
// They are read after the workbook part and written back under their
// relationship numbers: custom XML items S + E + 6 + i from the workbook
// part (S sheets, E external links), custom data parts after them, the VBA
// project S + E + 5; from the package root the ribbon 5, task panes 5000 + i
// and the other parts 10000 + W + i (W task panes).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/xlsx/XlsxCustomData.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TPartsAndRelationships;
class TWorkbookGlobals;

inline constexpr char16_t kXlsxVbaProjectRelationshipType[] =
    u"http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr char16_t kXlsxUserCustomizationRelationshipType[] =
    u"http://schemas.microsoft.com/office/2006/relationships/ui/userCustomization";
inline constexpr char16_t kXlsxWebExtensionTaskPanesRelationshipType[] =
    u"http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes";
inline constexpr char16_t kXlsxCustomDataPropsRelationshipType[] =
    u"http://schemas.microsoft.com/office/2007/relationships/customDataProps";
inline constexpr char16_t kXlsxCustomDataRelationshipType[] =
    u"http://schemas.microsoft.com/office/2007/relationships/customData";
inline constexpr char16_t kXlsxDigitalSignatureOriginRelationshipType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";

struct TXlsxPackageParts {
  TXlsxPackageParts();
  ~TXlsxPackageParts();
  // A deep copy: own bytes and part trees.
  TXlsxPackageParts(const TXlsxPackageParts& other);
  TXlsxPackageParts& operator=(const TXlsxPackageParts& other);

  TCustomDataStorageList CustomXmlItems;
  TCustomDataStorageList CustomDataProps;
  // The ribbon customisation part; empty when there is none.
  plat::TBytes CustomUIData;
  std::vector<std::unique_ptr<TPartsAndRelationships>> WebExtensionTaskPanes;
  std::vector<std::unique_ptr<TPartsAndRelationships>> KeptPackageParts;
  // The VBA project part as read, with the parts it refers to (the
  // workbook object holds the project; its parts go back only with the
  // same bytes), and its name.
  std::unique_ptr<TPartsAndRelationships> VbaProjectTree;
  plat::UString VbaProjectPartName;

  bool Empty() const;
};

// The globals' kept package parts, made on first use.
TXlsxPackageParts& XlsxPackageParts(TWorkbookGlobals& globals);

// With the workbook part read: replaces the globals' kept package parts by
// those of the package. A part several relationships name is held once.
void ReadXlsxPackageParts(TOpenXmlReader& reader, TWorkbookGlobals& globals);

// Writes the kept package parts; workbookRels is S + E. The VBA project
// (with the parts it referred to when they are the bytes read) only in a
// macro-enabled package, when vbaProject is not null or empty. Kept bodies
// and relationship types follow the package's conformance class; a package
// digital signature is left out (it would not match) and traced
// (kXlsxDroppedPartTrace).
void WriteXlsxPackageParts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, int32_t workbookRels,
                           bool macroEnabled, const plat::TBytes* vbaProject);

// The XML of a kept part with its namespace declarations moved to the
// conformance class (unchanged when none is in the other class).
plat::TBytes XlsxKeptXmlInClass(const plat::TBytes& bytes, bool strict);
plat::UString XlsxKeptXmlTextInClass(const plat::UString& text, bool strict);

}  // namespace dzv
