// Cell formats through the workbook object: equal formats share one index
// (also after colour normalisation), formats replaced in place, fonts with
// the missing index 4, the formats of cells and ranges with exterior
// borders (checked by openpyxl after an xlsx save), and named and built-in
// styles.

#include <gtest/gtest.h>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/ApplyFormat.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelGradient.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;
using testing::Quote;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;

// AddFormat looks up an equal entry before adding one, so matching formats return the same index.
// The later cases check that colours are normalised before that lookup.
TEST(AddFormat, EqualFormatsShareOneIndex) {
  TDzvSpreadsheet book;
  TDzvFormat format = TDzvFormat::CreateStandard();
  // Before NewFile there is no workbook, so AddFormat fails with core error 2.
  EXPECT_EQ(CoreErrorOf([&] { book.AddFormat(format); }), 2);
  book.NewFile(1);
  format = book.GetFormat(0);
  format.Font.Style |= FsItalic;
  format.Font.Color = TExcelColor::FromAutomaticKind(8);
  // Italic with automatic kind 8 differs from format 0, so a new entry is added at an index above
  // 0.
  const int32_t first = book.AddFormat(format);
  EXPECT_GT(first, 0);
  EXPECT_EQ(book.AddFormat(format), first);
  // A font colour of the wrong automatic kind is normalised first; the
  // caller's format is left as it was.
  TDzvFormat wrongKind = format;
  // Kind 1 on a font colour is normalised before the lookup, so this finds first. The next check
  // shows that normalising worked on a copy, because wrongKind still holds kind 1.
  wrongKind.Font.Color = TExcelColor::FromAutomaticKind(1);
  EXPECT_EQ(book.AddFormat(wrongKind), first);
  EXPECT_EQ(wrongKind.Font.Color.AutomaticKind, 1);
  // Border sides expect kind 1, a solid fill's foreground 2.
  TDzvFormat boxed = format;
  boxed.Borders.Top = TDzvOneBorder::Create(TDzvBorderStyle::Thin, TExcelColor::FromAutomaticKind(1));
  boxed.FillPattern.Pattern = TDzvPatternStyle::Solid;
  boxed.FillPattern.FgColor = TExcelColor::FromAutomaticKind(2);
  boxed.FillPattern.BgColor = TExcelColor::FromAutomaticKind(1);
  const int32_t boxedXF = book.AddFormat(boxed);
  TDzvFormat boxedWrong = boxed;
  // Kind 8 on the top border and kind 0 on the solid foreground are brought back to 1 and 2, so
  // the format equals boxed and gets boxedXF.
  boxedWrong.Borders.Top.Color = TExcelColor::FromAutomaticKind(8);
  boxedWrong.FillPattern.FgColor = TExcelColor::FromAutomaticKind(0);
  EXPECT_EQ(book.AddFormat(boxedWrong), boxedXF);
  // A theme colour past the theme's slots comes back into them.
  TDzvFormat themed = format;
  themed.Font.Color = TExcelColor::FromTheme(4, 0.25);
  const int32_t themedXF = book.AddFormat(themed);
  // Changing Theme after the first AddFormat does not alter the stored entry, which was added from
  // the format as it was then.
  themed.Font.Color.Theme = 260;
  EXPECT_EQ(book.AddFormat(themed), themedXF);
  // Style formats are not cell formats.
  TDzvFormat style = format;
  style.IsStyle = true;
  EXPECT_EQ(CoreErrorOf([&] { book.AddFormat(style); }), 161);
}

TEST(AddFormat, GradientTakesItsFirstStopAsForeground) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat format = book.GetFormat(0);
  auto gradient = std::make_shared<TExcelLinearGradient>();
  // The first stop is an ARGB colour and the second an automatic kind. Only the first stop should
  // reach the stored foreground.
  gradient->SetStops({TGradientStop::Create(0, TExcelColor::FromArgb(0xFF112233)),
                      TGradientStop::Create(1, TExcelColor::FromAutomaticKind(1))});
  format.FillPattern.SetGradient(gradient);
  const int32_t xf = book.AddFormat(format);
  // Adding the same gradient format again finds the stored entry, so gradient fills take part in
  // the equality lookup.
  EXPECT_EQ(book.AddFormat(format), xf);
  const TDzvFormat stored = book.GetFormat(xf);
  EXPECT_EQ(stored.FillPattern.Pattern, TDzvPatternStyle::Gradient);
  EXPECT_TRUE(stored.FillPattern.FgColor == TExcelColor::FromArgb(0xFF112233));
  // The caller's gradient keeps its stops.
  EXPECT_EQ(gradient->GetStops()[1].Color.AutomaticKind, 1);
}

