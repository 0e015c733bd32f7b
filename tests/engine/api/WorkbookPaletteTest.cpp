// The palette and the theme through the workbook object: the nearest entry
// in L*a*b* with its sign weights, taking over free entries, the nearest
// theme colour and tint, theme colours and fonts, and the palette xlrd reads
// back from a saved file.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/ColorSpaces.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/LabColor.h"
#include "engine/core/UIColor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"

namespace dzv {
namespace {
namespace workbook_palette_test {

using testing::CoreErrorOf;
using testing::RunPython;
using testing::TempDir;

std::unique_ptr<TDzvSpreadsheet> NewBook() {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  return book;
}

uint32_t Rgb(TUIColor c) { return c.ToArgb() & 0xFFFFFF; }

TEST(WorkbookPalette, CountIsZeroUntilTheFirstWriteAndXlrdReadsTheEntry) {
  auto book = NewBook();
  EXPECT_EQ(book->GetPaletteColorCount(), 0);
  const uint32_t before = Rgb(book->GetColorPalette(10));
  book->SetColorPalette(10, TUIColor::FromArgb(0xFF123456));
  EXPECT_EQ(book->GetPaletteColorCount(), 56);
  EXPECT_EQ(Rgb(book->GetColorPalette(10)), 0x123456u);
  EXPECT_NE(before, 0x123456u);
  EXPECT_EQ(Rgb(book->GetPaletteColorOrDefault(57, TUIColor::FromArgb(0xFF010203))), 0x010203u);
  EXPECT_EQ(CoreErrorOf([] { TDzvSpreadsheet().SetColorPalette(1, TUIColor::FromArgb(0)); }), 2);

  TempDir dir;
  const auto path = dir / "palette.xls";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  // Entry 10 is BIFF8 colour index 17.
  const auto result = RunPython(dir, R"(
import sys, xlrd
print(xlrd.open_workbook(sys.argv[1], formatting_info=True).colour_map[17])
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "(18, 52, 86)\n");
}

TEST(WorkbookPalette, NearestEntryOfAnExactColourIsTheLowestAndAGreyFindsANeutralEntry) {
  auto book = NewBook();
  // Entries 5 and 32 of the default palette are both blue.
  EXPECT_EQ(Rgb(book->GetColorPalette(5)), Rgb(book->GetColorPalette(32)));
  EXPECT_EQ(book->NearestColorIndex(book->GetColorPalette(32)), 5);
  // A grey: every coloured entry's a* and b* differences weigh 100000 times,
  // so a neutral entry wins even when a coloured one is nearer in lightness.
  const TUIColor grey = TUIColor::FromArgb(0xFF6E6E6E);
  const int32_t nearest = book->NearestColorIndex(grey);
  const TUIColor found = book->GetColorPalette(nearest);
  EXPECT_EQ(found.GetR(), found.GetG());
  EXPECT_EQ(found.GetG(), found.GetB());
  const double wantedL = TLabColor::FromColor(grey).L;
  bool colouredNearerInLightness = false;
  for (int32_t i = 1; i <= 56; ++i) {
    const TUIColor c = book->GetColorPalette(i);
    if (c.GetR() == c.GetG() && c.GetG() == c.GetB()) continue;
    if (std::fabs(TLabColor::FromColor(c).L - wantedL) < std::fabs(TLabColor::FromColor(found).L - wantedL))
      colouredNearerInLightness = true;
  }
  EXPECT_TRUE(colouredNearerInLightness);
}

TEST(WorkbookPalette, UsedEntriesAreSkippedAndAFreeEntryIsTakenOver) {
  auto book = NewBook();
  const TUIColor wanted = TUIColor::FromArgb(0xFF13579B);
  // Every entry after the first two used: the nearest one, no change.
  std::vector<bool> allUsed(57, true);
  const int32_t nearest = book->NearestColorIndex(wanted);
  EXPECT_EQ(book->NearestColorIndexUsed(wanted, allUsed), nearest);
  EXPECT_EQ(book->GetPaletteColorCount(), 0);
  // Free entries: the nearest free one (never 1 or 2) takes the colour.
  std::vector<bool> used(57, false);
  const int32_t taken = book->NearestColorIndexUsed(wanted, used);
  EXPECT_GE(taken, 3);
  EXPECT_EQ(Rgb(book->GetColorPalette(taken)), 0x13579Bu);
  EXPECT_TRUE(used[static_cast<size_t>(taken)]);
  EXPECT_TRUE(used[0] && used[1] && used[2]);
  // Now it is there exactly.
  std::vector<bool> again(57, false);
  EXPECT_EQ(book->NearestColorIndexUsed(wanted, again), taken);
  std::vector<bool> tooShort(2, false);
  EXPECT_ANY_THROW(book->NearestColorIndexUsed(TUIColor::FromArgb(0xFF010101), tooShort));
}

TEST(WorkbookPalette, UsedColoursFillTheEntriesNoFormatUses) {
  auto book = NewBook();
  TWorkbookGlobals& globals = *book->Model().Globals;
  // Two formats with font colours that are no palette entry, one that is.
  for (const uint32_t argb : {0xFF123457u, 0xFF654321u, 0xFFFF0000u}) {
    TDzvFormat format = globals.GetCellFormat(0);
    format.Font.Color = TExcelColor::FromArgb(argb);
    globals.CellXFs.Add(TXFRecord::CreateFromDzvFormat(format, true, globals.FormatTables(), false));
  }
  uint32_t first[3];
  for (int32_t i = 0; i < 3; ++i) first[i] = Rgb(book->GetColorPalette(i + 1));
  book->FillPaletteWithUsedColors();
  EXPECT_TRUE(book->PaletteContainsColor(TExcelColor::FromArgb(0xFF123457)));
  EXPECT_TRUE(book->PaletteContainsColor(TExcelColor::FromArgb(0xFF654321)));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Rgb(book->GetColorPalette(i + 1)), first[i]);
  // Red is entry 3 already and stays where it is.
  EXPECT_EQ(Rgb(book->GetColorPalette(3)), 0xFF0000u);
}

TEST(WorkbookTheme, NearestThemeColourOfAnAccentIsThatAccentWithoutTint) {
  auto book = NewBook();
  const TUIColor accent1 = book->GetColorTheme(4).ToColor(book.get());
  double tint = 5;
  EXPECT_EQ(book->NearestColorTheme(accent1, tint), 4);
  EXPECT_EQ(tint, 0);
  const TUIColor accent3 = book->GetColorTheme(6).ToColor(book.get());
  EXPECT_EQ(book->NearestColorTheme(accent3, tint), 6);
  EXPECT_EQ(tint, 0);
  // A lighter accent 1: the same hue, a positive tint that gives it back.
  double h, s, l;
  RgbToHsl(accent1.GetR(), accent1.GetG(), accent1.GetB(), h, s, l);
  uint8_t r, g, b;
  THSLColor::ToRgbBytes(h, s, l + (1 - l) * 0.4, r, g, b);
  EXPECT_EQ(book->NearestColorTheme(TUIColor::FromRgb(r, g, b), tint), 4);
  EXPECT_NEAR(tint, 0.4, 0.02);
}

TEST(WorkbookTheme, ColoursAndFontsAreSetThroughTheAliasesAndMarkTheThemeChanged) {
  auto book = NewBook();
  EXPECT_TRUE(book->GetThemeCopy()->IsStandardTheme());
  book->SetColorTheme(256, TDrawingColor::FromRgb(1, 2, 3));  // light 1
  EXPECT_EQ(Rgb(book->GetColorThemeRaw(0).ToColor(book.get())), 0x010203u);
  EXPECT_EQ(Rgb(book->GetColorTheme(256).ToColor(book.get())), 0x010203u);
  EXPECT_FALSE(book->GetTheme()->IsStandardTheme());
  std::unique_ptr<TThemeFont> minor = book->GetThemeFont(1);
  ASSERT_TRUE(minor);
  EXPECT_EQ(book->GetThemeFont(3), nullptr);
  minor->Latin.Typeface = u"Liberation Sans";
  book->SetThemeFont(1, *minor);
  EXPECT_EQ(book->GetThemeFont(1)->Latin.Typeface, u"Liberation Sans");
  EXPECT_NE(book->GetThemeFont(2)->Latin.Typeface, u"Liberation Sans");
  // A copy is independent; the theme itself is shared.
  TThemeRef copy = book->GetThemeCopy();
  book->SetColorTheme(4, TDrawingColor::FromRgb(9, 9, 9));
  EXPECT_NE(Rgb(GetColorTheme(*copy, 4).ToColor(book.get())), 0x090909u);
  EXPECT_EQ(Rgb(GetColorTheme(*book->GetTheme(), 4).ToColor(book.get())), 0x090909u);
  EXPECT_TRUE(book->PaletteContainsColor(TExcelColor::FromArgb(0xFF000000)));
  EXPECT_FALSE(book->PaletteContainsColor(TExcelColor::FromArgb(0xFF010203)));
}

}  // namespace workbook_palette_test
}  // namespace
}  // namespace dzv
