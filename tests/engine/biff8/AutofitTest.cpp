// Row and column autofit with a render factory whose measures are fixed:
// every character is 6 points wide, every line 10 points high, lines end at
// line feeds and where the next character would pass the width.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/biff8/Autofit.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/RenderFactory.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RowColSize.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv::biff8test {
namespace {

// Every expected number in this file comes from these two values. For example, "abc" is 3 × 6 = 18
// points wide, and two lines are 20 points high.
constexpr double kCharWidth = 6, kLineHeight = 10;

// Returns true only for EArgumentOutOfRangeException. Any other exception passes through, and a
// call that does not throw gives false.
template <typename F>
bool IsIndexError(F f) {
  try {
    f();
  } catch (const EArgumentOutOfRangeException&) {
    return true;
  }
  return false;
}

class TFakeFont final : public TUIFont {
 public:
  plat::UString GetName() const override { return u"Fake"; }
  double GetSizeInPoints() const override { return 10; }
  TUIFontStyle GetStyle() const override { return TUIFontStyle::Regular; }
  double GetHeight(double) const override { return kLineHeight; }
  // The width depends only on the number of characters; the measure options play no part.
  double MeasureString(plat::UStringView text, const TUIMeasureOptions&) const override {
    return static_cast<double>(text.size()) * kCharWidth;
  }
  double GetLineGap() const override { return 0; }
  double GetDescent() const override { return 2; }
};

class TFakeCanvas final : public TCoreGraphicCanvas {
 public:
  // Whatever font is asked for, the canvas returns a new TFakeFont.
  std::unique_ptr<TUIFont> GetFont(const TDzvFont&, double) override { return std::make_unique<TFakeFont>(); }
};

class TFakeLines final : public TCoreXRichStringList {
 public:
  // SplitText fills this list with one width per laid-out line. Every line reports kLineHeight as
  // its height.
  std::vector<double> Widths;
  int32_t GetCount() const override { return static_cast<int32_t>(Widths.size()); }
  double XExtent(int32_t i) const override { return Widths.at(static_cast<size_t>(i)); }
  double YExtent(int32_t) const override { return kLineHeight; }
};

class TFakeFactory final : public TRenderFactory {
 public:
  // What the last layout was given.
  static inline double LastMaxWidth = 0;
  // Counts the calls to SplitText. Tests set it to 0 before they count.
  static inline int32_t Layouts = 0;

  int32_t AutoPageBreaks(TSpreadsheet&, int32_t, const TUIRectangle&, const TUIRectangle&, int32_t) override {
    return 0;
  }
  TUIRectangle CalcCellRangeSize(TSpreadsheet&, int32_t, int32_t, int32_t, int32_t, bool) override { return {}; }
  std::unique_ptr<TCoreGraphicCanvas> CreateGraphicCanvas() override { return std::make_unique<TFakeCanvas>(); }
  std::unique_ptr<TCoreXRichStringList> CreateTXRichStringList() override { return std::make_unique<TFakeLines>(); }
  // 255 means vertical, with an angle of 0. Up to 90 degrees the angle is the rotation itself.
  // Above 90 it becomes 90 − rotation, so 135 gives −45.
  double CalcAngle(int32_t rotation, bool& vertical, bool) override {
    vertical = rotation == 255;
    if (vertical) return 0;
    return rotation <= 90 ? rotation : 90 - rotation;
  }
  void SplitText(TCoreGraphicCanvas&, double, const TTextAndUnicodeInfo& text, const TUIFont&, double w,
                 TCoreXRichStringList& textLines, TUISize& extent, bool, std::vector<double>&) override {
    LastMaxWidth = w;
    ++Layouts;
    auto& lines = static_cast<TFakeLines&>(textLines);
    double line = 0;
    bool open = false;
    for (char16_t ch : text.GetPlainText()) {
      if (ch == u'\n') {
        lines.Widths.push_back(line);
        line = 0;
        open = false;
        continue;
      }
      // The open check keeps at least one character on each line. Without it, a w under 6 would
      // push empty lines forever.
      if (open && line + kCharWidth > w) {
        lines.Widths.push_back(line);
        line = 0;
      }
      line += kCharWidth;
      open = true;
    }
    // A text that ends in a line feed adds no empty last line. An empty text gives no lines and an
    // extent of 0 × 0.
    if (open) lines.Widths.push_back(line);
    extent.Height = kLineHeight * lines.Widths.size();
    extent.Width = 0;
    for (double x : lines.Widths) extent.Width = std::max(extent.Width, x);
  }
};

// A sheet of 2340-wide columns and 255-high rows, a merged range and texts.
class TAutofitBook final : public TFontWorkbook, public IRowColSize {
 public:
  double Margin = 0;
  // While it is null, each cell is a merged range of just itself.
  TXlsCellRange Merged = TXlsCellRange::Null();  // 1-based
  // Rows and columns missing from the maps get 255 and 2340.
  std::map<int32_t, int32_t> RowHeights, ColWidths;  // 1-based
  // Keyed by 1-based (row, column). A missing key gives an empty text.
  std::map<std::pair<int32_t, int32_t>, plat::UString> Texts;
  // Records each width that autofit writes through SetColWidthInternal, so tests can read it back.
  std::map<int32_t, int32_t> StoredWidths;

