// The line of a property table both ways, the table as an option list, the
// DrawingML objects kept for xlsx shapes, geometry for xlsx and the arrow
// adjusts of encoding.

#include <gtest/gtest.h>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/FakeRowColSize.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPTTestSupport.h"
#include "engine/drawingrecords/ShapePresets.h"

namespace dzv::escher_test {
namespace {

using drawing_test::TMemoryDrawing;

// Returns the ARGB of a solid line fill and 0 for any other fill, so 0 does not tell a transparent
// colour from a non-solid fill. The line and its style must not be null.
uint32_t LineArgb(const TShapeLineRef& line) {
  const auto* solid = dynamic_cast<const ISolidFill*>(line->GetLineStyle()->GetFill().get());
  return solid != nullptr ? ArgbOf(solid->GetColor()) : 0;
}

// A property table of a shape of the given type in a drawing.
TEscherOPTRecord* ShapeTable(TMemoryDrawing& d, int32_t shapeType, const TClientAnchor& anchor = TClientAnchor()) {
  // Each call adds a new shape to the drawing, so several tables of the same type can live side by
  // side in one drawing.
  TEscherSpContainerRecord* sp = d.AddShape(anchor);
  sp->Sp->SetShapeType(shapeType);
  // The table belongs to the container's ContainedRecords; the returned pointer stays valid only
  // as long as the drawing does.
  return static_cast<TEscherOPTRecord*>(
      sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp)));
}

TEST(EscherShapeLine, ALineNeedsItsColourUnlessForced) {
  auto none = DecodeOpt(0, {});
  // An empty table has no line. The forced read instead builds a default: opaque black with width
  // 9525.
  EXPECT_EQ(nullptr, none->GetLine(nullptr, false, false, 0, false, true));
  const TShapeLineRef forced = none->GetLineForced(nullptr);
  ASSERT_NE(nullptr, forced);
  EXPECT_TRUE(forced->GetHasLine());
  EXPECT_EQ(0xFF000000u, LineArgb(forced));
  EXPECT_EQ(9525, forced->GetLineStyle()->GetWidth().GetValue());
  // Read without force, an absent width stays absent.
  auto colored = DecodeOpt(1, OptTable({{0x01C0, 0x0000FF}}));
  const TShapeLineRef red = colored->GetLine(nullptr, false, false, 0, false, true);
  ASSERT_NE(nullptr, red);
  EXPECT_EQ(0xFFFF0000u, LineArgb(red));
  EXPECT_TRUE(red->GetLineStyle()->GetWidth().IsNull());
  // fLine cleared: no line unless the caller says the shape has one.
  auto off = DecodeOpt(2, OptTable({{0x01C0, 0}, {0x01FF, 0x00080000}}));
  EXPECT_EQ(nullptr, off->GetLine(nullptr, false, false, 0, false, true));
  // With the second argument true, a line object is returned even so, and it still reports that it
  // draws no line.
  const TShapeLineRef kept = off->GetLine(nullptr, true, false, 0, false, true);
  ASSERT_NE(nullptr, kept);
  EXPECT_FALSE(kept->GetHasLine());
}

