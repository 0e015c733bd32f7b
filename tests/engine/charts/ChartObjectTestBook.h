#pragma once
// What the tests of the chart objects share: a workbook opened from a file
// that hands out the charts of its sheets, and a command that must succeed.

#include <gtest/gtest.h>

#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ExcelChart.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test {

struct TChartObjectBook {
  TDzvSpreadsheet Book;
  explicit TChartObjectBook(const fs::path& file) {
    Book.OpenFile(plat::FromUtf8(file.string()));
    Book.AllowOverwritingFiles = true;
  }
  // Chart n (1-based) of the sheet's drawing.
  TExcelChartRef Chart(int32_t sheet, int32_t n) {
    Book.SetActiveSheet(sheet);
    TExcelChartRef chart = Book.GetChart(n, u"");
    EXPECT_NE(nullptr, chart) << "sheet " << sheet << " object " << n;
    return chart;
  }
  void Save(const fs::path& file, TFileFormats format) {
    Book.SaveToFile(plat::FromUtf8(file.string()), format, u'\t', nullptr);
  }
};

}  // namespace dzv::biff8test