  IRowColSize* GetRowColSize() override { return this; }
  double GetAutofitMargin() override { return Margin; }
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    range = !Merged.IsNull() && Merged.HasRowCol(row, col) ? Merged : TXlsCellRange::Create(row, col, row, col);
  }
  void GetRichStringFromCell(int32_t row, int32_t col, TRichString& text) override {
    auto it = Texts.find({row, col});
    text = TRichString::Create(it == Texts.end() ? plat::UString() : it->second);
  }
  int32_t GetColWidth(int32_t col) override { return GetColWidth(col, false); }
  void SetColWidthInternal(int32_t col, int32_t width) override { StoredWidths[col] = width; }

  int32_t GetDefaultRowHeight() const override { return 255; }
  bool IsEmptyRow(int32_t row) const override { return RowHeights.count(row) == 0; }
  int32_t GetRowHeight(int32_t row, bool) const override {
    auto it = RowHeights.find(row);
    return it == RowHeights.end() ? 255 : it->second;
  }
  int32_t GetColWidth(int32_t col, bool) const override {
    auto it = ColWidths.find(col);
    return it == ColWidths.end() ? 2340 : it->second;
  }
  TCachedFontWidth GetCachedFontWidth() const override { return {}; }
  void SetCachedFontWidth(const TCachedFontWidth&) override {}
  int32_t GetDefaultColWidth() const override { return 2340; }
  bool GetHalfScale() const override { return false; }
  TDzvFont GetDefaultFont() const override { return TDzvFont::Default(); }
  double GetColSizeFactor() const override { return 1; }
  double GetRowSizeFactor() const override { return 1; }
  int32_t GetScalePercent() const override { return 100; }
};

class Autofit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is assigned before each test and released in TearDown, so no test sees another
    // test's factory.
    TRenderFactory::AssignFactory(std::make_unique<TFakeFactory>());
    // XF 0 plain, 1 wrapping, 2 rotated 45 degrees, 3 rotated 90 and wrapping.
    for (int32_t i = 0; i < 4; ++i) Globals.CellXFs.Add(std::make_unique<TXFRecord>());
    // XF 0 is left plain. The four XFs give indices 0 to 3, and any higher index is out of range.
    Globals.CellXFs.ModifyXF(1, [](TXFRecord& x) { x.WrapText = true; });
    Globals.CellXFs.ModifyXF(2, [](TXFRecord& x) { x.Rotation = 45; });
    Globals.CellXFs.ModifyXF(3, [](TXFRecord& x) {
      x.Rotation = 90;
      x.WrapText = true;
    });
  }
  void TearDown() override { TRenderFactory::ReleaseFactory(); }

  TWorkbookGlobals Globals{nullptr};
  TAutofitBook Book;
};

