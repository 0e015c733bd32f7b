// Colours and fills of shape property tables: colour values read through
// the palette, system colours and the shape's own colours and written
// back; fills read as the drawing model's fills and written back, checked
// against what LibreOffice wrote for the same shape in .xlsx.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawingrecords/EscherOPTTestSupport.h"

namespace dzv::escher_test {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;

// Checks how shape property tables turn colour values into drawing colours and back, and how their
// fill properties become the drawing model's fills and are written back. Tables come either from
// Table, which hands (id, value) pairs to OptTable and DecodeOpt, or from empty records filled
// through SetColor and SetFill. Results are flattened to ARGB numbers by Rgb, ArgbOf and Stops so
// they compare as plain values. Gradient and LinearAngle throw rather than return null, so a fill
// of the wrong kind fails the test with a message. The last test reads LibreOffice's .xls gradient
// and compares it with the gradient in its .xlsx.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return TUIColor::FromRgb(r, g, b).ToArgb(); }

// Passes the number of pairs as the entry count, so DecodeOpt reads exactly the given simple
// entries, with no complex data after them.
std::unique_ptr<TEscherOPTRecord> Table(std::initializer_list<std::pair<uint16_t, uint32_t>> entries) {
  return DecodeOpt(static_cast<int32_t>(entries.size()), OptTable(entries));
}

TEST(EscherColor, PaletteIndexesAndSystemIndexes) {
  TPaletteWorkbook book;
  book.SetEntry(2, TUIColor::FromRgb(9, 8, 7));
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  EXPECT_EQ(Rgb(9, 8, 7), ArgbOf(r.DecodeEscherColor(0x08000009, &book, 0, true), &book));
  // Index 2 resolves to red even though ArgbOf gets no workbook here, so it does not depend on the
  // palette entry set above.
  EXPECT_EQ(Rgb(255, 0, 0), ArgbOf(r.DecodeEscherColor(0x08000002, &book, 0, true)));
  // Index 0x40 (64) is not looked up in the palette; it stays a system colour, equal to
  // FromBiff8SystemIndex(64).
  EXPECT_EQ(TDrawingColor::FromBiff8SystemIndex(64), r.DecodeEscherColor(0x08000040, &book, 0, true));
  // Index 0x51 gives white when the last argument is true and black when it is false, as the next
  // line shows.
  EXPECT_EQ(Rgb(255, 255, 255), ArgbOf(r.DecodeEscherColor(0x08000051, &book, 0, true)));
  EXPECT_EQ(Rgb(0, 0, 0), ArgbOf(r.DecodeEscherColor(0x08000051, &book, 0, false)));
  // Palette index together with scheme index: plain RGB.
  EXPECT_EQ(Rgb(0x12, 0x34, 0x56), ArgbOf(r.DecodeEscherColor(0x09563412, &book, 0, true)));
  // Packed colours hold red in the low byte: 0xFF563412 reads as R=0x12, G=0x34, B=0x56, and the
  // top byte 0xFF is treated like 0x09 above.
  EXPECT_EQ(Rgb(0x12, 0x34, 0x56), ArgbOf(r.DecodeEscherColor(0xFF563412, &book, 0, true)));
}

TEST(EscherColor, SystemColoursWithModificationsAndTheShapesOwnColours) {
  TEscherOPTRecord none(nullptr, nullptr, nullptr);
  // 0x0181 holds the fill colour; 0x000000FF is red because red sits in the low byte.
  auto red = Table({{0x0181, 0x000000FF}});
  // 0x10 in the top byte refers to one of the shape's own colours; low byte 0xF0 resolves to this
  // table's fill colour, red.
  EXPECT_EQ(Rgb(255, 0, 0), ArgbOf(red->DecodeEscherColor(0x100000F0, nullptr, 0, true)));
  // A fill colour naming itself ends after 21 levels, transparent.
  auto self = Table({{0x0181, 0x100000F0}});
  EXPECT_EQ(TDrawingColor::Transparent(), self->DecodeEscherColor(0x100000F0, nullptr, 0, true));
  // Even with no properties at all, 0x10008004 still resolves, to mid grey (128, 128, 128).
  EXPECT_EQ(Rgb(128, 128, 128), ArgbOf(none.DecodeEscherColor(0x10008004, nullptr, 0, true)));
  const uint32_t btnFace = ArgbOf(TDrawingColor::FromSystem(7));
  // 0x10FF0100 gives the same ARGB as system colour 7.
  EXPECT_EQ(btnFace, ArgbOf(none.DecodeEscherColor(0x10FF0100, nullptr, 0, true)));
  const TUIColor face = TUIColor::FromArgb(btnFace);
  // Moves each channel toward 255 while keeping (255 - c) * 64 / 255 of its distance, so c = 0
  // gives 191 and c = 255 stays 255. The 0x40 byte of the value below is that 64.
  auto lighten = [](int c) { return static_cast<uint8_t>(255 - (255 - c) * 64 / 255); };
  EXPECT_EQ(Rgb(lighten(face.GetR()), lighten(face.GetG()), lighten(face.GetB())),
            ArgbOf(none.DecodeEscherColor(0x10400200, nullptr, 0, true)));
  // 0x0D in the low byte maps to system colour 21, which is kept as a system colour rather than
  // flattened to ARGB.
  EXPECT_EQ(TDrawingColor::FromSystem(21), none.DecodeEscherColor(0x1000000D, nullptr, 0, true));
  EXPECT_EQ(TDrawingColor::Transparent(), none.DecodeEscherColor(0x10000014, nullptr, 0, true));
  // Line colour when the line is on, the fill colour otherwise.
  auto line = Table({{0x0181, 0x0000FF00}, {0x01C0, 0x00FF0000}, {0x01FF, 0x00080008}});
  EXPECT_EQ(Rgb(0, 0, 255), ArgbOf(line->DecodeEscherColor(0x100000F1, nullptr, 0, true)));
  auto noLine = Table({{0x0181, 0x0000FF00}, {0x01C0, 0x00FF0000}});
  // Without 0x01FF the same value falls back to the fill colour, green (0x0000FF00).
  EXPECT_EQ(Rgb(0, 255, 0), ArgbOf(noLine->DecodeEscherColor(0x100000F1, nullptr, 0, true)));
  // Black and white at 128 of red (255, 0, 0), then inverted.
  EXPECT_EQ(Rgb(0, 255, 255), ArgbOf(red->DecodeEscherColor(0x108026F0, nullptr, 0, true)));
}

TEST(EscherColor, DrawingColoursBecomeColourValues) {
  // RGB colours pack red into the low byte: (0x12, 0x34, 0x56) becomes 0x00563412, with a top byte
  // of 0.
  EXPECT_EQ(0x00563412u, TEscherOPTRecord::DrawingColorToEscher(nullptr, 0, TDrawingColor::FromRgb(0x12, 0x34, 0x56)));
  // System colour 21 is written as a palette value: 0x08 in the top byte and index 0x50 (80) below
  // it.
  EXPECT_EQ(0x08000050u, TEscherOPTRecord::DrawingColorToEscher(nullptr, 0, TDrawingColor::FromSystem(21)));
  // A system colour without an index takes the default's, else none.
  EXPECT_EQ(0x08000040u, TEscherOPTRecord::DrawingColorToEscher(nullptr, 30, TDrawingColor::FromSystem(1)));
  EXPECT_EQ(0xFFFFFFFFu, TEscherOPTRecord::DrawingColorToEscher(nullptr, 1, TDrawingColor::FromSystem(1)));
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  // SetColor stores the packed value, so (1, 2, 3) reads back as 0x00030201 under 0x0181.
  r.SetColor(nullptr, 0x0181, TDrawingColor::FromRgb(1, 2, 3), 0);
  EXPECT_EQ(0x00030201u, r.GetUInt(0x0181, 0));
}

TEST(ShapeFill, ClonesShareTheStyleAndCompareEqual) {
  auto fill = std::make_shared<TShapeFill>(true, TSolidFill::CreateIntf(TDrawingColor::FromRgb(1, 2, 3)));
  // CloneIntf shares the style object, so the pointers compare equal. HasFill is held per fill:
  // clearing it on the copy leaves the original true and makes Equals false.
  TShapeFillRef copy = fill->CloneIntf();
  EXPECT_EQ(fill->GetFillStyle(), copy->GetFillStyle());
  EXPECT_TRUE(fill->Equals(copy.get()));
  copy->SetHasFill(false);
  EXPECT_FALSE(fill->Equals(copy.get()));
  EXPECT_TRUE(fill->GetHasFill());
  // A fill built from an explicit solid style has no style colour.
  EXPECT_EQ(nullptr, fill->GetStyleColor());
}

// ---------------------------------------------------------------------------
// Fills

const IGradientFill& Gradient(const TShapeFillRef& fill) {
  // Throws instead of returning null, so a test handed a solid or picture fill stops with a
  // message instead of dereferencing null.
  auto* g = dynamic_cast<const IGradientFill*>(fill->GetFillStyle().get());
  if (g == nullptr) throw std::runtime_error("not a gradient");
  return *g;
}

double LinearAngle(const IGradientFill& g) {
  auto* lin = dynamic_cast<const TDrawingLinearGradient*>(g.GetGradientDef());
  if (lin == nullptr) throw std::runtime_error("not linear");
  return lin->GetAngle();
}

// Flattens stops into (position, ARGB) pairs so whole stop lists compare with one EXPECT_EQ.
std::vector<std::pair<double, uint32_t>> Stops(const IGradientFill& g) {
  std::vector<std::pair<double, uint32_t>> out;
  for (const auto& s : g.GetStops()) out.emplace_back(s.Position, ArgbOf(s.Color));
  return out;
}

TEST(EscherFill, NoFillPropertiesGiveNoFillUnlessForced) {
  // 0x0080 is not a fill property, so the table has nothing to build a fill from.
  auto r = Table({{0x0080, 1}});
  // Without the third argument, no fill object is made at all.
  EXPECT_EQ(nullptr, r->GetFill(nullptr, true, false));
  // Forcing a fill gives a white solid fill whose HasFill follows the second argument: false here,
  // and true on the last GetFill below.
  TShapeFillRef forced = r->GetFill(nullptr, false, true);
  ASSERT_NE(nullptr, forced);
  EXPECT_FALSE(forced->GetHasFill());
  auto* solid = dynamic_cast<const ISolidFill*>(forced->GetFillStyle().get());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(Rgb(255, 255, 255), ArgbOf(solid->GetColor()));
  EXPECT_TRUE(r->GetFill(nullptr, true, true)->GetHasFill());
  // 0x01BF 0x00100000 sets the use bit (bit 20) of bit 4 but leaves bit 4 clear, so the red colour
  // is present yet the shape is not filled.
  auto unfilled = Table({{0x0181, 0xFF}, {0x01BF, 0x00100000}});
  EXPECT_FALSE(unfilled->GetFill(nullptr, true, false)->GetHasFill());
}

TEST(EscherFill, ShadesWithFocus) {
  const uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  // Type 4 with angle 0 (0x018B) and focus 100 (0x018C); fill colour 0x0181 is red and 0x0183 is
  // blue.
  auto full = Table({{0x0180, 4}, {0x0181, 0x0000FF}, {0x0183, 0xFF0000}, {0x018B, 0}, {0x018C, 100}});
  const TShapeFillRef a = full->GetFill(nullptr, true, false);
  // At focus 100 the stops run from the 0x0183 colour (blue) to the 0x0181 colour (red), and the
  // gradient lies at -90 degrees with both axes flipped.
  EXPECT_EQ((std::vector<std::pair<double, uint32_t>>{{0, blue}, {1, red}}), Stops(Gradient(a)));
  EXPECT_EQ(-90, LinearAngle(Gradient(a)));
  EXPECT_EQ(TFlipMode::XY, Gradient(a).GetFlip());

  // Focus 50 mirrors the shade: red at both ends and blue in the middle, giving three stops
  // instead of two.
  auto half = Table({{0x0180, 4}, {0x0181, 0x0000FF}, {0x0183, 0xFF0000}, {0x018B, 0}, {0x018C, 50}});
  EXPECT_EQ((std::vector<std::pair<double, uint32_t>>{{0, red}, {0.5, blue}, {1, red}}),
            Stops(Gradient(half->GetFill(nullptr, true, false))));

  // A path shade: the fill-to rectangle from its left and top.
  auto path = Table({{0x0180, 5}, {0x0181, 0x0000FF}, {0x0183, 0xFF0000}, {0x018D, 0x8000}, {0x018E, 0x4000}});
  // Type 5 makes a path gradient; 0x018D 0x8000 and 0x018E 0x4000 are 16.16 fractions, 0.5 and
  // 0.25.
  const TShapeFillRef pathFill = path->GetFill(nullptr, true, false);
  const IGradientFill& p = Gradient(pathFill);
  auto* def = dynamic_cast<const TDrawingPathGradient*>(p.GetGradientDef());
  ASSERT_NE(nullptr, def);
  TDrawingRelativeRect rect;
  ASSERT_TRUE(TryGetValue(def->GetFillToRect(), rect));
  EXPECT_EQ(0.5, rect.Left);
  EXPECT_EQ(0.25, rect.Top);
  // Right and bottom come out as 1 - 0.5 and 1 - 0.25 as insets, so the fill-to rectangle shrinks
  // to the single point (0.5, 0.25).
  EXPECT_EQ(0.5, rect.Right);
  EXPECT_EQ(0.75, rect.Bottom);
}

TEST(EscherFill, ALinearGradientWrittenAndReadBackIsTheSameGradient) {
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  const uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  std::vector<TDrawingGradientStop> stops = {TDrawingGradientStop::Create(0, TDrawingColor::FromRgb(255, 0, 0)),
                                             TDrawingGradientStop::Create(1, TDrawingColor::FromRgb(0, 0, 255))};
  // A linear gradient at angle 0, running from red to blue.
  auto fill = TShapeFill::CreateIntf(
      true, TGradientFill::CreateIntf(TOptionalRelativeRect(), true, TFlipMode::None,
                                      std::make_unique<TDrawingLinearGradient>(false, 0), stops));
  r.SetFill(nullptr, fill, true, 0);
  // The angle is written as 90 in 16.16 fixed point (0x5A = 90), with type 4 and focus 100.
  EXPECT_EQ(0x005A0000u, r.GetUInt(0x018B, 0));
  EXPECT_EQ(4u, r.GetUInt(0x0180, 0));
  EXPECT_EQ(100u, r.GetUInt(0x018C, 0));
  // Red, the first stop, goes to 0x0181 and blue goes to 0x0183, both with red in the low byte.
  EXPECT_EQ(0x0000FFu, r.GetUInt(0x0181, 0));
  EXPECT_EQ(0xFF0000u, r.GetUInt(0x0183, 0));
  const TShapeFillRef backFill = r.GetFill(nullptr, true, false);
  const IGradientFill& back = Gradient(backFill);
  // Read back, the stops come in the other order with the angle at -180. This is the same
  // gradient, turned half a turn with its stops reversed.
  EXPECT_EQ((std::vector<std::pair<double, uint32_t>>{{0, blue}, {1, red}}), Stops(back));
  EXPECT_EQ(-180, LinearAngle(back));
}

TEST(EscherFill, StopAlphasAndShadeColours) {
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  // Builds a colour whose red channel is red, with an alpha transform of a.
  auto alpha = [](uint8_t red, double a) {
    return TDrawingColor::FromRgb(red, 0, 0).SetTransform({TColorTransform::Create(TColorTransformType::Alpha, a)});
  };
  std::vector<TDrawingGradientStop> stops = {TDrawingGradientStop::Create(0, alpha(10, 1)),
                                             TDrawingGradientStop::Create(0.25, alpha(20, 0.5)),
                                             TDrawingGradientStop::Create(1, alpha(30, 0))};
  // Alphas 1, 0.5 and 0 become bytes 255, 128 and 0; 0.5 * 255 = 127.5 rounds to 128.
  EXPECT_EQ((TBytes{255, 128, 0}), GradientStopAlphas(stops));
  auto fill = TShapeFill::CreateIntf(
      true, TGradientFill::CreateIntf(TOptionalRelativeRect(), true, TFlipMode::None,
                                      std::make_unique<TDrawingLinearGradient>(true, 45), stops));
  r.SetFill(nullptr, fill, true, 0);
  EXPECT_EQ(7u, r.GetUInt(0x0180, 0));
  // The stop alphas are kept on the record, apart from the 0x0197 bytes.
  EXPECT_EQ((TBytes{255, 128, 0}), r.GradientAlphas);
  const TBytes shades = r.GetComplexBytes(0x0197);
  // 0x0197 holds the stops as an array: a 6-byte header (3 elements, 3, 8 bytes each) followed by
  // three 8-byte elements, so 6 + 3 * 8 = 30.
  ASSERT_EQ(30u, shades.size());
  EXPECT_EQ((TBytes{3, 0, 3, 0, 8, 0, 10, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0x40, 0, 0}),
            TBytes(shades.begin(), shades.begin() + 22));
  EXPECT_EQ(0u, r.GetUInt(0x0184, 1));  // fillBackOpacity of the last stop
  // Read back: the alpha bytes give the opacities of the stops.
  const TShapeFillRef fill2 = r.GetFill(nullptr, true, false);
  const IGradientFill& g = Gradient(fill2);
  ASSERT_EQ(3u, g.GetStops().size());
  // Stop 1 reads back with alpha 0x80, the 128 stored for it.
  EXPECT_EQ(0x80u, TUIColor::FromArgb(ArgbOf(g.GetStops()[1].Color)).GetA());
}

TEST(EscherFill, OneShadeColourTakesTheFillOpacity) {
  // An array of one 8-byte element: colour 00 FF 00 00 (green, since red is the low byte) at
  // position 0x00008000 = 0.5. The op of 0x8197 is 14, which is 6 + 8.
  TBytes one = {1, 0, 1, 0, 8, 0, 0x00, 0xFF, 0x00, 0x00, 0, 0x80, 0, 0};
  // 0x0182 0x8000 sets a fill opacity of 0.5, and the fill colour is red.
  auto r = DecodeOpt(4, OptTable({{0x0180, 4}, {0x0181, 0xFF}, {0x0182, 0x8000}, {0x8197, 14}}, one));
  const TShapeFillRef fill = r->GetFill(nullptr, true, false);
  const IGradientFill& g = Gradient(fill);
  // One shade colour still yields three stops; the stop at 0.5 is the array's green, with the fill
  // opacity as its only transform.
  ASSERT_EQ(3u, g.GetStops().size());
  bool found = false;
  for (const auto& s : g.GetStops())
    if (s.Position == 0.5) {
      found = true;
      EXPECT_EQ(Rgb(0, 255, 0) & 0xFFFFFF, ArgbOf(s.Color) & 0xFFFFFF);
      ASSERT_EQ(1u, s.Color.GetTransform().size());
      EXPECT_EQ(0.5, s.Color.GetTransform()[0].Value);
    }
  EXPECT_TRUE(found);
}

TEST(EscherFill, TheFillForXlsxIsTheOneLastGivenUntilTheFillColourIsWritten) {
  auto r = Table({{0x0181, 0x0000FF}});
  EXPECT_EQ(nullptr, r->GetFillForXlsx(nullptr));  // properties alone: the writer builds its own
  // A fill without colour properties of its own is kept as given.
  const TShapeFillRef none = TShapeFill::CreateIntf(false, TNoFill::CreateIntf());
  // After SetFill, the record answers with a clone of the given fill.
  r->SetFill(nullptr, none, true, 0);
  const TShapeFillRef kept = r->GetFillForXlsx(nullptr);
  ASSERT_NE(nullptr, kept);
  EXPECT_NE(none.get(), kept.get());  // a clone, not the caller's object
  EXPECT_TRUE(kept->Equals(none.get()));
  // Writing the fill colour makes GetFillForXlsx return null again, so the fill given earlier is
  // no longer used.
  r->SetInt(0x0181, 0x00FF00, 0xFFFFFF);
  EXPECT_EQ(nullptr, r->GetFillForXlsx(nullptr));
}

TEST(EscherFill, SolidFillsAndPictureTransparency) {
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  auto color = TDrawingColor::FromRgb(1, 2, 3).SetTransform({TColorTransform::Create(TColorTransformType::Alpha, 0.5)});
  // A solid fill with HasFill false and alpha 0.5.
  r.SetFill(nullptr, TShapeFill::CreateIntf(false, TSolidFill::CreateIntf(color)), true, 0);
  EXPECT_EQ(0x030201u, r.GetUInt(0x0181, 0));
  // The alpha becomes a fill opacity of 0x8000, which is 0.5 in 16.16.
  EXPECT_EQ(0x8000u, r.GetUInt(0x0182, 0));
  EXPECT_EQ(0x00100000u, r.GetUInt(0x01BF, 0));  // fFilled cleared with its use bit
  const TShapeFillRef back = r.GetFill(nullptr, true, false);
  EXPECT_FALSE(back->GetHasFill());
  // Setting bit 4 keeps its use bit 0x00100000 and adds the bit itself, giving 0x00100010.
  r.SetFlagWithDefault(true, 0x01BF, 4);
  EXPECT_EQ(0x00100010u, r.GetUInt(0x01BF, 0));

  const TDrawingColor white = TDrawingColor::FromRgb(255, 255, 255);
  const TDrawingColor clearWhite = white.SetTransform({TColorTransform::Create(TColorTransformType::Alpha, 0)});
  const TDrawingColor clearBlack =
      TDrawingColor::FromRgb(0, 0, 0).SetTransform({TColorTransform::Create(TColorTransformType::Alpha, 0)});
  TBlipTransformList::TEntries a;
  // A change from white to fully transparent white is written as 0x0107, with white packed as
  // 0x00FFFFFF.
  a.push_back(std::make_unique<TColorChangeBlipTransform>(white, clearWhite, true));
  TEscherOPTRecord t(nullptr, nullptr, nullptr);
  t.SetBlipTransforms(nullptr, TBlipTransformList::CreateFrom(std::move(a)).get());
  EXPECT_EQ(0x00FFFFFFu, t.GetUInt(0x0107, 0));
  TBlipTransformList::TEntries b;
  // Changing white to transparent black instead writes no 0x0107, and the alpha modifier 0.5 lands
  // in 0x0182.
  b.push_back(std::make_unique<TColorChangeBlipTransform>(white, clearBlack, true));
  b.push_back(std::make_unique<TAlphaModFixBlipTransform>(0.5));
  TEscherOPTRecord u(nullptr, nullptr, nullptr);
  u.SetBlipTransforms(nullptr, TBlipTransformList::CreateFrom(std::move(b)).get());
  EXPECT_FALSE(u.HasProperty(0x0107));
  // The second argument of GetFixed is the default returned when 0x0182 is missing; it is 1 here,
  // so reading 0.5 shows the property was written.
  EXPECT_EQ(0.5, u.GetFixed(0x0182, 1));

  // Read from the properties alone.
  auto v = Table({{0x0107, 0x00FFFFFF}, {0x0182, 0x8000}});
  // The two properties give two transforms, with the colour change first.
  std::unique_ptr<TBlipTransformList> list = v->GetBlipTransforms();
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2, list->GetCount());
  auto* change = dynamic_cast<const TColorChangeBlipTransform*>(list->GetItem(0));
  ASSERT_NE(nullptr, change);
  EXPECT_EQ(white, change->GetColorFrom());
  EXPECT_EQ(clearWhite, change->GetColorTo());
}

