// The drawing writer's element writers over a memory stream: DrawingML
// colours with their transforms (both package kinds), shape geometries
// read back by the DrawingML shape reader, and the shape descriptions'
// geometry text.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/charts/DrawingWriterTestSupport.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_writer_test {

using Fragment = charts_testing::DrawingFragment;

// Writes one colour into a new fragment and returns only its inner markup, so each call's text
// stands alone. The strict flag picks the package kind, which changes how fractions are spelled:
// alpha 0.5 is val="50000" in the default kind and val="50%" in the strict one.
std::string ColorXml(const TDrawingColor& color, bool strict = false) {
  Fragment f(strict);
  f.Drawing.WriteColor(color);
  return f.Inner();
}

// The colour is taken by value and given a transform list of exactly one entry. The value is in
// the transform's own unit, so the hue cases pass degrees and alpha passes a fraction.
TDrawingColor WithTransform(TDrawingColor color, TColorTransformType type, double value) {
  return color.SetTransform({TColorTransform::Create(type, value)});
}

// Each case pairs a colour and package kind with the exact element text expected. Fractions are
// written in thousandths of a percent, so 0.5 becomes 50000. Angles are written in
// sixty-thousandths of a degree: hue 120 gives 7200000, a hue of 400 wraps to 40 and gives
// 2400000, -10 wraps to 350 and gives 21000000, and HSL hue 360 gives 0. A hue offset of 400 stops
// at one full turn, 21600000. Transforms with no value, such as comp and invGamma, become empty
// elements.
TEST(XlsxDrawingWriterColors, EachKindWritesItsElement) {
  const TDrawingColor black = TDrawingColor::FromRgb(0, 0, 0);
  const struct {
    TDrawingColor Color;
    bool Strict;
    std::string Xml;
  } cases[] = {
      {TDrawingColor::FromRgb(255, 128, 0), false, "<a:srgbClr val=\"FF8000\" />"},
      {TDrawingColor::FromTheme(257), false, "<a:schemeClr val=\"tx1\" />"},
      {TDrawingColor::FromTheme(-1), false, "<a:schemeClr val=\"phClr\" />"},
      {TDrawingColor::FromTheme(4), false, "<a:schemeClr val=\"accent1\" />"},
      {TDrawingColor::FromSystem(30), false, "<a:sysClr val=\"windowText\" lastClr=\"000000\" />"},
      {TDrawingColor::FromSystem(28), false, "<a:sysClr val=\"window\" lastClr=\"FFFFFF\" />"},
      {TDrawingColor::FromPreset(1), false, "<a:prstClr val=\"aliceBlue\" />"},
      {TDrawingColor::FromPreset(25), false, "<a:prstClr val=\"dkBlue\" />"},
      {TDrawingColor::FromPreset(140), false, "<a:prstClr val=\"yellowGreen\" />"},
      {TDrawingColor::FromHsl(THSLColor::Create(120, 0.5, 0.25)), false,
       "<a:hslClr hue=\"7200000\" sat=\"50000\" lum=\"25000\" />"},
      {TDrawingColor::FromScRgb(TScRGBColor::Create(1, 0.5, 0)), false,
       "<a:scrgbClr r=\"100000\" g=\"50000\" b=\"0\" />"},
      {WithTransform(black, TColorTransformType::Alpha, 0.5), false,
       "<a:srgbClr val=\"000000\"><a:alpha val=\"50000\" /></a:srgbClr>"},
      {WithTransform(black, TColorTransformType::Alpha, 0.5), true,
       "<a:srgbClr val=\"000000\"><a:alpha val=\"50%\" /></a:srgbClr>"},
      {WithTransform(black, TColorTransformType::LumMod, 0.75), false,
       "<a:srgbClr val=\"000000\"><a:lumMod val=\"75000\" /></a:srgbClr>"},
      {WithTransform(black, TColorTransformType::Comp, 0), false,
       "<a:srgbClr val=\"000000\"><a:comp /></a:srgbClr>"},
      {WithTransform(black, TColorTransformType::InvGamma, 0), false,
       "<a:srgbClr val=\"000000\"><a:invGamma /></a:srgbClr>"},
      // Hues are angles below one turn: they wrap.
      {WithTransform(black, TColorTransformType::Hue, 400), false,
       "<a:srgbClr val=\"000000\"><a:hue val=\"2400000\" /></a:srgbClr>"},
      {WithTransform(black, TColorTransformType::Hue, -10), false,
       "<a:srgbClr val=\"000000\"><a:hue val=\"21000000\" /></a:srgbClr>"},
      {TDrawingColor::FromHsl(THSLColor::Create(360, 1, 0.5)), false,
       "<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\" />"},
      {WithTransform(black, TColorTransformType::HueOff, 400), false,
       "<a:srgbClr val=\"000000\"><a:hueOff val=\"21600000\" /></a:srgbClr>"},
  };
  // The expected text is streamed into the failure message so that a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(c.Xml, ColorXml(c.Color, c.Strict)) << c.Xml;
}