TEST_F(Autofit, WithoutAFactoryTheCalculatorsCannotBeMade) {
  TRenderFactory::ReleaseFactory();
  try {
    // With no factory, building a calculator throws with this message.
    TRowHeightCalc calc(Globals.FormatTables());
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_NE(plat::UString::npos, e.Message().find(u"render engine has not been initialized"));
  }
}

TEST_F(Autofit, ColumnWidthOfPlainRotatedAndMultiLineTexts) {
  TColWidthCalc calc(Globals.FormatTables());
  const auto width = [&](int32_t xf, const plat::UString& text) {
    return calc.CalcCellWidth(1, 1, nullptr, 1, 1, Book, xf, TRichString::Create(text));
  };
  EXPECT_EQ(0, width(0, u""));
  EXPECT_EQ(18, width(0, u"abc"));
  // 45 degrees: W cos 45 + H sin 45 = (18 + 10) x 0.7071.
  EXPECT_EQ(static_cast<int32_t>(std::ceil(28 * std::sqrt(0.5))), width(2, u"abc"));
  // Without wrapping the line feed does not break: one line of five.
  EXPECT_EQ(30, width(0, u"ab\ncd"));
  // With wrapping, the line feed breaks the text into two lines of 12 points each.
  EXPECT_EQ(12, width(1, u"ab\ncd"));
  // The margin (1 is 0.72 points) counts four times, the factor scales.
  Book.Margin = 1;
  EXPECT_EQ(static_cast<int32_t>(std::ceil((4 * 0.72 + 18) * 2.5)),
            calc.CalcCellWidth(1, 1, nullptr, 2.5, 1, Book, 0, TRichString::Create(u"abc")));
  // XF 9 is past the four XFs, so the width calculation raises an index error.
  EXPECT_TRUE(IsIndexError([&] { width(9, u"x"); }));
}

TEST_F(Autofit, VerticalWrappedTextIsMeasuredAgainstItsRows) {
  TColWidthCalc calc(Globals.FormatTables());
  // The merged rows are 200 + 300 = 500 high. Divided by the 20 passed as the fifth argument, that
  // gives a line width of 25 for XF 3, which is rotated 90 degrees and wraps.
  Book.Merged = TXlsCellRange::Create(2, 1, 3, 1);
  Book.RowHeights[2] = 200;
  Book.RowHeights[3] = 300;
  calc.CalcCellWidth(2, 1, nullptr, 1, 20, Book, 3, TRichString::Create(u"abcdef"));
  EXPECT_DOUBLE_EQ(500.0 / 20, TFakeFactory::LastMaxWidth);
  calc.CalcCellWidth(2, 1, nullptr, 1, 20, Book, 2, TRichString::Create(u"abcdef"));
  // XF 2 does not wrap, so the text is laid out against 1000000, which is no real limit.
  EXPECT_DOUBLE_EQ(1000000, TFakeFactory::LastMaxWidth);
}

TEST_F(Autofit, CellMergedOverTwoColumnsGoesToTheList) {
  TColWidthCalc calc(Globals.FormatTables());
  TMultipleCellAutofitList merged;
  Book.Merged = TXlsCellRange::Create(1, 1, 1, 2);
  // A cell merged over two columns returns 0. Its width of 24 (four characters × 6) is queued with
  // its range, to be shared out later.
  EXPECT_EQ(0, calc.CalcCellWidth(1, 1, &merged, 1, 1, Book, 0, TRichString::Create(u"abcd")));
  ASSERT_EQ(1, merged.Count());
  EXPECT_EQ(24, merged.Items(0).Value);
  EXPECT_EQ(Book.Merged, merged.Items(0).Range);
  EXPECT_TRUE(IsIndexError([&] { merged.Items(1); }));
}

