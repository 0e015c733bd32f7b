// Series of xlsx charts handed to the chart API: the values and formats of
// a workbook openpyxl wrote (tests/data/charts/series_book.py), opened by
// the workbook object, for series records built over it; literal names and
// data; the formats of series and points; error bars in both directions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv::biff8test {
namespace {
namespace xlsx_chart_series_api_test {

// Formulas are parsed relative to this sheet, and FillChartSeries receives it as its last
// argument.
constexpr int32_t kChartSheet = 1;  // 1-based: the sheet "Chart"

// A cell value as series_book.py prints it.
std::string Shown(const TCellValue& value) {
  // Each kind gets its own prefix, so a number 1 and a string "1" never compare equal. An empty
  // value becomes "-", which is also how gaps in literal data show up.
  if (value.IsEmpty()) return "-";
  if (value.IsString()) return "s:" + plat::ToUtf8(value.GetAsString());
  if (value.IsError()) return "e:" + plat::ToUtf8(value.ToString());
  char buffer[40];
  // %.10g drops trailing zeros, so 1 prints as "n:1" and 0.25 as "n:0.25", the same form the
  // expected strings use.
  std::snprintf(buffer, sizeof buffer, "n:%.10g", value.GetAsNumber());
  return buffer;
}

std::vector<std::string> Shown(const std::vector<TCellValue>& values) {
  std::vector<std::string> out;
  for (const TCellValue& v : values) out.push_back(Shown(v));
  return out;
}

std::vector<std::string> Utf8s(const std::vector<plat::UString>& texts) {
  std::vector<std::string> out;
  for (const plat::UString& t : texts) out.push_back(plat::ToUtf8(t));
  return out;
}

// The workbook openpyxl wrote, opened, with what openpyxl reads of its cells.
struct TSeriesBook {
  // Declared first, so it is built before Book and destroyed after it; the opened file's folder
  // outlives the workbook.
  TempFolder Folder;
  TDzvSpreadsheet Book;
  // Keys are cell names such as "B2". Each entry pairs the value in Shown's notation with the
  // number format openpyxl reports.
  std::map<std::string, std::pair<std::string, std::string>> Written;  // cell -> value, format
  std::vector<int> HiddenRows;

  // Runs series_book.py with the output path and expects exit code 0, printing the script's output
  // on failure. It then reads that output token by token.
  TSeriesBook() {
    const fs::path file = Folder.File("series.xlsx");
    std::string out;
    EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "series_book.py")) + " " + Quote(file),
                            out))
        << out;
    std::istringstream lines(out);
    std::string first, value, format;
    // A record is either "hidden <row>" or "<cell> <value> <format>". The first two tokens are
    // always read together, and a third only when the first is not "hidden".
    while (lines >> first >> value) {
      if (first == "hidden") {
        HiddenRows.push_back(std::stoi(value));
        continue;
      }
      lines >> format;
      Written[first] = {value, format};
    }
    Book.OpenFile(plat::FromUtf8(file.string()));
  }

  // Parses the text against the opened Book relative to kChartSheet and wraps the tokens in a
  // chart formula record. Numbers, Name and Texts all build their references through this method.
  std::unique_ptr<TXlsxChartFormulaRecord> Formula(const plat::UString& text) {
    TFormulaConvertTextToInternal parser(&Book, text, kChartSheet, 1, true);
    parser.Parse();
    return std::make_unique<TXlsxChartFormulaRecord>(parser.TakeParsedTokens());
  }
  // The source is marked IsRef and holds a formula but no cache, so its values can only come from
  // the workbook.
  std::unique_ptr<TXlsxChartNumDataSource> Numbers(const plat::UString& text) {
    auto source = std::make_unique<TXlsxChartNumDataSource>();
    source->IsRef = true;
    source->Ref = std::make_unique<TXlsxChartNumRef>();
    source->Ref->Formula = Formula(text);
    return source;
  }
  // A series name given by reference: only StrRef is set and the literal V stays empty.
  std::unique_ptr<TXlsxChartSerTx> Name(const plat::UString& text) {
    auto tx = std::make_unique<TXlsxChartSerTx>();
    tx->StrRef = std::make_unique<TXlsxChartStrRef>();
    tx->StrRef->Formula = Formula(text);
    return tx;
  }
  // A category source of kind StrRef, with the string reference stored through the base Ref
  // pointer.
  std::unique_ptr<TXlsxChartAxDataSource> Texts(const plat::UString& text) {
    auto source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::StrRef);
    auto ref = std::make_unique<TXlsxChartStrRef>();
    ref->Formula = Formula(text);
    source->Ref = std::move(ref);
    return source;
  }
  // Sheet 0's cell list; FillChartSeries receives it together with Book.
  IFormulaCellList* Cells() { return Book.Model().Sheet(0).Cells.get(); }

  // What openpyxl wrote in the cells of a column from row 2 to 7, without
  // the hidden rows unless plotHidden; values or formats.
  std::vector<std::string> Column(char col, bool plotHidden, bool formats) {
    // With row 7 hidden and plotHidden false, rows 2 to 7 yield five entries. That is the count
    // the values-only fill checks further down.
    std::vector<std::string> out;
    for (int row = 2; row <= 7; ++row) {
      if (!plotHidden && std::find(HiddenRows.begin(), HiddenRows.end(), row) != HiddenRows.end()) continue;
      // at() throws for a cell the script never printed, so a missing cell fails the test instead
      // of comparing as an empty default.
      const auto& cell = Written.at(std::string(1, col) + std::to_string(row));
      out.push_back(formats ? cell.second : cell.first);
    }
    return out;
  }
};

