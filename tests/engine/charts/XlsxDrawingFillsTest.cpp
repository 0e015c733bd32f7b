// The drawing writer's fills, lines and effects: the cases of each element as a
// table, a round trip through the DrawingML reader, pictures of their own
// data in a package, and an independent reading of seeded random fills,
// lines and colours by xmllint and openpyxl's DrawingML classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/charts/DrawingRandomSupport.h"
#include "engine/charts/DrawingWriterTestSupport.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_fills_test {

using charts_testing::DrawingFragment;
using charts_testing::TRandomDrawing;
using charts_testing::kOpenpyxlDrawingSummaries;

// Checks how the drawing writer turns fill, line and effect models into DrawingML. Table tests
// pair each model with the exact XML that FillXml, LineXml or EffectsXml render through a
// DrawingFragment. Round-trip tests write a whole fragment document, hand it to the
// XlsxDrawingLoader through ReadBack, and compare the result with Equals. Package tests build a
// small xlsx with WriteDrawingPackage and inspect it with Python. The last test writes 1000 random
// spPr elements and has xmllint and openpyxl check them against the summaries the random generator
// produced.
const TDrawingColor kRed = TDrawingColor::FromRgb(255, 0, 0);
const TDrawingColor kBlue = TDrawingColor::FromRgb(0, 0, 255);

// Renders one fill into a fresh fragment and returns only what lies inside the fragment's root.
// strict selects the strict package form, which changes how stop positions are written (see the
// strict test). A null fill gives an empty string.
std::string FillXml(const TFillStyleRef& fill, bool visible = true, bool strict = false) {
  DrawingFragment f(strict);
  f.Drawing.WriteFill(fill.get(), visible);
  return f.Inner();
}

// Does the same for a line. atOnce is passed straight to WriteLine, and the line table shows that
// it decides whether an a:ln with nothing set is still written.
std::string LineXml(const TLineStyleRef& line, bool visible = true, bool atOnce = false) {
  DrawingFragment f;
  f.Drawing.WriteLine(line.get(), visible, atOnce);
  return f.Inner();
}

TDrawingCoordinate Emu(int64_t emu) { return TDrawingCoordinate::FromEmu(emu); }

// Builds a gradient whose stops are always red at 0 and blue at 1, which is why every gradient
// expectation can reuse kStops. shade is the linear or path part and may be null; tile is the
// optional tile rectangle.
TFillStyleRef Gradient(TFlipMode flip, bool rotate, std::unique_ptr<TDrawingGradientDef> shade,
                       const TOptionalRelativeRect& tile = {}) {
  return TGradientFill::CreateIntf(tile, rotate, flip, std::move(shade),
                                   {TDrawingGradientStop::Create(0, kRed), TDrawingGradientStop::Create(1, kBlue)});
}

// The defaults give a scaled linear gradient with no flip that rotates with the shape, so most
// table rows only vary the angle.
TFillStyleRef Linear(double angle, bool scaled = true, TFlipMode flip = TFlipMode::None, bool rotate = true) {
  return Gradient(flip, rotate, std::make_unique<TDrawingLinearGradient>(scaled, angle));
}

// A picture fill with no blip and with the rotate flag off, which is written as rotWithShape="0".
// A dpi of 0 and an empty source rectangle leave dpi and a:srcRect out, as the tile rows show.
TFillStyleRef PictureFill(std::unique_ptr<TBlipFillMode> mode, int32_t dpi = 0, TOptionalRelativeRect source = {}) {
  return TBlipFill::CreateIntf(dpi, false, nullptr, std::move(mode), source);
}

// Takes the settings in the order the a:ln attributes appear (cap, compound, alignment) and
// reorders them for CreateIntf, which takes the alignment right after the width. An empty Nullable
// keeps that attribute or child out of the output.
TLineStyleRef Line(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TLineCap> cap = {},
                   Nullable<TCompoundLineType> compound = {}, Nullable<TPenAlignment> align = {},
                   Nullable<TLineDashing> dash = {}, Nullable<TLineJoin> join = {}, Nullable<double> miter = {},
                   Nullable<TLineArrow> head = {}, Nullable<TLineArrow> tail = {}) {
  return TLineStyle::CreateIntf(std::move(fill), width, align, cap, compound, dash, join, miter, head, tail);
}

// Colour elements as the writer prints them, with a space before the self-closing slash; fill,
// line and effect expectations all reuse them.
constexpr char kRedXml[] = "<a:srgbClr val=\"FF0000\" />";
constexpr char kBlueXml[] = "<a:srgbClr val=\"0000FF\" />";
// Relative positions are written scaled by 100000, so stop 0 becomes pos 0 and stop 1 becomes
// 100000.
const std::string kStops = std::string("<a:gsLst><a:gs pos=\"0\">") + kRedXml + "</a:gs><a:gs pos=\"100000\">" +
                           kBlueXml + "</a:gs></a:gsLst>";

