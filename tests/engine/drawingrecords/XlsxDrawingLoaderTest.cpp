// The DrawingML reader of .xlsx drawing parts: element cases read from small
// fragments (transforms, fills, lines, effects, pictures, colours,
// non-visual properties, anchors on a sheet), a comment box taken from the
// comment locator, and workbooks made by python3-xlsxwriter and
// python3-openpyxl opened through the workbook object and checked against
// openpyxl's reading, saved as .xls and checked with the drawing record
// walker, and converted back by LibreOffice.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/NoteList.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/CellAddress.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/RowColSize.h"
#include "engine/core/XlsImgType.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjRecord.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "support/Office.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_loader_test {

using testing::Quote;
using testing::RunCommand;
using testing::TempDir;
using testing::ToBytes;
using testing::XlsMessageOf;

// The DrawingML main namespace; TFragment passes it as the reader's main namespace unless a test
// names another, so "a:" elements are read as main-namespace elements.
constexpr char16_t kDrawingMain[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";
// Tests of xdr elements (pictures, anchors, cNvPr) pass this as the main namespace, so their
// unprefixed lookups match the xdr prefix instead of the a prefix.
constexpr char16_t kSpreadsheetDrawing[] = u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
// Declared on every fragment's root element so each prefix the tests use (a, xdr, r, a14)
// resolves; a fragment that used an undeclared prefix would not be well-formed XML.
constexpr char kNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"";

// Test files live in the drawingrecords folder under the build's test data directory.
std::filesystem::path DataFile(const std::string& name) {
  return std::filesystem::path(DVX_TEST_DATA_DIR) / "drawingrecords" / name;
}

// One element with the DrawingML namespaces declared on it, and a loader
// whose reader stands on its start tag.
struct TFragment {
  // Declaration order matters: members are built in this order, and the initializer list builds
  // Reader from Stream and Loader from *Reader, so moving a member up or down would hand a later
  // one an unbuilt object.
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  TXlsxDrawingLoader Loader;

  // The XML text is the element's start tag with the namespaces and the given attributes, then the
  // inner markup and the end tag; the workbook is only needed by readers that look up sheet sizes
  // or the palette.
  TFragment(const std::string& name, const std::string& attributes, const std::string& inner,
            IWorkbookApi* workbook = nullptr, const char16_t* mainNamespace = kDrawingMain)
      : Stream(ToBytes("<" + name + kNamespaces + " " + attributes + ">" + inner + "</" + name + ">")),
        Reader(TOpenXmlReader::CreateStreamReader(Stream, false)),
        Loader(*Reader, nullptr, nullptr, workbook) {
    // Set before the first NextTag so the start tag is matched against the chosen namespace.
    Reader->SetMainNamespace(mainNamespace);
    // Moves the reader onto the root start tag, where every Read* method of the loader expects to
    // begin.
    Reader->NextTag();
  }
};

// The loader writes shape options, type and geometry into ShapeProperties, so a fresh one is
// attached before any reader runs; the tests dereference it without a check.
TObjectPropertiesRef NewObject() {
  TObjectPropertiesRef object = TObjectProperties::CreateIntf();
  object->ShapeProperties = TShapeProperties::CreateIntf();
  return object;
}

// Wraps the inner markup in an a:spPr element and returns everything ReadShapeProps stored on a
// new object.
TObjectPropertiesRef ShapeProps(const std::string& attributes, const std::string& inner) {
  TFragment f("a:spPr", attributes, inner);
  TObjectPropertiesRef object = NewObject();
  f.Loader.ReadShapeProps(*object);
  return object;
}

// The found flag is thrown away here; the one test that needs it builds its own fragment.
TDrawingColor Color(const std::string& inner, IWorkbookApi* workbook = nullptr) {
  TFragment f("a:solidFill", "", inner, workbook);
  bool found = false;
  return f.Loader.ReadColor(found);
}

// Gives null when the loader returns some other fill kind, so callers check it before use.
std::shared_ptr<IBlipFill> BlipFill(const std::string& inner) {
  TFragment f("a:blipFill", "", inner);
  return std::dynamic_pointer_cast<IBlipFill>(f.Loader.ReadBlipFill());
}

// ---------------------------------------------------------------------------
// Shape properties

TEST(XlsxDrawingLoader, TransformTurnsAgainstASingleFlip) {
  // One rotation case: the xfrm attributes and the rotation option expected in 16.16 fixed point.
  struct {
    const char* Attributes;
    int64_t Rotation;  // 16.16, 0 for none stored
  } cases[] = {
      {"rot=\"5400000\" flipH=\"1\"", -90 * 65536},
      {"rot=\"5400000\" flipH=\"1\" flipV=\"1\"", 90 * 65536},
      {"rot=\"5400000\" flipV=\"true\"", -90 * 65536},
      {"rot=\"2700000\"", 45 * 65536},
      {"", 0},
  };
  // DrawingML angles are 60,000ths of a degree: rot 5400000 is 90 degrees, stored as 90 * 65536 =
  // 5898240. A single flip, H or V, negates it to -90; both flips cancel and keep +90; 2700000
  // without flips is 45 degrees.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    const TObjectPropertiesRef object =
        ShapeProps("", std::string("<a:xfrm ") + c.Attributes + "><a:off x=\"12\" y=\"34\"/><a:ext cx=\"56\" cy=\"78\"/></a:xfrm>");
    // The default 0 covers the last case, where no rotation attribute means no option is stored at
    // all.
    EXPECT_EQ(c.Rotation, object->ShapeProperties->ShapeOptions->GetNumber(0x0004, 0));
    // The frame is the off and ext values as given, untouched by rotation or flips.
    EXPECT_EQ((TObjectFrame{12, 34, 56, 78}), object->Frame);
  }
}

TEST(XlsxDrawingLoader, BlackAndWhiteModeIsStoredUnlessColour) {
  // The default -1 marks an option that was not stored: black is stored as 8, while clr and a
  // missing bwMode store nothing.
  EXPECT_EQ(8, ShapeProps("bwMode=\"black\"", "")->ShapeProperties->ShapeOptions->GetNumber(0x0304, -1));
  EXPECT_EQ(-1, ShapeProps("bwMode=\"clr\"", "")->ShapeProperties->ShapeOptions->GetNumber(0x0304, -1));
  EXPECT_EQ(-1, ShapeProps("", "")->ShapeProperties->ShapeOptions->GetNumber(0x0304, -1));
}