// SetFormat changes the entry at an existing index, so every cell already using xf shows the new
// number format without being set again.
TEST(SetFormat, ReplacesInPlaceAndChecksTheKind) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat format = book.GetFormat(0);
  format.Format = u"0.0";
  const int32_t xf = book.AddFormat(format);
  book.SetCellNumber(1, 1, 1.25, xf);
  format.Format = u"0.000";
  book.SetFormat(xf, format);
  EXPECT_EQ(plat::ToUtf8(book.GetStringFromCell(1, 1).GetValue()), "1.250");
  // Indexes below 0 or past the last format give error 5.
  EXPECT_EQ(CoreErrorOf([&] { book.SetFormat(-1, format); }), 5);
  EXPECT_EQ(CoreErrorOf([&] { book.SetFormat(100000, format); }), 5);
  // Changing the Normal style reaches the cell formats that follow it.
  TDzvFormat normal = book.GetStyle(u"Normal", false);
  normal.Font.Size20 = 280;
  // Index 0 is the format that follows Normal, and SetFormat there takes the style's font size.
  book.SetFormat(0, normal);
  EXPECT_EQ(book.GetFormat(0).Font.Size20, 280);
}

TEST(Fonts, IndexFourIsMissing) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Adding a font equal to font 0 returns 0 instead of a new index.
  EXPECT_EQ(book.AddFont(book.GetFont(0)), 0);
  TDzvFont big = book.GetFont(0);
  big.Size20 = 400;
  int32_t index = book.AddFont(big);
  // Each pass raises the size by 20, so every font differs and AddFont must add one. The loop
  // stops once the index reaches 6, which takes it past 4.
  while (index < 6) {
    big.Size20 += 20;
    index = book.AddFont(big);
  }
  // Index 4 and an index far past the end both answer font 0.
  EXPECT_TRUE(book.GetFont(4).Equal(book.GetFont(0)));
  EXPECT_EQ(book.GetFont(index).Size20, big.Size20);
  EXPECT_TRUE(book.GetFont(9999).Equal(book.GetFont(0)));
  TDzvFont changed = book.GetFont(index);
  changed.Name = u"Courier New";
  book.SetFont(index, changed);
  EXPECT_EQ(plat::ToUtf8(book.GetFont(index).Name), "Courier New");
  // SetFont on index 4 changes nothing. Font 0 keeps its name, which shows the write did not reach
  // the font that index 4 answers with.
  book.SetFont(4, changed);  // ignored
  EXPECT_EQ(plat::ToUtf8(book.GetFont(0).Name), "Arial");
}

TEST(CellFormats, SetCellFormatStoresBlanksOnlyWhereNeeded) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat format = book.GetFormat(0);
  format.WrapText = true;
  const int32_t xf = book.AddFormat(format);
  // Format -1 on an absent cell stores nothing, and GetCellFormat answers -1.
  book.SetCellFormat(1, 1, -1);
  EXPECT_EQ(book.GetCellFormat(1, 1), -1);
  book.SetCellFormat(1, 1, 0);  // the column's format: nothing stored
  EXPECT_EQ(book.GetCellFormat(1, 1), -1);
  book.SetCellFormat(1, 1, xf);
  EXPECT_EQ(book.GetCellFormat(1, 1), xf);
  // On a stored cell, -1 does not remove the cell; it resets the cell to format 0.
  book.SetCellFormat(1, 1, -1);  // a stored cell takes 0
  EXPECT_EQ(book.GetCellFormat(1, 1), 0);
  // The range covers rows 2 to 3 and columns 1 to 2. Row 3 then holds two stored blank cells.
  book.SetCellFormatRange(2, 1, 3, 2, xf);
  EXPECT_EQ(book.GetColCountInRow(3), 2);
  EXPECT_TRUE(book.CellHasSpecialAlignment(3, 2, 99));
  EXPECT_FALSE(book.CellHasSpecialAlignment(1, 1, 99));
  EXPECT_EQ(book.GetCellHAlignment(9, 9), 0);
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellFormatRange(1, 1, DzvConsts::MaxRow() + 3, 1, xf); }), 3);
}