TEST(EscherFill, PictureFillsReferToTheirStoreEntry) {
  TStoreGroup g;
  TEscherOPTRecord* r = g.NewTable();
  // The store comes from TStoreGroup; SetFill adds the JPEG to it and holds one reference.
  const TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  auto blip = TBlip::CreateIntf2(TBlipCompression::None, jpeg, {}, u"image/jpeg");
  r->SetFill(nullptr,
             TShapeFill::CreateIntf(true, TBlipFill::CreateIntf(0, true, blip,
                                                                std::make_unique<TBlipFillStretch>(
                                                                    TDrawingRelativeRect::Empty()),
                                                                TOptionalRelativeRect())),
             true, 0);
  // A picture fill writes fill type 3.
  EXPECT_EQ(3u, r->GetUInt(0x0180, 0));
  ASSERT_TRUE(r->HasBlip());
  EXPECT_EQ(1u, g.Entry(0)->References());
  // The cached fill answers until the fill colour changes.
  r->SetIntNoDefault(0x0181, 0xFF);
  const TShapeFillRef fill = r->GetFill(nullptr, true, false);
  auto* picture = dynamic_cast<const IBlipFill*>(fill->GetFillStyle().get());
  ASSERT_NE(nullptr, picture);
  // Rebuilt from the properties, the blip is picture 1 of the store, keeps the JPEG's content
  // type, and uses stretch as its fill mode.
  EXPECT_EQ(1, picture->GetBlip()->GetPictureIndex());
  EXPECT_EQ(u"image/jpeg", picture->GetBlip()->GetContentType());
  EXPECT_NE(nullptr, dynamic_cast<const TBlipFillStretch*>(picture->GetFillMode()));

  // A fill blip of another kind of record: no fill.
  auto bad = DecodeOpt(2, OptTable({{0x0180, 2}, {0x8186, 4}}, {0x00, 0x01, 0x02, 0x03}));
  const TShapeFillRef none = bad->GetFill(nullptr, true, false);
  EXPECT_FALSE(none->GetHasFill());
  EXPECT_NE(nullptr, dynamic_cast<const INoFill*>(none->GetFillStyle().get()));
}