TEST(XlsxDrawingLoader, LinesKeepWhatTheModelDoesNotHold) {
  // An empty a:ln still switches the line on but leaves its width unset, so a width default is not
  // invented by the reader.
  const TObjectPropertiesRef plain = ShapeProps("", "<a:ln/>");
  ASSERT_TRUE(plain->Line);
  EXPECT_TRUE(plain->Line->GetHasLine());
  EXPECT_FALSE(plain->Line->GetLineStyle()->GetWidth().GetHasValue());

  // w 12700 EMU is one point; miter lim 800000 is in 100,000ths, so 8.0; the head end gives only a
  // width and the tail end only a length, so each missing size should come out as medium.
  const TObjectPropertiesRef line = ShapeProps(
      "", "<a:ln w=\"12700\" cap=\"rnd\" cmpd=\"dbl\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
          "<a:custDash><a:ds d=\"100000\" sp=\"50000\"/></a:custDash><a:miter lim=\"800000\"/>"
          "<a:headEnd type=\"triangle\" w=\"lg\"/><a:tailEnd type=\"oval\" len=\"sm\"/></a:ln>");
  const TLineStyleRef style = line->Line->GetLineStyle();
  ASSERT_TRUE(style);
  EXPECT_EQ(12700, style->GetWidth().GetValue());
  EXPECT_EQ(TLineCap::Round, style->GetCap().GetValue());
  EXPECT_EQ(TCompoundLineType::Double, style->GetCompoundType().GetValue());
  EXPECT_EQ(TLineJoin::Miter, style->GetJoin().GetValue());
  EXPECT_DOUBLE_EQ(8.0, style->GetMiterLimit().GetValue());
  // Head end: len missing, so Medium, and w="lg" gives Large.
  EXPECT_EQ(TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Medium, TArrowWidth::Large),
            style->GetHeadEnd().GetValue());
  // Tail end: len="sm" gives Small, and the missing w gives Medium.
  EXPECT_EQ(TLineArrow::Create(TArrowStyle::Oval, TArrowLen::Small, TArrowWidth::Medium),
            style->GetTailEnd().GetValue());
  // The line's solid fill keeps the red with a full alpha byte, 0xFF in the top byte.
  auto fill = std::dynamic_pointer_cast<ISolidFill>(style->GetFill());
  ASSERT_TRUE(fill);
  EXPECT_EQ(0xFFFF0000u, fill->GetColor().GetRGB().Argb);
  // custDash has no place in the line model, so its element is kept whole as one extra XML string,
  // attributes included, to be written back later.
  const TExtraXml& kept = TLineStyle::GetExtraXml(style.get());
  ASSERT_EQ(1u, kept.size());
  EXPECT_NE(std::u16string::npos, kept[0].find(u"custDash"));
  EXPECT_NE(std::u16string::npos, kept[0].find(u"sp=\"50000\""));
}

TEST(XlsxDrawingLoader, FillsAndTheirDefaults) {
  // An empty pattern fill: cross, black on white.
  const TObjectPropertiesRef pattern = ShapeProps("", "<a:pattFill/>");
  // The empty pattFill takes a default pattern, foreground and background; the comment above names
  // them.
  auto patternFill = std::dynamic_pointer_cast<IPatternFill>(pattern->Fill->GetFillStyle());
  ASSERT_TRUE(patternFill);
  EXPECT_EQ(22, patternFill->GetPattern());
  EXPECT_EQ(0xFF000000u, patternFill->GetForeColor().GetRGB().Argb);
  EXPECT_EQ(0xFFFFFFFFu, patternFill->GetBackColor().GetRGB().Argb);

  // No fill with a hidden solid red: red kept, switched off.
  const TObjectPropertiesRef hidden = ShapeProps(
      "", "<a:noFill/><a:extLst><a:ext uri=\"{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}\"><a14:hiddenFill>"
          "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a14:hiddenFill></a:ext></a:extLst>");
  // The a14 hidden fill follows a noFill: the fill object exists, is switched off, and holds the
  // hidden red as its style.
  ASSERT_TRUE(hidden->Fill);
  EXPECT_FALSE(hidden->Fill->GetHasFill());
  auto red = std::dynamic_pointer_cast<ISolidFill>(hidden->Fill->GetFillStyle());
  ASSERT_TRUE(red);
  EXPECT_EQ(0xFFFF0000u, red->GetColor().GetRGB().Argb);

  // A hidden fill does not replace a fill that shows.
  const TObjectPropertiesRef shown = ShapeProps(
      "", "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:extLst>"
          "<a:ext uri=\"{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}\"><a14:hiddenFill>"
          "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a14:hiddenFill></a:ext></a:extLst>");
  // With a visible solid fill first, the hidden fill is read but does not take its place: green
  // stays and stays on.
  EXPECT_TRUE(shown->Fill->GetHasFill());
  EXPECT_EQ(0xFF00FF00u,
            std::dynamic_pointer_cast<ISolidFill>(shown->Fill->GetFillStyle())->GetColor().GetRGB().Argb);

  // An empty solid fill leaves the fill before it.
  const TObjectPropertiesRef kept =
      ShapeProps("", "<a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:solidFill/>");
  // The second, empty solidFill finds no colour, so the blue one read before it is kept.
  EXPECT_EQ(0xFF0000FFu,
            std::dynamic_pointer_cast<ISolidFill>(kept->Fill->GetFillStyle())->GetColor().GetRGB().Argb);

  // A gradient: stops in order, its linear shade and tile rectangle.
  const TObjectPropertiesRef gradient = ShapeProps(
      "", "<a:gradFill flip=\"xy\" rotWithShape=\"0\"><a:gsLst><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/>"
          "</a:gs><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst><a:lin ang=\"1800000\" "
          "scaled=\"1\"/><a:tileRect l=\"50%\"/></a:gradFill>");
  // The stops are listed at 100000 then 0, yet stop 0 is red, so the reader sorts stops by
  // position. lin ang 1800000 / 60000 is 30 degrees, and tileRect l="50%" becomes 0.5.
  auto gradientFill = std::dynamic_pointer_cast<IGradientFill>(gradient->Fill->GetFillStyle());
  ASSERT_TRUE(gradientFill);
  EXPECT_EQ(TFlipMode::XY, gradientFill->GetFlip());
  EXPECT_FALSE(gradientFill->GetRotateWithShape());
  ASSERT_EQ(2u, gradientFill->GetStops().size());
  EXPECT_EQ(0xFFFF0000u, gradientFill->GetStops()[0].Color.GetRGB().Argb);
  auto* linear = dynamic_cast<const TDrawingLinearGradient*>(gradientFill->GetGradientDef());
  ASSERT_NE(nullptr, linear);
  EXPECT_DOUBLE_EQ(30, linear->GetAngle());
  EXPECT_TRUE(linear->GetScaled());
  EXPECT_DOUBLE_EQ(0.5, gradientFill->GetTileRect().GetValue().Left);

  // A gradient without stops ends the read with the invalid-file message instead of yielding an
  // empty gradient.
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([] { ShapeProps("", "<a:gradFill><a:gsLst/></a:gradFill>"); }));
}

// An empty a:reflection must get every default the model needs, and the shadow's values are
// converted one by one.
TEST(XlsxDrawingLoader, EffectsTakeTheirDefaults) {
  const TObjectPropertiesRef object =
      ShapeProps("", "<a:effectLst><a:reflection/><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\">"
                     "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
                     "<a:scene3d><a:camera prst=\"orthographicFront\"/></a:scene3d>");
  ASSERT_TRUE(object->EffectStyle);
  ASSERT_TRUE(object->EffectStyle->Effects);
  const TEffectList* list = object->EffectStyle->Effects->GetEffectList();
  ASSERT_NE(nullptr, list);
  ASSERT_TRUE(list->Reflection);
  // Alphas, positions and scales come out as fractions, so 1 stands for 100%.
  EXPECT_DOUBLE_EQ(1, list->Reflection->StartAlpha);
  EXPECT_DOUBLE_EQ(1, list->Reflection->EndPosition);
  EXPECT_DOUBLE_EQ(90, list->Reflection->FadeDirection);
  EXPECT_DOUBLE_EQ(1, list->Reflection->ScaleX);
  EXPECT_DOUBLE_EQ(1, list->Reflection->ScaleY);
  EXPECT_EQ(TDrawingRectAlign::Bottom, list->Reflection->Alignment);
  ASSERT_TRUE(list->OuterShadow);
  // The blur radius stays in EMU, while dir 5400000 becomes 90 degrees.
  EXPECT_EQ(40000, list->OuterShadow->BlurRadius);
  EXPECT_DOUBLE_EQ(90, list->OuterShadow->Direction);
  // The alpha child of the shadow colour is kept as one colour transform, not folded into the
  // colour.
  EXPECT_EQ(1u, list->OuterShadow->Color.GetTransform().size());
  // scene3d is not modelled; its XML is kept as text, so the camera preset can be found in it.
  EXPECT_NE(std::u16string::npos, object->EffectStyle->Scene3DXml.find(u"orthographicFront"));
}