// Visibility is checked before the kind, so a hidden solid fill is written as a:noFill. Colour
// transforms nest inside the colour element after its val, and 0.75 becomes 75000. Gradient angles
// are degrees times 60000 after reduction into 0 to 360: -90 becomes 270 and 16200000, 450 becomes
// 90 and 5400000, 720 becomes 0. A flip cast outside the enum is written as flip="none", while
// TFlipMode::None writes no flip at all.
TEST(XlsxDrawingFills, EachCaseWritesItsElement) {
  // In the path and picture rows, the tile and source rectangles leave zero sides out, so a tile
  // rect with top 0.25 writes only t="25000". A fill-to rectangle may leave 0..1: -0.8 and 1.8
  // become -80000 and 180000. Tile scales 0.5 and 2 become 50000 and 200000, and a:tile writes
  // flip and algn even at their defaults. A null shade or fill mode simply omits that child.
  const struct {
    const char* Case;
    TFillStyleRef Fill;
    bool Visible;
    std::string Xml;
  } cases[] = {
      {"no fill", TNoFill::CreateIntf(), true, "<a:noFill />"},
      {"group fill", TGroupFill::CreateIntf(), true, "<a:grpFill />"},
      {"switched-off solid fill", TSolidFill::CreateIntf(kRed), false, "<a:noFill />"},
      {"solid fill", TSolidFill::CreateIntf(kRed), true, std::string("<a:solidFill>") + kRedXml + "</a:solidFill>"},
      {"transforms after the colour's attributes",
       TSolidFill::CreateIntf(kRed.SetTransform({TColorTransform::Create(TColorTransformType::LumMod, 0.75)})), true,
       "<a:solidFill><a:srgbClr val=\"FF0000\"><a:lumMod val=\"75000\" /></a:srgbClr></a:solidFill>"},
      {"pattern 0", TPatternFill::CreateIntf(kRed, kBlue, 0), true,
       std::string("<a:pattFill prst=\"pct5\"><a:fgClr>") + kRedXml + "</a:fgClr><a:bgClr>" + kBlueXml +
           "</a:bgClr></a:pattFill>"},
      {"pattern 53", TPatternFill::CreateIntf(kRed, kBlue, 53), true,
       std::string("<a:pattFill prst=\"zigZag\"><a:fgClr>") + kRedXml + "</a:fgClr><a:bgClr>" + kBlueXml +
           "</a:bgClr></a:pattFill>"},
      {"pattern 60 is a cross", TPatternFill::CreateIntf(kRed, kBlue, 60), true,
       std::string("<a:pattFill prst=\"cross\"><a:fgClr>") + kRedXml + "</a:fgClr><a:bgClr>" + kBlueXml +
           "</a:bgClr></a:pattFill>"},
      {"gradient flip 0: no flip, rotWithShape always", Linear(0, true, TFlipMode::None, false), true,
       "<a:gradFill rotWithShape=\"0\">" + kStops + "<a:lin ang=\"0\" scaled=\"1\" /></a:gradFill>"},
      {"gradient flip xy", Linear(45, false, TFlipMode::XY), true,
       "<a:gradFill flip=\"xy\" rotWithShape=\"1\">" + kStops + "<a:lin ang=\"2700000\" scaled=\"0\" /></a:gradFill>"},
      {"a flip outside the list is none", Linear(0, true, static_cast<TFlipMode>(9)), true,
       "<a:gradFill flip=\"none\" rotWithShape=\"1\">" + kStops + "<a:lin ang=\"0\" scaled=\"1\" /></a:gradFill>"},
      {"linear angle -90", Linear(-90), true,
       "<a:gradFill rotWithShape=\"1\">" + kStops + "<a:lin ang=\"16200000\" scaled=\"1\" /></a:gradFill>"},
      {"linear angle 450", Linear(450), true,
       "<a:gradFill rotWithShape=\"1\">" + kStops + "<a:lin ang=\"5400000\" scaled=\"1\" /></a:gradFill>"},
      {"a whole turn is 0, as the schema's angles stop short of 360", Linear(720), true,
       "<a:gradFill rotWithShape=\"1\">" + kStops + "<a:lin ang=\"0\" scaled=\"1\" /></a:gradFill>"},
      {"path circle with fill-to and tile rectangles",
       Gradient(TFlipMode::None, true,
                std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect{0.5, -0.8, 0.5, 1.8},
                                                       TPathShadeType::Circle),
                TDrawingRelativeRect{0, 0.25, 0, 0}),
       true,
       "<a:gradFill rotWithShape=\"1\">" + kStops +
           "<a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\" /></a:path>"
           "<a:tileRect t=\"25000\" /></a:gradFill>"},
      {"path rect, no fill-to", Gradient(TFlipMode::None, true,
                                         std::make_unique<TDrawingPathGradient>(TOptionalRelativeRect(),
                                                                                TPathShadeType::Rect)),
       true, "<a:gradFill rotWithShape=\"1\">" + kStops + "<a:path path=\"rect\" /></a:gradFill>"},
      {"path shape; no shade writes nothing",
       Gradient(TFlipMode::None, true, nullptr), true, "<a:gradFill rotWithShape=\"1\">" + kStops + "</a:gradFill>"},
      {"tile: six attributes, tl for 0",
       PictureFill(std::make_unique<TBlipFillTile>(TDrawingRectAlign::TopLeft, TFlipMode::None,
                                                   Emu(0), Emu(0), 1, 1)),
       true,
       "<a:blipFill rotWithShape=\"0\"><a:tile tx=\"0\" ty=\"0\" sx=\"100000\" sy=\"100000\" flip=\"none\" "
       "algn=\"tl\" /></a:blipFill>"},
      {"tile with offsets, flip y, bottom right",
       PictureFill(std::make_unique<TBlipFillTile>(TDrawingRectAlign::BottomRight, TFlipMode::Y,
                                                   Emu(12700), Emu(-9525), 0.5, 2),
                   96, TDrawingRelativeRect{0.1, 0, 0, 0.2}),
       true,
       "<a:blipFill dpi=\"96\" rotWithShape=\"0\"><a:srcRect l=\"10000\" b=\"20000\" /><a:tile tx=\"12700\" "
       "ty=\"-9525\" sx=\"50000\" sy=\"200000\" flip=\"y\" algn=\"br\" /></a:blipFill>"},
      {"stretch", PictureFill(std::make_unique<TBlipFillStretch>(TDrawingRelativeRect{})), true,
       "<a:blipFill rotWithShape=\"0\"><a:stretch><a:fillRect /></a:stretch></a:blipFill>"},
      {"no fill mode", PictureFill(nullptr), true, "<a:blipFill rotWithShape=\"0\" />"},
  };
  // The row's Case text is streamed into a failing expectation, so a mismatch names its row.
  for (const auto& c : cases) EXPECT_EQ(c.Xml, FillXml(c.Fill, c.Visible)) << c.Case;
  // A null fill writes nothing at all, not even a:noFill.
  EXPECT_EQ("", FillXml(nullptr));
}

// In a strict package, stop positions are written as percentages with a sign, 0% and 100%, instead
// of 0 and 100000. The rest of the gradient is unchanged.
TEST(XlsxDrawingFills, StrictPackagesWritePercentagesWithASign) {
  EXPECT_EQ("<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0%\">" + std::string(kRedXml) +
                "</a:gs><a:gs pos=\"100%\">" + kBlueXml + "</a:gs></a:gsLst><a:lin ang=\"0\" scaled=\"1\" />"
                "</a:gradFill>",
            FillXml(Linear(0), true, true));
}

