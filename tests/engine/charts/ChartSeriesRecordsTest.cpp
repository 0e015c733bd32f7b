// The series of .xls charts as the chart API reads them, against what
// LibreOffice writes of the same charts to .xlsx (read with ElementTree) and
// the cells xlrd reads; error bars, trend lines, formats of points, legend
// places and logarithmic axes; and a series added through the chart API
// that follows inserted rows into a file LibreOffice still reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartRecordTestSupport.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/core/ByteRoutines.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Stream.h"

namespace dzv::biff8test {
namespace {

std::string Stripped(const plat::UString& formula) {
  const std::string text = plat::ToUtf8(formula);
  return text.starts_with("=") ? text.substr(1) : text;
}

std::string Number(const TCellValue& v) {
  if (v.IsString()) return plat::ToUtf8(v.GetAsString());
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v.GetAsNumber());
  return buffer;
}

const char* LegendPos(int32_t placement) {
  switch (placement) {
    case 0: return "b";
    case 1: return "tr";
    case 2: return "t";
    case 3: return "r";
    case 4: return "l";
    default: return "?";
  }
}

struct TOpened {
  TDzvSpreadsheet Book;
  explicit TOpened(const fs::path& file) {
    Book.OpenFile(plat::FromUtf8(file.string()));
    Book.AllowOverwritingFiles = true;
  }
  IFormulaCellList* Cells() { return Book.Model().Sheet(0).Cells.get(); }
};

// What chart_series.py prints, from our records.
std::string SeriesOfCharts(TOpened& opened) {
  std::ostringstream out;
  for (TChartDef* def : ChartDefsOf(opened.Book.Model())) {
    out << "chart\n";
    TChartCache& cache = def->GetChartCache();
    std::vector<TChartSeriesRef> all;
    for (int32_t i = 0; i < cache.Series.Count(); ++i)
      all.push_back(TChartSeriesRecord::ToChartSeries(*cache.Series.GetItem(i), &opened.Book, opened.Cells(), true,
                                                      true, true, true, 1));
    std::stable_sort(all.begin(), all.end(),
                     [](const TChartSeriesRef& a, const TChartSeriesRef& b) { return a->GetSeriesIndex() < b->GetSeriesIndex(); });
    std::vector<std::string> blocks;
    for (size_t rank = 0; rank < all.size(); ++rank) {
      std::ostringstream block;
      std::ostringstream& out = block;
      const TChartSeriesRef& s = all[rank];
      out << "series\n";
      out << "title " << Stripped(s->GetTitleFormula()) << '\n';
      // A series without categories of its own shows those of the chart's
      // first series, which LibreOffice's .xlsx spells out.
      const plat::UString categories =
          s->GetCategoriesFormula().empty() ? all[0]->GetCategoriesFormula() : s->GetCategoriesFormula();
      out << "categories " << Stripped(categories) << '\n';
      out << "values " << Stripped(s->GetValuesFormula()) << '\n';
      out << "cells";
      for (const TCellValue& v : s->GetValues()) out << ' ' << Number(v);
      out << '\n';
      blocks.push_back(block.str());
    }
    std::sort(blocks.begin(), blocks.end(), [](const std::string& a, const std::string& b) {
      return a.substr(a.find("values ")) < b.substr(b.find("values "));
    });
    for (const std::string& block : blocks) out << block;
    std::vector<TxChartBaseRecord*> axes;
    CollectChartRecords(def->Records, axes);
    for (size_t k = 0; k < axes.size(); ++k) {
      // Value axes, the X axis of a scatter chart among them: those with a
      // VALUERANGE.
      auto* axis = dynamic_cast<TChartAxisRecord*>(axes[k]);
      if (axis == nullptr) continue;
      const TChartValueRangeRecord* range =
          dynamic_cast<const TChartValueRangeRecord*>(LastChartChild(*axis, kChartValueRangeId));
      if (range == nullptr) continue;
      out << "logbase " << (range && range->IsLogScale() ? "10" : "") << '\n';
    }
    std::vector<TChartLegendRecord*> legends;
    CollectChartRecords(def->Records, legends);
    out << "legend " << (legends.empty() ? "-" : LegendPos(legends[0]->GetPlacement())) << '\n';
    // The chart title: the TEXT of the chart whose OBJECTLINK names the title.
    std::string title = "-";
    const TChartBaseRecord& chart = *def->ChartRecord;
    for (int32_t i = 0; chart.Children && i < chart.Children->Count(); ++i) {
      auto* text = dynamic_cast<TChartTextRecord*>(chart.Children->GetItem(i));
      if (text == nullptr || text->FindObjectLink() == nullptr || text->FindObjectLink()->GetLinkObject() != 1)
        continue;
      const TDataLabelRef label = text->ToDataLabel(&opened.Book, opened.Cells(), true, true, true, 1);
      title = Stripped(label->GetLinkedFormula());
      if (title.empty() && !label->GetTextValues().empty())
        title = plat::ToUtf8(label->GetTextValues()[0].GetAsString());
      // An automatic title without text of its own is no title in .xlsx.
      if (title.empty()) title = "-";
    }
    out << "titletext " << title << '\n';
  }
  return out.str();
}

TEST(ChartSeriesRecords, SeriesAsOfficeSeesThem) {
  TOpened opened(DataPath("charts", "chart_kinds.xls"));
  const std::string expected = RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_series.py")) + " " +
                                     Quote(DataPath("charts", "chart_kinds.xlsx")) + " " +
                                     Quote(DataPath("charts", "chart_kinds.xls")));
  EXPECT_EQ(expected, SeriesOfCharts(opened));
}

