#pragma once
// Reads a DrawingML geometry (the children of custGeom, prstGeom or of a
// preset definition) into a shape geometry: adjust values, guides with their
// formulas, adjust handles, connection sites, the text rectangle and paths.
// Formulas are parsed here; evaluating them is the geometry's work.

#include <memory>

#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ShapeGeom.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;

// The formula of a guide text such as "*/ w adj 100000": arguments name
// guides that geometry knows (its own and the built-ins) or are integers.
// Too few arguments: ERangeError; an argument that is neither: EConvertError.
// An unknown operator gives a TShapeUndefFormula keeping the whole text.
std::unique_ptr<TShapeFormula> ParseShapeFormula(plat::UStringView text,
                                                 IShapeGeom &geometry);
// A guide-valued attribute: the named guide of geometry, or an unnamed guide
// holding the integer value (EConvertError for any other text).
TShapeGuideRef ShapeArgument(plat::UStringView text, IShapeGeom &geometry);

// The geometry of a "shapeGeom" text (the form of shape descriptions and
// of the drawing writer, whose elements are in the DrawingML namespace):
// its first child "prstGeom" (with "prst" naming the preset) or
// "custGeom". Core error 197 for another root, 198 for another child.
TShapeGeomRef ReadShapeGeomXml(const plat::UString &xml);

class TXlsxShapeReader {
public:
  // The reader is borrowed.
  explicit TXlsxShapeReader(TOpenXmlReader &reader) : reader_(reader) {}
  static std::unique_ptr<TXlsxShapeReader> Create(TOpenXmlReader &reader) {
    return std::make_unique<TXlsxShapeReader>(reader);
  }

  // A new geometry named presetName (or unnamed) from the children of the
  // element the reader stands on; the reader ends past the element.
  void ReadGeometry(const plat::UString &presetName, TShapeGeomRef &geometry);

private:
  void ReadGuides(TShapeGuideList &list, IShapeGeom &geometry);
  void ReadHandles(IShapeGeom &geometry);
  void ReadConnections(IShapeGeom &geometry);
  void ReadTextRect(IShapeGeom &geometry);
  void ReadPaths(IShapeGeom &geometry);
  std::unique_ptr<TShapePath> ReadPath(IShapeGeom &geometry);
  std::vector<TShapePoint> ReadPoints(int32_t pointTag, IShapeGeom &geometry);
  TShapePoint ReadOnePoint(int32_t pointTag, IShapeGeom &geometry);
  TShapeGuideRef OptionalArgument(plat::UStringView attribute,
                                  IShapeGeom &geometry);
  TShapeGuideRef RequiredArgument(plat::UStringView attribute,
                                  IShapeGeom &geometry);

  TOpenXmlReader &reader_;
};

} // namespace dzv