// A fill kind the model does not know.
class TOddFill final : public TFillStyle {
 public:
  // The type is cast past the kinds the writer handles, so writing this fill visibly reaches the
  // writer's unknown-kind branch. Clone returns a fresh instance because the class holds no state.
  TOddFill() : TFillStyle(static_cast<TFillStyleType>(6)) {}
  TFillStyleRef Clone() const override { return std::make_shared<TOddFill>(); }
};

TEST(XlsxDrawingFills, AnUnknownKindIsAnInternalError) {
  DrawingFragment f;
  const TOddFill odd;
  // A visible fill of an unknown kind throws EDudoZovCoreException instead of writing anything.
  EXPECT_THROW(f.Drawing.WriteFill(&odd, true), EDudoZovCoreException);
  // Switched off, it is no fill.
  DrawingFragment off;
  // Visibility is tested before the kind, so the same fill, hidden, falls back to a:noFill without
  // throwing.
  off.Drawing.WriteFill(&odd, false);
  EXPECT_EQ("<a:noFill />", off.Inner());
}

// Attributes come in the order w, cap, cmpd, algn. Children follow the order fill, prstDash, join,
// headEnd, tailEnd. The miter limit 8.0 becomes 800000. A hidden line drops every setting and
// holds only a:noFill.
TEST(XlsxDrawingLines, EachCaseWritesItsElement) {
  const TFillStyleRef solid = TSolidFill::CreateIntf(kRed);
  const std::string solidXml = std::string("<a:solidFill>") + kRedXml + "</a:solidFill>";
  // An arrow of style None writes no end element, even though its length and width are set.
  const TLineArrow none = TLineArrow::Create(TArrowStyle::None, TArrowLen::Large, TArrowWidth::Large);
  // Arrow ends write type, then w, then len, so this small-length, large-width stealth gives
  // w="lg" len="sm".
  const TLineArrow stealth = TLineArrow::Create(TArrowStyle::Stealth, TArrowLen::Small, TArrowWidth::Large);
  const TLineArrow oval = TLineArrow::Create(TArrowStyle::Oval, TArrowLen::Medium, TArrowWidth::Small);
  const struct {
    const char* Case;
    TLineStyleRef Line;
    bool Visible;
    std::string Xml;
  } cases[] = {
      {"switched off: only a:noFill",
       Line(solid, 12700, TLineCap::Round, TCompoundLineType::Double, TPenAlignment::Inset, TLineDashing::DashGEL,
            TLineJoin::Round, {}, stealth, oval),
       false, "<a:ln><a:noFill /></a:ln>"},
      {"every setting",
       Line(solid, 12700, TLineCap::Round, TCompoundLineType::Double, TPenAlignment::Inset, TLineDashing::DashGEL,
            TLineJoin::Round, {}, stealth, oval),
       true,
       "<a:ln w=\"12700\" cap=\"rnd\" cmpd=\"dbl\" algn=\"in\">" + solidXml +
           "<a:prstDash val=\"dash\" /><a:round /><a:headEnd type=\"stealth\" w=\"lg\" len=\"sm\" />"
           "<a:tailEnd type=\"oval\" w=\"sm\" len=\"med\" /></a:ln>"},
      {"the other names", Line(nullptr, 0, TLineCap::Flat, TCompoundLineType::Triple, TPenAlignment::Center,
                               TLineDashing::LongDashDotDotGEL, TLineJoin::Miter, 8.0),
       true, "<a:ln w=\"0\" cap=\"flat\" cmpd=\"tri\" algn=\"ctr\"><a:prstDash val=\"lgDashDotDot\" />"
             "<a:miter lim=\"800000\" /></a:ln>"},
      {"square cap, thick-thin, system dash, bevel",
       Line(nullptr, {}, TLineCap::Square, TCompoundLineType::ThickThin, {}, TLineDashing::DashSys,
            TLineJoin::Bevel),
       true, "<a:ln cap=\"sq\" cmpd=\"thickThin\"><a:prstDash val=\"sysDash\" /><a:bevel /></a:ln>"},
      {"a miter without a limit; a dash outside the list is solid",
       Line(nullptr, {}, {}, {}, {}, static_cast<TLineDashing>(40), TLineJoin::Miter), true,
       "<a:ln><a:prstDash val=\"solid\" /><a:miter /></a:ln>"},
      {"an arrow of type 0 writes no end", Line(solid, 9525, {}, {}, {}, {}, {}, {}, none, none), true,
       "<a:ln w=\"9525\">" + solidXml + "</a:ln>"},
      {"nothing set: a pending element stays away", Line(nullptr, {}), true, ""},
  };
  // Each row goes through LineXml with its visibility and without atOnce; the Case text names a
  // failing row.
  for (const auto& c : cases) EXPECT_EQ(c.Xml, LineXml(c.Line, c.Visible)) << c.Case;
  // With atOnce set, a line with nothing set still writes an empty a:ln; the table's last row
  // shows that without it the element is left out.
  EXPECT_EQ("<a:ln />", LineXml(Line(nullptr, {}), true, true));
  // A null line writes nothing.
  EXPECT_EQ("", LineXml(nullptr));
}

// Extension XML kept on the line is written as is, as the last child after the tail end.
// CreateIntfWithXml takes the ten settings of CreateIntf followed by that kept text.
TEST(XlsxDrawingLines, KeptExtensionsFollowTheTailEnd) {
  const TLineStyleRef line = TLineStyle::CreateIntfWithXml(
      nullptr, 9525, {}, {}, {}, {}, {}, {}, {},
      TLineArrow::Create(TArrowStyle::Arrow, TArrowLen::Large, TArrowWidth::Medium),
      {u"<a:extLst><a:ext uri=\"{X}\" /></a:extLst>"});
  EXPECT_EQ("<a:ln w=\"9525\"><a:tailEnd type=\"arrow\" w=\"med\" len=\"lg\" /><a:extLst><a:ext uri=\"{X}\" />"
            "</a:extLst></a:ln>",
            LineXml(line));
}

