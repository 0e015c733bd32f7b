/*
 * Parses DrawingML shape geometry into an IShapeGeom. ReadGeometry points the XML reader at the
 * DrawingML namespace and sends each child list to a private reader: adjust values, guides,
 * handles, connection sites, the text rectangle and paths. All of these share one borrowed
 * TOpenXmlReader. ParseShapeFormula splits guide formulas into words and builds them, and every
 * guide-valued attribute goes through ShapeArgument, which prefers a guide the geometry already
 * knows over an integer. ReadShapeGeomXml wraps this for a standalone "shapeGeom" text: it checks
 * the root and first child, then hands the reader to ReadGeometry.
 */
#include "engine/drawingrecords/XlsxShapeReader.h"

#include <array>
#include <vector>

#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/NumberText.h"
#include "engine/drawingrecords/ShapeGeomTags.h"
#include "engine/containers/XmlChildren.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// An operator word and how many arguments ParseShapeFormula reads after it.
struct TOperatorWord {
  const char16_t *Name;
  int32_t Arity;
};

// In the order of TShapeOperator.
constexpr std::array<TOperatorWord, 16> kOperatorWords = {{
    {u"*/", 3},
    {u"+-", 3},
    {u"+/", 3},
    {u"?:", 3},
    {u"abs", 1},
    {u"at2", 2},
    {u"cat2", 3},
    {u"cos", 2},
    {u"max", 2},
    {u"min", 2},
    {u"mod", 3},
    {u"pin", 3},
    {u"sat2", 3},
    {u"sin", 2},
    {u"sqrt", 1},
    {u"tan", 2},
}};