// The series index and plot order of each series against the DATAFORMAT
// of the whole series as Python's struct decodes it from the file.
TEST(ChartSeriesRecords, SeriesIndexesAndPlotOrders) {
  TOpened opened(DataPath("charts", "chart_kinds.xls"));
  std::ostringstream ours;
  for (TChartDef* def : ChartDefsOf(opened.Book.Model())) {
    ours << "chart\n";
    TChartCache& cache = def->GetChartCache();
    for (int32_t i = 0; i < cache.Series.Count(); ++i) {
      const TChartSeriesRef s = TChartSeriesRecord::ToChartSeries(*cache.Series.GetItem(i), &opened.Book,
                                                                  opened.Cells(), true, false, false, false, 1);
      ours << s->GetPlotOrder() << ' ' << s->GetSeriesIndex() << ' ' << s->GetChartGroup() << '\n';
    }
  }
  EXPECT_EQ(RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_series.py")) + " --dataformats " +
                  Quote(DataPath("charts", "chart_kinds.xls"))),
            ours.str());
}

TEST(ChartSeriesRecords, ErrorBarsTrendLinesAndPointFormats) {
  TOpened opened(DataPath("charts", "chart_kinds.xls"));
  const std::vector<TChartDef*> defs = ChartDefsOf(opened.Book.Model());
  ASSERT_EQ(10u, defs.size());
  // The scatter chart: its error bars are series of their own, merged into
  // the series' X and Y error bars.
  TChartCache& scatter = defs[8]->GetChartCache();
  ASSERT_EQ(1, scatter.Series.Count());
  const TChartSeriesRef s = TChartSeriesRecord::ToChartSeries(*scatter.Series.GetItem(0), &opened.Book,
                                                              opened.Cells(), true, true, true, true, 1);
  ASSERT_NE(nullptr, s->GetErrorBarsX());
  ASSERT_NE(nullptr, s->GetErrorBarsY());
  EXPECT_EQ(TChartErrorBarErrorType::FixedValue, s->GetErrorBarsX()->ErrorType);
  EXPECT_EQ(1.0, s->GetErrorBarsX()->Value);
  EXPECT_EQ(TChartErrorBarDirection::X, s->GetErrorBarsX()->Direction);
  EXPECT_EQ(TChartErrorBarErrorType::StandardDeviation, s->GetErrorBarsY()->ErrorType);
  EXPECT_EQ(1.0, s->GetErrorBarsY()->Value);
  EXPECT_EQ(TChartErrorBarBarType::Both, s->GetErrorBarsY()->BarType);

  // The line chart's second series has its trend line as a child.
  TChartCache& line = defs[6]->GetChartCache();
  ASSERT_EQ(2, line.Series.Count());
  EXPECT_TRUE(line.Series.GetItem(0)->AuxiliarySeries().empty());
  ASSERT_EQ(1u, line.Series.GetItem(1)->AuxiliarySeries().size());
  EXPECT_EQ(1, line.Series.GetItem(1)->AuxiliarySeries()[0]->GetParentIndex());

  // The pie's second point has a format of its own: a red fill.
  TChartCache& pie = defs[7]->GetChartCache();
  const TChartSeriesRef slices = TChartSeriesRecord::ToChartSeries(*pie.Series.GetItem(0), &opened.Book,
                                                                   opened.Cells(), true, true, false, false, 1);
  const TChartSeriesOptions* point = slices->GetSeriesOptions()->GetOptions(1);
  ASSERT_NE(nullptr, point);
  ASSERT_NE(nullptr, point->GetFill());
  EXPECT_NE(nullptr, slices->GetSeriesOptions()->GetOptions(-1));
}

TEST(ChartSeriesRecords, MergedBarTypes) {
  struct Case {
    bool HasExisting;
    int32_t Existing;
    bool Plus, Minus;
    int32_t Expected;
  };
  for (const Case& c : std::vector<Case>{{false, 0, true, false, 2},
                                         {false, 0, false, true, 3},
                                         {false, 0, false, false, 0},
                                         {true, 0, false, true, 3},
                                         {true, 2, false, true, 1},
                                         {true, 3, true, false, 1},
                                         {true, 2, true, false, 2},
                                         {true, 1, true, false, 1}})
    EXPECT_EQ(c.Expected, TChartSeriesRecord::MergeBarType(c.HasExisting, c.Existing, c.Plus, c.Minus));
}

