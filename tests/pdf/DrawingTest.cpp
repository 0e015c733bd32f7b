/*
 * Checks the PDF graphics library's drawing and text layout from two sides: the exact
 * content-stream operators it writes, and where the shapes and words land once external tools
 * render or extract the page. Each test starts a document and a page through a TestDoc, then draws
 * through its graphics object. Operator checks compare only the part of the stream written after
 * an offset taken just before drawing. Render and pdftotext turn the finished PDF back into pixels
 * or word boxes in top-down page coordinates, which match the coordinates the tests draw with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "pdf/PdfTestDoc.h"
#include "pdf/PdfTools.h"

using namespace pdf;
using namespace pdftest;

namespace {

// An RGB raster read from a binary PPM.
struct Raster {
  // Size in pixels; rgb holds three bytes per pixel, row by row, with no padding.
  int width = 0, height = 0;
  std::string rgb;
  // Packs one pixel as 0xRRGGBB. For example, at x = 2, y = 1 on a 612-wide raster the red byte is
  // at 3 * (1 * 612 + 2) = 1842.
  uint32_t At(int x, int y) const {
    size_t i = 3 * (static_cast<size_t>(y) * width + x);
    return (uint8_t(rgb[i]) << 16) | (uint8_t(rgb[i + 1]) << 8) | uint8_t(rgb[i + 2]);
  }
};

// Renders only page 1 at 72 dpi, so one pixel is one PDF point and raster coordinates equal
// drawing coordinates; pdftoppm names its single output r.ppm.
Raster Render(const TempDir& dir, const std::string& pdf) {
  WriteFile(dir.File("r.pdf"), pdf);
  RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile " + Quote(dir.File("r.pdf")) + " " + Quote(dir.File("r")));
  std::string ppm = ReadFile(dir.File("r.ppm"));
  Raster r;
  int maxValue = 0, consumed = 0;
  // %n stores how many header characters were read. The header is assumed to use one byte per
  // sample, so three bytes per pixel.
  std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxValue, &consumed);
  // The + 1 skips the single whitespace byte that ends a PPM header before the binary pixels.
  r.rgb = ppm.substr(consumed + 1);
  return r;
}

// Returns the current page's whole content stream; tests slice it from a saved size to see just
// what one call appended.
std::string Content(TestDoc& doc) { return doc.lib->Output().ContentStream()->Data; }

}  // namespace

// Colours are ARGB with the alpha byte on top, so 0xFFFF0000 is written as "1 0 0 rg". The y axis
// is flipped against the 792-point page height: y 10 becomes 792 - 10 = 782, and y 50 becomes 742.
TEST(Drawing, WorkedExampleOperators) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  size_t start = Content(doc).size();
  doc.g.GetFill().SetColor(0xFFFF0000);
  doc.g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskNone);
  doc.g.DrawRectangle({10, 10, 110, 50});
  EXPECT_EQ(Content(doc).substr(start),
            "q\r\nn\r\n1 0 0 rg\r\n1 w\r\n[] 0 d\r\n10 782 m\r\n110 782 l\r\n110 742 l\r\n10 742 l\r\nh\r\nf\r\nQ\r\n");

  start = Content(doc).size();
  doc.g.GetFill().SetColor(0xFFFFFFFF);
  doc.g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskDash);
  doc.g.GetStroke().SetColor(0xFF000000);
  doc.g.GetStroke().SetWidth(2);
  // A dashed two-point stroke with a white fill. A line only strokes, so the fill colour is set
  // but no fill operator is written, and no q/Q pair surrounds it.
  doc.g.DrawLine({10, 100}, {200, 100});
  EXPECT_EQ(Content(doc).substr(start),
            "n\r\n0 0 0 RG\r\n1 1 1 rg\r\n2 w\r\n[4] 1 d\r\n10 692 m\r\n200 692 l\r\nh\r\nS\r\n");

  start = Content(doc).size();
  // The font reference stays a placeholder in the stream until the document ends. The point is the
  // text's top, so the baseline is 792 - 100 - 12 = 680 for the 12-point default size.
  doc.g.DrawText(u"Hello", plat::TPointF{50, 100});
  EXPECT_EQ(Content(doc).substr(start),
            "BT\r\n{PDFPAGEFONTTEXTREFERENCEFT0} 12 Tf\r\n0 0 0 rg\r\n50 680 Td\r\n(Hello) Tj\r\nET\r\n");

  // Nothing to paint: the path without a paint operator.
  start = Content(doc).size();
  doc.g.GetFill().SetKind(TDvxGraphicsFillKind::gfkNone);
  doc.g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskNone);
  // With neither fill nor stroke, the rectangle still writes its path inside q/Q, but with no f or
  // S operator.
  doc.g.DrawRectangle({0, 0, 1, 1});
  EXPECT_EQ(Content(doc).substr(start),
            "q\r\nn\r\n2 w\r\n[] 0 d\r\n0 792 m\r\n1 792 l\r\n1 791 l\r\n0 791 l\r\nh\r\nQ\r\n");
  start = Content(doc).size();
  doc.g.DrawLine({0, 0}, {5, 5});
  // A line that neither fills nor strokes writes nothing at all.
  EXPECT_EQ(Content(doc).size(), start);
  std::string pdf = doc.End();
  // After End, the placeholder has become a real font resource named FT0 in the page resources.
  EXPECT_NE(pdf.find("/Font<</FT0 "), std::string::npos);
}

// Rasterises filled and stroked shapes and samples pixels to confirm that position, size and
// colour survive into a real renderer.
TEST(Drawing, ShapesRenderWhereTheyAreDrawn) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.GetFill().SetColor(0xFFFF0000);
  doc.g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskNone);
  doc.g.DrawRectangle({10, 10, 110, 50});
  doc.g.GetFill().SetColor(0xFF0000FF);
  doc.g.DrawEllipse({200, 200, 300, 260});
  doc.g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskDash);
  doc.g.GetStroke().SetColor(0xFF00FF00);
  doc.g.GetStroke().SetWidth(4);
  doc.g.DrawLine({20, 400}, {220, 400});
  TempDir dir;
  Raster r = Render(dir, doc.End());
  // 612 × 792 points at 72 dpi; this rests on the default page size.
  ASSERT_EQ(r.width, 612);
  ASSERT_EQ(r.height, 792);
  EXPECT_EQ(r.At(60, 30), 0xFF0000u);    // inside the rectangle
  EXPECT_EQ(r.At(115, 30), 0xFFFFFFu);   // right of it
  EXPECT_EQ(r.At(60, 55), 0xFFFFFFu);    // below it
  EXPECT_EQ(r.At(250, 230), 0x0000FFu);  // ellipse centre
  // Three points in from the ellipse's bounding-box corner still lies outside the curve, so the
  // pixel stays white.
  EXPECT_EQ(r.At(203, 203), 0xFFFFFFu);  // corner of its box, outside the ellipse
  EXPECT_EQ(r.At(297, 230), 0x0000FFu);  // near its right end on the axis
  // The dashed line: on and off in runs along y = 400.
  int on = 0, off = 0;
  // Counts green pixels along the line's centre. Enough of both green and background pixels proves
  // a dash pattern rather than a solid or missing line.
  for (int x = 30; x < 210; ++x) (r.At(x, 400) == 0x00FF00u ? on : off)++;
  EXPECT_GT(on, 40);
  EXPECT_GT(off, 10);
}

TEST(Drawing, WrappedTextLinePitchAndAlignment) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  const plat::TRectF box{100, 100, 300, 400};
  const std::u16string text = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
  doc.g.SetAlignment(TDvxGraphicsTextAlign::gtaTrailing);
  // Measured before drawing with the same text, box and alignment, so the line count can be
  // compared with what pdftotext sees.
  plat::TRectF measured = doc.g.CalculateText(text, box);
  doc.g.DrawText(text, box);
  doc.g.SetAlignment(TDvxGraphicsTextAlign::gtaCenter);
  doc.g.DrawText(u"centred words here", plat::TRectF{100, 500, 300, 600});
  TempDir dir;
  WriteFile(dir.File("w.pdf"), doc.End());
  std::string bbox = RunTool("pdftotext -bbox " + Quote(dir.File("w.pdf")) + " -", false).output;
  // Captures xMin, yMin, xMax, yMax and the word from each pdftotext -bbox entry.
  std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::map<double, double> lineRight;  // yMin -> largest xMax
  double centredLeft = 1e9, centredRight = 0;
  for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it) {
    double xMin = std::stod((*it)[1]), yMin = std::stod((*it)[2]), xMax = std::stod((*it)[3]);
    // The first box ends at y 400 and the centred one starts at 500, so y 450 separates their
    // words.
    if (yMin < 450) {
      double& right = lineRight[yMin];
      right = std::max(right, xMax);
    } else {
      centredLeft = std::min(centredLeft, xMin);
      centredRight = std::max(centredRight, xMax);
    }
  }
  ASSERT_GE(lineRight.size(), 3u) << bbox;
  // Each line uses a pitch of 1.4 × 12 = 16.8, so measured height divided by 16.8 should equal the
  // number of distinct line tops found.
  EXPECT_EQ(static_cast<int>(lineRight.size()), static_cast<int>(std::lround((measured.Bottom - measured.Top) / 16.8)));
  double previous = -1;
  for (const auto& [y, right] : lineRight) {
    EXPECT_NEAR(right, 300, 1.0) << y;  // right-aligned at the rectangle's right edge
    if (previous >= 0) {
      EXPECT_NEAR(y - previous, 1.4 * 12, 0.05);
    }
    previous = y;
  }
  // Centred text leaves equal margins: the gap to the left edge at 100 equals the gap to the right
  // edge at 300, within one point.
  EXPECT_NEAR((centredLeft - 100) - (300 - centredRight), 0, 1.0);
}

TEST(Drawing, LongWordBreaksByCharacterAndNothingIsLost) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  std::u16string word = u"Supercalifragilisticexpialidocious";
  // A 60-point-wide box is narrower than the long word, so layout must split it between
  // characters.
  plat::TRectF r = doc.g.DrawText(word + u" end", plat::TRectF{50, 50, 110, 400});
  // At least three lines of 16.8 points each; the 0.01 absorbs float rounding.
  EXPECT_GE(r.Bottom - r.Top, 3 * 16.8f - 0.01f);
  EXPECT_LE(r.Right - r.Left, 60.0f);
  TempDir dir;
  WriteFile(dir.File("l.pdf"), doc.End());
  std::string text = PdfText(dir.File("l.pdf"));
  std::string joined;
  for (char c : text)
    if (c != '\n') joined += c;
  // With line breaks removed, the text reads back exactly as given, so character breaking neither
  // drops nor inserts characters (no hyphens).
  EXPECT_EQ(joined, plat::ToUtf8(word) + " end");
}

TEST(Drawing, TextLayoutEdgeCases) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  const float fs = 12, pitch = 1.4f * fs;
  plat::TRectF wide{0, 0, 500, 500};
  // "\r\n" counts as one break, giving 2 × 16.8 = 33.6.
  EXPECT_FLOAT_EQ(doc.g.CalculateText(u"ab\r\ncd", wide).Bottom, 2 * pitch);
  EXPECT_FLOAT_EQ(doc.g.CalculateText(u"ab\n\ncd", wide).Bottom, 2 * pitch);  // empty lines are not counted
  // Height 2 fs: one line drawn, all counted when measuring.
  size_t start = Content(doc).size();
  // A box 24 points high fits one 16.8-point line but not two (33.6), so drawing stops after the
  // first line and reports its bottom.
  plat::TRectF drawn = doc.g.DrawText(u"one two three", plat::TRectF{0, 0, 40, 2 * fs});
  EXPECT_FLOAT_EQ(drawn.Bottom, pitch);
  std::string drawnText = Content(doc).substr(start);
  EXPECT_EQ(drawnText.find("BT"), drawnText.rfind("BT"));  // one line of text
  // Measuring ignores the height limit and counts all three wrapped lines: 3 × 16.8 = 50.4.
  EXPECT_FLOAT_EQ(doc.g.CalculateText(u"one two three", plat::TRectF{0, 0, 40, 2 * fs}).Bottom, 3 * pitch);
  // A line break followed by a word wider than the rectangle: no blank line between them.
  start = Content(doc).size();
  doc.g.DrawText(u"ab\r\nSupercalifragilisticexpialidocious", plat::TRectF{0, 0, 60, 500});
  std::string lines = Content(doc).substr(start);
  std::vector<double> baselines;
  // Captures the y operand of each Td. PDF y grows upward, so successive baselines decrease by one
  // pitch.
  const std::regex td(R"(([\d.]+) ([\d.]+) Td)");
  for (std::sregex_iterator it(lines.begin(), lines.end(), td), end; it != end; ++it)
    baselines.push_back(std::stod((*it)[2]));
  ASSERT_GE(baselines.size(), 3u);
  EXPECT_NEAR(baselines[0] - baselines[1], pitch, 0.01);
  EXPECT_NEAR(baselines[1] - baselines[2], pitch, 0.01);
  // A line feed in a one-line text lays it out in a large rectangle at the point.
  EXPECT_FLOAT_EQ(doc.g.DrawText(u"a\nb", plat::TPointF{10, 10}, true).Bottom, 10 + 2 * pitch);
  // Rectangles too small for the text: the characters not placed, the same when measuring.
  TDvxPDFGraphicsLibRectArray rects{{0, 0, 60, 20}, {100, 0, 160, 20}};
  std::u16string text = u"aaa bbb ccc ddd eee fff ggg hhh";
  // The return value is the number of characters that did not fit into the rectangles.
  int32_t left = doc.g.DrawText(text, rects, 0);
  EXPECT_GT(left, 0);
  EXPECT_EQ(doc.g.CalculateText(text, rects, 0), left);
  // One 120-wide rectangle with the arguments 2 and 0 is expected to leave the same remainder as
  // the two 60-wide rectangles.
  EXPECT_EQ(doc.g.CalculateText(text, plat::TRectF{0, 0, 120, 20}, 2, 0), left);
  // With no rectangles, no character is placed, so the whole length is returned.
  EXPECT_EQ(doc.g.CalculateText(text, TDvxPDFGraphicsLibRectArray{}, 0), static_cast<int32_t>(text.size()));
}

TEST(Drawing, ImageFitting) {
  auto fit = TDvxGeneralPDFGraphicsLib::FitImageSize;
  // Shrinking keeps the aspect ratio: 200 × 100 in a 100 × 100 box scales by 0.5 to 100 × 50.
  EXPECT_EQ(fit(200, 100, 100, 100, true, false), (plat::TSizeF{100, 50}));
  // With only the second flag set, the image fills the box and the aspect ratio is dropped.
  EXPECT_EQ(fit(200, 100, 100, 100, false, true), (plat::TSizeF{100, 100}));
  EXPECT_EQ(fit(50, 50, 100, 100, false, false), (plat::TSizeF{50, 50}));
  // A small image is not enlarged when only the first flag is set.
  EXPECT_EQ(fit(50, 50, 100, 100, true, false), (plat::TSizeF{50, 50}));
  // A zero dimension gives an empty size, whatever the flags.
  EXPECT_EQ(fit(0, 50, 100, 100, true, true), (plat::TSizeF{0, 0}));
}