TEST_F(Autofit, RowHeightOfWrappedAndMergedCells) {
  TRowHeightCalc calc(Globals.FormatTables());
  const int32_t fontHeight = calc.CalcCellHeight(1, -1, nullptr, 1, 1, Book, 0, TRichString());
  // For the missing XF 7 the height calculation does not throw. It gives the default row height of
  // 255.
  EXPECT_EQ(255, calc.CalcCellHeight(1, 1, nullptr, 1, 1, Book, 7, TRichString::Create(u"x")));
  // Unwrapped text is one line of the font.
  EXPECT_EQ(fontHeight, calc.CalcCellHeight(1, 1, nullptr, 1, 1, Book, 0, TRichString::Create(u"ab\ncd")));
  // Wrapped in a column of 2340 at column factor 100: 23.4 points, 3 characters a line.
  EXPECT_EQ(20, calc.CalcCellHeight(1, 1, nullptr, 100, 1, Book, 1, TRichString::Create(u"abcdef")));
  EXPECT_DOUBLE_EQ(23.4, TFakeFactory::LastMaxWidth);
  // With 2 as the fifth argument in place of 1, the two lines come out as 40 in place of 20.
  EXPECT_EQ(40, calc.CalcCellHeight(1, 1, nullptr, 100, 2, Book, 1, TRichString::Create(u"abcdef")));
  TMultipleCellAutofitList merged;
  Book.Merged = TXlsCellRange::Create(1, 1, 2, 1);
  // The cell is merged over two rows, so its own answer is one font line. The wrapped height of 20
  // goes into the list with the merged range.
  EXPECT_EQ(fontHeight, calc.CalcCellHeight(1, 1, &merged, 100, 1, Book, 1, TRichString::Create(u"abcdef")));
  ASSERT_EQ(1, merged.Count());
  EXPECT_EQ(20, merged.Items(0).Value);
}

// A table with rows 0..count-1 at height.
void Rows(TCellList& cells, int32_t count, int32_t height) {
  // Rows here are 0-based. Each row gets a number in column A, the given height, and automatic
  // height.
  for (int32_t r = 0; r < count; ++r) {
    cells.SetCellValue(r, 0, TCellValue::FromNumber(r), 0);
    cells.SetRowHeight(r, height);
    cells.SetRowAutoHeight(r, true);
  }
}

TEST_F(Autofit, ApplyingRowHeights) {
  TCellList cells(&Globals, false, nullptr, nullptr);
  Rows(cells, 1, 400);
  struct TCase {
    int32_t Measured;
    TAutofitLimits Limits;
    int32_t Stored;
  };
  // The fields are read by position. 300 × 1.1 = 330. A second field of 320 caps the result at
  // 320. 9000 is cut to 8192. A third field of −1 keeps the 400 already there. A fourth field of
  // 15 adds to give 315. A third field of 350 raises the result to 350. A factor of −1 leaves 300
  // unscaled.
  const TCase cases[] = {
      {300, {0, 0, 0, 0, 1.1}, 330},  {300, {0, 320, 0, 0, 1.1}, 320}, {9000, {0, 0, 0, 0, 1}, 8192},
      {300, {0, 0, -1, 0, 1}, 400},   {300, {0, 0, 0, 15, 1}, 315},    {300, {0, 0, 350, 0, 1}, 350},
      {300, {0, 0, 0, 0, -1}, 300},
  };
  for (const TCase& t : cases) {
    cells.SetRowHeight(0, 400);
    ApplyRowAutofit(cells, 0, 0, t.Measured, t.Limits, false, false);
    EXPECT_EQ(t.Stored, cells.GetRowHeight(0, false)) << t.Measured << " " << t.Limits.Factor;
  }
  // After a fit without the keep flag, the row is no longer automatic.
  EXPECT_FALSE(cells.IsRowAutoHeight(0));
  cells.SetRowAutoHeight(0, true);
  ApplyRowAutofit(cells, 0, 0, 300, TAutofitLimits{}, true, false);
  EXPECT_TRUE(cells.IsRowAutoHeight(0));
  // The row's own settings replace the limits.
  cells.SetRowAutofitOptions(0, true, false, 0, 0, 7, 2.0);
  ApplyRowAutofit(cells, 0, 0, 100, TAutofitLimits{}, false, true);
  // The row's own options are 7 and a factor of 2.0, so 100 × 2 + 7 = 207.
  EXPECT_EQ(207, cells.GetRowHeight(0, false));
}