TEST(XlsxDrawingLines, AHiddenLineTakesItsOwnElement) {
  DrawingFragment f;
  // WriteLineElement writes a line under any element name, here hiddenLine with prefix a14 in the
  // 2010 drawing namespace. The expected output shows the prefix declared on that element itself.
  f.Drawing.WriteLineElement(Line(TSolidFill::CreateIntf(kRed), 3175).get(), true, false, kDrawing2010Namespace,
                             u"a14", u"hiddenLine");
  EXPECT_EQ("<a14:hiddenLine xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" w=\"3175\">"
            "<a:solidFill>" + std::string(kRedXml) + "</a:solidFill></a14:hiddenLine>",
            f.Inner());
}

// A package whose one part "/xl/drawings/drawing1.xml" holds, under its
// root (which declares the prefixes "a" and "r"), what write writes with
// the default prefix "a".
template <typename Write>
void WriteDrawingPackage(const std::filesystem::path& saved, Write write) {
  plat::TFileStream file(saved, plat::TFileMode::fmCreate);
  TOpenXmlWriter writer(&file, false, true);
  // The drawing writer works through the package writer, so whatever write emits lands in the part
  // opened below.
  TXlsxDrawingWriter drawing(writer, nullptr);
  // The part is opened first, so the wsDr root, in the spreadsheet-drawing namespace with prefix
  // xdr, is written into it.
  writer.CreatePart(u"/xl/drawings/drawing1.xml", u"application/vnd.openxmlformats-officedocument.drawing+xml");
  writer.WriteStartDocument(u"wsDr", u"xdr", writer.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
  // The a and r prefixes are declared once on the root, so nested a: elements and r:embed or r:id
  // attributes carry no declarations. The Python checks slice from the first a: element up to the
  // root's end tag.
  writer.WriteAttributePrefixed(u"xmlns", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain], u"");
  writer.WriteAttributePrefixed(u"xmlns", u"r", writer.Namespaces()[TOfficeNamespace::Relationships], u"");
  {
    // Inside this block the drawing writer uses a as its DrawingML prefix. The scope ends before
    // the root is closed.
    const TXlsxPrefixScope prefix(writer, u"a");
    write(drawing);
  }
  // The document is ended and the writer closed before returning, so Python can open the saved
  // file as a zip.
  writer.WriteEndDocument();
  writer.Close();
}

// A picture fill whose blip carries its own bytes, in a package: the blip
// relates the part to a media part of its own, and its transforms follow.
TEST(XlsxDrawingFills, APictureFillsBlipGetsItsMediaPartAndTransforms) {
  testing::TempDir dir;
  const auto saved = dir / "blip.xlsx";
  // The Python check compares the media part with exactly these bytes.
  const plat::TBytes bytes = {0x89, 'P', 'N', 'G', 1, 2, 3};
  // The transforms go in this order, and the expected blip lists them in the same order; the
  // unknown one is written as its kept XML.
  TBlipTransformList::TEntries transforms;
  transforms.push_back(std::make_unique<TColorChangeBlipTransform>(kRed, kBlue, false));
  transforms.push_back(std::make_unique<TAlphaModFixBlipTransform>(0.5));
  transforms.push_back(std::make_unique<TUnknownBlipTransform>(u"grayscl", u"<a:grayscl />"));
  // The second colour change keeps alpha. Only the first, with useA false, writes useA="0".
  transforms.push_back(std::make_unique<TColorChangeBlipTransform>(kBlue, kRed, true));
  const std::unique_ptr<TBlipTransformList> list = TBlipTransformList::CreateFrom(std::move(transforms));
  // Print compression becomes cstate="print". Because the blip carries its own bytes and a content
  // type, the writer gives it a media part and refers to it as r:embed="rId1".
  const TBlipRef blip = TBlip::CreateIntf3(TBlipCompression::Print, bytes, u"", u"image/png", list.get(), -1);
  // The second argument true gives rotWithShape="1" here, unlike the PictureFill helper.
  const TFillStyleRef fill =
      TBlipFill::CreateIntf(0, true, blip, std::make_unique<TBlipFillStretch>(TDrawingRelativeRect{}), {});
  WriteDrawingPackage(saved, [&](TXlsxDrawingWriter& drawing) { drawing.WriteFill(fill.get(), true); });
  // Prints the drawing part from the blip fill to the root's end tag, then three booleans: the
  // relationships name image1.png, they use rId1, and the media part holds the blip's bytes.
  constexpr char kRead[] = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
d = z.read('xl/drawings/drawing1.xml').decode()
print(d[d.index('<a:blipFill'):d.index('</xdr:wsDr>')])
rels = z.read('xl/drawings/_rels/drawing1.xml.rels').decode()
print('image1.png' in rels, 'rId1' in rels, z.read('xl/media/image1.png') == bytes([0x89, 80, 78, 71, 1, 2, 3]))
)";
  // A non-zero exit code fails at once and shows the Python output.
  const auto read = testing::RunPython(dir, kRead, testing::Quote(saved));
  ASSERT_EQ(0, read.ExitCode) << read.Output;
  EXPECT_EQ(std::string("<a:blipFill rotWithShape=\"1\"><a:blip cstate=\"print\" r:embed=\"rId1\">"
                        "<a:clrChange useA=\"0\"><a:clrFrom>") +
                kRedXml + "</a:clrFrom><a:clrTo>" + kBlueXml + "</a:clrTo></a:clrChange>"
                "<a:alphaModFix amt=\"50000\" /><a:grayscl /><a:clrChange><a:clrFrom>" + kBlueXml +
                "</a:clrFrom><a:clrTo>" + kRedXml + "</a:clrTo></a:clrChange></a:blip><a:stretch><a:fillRect />"
                "</a:stretch></a:blipFill>\nTrue True True\n",
            read.Output);
}

// ---------------------------------------------------------------------------
// Read back by the DrawingML reader