TEST(EscherShapeLine, StylesAndArrowsReadWithTheirDefaults) {
  auto r = DecodeOpt(9, OptTable({{0x01C0, 0x00FF00},
                                  {0x01CB, 25400},
                                  {0x01CE, 6},
                                  {0x01D0, 2},
                                  {0x01D1, 1},
                                  {0x01D4, 2},
                                  {0x01D5, 0},
                                  {0x01D6, 2},
                                  {0x01FF, 0x00400040}}));  // fInsetPen set, fInsetPenOK by default
  // Width, dash, join, cap and arrows are all read from the table, while the miter limit has no
  // property here and stays null.
  const TShapeLineRef line = r->GetLine(nullptr, false, false, 0, false, true);
  ASSERT_NE(nullptr, line);
  const ILineStyle& s = *line->GetLineStyle();
  EXPECT_EQ(25400, s.GetWidth().GetValue());
  EXPECT_EQ(TLineDashing::DashGEL, s.GetDashing().GetValue());
  EXPECT_EQ(TLineJoin::Round, s.GetJoin().GetValue());
  EXPECT_EQ(TLineCap::Flat, s.GetCap().GetValue());
  EXPECT_EQ(TCompoundLineType::Single, s.GetCompoundType().GetValue());
  EXPECT_TRUE(s.GetMiterLimit().IsNull());
  EXPECT_EQ(TPenAlignment::Inset, s.GetPenAlignment().GetValue());
  // The start arrow's absent sizes are medium, like the end arrow's.
  EXPECT_EQ(TLineArrow::Create(TArrowStyle::Stealth, TArrowLen::Medium, TArrowWidth::Medium), s.GetHeadEnd().GetValue());
  EXPECT_EQ(TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Small, TArrowWidth::Large), s.GetTailEnd().GetValue());

  // Written to a new table and read back: the arrows keep their sizes, and
  // medium sizes are not written.
  TPaletteWorkbook book;
  // The copy starts empty, so every property it ends up holding was written by SetLine.
  auto copy = DecodeOpt(0, {});
  copy->SetLine(&book, line, 0);
  EXPECT_FALSE(copy->HasProperty(0x01D2));
  EXPECT_FALSE(copy->HasProperty(0x01D3));
  // A default of 1 that still yields 0 shows that 0x01D5 is present and holds 0, because sizes
  // other than medium are written.
  EXPECT_EQ(0, copy->GetInt(0x01D5, 1));
  // Encoding to bytes and decoding again checks that what SetLine wrote is enough to rebuild the
  // same arrows, width and colour.
  auto reread = DecodeOpt(copy->Instance(), copy->BuildData());
  const TShapeLineRef again = reread->GetLine(&book, false, false, 0, false, true);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(s.GetHeadEnd().GetValue(), again->GetLineStyle()->GetHeadEnd().GetValue());
  EXPECT_EQ(s.GetTailEnd().GetValue(), again->GetLineStyle()->GetTailEnd().GetValue());
  EXPECT_EQ(25400, again->GetLineStyle()->GetWidth().GetValue());
  EXPECT_EQ(0xFF00FF00u, LineArgb(again));
  EXPECT_TRUE(again->GetHasLine());
}

TEST(EscherShapeLine, TransparentAndShadowColouredLines) {
  // A colour of the system kind that decodes to the transparent colour.
  auto clear = DecodeOpt(1, OptTable({{0x01C0, 0x10000014}}));
  EXPECT_EQ(nullptr, clear->GetLine(nullptr, false, false, 0, false, true));
  // The second argument true gives a line object even when the colour decodes to transparent.
  EXPECT_NE(nullptr, clear->GetLine(nullptr, true, false, 0, false, true));
  auto shadowed = DecodeOpt(3, OptTable({{0x01C0, 0}, {0x0201, 0x0000FF}, {0x0202, 0x00FF00}}));
  // With the fifth argument true, the fourth picks which colour property the line takes: 1 reads
  // 0x0201 (red) and 2 reads 0x0202 (green), while 0x01C0 holds 0.
  EXPECT_EQ(0xFFFF0000u, LineArgb(shadowed->GetLine(nullptr, false, false, 1, true, true)));
  EXPECT_EQ(0xFF00FF00u, LineArgb(shadowed->GetLine(nullptr, false, false, 2, true, true)));
}

TEST(EscherShapeLine, NoLineClearsTheFlagAndKeepsTheLineForXlsx) {
  auto r = DecodeOpt(0, {});
  // A line that claims to exist but has no fill.
  const TShapeLineRef none = TShapeLine::CreateIntf(true, TLineStyle::CreateIntfFill(TNoFill::CreateIntf()));
  r->SetLine(nullptr, none, 0);
  // SetLine stores the same flag value as the cleared line of the first test, so the table reports
  // no line.
  EXPECT_EQ(0x00080000u, r->GetUInt(0x01FF, 0));
  EXPECT_FALSE(r->HasLine());
  // The line object given to SetLine is kept and handed back, and it compares equal through
  // Equals.
  EXPECT_TRUE(r->GetLineForXlsx(nullptr)->Equals(none.get()));
  // The kept line is what the table hands out from now on.
  EXPECT_TRUE(r->GetLine(nullptr, false, false, 0, false, true)->Equals(none.get()));
}

