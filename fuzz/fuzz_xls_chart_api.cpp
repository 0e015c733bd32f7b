// The chart objects of .xls files: the file opened by the workbook object,
// then on every sheet the chart of a chart sheet and of every drawing object
// asked for and read whole (fonts, groups, plot area, axes, walls, 3-D view,
// legend, every series with its values), a series added and the first one
// deleted, the legend removed, and the file saved. Only engine errors may end
// a step.
// fuzz-seeds: tests/data/charts

#include <cstdint>

#include "FuzzInput.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/charts/ExcelChart.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace {

void Exercise(dzv::IExcelChart& chart) {
  try {
    (void)chart.GetChartOptions();
    (void)chart.GetPlotArea();
    (void)chart.GetChartAxis();
    (void)chart.GetChart3DOptions();
    (void)chart.GetFloor();
    (void)chart.GetBackWall();
    (void)chart.GetChartLegend();
    (void)chart.GetObjectCount();
    const int32_t count = chart.GetSeriesCount();
    for (int32_t s = 1; s <= count && s <= 64; ++s) (void)chart.GetSeries(s, true, true, true);
    dzv::TChartSeriesRef added = dzv::TChartSeries::CreateIntf();
    added->SetValuesFormula(u"=A1:A3");
    (void)chart.AddSeries(*added);
    chart.DeleteSeries(1);
    chart.DeleteLegend();
  } catch (const plat::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    for (int32_t sheet = 1; sheet <= book.GetSheetCount() && sheet <= 16; ++sheet) {
      book.SetActiveSheet(sheet);
      if (book.IsActiveSheetChart() != 0)
        if (dzv::TExcelChartRef chart = book.GetChart(0, u"")) Exercise(*chart);
      for (int32_t object = 1; object <= book.GetObjectCount() && object <= 32; ++object) {
        try {
          if (dzv::TExcelChartRef chart = book.GetChart(object, u"")) Exercise(*chart);
        } catch (const plat::Exception&) {
        }
      }
    }
    plat::TMemoryStream out;
    book.SaveToStream(out, dzv::TFileFormats::Xls, u'\t', nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