// The element written inside the root, with the reader standing on it.
struct ReadBack {
  // Stream, Reader and Loader are declared in that order, so the initialisers run in that order
  // too: the reader is made over the filled stream, and the loader over the reader.
  explicit ReadBack(const std::string& document)
      : Stream(plat::TBytes(document.begin(), document.end())),
        Reader(TOpenXmlReader::CreateStreamReader(Stream, false)), Loader(*Reader, nullptr, nullptr, nullptr) {
    // The DrawingML main namespace is set as the reader's main namespace for the a: elements the
    // loader reads.
    Reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/main");
    // The first NextTag stops on the fragment's root and the second on the element written inside
    // it, which is where the loader's Read methods start.
    Reader->NextTag();
    Reader->NextTag();
  }
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  TXlsxDrawingLoader Loader;
};

// The fills cover theme, preset and system colours with transforms, a pattern, a linear and a path
// gradient, and a tiled picture fill with a source rectangle, so each writer branch meets its
// reader.
TEST(XlsxDrawingFills, FillsAndLinesReadBackEqual) {
  const TFillStyleRef fills[] = {
      TNoFill::CreateIntf(),
      TSolidFill::CreateIntf(
          TDrawingColor::FromTheme(5).SetTransform({TColorTransform::Create(TColorTransformType::Shade, 0.5),
                                                    TColorTransform::Create(TColorTransformType::SatMod, 3)})),
      TPatternFill::CreateIntf(TDrawingColor::FromPreset(7), TDrawingColor::FromSystem(30), 41),
      Linear(330, false, TFlipMode::X, false),
      Gradient(TFlipMode::Y, true,
               std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect{0.5, 0.5, 0.5, 0.5}, TPathShadeType::Shape),
               TDrawingRelativeRect{0.1, 0.2, 0.3, 0.4}),
      PictureFill(std::make_unique<TBlipFillTile>(TDrawingRectAlign::Center, TFlipMode::XY, Emu(5),
                                                  Emu(6), 0.25, 0.75),
                  150, TDrawingRelativeRect{0.1, 0.2, 0.3, 0.4}),
  };
  for (const TFillStyleRef& fill : fills) {
    DrawingFragment f;
    f.Drawing.WriteFill(fill.get(), true);
    // Document, unlike Inner, keeps the root, which ReadBack steps over.
    const std::string written = f.Document();
    ReadBack back(written);
    TFillStyleRef read;
    // ReadFill reports success and hands over the fill separately, so both the result and a
    // non-null fill are asserted before Equals.
    ASSERT_TRUE(back.Loader.ReadFill(read)) << written;
    ASSERT_TRUE(read) << written;
    EXPECT_TRUE(fill->Equals(read.get())) << written;
  }
  // The line reuses the linear gradient fills[3] and sets every attribute, both ends and a miter
  // limit, so ReadLineStyle has to restore the whole a:ln element.
  const TLineStyleRef line =
      Line(fills[3], 25400, TLineCap::Square, TCompoundLineType::ThinThick, TPenAlignment::Inset,
           TLineDashing::LongDashDotGEL, TLineJoin::Miter, 2.5,
           TLineArrow::Create(TArrowStyle::Diamond, TArrowLen::Large, TArrowWidth::Small),
           TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Medium, TArrowWidth::Large));
  DrawingFragment f;
  f.Drawing.WriteLine(line.get(), true, false);
  const std::string written = f.Document();
  ReadBack back(written);
  const TLineStyleRef read = back.Loader.ReadLineStyle();
  ASSERT_TRUE(read) << written;
  EXPECT_TRUE(line->Equals(read.get())) << written;
}

// ---------------------------------------------------------------------------
// Effects

std::string EffectsXml(std::unique_ptr<TEffectList> list) {
  // Wraps the list in effect properties and writes them. A null list is allowed and gives an empty
  // a:effectLst, as the last effect row shows.
  const TEffectPropertiesRef effects = TEffectProperties::CreateIntf();
  effects->SetEffectList(std::move(list));
  DrawingFragment f;
  f.Drawing.WriteEffects(effects.get());
  return f.Inner();
}

// Lets each row build a single list by setting members in a lambda, which keeps the rows short.
template <typename Set>
std::string OneEffect(Set set) {
  auto list = std::make_unique<TEffectList>();
  set(*list);
  return EffectsXml(std::move(list));
}