// LibreOffice wrote the same rectangle to .xls and .xlsx; our reading of
// the .xls is its .xlsx gradient, or the same gradient with the stops
// reversed and the angle turned half a turn.
TEST(EscherFill, TheGradientOfLibreOfficesXlsIsTheOneOfItsXlsx) {
  biff8test::TempFolder folder;
  std::string out;
  // Unzips only the drawing part into the temporary folder and prints its gradFill elements with
  // xmllint.
  ASSERT_EQ(0, RunCommand("cd " + Quote(folder.File("")) + " && unzip -q -o " +
                              Quote(DataPath("drawingrecords", "gradient.xlsx")) +
                              " xl/drawings/drawing1.xml && xmllint --xpath "
                              "'//*[local-name()=\"gradFill\"]' xl/drawings/drawing1.xml",
                          out));
  std::vector<std::pair<double, uint32_t>> expected;
  // Each stop gives pos in 1/100000 and a six-digit RGB. Pos 50000 becomes 0.5, and the colour
  // gets alpha 0xFF so it compares with ArgbOf.
  const std::regex gs("<a:gs pos=\"([0-9]+)\"><a:srgbClr val=\"([0-9a-fA-F]{6})\"/></a:gs>");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), gs); it != std::sregex_iterator(); ++it)
    expected.emplace_back(std::stod((*it)[1]) / 100000, 0xFF000000u | std::stoul((*it)[2], nullptr, 16));
  std::smatch lin;
  ASSERT_TRUE(std::regex_search(out, lin, std::regex("<a:lin ang=\"([0-9]+)\"")));
  // DrawingML angles are in 60000ths of a degree, so 5400000 becomes 90.
  const double expectedAngle = std::stod(lin[1]) / 60000;
  ASSERT_EQ(2u, expected.size());

  std::string listing;
  // opt_tables.py prints, for each table, a hex header word, the hex of its entries and their
  // sorted form; only the first two fields of the first table are used here.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "opt_tables.py")) + " " +
                              Quote(DataPath("drawingrecords", "gradient.xls")),
                          listing));
  std::istringstream in(listing);
  std::string pre, data;
  ASSERT_TRUE(in >> pre >> data);
  // The entry count is the header word shifted right by four.
  auto r = DecodeOpt(std::stoi(pre, nullptr, 16) >> 4, FromHex(data));
  const TShapeFillRef fill = r->GetFill(nullptr, true, false);
  const IGradientFill& g = Gradient(fill);
  // Maps any angle into [0, 360), so -90 and 270 compare equal.
  const auto turn = [](double a) { return std::fmod(std::fmod(a, 360) + 360, 360); };
  std::vector<std::pair<double, uint32_t>> reversed;
  // Reverses the stops: each position p becomes 1 - p, in reverse order, so (0, A), (1, B) becomes
  // (0, B), (1, A).
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) reversed.emplace_back(1 - it->first, it->second);
  const bool same = Stops(g) == expected && turn(LinearAngle(g)) == turn(expectedAngle);
  const bool turned = Stops(g) == reversed && turn(LinearAngle(g)) == turn(expectedAngle + 180);
  // If neither form matches, the message prints the gradFill XML and the angle that was read.
  EXPECT_TRUE(same || turned) << out << " angle " << LinearAngle(g);
}

}  // namespace
}  // namespace dzv::escher_test