TEST_F(Autofit, MissingHeightOfMergedCells) {
  struct TCase {
    int32_t Mode, Rows;
    std::vector<int32_t> Heights;
  };
  const TCase cases[] = {
      {11, 3, {133, 133, 134}}, {1, 3, {100, 100, 200}}, {6, 3, {200, 100, 100}},
      {3, 2, {200, 100}},       {8, 3, {100, 100, 200}}, {2, 3, {100, 200, 100}},
  };
  for (const TCase& t : cases) {
    TCellList cells(&Globals, false, nullptr, nullptr);
    Rows(cells, t.Rows, 100);
    TMultipleCellAutofitList merged;
    // Each range needs 100 more than its rows hold, 100 per row. The modes differ in where that
    // extra goes: mode 11 shares it out with the rounding left on the last row (133, 133, 134),
    // modes 1 and 8 put it on the last row, 6 and 3 on the first, and 2 on the middle row.
    merged.Add(TXlsCellRange::Create(1, 1, t.Rows, 1), 100 * t.Rows + 100);
    TAutofitLimits limits;
    limits.MergedMode = t.Mode;
    DistributeMergedRows(cells, Book, merged, limits, false, false);
    for (int32_t r = 0; r < t.Rows; ++r) EXPECT_EQ(t.Heights[r], cells.GetRowHeight(r, false)) << t.Mode << " " << r;
  }
  TCellList cells(&Globals, false, nullptr, nullptr);
  Rows(cells, 2, 100);
  TMultipleCellAutofitList merged;
  merged.Add(TXlsCellRange::Create(1, 1, 2, 1), 300);
  TAutofitLimits limits;
  limits.MergedMode = 12;
  EXPECT_EQ(0, CoreErrorOf([&] { DistributeMergedRows(cells, Book, merged, limits, false, false); }));
  // Nothing is missing: nothing changes, whatever the mode.
  merged = TMultipleCellAutofitList();
  // The rows already hold 200 against the 150 needed, so nothing is missing.
  merged.Add(TXlsCellRange::Create(1, 1, 2, 1), 150);
  DistributeMergedRows(cells, Book, merged, limits, false, false);
  EXPECT_EQ(100, cells.GetRowHeight(0, false));
}

TEST_F(Autofit, RowsOfASheet) {
  TCellList cells(&Globals, false, nullptr, nullptr);
  Rows(cells, 3, 255);
  // The cell is set with 0-based (1, 1) and wrapping XF 1. Book.Texts gives the same text at
  // 1-based (2, 2).
  cells.SetCellValue(1, 1, TCellValue::FromString(u"abcdefghij"), 1);
  Book.Texts[{2, 2}] = u"abcdefghij";
  cells.SetRowHeight(2, 999);  // custom: left alone
  cells.SetCellValue(2, 1, TCellValue::FromString(u"abcdefghij"), 1);
  Book.Texts[{3, 2}] = u"abcdefghij";
  AutofitRows(cells, Book, Globals.FormatTables(), 0, 2, 0, -1, TAutofitLimits{}, false, false, false);
  // Column B is 2340 wide: 2340 / 1/256-units per point gives the width.
  const double colFactor = 33.358 * 7 / 7 * 100 / 72, rowFactor = 14.83 * 100 / 72;
  // Characters that fit on a line of column B once its width is turned into points. The next line
  // rounds 10 characters up to whole lines.
  const int32_t perLine = static_cast<int32_t>(2340 / colFactor / kCharWidth);
  const int32_t lines = (10 + perLine - 1) / perLine;
  EXPECT_EQ(static_cast<int32_t>(std::ceil(lines * kLineHeight * rowFactor)), cells.GetRowHeight(1, false));
  EXPECT_EQ(999, cells.GetRowHeight(2, false));
  // With the last argument true, custom row 2 is fitted too and ends up the same height as row 1.
  AutofitRows(cells, Book, Globals.FormatTables(), 0, 2, 0, -1, TAutofitLimits{}, false, false, true);
  EXPECT_EQ(cells.GetRowHeight(1, false), cells.GetRowHeight(2, false));
}