// openpyxl's "General" is the format a cell without one reports.
std::vector<std::string> OurFormats(const std::vector<plat::UString>& formats) {
  // Series cells without a format give an empty string. Renaming those lets them equal openpyxl's
  // report.
  std::vector<std::string> out = Utf8s(formats);
  for (std::string& f : out)
    if (f.empty()) f = "General";
  return out;
}

// A null book passes a null workbook and a null cell list, which the literal-only series accept.
// options, values and formulas choose what is filled, and group becomes the chart group.
TChartSeriesRef Fill(TXlsxChartSerBase& series, TSeriesBook* book, bool plotHidden, bool options = true,
                     bool values = true, bool formulas = true, int32_t group = 0) {
  TChartSeriesRef result;
  series.FillChartSeries(book ? &book->Book : nullptr, book ? book->Cells() : nullptr, result, group, plotHidden, 0,
                         options, values, formulas, kChartSheet);
  return result;
}

// Runs once skipping the hidden row and once plotting it. Formulas, the title and formats must
// agree in both passes; only values and categories follow plotHidden.
TEST(XlsxChartSeriesApi, ValuesAndFormatsAreWhatOpenpyxlWroteWithTheHiddenRowOnlyWhenPlotted) {
  TSeriesBook book;
  // Every expectation below depends on row 7 being the only hidden row. A changed script therefore
  // fails here first.
  ASSERT_EQ(book.HiddenRows, std::vector<int>{7});
  TXlsxChartBarSer series;
  series.Idx = 4;
  series.Order = 2;
  series.Tx = book.Name(u"=Data!$D$2:$E$2");
  series.Cat = book.Texts(u"=Data!$A$2:$A$7");
  series.Val = book.Numbers(u"=Data!$B$2:$B$7");

  for (bool plotHidden : {false, true}) {
    SCOPED_TRACE(plotHidden);
    // options false, values and formulas true, group 1. The series' own Idx 4 and Order 2 come
    // back as index and plot order.
    TChartSeriesRef filled = Fill(series, &book, plotHidden, false, true, true, 1);
    EXPECT_EQ(plat::ToUtf8(filled->GetValuesFormula()), "=Data!$B$2:$B$7");
    EXPECT_EQ(plat::ToUtf8(filled->GetCategoriesFormula()), "=Data!$A$2:$A$7");
    EXPECT_EQ(plat::ToUtf8(filled->GetTitleFormula()), "=Data!$D$2:$E$2");
    // B2:B7 gives six values when hidden rows are plotted and five when row 7 is skipped.
    EXPECT_EQ(Shown(filled->GetValues()), book.Column('B', plotHidden, false));
    EXPECT_EQ(Shown(filled->GetCategories()), book.Column('A', plotHidden, false));
    // The formats are those of every cell the formula names.
    EXPECT_EQ(OurFormats(filled->GetValueFormats()), book.Column('B', true, true));
    EXPECT_EQ(OurFormats(filled->GetCategoryFormats()), book.Column('A', true, true));
    EXPECT_FALSE(filled->GetEmptyValues());
    // Two cells holding 1 and 2 formatted "0.0".
    ASSERT_EQ(book.Written.at("D2"), std::make_pair(std::string("n:1"), std::string("0.0")));
    // The name range D2:E2 is rendered cell by cell with each cell's format and joined by one
    // space.
    EXPECT_EQ(plat::ToUtf8(filled->GetTitleValue().GetAsString()), "1.0 2.0");
    EXPECT_EQ(filled->GetChartGroup(), 1);
    EXPECT_EQ(filled->GetPlotOrder(), 2);
    EXPECT_EQ(filled->GetSeriesIndex(), 4);
    // With options false, no series or point options are added at all.
    EXPECT_EQ(filled->GetSeriesOptions()->Count(), 0);
  }

  // Only what the flags ask for is filled.
  TChartSeriesRef formulasOnly = Fill(series, &book, false, false, false, true);
  EXPECT_EQ(plat::ToUtf8(formulasOnly->GetValuesFormula()), "=Data!$B$2:$B$7");
  // values false leaves the values and the evaluated title empty, while the formula text is still
  // filled.
  EXPECT_TRUE(formulasOnly->GetValues().empty());
  EXPECT_TRUE(formulasOnly->GetTitleValue().IsEmpty());
  TChartSeriesRef valuesOnly = Fill(series, &book, false, false, true, false);
  // formulas false leaves the formula text empty, yet values are still read: six cells minus
  // hidden row 7 gives 5.
  EXPECT_EQ(valuesOnly->GetValuesFormula(), u"");
  EXPECT_EQ(valuesOnly->GetValues().size(), 5u);
}