// The operator of a word by its switch code; -1 for none. Every operator has
// at most four characters, where the code is exact, so longer words are none.
int32_t OperatorIndex(plat::UStringView word) {
  static const std::array<uint32_t, kOperatorWords.size()> codes = [] {
    std::array<uint32_t, kOperatorWords.size()> c{};
    for (size_t i = 0; i < kOperatorWords.size(); ++i)
      c[i] = StrSwitchCode(kOperatorWords[i].Name);
    return c;
  }();
  // Past four characters the code is not exact, so longer words are refused before hashing rather
  // than compared.
  if (word.size() > 4)
    return -1;
  const uint32_t code = StrSwitchCode(word);
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code)
      return static_cast<int32_t>(i);
  return -1;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::vector<plat::UStringView> SplitAtBlanks(plat::UStringView text) {
  std::vector<plat::UStringView> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    // Needed when the text ends in blanks; without it an empty view would be pushed.
    if (i > start)
      parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

// Strips blanks from both ends without copying; the result still views the caller's storage.
plat::UStringView Trimmed(plat::UStringView text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Core error 0; ReadOnePoint raises it when the count of point children is wrong.
[[noreturn]] void RaiseInternal() { DzvRaiseCoreError(0); }

// Any text other than the five listed names gives Norm.
TShapePathFill PathFillFromName(plat::UStringView name) {
  if (name == u"none")
    return TShapePathFill::None;
  if (name == u"lighten")
    return TShapePathFill::Lighten;
  if (name == u"lightenLess")
    return TShapePathFill::LightenLess;
  if (name == u"darken")
    return TShapePathFill::Darken;
  if (name == u"darkenLess")
    return TShapePathFill::DarkenLess;
  return TShapePathFill::Norm;
}

} // namespace

// The lookup comes first, so a name the geometry resolves always wins. Only on a failed lookup is
// the text converted: "21600" becomes an unnamed guide holding 21600.
TShapeGuideRef ShapeArgument(plat::UStringView text, IShapeGeom &geometry) {
  TShapeGuideRef guide;
  if (geometry.FindGuide(plat::UString(text), true, guide))
    return guide;
  return TShapeGuide::Create(plat::UString(),
                             TShapeVal::Create(StringToInt(text)));
}

std::unique_ptr<TShapeFormula> ParseShapeFormula(plat::UStringView text,
                                                 IShapeGeom &geometry) {
  const plat::UStringView trimmed = Trimmed(text);
  const std::vector<plat::UStringView> parts = SplitAtBlanks(trimmed);
  // Empty or blank text has no operator word, so it becomes an undefined formula that keeps the
  // trimmed text.
  if (parts.empty())
    return TShapeUndefFormula::Create(plat::UString(trimmed));
  // Index 0 is the operator, so argument n is parts[n]. Asking past the end throws with the
  // trimmed formula in the message; "pin 0 adj" needs parts[3] and throws.
  const auto argument = [&](size_t index) -> plat::UStringView {
    if (index >= parts.size())
      throw plat::ERangeError(u"Formula \"" + plat::UString(trimmed) +
                              u"\" lacks arguments");
    return parts[index];
  };
  // "val" takes one argument. If it names a guide that has a formula, the result is that formula
  // bound to this geometry, not a reference to the guide; otherwise the word is read as an
  // integer.
  if (parts[0] == u"val") {
    const plat::UStringView arg = argument(1);
    TShapeGuideRef named;
    if (geometry.FindGuide(plat::UString(arg), true, named) &&
        named->GetFormula())
      return named->GetFormula()->BindTo(geometry);
    return TShapeVal::Create(StringToInt(arg));
  }
  // An unknown word gives an undefined formula rather than an error, so the guide still keeps its
  // text.
  const int32_t op = OperatorIndex(parts[0]);
  if (op < 0)
    return TShapeUndefFormula::Create(plat::UString(trimmed));
  std::unique_ptr<TShapeArgFormula> formula =
      CreateShapeOperatorFormula(kOperatorWords[static_cast<size_t>(op)].Name);
  for (int32_t i = 0; i < kOperatorWords[static_cast<size_t>(op)].Arity; ++i)
    formula->SetArg(
        i, ShapeArgument(argument(static_cast<size_t>(i) + 1), geometry));
  return formula;
}

// ---- TXlsxShapeReader ----

void TXlsxShapeReader::ReadGeometry(const plat::UString &presetName,
                                    TShapeGeomRef &geometry) {
  // The new geometry is stored in the caller's reference before any child is read; geom refers to
  // it throughout.
  geometry = TShapeGeom::CreateIntf(presetName);
  IShapeGeom &geom = *geometry;
  const plat::UString savedNamespace = reader_.GetMainNamespace();
  // Child tag names are looked up in the DrawingML main namespace. The caller's namespace is saved
  // first so it can be put back.
  reader_.SetMainNamespace(reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  try {
    // Children are handled in document order. Unknown ones are skipped whole so the reader stays
    // on element boundaries.
    ReadChildren(reader_, [&] {
      switch (LookupGeomChild(reader_.GetTagName())) {
      case xmltag::avLst:
        ReadGuides(geom.GetAvList(), geom);
        break;
      case xmltag::gdLst:
        ReadGuides(geom.GetGdList(), geom);
        break;
      case xmltag::ahLst:
        ReadHandles(geom);
        break;
      case xmltag::cxnLst:
        ReadConnections(geom);
        break;
      case xmltag::rect:
        ReadTextRect(geom);
        break;
      case xmltag::pathLst:
        ReadPaths(geom);
        break;
      default:
        reader_.SkipTag();
        break;
      }
    });
  } catch (...) {
    // The caller's namespace is restored on an exception too, so the shared reader is never left
    // in the drawing namespace.
    reader_.SetMainNamespace(savedNamespace);
    throw;
  }
  reader_.SetMainNamespace(savedNamespace);
}

// Serves both adjust values and guides. Each gd child adds a guide named by "name" whose "fmla" is
// parsed against geometry, and it is added to the list before the next gd is parsed.
void TXlsxShapeReader::ReadGuides(TShapeGuideList &list, IShapeGeom &geometry) {
  ReadChildren(reader_, [&] {
    if (LookupGeomGuide(reader_.GetTagName()) == xmltag::gd) {
      const plat::UString name = reader_.GetAttribute(u"name");
      list.Add(TShapeGuide::Create(
          name, ParseShapeFormula(reader_.GetAttribute(u"fmla"), geometry)));
    }
    // Runs for every child: a gd is skipped after its attributes are read, and any other child is
    // skipped unread.
    reader_.SkipTag();
  });
}

TShapeGuideRef TXlsxShapeReader::OptionalArgument(plat::UStringView attribute,
                                                  IShapeGeom &geometry) {
  // A missing attribute gives null, leaving that handle or site value unset.
  if (!reader_.HasAttribute(attribute))
    return nullptr;
  return ShapeArgument(reader_.GetAttribute(attribute), geometry);
}

TShapeGuideRef TXlsxShapeReader::RequiredArgument(plat::UStringView attribute,
                                                  IShapeGeom &geometry) {
  // There is no presence check here; the attribute text goes straight to ShapeArgument.
  return ShapeArgument(reader_.GetAttribute(attribute), geometry);
}

void TXlsxShapeReader::ReadHandles(IShapeGeom &geometry) {
  ReadChildren(reader_, [&] {
    switch (LookupGeomHandle(reader_.GetTagName())) {
    case xmltag::ahXY: {
      // All attributes are read before ReadOnePoint, because that call moves the reader through
      // and past this element's children; for the same reason no SkipTag follows.
      auto handle = TShapeAdjustHandleXY::Create();
      handle->GdRefX = OptionalArgument(u"gdRefX", geometry);
      handle->MinX = OptionalArgument(u"minX", geometry);
      handle->MaxX = OptionalArgument(u"maxX", geometry);
      handle->GdRefY = OptionalArgument(u"gdRefY", geometry);
      handle->MinY = OptionalArgument(u"minY", geometry);
      handle->MaxY = OptionalArgument(u"maxY", geometry);
      handle->Pos = ReadOnePoint(xmltag::pos, geometry);
      geometry.GetAhList().Add(std::move(handle));
      return;
    }
    case xmltag::ahPolar: {
      auto handle = TShapeAdjustHandlePolar::Create();
      handle->GdRefR = OptionalArgument(u"gdRefR", geometry);
      handle->MinR = OptionalArgument(u"minR", geometry);
      handle->MaxR = OptionalArgument(u"maxR", geometry);
      handle->GdRefAng = OptionalArgument(u"gdRefAng", geometry);
      handle->MinAng = OptionalArgument(u"minAng", geometry);
      handle->MaxAng = OptionalArgument(u"maxAng", geometry);
      handle->Pos = ReadOnePoint(xmltag::pos, geometry);
      geometry.GetAhList().Add(std::move(handle));
      return;
    }
    default:
      reader_.SkipTag();
      return;
    }
  });
}

void TXlsxShapeReader::ReadConnections(IShapeGeom &geometry) {
  ReadChildren(reader_, [&] {
    if (LookupGeomConnection(reader_.GetTagName()) != xmltag::cxn) {
      reader_.SkipTag();
      return;
    }
    auto site = TShapeConnection::Create();
    // ang must be read while the reader still stands on cxn; ReadOnePoint then consumes the
    // element through its pos child.
    site->Ang = OptionalArgument(u"ang", geometry);
    site->Pos = ReadOnePoint(xmltag::pos, geometry);
    geometry.GetCxnList().Add(std::move(site));
  });
}

void TXlsxShapeReader::ReadTextRect(IShapeGeom &geometry) {
  // rect has only attributes, so all four edges are read as required arguments and then the tag is
  // skipped.
  auto rect = TShapeTextRect::Create();
  rect->L = RequiredArgument(u"l", geometry);
  rect->R = RequiredArgument(u"r", geometry);
  rect->T = RequiredArgument(u"t", geometry);
  rect->B = RequiredArgument(u"b", geometry);
  geometry.SetTextRect(std::move(rect));
  reader_.SkipTag();
}

void TXlsxShapeReader::ReadPaths(IShapeGeom &geometry) {
  ReadChildren(reader_, [&] {
    if (LookupGeomPath(reader_.GetTagName()) != xmltag::path) {
      reader_.SkipTag();
      return;
    }
    // One TShapePath is added per path child, in document order.
    geometry.GetPathList().Add(ReadPath(geometry));
  });
}

std::unique_ptr<TShapePath> TXlsxShapeReader::ReadPath(IShapeGeom &geometry) {
  auto path = TShapePath::Create();
  // An empty path element is skipped without reading its attributes and returned as
  // TShapePath::Create made it.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return path;
  }
  // Defaults when an attribute is missing: w and h are 0, stroke and extrusionOk are true.
  path->W = reader_.GetAttributeAsInt(u"w", 0);
  path->H = reader_.GetAttributeAsInt(u"h", 0);
  path->Fill = PathFillFromName(reader_.GetAttribute(u"fill"));
  path->Stroke = reader_.GetAttributeAsBool(u"stroke", true);
  path->ExtrusionOk = reader_.GetAttributeAsBool(u"extrusionOk", true);
  ReadChildren(reader_, [&] {
    switch (LookupGeomPathCommand(reader_.GetTagName())) {
    // moveTo and lnTo need exactly one pt; ReadOnePoint consumes the element, so no SkipTag
    // follows.
    case xmltag::moveTo:
      path->Actions.Add(
          TShapeActionMoveTo::Create(ReadOnePoint(xmltag::pt, geometry)));
      return;
    case xmltag::lnTo:
      path->Actions.Add(
          TShapeActionLineTo::Create(ReadOnePoint(xmltag::pt, geometry)));
      return;
    case xmltag::arcTo: {
      // arcTo carries its four values as attributes, so it is skipped once they are read.
      auto arc = TShapeActionArcTo::Create();
      arc->WR = RequiredArgument(u"wR", geometry);
      arc->HR = RequiredArgument(u"hR", geometry);
      arc->StAng = RequiredArgument(u"stAng", geometry);
      arc->SwAng = RequiredArgument(u"swAng", geometry);
      path->Actions.Add(std::move(arc));
      reader_.SkipTag();
      return;
    }
    case xmltag::close:
      path->Actions.Add(TShapeActionClose::Create());
      reader_.SkipTag();
      return;
    // Bezier commands keep every pt child in order; the point count is not checked here.
    case xmltag::quadBezTo:
      path->Actions.Add(
          TShapeActionQuadBezierTo::Create(ReadPoints(xmltag::pt, geometry)));
      return;
    case xmltag::cubicBezTo:
      path->Actions.Add(
          TShapeActionCubicBezierTo::Create(ReadPoints(xmltag::pt, geometry)));
      return;
    default:
      reader_.SkipTag();
      return;
    }
  });
  return path;
}

std::vector<TShapePoint> TXlsxShapeReader::ReadPoints(int32_t pointTag,
                                                      IShapeGeom &geometry) {
  std::vector<TShapePoint> points;
  // Walks the children of the current element and consumes it. Only children whose tag is pointTag
  // become points, each with required x and y.
  ReadChildren(reader_, [&] {
    if (LookupGeomPoint(reader_.GetTagName()) == pointTag)
      points.push_back(TShapePoint::Create(RequiredArgument(u"x", geometry),
                                           RequiredArgument(u"y", geometry)));
    reader_.SkipTag();
  });
  return points;
}

TShapePoint TXlsxShapeReader::ReadOnePoint(int32_t pointTag,
                                           IShapeGeom &geometry) {
  std::vector<TShapePoint> points = ReadPoints(pointTag, geometry);
  // Zero matching children and several matching children both raise, e.g. an ahXY with two pos
  // children.
  if (points.size() != 1)
    RaiseInternal();
  return std::move(points.front());
}

// The geometry of the workbook API's geometry text: a "shapeGeom" element
// holding a "prstGeom" (its "prst" names the preset) or a "custGeom".
TShapeGeomRef ReadShapeGeomXml(const plat::UString& xml) {
  // The text is re-encoded as UTF-8 bytes in a memory stream, which is read from its start.
  const std::string utf8 = plat::ToUtf8(xml);
  plat::TMemoryStream text(plat::TBytes(utf8.begin(), utf8.end()));
  text.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(text, false);
  // The root name is first taken as the reader gives it with no main namespace set.
  reader->SetMainNamespace(u"");
  plat::UString root = reader->NextTag() ? plat::UString(reader->GetTagName()) : plat::UString();
  // The drawing writer's form has its elements in the DrawingML namespace.
  for (const bool strict : {false, true}) {
    const plat::UString& drawingMain = GetOpenXmlNamespaces(strict)[TOfficeNamespace::DrawingMain];
    if (root == drawingMain + u":shapeGeom") {
      reader->SetMainNamespace(drawingMain);
      root = u"shapeGeom";
    }
  }
  if (root != u"shapeGeom") DzvRaiseCoreError(197, {root});
  // A self-closing root has no child, so first stays empty and error 198 follows.
  const plat::UString first =
      !reader->IsEmptyTag() && reader->NextTag() ? plat::UString(reader->GetTagName()) : plat::UString();
  if (first != u"prstGeom" && first != u"custGeom") DzvRaiseCoreError(198, {first});
  // Only prstGeom names a preset. For custGeom the name is empty and the geometry comes wholly
  // from its children.
  const plat::UString preset = first == u"prstGeom" ? reader->GetAttribute(u"prst") : plat::UString();
  TShapeGeomRef geometry;
  // The reader stands on the prstGeom or custGeom element, whose children ReadGeometry reads.
  TXlsxShapeReader(*reader).ReadGeometry(preset, geometry);
  return geometry;
}

} // namespace dzv