// A preset geometry with one adjust value, plus an a14 shadow flag under an extension.
TEST(XlsxDrawingLoader, ObscuredShadowAndPresetAdjustValues) {
  const TObjectPropertiesRef object = ShapeProps(
      "", "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst></a:prstGeom>"
          "<a:extLst><a:ext uri=\"{53640926-AAD7-44D8-BBD7-CCE9431645EC}\"><a14:shadowObscured val=\"1\"/>"
          "</a:ext></a:extLst>");
  const TShapeProperties& shape = *object->ShapeProperties;
  // roundRect maps to shape type 2 and still keeps its geometry object.
  EXPECT_EQ(2, shape.ShapeType);  // roundRectangle
  ASSERT_TRUE(shape.ShapeGeom);
  // The adjust value is stored as a shape option in the shape's own units, so fmla "val 25000"
  // gives 5400.
  EXPECT_EQ(5400, shape.ShapeOptions->GetNumber(0x0147, -1));
  // The a14 shadowObscured flag ends up as a bit of a boolean option, checked with default false.
  EXPECT_TRUE(shape.ShapeOptions->GetBoolBit(0x023F, false, 0));
}

// ---------------------------------------------------------------------------
// Picture fills

TEST(XlsxDrawingLoader, PictureFillCropAndModes) {
  // srcRect values are 100,000ths or percentages: l="10000" is 0.1 and r="25%" is 0.25. A stretch
  // without fillRect leaves no fill mode.
  const auto cropped = BlipFill("<a:blip/><a:srcRect l=\"10000\" r=\"25%\"/><a:stretch/>");
  ASSERT_TRUE(cropped);
  const TDrawingRelativeRect crop = cropped->GetSourceRect().GetValue();
  EXPECT_DOUBLE_EQ(0.1, crop.Left);
  EXPECT_DOUBLE_EQ(0.25, crop.Right);
  EXPECT_EQ(nullptr, cropped->GetFillMode());
  // No embed: a picture without bytes.
  ASSERT_TRUE(cropped->GetBlip());
  // The blip has no r:embed, so its data stays empty and no relationship is looked up.
  EXPECT_TRUE(cropped->GetBlip()->GetData().empty());

  // With both stretch and tile, the tile wins. An empty a:tile takes the defaults: no offset,
  // scale 1, no flip, top-left alignment; with no srcRect the source rectangle stays unset.
  const auto tiled = BlipFill("<a:stretch><a:fillRect/></a:stretch><a:tile/>");
  auto* tile = dynamic_cast<const TBlipFillTile*>(tiled->GetFillMode());
  ASSERT_NE(nullptr, tile);
  EXPECT_EQ(0, tile->GetTx().GetEmu());
  EXPECT_DOUBLE_EQ(1, tile->GetSx());
  EXPECT_DOUBLE_EQ(1, tile->GetSy());
  EXPECT_EQ(TFlipMode::None, tile->GetFlip());
  EXPECT_EQ(TDrawingRectAlign::TopLeft, tile->GetAlignment());
  EXPECT_FALSE(tiled->GetSourceRect().GetHasValue());

  // A stretch with fillRect alone gives a stretch fill mode.
  EXPECT_NE(nullptr, dynamic_cast<const TBlipFillStretch*>(BlipFill("<a:stretch><a:fillRect/></a:stretch>")->GetFillMode()));
}

// The children of a:blip become transforms in document order, except a clrChange without clrTo,
// which is dropped; elements the model lacks, such as lum and extLst, are kept by name with their
// XML.
TEST(XlsxDrawingLoader, PictureTransformsInOrder) {
  const auto fill = BlipFill(
      "<a:blip cstate=\"print\"><a:alphaModFix amt=\"50000\"/><a:clrChange><a:clrFrom><a:srgbClr val=\"FFFFFF\"/>"
      "</a:clrFrom></a:clrChange><a:lum bright=\"20000\"/><a:clrChange useA=\"0\"><a:clrFrom><a:srgbClr "
      "val=\"FFFFFF\"/></a:clrFrom><a:clrTo><a:srgbClr val=\"000000\"/></a:clrTo></a:clrChange>"
      "<a:extLst><a:ext uri=\"{X}\"/></a:extLst></a:blip>");
  const TBlipRef blip = fill->GetBlip();
  // cstate="print" sets the blip's compression.
  EXPECT_EQ(TBlipCompression::Print, blip->GetCompression());
  const TBlipTransformList* list = blip->GetTransforms();
  ASSERT_NE(nullptr, list);
  // The clrChange without clrTo adds nothing.
  ASSERT_EQ(4, list->GetCount());
  auto* alpha = dynamic_cast<const TAlphaModFixBlipTransform*>(list->GetItem(0));
  ASSERT_NE(nullptr, alpha);
  // alphaModFix amt 50000 of 100,000 is 0.5.
  EXPECT_DOUBLE_EQ(0.5, alpha->GetAmount());
  auto* lum = dynamic_cast<const TUnknownBlipTransform*>(list->GetItem(1));
  ASSERT_NE(nullptr, lum);
  EXPECT_EQ(u"lum", lum->GetName());
  auto* change = dynamic_cast<const TColorChangeBlipTransform*>(list->GetItem(2));
  ASSERT_NE(nullptr, change);
  // The clrChange that has both colours comes third, since the one without clrTo was dropped; its
  // useA="0" shows in GetUseAlpha.
  EXPECT_FALSE(change->GetUseAlpha());
  auto* ext = dynamic_cast<const TUnknownBlipTransform*>(list->GetItem(3));
  ASSERT_NE(nullptr, ext);
  EXPECT_EQ(u"extLst", ext->GetName());
  // The extension's XML is kept word for word, its uri included.
  EXPECT_NE(std::u16string::npos, ext->GetXml().find(u"{X}"));
}

// ---------------------------------------------------------------------------
// Colours

TEST(XlsxDrawingLoader, ColourKindsAndNames) {
  // phClr is a placeholder, not a theme slot, so it reads as -1; accent1 and tx1 map to the
  // numbers asserted here.
  EXPECT_EQ(-1, Color("<a:schemeClr val=\"phClr\"/>").GetTheme());
  EXPECT_EQ(4, Color("<a:schemeClr val=\"accent1\"/>").GetTheme());
  EXPECT_EQ(257, Color("<a:schemeClr val=\"tx1\"/>").GetTheme());
  // The two spellings, darkGrey and dkGray, give the same preset.
  EXPECT_EQ(28, Color("<a:prstClr val=\"darkGrey\"/>").GetPreset());
  EXPECT_EQ(28, Color("<a:prstClr val=\"dkGray\"/>").GetPreset());
  EXPECT_EQ(83, Color("<a:prstClr val=\"mediumBlue\"/>").GetPreset());
  // A system colour is read by its val name; lastClr is not what ends up stored.
  EXPECT_EQ(28, Color("<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>").GetSystem());
  // The clamped name reader gives bg1 0 and folHlink 11.
  EXPECT_EQ(0, TXlsxDrawingLoader::ReadThemeColorNameClamped(u"bg1"));
  EXPECT_EQ(11, TXlsxDrawingLoader::ReadThemeColorNameClamped(u"folHlink"));

  // Alpha is forced; the second colour child wins with its own transforms.
  EXPECT_EQ(0xFFFF0000u, Color("<a:srgbClr val=\"80FF0000\"/>").GetRGB().Argb);
  // Two colour children in one solidFill: the second replaces the first whole, and the first one's
  // alpha transform goes with it.
  const TDrawingColor second =
      Color("<a:srgbClr val=\"FF0000\"><a:alpha val=\"1000\"/></a:srgbClr><a:srgbClr val=\"00FF00\"/>");
  EXPECT_EQ(0xFF00FF00u, second.GetRGB().Argb);
  EXPECT_FALSE(second.HasTransforms());

  // Transforms are kept in order with values as fractions: lumMod 75000 is 0.75 and lumOff 25000
  // is 0.25.
  const TColorTransformList transforms =
      Color("<a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/><a:lumOff val=\"25000\"/></a:schemeClr>")
          .GetTransform();
  ASSERT_EQ(2u, transforms.size());
  EXPECT_EQ(TColorTransformType::LumMod, transforms[0].ColorTransformType);
  EXPECT_DOUBLE_EQ(0.75, transforms[0].Value);
  EXPECT_EQ(TColorTransformType::LumOff, transforms[1].ColorTransformType);
  EXPECT_DOUBLE_EQ(0.25, transforms[1].Value);

  // An empty colour element: no colour found.
  bool found = true;
  // The reader starts on a:effectLst; NextTag moves it to the empty a:solidFill, and reading there
  // finds no colour child.
  TFragment empty("a:effectLst", "", "<a:solidFill/><a:glow/>");
  empty.Reader->NextTag();
  empty.Loader.ReadColor(found);
  // found started as true, so this shows ReadColor sets it false itself rather than leaving it
  // alone.
  EXPECT_FALSE(found);
}