// A new series, added to the first bar chart and written with it: its
// kinds of categories decide sdtX, rows inserted above the data move every
// series formula, and LibreOffice finds the new series in the saved file.
TEST(ChartSeriesRecords, AddedSeriesFollowInsertedRows) {
  TempFolder folder;
  TOpened opened(DataPath("charts", "chart_kinds.xls"));
  opened.Book.SetActiveSheet(1);
  TChartDef& bar = *ChartDefsOf(opened.Book.Model())[0];
  TChartCache& cache = bar.GetChartCache();

  TChartSeriesRef numbers = TChartSeries::CreateIntf();
  numbers->SetValuesFormula(u"=Data!$E$2:$E$5");
  numbers->SetCategoriesFormula(u"=Data!$B$2:$B$5");
  numbers->SetTitleFormula(u"=Data!$E$1");
  numbers->SetSeriesIndex(3);
  numbers->SetPlotOrder(3);
  std::unique_ptr<TChartSeriesRecord> added =
      TChartSeriesRecord::CreateSeriesRecord(&opened.Book, *numbers, 1, true, cache);
  EXPECT_EQ(1, added->GetUInt16(0));
  EXPECT_EQ(4, added->GetUInt16(4));
  EXPECT_EQ(4, added->GetUInt16(6));
  // Records made and dropped here register in a cache of their own.
  TChartRecordList scratch;
  TChartSeriesRef texts = TChartSeries::CreateIntf();
  texts->SetValuesFormula(u"=Data!$E$2:$E$5");
  texts->SetCategoriesFormula(u"=Data!$A$2:$A$5");
  EXPECT_EQ(3, TChartSeriesRecord::CreateSeriesRecord(&opened.Book, *texts, 1, true, scratch.GetCache())->GetUInt16(0));
  TChartSeriesRef none = TChartSeries::CreateIntf();
  none->SetValuesFormula(u"=Data!$E$2:$E$5");
  std::unique_ptr<TChartSeriesRecord> bare =
      TChartSeriesRecord::CreateSeriesRecord(&opened.Book, *none, 1, true, scratch.GetCache());
  EXPECT_EQ(3, bare->GetUInt16(0));
  EXPECT_EQ(0, bare->GetUInt16(4));

  bar.AddSeries(std::move(added));
  ASSERT_EQ(4, cache.Series.Count());
  // Three rows above the data of Data (rows 2 to 5, 1-based).
  opened.Book.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 2, 256), 2, 1, 3, 2, 2, nullptr, 0, 0);
  const fs::path saved = folder.File("added.xls");
  opened.Book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xls, u'\t', nullptr);

  // Every series link of the first chart, decoded by xlrd: three rows lower.
  const std::string formulas =
      RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --chart-formulas " + Quote(saved));
  EXPECT_NE(std::string::npos, formulas.find("0 Data!$E$1\n0 Data!$E$5:$E$8\n0 Data!$B$5:$B$8\n")) << formulas;
  EXPECT_EQ(std::string::npos, formulas.find("$2:")) << formulas;

  const fs::path out = folder.File("lo");
  RunOk("soffice -env:UserInstallation=file://" + folder.File("profile").string() +
        " --headless --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1");
  const std::string series = RunOk(
      DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
      "print('\\n'.join(s.val.numRef.f for s in ws._charts[0].series))\" " +
      Quote(out / "added.xlsx"));
  EXPECT_EQ("Data!$B$5:$B$8\nData!$C$5:$C$8\nData!$D$5:$D$8\nData!$E$5:$E$8\n", series);
}

TEST(ChartSeriesRecords, SetSeriesFormulasAddsMissingLinks) {
  TOpened opened(DataPath("charts", "chart_kinds.xls"));
  opened.Book.SetActiveSheet(1);
  TChartDef& bar = *ChartDefsOf(opened.Book.Model())[0];
  TChartCache& cache = bar.GetChartCache();
  TChartSeriesRecord& record = *cache.Series.GetItem(0);
  // The categories link goes.
  for (int32_t i = record.Children->Count() - 1; i >= 0; --i)
    if (auto* ai = dynamic_cast<TChartAIRecord*>(record.Children->GetItem(i)); ai && ai->GetKind() == 2)
      record.Children->Delete(i);
  TChartSeriesRef series = TChartSeries::CreateIntf();
  series->SetValuesFormula(u"=Data!$C$2:$C$5");
  series->SetCategoriesFormula(u"=Data!$F$2:$F$5");
  series->SetTitleFormula(u"Renamed");
  TChartSeriesRecord::SetSeriesFormulas(record, &opened.Book, *series, cache);
  const TChartSeriesRef read =
      TChartSeriesRecord::ToChartSeries(record, &opened.Book, opened.Cells(), true, false, true, true, 1);
  EXPECT_EQ(u"=Data!$C$2:$C$5", read->GetValuesFormula());
  EXPECT_EQ(u"=Data!$F$2:$F$5", read->GetCategoriesFormula());
  EXPECT_EQ(u"Renamed", read->GetTitleFormula());
  EXPECT_EQ(u"Renamed", read->GetTitleValue().GetAsString());
  // The new link sits inside the block, before its END.
  auto* last = dynamic_cast<TxBaseRecord*>(record.Children->GetItem(record.Children->Count() - 1));
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(kChartEndId, last->Id);
}

}  // namespace
}  // namespace dzv::biff8test
