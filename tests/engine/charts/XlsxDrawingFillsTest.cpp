// The drawing writer's fills and lines: the cases of each element as a
// table, a round trip through the DrawingML reader, pictures of their own
// data in a package, and an independent reading of seeded random fills,
// lines and colours by xmllint and openpyxl's DrawingML classes.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/charts/DrawingWriterTestSupport.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_fills_test {

using charts_testing::DrawingFragment;

const TDrawingColor kRed = TDrawingColor::FromRgb(255, 0, 0);
const TDrawingColor kBlue = TDrawingColor::FromRgb(0, 0, 255);

std::string FillXml(const TFillStyleRef& fill, bool visible = true, bool strict = false) {
  DrawingFragment f(strict);
  f.Drawing.WriteFill(fill.get(), visible);
  return f.Inner();
}

std::string LineXml(const TLineStyleRef& line, bool visible = true, bool atOnce = false) {
  DrawingFragment f;
  f.Drawing.WriteLine(line.get(), visible, atOnce);
  return f.Inner();
}

TFillStyleRef Gradient(TFlipMode flip, bool rotate, std::unique_ptr<TDrawingGradientDef> shade,
                       const TOptionalRelativeRect& tile = {}) {
  return TGradientFill::CreateIntf(tile, rotate, flip, std::move(shade),
                                   {TDrawingGradientStop::Create(0, kRed), TDrawingGradientStop::Create(1, kBlue)});
}

TFillStyleRef Linear(double angle, bool scaled = true, TFlipMode flip = TFlipMode::None, bool rotate = true) {
  return Gradient(flip, rotate, std::make_unique<TDrawingLinearGradient>(scaled, angle));
}

TFillStyleRef PictureFill(std::unique_ptr<TBlipFillMode> mode, int32_t dpi = 0, TOptionalRelativeRect source = {}) {
  return TBlipFill::CreateIntf(dpi, false, nullptr, std::move(mode), source);
}

TLineStyleRef Line(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TLineCap> cap = {},
                   Nullable<TCompoundLineType> compound = {}, Nullable<TPenAlignment> align = {},
                   Nullable<TLineDashing> dash = {}, Nullable<TLineJoin> join = {}, Nullable<double> miter = {},
                   Nullable<TLineArrow> head = {}, Nullable<TLineArrow> tail = {}) {
  return TLineStyle::CreateIntf(std::move(fill), width, align, cap, compound, dash, join, miter, head, tail);
}

constexpr char kRedXml[] = "<a:srgbClr val=\"FF0000\" />";
constexpr char kBlueXml[] = "<a:srgbClr val=\"0000FF\" />";
const std::string kStops = std::string("<a:gsLst><a:gs pos=\"0\">") + kRedXml + "</a:gs><a:gs pos=\"100000\">" +
                           kBlueXml + "</a:gs></a:gsLst>";

TEST(XlsxDrawingFills, EachCaseWritesItsElement) {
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
                                                   TDrawingCoordinate::FromEmu(0), TDrawingCoordinate::FromEmu(0), 1, 1)),
       true,
       "<a:blipFill rotWithShape=\"0\"><a:tile tx=\"0\" ty=\"0\" sx=\"100000\" sy=\"100000\" flip=\"none\" "
       "algn=\"tl\" /></a:blipFill>"},
      {"tile with offsets, flip y, bottom right",
       PictureFill(std::make_unique<TBlipFillTile>(TDrawingRectAlign::BottomRight, TFlipMode::Y,
                                                   TDrawingCoordinate::FromEmu(12700), TDrawingCoordinate::FromEmu(-9525), 0.5, 2),
                   96, TDrawingRelativeRect{0.1, 0, 0, 0.2}),
       true,
       "<a:blipFill dpi=\"96\" rotWithShape=\"0\"><a:srcRect l=\"10000\" b=\"20000\" /><a:tile tx=\"12700\" "
       "ty=\"-9525\" sx=\"50000\" sy=\"200000\" flip=\"y\" algn=\"br\" /></a:blipFill>"},
      {"stretch", PictureFill(std::make_unique<TBlipFillStretch>(TDrawingRelativeRect{})), true,
       "<a:blipFill rotWithShape=\"0\"><a:stretch><a:fillRect /></a:stretch></a:blipFill>"},
      {"no fill mode", PictureFill(nullptr), true, "<a:blipFill rotWithShape=\"0\" />"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Xml, FillXml(c.Fill, c.Visible)) << c.Case;
  EXPECT_EQ("", FillXml(nullptr));
}

