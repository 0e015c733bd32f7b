// The paired statistics and the distribution functions over one workbook,
// against what LibreOffice and gnumeric computed for it
// (tests/data/functions/make_paired_dist_oracle.py). Numbers agree within a
// relative 1e-9; where we answer otherwise than a tool, the reason is listed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace paired_dist_oracle_test {

using dzv::TCellValue;

void LoadData(TCalcTestWorkbook& book) {
  const double a[] = {1, 2, 3, 4, 5, 0, 7, 8, 0, 10}, b[] = {2.5, 4.1, 6.2, 8.8, 9.9, 12.5, 0, 16.4, 18.1, 21.0},
               d[] = {58, 35, 10, 11, 25, 23, 45.35, 47.17, 10.48, 23.65};
  const char* c = "xyxxyyxyxx";
  for (int i = 0; i < 10; ++i) {
    const std::string row = std::to_string(i + 1);
    book.SetCell("A" + row, i == 5 ? TCellValue::FromString(u"x")
                            : i == 8 ? TCellValue::FromBoolean(true)
                                     : TCellValue::FromNumber(a[i]));
    book.SetCell("B" + row, i == 6 ? TCellValue::FromString(u"y") : TCellValue::FromNumber(b[i]));
    book.SetCell("C" + row, TCellValue::FromString(plat::UString(1, char16_t(c[i]))));
    book.SetCell("D" + row, TCellValue::FromNumber(d[i]));
  }
  const double actual[2][3] = {{58, 35, 10}, {11, 25, 23}}, expected[2][3] = {{45.35, 47.17, 10.48}, {23.65, 12.83, 10.52}};
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 3; ++col) {
      book.SetCell(std::string(1, char('D' + col)) + std::to_string(r + 1), TCellValue::FromNumber(actual[r][col]));
      book.SetCell(std::string(1, char('D' + col)) + std::to_string(r + 4), TCellValue::FromNumber(expected[r][col]));
    }
}

// The formulas where we answer otherwise than one tool, and why.
const std::map<std::string, std::string>& Differences() {
  static const std::map<std::string, std::string> list = {
      // LibreOffice reads the Boolean cell A9 as the number 1; we and gnumeric
      // leave a Boolean cell out of the pairs.
      {"SUMPRODUCT(A1:A10,B1:B10)", "libreoffice"},
      {"SUMX2MY2(A1:A10,B1:B10)", "libreoffice"},
      {"SUMX2PY2(A1:A10,B1:B10)", "libreoffice"},
      {"SLOPE(B1:B10,A1:A10)", "libreoffice"},
      {"INTERCEPT(B1:B10,A1:A10)", "libreoffice"},
      {"RSQ(B1:B10,A1:A10)", "libreoffice"},
      {"PEARSON(A1:A10,B1:B10)", "libreoffice"},
      {"STEYX(B1:B10,A1:A10)", "libreoffice"},
      {"CORREL(A1:A10,B1:B10)", "libreoffice"},
      {"COVAR(A1:A10,B1:B10)", "libreoffice"},
      {"COVARIANCE.P(A1:A10,B1:B10)", "libreoffice"},
      // LibreOffice refuses a text among the pairs of SUMXMY2 and pairs by
      // shape; we pair by count and leave the text out, as gnumeric does.
      {"SUMXMY2(A1:A10,B1:B10)", "libreoffice"},
      {"SUMXMY2({1,2},{3;4})", "libreoffice"},
      // gnumeric gives a slope of 0 for x's without spread, #VALUE! for
      // CORREL of constant y's and for arrays that do not pair; we give
      // #DIV/0! and #N/A (LibreOffice's Err:502 for the latter).
      {"SLOPE({1,2,3},{1,1,1})", "gnumeric"},
      {"CORREL({1,2,3},{5,5,5})", "gnumeric"},
      {"CORREL({1,2},{1,2,3})", "both"},
      // LibreOffice counts the Boolean A9 in the mean and deviation of
      // ZTEST; we and gnumeric count numbers only.
      {"ZTEST(A1:A10,4)", "libreoffice"},
  };
  return list;
}

// LibreOffice's invalid-argument error is #NUM! in a saved workbook.
std::string Normal(const std::string& text) { return text == "Err:502" ? "#NUM!" : text; }

bool Agrees(const dzv::TFormulaValue& ours, const std::string& theirs) {
  if (ours.IsNumber()) {
    char* end = nullptr;
    const double x = std::strtod(theirs.c_str(), &end);
    if (end == theirs.c_str() || *end) return false;
    // A tool that prints fixed decimals gives fewer digits to small numbers.
    double printed = 0;
    const size_t point = theirs.find('.');
    if (point != std::string::npos && theirs.find_first_of("eE") == std::string::npos)
      printed = std::pow(10.0, -static_cast<double>(theirs.size() - point - 1));
    return std::fabs(ours.GetAsNumber() - x) <= std::max(1e-9 * std::fabs(x), printed);
  }
  return ResultText(ours, 15) == Normal(theirs);
}

TEST(PairedDistOracle, AgreesWithLibreOfficeAndGnumeric) {
  TCalcTestWorkbook book;
  LoadData(book);
  const auto rows = ReadFixtureCsv("../functions/paired_dist_oracle.csv");
  ASSERT_GT(rows.size(), 60u);
  for (const auto& row : rows) {
    const dzv::TFormulaValue ours = book.Eval(row[0]);
    const auto known = Differences().find(row[0]);
    const std::string differs = known == Differences().end() ? "" : known->second;
    const bool lo = Agrees(ours, row[1]), gn = Agrees(ours, row[2]);
    const bool loExpected = differs != "libreoffice" && differs != "both";
    const bool gnExpected = differs != "gnumeric" && differs != "both";
    EXPECT_EQ(lo, loExpected) << row[0] << ": ours " << ResultText(ours, 17) << ", LibreOffice " << row[1];
    EXPECT_EQ(gn, gnExpected) << row[0] << ": ours " << ResultText(ours, 17) << ", gnumeric " << row[2];
  }
}

}  // namespace paired_dist_oracle_test
}  // namespace
}  // namespace dzvtest
