// Styles written by openpyxl and rich strings written by xlsxwriter, read
// through the font, fill, border and rich text readers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XlsxTestSupport.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/RichString.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxModule.h"

namespace dzv {
namespace {
namespace xlsx_styles_read_check_test {

using testing::Quote;
using testing::RunPython;
using testing::TempDir;
using testing::U8;

// One differential format as read from a dxf element: its font, fill and borders, each with flags
// for the properties the element itself names. The font starts from the default, and the font and
// border flags start from CreateTracking, so the test can later expect only the named flags (bold
// and colour, the bottom edge) to be set.
struct TDifferential {
  TDzvFont Font = TDzvFont::Default();
  TDzvApplyFont ApplyFont = TDzvApplyFont::CreateTracking();
  TDzvFillPattern Fill;
  TDzvApplyFillPattern ApplyFill;
  TDzvBorders Borders;
  TDzvApplyBorders ApplyBorders = TDzvApplyBorders::CreateTracking();
};

// Each list keeps the part's element order, so an index here is the same number an xf uses as
// fontId, fillId or borderId. For example, Fonts[1] is the second font element.
struct TStyles {
  std::vector<TDzvFont> Fonts;
  std::vector<TDzvFillPattern> Fills;
  std::vector<TDzvBorders> Borders;
  std::vector<TDifferential> Dxfs;
};

// File is declared before Reader, so the stream is built first and destroyed last, after the
// reader that reads from it.
struct TOpenedPackage {
  explicit TOpenedPackage(const std::filesystem::path& path) : File(path, plat::TFileMode::fmOpenRead) {
    bool strict = false;
    Reader = TOpenXmlReader::CreateForPackage(File, strict, true, false, 0, u"book.xlsx", nullptr, true);
  }
  plat::TFileStream File;
  std::unique_ptr<TOpenXmlReader> Reader;
};

// An empty dxf element is consumed with a single NextTag. Otherwise the reader steps to the first
// child and hands each font, fill or border to its own reader until the dxf end tag. Any other
// child, such as a number format, is skipped whole.
void ReadDifferential(TOpenXmlReader& r, TDifferential& d) {
  if (r.IsEmptyTag()) {
    r.NextTag();
    return;
  }
  r.NextTag();
  // The loop moves forward only because each branch consumes its whole element; a branch that left
  // the reader in place would loop forever.
  while (!r.AtEndTag(u"dxf")) {
    const plat::UStringView name = r.GetTagName();
    // The fill reader gets true here, where ReadStyles passes false for the cell fill list; the
    // dxf fill is then read with its apply flags kept in d.ApplyFill.
    if (name == u"font")
      TXlsxFontReaderWriter::ReadFont(r, d.Font, d.ApplyFont);
    else if (name == u"fill")
      TXlsxFillReaderWriter::ReadFill(r, true, d.ApplyFill, d.Fill);
    else if (name == u"border")
      TXlsxBorderReaderWriter::ReadBorder(r, &d.ApplyBorders, nullptr, d.Borders);
    else
      r.SkipTag();
  }
}

// Selects the styles part, steps from the styleSheet root to its first child and walks the
// children. The fonts, fills, borders and dxfs lists are read element by element. Any other child,
// and any of these lists that is empty, is skipped whole.
TStyles ReadStyles(TOpenXmlReader& r) {
  TStyles s;
  r.SelectStylesPart();
  r.NextTag();  // styleSheet
  r.NextTag();
  while (!r.AtEndTag(u"styleSheet")) {
    // Kept as an owned string because it is still compared against end tags after the reader has
    // moved past the list's start tag.
    const plat::UString list(r.GetTagName());
    if ((list != u"fonts" && list != u"fills" && list != u"borders" && list != u"dxfs") || r.IsEmptyTag()) {
      r.SkipTag();
      continue;
    }
    r.NextTag();
    while (!r.AtEndTag(list)) {
      if (list == u"fonts") {
        // A fresh default font for each element, so attributes the element leaves out keep their
        // default values; the apply flags are thrown away.
        TDzvFont font = TDzvFont::Default();
        TDzvApplyFont apply;
        TXlsxFontReaderWriter::ReadFont(r, font, apply);
        s.Fonts.push_back(font);
      } else if (list == u"fills") {
        TDzvFillPattern fill;
        TDzvApplyFillPattern apply;
        TXlsxFillReaderWriter::ReadFill(r, false, apply, fill);
        s.Fills.push_back(fill);
      } else if (list == u"borders") {
        TDzvBorders borders;
        // Cell borders record no apply flags, so both flag pointers are null.
        TXlsxBorderReaderWriter::ReadBorder(r, nullptr, nullptr, borders);
        s.Borders.push_back(borders);
      } else {
        // emplace_back returns a reference to the new TDifferential, whose tracking flags start
        // clear, and the dxf is read straight into it.
        ReadDifferential(r, s.Dxfs.emplace_back());
      }
    }
  }
  return s;
}

// A1 gets every font attribute, a darkTrellis fill with a theme colour and tint, and a left plus
// up-diagonal border. A2 gets a path gradient. A conditional-format rule adds one dxf with a
// background fill, a bottom border and a bold red font.
constexpr char kOpenpyxlStyles[] = R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, GradientFill, Border, Side, Color
from openpyxl.styles.differential import DifferentialStyle
from openpyxl.formatting.rule import Rule
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = 1
ws["A1"].font = Font(name="Courier New", sz=14.5, b=True, i=True, strike=True, u="double", vertAlign="subscript",
                     color="FF1F4E79", family=3, charset=238, scheme="major", outline=True, shadow=True,
                     condense=True, extend=True)
ws["A1"].fill = PatternFill("darkTrellis", fgColor=Color(theme=4, tint=-0.25), bgColor="FF00FF00")
ws["A1"].border = Border(left=Side("thin", color="FFFF0000"), diagonal=Side("hair"), diagonalUp=True)
ws["A2"] = 2
ws["A2"].fill = GradientFill(type="path", left=0.2, right=0.8, top=0.3, bottom=0.7, stop=("FFFFFFFF", "FF0000FF"))
ws.conditional_formatting.add("A1:A5", Rule(type="expression", formula=["TRUE"], dxf=DifferentialStyle(
    fill=PatternFill(bgColor="FFFFC7CE"), border=Border(bottom=Side("thin")), font=Font(b=True, color="FF9C0006"))))
wb.save(sys.argv[1])
)";

TEST(XlsxStylesReadCheck, StylesWrittenByOpenpyxl) {
  TempDir dir;
  const auto made = RunPython(dir, kOpenpyxlStyles, Quote(dir / "book.xlsx"));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  TOpenedPackage package(dir / "book.xlsx");
  const TStyles s = ReadStyles(*package.Reader);

  // openpyxl's default font comes first, so A1's font is index 1. Sizes are kept in twentieths of
  // a point: 14.5 pt gives 290 and 11 pt gives 220.
  ASSERT_EQ(s.Fonts.size(), 2u);
  const TDzvFont& f = s.Fonts[1];
  EXPECT_EQ(U8(f.Name), "Courier New");
  EXPECT_EQ(f.Size20, 290);
  // All flags in 0x1FF except superscript, because vertAlign asks for subscript.
  EXPECT_EQ(f.Style, 0x1FF & ~FsSuperscript);
  EXPECT_EQ(f.Underline, TDzvUnderline::Double);
  EXPECT_EQ(f.Color.RGB.Argb, 0xFF1F4E79u);
  EXPECT_EQ(f.Family, 3);
  EXPECT_EQ(f.CharSet, 238);
  EXPECT_EQ(f.Scheme, TFontScheme::Major);
  EXPECT_EQ(U8(s.Fonts[0].Name), "Calibri");
  EXPECT_EQ(s.Fonts[0].Size20, 220);

  // The none and gray125 fills lead the list, so A1's pattern fill is index 2 and A2's gradient is
  // index 3.
  ASSERT_EQ(s.Fills.size(), 4u);
  EXPECT_EQ(s.Fills[0].Pattern, TDzvPatternStyle::None);
  EXPECT_EQ(s.Fills[1].Pattern, TDzvPatternStyle::Gray125);
  EXPECT_EQ(s.Fills[2].Pattern, TDzvPatternStyle::DarkTrellis);
  EXPECT_EQ(s.Fills[2].FgColor.GetTheme(), 4);
  EXPECT_DOUBLE_EQ(s.Fills[2].FgColor.Tint, -0.25);
  EXPECT_EQ(s.Fills[2].BgColor.RGB.Argb, 0xFF00FF00u);
  const auto gradient = s.Fills[3].GetGradient();
  ASSERT_TRUE(gradient);
  ASSERT_EQ(gradient->GradientType(), TGradientType::Rectangular);
  const auto& path = static_cast<const TExcelRectangularGradient&>(*gradient);
  EXPECT_DOUBLE_EQ(path.Top(), 0.3);
  EXPECT_DOUBLE_EQ(path.Left(), 0.2);
  EXPECT_DOUBLE_EQ(path.Bottom(), 0.7);
  EXPECT_DOUBLE_EQ(path.Right(), 0.8);
  const auto stops = gradient->GetStops();
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_DOUBLE_EQ(stops[1].Position, 1);
  EXPECT_EQ(stops[1].Color.RGB.Argb, 0xFF0000FFu);

  ASSERT_EQ(s.Borders.size(), 2u);
  EXPECT_EQ(s.Borders[1].DiagonalStyle, TDzvDiagonalBorder::DiagUp);
  EXPECT_EQ(s.Borders[1].Left.Style, TDzvBorderStyle::Thin);
  EXPECT_EQ(s.Borders[1].Left.Color.RGB.Argb, 0xFFFF0000u);
  EXPECT_EQ(s.Borders[1].Diagonal.Style, TDzvBorderStyle::Hair);
  // A side the border never names reads as None.
  EXPECT_EQ(s.Borders[1].Right.Style, TDzvBorderStyle::None);

  ASSERT_EQ(s.Dxfs.size(), 1u);
  const TDifferential& d = s.Dxfs[0];
  // In a dxf, PatternFill with only bgColor reads as a solid pattern, yet only the background
  // colour is flagged. Likewise only bold and colour are flagged on the font, even though the font
  // carries a default name and size.
  EXPECT_EQ(d.Fill.Pattern, TDzvPatternStyle::Solid);
  EXPECT_FALSE(d.ApplyFill.Pattern);
  EXPECT_FALSE(d.ApplyFill.FgColor);
  EXPECT_TRUE(d.ApplyFill.BgColor);
  EXPECT_EQ(d.Fill.BgColor.RGB.Argb, 0xFFFFC7CEu);
  EXPECT_EQ(d.Borders.Bottom.Style, TDzvBorderStyle::Thin);
  EXPECT_TRUE(d.ApplyBorders.Bottom);
  EXPECT_FALSE(d.ApplyBorders.Left || d.ApplyBorders.Top || d.ApplyBorders.Diagonal);
  EXPECT_EQ(d.Font.Style & FsBold, FsBold);
  EXPECT_EQ(d.ApplyFont.StyleMask, FsBold);
  EXPECT_TRUE(d.ApplyFont.Color);
  EXPECT_FALSE(d.ApplyFont.Name || d.ApplyFont.Size);
  EXPECT_EQ(d.Font.Color.RGB.Argb, 0xFF9C0006u);
}

// A1 is built from four pieces with the first left unformatted, A2 starts with a formatted piece,
// and A3 is plain text. All three land in the shared strings part.
constexpr char kXlsxwriterRichStrings[] = R"(
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet()
bold = wb.add_format({"bold": True})
red = wb.add_format({"italic": True, "font_color": "#FF0000", "font_size": 14, "font_name": "Arial",
                     "underline": 2, "font_script": 2})
ws.write_rich_string("A1", "plain ", bold, "bold", " mid ", red, "red")
ws.write_rich_string("A2", bold, "first", " rest")
ws.write("A3", "simple")
wb.close()
)";

TEST(XlsxStylesReadCheck, RichStringsWrittenByXlsxwriter) {
  TempDir dir;
  const auto made = RunPython(dir, kXlsxwriterRichStrings, Quote(dir / "book.xlsx"));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  TOpenedPackage package(dir / "book.xlsx");
  TOpenXmlReader& r = *package.Reader;
  // The shared strings are read directly: step past the sst root, then read one rich string per
  // entry until the sst end tag.
  r.SelectSharedStringsPart();
  r.NextTag();  // sst
  r.NextTag();
  std::vector<TRichString> strings;
  while (!r.AtEndTag(u"sst")) strings.push_back(r.ReadRichString(nullptr));
  ASSERT_EQ(strings.size(), 3u);

  const TRichString& a1 = strings[0];
  EXPECT_EQ(U8(a1.GetValue()), "plain bold mid red");
  // The first piece has no format of its own; the others have their run.
  ASSERT_EQ(a1.GetRunCount(), 3);
  // Run starts count characters: "plain " is 6 long, so bold starts at 6; adding "bold" (4) puts "
  // mid " at 10; adding " mid " (5) puts "red" at 15. The unformatted " mid " still gets a run,
  // with style 0.
  EXPECT_EQ(a1.GetRun(0).FirstChar, 6);
  EXPECT_EQ(a1.GetRun(0).Font.Style, FsBold);
  EXPECT_EQ(U8(a1.GetRun(0).Font.Name), "Calibri");
  EXPECT_EQ(a1.GetRun(0).Font.Size20, 220);
  EXPECT_EQ(a1.GetRun(1).FirstChar, 10);
  EXPECT_EQ(a1.GetRun(1).Font.Style, 0);
  const TDzvFont& red = a1.GetRun(2).Font;
  EXPECT_EQ(a1.GetRun(2).FirstChar, 15);
  // font_script 2 reads as subscript and underline 2 as double; 14 pt gives 280.
  EXPECT_EQ(red.Style, FsItalic | FsSubscript);
  EXPECT_EQ(U8(red.Name), "Arial");
  EXPECT_EQ(red.Size20, 280);
  EXPECT_EQ(red.Underline, TDzvUnderline::Double);
  EXPECT_EQ(red.Color.RGB.Argb, 0xFFFF0000u);

  EXPECT_EQ(U8(strings[1].GetValue()), "first rest");
  ASSERT_EQ(strings[1].GetRunCount(), 2);
  // A formatted first piece gives a run at 0, and " rest" starts at 5, after "first".
  EXPECT_EQ(strings[1].GetRun(0).FirstChar, 0);
  EXPECT_EQ(strings[1].GetRun(1).FirstChar, 5);
  EXPECT_EQ(strings[1].GetRun(1).Font.Style, 0);
  EXPECT_EQ(U8(strings[2].GetValue()), "simple");
  // A string written without formatting has no runs at all.
  EXPECT_EQ(strings[2].GetRunCount(), 0);
}

}  // namespace xlsx_styles_read_check_test
}  // namespace
}  // namespace dzv