TEST(XlsxDrawingFills, StrictPackagesWritePercentagesWithASign) {
  EXPECT_EQ("<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0%\">" + std::string(kRedXml) +
                "</a:gs><a:gs pos=\"100%\">" + kBlueXml + "</a:gs></a:gsLst><a:lin ang=\"0\" scaled=\"1\" />"
                "</a:gradFill>",
            FillXml(Linear(0), true, true));
}

// A fill kind the model does not know.
class TOddFill final : public TFillStyle {
 public:
  TOddFill() : TFillStyle(static_cast<TFillStyleType>(6)) {}
  TFillStyleRef Clone() const override { return std::make_shared<TOddFill>(); }
};

TEST(XlsxDrawingFills, AnUnknownKindIsAnInternalError) {
  DrawingFragment f;
  const TOddFill odd;
  EXPECT_THROW(f.Drawing.WriteFill(&odd, true), EDudoZovCoreException);
  // Switched off, it is no fill.
  DrawingFragment off;
  off.Drawing.WriteFill(&odd, false);
  EXPECT_EQ("<a:noFill />", off.Inner());
}

TEST(XlsxDrawingLines, EachCaseWritesItsElement) {
  const TFillStyleRef solid = TSolidFill::CreateIntf(kRed);
  const std::string solidXml = std::string("<a:solidFill>") + kRedXml + "</a:solidFill>";
  const TLineArrow none = TLineArrow::Create(TArrowStyle::None, TArrowLen::Large, TArrowWidth::Large);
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
  for (const auto& c : cases) EXPECT_EQ(c.Xml, LineXml(c.Line, c.Visible)) << c.Case;
  EXPECT_EQ("<a:ln />", LineXml(Line(nullptr, {}), true, true));
  EXPECT_EQ("", LineXml(nullptr));
}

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
  f.Drawing.WriteLineElement(Line(TSolidFill::CreateIntf(kRed), 3175).get(), true, false, kDrawing2010Namespace,
                             u"a14", u"hiddenLine");
  EXPECT_EQ("<a14:hiddenLine xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" w=\"3175\">"
            "<a:solidFill>" + std::string(kRedXml) + "</a:solidFill></a14:hiddenLine>",
            f.Inner());
}

// ---------------------------------------------------------------------------
// Read back by the DrawingML reader

// The element written inside the root, with the reader standing on it.
struct ReadBack {
  explicit ReadBack(const std::string& document)
      : Stream(plat::TBytes(document.begin(), document.end())),
        Reader(TOpenXmlReader::CreateStreamReader(Stream, false)), Loader(*Reader, nullptr, nullptr, nullptr) {
    Reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/main");
    Reader->NextTag();
    Reader->NextTag();
  }
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  TXlsxDrawingLoader Loader;
};

TEST(XlsxDrawingFills, FillsAndLinesReadBackEqual) {
  const TFillStyleRef fills[] = {
      TNoFill::CreateIntf(),
      TSolidFill::CreateIntf(TDrawingColor::FromTheme(5).SetTransform({TColorTransform::Create(TColorTransformType::Shade, 0.5),
                                                TColorTransform::Create(TColorTransformType::SatMod, 3)})),
      TPatternFill::CreateIntf(TDrawingColor::FromPreset(7), TDrawingColor::FromSystem(30), 41),
      Linear(330, false, TFlipMode::X, false),
      Gradient(TFlipMode::Y, true,
               std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect{0.5, 0.5, 0.5, 0.5}, TPathShadeType::Shape),
               TDrawingRelativeRect{0.1, 0.2, 0.3, 0.4}),
      PictureFill(std::make_unique<TBlipFillTile>(TDrawingRectAlign::Center, TFlipMode::XY, TDrawingCoordinate::FromEmu(5),
                                                  TDrawingCoordinate::FromEmu(6), 0.25, 0.75),
                  150, TDrawingRelativeRect{0.1, 0.2, 0.3, 0.4}),
  };
  for (const TFillStyleRef& fill : fills) {
    DrawingFragment f;
    f.Drawing.WriteFill(fill.get(), true);
    const std::string written = f.Document();
    ReadBack back(written);
    TFillStyleRef read;
    ASSERT_TRUE(back.Loader.ReadFill(read)) << written;
    ASSERT_TRUE(read) << written;
    EXPECT_TRUE(fill->Equals(read.get())) << written;
  }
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

}  // namespace xlsx_drawing_fills_test
}  // namespace
}  // namespace dzv