// Rows give only the inner XML; the loop wraps it in a:effectLst. Angles are degrees times 60000
// after reduction into 0 to 360, fractions are scaled by 100000, and values at their defaults are
// left out.
TEST(XlsxDrawingEffects, EachCaseWritesItsAttributes) {
  using L = TEffectList;
  const struct {
    const char* Case;
    std::string Xml;
    std::string Expected;
  } cases[] = {
      {"outer shadow at its defaults: no sx, sy, algn or rotWithShape",
       OneEffect([](L& l) { l.OuterShadow = std::make_unique<TOuterShadowEffect>(); l.OuterShadow->Color = kRed; }),
       std::string("<a:outerShdw>") + kRedXml + "</a:outerShdw>"},
      {"outer shadow with every setting",
       OneEffect([](L& l) {
         // The arguments follow attribute order: colour, blur radius, distance, direction, x and y
         // scale, x and y skew, alignment, rotWithShape. -90 becomes 16200000, and 0.9 and 1.1
         // become 90000 and 110000. The x skew of 120 is written as 5400000, which is 90 degrees,
         // and -10.5 as -630000.
         l.OuterShadow = std::make_unique<TOuterShadowEffect>(kRed, 50800, 38100, -90, 0.9, 1.1, 120, -10.5,
                                                              TDrawingRectAlign::TopLeft, false);
       }),
       std::string("<a:outerShdw blurRad=\"50800\" dist=\"38100\" dir=\"16200000\" sx=\"90000\" sy=\"110000\" "
                   "kx=\"5400000\" ky=\"-630000\" algn=\"tl\" rotWithShape=\"0\">") + kRedXml + "</a:outerShdw>"},
      {"reflection fading at 90 degrees: no fadeDir",
       OneEffect([](L& l) { l.Reflection = std::make_unique<TReflectionEffect>(); }), "<a:reflection />"},
      {"reflection fading at 180 degrees",
       OneEffect([](L& l) { l.Reflection = std::make_unique<TReflectionEffect>(); l.Reflection->FadeDirection = 180; }),
       "<a:reflection fadeDir=\"10800000\" />"},
      {"reflection with every setting",
       OneEffect([](L& l) {
         // The earlier rows leave fadeDir out at its default of 90 degrees and write 180 as
         // 10800000. Here the fourteen arguments follow attribute order. 450 reduces to 90 and is
         // written as 5400000, and the fade of -90 becomes 16200000. The x scale of 1 and x skew
         // of 0 are defaults and are left out, while -1 and 45 become sy -100000 and ky 2700000.
         l.Reflection = std::make_unique<TReflectionEffect>(6350, 0.5, 0.1, 0.3, 0.35, 12700, 450, -90, 1, -1, 0,
                                                            45, TDrawingRectAlign::Center, false);
       }),
       "<a:reflection blurRad=\"6350\" stA=\"50000\" stPos=\"10000\" endA=\"30000\" endPos=\"35000\" "
       "dist=\"12700\" dir=\"5400000\" fadeDir=\"16200000\" sy=\"-100000\" ky=\"2700000\" algn=\"ctr\" "
       "rotWithShape=\"0\" />"},
      {"blur growing; blur not growing",
       OneEffect([](L& l) { l.Blur = std::make_unique<TBlurEffect>(0, true); }), "<a:blur />"},
      {"blur not growing", OneEffect([](L& l) { l.Blur = std::make_unique<TBlurEffect>(12700, false); }),
       "<a:blur rad=\"12700\" grow=\"0\" />"},
      {"fill overlay", OneEffect([](L& l) {
         // A known blend mode writes blend. The unknown mode cast to 9 in the next row leaves
         // blend out while its fill is still written.
         l.FillOverlay = std::make_unique<TFillOverlayEffect>(TSolidFill::CreateIntf(kBlue), TOverlayBlendMode::Darken);
       }),
       std::string("<a:fillOverlay blend=\"darken\"><a:solidFill>") + kBlueXml + "</a:solidFill></a:fillOverlay>"},
      {"fill overlay of an unknown blend",
       OneEffect([](L& l) {
         l.FillOverlay = std::make_unique<TFillOverlayEffect>(TGroupFill::CreateIntf(),
                                                              static_cast<TOverlayBlendMode>(9));
       }),
       "<a:fillOverlay><a:grpFill /></a:fillOverlay>"},
      {"glow", OneEffect([](L& l) { l.Glow = std::make_unique<TGlowEffect>(kRed, 63500); }),
       std::string("<a:glow rad=\"63500\">") + kRedXml + "</a:glow>"},
      {"inner shadow", OneEffect([](L& l) { l.InnerShadow = std::make_unique<TInnerShadowEffect>(kRed, 0, 0, 360); }),
       std::string("<a:innerShdw>") + kRedXml + "</a:innerShdw>"},
      {"preset shadow 19", OneEffect([](L& l) {
         // As in the inner-shadow row, where zeros and a direction of 360, which reduces to 0,
         // leave only the colour, values here are scaled. Preset index 19 is written as shdw20,
         // one above the index. In the next row, 20 falls outside the list and writes no prst, and
         // its zero distance and direction are left out too.
         l.PresetShadow = std::make_unique<TPresetShadowEffect>(kRed, 19, 25400, 45);
       }),
       std::string("<a:prstShdw prst=\"shdw20\" dist=\"25400\" dir=\"2700000\">") + kRedXml + "</a:prstShdw>"},
      {"preset shadow outside the list", OneEffect([](L& l) {
         l.PresetShadow = std::make_unique<TPresetShadowEffect>(kRed, 20, 0, 0);
       }),
       std::string("<a:prstShdw>") + kRedXml + "</a:prstShdw>"},
      {"soft edge", OneEffect([](L& l) { l.SoftEdges = std::make_unique<TSoftEdgesEffect>(31750); }),
       "<a:softEdge rad=\"31750\" />"},
      {"the members in order", OneEffect([](L& l) {
         // The members are set in reverse, yet the output follows the writer's fixed order of
         // blur, glow, softEdge, so the order of assignment makes no difference.
         l.SoftEdges = std::make_unique<TSoftEdgesEffect>(1);
         l.Blur = std::make_unique<TBlurEffect>(2, true);
         l.Glow = std::make_unique<TGlowEffect>(kRed, 3);
       }),
       std::string("<a:blur rad=\"2\" /><a:glow rad=\"3\">") + kRedXml + "</a:glow><a:softEdge rad=\"1\" />"},
      {"an empty list", EffectsXml(nullptr), "<a:effectLst />"},
  };
  for (const auto& c : cases) {
    std::string expected = c.Expected;
    // Only the empty-list row already holds its whole element; every other expectation gets the
    // a:effectLst wrapper here.
    if (expected != "<a:effectLst />") expected = "<a:effectLst>" + expected + "</a:effectLst>";
    EXPECT_EQ(expected, c.Xml) << c.Case;
  }
}

TEST(XlsxDrawingEffects, StylesDagsAndKeptThreeDSettings) {
  // With no style, onlyWhenSet decides between an empty a:effectLst and nothing at all. Kept
  // scene3d and sp3d XML is written as is, after any effect list.
  auto run = [](const TEffectStyle* style, bool onlyWhenSet) {
    DrawingFragment f;
    f.Drawing.WriteEffectStyle(style, onlyWhenSet);
    return f.Inner();
  };
  EXPECT_EQ("<a:effectLst />", run(nullptr, false));
  EXPECT_EQ("", run(nullptr, true));
  TEffectStyle style;
  style.Scene3DXml = u"<a:scene3d><a:camera prst=\"orthographicFront\" /><a:lightRig rig=\"threePt\" dir=\"t\" />"
                     u"</a:scene3d>";
  style.Shape3DXml = u"<a:sp3d />";
  // With onlyWhenSet true and no effects, only the kept 3-D XML appears; with false, an empty
  // a:effectLst comes first.
  EXPECT_EQ("<a:scene3d><a:camera prst=\"orthographicFront\" /><a:lightRig rig=\"threePt\" dir=\"t\" /></a:scene3d>"
            "<a:sp3d />",
            run(&style, true));
  EXPECT_EQ("<a:effectLst /><a:scene3d><a:camera prst=\"orthographicFront\" /><a:lightRig rig=\"threePt\" "
            "dir=\"t\" /></a:scene3d><a:sp3d />",
            run(&style, false));
  // An effect container takes the place of the list, and its kept a:effectDag XML is written as
  // is. The 3-D text is cleared so the container is the whole output.
  style.Effects = TEffectProperties::CreateIntf();
  style.Effects->SetEffectContainer(std::make_unique<TEffectContainer>(u"<a:effectDag><a:cont /></a:effectDag>"));
  style.Shape3DXml.clear();
  style.Scene3DXml.clear();
  EXPECT_EQ("<a:effectDag><a:cont /></a:effectDag>", run(&style, true));
}