// The a14 legacySpreadsheetColorIndex overrides the RGB value, and both cases need a workbook for
// the palette lookup.
TEST(XlsxDrawingLoader, LegacySpreadsheetColourIndexes) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Index 2 gives a preset colour, 114, not the RGB.
  EXPECT_EQ(114, Color("<a:srgbClr val=\"00FF00\" a14:legacySpreadsheetColorIndex=\"2\"/>", &book).GetPreset());
  const TDrawingColor palette = Color("<a:srgbClr val=\"00FF00\" a14:legacySpreadsheetColorIndex=\"10\"/>", &book);
  // Index 10 gives the RGB of workbook colour index 3 as the workbook itself resolves it.
  EXPECT_EQ(TExcelColor::FromIndex(3).ToColor(&book).Argb, palette.GetRGB().Argb);
}

// ---------------------------------------------------------------------------
// Non-visual properties

TEST(XlsxDrawingLoader, NonVisualProperties) {
  // Besides the plain attributes, the extension list holds two unknown extensions and an a14
  // compatExt carrying the legacy shape id.
  TFragment f("xdr:cNvPr", "id=\"7\" name=\"Picture 7\" descr=\"Alt\" title=\"T\" hidden=\"1\"",
              "<a:extLst><a:ext uri=\"{A}\"><x/></a:ext><a:ext uri=\"{B}\"><y/></a:ext>"
              "<a:ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\"><a14:compatExt spid=\"_x0000_s1025\"/>"
              "</a:ext></a:extLst>");
  TObjectPropertiesRef object = NewObject();
  f.Loader.ReadNonVisualProps(*object);
  EXPECT_EQ(7, object->ShapeId);
  EXPECT_EQ(u"Picture 7", object->ShapeName);
  EXPECT_EQ(u"Alt", object->AltText);
  EXPECT_EQ(u"T", object->Title);
  EXPECT_TRUE(object->Hidden);
  // The spid "_x0000_s1025" uses the OOXML _xHHHH_ escape, so it decodes to a NUL then "s1025";
  // the expected string gets an explicit length of 6 because a literal alone would stop at the
  // NUL.
  EXPECT_EQ(plat::UString(u"\0s1025", 6), object->LegacyShapeKey);
  // Of the two unknown extensions, the kept XML must hold the second and must not hold the first,
  // and the compatExt is taken out into LegacyShapeKey.
  EXPECT_NE(std::u16string::npos, object->NonVisualExtensionXml.find(u"{B}"));
  EXPECT_EQ(std::u16string::npos, object->NonVisualExtensionXml.find(u"{A}"));

  // A negative id and a cNvPr with only a name, so no id, are both rejected with the invalid-file
  // message.
  for (const char* attributes : {"id=\"-1\"", "name=\"x\""}) {
    SCOPED_TRACE(attributes);
    EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] {
                TFragment bad("xdr:cNvPr", attributes, "");
                TObjectPropertiesRef o = NewObject();
                bad.Loader.ReadNonVisualProps(*o);
              }));
  }
}

// A picture whose cNvPicPr turns preferRelativeResize off and carries an a14 cameraTool range.
TEST(XlsxDrawingLoader, PictureLocksAndCameraTool) {
  TFragment f("xdr:pic", "",
              "<xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Camera\"/><xdr:cNvPicPr preferRelativeResize=\"0\">"
              "<a:picLocks noMove=\"1\"/><a:extLst><a:ext uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\">"
              "<a14:cameraTool cellRange=\"Sheet1!A1:C3\"/></a:ext></a:extLst></xdr:cNvPicPr></xdr:nvPicPr>",
              nullptr, kSpreadsheetDrawing);
  TObjectPropertiesRef object = NewObject();
  f.Loader.ReadPicture(*object);
  // Only noMove is locked, so the aspect ratio is not locked.
  EXPECT_FALSE(object->LockAspectRatio);
  EXPECT_FALSE(object->PreferRelativeSize);
  // The camera tool makes it a cell-range picture, and its range text goes unchanged to
  // LinkedCell.
  EXPECT_TRUE(object->IsCellRangePicture);
  EXPECT_EQ(u"Sheet1!A1:C3", object->LinkedCell);
  // This cNvPr has no compatExt, so no legacy key is set.
  EXPECT_TRUE(object->LegacyShapeKey.empty());

  TFragment locked("xdr:cNvPicPr", "", "<a:picLocks noChangeAspect=\"1\"/>", nullptr, kSpreadsheetDrawing);
  TObjectPropertiesRef other = NewObject();
  TFragment pic("xdr:pic", "", "<xdr:nvPicPr><xdr:cNvPr id=\"3\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
                "</xdr:cNvPicPr></xdr:nvPicPr>", nullptr, kSpreadsheetDrawing);
  // Here picLocks noChangeAspect="1" is read inside a whole picture, which locks the aspect ratio.
  pic.Loader.ReadPicture(*other);
  EXPECT_TRUE(other->LockAspectRatio);
}

// ---------------------------------------------------------------------------
// Anchors on a sheet

struct TAnchorCase {
  // Label of one anchor case.
  const char* Name;
  // Markup of that case.
  std::string Xml;
};

// Reads one anchor element of the given kind against sheet 0 of the book and returns only the
// anchor; a null anchor means the reader declined to place the object.
TClientAnchor AnchorOf(TDzvSpreadsheet& book, const std::string& element, const std::string& attributes,
                       const std::string& inner, int32_t kind) {
  TFragment f(element, attributes, inner, &book, kSpreadsheetDrawing);
  TObjectPropertiesRef object = NewObject();
  // Sheet 0 of the model: the marker values of these tests are used as they stand, counted from 0.
  TSheet& sheet = book.Model().Sheet(0);
  f.Loader.ReadObjProps(&sheet, sheet.Globals, *object, kind);
  return object->Anchor;
}

// Writes an xdr marker with its children in schema order (col, colOff, row, rowOff); the offsets
// are text, so they can be EMU numbers or universal measures.
std::string Marker(const std::string& name, int row, int col, const std::string& rowOff, const std::string& colOff) {
  return "<xdr:" + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" + colOff +
         "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" + rowOff + "</xdr:rowOff></xdr:" +
         name + ">";
}

