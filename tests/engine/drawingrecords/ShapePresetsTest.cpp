// Preset shapes: the embedded definitions against Python's own XML parser,
// the shape type names both ways, the adjust conversions, and the geometry
// reader's formulas, handles and paths.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/DzvMessages.h"
#include "engine/drawingrecords/Compressor.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "engine/xlsx/XlsxTestSupport.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace shape_presets_test {

using testing::FragmentReader;
using testing::U8;

// This is the definitions file compiled into the presets. The Python check reads the same file.
constexpr char kPresetFile[] = DVX_SOURCE_DIR
    "/src/engine/drawingrecords/presets/presetShapeDefinitions.xml";

// The script is put between single quotes on a shell command line, so it can only use double
// quotes. If popen fails the result is empty, and the test then fails on its count of lines seen.
std::string RunPython(const std::string &script) {
  const std::string command = DVX_TEST_PYTHON " -c '" + script + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Returns the total number of drawing commands over every path of the geometry.
int32_t ActionCount(IShapeGeom &geometry) {
  int32_t n = 0;
  for (int32_t i = 0; i < geometry.GetPathList().Count(); ++i)
    n += geometry.GetPathList().GetItem(i)->Actions.Count();
  return n;
}

// The Python script prints one line per preset. Each line holds the tag, the number of children of
// avLst, gdLst, ahLst, cxnLst and pathLst, the total commands over all paths, and whether a rect
// element exists. Each line is compared with the parsed table.
TEST(ShapePresets, ShapeListMatchesWhatPythonReadsOfTheDefinitions) {
  // name: adjust values, guides, handles, sites, paths, commands, text
  // rectangle.
  const std::string script =
      std::string("import xml.etree.ElementTree as E\n") + "r=E.parse(\"" +
      kPresetFile + "\").getroot()\n" +
      "A=\"{http://schemas.openxmlformats.org/drawingml/2006/main}\"\n"
      "def n(c,t):\n"
      " e=c.find(A+t)\n"
      " return 0 if e is None else len(list(e))\n"
      "for c in r:\n"
      " p=c.find(A+\"pathLst\")\n"
      " cmds=0 if p is None else sum(len(list(x)) for x in p)\n"
      " print(c.tag,n(c,\"avLst\"),n(c,\"gdLst\"),n(c,\"ahLst\"),n(c,"
      "\"cxnLst\"),"
      "n(c,\"pathLst\"),cmds,int(c.find(A+\"rect\") is not None))\n";
  std::istringstream lines(RunPython(script));
  const TShapeGeomTable &list = TShapePresets::ShapeList();
  EXPECT_EQ(list.Count(), 187);
  int32_t seen = 0;
  std::string name;
  int av, gd, ah, cxn, paths, commands, rect;
  // Extraction stops at the first line that does not match, so a short or broken output shows up
  // only in the count at the end.
  while (lines >> name >> av >> gd >> ah >> cxn >> paths >> commands >> rect) {
    ++seen;
    SCOPED_TRACE(name);
    TShapeGeomRef geometry;
    ASSERT_TRUE(list.TryGetValue(plat::FromUtf8(name), geometry));
    EXPECT_EQ(U8(geometry->GetName()), name);
    EXPECT_EQ(geometry->GetAvList().GetCount(), av);
    EXPECT_EQ(geometry->GetGdList().GetCount(), gd);
    EXPECT_EQ(geometry->GetAhList().Count(), ah);
    EXPECT_EQ(geometry->GetCxnList().Count(), cxn);
    EXPECT_EQ(geometry->GetPathList().Count(), paths);
    EXPECT_EQ(ActionCount(*geometry), commands);
    EXPECT_EQ(geometry->GetTextRect() != nullptr, rect == 1);
  }
  // Without this check, an empty Python output would pass every comparison in the loop.
  EXPECT_EQ(seen, 187);
}

// The table is built once, and both threads must get the same object that later calls return.
TEST(ShapePresets, TwoThreadsGetTheSameTable) {
  const TShapeGeomTable *a = nullptr;
  const TShapeGeomTable *b = nullptr;
  std::thread first([&] { a = &TShapePresets::ShapeList(); });
  std::thread second([&] { b = &TShapePresets::ShapeList(); });
  first.join();
  second.join();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, &TShapePresets::ShapeList());
}