TEST(XlsxDrawingEffects, AnEffectListReadsBackEqual) {
  auto list = std::make_unique<TEffectList>();
  list->Blur = std::make_unique<TBlurEffect>(100, false);
  list->FillOverlay = std::make_unique<TFillOverlayEffect>(TSolidFill::CreateIntf(kBlue), TOverlayBlendMode::Screen);
  list->Glow = std::make_unique<TGlowEffect>(TDrawingColor::FromTheme(6), 200);
  list->InnerShadow = std::make_unique<TInnerShadowEffect>(kRed, 300, 400, 30);
  list->OuterShadow = std::make_unique<TOuterShadowEffect>(kRed, 500, 600, 270, 0.5, 0.75, 10, -20,
                                                           TDrawingRectAlign::Right, false);
  list->PresetShadow = std::make_unique<TPresetShadowEffect>(kBlue, 4, 700, 135);
  list->Reflection = std::make_unique<TReflectionEffect>(800, 0.6, 0.05, 0.2, 0.9, 900, 200, 45, 1, -1, 5, 0,
                                                         TDrawingRectAlign::BottomLeft, true);
  list->SoftEdges = std::make_unique<TSoftEdgesEffect>(1000);
  // The list is cloned before it is moved into the properties, and the clone is what the read list
  // is compared with. Every member is set, so the loader has to read each kind of effect.
  const std::unique_ptr<TEffectList> copy = list->Clone();
  const TEffectPropertiesRef effects = TEffectProperties::CreateIntf();
  effects->SetEffectList(std::move(list));
  DrawingFragment f;
  f.Drawing.WriteEffects(effects.get());
  const std::string written = f.Document();
  ReadBack back(written);
  const std::unique_ptr<TEffectList> read = back.Loader.ReadEffectList();
  ASSERT_TRUE(read) << written;
  EXPECT_TRUE(copy->Equals(read.get())) << written;
}

// ---------------------------------------------------------------------------
// Shape properties of the drawing object model and hyperlinks

std::string ObjectXml(const TObjectProperties& object) {
  DrawingFragment f;
  f.Drawing.WriteObjectShapeProperties(object);
  return f.Inner();
}

constexpr char kA14[] = "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"";

TEST(XlsxDrawingShapeProperties, SwitchedOffFillsAndLinesAreKeptInTheExtensionList) {
  const std::string red = std::string("<a:solidFill>") + kRedXml + "</a:solidFill>";
  TObjectProperties object;
  // An object with nothing set still writes an empty a:spPr.
  EXPECT_EQ("<a:spPr />", ObjectXml(object));

  object.Fill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(kRed));
  object.Line = TShapeLine::CreateIntf(true, Line(TSolidFill::CreateIntf(kRed), 9525));
  EXPECT_EQ("<a:spPr>" + red + "<a:ln w=\"9525\">" + red + "</a:ln></a:spPr>", ObjectXml(object));

  // A switched-off fill that is not a no-fill: a:noFill and the real fill
  // hidden; a switched-off line: a:ln holding a:noFill and the real line.
  object.Fill = TShapeFill::CreateIntf(false, TSolidFill::CreateIntf(kRed));
  // A hidden fill or line is written as a:noFill in place, and its real form is kept in a:extLst:
  // the fill as a14:hiddenFill and the line as a14:hiddenLine. Each sits in its own a:ext, with
  // the a14 prefix declared on the element.
  object.Line = TShapeLine::CreateIntf(false, Line(TSolidFill::CreateIntf(kRed), 9525));
  EXPECT_EQ("<a:spPr><a:noFill /><a:ln><a:noFill /></a:ln><a:extLst>"
            "<a:ext uri=\"{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}\"><a14:hiddenFill " + std::string(kA14) + ">" + red +
                "</a14:hiddenFill></a:ext>"
                "<a:ext uri=\"{91240B29-F687-4F45-9708-019B960494DF}\"><a14:hiddenLine " + kA14 + " w=\"9525\">" +
                red + "</a14:hiddenLine></a:ext></a:extLst></a:spPr>",
            ObjectXml(object));

  // A switched-off no-fill hides nothing; an obscured shadow and the effect
  // style are written.
  object.Fill = TShapeFill::CreateIntf(false, TNoFill::CreateIntf());
  // A hidden no-fill has nothing else to keep, so no hiddenFill is written. A null line writes no
  // a:ln.
  object.Line = nullptr;
  // An empty effect style still writes an empty a:effectLst.
  object.EffectStyle = std::make_unique<TEffectStyle>();
  object.ShapeProperties = TShapeProperties::CreateIntf();
  // With this option bit set on the shape options, the expected output carries an
  // a14:shadowObscured extension with val="1".
  object.ShapeProperties->ShapeOptions->SetBoolBit(0x023F, true, 0);
  EXPECT_EQ("<a:spPr><a:noFill /><a:effectLst /><a:extLst><a:ext uri=\"{53640926-AAD7-44D8-BBD7-CCE9431645EC}\">"
            "<a14:shadowObscured " + std::string(kA14) + " val=\"1\" /></a:ext></a:extLst></a:spPr>",
            ObjectXml(object));
}

