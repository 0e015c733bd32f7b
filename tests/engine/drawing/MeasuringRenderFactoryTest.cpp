// The measuring render factory: angles of the rotation codes and texts
// broken into lines with Liberation Sans.

#include <gtest/gtest.h>

#include "engine/core/DzvFont.h"
#include "engine/core/UIFont.h"
#include "engine/api/MeasuringRenderFactory.h"

namespace dzv {
namespace {

struct TLaidOut {
  std::vector<double> Widths;
  TUISize Extent;
  double LineHeight = 0;
};

TLaidOut Lay(const plat::UString& text, double width, bool vertical = false) {
  TMeasuringRenderFactory factory;
  auto canvas = factory.CreateGraphicCanvas();
  TDzvFont font = TDzvFont::Default();
  font.Name = u"Liberation Sans";
  font.Size20 = 200;
  auto uiFont = canvas->GetFont(font, 1.0);
  auto lines = factory.CreateTXRichStringList();
  TLaidOut out;
  std::vector<double> descents;
  factory.SplitText(*canvas, 1.0, TTextAndUnicodeInfo{TRichString::Create(text), 0}, *uiFont, width, *lines,
                    out.Extent, vertical, descents);
  for (int32_t i = 0; i < lines->GetCount(); ++i) out.Widths.push_back(lines->XExtent(i));
  if (lines->GetCount() > 0) out.LineHeight = lines->YExtent(0);
  EXPECT_EQ(descents.size(), out.Widths.size());
  return out;
}

TEST(MeasuringRenderFactory, AnglesOfTheRotationCodes) {
  TMeasuringRenderFactory factory;
  const struct {
    int32_t Code;
    double Angle;
    bool Vertical;
  } cases[] = {{0, 0, false}, {45, 45, false}, {90, 90, false}, {91, -1, false}, {180, -90, false}, {255, 0, true}};
  for (const auto& c : cases) {
    bool vertical = !c.Vertical;
    EXPECT_EQ(factory.CalcAngle(c.Code, vertical, false), c.Angle) << c.Code;
    EXPECT_EQ(vertical, c.Vertical) << c.Code;
  }
}

TEST(MeasuringRenderFactory, LinesEndAtLineFeedsAndAtBlanksThatKeepTheWidth) {
  const TLaidOut one = Lay(u"wide", 1000);
  ASSERT_EQ(one.Widths.size(), 1u);
  // Liberation Sans has the widths of Arial: "wide" is 20.6 points at 10.
  EXPECT_NEAR(one.Widths[0], 20.57, 0.1);
  EXPECT_NEAR(one.LineHeight, 11.5, 0.1);

  const TLaidOut feeds = Lay(u"alpha\n\nbeta", 1000);
  ASSERT_EQ(feeds.Widths.size(), 3u);
  EXPECT_EQ(feeds.Widths[1], 0);
  EXPECT_NEAR(feeds.Extent.Height, 3 * feeds.LineHeight, 1e-9);

  // Two words do not fit in 30 points, one does; blanks end no line.
  const TLaidOut wrapped = Lay(u"wide wide  wide", 30);
  ASSERT_EQ(wrapped.Widths.size(), 3u);
  for (double w : wrapped.Widths) EXPECT_NEAR(w, one.Widths[0], 0.01);
  EXPECT_NEAR(wrapped.Extent.Width, one.Widths[0], 0.01);

  // A word wider than the line is cut between letters.
  const TLaidOut cut = Lay(u"wwwwwwwwww", 30);
  ASSERT_GE(cut.Widths.size(), 3u);
  for (double w : cut.Widths) EXPECT_LE(w, 30);

  // Stacked text has a letter to a line; no text has no lines.
  EXPECT_EQ(Lay(u"abc", 1000, true).Widths.size(), 3u);
  EXPECT_TRUE(Lay(u"", 1000).Widths.empty());
}

}  // namespace
}  // namespace dzv