TEST(ShapePresets, ARightArrowEvaluatesItsOutline) {
  TShapeGeomRef geometry;
  ASSERT_TRUE(TShapePresets::ShapeList().TryGetValue(u"rightArrow", geometry));
  TShapeGuideRef adj1;
  // The false argument's effect is not checked here. Both guides are found by name, and their
  // formulas must give back their source text.
  ASSERT_TRUE(geometry->FindGuide(u"adj1", false, adj1));
  EXPECT_EQ(U8(adj1->GetFormula()->GetText()), "val 50000");
  TShapeGuideRef dx1;
  ASSERT_TRUE(geometry->FindGuide(u"dx1", false, dx1));
  EXPECT_EQ(U8(dx1->GetFormula()->GetText()), "*/ ss a2 100000");
}

TEST(ShapePresets, DamagedResourcesFail) {
  // The helper builds a compressed resource the way the embedded one is stored. Only the first
  // Size() bytes of the stream are kept, because its buffer can be longer than the data.
  const auto deflate = [](const std::string &text) {
    plat::TMemoryStream out;
    TCompressor::Compress(plat::TBytes(text.begin(), text.end()), 0, out);
    return plat::TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
  };
  try {
    // A root with the wrong name must fail with an assertion whose message names the element.
    TShapePresets::BuildShapeList(deflate("<shapes><rect/></shapes>"));
    FAIL() << "a wrong root was taken";
  } catch (const EDudoZovException &e) {
    EXPECT_NE(U8(e.Message()).find("shapes"), std::string::npos);
    EXPECT_NE(U8(e.Message()).find("Assertion failure"), std::string::npos);
  }
  // A root with no presets in either written form is rejected as an internal error.
  for (const char *empty :
       {"<presetShapeDefinitons/>",
        "<presetShapeDefinitons></presetShapeDefinitons>"}) {
    try {
      TShapePresets::BuildShapeList(deflate(empty));
      FAIL() << "an empty document was taken: " << empty;
    } catch (const EDudoZovException &e) {
      EXPECT_EQ(U8(e.Message()), "DudoZov: Internal Error.");
    }
  }
  // Two presets with the same name must throw and not overwrite each other.
  EXPECT_THROW(TShapePresets::BuildShapeList(deflate(
                   "<presetShapeDefinitons><a/><a/></presetShapeDefinitons>")),
               plat::Exception);
  plat::TBytes broken =
      deflate("<presetShapeDefinitons><a/></presetShapeDefinitons>");
  broken[2] = 0xFF; // a deflate block of the reserved type
  EXPECT_THROW(TShapePresets::BuildShapeList(broken), EDecompressionError);
  // Empty presets with distinct names are accepted and can be looked up by name.
  const TShapeGeomRef small =
      TShapePresets::BuildShapeList(
          deflate("<presetShapeDefinitons><a/><b/></presetShapeDefinitons>"))
          ->GetItem(u"b");
  EXPECT_EQ(U8(small->GetName()), "b");
}

// An empty name means the shape type has no preset.
TEST(ShapeTypeNames, EveryPairMapsBothWays) {
  const std::map<int, std::string> pairs = {{1, "rect"},
                                            {2, "roundRect"},
                                            {20, "line"},
                                            {32, "straightConnector1"},
                                            {96, "smileyFace"},
                                            {176, "flowChartAlternateProcess"},
                                            {202, ""},
                                            {200, "actionButtonMovie"},
                                            {1000, "lineInv"},
                                            {1005, ""},
                                            {1021, "rightArrow"},
                                            {1047, "trapezoid"},
                                            {4095, ""},
                                            {0, ""},
                                            {8, ""}};
  for (const auto &[type, name] : pairs) {
    SCOPED_TRACE(type);
    EXPECT_EQ(U8(ShapeTypeToPresetName(type)), name);
    if (!name.empty() && type != 13) {
      EXPECT_EQ(PresetNameToShapeType(plat::FromUtf8(name)), type);
    }
  }
  // Type 13 also gives rightArrow, but that name maps back only to 1021. So the name-to-type
  // direction is not simply the inverse.
  EXPECT_EQ(U8(ShapeTypeToPresetName(13)), "rightArrow");
  EXPECT_EQ(PresetNameToShapeType(u"rightArrow"), 1021);
  EXPECT_EQ(PresetNameToShapeType(u"noSuchShape"), 0);
  // Name lookup is case-sensitive, so "Rect" matches nothing.
  EXPECT_EQ(PresetNameToShapeType(u"Rect"), 0);
  // Every preset of the definitions has a shape type whose name it is.
  for (const auto &entry : TShapePresets::ShapeList()) {
    const TShapeType type = PresetNameToShapeType(entry.Key);
    EXPECT_NE(type, 0) << U8(entry.Key);
    EXPECT_EQ(ShapeTypeToPresetName(type), entry.Key);
  }
}