// Reading the written spPr back has to restore both the hidden flags and the real styles from the
// a14 extensions. GetHasFill and GetHasLine check the flags, and Equals checks the styles.
TEST(XlsxDrawingShapeProperties, ShapePropertiesReadBackEqual) {
  TObjectProperties object;
  object.Fill = TShapeFill::CreateIntf(false, TPatternFill::CreateIntf(kRed, kBlue, 12));
  object.Line = TShapeLine::CreateIntf(false, Line(TSolidFill::CreateIntf(kBlue), 12700, TLineCap::Round));
  DrawingFragment f;
  f.Drawing.WriteObjectShapeProperties(object);
  const std::string written = f.Document();
  ReadBack back(written);
  TObjectProperties read;
  back.Loader.ReadShapeProps(read);
  ASSERT_TRUE(read.Fill) << written;
  EXPECT_FALSE(read.Fill->GetHasFill()) << written;
  EXPECT_TRUE(object.Fill->GetFillStyle()->Equals(read.Fill->GetFillStyle().get())) << written;
  ASSERT_TRUE(read.Line) << written;
  EXPECT_FALSE(read.Line->GetHasLine()) << written;
  EXPECT_TRUE(object.Line->GetLineStyle()->Equals(read.Line->GetLineStyle().get())) << written;
}

TEST(XlsxDrawingShapeProperties, HyperlinksRelateTheirTargets) {
  testing::TempDir dir;
  const auto saved = dir / "links.xlsx";
  // Each hyperlink with a target gets its own relationship. The empty hyperlink writes no element
  // and no relationship, so only rId1 and rId2 appear.
  WriteDrawingPackage(saved, [](TXlsxDrawingWriter& drawing) {
    drawing.WriteHyperlink(u"hlinkClick", TDrawingHyperlink::Create(u"https://example.com/a?b=1&c", u"_blank",
                                                                    u"Tip", u"", true, false, true));
    drawing.WriteHyperlink(u"hlinkMouseOver",
                           TDrawingHyperlink::Create(u"#Sheet2!A1", u"", u"", u"ppaction://x", false, true, false));
    drawing.WriteHyperlink(u"hlinkClick", TDrawingHyperlink::Empty());
  });
  // Prints the hyperlink elements as written, then one line per relationship with its id, target,
  // target mode and the last segment of its type. An in-book reference has no target mode and
  // prints None.
  constexpr char kRead[] = R"(import sys, zipfile
from xml.etree.ElementTree import fromstring
z = zipfile.ZipFile(sys.argv[1])
d = z.read('xl/drawings/drawing1.xml').decode()
print(d[d.index('<a:hlink'):d.index('</xdr:wsDr>')])
for r in fromstring(z.read('xl/drawings/_rels/drawing1.xml.rels')):
    print(r.get('Id'), r.get('Target'), r.get('TargetMode'), r.get('Type').rsplit('/', 1)[1])
)";
  const auto read = testing::RunPython(dir, kRead, testing::Quote(saved));
  ASSERT_EQ(0, read.ExitCode) << read.Output;
  EXPECT_EQ("<a:hlinkClick r:id=\"rId1\" tgtFrame=\"_blank\" tooltip=\"Tip\" history=\"0\" highlightClick=\"1\" "
            "endSnd=\"1\" /><a:hlinkMouseOver r:id=\"rId2\" action=\"ppaction://x\" />\n"
            "rId1 https://example.com/a?b=1&c External hyperlink\n"
            "rId2 #Sheet2!A1 None hyperlink\n",
            read.Output);
}

// ---------------------------------------------------------------------------
// An independent reading of seeded random fills, lines and colours

const std::string kOpenpyxlReading = std::string(R"(import sys
from openpyxl.chart.shapes import GraphicalProperties
from openpyxl.xml.functions import fromstring

)") + kOpenpyxlDrawingSummaries + R"(root = fromstring(open(sys.argv[1], 'rb').read())
got = []
for node in root:
    g = GraphicalProperties.from_tree(node)
    # openpyxl gives every shape a line: only a written one counts.
    written = node.find('{http://schemas.openxmlformats.org/drawingml/2006/main}ln') is not None
    got.append(fill(g) + '|' + (line(g.ln) if written else ''))
want = open(sys.argv[2]).read().split('\n')[:-1]
report(want, got)
)";

TEST(XlsxDrawingFills, OpenpyxlReadsRandomFillsLinesAndColoursAsTheModelHoldsThem) {
  testing::TempDir dir;
  TRandomDrawing random;
  DrawingFragment f;
  std::string expected;
  // Each case writes one random spPr. The generator also returns a text summary of each part it
  // builds, so the test knows what openpyxl should report without parsing the XML itself.
  for (int32_t i = 0; i < 1000; ++i) {
    std::string fillText, lineText;
    // 0 gives a fill only, 1 a line only, 2 both. An absent part is passed as null and writes
    // nothing; its summary stays empty, so the expected line still holds its bar.
    const int32_t what = random.Int(0, 2);
    const TFillStyleRef fill = what != 1 ? random.Fill(fillText) : nullptr;
    const TLineStyleRef line = what != 0 ? random.Line(lineText) : nullptr;
    // spPr is started for each case and ended after the line, so the root holds one child per
    // case, in the same order as the lines of expected.txt.
    f.Writer.WriteStartElement2(u"spPr", false);
    f.Drawing.WriteFill(fill.get(), true);
    f.Drawing.WriteLine(line.get(), true, false);
    f.Writer.WriteEndElement();
    expected += fillText + "|" + lineText + "\n";
  }
  // The script reads expected.txt split on newlines and drops the last, empty entry that the
  // trailing newline leaves.
  testing::WriteFile(dir / "drawing.xml", f.Document());
  testing::WriteFile(dir / "expected.txt", expected);
  // xmllint with --noout only checks that the document parses and prints nothing on success, so
  // any output is an error message.
  const auto lint = testing::RunCommand("xmllint --noout " + testing::Quote(dir / "drawing.xml"));
  EXPECT_EQ(0, lint.ExitCode) << lint.Output;
  const std::string files = testing::Quote(dir / "drawing.xml") + " " + testing::Quote(dir / "expected.txt");
  // The script is given the drawing and the expected summaries; the test expects its report to
  // print exactly 1000 1000.
  const auto read = testing::RunPython(dir, kOpenpyxlReading, files);
  ASSERT_EQ(0, read.ExitCode) << read.Output;
  EXPECT_EQ("1000 1000\n", read.Output);
}

}  // namespace xlsx_drawing_fills_test
}  // namespace
}  // namespace dzv