TEST(XlsxDrawingLoader, AnchorKindsTypesAndUnits) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // The far marker shared by every two-cell case.
  const std::string to = Marker("to", 6, 5, "0", "0");

  // Universal measures are the same lengths in EMU.
  const TClientAnchor emu = AnchorOf(book, "xdr:twoCellAnchor", "", Marker("from", 2, 1, "127000", "540000") + to,
                                     kXlsxTwoCellAnchor);
  ASSERT_TRUE(emu.IsNotNull());
  EXPECT_EQ(emu, AnchorOf(book, "xdr:twoCellAnchor", "", Marker("from", 2, 1, "10pt", "1.5cm") + to,
                          kXlsxTwoCellAnchor));
  // 1.4 cm is 504,000 EMU, so the anchor must differ, showing the unit is not rounded away.
  EXPECT_NE(emu, AnchorOf(book, "xdr:twoCellAnchor", "", Marker("from", 2, 1, "10pt", "1.4cm") + to,
                          kXlsxTwoCellAnchor));
  EXPECT_EQ(2, emu.Row1);
  EXPECT_EQ(1, emu.Col1);
  // A two-cell anchor without editAs stores flags 0, and ExtraValue records which anchor element
  // was read.
  EXPECT_EQ(0, emu.AnchorFlags);
  EXPECT_EQ(kXlsxTwoCellAnchor, emu.ExtraValue);

  // editAs oneCell stores flags 2 and editAs absolute stores 3.
  EXPECT_EQ(2, AnchorOf(book, "xdr:twoCellAnchor", "editAs=\"oneCell\"", Marker("from", 2, 1, "0", "0") + to,
                        kXlsxTwoCellAnchor)
                   .AnchorFlags);
  EXPECT_EQ(3, AnchorOf(book, "xdr:twoCellAnchor", "editAs=\"absolute\"", Marker("from", 2, 1, "0", "0") + to,
                        kXlsxTwoCellAnchor)
                   .AnchorFlags);
  // 952500 EMU is 100 pixels and 476250 EMU is 50 pixels, at 9,525 EMU a pixel.
  const std::string ext = "<xdr:ext cx=\"952500\" cy=\"476250\"/>";
  const TClientAnchor one =
      AnchorOf(book, "xdr:oneCellAnchor", "editAs=\"absolute\"", Marker("from", 4, 2, "0", "0") + ext,
               kXlsxOneCellAnchor);
  // On a oneCellAnchor, editAs="absolute" still stores 2, the one-cell value, not 3.
  EXPECT_EQ(2, one.AnchorFlags);
  EXPECT_EQ(kXlsxOneCellAnchor, one.ExtraValue);
  EXPECT_EQ(4, one.Row1);

  // At 0, 0: row 1, column 1 (0 and 0 counted from 0), no offsets.
  const TClientAnchor absolute =
      AnchorOf(book, "xdr:absoluteAnchor", "", "<xdr:pos x=\"0\" y=\"0\"/>" + ext, kXlsxAbsoluteAnchor);
  ASSERT_TRUE(absolute.IsNotNull());
  EXPECT_EQ(0, absolute.Row1);
  EXPECT_EQ(0, absolute.Col1);
  EXPECT_EQ(0, absolute.Dx1);
  EXPECT_EQ(0, absolute.Dy1);
  EXPECT_EQ(3, absolute.AnchorFlags);
  EXPECT_EQ(kXlsxAbsoluteAnchor, absolute.ExtraValue);

  // No anchor: a missing marker, a row before the first, an empty extent.
  EXPECT_TRUE(AnchorOf(book, "xdr:twoCellAnchor", "", Marker("from", 2, 1, "0", "0"), kXlsxTwoCellAnchor).IsNull());
  // A from row of -1, before the first row, gives a null anchor.
  EXPECT_TRUE(AnchorOf(book, "xdr:twoCellAnchor", "", Marker("from", -1, 1, "0", "0") + to, kXlsxTwoCellAnchor)
                  .IsNull());
  // A zero width makes the extent empty even though the height is 5, so no anchor is stored.
  EXPECT_TRUE(AnchorOf(book, "xdr:oneCellAnchor", "", Marker("from", 4, 2, "0", "0") + "<xdr:ext cx=\"0\" cy=\"5\"/>",
                       kXlsxOneCellAnchor)
                  .IsNull());
  // An extent past 32 bits of pixels is a range error.
  EXPECT_THROW(AnchorOf(book, "xdr:oneCellAnchor", "",
                        Marker("from", 4, 2, "0", "0") + "<xdr:ext cx=\"9000000000000000\" cy=\"5\"/>",
                        kXlsxOneCellAnchor),
               plat::ERangeError);
}

// A marker's cell number past the sheet, up to the largest a 32-bit number
// holds, is taken as one just past the sheet; a position a million rows down
// lands in its row.
TEST(XlsxDrawingLoader, MarkersPastTheSheetAndPositionsFarDown) {
  SetFileFormatMode(0);  // the xlsx sheet's 1,048,576 rows, whatever a test before set
  TDzvSpreadsheet book;
  book.NewFile(1);
  const std::string ext = "<xdr:ext cx=\"952500\" cy=\"476250\"/>";
  // Same extent every time, so only the marker cell changes between the compared anchors.
  const auto oneCell = [&](int row, int col) {
    return AnchorOf(book, "xdr:oneCellAnchor", "", Marker("from", row, col, "0", "0") + ext, kXlsxOneCellAnchor);
  };
  // Column 20000 is already past the sheet, so it must give the same anchor as the largest int.
  EXPECT_EQ(oneCell(4, 20000), oneCell(4, 2147483647));
  // Row 2,000,000 is past the 1,048,576 rows, so it must equal the largest int row.
  EXPECT_EQ(oneCell(2000000, 2), oneCell(2147483647, 2));
  // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int literal; it
  // must be handled like -1.
  EXPECT_EQ(oneCell(-1, 2), oneCell(-2147483647 - 1, 2));

  // One pixel into row 999,001 (9,525 EMU a pixel, 15 twentieths of a
  // point); the object is 50 pixels tall.
  const int64_t rowPixels = SheetSizes::DefaultRowHeightEx(book.Model().Sheet(0), false) / 15;
  // Checks the height is a whole number of pixels so the arithmetic below is exact.
  ASSERT_EQ(0, SheetSizes::DefaultRowHeightEx(book.Model().Sheet(0), false) % 15);
  // y is 9,525 EMU times (rowPixels * 999000 + 1) pixels; with 20-pixel rows that is 19,980,001
  // pixels, one pixel into the row after 999,000 full rows.
  const std::string far =
      "<xdr:pos x=\"0\" y=\"" + std::to_string(9525 * (rowPixels * 999000 + 1)) + "\"/>" + ext;
  const TClientAnchor absolute = AnchorOf(book, "xdr:absoluteAnchor", "", far, kXlsxAbsoluteAnchor);
  ASSERT_TRUE(absolute.IsNotNull());
  // Row1 counts from 0, so 999000 is the row the position lands in, and Dy1 is a small nonzero
  // offset below 64.
  EXPECT_EQ(999000, absolute.Row1);
  EXPECT_GT(absolute.Dy1, 0);
  EXPECT_LT(absolute.Dy1, 64);
  // The 50-pixel height spans 50 / rowPixels whole rows: with 20-pixel rows 2, so Row2 is 999002.
  EXPECT_EQ(999000 + 50 / rowPixels, absolute.Row2);
}