// A fully literal series: the name is Tx->V, the values come only from a cache with IsRef false,
// and the categories are of kind StrLit.
TEST(XlsxChartSeriesApi, LiteralNamesAndLiteralDataHaveNoFormulas) {
  TXlsxChartLineSer series;
  series.Tx = std::make_unique<TXlsxChartSerTx>();
  series.Tx->V = u"Sales 2024";
  series.Val = std::make_unique<TXlsxChartNumDataSource>();
  // Ref is allocated only to hold NumCache. With IsRef false no formula exists and the cached
  // points are the data.
  series.Val->IsRef = false;
  series.Val->Ref = std::make_unique<TXlsxChartNumRef>();
  auto& cache = series.Val->Ref->NumCache = std::make_unique<TXlsxChartNumData>();
  cache->FormatCode = u"0.00%";
  // Points exist at indices 0 and 2 only, leaving index 1 as a gap.
  for (auto [idx, number] : {std::pair<int64_t, double>{0, 0.25}, {2, 0.5}}) {
    auto point = std::make_unique<TXlsxChartNumVal>();
    point->Idx = idx;
    point->Value = TCellValue::FromNumber(number);
    cache->Points.push_back(std::move(point));
  }
  series.Cat = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::StrLit);
  auto categories = std::make_unique<TXlsxChartStrRef>();
  categories->StrCache = std::make_unique<TXlsxChartStrData>();
  for (auto [idx, text] : {std::pair<int64_t, const char16_t*>{0, u"north"}, {1, u"south"}}) {
    auto point = std::make_unique<TXlsxChartStrVal>();
    point->Idx = idx;
    point->Text = text;
    categories->StrCache->Points.push_back(std::move(point));
  }
  series.Cat->Ref = std::move(categories);

  // No workbook is needed: nothing is evaluated.
  TChartSeriesRef filled = Fill(series, nullptr, false);
  // A literal name is returned both as the title formula text and as the title value.
  EXPECT_EQ(filled->GetTitleFormula(), u"Sales 2024");
  EXPECT_EQ(filled->GetTitleValue().GetAsString(), u"Sales 2024");
  EXPECT_EQ(filled->GetValuesFormula(), u"");
  // Values run from index 0 to the highest point index, 2, so there are three entries and the
  // missing index 1 is empty. The cache's single format code is repeated for each of the three.
  EXPECT_EQ(Shown(filled->GetValues()), (std::vector<std::string>{"n:0.25", "-", "n:0.5"}));
  EXPECT_EQ(Utf8s(filled->GetValueFormats()), (std::vector<std::string>{"0.00%", "0.00%", "0.00%"}));
  EXPECT_FALSE(filled->GetEmptyValues());
  EXPECT_EQ(filled->GetCategoriesFormula(), u"");
  EXPECT_EQ(Shown(filled->GetCategories()), (std::vector<std::string>{"s:north", "s:south"}));
  // The string cache carries no format code, so there are no category formats at all.
  EXPECT_TRUE(filled->GetCategoryFormats().empty());

  // Number literals as categories keep their format code.
  series.Cat = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::NumLit);
  auto numbers = std::make_unique<TXlsxChartNumRef>();
  // Cloned so that series.Val keeps its own cache while the categories get an equal one.
  numbers->NumCache = cache->Clone();
  series.Cat->Ref = std::move(numbers);
  filled = Fill(series, nullptr, false);
  EXPECT_EQ(filled->GetCategoriesFormula(), u"");
  EXPECT_EQ(Shown(filled->GetCategories()), (std::vector<std::string>{"n:0.25", "-", "n:0.5"}));
  // As with the values, there are three formats because the gap at index 1 counts.
  EXPECT_EQ(filled->GetCategoryFormats().size(), 3u);
}

