#pragma once
// A package writer over a memory stream with one drawing writer, for tests
// that write drawing parts from a workbook's model and read the package
// with outside tools.

#include <filesystem>
#include <vector>

#include "engine/biff8/Sheet.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "platform/rtl/Stream.h"

namespace dzv::charts_testing {

struct DrawingPackage {
  explicit DrawingPackage(TWorkbook* book, bool strict = false) : Writer(&Stream, strict, true), Drawing(Writer, book) {}
  // The drawing part n opened by hand: its root declares the prefixes "a"
  // and "r", and elements take the prefix "xdr" until EndDrawingPart.
  void StartDrawingPart(int n) {
    Drawing.ClearLinkedIds();
    Writer.CreatePart(u"/xl/drawings/drawing" + plat::IntToStr(n) + u".xml",
                      u"application/vnd.openxmlformats-officedocument.drawing+xml");
    Writer.MainPrefix = u"xdr";
    Writer.WriteStartDocument(u"wsDr", u"xdr", Writer.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
    Writer.WriteAttributePrefixed(u"xmlns", u"a", Writer.Namespaces()[TOfficeNamespace::DrawingMain], u"");
    Writer.WriteAttributePrefixed(u"xmlns", u"r", Writer.Namespaces()[TOfficeNamespace::Relationships], u"");
  }
  void EndDrawingPart() {
    Writer.WriteEndDocument();
    Writer.MainPrefix.clear();
  }
  // Closes the package into the file.
  void SaveTo(const std::filesystem::path& file) {
    Writer.Close();
    testing::WriteFile(file, Stream.Bytes());
  }
  plat::TMemoryStream Stream;
  TOpenXmlWriter Writer;
  TXlsxDrawingWriter Drawing;
};

// The options of a shape container and of every member of a group
// container, in record order.
inline void CollectOptions(TEscherRecord* record, std::vector<TEscherOPTRecord*>& out) {
  if (auto* shape = dynamic_cast<TEscherSpContainerRecord*>(record)) {
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(shape->OPT)) out.push_back(opt);
  } else if (auto* group = dynamic_cast<TEscherSpgrContainerRecord*>(record)) {
    for (int32_t i = 0; i < group->ContainedRecords.Count(); ++i) CollectOptions(group->ContainedRecords[i], out);
  }
}

// Every object of the sheet's drawing with the members of its groups, each
// group before its members.
inline std::vector<TEscherOPTRecord*> SheetOptions(TSheet& sheet) {
  std::vector<TEscherOPTRecord*> out;
  if (!sheet.Drawing) return out;
  const TSheetDrawingObjects objects = TEscherDrawing::Of(sheet.Drawing.get()).Objects();
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    TEscherOPTRecord* opt = objects.GetObjectOPT(i);
    if (opt == nullptr) continue;
    const TMsObj* obj = opt->GetMsObj();
    TEscherSpContainerRecord* own = opt->ShapeContainer();
    if (obj != nullptr && obj->GetObjType() == 0 && own != nullptr && own->Parent != nullptr)
      CollectOptions(own->Parent, out);
    else
      out.push_back(opt);
  }
  return out;
}

}  // namespace dzv::charts_testing