TEST(EscherShapeLine, TheTableAsAnOptionList) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(biff8test::DataPath("drawingrecords", "picture.png"));
  TEscherOPTRecord* first = g.NewTable();
  // The blip is added to the group's store, so the option list reports a picture index rather than
  // a number; it is 1 for the first entry.
  first->AddBlipProperty(0x0104, png);
  first->SetUInt(0x0107, 0xFFFFFFFFu, std::nullopt);
  first->SetString(0x0380, u"Pic");
  const TShapeOptionListRef list = first->GetShapeOptions();
  const TShapeOptionValue pib = list->GetValue(0x0104);
  EXPECT_TRUE(pib.IsPictureIndex);
  EXPECT_EQ(1, pib.Number);
  // The all-ones value of 0x0107 is read as -1, while below the same high bit in 0x0181 gives a
  // positive 64-bit number, so how a value is read depends on its id.
  EXPECT_EQ(-1, list->GetNumber(0x0107, 0));
  EXPECT_EQ(u"Pic", list->GetString(0x0380, u""));
  TEscherOPTRecord* plain = g.NewTable();
  plain->SetUInt(0x0181, 0x80000001u, std::nullopt);
  const TShapeOptionListRef plainList = plain->GetShapeOptions();
  EXPECT_EQ(0x80000001LL, plainList->GetNumber(0x0181, 0));
  // An id that was never set gives a value without HasValue, not a zero.
  EXPECT_FALSE(plainList->GetValue(0x0107).HasValue());
}