// A scatter series with x and y error bars: custom amounts from cells, and
// a fixed value.
std::unique_ptr<TXlsxChartScatterSer> ScatterWithBothErrorBars(TSeriesBook& book) {
  // Values cover B2:B3. The x bars are fixed at 0.5, have no end caps and carry a line. The y bars
  // are plus-only with custom amounts from B2:B7, a range that includes hidden row 7.
  auto series = std::make_unique<TXlsxChartScatterSer>();
  series->Idx = 6;
  series->Order = 3;
  series->Val = book.Numbers(u"=Data!$B$2:$B$3");
  auto x = std::make_unique<TXlsxChartErrBars>();
  x->ErrDir = TXlsxChartErrDir::X;
  x->ErrValType = TXlsxChartErrValType::FixedVal;
  x->Val = 0.5;
  x->NoEndCap = true;
  x->SpPr = TObjectProperties::CreateIntf();
  // Only x gets SpPr with a line; y has none, and the test expects y's filled bars to have no
  // line.
  x->SpPr->Line = TShapeLine::CreateIntf(true, nullptr);
  auto y = std::make_unique<TXlsxChartErrBars>();
  y->ErrDir = TXlsxChartErrDir::Y;
  y->ErrBarType = TXlsxChartErrBarType::Plus;
  y->ErrValType = TXlsxChartErrValType::Cust;
  y->Plus = book.Numbers(u"=Data!$B$2:$B$7");
  series->ErrBars.push_back(std::move(x));
  series->ErrBars.push_back(std::move(y));
  return series;
}

TEST(XlsxChartSeriesApi, AScatterSeriesWithBothErrorBarsGivesBothDirections) {
  TSeriesBook book;
  auto series = ScatterWithBothErrorBars(book);
  TChartSeriesRef filled = Fill(*series, &book, false);
  TChartErrorBars* x = filled->GetErrorBarsX();
  TChartErrorBars* y = filled->GetErrorBarsY();
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(x->Direction, TChartErrorBarDirection::X);
  EXPECT_EQ(x->ErrorType, TChartErrorBarErrorType::FixedValue);
  // x never sets ErrBarType, and it is expected to come out as Both.
  EXPECT_EQ(x->BarType, TChartErrorBarBarType::Both);
  EXPECT_EQ(x->Value, 0.5);
  // NoEndCap true turns into EndCaps false. y never sets it and keeps its end caps.
  EXPECT_FALSE(x->EndCaps);
  ASSERT_NE(x->GetLine(), nullptr);
  // The filled line must hold the same ShapeLine that the source's SpPr holds.
  EXPECT_EQ(x->GetLine()->ShapeLine, series->ErrBars[0]->SpPr->Line);
  EXPECT_EQ(y->Direction, TChartErrorBarDirection::Y);
  EXPECT_EQ(y->ErrorType, TChartErrorBarErrorType::Custom);
  EXPECT_EQ(y->BarType, TChartErrorBarBarType::Plus);
  EXPECT_TRUE(y->EndCaps);
  EXPECT_EQ(y->GetLine(), nullptr);
  EXPECT_EQ(plat::ToUtf8(y->PlusFormula), "=Data!$B$2:$B$7");
  EXPECT_EQ(y->MinusFormula, u"");
  // Custom amounts are read with hidden rows.
  EXPECT_EQ(Shown(y->PlusValues), book.Column('B', true, false));
  // No Minus source was set, so the minus formula and minus values stay empty.
  EXPECT_TRUE(y->MinusValues.empty());

  // A later entry of one direction replaces the earlier one.
  auto again = std::make_unique<TXlsxChartErrBars>();
  again->ErrDir = TXlsxChartErrDir::X;
  again->ErrValType = TXlsxChartErrValType::StdDev;
  series->ErrBars.push_back(std::move(again));
  filled = Fill(*series, &book, false);
  // The third entry, an X StdDev, wins over the first X entry. The Y entry in between is
  // untouched.
  EXPECT_EQ(filled->GetErrorBarsX()->ErrorType, TChartErrorBarErrorType::StandardDeviation);
  EXPECT_EQ(filled->GetErrorBarsY()->ErrorType, TChartErrorBarErrorType::Custom);
}