// "adj" and "adj1" give the same id, 327, and "adjN" for N from 1 to 10 gives 326 + N: "ADJ3"
// gives 329 and "Adj10" gives 336. The prefix matches without regard to case. Numbers outside 1 to
// 10, leading zeros, other characters and anything before "adj" are rejected.
TEST(ShapePresets, AdjustPropertyIds) {
  const struct {
    const char16_t *Name;
    bool Found;
    int32_t Id;
  } cases[] = {{u"adj", true, 327},   {u"adj1", true, 327},
               {u"ADJ3", true, 329},  {u"Adj10", true, 336},
               {u"adj11", false, 0},  {u"adj0", false, 0},
               {u"ad", false, 0},     {u"adjx", false, 0},
               {u"adj001", false, 0}, {u"xadj1", false, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.Name));
    int32_t id = 0;
    // When the lookup is not found, the test checks only the return value, not id.
    EXPECT_EQ(TShapePresets::AdjustPropertyId(c.Name, id), c.Found);
    if (c.Found) {
      EXPECT_EQ(id, c.Id);
    }
  }
}

// Most results follow value × 0.216: 50000 gives 10800, 25000 gives 5400, and -50000 gives -10800.
// Large values depend on the shape type. 150000 gives 32400 for property 328 of types 13 and 1021,
// but 21600 for type 1 and for property 327 of type 13. Some shapes, such as types 96, 2 and 10,
// convert differently. The default returned in def is set by the shape type.
TEST(ShapePresets, AdjustToEscher) {
  const struct {
    int32_t Property, Type;
    int64_t Value;
    int32_t Escher, Default;
  } cases[] = {
      {327, 1, 50000, 10800, 10800},
      {328, 13, 150000, 32400, 10800},
      {328, 1, 150000, 21600, 10800},
      {327, 13, 150000, 21600, 10800},
      {328, 1021, 150000, 32400, 10800},
      {328, 93, 200000, 43200, 10800},
      {327, 96, 4653, 17520, 17400},
      {327, 2, 16667, 3600, 3424},
      {327, 10, 29289, 6326, 6171},
      {327, 117, 0, 0, 4320},
      {327, 1047, 25000, 5400, 5400},
      {327, 1, -50000, -10800, 10800},
      // 0.216 x 62500 = 13500 exactly; 0.216 x 2500 = 540; halves: 0.216 x 6250
      // = 1350
      {327, 1, 62500, 13500, 10800},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Value));
    int32_t def = 0;
    EXPECT_EQ(TShapePresets::AdjustToEscher(c.Property, c.Type, def, c.Value),
              c.Escher);
    EXPECT_EQ(def, c.Default);
  }
  EXPECT_EQ(TShapePresets::AdjustFromEscher(10800), 50000);
  EXPECT_EQ(TShapePresets::AdjustFromEscher(5400), 25000);
  // 1 / 0.216 is about 4.6, and the expected result is 4, not 5.
  EXPECT_EQ(TShapePresets::AdjustFromEscher(1), 4);
}

// ---- The geometry reader ----

constexpr char kMain[] =
    "http://schemas.openxmlformats.org/drawingml/2006/main";

