// Data validations of .xlsx packages: what openpyxl reads from a package it
// wrote (tests/data/xlsx/make_validations.py) and from our copy of it, and
// the model the validations are read into.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

std::vector<std::string> Dump(const fs::path& file, bool cut) {
  std::string output;
  EXPECT_EQ(0, RunCommand("/usr/bin/python3 " + Quote(DataPath("xlsx", "dump_xlsx_validations.py")) + " " +
                              Quote(file) + (cut ? " cut" : ""),
                          output))
      << output;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class XlsxValidations : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    MakePackages("make_validations.py");
  }
  static fs::path Source() { return folder_->File("validations.xlsx"); }
};

TEST_F(XlsxValidations, OpenpyxlReadsTheSameRulesFromOurCopy) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path copy = folder_->File("copy.xlsx");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const std::vector<std::string> theirs = Dump(Source(), true);
  ASSERT_EQ(9u, theirs.size());
  // Texts longer than a file may hold (the 300-character prompt) are cut.
  EXPECT_EQ(theirs, Dump(copy, false));
}

TEST_F(XlsxValidations, RulesReadIntoTheSheetsList) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const TSheet& sheet = book.Model().Sheet(0);
  const TDataValidationContext context = sheet.DataValidationContext(0);
  const TDataValidationList& list = sheet.DataValidation;
  ASSERT_EQ(9, list.Count());
  TDataValidationInfo info;
  TXlsCellRange range;

  // showDropDown="1" in the file hides the in-cell list; the quoted list
  // holds two items. The texts the list hands out have no "=".
  ASSERT_TRUE(list.GetInfoAtCell(2, 1, context, true, info, range));
  EXPECT_EQ(3, info.ValidationType);
  EXPECT_TRUE(info.ExplicitList);
  EXPECT_FALSE(info.ShowDropDown);
  EXPECT_TRUE(info.AllowBlank);
  EXPECT_EQ(300u, info.InputMessage.size());
  EXPECT_EQ(plat::UString(u"\"Yes") + plat::UString(1, u'\0') + u"No\"", info.Formula1Text);

  ASSERT_TRUE(list.GetInfoAtCell(5, 2, context, true, info, range));
  EXPECT_EQ(1, info.ValidationType);
  EXPECT_EQ(0, info.Operator);
  EXPECT_EQ(1, info.ErrorStyle);
  EXPECT_TRUE(info.ShowDropDown);
  EXPECT_EQ(u"1", info.Formula1Text);
  EXPECT_EQ(u"10", info.Formula2Text);

  ASSERT_TRUE(list.GetInfoAtCell(7, 3, context, true, info, range));
  EXPECT_EQ(4, info.Operator);
  EXPECT_EQ(1, info.ImeMode);

  // Ranges F5 and E10: the formula counts from E10, whose column is smaller.
  ASSERT_TRUE(list.GetInfoAtCell(4, 5, context, false, info, range));
  EXPECT_EQ(7, info.ValidationType);
  ASSERT_TRUE(list.GetInfoAtCell(4, 5, context, true, info, range));
  EXPECT_EQ(u"ISNUMBER(E10)", info.Formula1Text);

  ASSERT_TRUE(list.GetInfoAtCell(0, 9, context, true, info, range));
  EXPECT_EQ(5, info.ValidationType);
  EXPECT_EQ(1, info.Operator);

  ASSERT_TRUE(list.GetInfoAtCell(3, 10, context, true, info, range));
  EXPECT_FALSE(info.ExplicitList);
  EXPECT_FALSE(info.ShowErrorBox);
  EXPECT_EQ(u"Lists!$A$1:$A$3", info.Formula1Text);

  EXPECT_FALSE(list.GetInfoAtCell(0, 0, context, true, info, range));
}

TEST_F(XlsxValidations, AnXlsCopyKeepsTheRules) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path copy = folder_->File("copy.xls");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(copy.string()));
  const TSheet& sheet = again.Model().Sheet(0);
  ASSERT_EQ(9, sheet.DataValidation.Count());
  TDataValidationInfo info;
  TXlsCellRange range;
  ASSERT_TRUE(sheet.DataValidation.GetInfoAtCell(9, 4, sheet.DataValidationContext(0), true, info, range));
  EXPECT_EQ(u"ISNUMBER(E10)", info.Formula1Text);
}

}  // namespace
}  // namespace dzv