// All three flags false and group 2: placement and both error bar sets still come through, while
// formulas, values and options stay empty.
TEST(XlsxChartSeriesApi, WithAllFlagsFalseThePlaceAndTheErrorBarsAreStillSet) {
  TSeriesBook book;
  auto series = ScatterWithBothErrorBars(book);
  TChartSeriesRef filled = Fill(*series, &book, false, false, false, false, 2);
  EXPECT_EQ(filled->GetChartGroup(), 2);
  EXPECT_EQ(filled->GetPlotOrder(), 3);
  EXPECT_EQ(filled->GetSeriesIndex(), 6);
  EXPECT_NE(filled->GetErrorBarsX(), nullptr);
  EXPECT_NE(filled->GetErrorBarsY(), nullptr);
  EXPECT_EQ(filled->GetValuesFormula(), u"");
  EXPECT_TRUE(filled->GetValues().empty());
  EXPECT_EQ(filled->GetSeriesOptions()->Count(), 0);
}

TEST(XlsxChartSeriesApi, ErrorBarKindsFollowTheTablesOfTheChartApi) {
  struct TCase {
    int32_t BarType, ValType;
    TChartErrorBarBarType WantBar;
    TChartErrorBarErrorType WantError;
  };
  // Raw integers are cast into the xlsx enumerations. Bar types 0, 1 and 2 give Both, Minus and
  // Plus. Value types 0 to 4 give Custom, FixedValue, Percentage, StandardDeviation and
  // StandardError. 7 and 9 are outside the listed cases and must yield None and Unset instead of
  // failing.
  const TCase cases[] = {
      {0, 0, TChartErrorBarBarType::Both, TChartErrorBarErrorType::Custom},
      {1, 1, TChartErrorBarBarType::Minus, TChartErrorBarErrorType::FixedValue},
      {2, 2, TChartErrorBarBarType::Plus, TChartErrorBarErrorType::Percentage},
      {0, 3, TChartErrorBarBarType::Both, TChartErrorBarErrorType::StandardDeviation},
      {0, 4, TChartErrorBarBarType::Both, TChartErrorBarErrorType::StandardError},
      {7, 9, TChartErrorBarBarType::None, TChartErrorBarErrorType::Unset},
  };
  for (const TCase& c : cases) {
    TXlsxChartAreaSer series;
    auto bars = std::make_unique<TXlsxChartErrBars>();
    bars->ErrDir = TXlsxChartErrDir::Y;
    bars->ErrBarType = static_cast<TXlsxChartErrBarType>(c.BarType);
    bars->ErrValType = static_cast<TXlsxChartErrValType>(c.ValType);
    series.ErrBars.push_back(std::move(bars));
    // An area series with only Y bars and no data needs no workbook. The X bars stay null.
    TChartSeriesRef filled = Fill(series, nullptr, false);
    ASSERT_NE(filled->GetErrorBarsY(), nullptr);
    EXPECT_EQ(filled->GetErrorBarsY()->BarType, c.WantBar) << c.BarType;
    EXPECT_EQ(filled->GetErrorBarsY()->ErrorType, c.WantError) << c.ValType;
    EXPECT_EQ(filled->GetErrorBarsX(), nullptr);
  }
}

std::unique_ptr<TXlsxChartDPt> Point(int64_t idx) {
  // A data point with only its index set, so only the index and the series' own settings shape its
  // options.
  auto point = std::make_unique<TXlsxChartDPt>();
  point->Idx = idx;
  return point;
}

