// Sheet metrics that measure the default font through the engine's graphics
// binding, checked against the font file's own tables as read by an
// independent Python reader (fonts-liberation pinned).

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/DzvMath.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/FakeRowColSize.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/core/TestHelpers.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

struct FontFacts {
  double upem = 0, ascender = 0, descender = 0, gap = 0, advance = 0;
};

// The units per em, the hhea line metrics and the advance of text, from the
// font file of Liberation Sans.
FontFacts LiberationSansFacts(const std::string& text) {
  const auto where = plat::LocateFontFace(u"Liberation Sans", false, false);
  if (!where) throw std::runtime_error("Liberation Sans is not installed");
  std::istringstream out(dzvtest::RunTool(DVX_TEST_PYTHON " " DVX_SOURCE_DIR "/tests/pdf/tools/fontfacts.py '" +
                                          where->File.string() + "' 0 --metrics '" + text + "'"));
  FontFacts f;
  out >> f.upem >> f.ascender >> f.descender >> f.gap >> f.advance;
  if (!out) throw std::runtime_error("the font reader gave no metrics");
  return f;
}

// The engine binding whose first font constructor fails, as a platform's may.
class FailingFirstFactory : public TSystemGraphicsFactory {
 public:
  std::unique_ptr<TUIFont> CreateFont(const plat::UString&, TUIFontStyle, double) override {
    throw plat::Exception(u"no such font");
  }
};

class SheetMetricsMeasureTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallSystemGraphicsFactory(); }
  void TearDown() override { InstallSystemGraphicsFactory(); }
};

}  // namespace

TEST_F(SheetMetricsMeasureTest, MeasuredCharWidthIsTheAdvanceOfZero) {
  const FontFacts zero = LiberationSansFacts("0");
  const FontFacts blank = LiberationSansFacts(" ");
  dzvtest::FakeRowColSize wb;
  wb.DefaultFont.Name = u"Liberation Sans";
  wb.DefaultFont.Size20 = 220;
  const double expected = RoundToInt(zero.advance * 11 / zero.upem * 96 / 72);
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), expected);
  EXPECT_EQ(wb.CacheStores, 1);
  EXPECT_EQ(wb.Cache.FontName, u"Liberation Sans");
  EXPECT_EQ(wb.Cache.FontSize, 220);
  EXPECT_EQ(wb.Cache.ScalePercent, 100);
  EXPECT_NEAR(wb.Cache.SpaceWidthScreen, blank.advance * 11 / blank.upem * 96 / 72, 1e-6);
  // Answered from the cache afterwards.
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, true), expected);
  EXPECT_DOUBLE_EQ(ExcelMetrics::ColMultDisplay(wb), 256 / expected);
  EXPECT_EQ(wb.CacheStores, 1);

  // At 125 % the screen width is measured at 120 dpi, the unscaled one at 96.
  wb.ScalePercent = 125;
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, true), RoundToInt(zero.advance * 11 / zero.upem * 120 / 72));
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), expected);
  EXPECT_EQ(wb.CacheStores, 2);
}

TEST_F(SheetMetricsMeasureTest, MeasuredRowHeightAndTheFallBackFont) {
  const FontFacts f = LiberationSansFacts("0");
  TDzvFont font = TDzvFont::Default();
  font.Name = u"Liberation Sans";
  font.Size20 = 220;
  const double lineAt75 = (f.ascender - f.descender + f.gap) / f.upem * 11 * 75 / 72;
  EXPECT_EQ(ExcelMetrics::FontRowHeight(font), static_cast<int32_t>(lineAt75 * 20.87 + 5));

  // The fall-back constructor stands in when the first one raises.
  SetGraphicsFactory(std::make_unique<FailingFirstFactory>());
  auto measuring = ExcelMetrics::CreateMetricsFont(u"Liberation Sans", TUIFontStyle::Bold, 11);
  EXPECT_EQ(measuring->GetName(), u"Liberation Sans");
  EXPECT_TRUE(measuring->IsBold());

  const TDzvFont back = ExcelMetrics::UIFontToDzvFont(*measuring, TExcelColor::FromArgb(0xFF102030), {2, true}, 1.5);
  EXPECT_EQ(back.Name, u"Liberation Sans");
  EXPECT_EQ(back.Size20, 330);
  EXPECT_EQ(back.Style, FsBold | FsStrikeOut);
  EXPECT_EQ(back.Underline, TDzvUnderline::Double);
}