// SetCellFormatApply over B2:D4 with exterior borders: openpyxl reads no
// border in the middle, two sides on the corners and one on the edges.
TEST(CellFormats, ExteriorBordersOutlineTheRange) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellNumber(3, 3, 5, -1);
  TDzvFormat format = book.GetFormat(0);
  const TDzvOneBorder thin = TDzvOneBorder::Create(TDzvBorderStyle::Thin, TExcelColor::FromAutomaticKind(1));
  format.Borders.Left = format.Borders.Right = format.Borders.Top = format.Borders.Bottom = thin;
  TDzvApplyFormat apply;
  apply.Borders = TDzvApplyBorders::CreateTracking();
  apply.Borders.Left = apply.Borders.Right = apply.Borders.Top = apply.Borders.Bottom = true;
  // Only borders are in the mask and exterior borders are on. The middle cell C3 would receive no
  // side, so it keeps format 0.
  book.SetCellFormatApply(2, 2, 4, 4, format, apply, true);
  EXPECT_EQ(book.GetCellFormat(3, 3), 0);

  // With other parts in the mask every cell changes, borders by position.
  format.Format = u"0.0";
  apply.NumberFormat = true;
  // With the number format also in the mask, every cell of B6:D8 is rewritten. The middle cell C7
  // gets "0.0" but still no top border.
  book.SetCellFormatApply(6, 2, 8, 4, format, apply, true);
  EXPECT_EQ(plat::ToUtf8(book.GetFormat(book.GetCellFormat(7, 3)).Format), "0.0");
  EXPECT_EQ(book.GetFormat(book.GetCellFormat(7, 3)).Borders.Top.Style, TDzvBorderStyle::None);
  // Without the flag every cell takes every side.
  book.SetCellFormatApply(10, 2, 11, 3, format, apply, false);
  EXPECT_EQ(book.GetCellFormat(10, 2), book.GetCellFormat(11, 3));

  TempDir dir;
  // For rows 2 to 4 and 6 to 8 in columns B to D, the script prints the sides each cell has as L,
  // R, T and B, or "-" for none.
  const auto result = RunPythonOnSaved(book, dir, "borders.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "for first in (2, 6):\n"
                                       "    for r in range(first, first + 3):\n"
                                       "        row = []\n"
                                       "        for c in range(2, 5):\n"
                                       "            b = ws.cell(row=r, column=c).border\n"
                                       "            row.append(''.join(k for k, s in (('L', b.left), ('R', b.right),\n"
                                       "                ('T', b.top), ('B', b.bottom)) if s is not None and s.style))\n"
                                       "        print(' '.join(x or '-' for x in row))\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "LT T RT\n"
            "L - R\n"
            "LB B RB\n"
            "LT T RT\n"
            "L - R\n"
            "LB B RB\n");
}

TEST(Styles, NamedAndBuiltInStyles) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  int32_t id = -1, level = -1;
  // The lookup trims blanks and ignores case: " rowlevel_3 " gives id 1 and level 3. Level 0 of
  // RowLevel is refused.
  EXPECT_TRUE(book.TryGetBuiltInStyleType(u" rowlevel_3 ", id, level));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(level, 3);
  EXPECT_FALSE(book.TryGetBuiltInStyleType(u"RowLevel_0", id, level));
  EXPECT_TRUE(book.TryGetBuiltInStyleType(u"heading 1", id, level));
  EXPECT_EQ(level, 0);
  EXPECT_EQ(plat::ToUtf8(book.GetBuiltInStyleName(2, 4)), "ColLevel_4");
  // Id 60 comes back as INTERNAL__ followed by the number.
  EXPECT_EQ(plat::ToUtf8(book.GetBuiltInStyleName(60, 0)), "INTERNAL__60");
  EXPECT_EQ(plat::ToUtf8(book.GetBuiltInStyleName(id, 0)), "Heading 1");

  TDzvFormat mine = book.GetStyle(u"Normal", false);
  mine.Font.Style |= FsBold;
  book.SetStyle(u"Mine", mine);
  // Passing true returns the style as a cell format: IsStyle is cleared and Parent names the
  // style, so AddFormat accepts it.
  const TDzvFormat asCell = book.GetStyle(u"Mine", true);
  EXPECT_FALSE(asCell.IsStyle);
  EXPECT_EQ(plat::ToUtf8(asCell.Parent), "Mine");
  const int32_t xf = book.AddFormat(asCell);
  EXPECT_TRUE(book.GetFormat(xf).Font.Style & FsBold);
  EXPECT_TRUE(book.GetStyle(u"Nothing", false).IsNull());
  EXPECT_TRUE(book.GetStyle(u"Good", false).IsNotNull());

  // Renaming onto Normal gives 158, renaming onto Good gives 159, and a style that is not there
  // gives 157.
  EXPECT_EQ(CoreErrorOf([&] { book.RenameStyle(u"Mine", u"Normal"); }), 158);
  EXPECT_EQ(CoreErrorOf([&] { book.RenameStyle(u"Missing", u"Other"); }), 157);
  EXPECT_EQ(CoreErrorOf([&] { book.RenameStyle(u"Mine", u"Good"); }), 159);
  book.RenameStyle(u"Mine", u"Yours");
  EXPECT_TRUE(book.GetStyle(u"Mine", false).IsNull());
  // Deleting Normal gives 160. A style that was already deleted gives 157, the same as a name
  // never added.
  EXPECT_EQ(CoreErrorOf([&] { book.DeleteStyle(u"Normal"); }), 160);
  book.DeleteStyle(u"Yours");
  EXPECT_EQ(CoreErrorOf([&] { book.DeleteStyle(u"Yours"); }), 157);
  // The cell format that followed it now follows Normal.
  EXPECT_NE(plat::ToUtf8(book.GetFormat(xf).Parent), "Yours");
}

}  // namespace
}  // namespace dzv