// Control anchors use plain from and to elements, not xdr ones. Flags depend on the move and size
// attributes: none gives 3, moveWithCells 2, both 0.
TEST(XlsxDrawingLoader, ControlAnchorsAreStoredOneBased) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TSheet& sheet = book.Model().Sheet(0);
  struct {
    const char* Attributes;
    int32_t Flags;
  } cases[] = {{"", 3}, {"moveWithCells=\"1\"", 2}, {"moveWithCells=\"1\" sizeWithCells=\"1\"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    TFragment f("anchor", c.Attributes,
                "<from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff>"
                "</from><to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0"
                "</xdr:rowOff></to>",
                &book);
    TControlProperties control;
    f.Loader.ReadControlAnchor(&sheet, control);
    ASSERT_TRUE(control.Anchor.IsNotNull());
    EXPECT_EQ(c.Flags, control.Anchor.AnchorFlags);
    // Marker col 1, row 2 is stored as Row1 3 and Col1 2, and col 3, row 5 as Row2 6 and Col2 4:
    // one more than each marker value.
    EXPECT_EQ(3, control.Anchor.Row1);
    EXPECT_EQ(2, control.Anchor.Col1);
    EXPECT_EQ(6, control.Anchor.Row2);
    EXPECT_EQ(4, control.Anchor.Col2);
  }
  // Without its far marker no anchor is stored.
  TFragment half("anchor", "", "<from><xdr:col>1</xdr:col><xdr:row>2</xdr:row></from>", &book);
  TControlProperties control;
  half.Loader.ReadControlAnchor(&sheet, control);
  EXPECT_TRUE(control.Anchor.IsNull());
}

// ---------------------------------------------------------------------------
// Workbooks

struct TOpenedPart {
  // Declared before Reader, so it is built before the constructor body creates the reader and
  // destroyed after it.
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  // Initialized before the constructor body, where it is handed to CreateForPackage.
  bool Strict = false;
  // Reads the whole file into memory and opens it as a package.
  explicit TOpenedPart(const std::filesystem::path& file) : Stream(plat::ReadFileBytes(file)) {
    Reader = TOpenXmlReader::CreateForPackage(Stream, Strict, true, false, 0, u"book.xlsx", nullptr, true);
  }
};

// Runs the picture-making script once into a temp folder, and keeps its description lines of 11
// fields, which the picture tests match against.
struct TMade {
  TempDir Dir;
  // Field 0 is the file, 1 the anchor kind, 2 and 3 the 0-based row and column, 4 and 5 the row
  // and column offsets, 6 and 7 the extent, 8 and 9 the absolute position, 10 the picture md5.
  std::vector<std::vector<std::string>> Described;  // openpyxl's lines, split
  TMade() {
    const auto made = RunCommand(DVX_TEST_PYTHON " " + Quote(DataFile("make_xlsx_pictures.py")) + " " +
                                 Quote(Dir.Path()));
    EXPECT_EQ(0, made.ExitCode) << made.Output;
    std::istringstream lines(made.Output);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string w; fields >> w;) words.push_back(w);
      // Output lines of any other length, such as messages, are skipped.
      if (words.size() == 11) Described.push_back(words);
    }
  }
  // Description lines of one file, in the script's order.
  std::vector<std::vector<std::string>> Of(const std::string& file) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& d : Described)
      if (d[0] == file) out.push_back(d);
    return out;
  }
};

// Hashes bytes through Python's hashlib by writing them to a file in the temp folder; a second
// call overwrites the same file.
std::string Md5(const plat::TBytes& bytes, const TempDir& dir) {
  const auto path = dir / "bytes.bin";
  testing::WriteFile(path, bytes);
  const auto sum = RunCommand(DVX_TEST_PYTHON " -c \"import sys, hashlib\n"
                              "print(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest())\" " +
                              Quote(path));
  // An md5 hex digest is 32 characters, so taking 32 drops the trailing newline of print.
  return sum.Output.substr(0, 32);
}

// GetImage writes the picture bytes into the stream and reports their type through the out
// parameter.
plat::TBytes ImageBytes(TDzvSpreadsheet& book, int32_t index, TXlsImgType& type) {
  plat::TMemoryStream stream;
  book.GetImage(index, stream, type);
  return stream.Bytes();
}

TEST(XlsxDrawingLoader, PicturesOfXlsxwriterAndOpenpyxlReachTheWorkbook) {
  const TMade made;
  for (const std::string file : {"xlsxwriter.xlsx", "openpyxl.xlsx"}) {
    SCOPED_TRACE(file);
    std::vector<std::vector<std::string>> expected = made.Of(file);
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8((made.Dir / file).string()));
    // The workbook must show as many pictures as the script described for this file.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), book.GetImageCount());
    IRowColSize* sizes = book.GetRowColSize();
    ASSERT_NE(nullptr, sizes);
    for (int32_t i = 1; i <= book.GetImageCount(); ++i) {
      SCOPED_TRACE(i);
      TXlsImgType type;
      const std::string md5 = Md5(ImageBytes(book, i, type), made.Dir);
      // openpyxl lists its anchors by kind: match by picture, in order.
      auto it = std::find_if(expected.begin(), expected.end(), [&](const auto& d) { return d[10] == md5; });
      ASSERT_NE(expected.end(), it) << md5;
      const std::vector<std::string> d = *it;
      expected.erase(it);
      std::shared_ptr<IImageProperties> properties;
      book.GetImageProperties(i, properties);
      ASSERT_NE(nullptr, properties);
      const TClientAnchor anchor = properties->GetAnchor();
      // The anchor is turned into a pixel rectangle with the book's row and column sizes; EMU
      // divided by 9,525 gives pixels, and a tolerance of one pixel allows for rounding.
      const TUIRectangle rect = anchor.CalcImageRect(*sizes);
      if (d[1] == "absolute") {
        EXPECT_EQ(3, anchor.AnchorFlags);
        EXPECT_NEAR(std::stod(d[8]) / 9525, rect.Left, 1.0);
        EXPECT_NEAR(std::stod(d[9]) / 9525, rect.Top, 1.0);
      } else {
        // The script's rows and columns count from 0 and the anchor's from 1, hence the + 1.
        EXPECT_EQ(std::stoi(d[2]) + 1, anchor.Row1);
        EXPECT_EQ(std::stoi(d[3]) + 1, anchor.Col1);
        EXPECT_NEAR(std::stod(d[4]) / 9525, anchor.GetDy1Points(*sizes), 1.0);
        EXPECT_NEAR(std::stod(d[5]) / 9525, anchor.GetDx1Points(*sizes), 1.0);
      }
      // Size is checked unless the anchor is two-cell, where no extent is given and the cells fix
      // the size.
      if (d[1] != "two") {
        EXPECT_NEAR(std::stod(d[6]) / 9525, rect.Width, 1.0);
        EXPECT_NEAR(std::stod(d[7]) / 9525, rect.Height, 1.0);
      }
    }
  }
}

TEST(XlsxDrawingLoader, DescriptionAndHyperlinkOfAPicture) {
  const TMade made;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((made.Dir / "xlsxwriter.xlsx").string()));
  // A dynamic_cast to a reference throws std::bad_cast if the sheet's drawing is of another type.
  const auto& drawing = dynamic_cast<const TEscherDrawing&>(*book.Model().Sheet(0).Drawing);
  ASSERT_EQ(3, drawing.ImageCount());
  std::shared_ptr<IImageProperties> properties;
  // Image indexes count from 1, so this is the second picture.
  book.GetImageProperties(2, properties);
  ASSERT_NE(nullptr, properties);
  EXPECT_EQ(u"A small picture", properties->GetAltText());
  EXPECT_EQ(u"Picture 2", properties->GetShapeName());
}