TEST_F(Autofit, ColumnWidthsAreNeverZeroAndCutAt65535) {
  TColInfoList colInfo;
  // A measured width of 0 stores nothing, so the column is never set to zero.
  ApplyColAutofit(colInfo, Book, 0, 0, 0, TAutofitLimits{}, false);
  EXPECT_EQ(0u, Book.StoredWidths.count(1));
  ApplyColAutofit(colInfo, Book, 0, 0, 70000, TAutofitLimits{}, false);
  EXPECT_EQ(65535, Book.StoredWidths[1]);
  TAutofitLimits keep;
  keep.Min = -1;
  // A Min of −1 keeps the width the column already has, 2340.
  ApplyColAutofit(colInfo, Book, 0, 0, 10, keep, false);
  EXPECT_EQ(2340, Book.StoredWidths[1]);

  TCellList cells(&Globals, false, nullptr, &colInfo);
  cells.SetCellValue(0, 0, TCellValue::FromString(u"abcd"), 0);
  cells.SetCellValue(1, 0, TCellValue::FromNumber(1), 0);
  Book.Texts[{1, 1}] = u"abcd";
  Book.Texts[{2, 1}] = u"1";
  AutofitColumns(cells, colInfo, Book, Globals.FormatTables(), 0, 0, 0, 0, TAutofitLimits{}, false, false);
  const double colFactor = 33.358 * 100 / 72;
  // The widest cell is "abcd", 24 points.
  EXPECT_EQ(static_cast<int32_t>(std::ceil(24 * colFactor)), Book.StoredWidths[1]);
  AutofitColumns(cells, colInfo, Book, Globals.FormatTables(), 0, 0, 0, 0, TAutofitLimits{}, false, true);
  // With the last flag true, the width is 6 points, one character: that of the number 1. The text
  // "abcd" no longer counts.
  EXPECT_EQ(static_cast<int32_t>(std::ceil(6 * colFactor)), Book.StoredWidths[1]);
}

TEST_F(Autofit, AnchorFittedToTextWithoutAspectRatioRunsOneRound) {
  TRowHeightCalc calc(Globals.FormatTables());
  const TClientAnchor source = TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 3, 0, 3, 0);
  TClientAnchor result;
  TFakeFactory::Layouts = 0;
  // Without keeping the aspect ratio, the text is laid out only once.
  calc.FitAnchorToText(Book, TRichString::Create(u"some text"), result, source, 0, 1, false, 0);
  EXPECT_EQ(1, TFakeFactory::Layouts);
  // The width is kept (as whole pixels).
  EXPECT_NEAR(source.CalcImageSize(Book).Width, result.CalcImageSize(Book).Width, 1.0);
  // One line of 10 points: 10 / 72 x 96 x 1.2 = 16 pixels.
  EXPECT_EQ(16, result.CalcImageSize(Book).Height);
  // With the aspect-ratio argument true, the source height is kept.
  calc.FitAnchorToText(Book, TRichString::Create(u"some text"), result, source, 0, 1, true, 0);
  EXPECT_EQ(source.CalcImageSize(Book).Height, result.CalcImageSize(Book).Height);
  TFakeFactory::Layouts = 0;
  // A last argument of 4 allows more than one round. The layouts stay between 2 and 5.
  calc.FitAnchorToText(Book, TRichString::Create(u"some text"), result, source, 0, 1, false, 4);
  EXPECT_GT(TFakeFactory::Layouts, 1);
  EXPECT_LE(TFakeFactory::Layouts, 5);
}

}  // namespace
}  // namespace dzv::biff8test