// A theme id with no scheme name falls back to an RGB element and reports exactly one trace. The
// handler and the enable flag are set through static calls and reset right after the write, so
// only the write's traces are collected and later tests see neither.
TEST(XlsxDrawingWriterColors, AnIdOutsideItsTableIsWrittenAsRgbAndTraced) {
  std::vector<int32_t> codes;
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { codes.push_back(info.ErrorType); });
  DudoZovTrace::SetEnabled(true);
  const std::string xml = ColorXml(TDrawingColor::FromTheme(100));
  DudoZovTrace::SetEnabled(false);
  DudoZovTrace::SetHandler(nullptr);
  // Position 0 means the output begins with an srgbClr element; the hex value itself is not
  // checked.
  EXPECT_EQ(0u, xml.find("<a:srgbClr val=\"")) << xml;
  // Exactly one code is expected, and it must be the drawing writer's own trace code.
  EXPECT_EQ(std::vector<int32_t>{kXlsxDrawingWriterTrace}, codes);
}

// Each lookup returns an empty string for an id its table holds no name for. The scheme and theme
// tables differ: 259 has a scheme name but 257 has no theme name.
TEST(XlsxDrawingWriterColors, NameTables) {
  EXPECT_EQ(u"folHlink", TXlsxDrawingWriter::GetSchemeColorName(11));
  EXPECT_EQ(u"tx2", TXlsxDrawingWriter::GetSchemeColorName(259));
  EXPECT_EQ(u"", TXlsxDrawingWriter::GetSchemeColorName(12));
  EXPECT_EQ(u"", TXlsxDrawingWriter::GetThemeColorName(257));
  EXPECT_EQ(u"accent6", TXlsxDrawingWriter::GetThemeColorName(9));
  EXPECT_EQ(u"3dDkShadow", TXlsxDrawingWriter::GetSystemColorName(1));
  EXPECT_EQ(u"", TXlsxDrawingWriter::GetSystemColorName(31));
  EXPECT_EQ(u"ltGray", TXlsxDrawingWriter::GetPresetColorName(71));
  EXPECT_EQ(u"medBlue", TXlsxDrawingWriter::GetPresetColorName(83));
  EXPECT_EQ(u"", TXlsxDrawingWriter::GetPresetColorName(0));
}

// ---------------------------------------------------------------------------
// Geometry

std::string GeometryXml(const TShapeGeomRef& geometry) {
  // Same pattern as ColorXml, always in the default package kind.
  Fragment f;
  f.Drawing.WriteGeometry(geometry);
  return f.Inner();
}

// The geometry the shape reader makes of a "shapeGeom" text.
TShapeGeomRef ReadBack(const plat::UString& xml) { return ReadShapeGeomXml(xml); }

// A null geometry is not omitted; it is written as a rectangle preset with an empty adjust list.
TEST(XlsxDrawingWriterGeometry, NoGeometryIsARectangle) {
  EXPECT_EQ("<a:prstGeom prst=\"rect\"><a:avLst /></a:prstGeom>", GeometryXml(nullptr));
}

TEST(XlsxDrawingWriterGeometry, ACustomGeometryWithoutGuidesWritesEmptyLists) {
  // A custom geometry with nothing in it still writes all five lists as empty elements, in the
  // order avLst, gdLst, ahLst, cxnLst, pathLst.
  const TShapeGeomRef custom = TShapeGeom::CreateIntf(u"");
  EXPECT_EQ(
      "<a:custGeom><a:avLst /><a:gdLst /><a:ahLst /><a:cxnLst /><a:pathLst /></a:custGeom>", GeometryXml(custom));
  // Only h and fill appear for this path. The true stroke and extrusionOk values are left out, no
  // width is written, and fill comes out as norm although the test never sets it.
  auto path = TShapePath::Create();
  path->Stroke = true;
  path->ExtrusionOk = true;
  path->H = 100;
  custom->GetPathList().Add(std::move(path));
  EXPECT_EQ(
      "<a:custGeom><a:avLst /><a:gdLst /><a:ahLst /><a:cxnLst />"
      "<a:pathLst><a:path h=\"100\" fill=\"norm\" /></a:pathLst></a:custGeom>",
      GeometryXml(custom));
}