// The children are wrapped in a custGeom element in the DrawingML main namespace and read as a
// geometry with an empty name.
TShapeGeomRef ReadGeom(const std::string &children) {
  FragmentReader f(std::string("<custGeom xmlns=\"") + kMain + "\">" +
                   children + "</custGeom>");
  TShapeGeomRef geometry;
  TXlsxShapeReader(*f.Reader).ReadGeometry(u"", geometry);
  return geometry;
}

// This geometry has one adjust value, "adj", for formulas to refer to.
TShapeGeomRef GeomWithAdjust() {
  return ReadGeom("<avLst><gd name=\"adj\" fmla=\"val 50000\"/></avLst>");
}

TEST(ShapeGeomReader, MulDivTakesBuiltInsAdjustsAndConstants) {
  TShapeGeomRef g = GeomWithAdjust();
  std::unique_ptr<TShapeFormula> f = ParseShapeFormula(u"*/ w adj 100000", *g);
  auto *mulDiv = dynamic_cast<TShapeMulDiv *>(f.get());
  ASSERT_NE(mulDiv, nullptr);
  // Each argument resolves to the guide object it names. "w" resolves to the shared built-in
  // guide, and "adj" to the geometry's own adjust value, compared by pointer.
  EXPECT_EQ(mulDiv->GetArg1(), BuiltInGuides().GetItem(u"w"));
  EXPECT_EQ(mulDiv->GetArg2(), g->GetAvList().GetItem(0));
  auto *constant = dynamic_cast<TShapeVal *>(mulDiv->GetArg3()->GetFormula());
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(constant->GetValue(), 100000);
  // A numeric argument becomes an unnamed guide holding a TShapeVal. GetText then rebuilds the
  // original text.
  EXPECT_TRUE(mulDiv->GetArg3()->GetName().empty());
  EXPECT_EQ(U8(f->GetText()), "*/ w adj 100000");
}