TEST(XlsxDrawingLoader, FixtureWorkbookPicturesMatchTheirParts) {
  // The pictures of LibreOffice's workbook, as its media parts hold them.
  const std::filesystem::path file = DataFile("drawings.xlsx");
  // Prints, per sheet, the picture count and the sorted md5 sums on one line; the loop below
  // builds the same text from the book.
  const auto listed = RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, openpyxl, hashlib\n"
      "for s in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
      "  print(len(s._images), ' '.join(sorted(hashlib.md5(i._data()).hexdigest() for i in s._images)))\" " +
      Quote(file));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  TempDir dir;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  std::string ours;
  for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet) {
    book.SetActiveSheet(sheet);
    std::vector<std::string> sums;
    for (int32_t i = 1; i <= book.GetImageCount(); ++i) {
      TXlsImgType type;
      sums.push_back(Md5(ImageBytes(book, i, type), dir));
    }
    std::sort(sums.begin(), sums.end());
    // For a sheet without pictures this gives "0 " then a newline, just as print does with an
    // empty second argument, so empty sheets compare equal too.
    ours += std::to_string(sums.size()) + " ";
    for (size_t i = 0; i < sums.size(); ++i) ours += (i ? " " : "") + sums[i];
    ours += "\n";
  }
  EXPECT_EQ(listed.Output, ours);
}

TEST(XlsxDrawingLoader, CommentBoxOfTheLocatorBecomesANote) {
  const TMade made;
  TDzvSpreadsheet book;
  book.NewFile(1);
  TSheet& sheet = book.Model().Sheet(0);
  TOpenedPart package(made.Dir / "xlsxwriter.xlsx");
  package.Reader->SelectMainRelatedPartById(u"rId1");
  TCommentLocator comments;
  // A comment for shape 3 at address (5, 3); LoadDrawing takes the comment box from the locator
  // and not from the drawing's pictures.
  comments.AddCommentInfo(3, TXlsxCommentInfo::Create(TCellAddress::Create(5, 3), u"Ann", TRichString(u"Note text")));
  TXlsxDrawingLoader loader(*package.Reader, nullptr, nullptr, &book);
  TXlsxIdToShapeDictionary ids;
  loader.LoadDrawing(u"rId1", &sheet, &ids, &comments, nullptr, 0);
  // The note is looked up at (4, 2), one less in each coordinate than the address given to the
  // locator.
  ASSERT_NE(nullptr, sheet.Notes.Find(4, 2));
  EXPECT_EQ(2, dynamic_cast<const TEscherDrawing&>(*sheet.Drawing).ImageCount());
  // Only the two pictures, ids 2 and 4, enter the id dictionary; the comment box shape is not
  // among them.
  EXPECT_EQ(2u, ids.size());
  EXPECT_TRUE(ids.contains(2) && ids.contains(4));
}

TEST(XlsxDrawingLoader, CameraToolPictureShowsItsCells) {
  const TMade made;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((made.Dir / "camera.xlsx").string()));
  const auto& drawing = dynamic_cast<const TEscherDrawing&>(*book.Model().Sheet(0).Drawing);
  ASSERT_EQ(3, drawing.ImageCount());
  // The camera picture (the first) alone is a linked picture, whose
  // picture formula is =Sheet1!A1:C3.
  const TEscherDwgCache& cache = drawing.Stream().DwgCache();
  std::string linked;
  for (int32_t i = 0; i < 3; ++i) {
    const TMsObj* obj = cache.OPTCache->Item(i)->GetMsObj();
    ASSERT_NE(nullptr, obj);
    if (!obj->IsLinkedPicture()) continue;
    const TPicFmlaObjSubrecord* formula = obj->Obj->FindPicFormula();
    ASSERT_NE(nullptr, formula);
    const TParsedTokenList& tokens = formula->GetTokens();
    ASSERT_GT(tokens.Count(), 0);
    // The formula's last token must be a 3D area; its bounds count from 0, so A1:C3 reads as rows
    // 0 to 2 and columns 0 to 2.
    const auto* area = dynamic_cast<const TArea3dToken*>(tokens.GetToken(tokens.Count() - 1));
    ASSERT_NE(nullptr, area);
    linked += std::to_string(i) + ": " + std::to_string(area->FirstRow) + " " + std::to_string(area->FirstCol) +
              " " + std::to_string(area->LastRow) + " " + std::to_string(area->LastCol) + "; ";
  }
  EXPECT_EQ("0: 0 0 2 2; ", linked);
}

TEST(XlsxDrawingLoader, DamagedDrawingPartsEndInAnEngineError) {
  TempDir dir;
  const auto made = RunCommand(DVX_TEST_PYTHON " " + Quote(DataFile("make_xlsx_pictures.py")) + " --damaged " +
                               Quote(dir.Path()));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  // An extent past 32 bits of pixels leaves that object out.
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8((dir / "huge.xlsx").string()));
    EXPECT_EQ(2, book.GetImageCount());
  }
  // Failures are counted across the loop, so failed == n + 1 for each n below 24 means every file
  // up to n threw; later files may open or throw, but an opened one has at most three pictures.
  int32_t failed = 0;
  for (int32_t n = 0; n < 48; ++n) {
    SCOPED_TRACE(n);
    TDzvSpreadsheet book;
    try {
      book.OpenFile(plat::FromUtf8((dir / ("damaged_" + std::to_string(n) + ".xlsx")).string()));
      EXPECT_LE(book.GetImageCount(), 3);
    } catch (const plat::Exception&) {
      ++failed;
    }
    // Every cut part is malformed XML.
    if (n < 24) {
      EXPECT_EQ(n + 1, failed);
    }
  }
}

TEST(XlsxDrawingLoader, EveryElementKindOfAPartReadsIntoTheDrawing) {
  // The fuzz seed that holds every element the reader knows, put in place of
  // xlsxwriter's drawing part: its three pictures arrive (one of them inside
  // an AlternateContent choice), beside the shape.
  const TMade made;
  // Path of the seed in the fuzz folder, reached upward from the test data directory.
  const auto seed = std::filesystem::path(DVX_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "xlsx_drawing" /
                    "properties.xml";
  const auto file = made.Dir / "properties.xlsx";
  // Copies the xlsxwriter workbook entry by entry, replacing only the drawing part with the seed,
  // whose rId3 references are rewritten to rId1.
  const auto replaced = RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, zipfile\n"
      "part = open(sys.argv[2], 'rb').read().replace(b'rId3', b'rId1')\n"
      "with zipfile.ZipFile(sys.argv[1]) as zin, zipfile.ZipFile(sys.argv[3], 'w') as zout:\n"
      "  for i in zin.infolist(): zout.writestr(i, part if i.filename == 'xl/drawings/drawing1.xml' else "
      "zin.read(i.filename))\" " +
      Quote(made.Dir / "xlsxwriter.xlsx") + " " + Quote(seed) + " " + Quote(file));
  ASSERT_EQ(0, replaced.ExitCode) << replaced.Output;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  EXPECT_EQ(3, book.GetImageCount());
  std::shared_ptr<IImageProperties> properties;
  book.GetImageProperties(1, properties);
  ASSERT_NE(nullptr, properties);
  // The first picture's alternative text comes from the seed.
  EXPECT_EQ(u"d", properties->GetAltText());
}

// The top-level anchors of sheet 0 of an .xls file as the record walker
// reads them, 1-based: "row1 col1 row2 col2"; and the blip store's entries
// as "md5 cref".
struct TWalked {
  // Anchors on sheet 0 as "row1 col1 row2 col2", one-based.
  std::vector<std::string> Anchors;
  // Blip store entries as "md5 cref", from the whole file.
  std::vector<std::string> Blips;
};

