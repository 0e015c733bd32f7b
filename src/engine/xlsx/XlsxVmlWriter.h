#pragma once
// The legacy VML drawing parts an .xlsx sheet is written with: one that
// holds the boxes of its comments and the objects of its drawing that
// live in VML (form controls, and the pictures of ActiveX controls,
// embedded objects and pictures linked to cells), each with its client
// data; and one that holds the pictures of its page header and footer.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class IWorkbookApi;
class TEscherOPTRecord;
class TMsObj;
class TOpenXmlWriter;
class TSheet;

// A drawing object written to the VML drawing, with the number its VML
// shape (and its controls or oleObjects entry) is written with.
struct TXlsxLegacyObject {
  TEscherOPTRecord* Opt = nullptr;
  TMsObj* Obj = nullptr;
  // 1-based rows and columns; null without one.
  TClientAnchor Anchor = TClientAnchor::Null();
  int64_t ShapeId = 0;
};

// What the VML and control writers need of the package writer.
struct TXlsxVmlWriteContext {
  TOpenXmlWriter* Writer = nullptr;
  IWorkbookApi* Workbook = nullptr;
  IColorWorkbook* Colors = nullptr;
  // The screen scaling percent anchors of objects other than notes are
  // written at, and the size factors of the sheet's row and column sizes.
  int32_t ScreenScaling = 100;
  double RowColSizeFactor1 = 1;
  double RowColSizeFactor2 = 1;
  // The media part of a stored picture (of the header store with header),
  // by its 1-based position in its store; empty when the package writer
  // does not write stored pictures (the picture then gets a part of its
  // own).
  std::function<plat::UString(bool header, int32_t position, plat::UStringView contentType)> StoredPicturePart;
  // The next free number of the package's media part names.
  std::function<int32_t()> NextMediaNumber;
};

// A text as UTF-8 with &, <, > and " escaped for XML.
std::string XmlEscapedUtf8(plat::UStringView text);
// A formula text of a drawing object without its leading "=".
plat::UString XlsxObjectFormulaText(plat::UStringView text);

// The object type's "ObjectType" text; null for types VML does not hold.
const char* VmlObjectTypeName(int32_t objectType);

// The sheet's drawing objects that go to VML, in drawing order with groups
// entered: buttons, check boxes, option buttons, labels, spinners, scroll
// bars, list boxes, group boxes, drop-downs that are no sheet drop-downs,
// and pictures that are ActiveX controls, embedded objects or pictures
// linked to cells. Only objects with an anchor.
std::vector<TXlsxLegacyObject> XlsxLegacyObjects(TSheet& sheet);
// Gives each object its VML number: the one it was read with, else its
// drawing shape id, while usedShapeIds does not hold it; else the next
// number above every number used. The numbers go into usedShapeIds.
void NumberXlsxLegacyObjects(std::vector<TXlsxLegacyObject>& objects, std::set<int64_t>& usedShapeIds);

// Whether the sheet writes a VML drawing part: it has comments or objects
// that go to VML; never in a strict package.
bool XlsxSheetWritesVml(const TSheet& sheet, bool strict, size_t objectCount);

// Writes the sheet's VML drawing part as "/xl/drawings/vmlDrawing" N ".vml"
// (N counted by vmlCounter over the package) with a relationship relNumber
// from sheetPart: the comment boxes, then the objects. usedShapeIds holds
// the shape numbers the package's VML parts took so far: a comment box
// keeps the number it was read with while it is free.
void WriteXlsxVmlDrawing(const TXlsxVmlWriteContext& context, TSheet& sheet,
                         const std::vector<TXlsxLegacyObject>& objects, plat::UStringView sheetPart,
                         int32_t relNumber, int32_t& vmlCounter, std::set<int64_t>& usedShapeIds);

// Whether the sheet writes a header and footer VML part: it has header or
// footer pictures; never in a strict package.
bool XlsxSheetWritesHeaderVml(const TSheet& sheet, bool strict);
// Writes it, numbered and related as WriteXlsxVmlDrawing does. A picture
// of an unknown type raises xls message 4.
void WriteXlsxHeaderFooterVml(const TXlsxVmlWriteContext& context, TSheet& sheet, plat::UStringView sheetPart,
                              int32_t relNumber, int32_t& vmlCounter);

// The media part of the picture of a drawing shape (header: of a header
// picture), written once per package for a stored picture; empty without a
// picture of a known type.
plat::UString XlsxShapePicturePart(const TXlsxVmlWriteContext& context, const TEscherOPTRecord& opt, bool header);

}  // namespace dzv