TEST(ShapeGeomReader, FormulaTexts) {
  TShapeGeomRef g = GeomWithAdjust();
  auto val = ParseShapeFormula(u"val 50000", *g);
  ASSERT_NE(dynamic_cast<TShapeVal *>(val.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TShapeVal *>(val.get())->GetValue(), 50000);
  // val of a guide copies that guide's formula.
  auto copied = ParseShapeFormula(u"val adj", *g);
  EXPECT_NE(copied.get(), g->GetAvList().GetItem(0)->GetFormula());
  EXPECT_TRUE(copied->Equals(g->GetAvList().GetItem(0)->GetFormula()));
  // Blanks around and between the parts change nothing.
  auto spaced = ParseShapeFormula(u"  +-   w \t adj   h  ", *g);
  EXPECT_TRUE(spaced->Equals(ParseShapeFormula(u"+- w adj h", *g).get()));
  EXPECT_EQ(U8(spaced->GetText()), "+- w adj h");
  // Unknown operators keep their text, also words that share a prefix.
  for (const char16_t *text : {u"foo 1 2", u"sqrtx 4", u"abs1 2"}) {
    auto undef = ParseShapeFormula(text, *g);
    auto *u = dynamic_cast<TShapeUndefFormula *>(undef.get());
    ASSERT_NE(u, nullptr) << U8(text);
    EXPECT_EQ(u->GetFormulaText(), plat::UString(text));
  }
  // Every known operator given three arguments parses as an argument formula and keeps its
  // operator name.
  for (const char16_t *op :
       {u"*/", u"+-", u"+/", u"?:", u"abs", u"at2", u"cat2", u"cos", u"max",
        u"min", u"mod", u"pin", u"sat2", u"sin", u"sqrt", u"tan"}) {
    auto f = ParseShapeFormula(plat::UString(op) + u" 1 2 3", *g);
    ASSERT_NE(dynamic_cast<TShapeArgFormula *>(f.get()), nullptr) << U8(op);
    EXPECT_EQ(f->GetOperatorName(), plat::UString(op));
  }
  // Too few arguments throw ERangeError. An unknown guide name or a non-integer constant throws
  // EConvertError.
  EXPECT_THROW(ParseShapeFormula(u"*/ w adj", *g), plat::ERangeError);
  EXPECT_THROW(ParseShapeFormula(u"val", *g), plat::ERangeError);
  EXPECT_THROW(ParseShapeFormula(u"*/ w nothing 1", *g), plat::EConvertError);
  EXPECT_THROW(ParseShapeFormula(u"abs 1.5", *g), plat::EConvertError);
}

TEST(ShapeGeomReader, GuidesHandlesSitesRectAndPaths) {
  TShapeGeomRef g = ReadGeom(
      "<avLst><gd name=\"adj\" fmla=\"val 25000\"/><foo/></avLst>"
      "<gdLst><gd name=\"x1\" fmla=\"*/ w adj 100000\"/><gd name=\"x2\" "
      "fmla=\"+- r 0 x1\"/></gdLst>"
      "<ahLst><ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"50000\"><pos x=\"x1\" "
      "y=\"t\"/></ahXY>"
      "<ahPolar gdRefAng=\"adj\" minAng=\"0\"><pos x=\"hc\" "
      "y=\"vc\"/></ahPolar></ahLst>"
      "<cxnLst><cxn ang=\"cd4\"><pos x=\"hc\" y=\"b\"/></cxn></cxnLst>"
      "<rect l=\"x1\" t=\"t\" r=\"x2\" b=\"b\"/>"
      "<pathLst><path w=\"21600\" h=\"100\" fill=\"darkenLess\" "
      "stroke=\"false\">"
      "<moveTo><pt x=\"l\" y=\"t\"/></moveTo><lnTo><pt x=\"r\" y=\"t\"/></lnTo>"
      "<arcTo wR=\"w\" hR=\"h\" stAng=\"0\" swAng=\"cd4\"/>"
      "<cubicBezTo><pt x=\"0\" y=\"0\"/><pt x=\"1\" y=\"1\"/><other/><pt "
      "x=\"2\" y=\"2\"/></cubicBezTo>"
      "<quadBezTo><pt x=\"0\" y=\"0\"/><pt x=\"1\" "
      "y=\"1\"/></quadBezTo><close/><junk/></path>"
      "<path/><path fill=\"norm\" "
      "extrusionOk=\"0\"><close/></path></pathLst><extra/>");
  // The unknown <foo/> in avLst is skipped, as are <other/>, <junk/> and <extra/> below.
  EXPECT_EQ(g->GetAvList().GetCount(), 1);
  EXPECT_EQ(g->GetGdList().GetCount(), 2);
  auto *x2 =
      dynamic_cast<TShapeArgFormula *>(g->GetGdList().GetItem(1)->GetFormula());
  ASSERT_NE(x2, nullptr);
  // "x1" in the second guide resolves to the first guide object, so guides can refer to earlier
  // guides of the same list.
  EXPECT_EQ(x2->GetArg3(), g->GetGdList().GetItem(0));
  ASSERT_EQ(g->GetAhList().Count(), 2);
  auto *xy = dynamic_cast<TShapeAdjustHandleXY *>(g->GetAhList().GetItem(0));
  ASSERT_NE(xy, nullptr);
  EXPECT_EQ(xy->GdRefX, g->GetAvList().GetItem(0));
  // A handle attribute that is absent leaves its reference null.
  EXPECT_EQ(xy->GdRefY, nullptr);
  EXPECT_EQ(xy->Pos.X, g->GetGdList().GetItem(0));
  auto *polar =
      dynamic_cast<TShapeAdjustHandlePolar *>(g->GetAhList().GetItem(1));
  ASSERT_NE(polar, nullptr);
  EXPECT_EQ(polar->GdRefR, nullptr);
  EXPECT_NE(polar->GdRefAng, nullptr);
  ASSERT_EQ(g->GetCxnList().Count(), 1);
  // The connection site's angle names the built-in guide cd4.
  EXPECT_EQ(U8(g->GetCxnList().GetItem(0)->Ang->GetName()), "cd4");
  ASSERT_NE(g->GetTextRect(), nullptr);
  EXPECT_EQ(g->GetTextRect()->R, g->GetGdList().GetItem(1));
  ASSERT_EQ(g->GetPathList().Count(), 3);
  TShapePath *path = g->GetPathList().GetItem(0);
  EXPECT_EQ(path->W, 21600);
  EXPECT_EQ(path->H, 100);
  EXPECT_EQ(path->Fill, TShapePathFill::DarkenLess);
  EXPECT_FALSE(path->Stroke);
  // The path has no extrusionOk attribute, so it keeps its default of true.
  EXPECT_TRUE(path->ExtrusionOk);
  const TShapeActionKind kinds[] = {
      TShapeActionKind::MoveTo,       TShapeActionKind::LineTo,
      TShapeActionKind::ArcTo,        TShapeActionKind::CubicBezierTo,
      TShapeActionKind::QuadBezierTo, TShapeActionKind::Close};
  ASSERT_EQ(path->Actions.Count(), 6);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(path->Actions.GetItem(i)->GetKind(), kinds[i]);
  EXPECT_EQ(dynamic_cast<TShapeActionCubicBezierTo *>(path->Actions.GetItem(3))
                ->Points.size(),
            3u);
  EXPECT_EQ(dynamic_cast<TShapeActionQuadBezierTo *>(path->Actions.GetItem(4))
                ->Points.size(),
            2u);
  // An empty path keeps the model's defaults; a path with content reads its
  // own.
  EXPECT_EQ(g->GetPathList().GetItem(1)->Actions.Count(), 0);
  EXPECT_FALSE(g->GetPathList().GetItem(1)->Stroke);
  EXPECT_TRUE(g->GetPathList().GetItem(2)->Stroke);
  EXPECT_FALSE(g->GetPathList().GetItem(2)->ExtrusionOk);
  EXPECT_EQ(g->GetPathList().GetItem(2)->Fill, TShapePathFill::Norm);
}

TEST(ShapeGeomReader, PointCountsAndMissingArguments) {
  // A moveTo with two points, an lnTo with no point, and a cxn with no position are each rejected
  // as an internal error.
  for (const char *bad : {"<pathLst><path w=\"1\"><moveTo><pt x=\"0\" "
                          "y=\"0\"/><pt x=\"1\" y=\"1\"/></moveTo></path>"
                          "</pathLst>",
                          "<pathLst><path w=\"1\"><lnTo/></path></pathLst>",
                          "<cxnLst><cxn ang=\"0\"/></cxnLst>"}) {
    try {
      ReadGeom(bad);
      FAIL() << bad;
    } catch (const EDudoZovException &e) {
      EXPECT_EQ(U8(e.Message()), "DudoZov: Internal Error.");
    }
  }
  // A rect without its l attribute throws EConvertError.
  EXPECT_THROW(ReadGeom("<rect t=\"t\" r=\"r\" b=\"b\"/>"),
               plat::EConvertError);
  // A guide formula with too few arguments throws ERangeError.
  EXPECT_THROW(ReadGeom("<gdLst><gd name=\"a\" fmla=\"*/ w\"/></gdLst>"),
               plat::ERangeError);
}

// The custGeom declares its own default namespace inside a spreadsheetml root. After reading, the
// reader must have restored the outer namespace and moved past the element.
TEST(ShapeGeomReader, TheReaderLeavesPastTheElementWithItsNamespace) {
  FragmentReader f(
      std::string("<root "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                  "2006/main\"><custGeom xmlns=\"") +
      kMain +
      "\"><pathLst><path><close/></path></pathLst></custGeom><after/></root>");
  const plat::UString before = f.Reader->GetMainNamespace();
  // This moves the reader onto custGeom, the position ReadGeometry expects to start from.
  f.Reader->NextTag();
  TShapeGeomRef geometry;
  TXlsxShapeReader(*f.Reader).ReadGeometry(u"mine", geometry);
  EXPECT_EQ(U8(geometry->GetName()), "mine");
  EXPECT_EQ(f.Reader->GetMainNamespace(), before);
  // The reader stops on the next sibling, so the caller can go on reading the rest of the
  // document.
  EXPECT_EQ(U8(f.Reader->GetTagName()), "after");
}

}  // namespace shape_presets_test
} // namespace
} // namespace dzv