// Runs the record walker in full mode and picks its anchor and blip lines out of the text it
// prints.
TWalked Walk(const std::filesystem::path& file) {
  const auto walked =
      RunCommand(DVX_TEST_PYTHON " " + Quote(DataFile("escher_walker.py")) + " --full " + Quote(file));
  EXPECT_EQ(0, walked.ExitCode) << walked.Output;
  TWalked result;
  std::istringstream lines(walked.Output);
  bool sheet0 = false;
  for (std::string line; std::getline(lines, line);) {
    // Only lines after "sheet 0" and before the next sheet header or an "hf " header block count
    // as sheet 0 anchors.
    if (line == "sheet 0") sheet0 = true;
    if (line.rfind("sheet ", 0) == 0 && line != "sheet 0") sheet0 = false;
    if (line.rfind("hf ", 0) == 0) sheet0 = false;
    // Blip lines are gathered whatever the current sheet, since the store belongs to the workbook.
    const size_t md5 = line.find("md5="), cref = line.find("cref=");
    if (md5 != std::string::npos && cref != std::string::npos)
      result.Blips.push_back(line.substr(md5 + 4, 32) + " " +
                             line.substr(cref + 5, line.find(' ', cref) - cref - 5));
    const size_t at = line.find("anchor=");
    if (!sheet0 || at == std::string::npos) continue;
    std::vector<int32_t> v;
    std::istringstream fields(line.substr(at + 7));
    // The comma-separated anchor fields; fields 3 and 1 give row1 and col1 and fields 7 and 5 give
    // row2 and col2, each + 1 to count from 1. at() throws if fewer than eight fields arrive.
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stoi(f));
    result.Anchors.push_back(std::to_string(v.at(3) + 1) + " " + std::to_string(v.at(1) + 1) + " " +
                             std::to_string(v.at(7) + 1) + " " + std::to_string(v.at(5) + 1));
  }
  return result;
}

TEST(XlsxDrawingLoader, XlsxwriterPicturesSavedAsXls) {
  const TMade made;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((made.Dir / "xlsxwriter.xlsx").string()));
  const auto xls = made.Dir / "saved.xls";
  book.AllowOverwritingFiles = true;
  // Allows the save to replace a file left by an earlier run.
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);

  // One picture in the store, used three times.
  const TWalked walked = Walk(xls);
  ASSERT_EQ(1u, walked.Blips.size());
  // The one store entry has a reference count of 3, one for each picture shape using it.
  EXPECT_EQ("17514be62d9c1cf32e79ff0e50c8792c 3", walked.Blips[0]);
  // Three shapes at openpyxl's cells.
  std::vector<std::string> expected;
  // openpyxl's 0-based row and column of each picture, in the script's order; the walked anchors
  // are compared in the same order.
  for (const auto& d : made.Of("xlsxwriter.xlsx")) expected.push_back(d[2] + " " + d[3]);
  ASSERT_EQ(3u, walked.Anchors.size());
  for (size_t i = 0; i < 3; ++i) {
    std::istringstream cells(walked.Anchors[i]);
    int32_t row = 0, col = 0;
    cells >> row >> col;
    // Walked anchors count from 1, hence the - 1 to meet the script's numbers.
    EXPECT_EQ(expected[i], std::to_string(row - 1) + " " + std::to_string(col - 1));
  }

  // LibreOffice turns our .xls into .xlsx, and openpyxl finds the pictures
  // at the same cells.
  const auto profile = made.Dir / "profile";
  // A separate user profile in the temp folder keeps this run of soffice apart from any other
  // profile.
  const auto converted = RunCommand("soffice -env:UserInstallation=file://" + profile.string() +
                                    " --headless --convert-to xlsx --outdir " + Quote(made.Dir / "lo") + " " +
                                    Quote(xls));
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  const auto read = RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
      "for im in openpyxl.load_workbook(sys.argv[1]).active._images:\n"
      "  print(im.anchor._from.row, im.anchor._from.col)\" " +
      Quote(made.Dir / "lo" / "saved.xlsx"));
  ASSERT_EQ(0, read.ExitCode) << read.Output;
  std::vector<std::string> found;
  std::istringstream lines(read.Output);
  for (std::string line; std::getline(lines, line);) found.push_back(line);
  // Both lists are sorted, since LibreOffice may list the pictures in another order.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, found);
}

// A picture whose one-cell anchor starts 4 pixels (38,100 EMU) into the
// hidden column M (0-based 12), at row 6, keeps that cell and offset in
// both saves. With M shown again, LibreOffice places it in M, about 4
// pixels in (LibreOffice measures columns a little differently), not in N;
// with M hidden, it places the picture of the .xlsx save where it places
// the original's: an .xlsx offset in a hidden column lies past the column,
// 4 pixels into N.
TEST(XlsxDrawingLoader, PictureInHiddenColumnKeepsItsCellInBothSaves) {
  const TempDir dir;
  TDzvSpreadsheet book;
  const std::filesystem::path original = DataFile("op_anchor_sizes.xlsx");
  book.OpenFile(plat::FromUtf8(original.string()));
  book.AllowOverwritingFiles = true;
  // The script copies a save with the given column, 12 (M), shown; it fails if M is not the only
  // hidden column.
  const std::string script = std::string(DVX_SOURCE_DIR) + "/tests/engine/drawingrecords/show_column.py";
  // Both saves are made from the same opened book, first .xlsx and then .xls.
  const std::pair<std::string, TFileFormats> saves[] = {{"xlsx", TFileFormats::Xlsx}, {"xls", TFileFormats::Xls}};
  // Every file is converted by one LibreOffice run: the original, each shown copy, and the hidden
  // .xlsx save.
  std::string files = " " + Quote(original);
  for (const auto& [extension, format] : saves) {
    const auto saved = dir / ("saved." + extension);
    book.SaveToFile(plat::FromUtf8(saved.string()), format, u'\t', nullptr);
    const auto shown = dir / ("shown_" + extension + "." + extension);
    const auto showing = RunCommand(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(saved) + " " + Quote(shown) + " 12");
    ASSERT_EQ(0, showing.ExitCode) << "column M is not hidden alone in the ." << extension << " save " << showing.Output;
    files += " " + Quote(shown);
    if (format == TFileFormats::Xlsx) files += " " + Quote(saved);
  }
  const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                    Quote(dir / "lo") + files);
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  // The first corner of the picture at row 6 as LibreOffice saved it: its
  // column, column offset and row offset.
  const auto corner = [&](const std::string& file) {
    const auto read = RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                                 "for im in openpyxl.load_workbook(sys.argv[1]).active._images:\n"
                                 "  f = im.anchor._from\n"
                                 "  if f.row == 5: print(f.col, f.colOff, f.rowOff)\" " +
                                 Quote(dir / "lo" / file));
    EXPECT_EQ(0, read.ExitCode) << read.Output;
    std::istringstream fields(read.Output);
    std::array<int64_t, 3> at{-1, -1, -1};
    fields >> at[0] >> at[1] >> at[2];
    return at;
  };
  for (const auto& [extension, format] : saves) {
    SCOPED_TRACE(extension);
    const std::array<int64_t, 3> shown = corner("shown_" + extension + ".xlsx");
    EXPECT_EQ(12, shown[0]);
    // 38,100 EMU is 4 pixels; the tolerance 19,050 allows 2 pixels of LibreOffice's different
    // column measure.
    EXPECT_NEAR(38100, shown[1], 19050);
    EXPECT_EQ(0, shown[2]);
  }
  // With M still hidden, the .xlsx save must land where LibreOffice puts the original's picture,
  // offset within one pixel (9,525 EMU).
  const std::array<int64_t, 3> hidden = corner("op_anchor_sizes.xlsx");
  const std::array<int64_t, 3> saved = corner("saved.xlsx");
  EXPECT_EQ(hidden[0], saved[0]);
  EXPECT_NEAR(hidden[1], saved[1], 9525);
  EXPECT_EQ(hidden[2], saved[2]);
}

}  // namespace xlsx_drawing_loader_test
}  // namespace
}  // namespace dzv