TEST(XlsxChartSeriesApi, PointFormatsGoUnderTheirIndexAndTheSeriesUnderMinusOne) {
  TXlsxChartBarSer bar;
  // InvertIfNegative plus a fill and a StyleRef: the series' fill options become non-automatic,
  // invert negatives and take StyleRef as the negative fill.
  bar.InvertIfNegative = true;
  bar.SpPr = TObjectProperties::CreateIntf();
  bar.SpPr->Fill = TShapeFill::CreateIntf(true, nullptr);
  bar.SpPr->StyleRef = TShapeFill::CreateIntf(true, nullptr);
  bar.DPts = std::make_unique<TXlsxChartDPtList>();
  bar.DPts->Items.push_back(Point(3));
  bar.DPts->Items.push_back(Point(-1));
  // A null entry in the point list must be passed over, not dereferenced.
  bar.DPts->Items.push_back(nullptr);
  bar.DPts->Items.push_back(Point(2147483647));
  bar.DPts->Items.back()->InvertIfNegative = true;
  TChartSeriesRef filled = Fill(bar, nullptr, false);
  TSeriesOptionsList& options = *filled->GetSeriesOptions();
  // Only two entries result, point 3 and the series at -1. The null slot, the point at -1 and the
  // point at 2147483647 add none beyond these.
  EXPECT_EQ(options.Count(), 2);
  TChartSeriesOptions* point = options.GetOptions(3);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->PointIndex, 3);
  // The series has SpPr, and the point is flagged as using shape properties while having no fill
  // or pie options of its own.
  EXPECT_TRUE(point->UsesShapeProperties);
  EXPECT_EQ(point->GetFill(), nullptr);
  EXPECT_EQ(point->GetPie(), nullptr);
  ASSERT_NE(point->GetMisc(), nullptr);
  EXPECT_TRUE(point->GetMisc()->Smooth);
  TChartSeriesOptions* whole = options.GetOptions(-1);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->PointIndex, -1);
  ASSERT_NE(whole->GetFill(), nullptr);
  EXPECT_TRUE(whole->GetFill()->InvertIfNegative);
  EXPECT_FALSE(whole->GetFill()->AutomaticFill);
  EXPECT_EQ(whole->GetFill()->NegativeFill, bar.SpPr->StyleRef);
  ASSERT_NE(whole->GetLine(), nullptr);
  EXPECT_TRUE(whole->GetLine()->AutomaticLine);
  EXPECT_EQ(whole->GetMarker(), nullptr);
  EXPECT_EQ(whole->GetMisc(), nullptr);

  // A point that repeats an index replaces the earlier one's options.
  bar.DPts->Items.push_back(Point(3));
  // Giving the repeated index an Explosion of 12 shows the later entry's options replaced the
  // earlier ones.
  bar.DPts->Items.back()->Explosion = 12;
  filled = Fill(bar, nullptr, false);
  ASSERT_NE(filled->GetSeriesOptions()->GetOptions(3)->GetPie(), nullptr);
  EXPECT_EQ(filled->GetSeriesOptions()->GetOptions(3)->GetPie()->Explosion, 12);
}

TEST(XlsxChartSeriesApi, APieSeriesWithoutExplosionHasSeriesPieOptionsOfZeroAndPointsNone) {
  TXlsxChartPieSer pie;
  pie.DPts = std::make_unique<TXlsxChartDPtList>();
  pie.DPts->Items.push_back(Point(0));
  TChartSeriesRef filled = Fill(pie, nullptr, false);
  // A pie series gets pie options at -1 with explosion 0 even though none was set. The point at 0
  // gets no pie options.
  TChartSeriesOptions* whole = filled->GetSeriesOptions()->GetOptions(-1);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(whole->GetPie(), nullptr);
  EXPECT_EQ(whole->GetPie()->Explosion, 0);
  // Without shape properties there is no fill or line.
  EXPECT_EQ(whole->GetFill(), nullptr);
  EXPECT_EQ(whole->GetLine(), nullptr);
  EXPECT_EQ(filled->GetSeriesOptions()->GetOptions(0)->GetPie(), nullptr);

  // Explosions outside 32 bits give 0.
  EXPECT_EQ(TXlsxChartSerBaseWithAxis::MakePieOptions(Nullable<int64_t>(int64_t{1} << 40))->Explosion, 0);
  EXPECT_EQ(TXlsxChartSerBaseWithAxis::MakePieOptions(Nullable<int64_t>(-5))->Explosion, 0);
  EXPECT_EQ(TXlsxChartSerBaseWithAxis::MakePieOptions(Nullable<int64_t>(2147483647))->Explosion, 2147483647);
  EXPECT_EQ(TXlsxChartSerBaseWithAxis::MakePieOptions(Nullable<int64_t>()), nullptr);
}