TEST(EscherShapeLine, XlsxShapesKeepGeometryAndOptionsOnlyForPrimitives) {
  TMemoryDrawing d;
  const TShapeGeomRef geometry = TShapeGeom::CreateIntf(u"rect");
  const TShapeOptionListRef options = TShapeOptionList::CreateIntf();
  options->SetFixed(0x0004, 45, 0);
  options->SetNumber(0x0147, -300, 0);
  options->SetNumber(0x0181, 0x0000FF, 0);
  options->SetString(0x0380, u"Named");
  options->SetBool(0x01FC, true);  // a Boolean group: not transferred
  const TShapeFontRef font = TShapeFont::CreateIntf(1, TDrawingColor::FromRgb(1, 2, 3));

  // Type 75 takes neither the geometry nor the options; the font is still kept.
  TEscherOPTRecord* picture = ShapeTable(d, 75);
  picture->SetXlsxShape(75, nullptr, TChildAnchor(), options.get(), nullptr, font, geometry, nullptr);
  EXPECT_FALSE(picture->HasXlsxGeometry());
  EXPECT_FALSE(picture->HasProperty(0x0181));
  EXPECT_EQ(1, picture->GetFontRef(nullptr)->GetFontIndex());

  TEscherOPTRecord* rect = ShapeTable(d, 1);
  // A rectangle keeps the geometry and child anchor and copies the options into its own
  // properties.
  rect->SetXlsxShape(1, nullptr, TChildAnchor::Create(0, 0, 0.5, 0.5), options.get(), nullptr, font, geometry,
                     nullptr);
  EXPECT_TRUE(rect->HasXlsxGeometry());
  // The fixed-point value 45 set at 0x0004 reads back as a rotation of 45.0.
  EXPECT_EQ(45.0, rect->GetRotation());
  EXPECT_EQ(-300, rect->GetInt(0x0147, 0));
  EXPECT_EQ(0x0000FFu, rect->GetUInt(0x0181, 0));
  EXPECT_EQ(u"Named", rect->GetShapeName());
  // The Boolean set at 0x01FC left no flag word behind.
  EXPECT_FALSE(rect->HasProperty(0x01FF));
  EXPECT_EQ(0.5, rect->GetXlsxChildAnchor().Dx2);

  // A preset only DrawingML has becomes the shape's type, except on pictures.
  TEscherOPTRecord* arrow = ShapeTable(d, 1);
  // With every object null, the call only changes the type.
  arrow->SetXlsxShape(1021, nullptr, TChildAnchor(), nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(1021, arrow->GetShapeType());
  // A picture keeps 75 as its type, and the DrawingML preset is kept only as its xlsx type.
  picture->SetXlsxShape(1021, nullptr, TChildAnchor(), nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(75, picture->GetShapeType());
  EXPECT_EQ(1021, picture->GetXlsxShapeType());
}

TEST(EscherShapeLine, GeometryForXlsxFromTheShapeTypeAndItsAdjusts) {
  TMemoryDrawing d;
  TEscherOPTRecord* rounded = ShapeTable(d, 2);  // roundRect
  // Type 2 maps to the roundRect preset, which has a single adjust.
  TShapeGeomRef g = rounded->GetGeometryForXlsx(nullptr);
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(u"roundRect", g->GetName());
  ASSERT_EQ(1, g->GetAvList().GetCount());
  // The preset's 16667 goes through 1/21600 and back: 3600 / 0.216.
  auto* val = dynamic_cast<TShapeVal*>(g->GetAvList().GetItem(0)->GetFormula());
  ASSERT_NE(nullptr, val);
  EXPECT_EQ(16666, val->GetValue());
  // An adjust set in the table takes the place of the default: 5400 / 0.216 = 25000 exactly.
  rounded->SetInt(0x0147, 5400, std::nullopt);
  g = rounded->GetGeometryForXlsx(nullptr);
  val = dynamic_cast<TShapeVal*>(g->GetAvList().GetItem(0)->GetFormula());
  ASSERT_NE(nullptr, val);
  EXPECT_EQ(25000, val->GetValue());
  // A kept geometry is handed out as it is.
  const TShapeGeomRef kept = TShapeGeom::CreateIntf(u"");
  rounded->SetXlsxGeometry(kept);
  EXPECT_EQ(kept, rounded->GetGeometryForXlsx(nullptr));
  // No preset for the type: none.
  EXPECT_EQ(nullptr, ShapeTable(d, 0)->GetGeometryForXlsx(nullptr));
}

TEST(EscherShapeLine, KeptPresetGeometriesComeBackWithTheirAdjusts) {
  TMemoryDrawing d;
  // With no kept geometry, GetShapeGeom gives nothing for type 13.
  TEscherOPTRecord* r = ShapeTable(d, 13);
  EXPECT_EQ(nullptr, r->GetShapeGeom());
  const TShapeGeomRef kept = TShapeGeom::CreateIntf(u"rightArrow");
  // adj1 in 1/100000 units, as DrawingML writes it.
  kept->GetAvList().Add(TShapeGuide::Create(u"adj1", TShapeVal::Create(25000)));
  r->SetXlsxGeometry(kept);
  const TShapeGeomRef g = r->GetShapeGeom();
  ASSERT_NE(nullptr, g);
  // The preset's paths with the kept adjust value.
  EXPECT_GT(g->GetPathList().Count(), 0);
  const TShapeGuideRef adj1 = g->GetAvList().FindByName(u"adj1");
  ASSERT_NE(nullptr, adj1);
  // The guide built from the preset carries the kept 25000 unchanged.
  EXPECT_EQ(25000, adj1->GetValue(0, TDrawingRelativeRect(), NewShapePass()));
}

TEST(EscherShapeLine, ArrowAdjustsConvertWithTheArrowsMeasures) {
  // Adjust2 is written to 0x0148 and Adjust1 to 0x0147; the last four fields are the expected ids
  // and values handed back.
  struct TCase {
    int32_t Type;
    TArrowMeasures M;
    int32_t Adjust2, Adjust1;
    int32_t HeadId, Head, ShaftId, Shaft;
  };
  // For the right arrow, by the formula of the encoding test below, the head is 21600 - 10800 /
  // 200 * 100 = 16200, and the shaft 10800 becomes 5400. The up-down arrow hands back the two ids
  // swapped.
  const TCase cases[] = {
      {13, {200, 100}, 10800, 10800, 0x0147, 16200, 0x0148, 5400},  // right arrow
      {66, {200, 100}, 10800, 10800, 0x0147, 5400, 0x0148, 5400},   // left arrow: head at the start
      {70, {200, 100}, 4000, 3001, 0x0148, 2000, 0x0147, 9300},     // up-down arrow
      {13, {0, 0}, 10800, 10800, 0x0147, 0, 0x0148, 5400},          // no anchor
      {13, {10, 100}, 21600, 0, 0x0147, 0, 0x0148, 10800},          // cut to 21600
  };
  TMemoryDrawing d;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    // Each case adds a new shape to the same drawing, so earlier cases do not change later ones.
    TEscherOPTRecord* r = ShapeTable(d, c.Type);
    r->SetInt(0x0148, c.Adjust2, std::nullopt);
    r->SetInt(0x0147, c.Adjust1, std::nullopt);
    // Zeroed first so that a value the call fails to set shows up as a mismatch.
    int32_t headId = 0, head = 0, shaftId = 0, shaft = 0;
    // The measures are passed in, and the four results come back through the references.
    r->ConvertArrowAdjusts(c.M, headId, head, shaftId, shaft);
    EXPECT_EQ(c.HeadId, headId);
    EXPECT_EQ(c.Head, head);
    EXPECT_EQ(c.ShaftId, shaftId);
    EXPECT_EQ(c.Shaft, shaft);
  }
  // Back to DrawingML: the head length scaled by the arrow's proportions.
  TEscherOPTRecord* r = ShapeTable(d, 13);
  // The way back: 21600 - 16200 = 5400, scaled by 200 / 100 to 10800, which is half of 21600 and
  // so 50000 in DrawingML's 1/100000 units.
  EXPECT_EQ(50000, r->ArrowHeadToXlsx({200, 100}, 16200));
  // With a zero height there is nothing to scale by, so the result is 0.
  EXPECT_EQ(0, r->ArrowHeadToXlsx({200, 0}, 16200));
  r->SetInt(0x0148, 5400, std::nullopt);
  r->SetXlsxGeometry(TShapeGeom::CreateIntf(u"rightArrow"));
  EXPECT_EQ(50000, r->GetXlsxAdjustValue(nullptr, 0x0147, u"adj1", 0));
  EXPECT_EQ(0, r->GetXlsxAdjustValue(nullptr, 0x0148, u"adj2", 0));  // no sizes to measure with
  // A new table with no kept geometry converts the fallback 5400 directly: 5400 / 0.216 = 25000.
  EXPECT_EQ(25000, ShapeTable(d, 13)->GetXlsxAdjustValue(nullptr, 0x0147, u"adj1", 5400));
}

TEST(EscherShapeLine, EncodingWritesTheConvertedArrowAdjustsOfAKeptGeometry) {
  TMemoryDrawing d;
  // Two default columns (2,340 each) wide and four default rows (300 each)
  // high.
  const TClientAnchor anchor = drawing_test::Anchor(0, 1, 0, 1, 0, 5, 0, 3, 0);
  TEscherOPTRecord* r = ShapeTable(d, 13, anchor);
  r->SetInt(0x0147, 10800, std::nullopt);
  r->SetInt(0x0148, 10800, std::nullopt);
  dzvtest::FakeRowColSize sizes;
  // The fake sizes give the anchor its measures in points when the table is encoded.
  const TBytes stored = r->BuildData(&sizes);
  // Without a kept geometry the adjusts are written exactly as set.
  EXPECT_EQ(OptTable({{0x0147, 10800}, {0x0148, 10800}}), stored);  // no kept geometry: as stored

  r->SetXlsxGeometry(TShapeGeom::CreateIntf(u"rightArrow"));
  const TUISize size = anchor.CalcImageSizePoints(sizes);
  // With the width above the height, 10800 * Height / Width stays below 10800, so the expected
  // head lies between 10800 and 21600.
  ASSERT_GT(size.Width, size.Height);
  // The cast cuts the fraction, so the expected value matches an encoder that truncates the same
  // way.
  const int32_t head = 21600 - static_cast<int32_t>(10800 / size.Width * size.Height);
  // The shaft 10800 is written halved, as 5400, just as in the right-arrow case above.
  EXPECT_EQ(OptTable({{0x0147, static_cast<uint32_t>(head)}, {0x0148, 5400}}), r->BuildData(&sizes));
  // The table itself keeps its values.
  EXPECT_EQ(10800, r->GetInt(0x0147, 0));
  EXPECT_EQ(10800, r->GetInt(0x0148, 0));
}

TEST(EscherShapeLine, SavingMeasuresArrowsOnTheDrawingsSheetAtZoom100) {
  biff8test::TXlsTestBook book(plat::ReadFileBytes(biff8test::DataPath("drawingrecords", "shapes.xls")));
  TSheet& sheet = book.Book.Sheet(0);
  TMemoryDrawing d;
  const TSheetAnchorSizes sheetSizes(sheet);
  // Giving the drawing cache the sheet's sizes lets BuildData measure the anchor when no sizes are
  // passed in.
  d.Cache.Sheet = &sheetSizes;
  const TClientAnchor anchor = drawing_test::Anchor(0, 1, 0, 1, 0, 3, 0, 4, 0);
  TEscherOPTRecord* r = ShapeTable(d, 13, anchor);
  r->SetInt(0x0147, 10800, std::nullopt);
  r->SetInt(0x0148, 10800, std::nullopt);
  r->SetXlsxGeometry(TShapeGeom::CreateIntf(u"rightArrow"));
  const std::shared_ptr<RowColSize> atZoom100 = RowColSize::Create(100, sheet, 1, 1);
  const TBytes expected = r->BuildData(atZoom100.get());
  // A result that differs from the stored values shows the adjusts were converted.
  EXPECT_NE(OptTable({{0x0147, 10800}, {0x0148, 10800}}), expected);
  // Encoding with no argument gives the same bytes as measuring explicitly at zoom 100.
  EXPECT_EQ(expected, r->BuildData());
}

}  // namespace
}  // namespace dzv::escher_test