// A preset read from text keeps its preset name and both adjust guides in order. On output, empty
// elements are closed with a space before the slash.
TEST(XlsxDrawingWriterGeometry, ARightArrowKeepsItsNameAndAdjusts) {
  const TShapeGeomRef arrow = ReadBack(
      u"<a:shapeGeom xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      u"<a:prstGeom prst=\"rightArrow\"><a:avLst><a:gd name=\"adj1\" fmla=\"val 40000\"/>"
      u"<a:gd name=\"adj2\" fmla=\"val 60000\"/></a:avLst></a:prstGeom></a:shapeGeom>");
  // A null result would be written as the default rectangle and hide the failure, so the test
  // stops here.
  ASSERT_TRUE(arrow);
  EXPECT_EQ(
      "<a:prstGeom prst=\"rightArrow\"><a:avLst><a:gd name=\"adj1\" fmla=\"val 40000\" />"
      "<a:gd name=\"adj2\" fmla=\"val 60000\" /></a:avLst></a:prstGeom>",
      GeometryXml(arrow));
}

// A custom geometry with every kind of element read, written and read
// again is equal to the first reading.
TEST(XlsxDrawingWriterGeometry, ACustomGeometryRoundTrips) {
  // The source uses each guide list, both handle kinds, a connection site, a text rectangle and
  // every path command. It also has one path with non-default attributes and one with fill none.
  const plat::UString source =
      u"<a:shapeGeom xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:custGeom>"
      u"<a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst>"
      u"<a:gdLst><a:gd name=\"x1\" fmla=\"*/ w adj 100000\"/><a:gd name=\"y1\" fmla=\"+- h 0 x1\"/></a:gdLst>"
      u"<a:ahLst><a:ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"50000\"><a:pos x=\"x1\" y=\"t\"/></a:ahXY>"
      u"<a:ahPolar gdRefAng=\"adj\" minAng=\"0\" maxAng=\"21599999\"><a:pos x=\"l\" y=\"y1\"/></a:ahPolar></a:ahLst>"
      u"<a:cxnLst><a:cxn ang=\"0\"><a:pos x=\"r\" y=\"vc\"/></a:cxn></a:cxnLst>"
      u"<a:rect l=\"l\" t=\"t\" r=\"x1\" b=\"b\"/>"
      u"<a:pathLst><a:path w=\"21600\" h=\"21600\" fill=\"darken\" stroke=\"0\" extrusionOk=\"0\">"
      u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"21600\" y=\"0\"/></a:lnTo>"
      u"<a:arcTo wR=\"w\" hR=\"h\" stAng=\"0\" swAng=\"5400000\"/>"
      u"<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo>"
      u"<a:quadBezTo><a:pt x=\"7\" y=\"8\"/><a:pt x=\"9\" y=\"10\"/></a:quadBezTo><a:close/></a:path>"
      u"<a:path fill=\"none\"><a:moveTo><a:pt x=\"l\" y=\"t\"/></a:moveTo></a:path>"
      u"</a:pathLst></a:custGeom></a:shapeGeom>";
  const TShapeGeomRef first = ReadBack(source);
  ASSERT_TRUE(first);
  // ShapeGeomXml gives the text form that ReadShapeGeomXml accepts, so the round trip passes
  // through the same reader twice.
  const plat::UString written = ShapeGeomXml(first);
  const TShapeGeomRef second = ReadBack(written);
  ASSERT_TRUE(second);
  // Equality is checked on the model, not the text, so attribute order or spacing may differ
  // between source and output. The written text goes into the failure message.
  EXPECT_TRUE(first->Equals(second.get())) << plat::ToUtf8(written);
  const std::string text = plat::ToUtf8(written);
  // Non-default path attributes must still be present in the written text, not just compare equal
  // after reading.
  EXPECT_NE(std::string::npos, text.find("<a:path w=\"21600\" h=\"21600\" fill=\"darken\" stroke=\"0\" "
                                         "extrusionOk=\"0\">"))
      << text;
  EXPECT_NE(std::string::npos, text.find("<a:rect l=\"l\" t=\"t\" r=\"x1\" b=\"b\" />")) << text;
}

}  // namespace xlsx_drawing_writer_test
}  // namespace
}  // namespace dzv