TEST(XlsxChartSeriesApi, MarkersAreMeasuredInTwipsAndSmoothingFollowsTheKind) {
  TXlsxChartLineSer line;
  line.Smooth = true;
  line.Marker = std::make_unique<TXlsxChartMarker>();
  // Size 7 must become 140, so each unit of marker size counts as 20 in the filled options.
  line.Marker->Size = 7;
  line.Marker->Symbol = 8;
  line.Marker->AutoSymbol = false;
  std::unique_ptr<TChartSeriesOptions> options = line.GetDefaultSeriesOptions();
  ASSERT_NE(options->GetMarker(), nullptr);
  const TChartSeriesMarkerOptions& marker = *options->GetMarker();
  EXPECT_EQ(marker.Size, 140);
  EXPECT_EQ(marker.MarkerType, TChartMarkerType::Circle);
  EXPECT_FALSE(marker.AutomaticMarker);
  // The marker has no SpPr, so border and fill stay automatic, Fill is null and the border's
  // ShapeLine is null.
  EXPECT_TRUE(marker.AutomaticBorder);
  EXPECT_TRUE(marker.AutomaticFill);
  EXPECT_EQ(marker.Fill, nullptr);
  ASSERT_NE(marker.GetBorder(), nullptr);
  EXPECT_EQ(marker.GetBorder()->ShapeLine, nullptr);
  EXPECT_EQ(marker.PictureSize, TUISize::Create(0, 0));
  ASSERT_NE(options->GetMisc(), nullptr);
  EXPECT_TRUE(options->GetMisc()->Smooth);
  // A line series carries its Smooth flag into the misc options, and GetPointSmooth is true.
  EXPECT_TRUE(line.GetPointSmooth());

  // A marker with a styled line and fill is not automatic.
  line.Marker->SpPr = TObjectProperties::CreateIntf();
  line.Marker->SpPr->Line = TShapeLine::CreateIntf(true, TLineStyle::CreateIntfFill(nullptr));
  line.Marker->SpPr->Fill = TShapeFill::CreateIntf(true, std::make_shared<TSolidFill>(TDrawingColor()));
  // With a styled line and a fill, both stop being automatic and Fill is the shape fill's own
  // style object.
  options = line.GetDefaultSeriesOptions();
  EXPECT_FALSE(options->GetMarker()->AutomaticBorder);
  EXPECT_FALSE(options->GetMarker()->AutomaticFill);
  EXPECT_EQ(options->GetMarker()->Fill, line.Marker->SpPr->Fill->GetFillStyle());

  // A size past 32 bits of twips is the overflow error.
  line.Marker->Size = 2147483647 / 20 + 1;
  EXPECT_THROW(line.GetDefaultSeriesOptions(), plat::EOverflow);

  TXlsxChartBubbleSer bubble;
  bubble.Bubble3D = true;
  // For bubbles, Bubble3D goes into the misc options while smoothing stays off. Area series report
  // point smoothing, radar series no marker and surface series no misc options.
  options = bubble.GetDefaultSeriesOptions();
  ASSERT_NE(options->GetMisc(), nullptr);
  EXPECT_TRUE(options->GetMisc()->Bubbles3D);
  EXPECT_FALSE(options->GetMisc()->Smooth);
  EXPECT_FALSE(bubble.GetPointSmooth());
  EXPECT_TRUE(TXlsxChartAreaSer().GetPointSmooth());
  EXPECT_EQ(TXlsxChartRadarSer().GetDefaultSeriesOptions()->GetMarker(), nullptr);
  EXPECT_EQ(TXlsxChartSurfaceSer().GetDefaultSeriesOptions()->GetMisc(), nullptr);
}

}  // namespace xlsx_chart_series_api_test
}  // namespace
}  // namespace dzv::biff8test
