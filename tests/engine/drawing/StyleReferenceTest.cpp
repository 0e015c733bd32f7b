// Shape fills and lines that refer to the theme's style matrix, and the
// style references of chart elements: which style wins, what an index past
// the theme's lists (or an absent entry) gives, how line values are taken
// one by one, and the reference index written back to files.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/containers/ContainerTestTools.h"
#include "engine/core/MicroCollections.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/FillTestSupport.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/StyleMatrix.h"
#include "engine/drawing/Theme.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using dzv::testing::FakeDrawingWorkbook;

namespace {

const TDrawingColor kAccent1 = TDrawingColor::FromTheme(4);

IThemeFormatScheme& Scheme(FakeDrawingWorkbook& wb) { return *wb.Theme->GetElements()->GetFormatScheme(); }

// The colour of a solid fill; fails the test for another fill.
TDrawingColor SolidColor(const TFillStyleRef& fill) {
  const auto* solid = dynamic_cast<const ISolidFill*>(fill.get());
  EXPECT_NE(nullptr, solid);
  return solid ? solid->GetColor() : TDrawingColor();
}

// A shape fill as the xlsx reader stores "fillRef" idx n in colour c over an
// explicit fill (none: no "spPr" fill).
TShapeFillRef FillRef(int32_t idx, const TDrawingColor& color, TFillStyleRef explicitFill = nullptr) {
  const bool background = idx >= 1000;
  if (background) idx -= 1000;
  const bool hasFill = idx != 0 ? !dynamic_cast<INoFill*>(explicitFill.get())
                                 : explicitFill && !dynamic_cast<INoFill*>(explicitFill.get());
  return TShapeFill::CreateIntf2(explicitFill, hasFill, idx != 0 ? idx - 1 : 0, background, color);
}

// A shape line as the xlsx reader stores "lnRef" idx n in colour c.
TShapeLineRef LineRef(int32_t idx, const TDrawingColor& color, TLineStyleRef own = nullptr) {
  int32_t n = idx >= 1000 ? idx - 1000 : idx;
  if (n <= 0) n = 1;
  return TShapeLine::CreateIntfFull(idx != 0 && idx != 1000, std::move(own), color, n - 1);
}

TEST(ShapeFillReference, TheReferenceIndexWrittenBack) {
  struct TCase {
    bool HasFill;
    int32_t StyleIndex;
    bool Background;
    int32_t Expected;
  };
  const TCase cases[] = {{true, 2, false, 3}, {true, 2, true, 1003}, {false, 2, false, 0},
                         {false, 0, true, 1000}, {true, 0, false, 1}};
  for (const TCase& c : cases) {
    const TShapeFillRef f = TShapeFill::CreateIntf2(nullptr, c.HasFill, c.StyleIndex, c.Background, kAccent1);
    EXPECT_EQ(c.Expected, f->GetFillRefIdx()) << c.HasFill << " " << c.StyleIndex << " " << c.Background;
  }
  // What the reader stores gives its index back.
  for (int32_t idx : {1, 2, 3, 1001, 1003}) EXPECT_EQ(idx, FillRef(idx, kAccent1)->GetFillRefIdx()) << idx;
  for (int32_t idx : {1, 2, 3}) EXPECT_EQ(idx, LineRef(idx, kAccent1)->GetLnRefIdx()) << idx;
  EXPECT_EQ(0, LineRef(0, kAccent1)->GetLnRefIdx());
}

TEST(ShapeFillReference, ResolvesAgainstTheTheme) {
  FakeDrawingWorkbook wb;
  // An explicit fill wins over the reference.
  const TFillStyleRef own = Solid(1, 2, 3);
  EXPECT_EQ(own, FillRef(2, kAccent1, own)->GetFill(&wb));
  // A reference without colour is no fill.
  const TShapeFillRef colourless = TShapeFill::CreateIntf(true, nullptr);
  EXPECT_EQ(TFillStyleType::NoFill, colourless->GetFill(&wb)->GetFillType());

  // The default theme: index 0 is a solid fill of the reference colour.
  EXPECT_EQ(kAccent1, SolidColor(FillRef(1, kAccent1)->GetFill(&wb)));
  // Index 1 is the gradient of the defaults, recoloured.
  const TFillStyleRef gradient = FillRef(2, kAccent1)->GetFill(&wb);
  EXPECT_TRUE(ObjEqualsIntf(gradient, DefaultFillStyle(1)->ReplacePlaceholderColor(kAccent1)));
  // Background references read the background list.
  EXPECT_TRUE(ObjEqualsIntf(FillRef(1002, kAccent1)->GetFill(&wb),
                            DefaultBackgroundFillStyle(1)->ReplacePlaceholderColor(kAccent1)));

  // A theme of three fills: index 5 falls back to the default of index 5,
  // which is no fill; index 1 is the theme's own, recoloured.
  TFillStyleList& fills = *Scheme(wb).GetFillStyles();
  fills.Add(Solid(10, 10, 10));
  fills.Add(TPatternFill::CreateIntf(TDrawingColor::FromTheme(-1), TDrawingColor::FromRgb(255, 255, 255), 5));
  fills.Add(Solid(30, 30, 30));
  EXPECT_EQ(TFillStyleType::NoFill, TShapeFill::CreateIntf2(nullptr, true, 5, false, kAccent1)->GetFill(&wb)->GetFillType());
  const TFillStyleRef recoloured = FillRef(2, kAccent1)->GetFill(&wb);
  const auto* pattern = dynamic_cast<const IPatternFill*>(recoloured.get());
  ASSERT_NE(nullptr, pattern);
  EXPECT_EQ(kAccent1, pattern->GetForeColor());
  EXPECT_EQ(5, pattern->GetPattern());
}

TEST(ShapeFillReference, AnAbsentThemeEntryResolvesAsItsIndexDefault) {
  FakeDrawingWorkbook wb;
  TFillStyleList& fills = *Scheme(wb).GetFillStyles();
  fills.Add(nullptr);
  fills.Add(nullptr);
  fills.Add(Solid(1, 1, 1));
  EXPECT_EQ(kAccent1, SolidColor(FillRef(1, kAccent1)->GetFill(&wb)));
  EXPECT_TRUE(ObjEqualsIntf(FillRef(2, kAccent1)->GetFill(&wb),
                            DefaultFillStyle(1)->ReplacePlaceholderColor(kAccent1)));

  TLineStyleList& lines = *Scheme(wb).GetLineStyles();
  lines.Add(TLineStyle::CreateIntfWidth(Solid(0, 0, 0), 1000));
  lines.Add(nullptr);
  const TShapeLineRef second = LineRef(2, kAccent1);
  EXPECT_EQ(25400, second->GetWidth(&wb, 1));
  EXPECT_EQ(kAccent1, SolidColor(second->GetFill(&wb)));
  EXPECT_EQ(1000, LineRef(1, kAccent1)->GetWidth(&wb, 1));

  // The chart resolvers take the same defaults.
  TFillStyleRef fill;
  bool usedTheme = false;
  ResolveStyleFill(&wb, TStyleMatrixRef::Create(1, 4, 0, 1.0), nullptr, fill, usedTheme);
  EXPECT_TRUE(usedTheme);
  EXPECT_TRUE(ObjEqualsIntf(fill, DefaultFillStyle(1)->ReplacePlaceholderColor(kAccent1)));
  TLineStyleRef pen;
  ResolveStylePen(&wb, TStyleMatrixRef::Create(1, 4, 2, 1.0), nullptr, pen, usedTheme, false);
  EXPECT_EQ(50800, pen->GetWidth().GetValue());
}

TEST(ShapeFillReference, ANegativeIndexWithAColourIsAnIndexError) {
  FakeDrawingWorkbook wb;
  const TShapeFillRef f = TShapeFill::CreateIntf2(nullptr, true, -1, false, kAccent1);
  EXPECT_EQ(plat::UString(u"Index out of bounds"),
            dzv::testing::MessageOf([&] { f->GetFillFromList(&wb, Scheme(wb).GetFillStyles()); }));
  // Without colour there is nothing to look up.
  f->SetStyleColor(nullptr);
  EXPECT_EQ(TFillStyleType::NoFill, f->GetFillFromList(&wb, nullptr)->GetFillType());
}

TEST(ShapeFillReference, CloneAndEquality) {
  const TShapeFillRef f = TShapeFill::CreateIntf2(Solid(1, 2, 3), true, 2, true, kAccent1);
  const TShapeFillRef c = f->CloneIntf();
  EXPECT_TRUE(c->Equals(f.get()));
  EXPECT_EQ(c->GetHashCode(), f->GetHashCode());
  EXPECT_EQ(f->GetFillStyle(), c->GetFillStyle());  // shared
  EXPECT_EQ(1003, c->GetFillRefIdx());
  c->SetStyleIndex(1);
  EXPECT_FALSE(c->Equals(f.get()));
  c->SetStyleIndex(2);
  c->SetUseBackgroundStyles(false);
  EXPECT_FALSE(c->Equals(f.get()));
  c->SetUseBackgroundStyles(true);
  const TDrawingColor other = TDrawingColor::FromTheme(5);
  c->SetStyleColor(&other);
  EXPECT_FALSE(c->Equals(f.get()));
}

TEST(ShapeLineReference, ValuesComeOneByOneFromTheOwnLineThenTheTheme) {
  FakeDrawingWorkbook wb;
  TLineStyleList& lines = *Scheme(wb).GetLineStyles();
  lines.Add(TLineStyle::CreateIntf(TSolidFill::CreateIntf(TDrawingColor::FromTheme(-1)), 38100, TPenAlignment::Inset, TLineCap::Round,
                                   TCompoundLineType::Double, TLineDashing::DashGEL, TLineJoin::Bevel, {},
                                   TLineArrow::Create(TArrowStyle::Oval, TArrowLen::Large, TArrowWidth::Large), {}));
  // The shape's own line sets only its width.
  const TShapeLineRef line = LineRef(1, kAccent1, TLineStyle::CreateIntfWidth(nullptr, 5000));
  EXPECT_EQ(5000, line->GetWidth(&wb, 1));
  EXPECT_EQ(TLineDashing::DashGEL, line->GetDashing(&wb));
  EXPECT_EQ(TLineCap::Round, line->GetCap(&wb));
  EXPECT_EQ(TCompoundLineType::Double, line->GetCompoundLineType(&wb));
  EXPECT_EQ(TLineJoin::Bevel, line->GetJoin(&wb));
  EXPECT_EQ(TArrowStyle::Oval, line->GetHeadArrow(&wb).Style);
  // The theme line sets no tail: the default arrow.
  EXPECT_EQ(TLineArrow::Default(), line->GetTailArrow(&wb));
  // Its fill is the theme line's in the reference colour.
  EXPECT_EQ(kAccent1, SolidColor(line->GetFill(&wb)));
  // An own fill wins.
  const TShapeLineRef filled = LineRef(1, kAccent1, TLineStyle::CreateIntfFill(Solid(9, 9, 9)));
  EXPECT_EQ(TDrawingColor::FromRgb(9, 9, 9), SolidColor(filled->GetFill(&wb)));
  // No reference colour: no fill from the theme.
  EXPECT_EQ(nullptr, TShapeLine::CreateIntf(true, nullptr)->GetFill(&wb));

  // Neither the line nor the theme sets a value (a negative index skips the
  // theme): the defaults, and the width the caller passes.
  const TShapeLineRef bare = TShapeLine::CreateIntfFull(true, nullptr, kAccent1, -1);
  EXPECT_EQ(TLineCap::Flat, bare->GetCap(&wb));
  EXPECT_EQ(TLineJoin::Miter, bare->GetJoin(&wb));
  EXPECT_EQ(TLineDashing::Solid, bare->GetDashing(&wb));
  EXPECT_EQ(TCompoundLineType::Single, bare->GetCompoundLineType(&wb));
  EXPECT_EQ(TLineArrow::Default(), bare->GetHeadArrow(&wb));
  EXPECT_EQ(12345, bare->GetWidth(&wb, 12345));
  // The default theme's first line sets no join either.
  FakeDrawingWorkbook plain;
  EXPECT_EQ(TLineJoin::Miter, LineRef(1, kAccent1)->GetJoin(&plain));
  EXPECT_EQ(TLineCap::Flat, LineRef(1, kAccent1)->GetCap(&plain));
}

TEST(ShapeLineReference, LineWidthsOfTheDefaultThemeAgainstOpenpyxl) {
  dzv::testing::TempDir dir;
  const auto oracle = dzv::testing::RunPython(dir, R"(
import xml.etree.ElementTree as ET
from openpyxl.writer.theme import theme_xml
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
fmt = ET.fromstring(theme_xml).find(A + "themeElements").find(A + "fmtScheme")
print(" ".join(ln.get("w") for ln in fmt.find(A + "lnStyleLst").findall(A + "ln")))
)");
  ASSERT_EQ(0, oracle.ExitCode) << oracle.Output;
  std::istringstream widths(oracle.Output);
  std::vector<int32_t> expected;
  for (int32_t w; widths >> w;) expected.push_back(w);
  ASSERT_EQ(3u, expected.size()) << oracle.Output;

  FakeDrawingWorkbook wb;
  for (int32_t idx = 1; idx <= 3; ++idx) {
    const TShapeLineRef line = LineRef(idx, kAccent1);
    EXPECT_EQ(expected[static_cast<size_t>(idx - 1)], line->GetWidth(&wb, 0)) << "lnRef idx " << idx;
    EXPECT_EQ(TLineDashing::Solid, line->GetDashing(&wb));
    EXPECT_EQ(TLineCap::Flat, line->GetCap(&wb));
  }
  EXPECT_EQ(expected[1], LineRef(2, kAccent1)->GetWidth(&wb, 0));
}

TEST(StyleMatrixReference, PenWithoutLineOrThemeLine) {
  FakeDrawingWorkbook wb;
  TLineStyleRef pen;
  bool usedTheme = false;
  ResolveStylePen(&wb, TStyleMatrixRef::Create(0, 3, 0, 1.0), nullptr, pen, usedTheme, false);
  ASSERT_NE(nullptr, pen);
  EXPECT_TRUE(usedTheme);
  EXPECT_EQ(9525, pen->GetWidth().GetValue());
  EXPECT_EQ(TLineDashing::Solid, pen->GetDashing().GetValue());
  EXPECT_TRUE(pen->GetCap().IsNull());
  EXPECT_TRUE(pen->GetJoin().IsNull());
  EXPECT_EQ(wb.GetColorTheme(3), SolidColor(pen->GetFill()));
  EXPECT_EQ(0xFF1F497Du, SolidColor(pen->GetFill()).ToColor(&wb).ToArgb());

  // Transparency is appended to the workbook's colour.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(0, 3, 0, 0.25), nullptr, pen, usedTheme, false);
  const TColorTransformList t = SolidColor(pen->GetFill()).GetTransform();
  ASSERT_EQ(1u, t.size());
  EXPECT_EQ(TColorTransformType::Alpha, t[0].ColorTransformType);
  EXPECT_EQ(0.25, t[0].Value);

  // No theme colour: no fill.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(0, -1, 0, 1.0), nullptr, pen, usedTheme, false);
  EXPECT_EQ(nullptr, pen->GetFill());
}

TEST(StyleMatrixReference, PenFromTheThemeLineAndAnExplicitLine) {
  FakeDrawingWorkbook wb;
  TLineStyleRef pen;
  bool usedTheme = false;
  // The theme's third line, three times as wide, in accent 2.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(2, 5, 3, 1.0), nullptr, pen, usedTheme, false);
  EXPECT_TRUE(usedTheme);
  EXPECT_EQ(3 * 38100, pen->GetWidth().GetValue());
  EXPECT_EQ(TLineCap::Flat, pen->GetCap().GetValue());
  EXPECT_EQ(TPenAlignment::Center, pen->GetPenAlignment().GetValue());
  EXPECT_EQ(TDrawingColor::FromTheme(5), SolidColor(pen->GetFill()));

  // A huge scale stays inside 32 bits.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(2, 5, 1000000, 1.0), nullptr, pen, usedTheme, false);
  EXPECT_EQ(INT32_MAX, pen->GetWidth().GetValue());

  // An explicit line setting only its width and a placeholder fill.
  const TLineStyleRef own =
      TLineStyle::CreateIntfWidth(TSolidFill::CreateIntf(TDrawingColor::FromTheme(-1)), 4000);
  ResolveStylePen(&wb, TStyleMatrixRef::Create(2, 5, 2, 1.0), own, pen, usedTheme, true);
  EXPECT_FALSE(usedTheme);
  EXPECT_EQ(4000, pen->GetWidth().GetValue());
  EXPECT_EQ(TLineCap::Flat, pen->GetCap().GetValue());       // the theme line's
  EXPECT_TRUE(pen->GetJoin().IsNull());                      // set by neither
  EXPECT_EQ(TDrawingColor::FromTheme(5), SolidColor(pen->GetFill()));
  // Without merging the fixed defaults fill in.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(2, 5, 2, 1.0), own, pen, usedTheme, false);
  EXPECT_EQ(4000, pen->GetWidth().GetValue());
  EXPECT_EQ(TLineJoin::Bevel, pen->GetJoin().GetValue());
  EXPECT_EQ(TPenAlignment::Center, pen->GetPenAlignment().GetValue());
  EXPECT_EQ(TCompoundLineType::Single, pen->GetCompoundType().GetValue());
  EXPECT_TRUE(pen->GetMiterLimit().IsNull());
  EXPECT_TRUE(pen->GetHeadEnd().IsNull());
  // An explicit line without fill takes the workbook's theme colour.
  ResolveStylePen(&wb, TStyleMatrixRef::Create(2, 5, 2, 1.0), TLineStyle::CreateIntfWidth(nullptr, 4000), pen,
                  usedTheme, false);
  EXPECT_TRUE(usedTheme);
  EXPECT_EQ(wb.GetColorTheme(5), SolidColor(pen->GetFill()));
}

TEST(StyleMatrixReference, FillFromTheExplicitFillOrTheTheme) {
  FakeDrawingWorkbook wb;
  TFillStyleRef fill;
  bool usedTheme = true;
  const TFillStyleRef placeholder = TSolidFill::CreateIntf(TDrawingColor::FromTheme(-1));
  ResolveStyleFill(&wb, TStyleMatrixRef::Create(0, 6, 0, 0.5), placeholder, fill, usedTheme);
  EXPECT_FALSE(usedTheme);
  const TDrawingColor c = SolidColor(fill);
  EXPECT_EQ(6, c.GetTheme());
  ASSERT_EQ(1u, c.GetTransform().size());
  EXPECT_EQ(0.5, c.GetTransform()[0].Value);
  // Opaque references carry no transform.
  ResolveStyleFill(&wb, TStyleMatrixRef::Create(0, 6, 0, 1.0), nullptr, fill, usedTheme);
  EXPECT_TRUE(usedTheme);
  EXPECT_EQ(TDrawingColor::FromTheme(6), SolidColor(fill));
  // A negative index without explicit fill gives nothing.
  ResolveStyleFill(&wb, TStyleMatrixRef::Create(-1, 6, 0, 1.0), nullptr, fill, usedTheme);
  EXPECT_EQ(nullptr, fill);
  EXPECT_FALSE(usedTheme);

  const TStyleMatrixRef cleared = TStyleMatrixRef::Clear();
  EXPECT_EQ(0, cleared.StyleIndex);
  EXPECT_EQ(0, cleared.ThemeColor);
  EXPECT_EQ(0.0, cleared.Alpha);
  EXPECT_EQ(0, cleared.LineWidthScale);
}

}  // namespace