namespace dzv {
namespace {
namespace xlsx_drawing_writer_test {

// The shapes of an .xls file described with their geometry: the text is
// what the shape reader reads back as the same geometry.
TEST(XlsxDrawingWriterGeometry, ShapeDescriptionsCarryTheirGeometryAsText) {
  // Objects are numbered from 1 up to GetObjectCount inclusive.
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(biff8test::DataPath("drawingrecords", "shapes.xls").string()));
  std::vector<std::string> names;
  for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
    std::shared_ptr<TShapeProperties> shape;
    // An empty name and true are passed for each object; the result must be non-null and carry
    // geometry text.
    book.GetObjectProperties(i, u"", shape, true);
    ASSERT_TRUE(shape);
    ASSERT_FALSE(shape->ShapeGeomXml.empty()) << i;
    // The stored text must read back, and writing the result again must give the very same string,
    // so the description already holds the writer's own form.
    const TShapeGeomRef read = ReadShapeGeomXml(shape->ShapeGeomXml);
    ASSERT_TRUE(read);
    // Written again, the text is the same.
    EXPECT_EQ(shape->ShapeGeomXml, ShapeGeomXml(read));
    // Names are gathered so the checks below only need the two preset names somewhere among the
    // objects, not at fixed positions.
    names.push_back(plat::ToUtf8(read->GetName()));
  }
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "rightArrow")) << ::testing::PrintToString(names);
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "star5"));
}

// The part name embeds the given number unchanged.
TEST(XlsxDrawingWriter, ChartDrawingPartNames) {
  EXPECT_EQ(u"/xl/drawings/chartdrawing7.xml", GetChartDrawingPartName(7));
}

// Which objects a drawing part holds, by object type, sheet type and
// package kind.
TEST(XlsxDrawingWriter, WhichObjectsADrawingPartHolds) {
  // The same id variable is handed to every factory, and the null arguments and false flags stay
  // fixed across the objects.
  int32_t id = 0;
  const auto checkBox = TMsObj::CreateCheckBox(id, nullptr);
  const auto group = TMsObj::CreateGroup(id, nullptr, false);
  const auto comment = TMsObj::CreateComment(id, nullptr, false);
  const auto filterButton = TMsObj::CreateAutoFilter(id);
  const auto picture = TMsObj::CreateImage(id, nullptr);
  // Each row states whether IsDrawingObjectWritten accepts the object for a sheet type and package
  // kind. A null object is never accepted. A check box is accepted on sheet types 0 and 1 but not
  // 2, a group on type 3, and a comment only in the strict kind. Neither the filter button nor a
  // picture whose options hold no picture is accepted.
  const struct {
    const TMsObj* Obj;
    int32_t SheetType;
    bool Strict;
    bool Written;
  } cases[] = {
      {nullptr, 0, false, false},
      {checkBox.get(), 0, false, true},  {checkBox.get(), 1, false, true},  {checkBox.get(), 2, false, false},
      {group.get(), 3, false, true},     {comment.get(), 0, false, false}, {comment.get(), 0, true, true},
      {filterButton.get(), 0, false, false},
      // A picture without a picture in its options is none.
      {picture.get(), 0, false, false},
  };
  // The failure message prints the object type, or -1 for the null row, followed by the sheet type
  // and package kind.
  for (const auto& c : cases)
    EXPECT_EQ(c.Written, TXlsxDrawingWriter::IsDrawingObjectWritten(c.SheetType, c.Obj, nullptr, c.Strict))
        << (c.Obj ? c.Obj->GetObjType() : -1) << " " << c.SheetType << " " << c.Strict;
  // These checks pin the type numbers that the failure message above prints, so a failing row can
  // be matched to its object.
  EXPECT_EQ(11, checkBox->GetObjType());
  EXPECT_EQ(25, comment->GetObjType());
  EXPECT_EQ(20, filterButton->GetObjType());
}

}  // namespace xlsx_drawing_writer_test
}  // namespace
}  // namespace dzv
