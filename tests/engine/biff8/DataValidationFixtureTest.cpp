// Data validation rules of a whole workbook: the rules read from a
// LibreOffice .xls equal what openpyxl reads from LibreOffice's .xlsx of the
// same document; saved and loaded again they stay the same, and the saved
// stream holds as many DV records as its DVAL announces. Rows and columns
// inserted and deleted and blocks moved move, grow, cut and drop the rules
// and their formulas as LibreOffice does (make_rangeops_fixture.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/core/DzvConsts.h"

namespace dzv::biff8test {
namespace {
namespace data_validation_fixture_test {

using dzv::biff8test::Utf8;

std::string CellName(int32_t row, int32_t col) {
  std::string letters;
  for (int32_t c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// One line per rule in the form of validation_dump.py, lines sorted.
std::string Describe(const TSheet& sheet) {
  static const char* kTypes[] = {"any", "whole", "decimal", "list", "date", "time", "textLength", "custom"};
  static const char* kOperators[] = {"between",     "notBetween", "equal",              "notEqual",
                                     "greaterThan", "lessThan",   "greaterThanOrEqual", "lessThanOrEqual"};
  static const char* kStyles[] = {"stop", "warning", "information"};
  const TDataValidationContext context = sheet.DataValidationContext();
  std::vector<std::string> lines;
  for (int32_t i = 0; i < sheet.DataValidation.Count(); ++i) {
    const TDataValidation& rule = sheet.DataValidation.Items(i);
    const TDataValidationInfo info = rule.GetInfo(context, true);
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const TXlsCellRange& r : rule.Ranges().ToCellRanges(false))
      for (int32_t row = r.Top; row <= r.Bottom; ++row)
        for (int32_t col = r.Left; col <= r.Right; ++col) cells.insert({row, col});
    std::string names;
    for (const auto& [row, col] : cells) names += (names.empty() ? "" : " ") + CellName(row, col);
    const bool compared = info.ValidationType != 0 && info.ValidationType != 3 && info.ValidationType != 7;
    const std::string op = compared ? kOperators[info.Operator & 7] : "-";
    std::string formula1 = Utf8(info.Formula1Text);
    if (info.ExplicitList) std::replace(formula1.begin(), formula1.end(), '\0', ',');
    const std::string formula2 = op == "between" || op == "notBetween" ? Utf8(info.Formula2Text) : "";
    std::ostringstream line;
    line << names << '|' << kTypes[info.ValidationType & 7] << '|' << op << '|' << formula1 << '|' << formula2 << '|'
         << info.AllowBlank << '|' << info.ShowDropDown << '|' << info.ShowInputBox << '|' << Utf8(info.InputTitle)
         << '|' << Utf8(info.InputMessage) << '|' << info.ShowErrorBox << '|' << kStyles[std::clamp(info.ErrorStyle, 0, 2)]
         << '|' << Utf8(info.ErrorTitle) << '|' << Utf8(info.ErrorMessage);
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string OpenpyxlRules(const fs::path& xlsx) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("validation", "validation_dump.py")) + " " +
                              Quote(xlsx),
                          output));
  return output;
}

// (DVAL count, DV records) of each sheet substream, by the record walker.
std::vector<std::pair<int32_t, int32_t>> DValCounts(const fs::path& xls) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const TWalkerRecord& r : WalkerRecords(xls)) {
    if (r.Substream < 1) continue;
    if (static_cast<size_t>(r.Substream) > out.size()) out.resize(r.Substream);
    if (r.Id == 0x01B2 && r.Hex.size() >= 8 + 36)  // count: bytes 14..17 of the body
      out[r.Substream - 1].first = static_cast<int32_t>(std::stoul(r.Hex.substr(36, 2), nullptr, 16) |
                                                        (std::stoul(r.Hex.substr(38, 2), nullptr, 16) << 8));
    if (r.Id == 0x01BE) ++out[r.Substream - 1].second;
  }
  return out;
}

TEST(DataValidationFixture, LibreOfficeRulesEqualOpenpyxlsAndSurviveSaving) {
  const fs::path xls = DataPath("validation", "lo_validation.xls");
  const std::string expected = OpenpyxlRules(DataPath("validation", "lo_validation.xlsx"));
  ASSERT_NE("", expected);
  TXlsTestBook book(plat::ReadFileBytes(xls));
  EXPECT_EQ(expected, Describe(book.Book.Sheet(0)));

  TempFolder folder;
  const plat::TBytes saved = book.Save();
  const fs::path ours = folder.File("ours.xls");
  plat::TMemoryStream(saved).SaveToFile(ours);
  TXlsTestBook again(saved);
  EXPECT_EQ(expected, Describe(again.Book.Sheet(0)));
  EXPECT_EQ(saved, again.Save());

  const auto counts = DValCounts(ours);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(7, counts[0].second);
  for (const auto& [announced, found] : counts) EXPECT_EQ(announced, found);
}

// Rules set through the list reach the file, a rule over 433 areas as two DV
// records under one DVAL, and come back from it.
TEST(DataValidationFixture, RulesAddedToASheetAreSavedAndReadBack) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("validation", "lo_validation.xls")));
  TSheet& sheet = book.Book.Sheet(0);
  const TDataValidationContext context = sheet.DataValidationContext();
  TDataValidationInfo info;
  info.ValidationType = 1;
  info.Operator = 6;
  info.Formula1Text = u"=100";
  info.ShowErrorBox = true;
  info.ErrorMessage = u"At least 100";
  for (int32_t i = 0; i < 433; ++i)
    sheet.DataValidation.AddValidation(TXlsCellRange::Create(100 + 2 * i, 20, 100 + 2 * i, 20), info, context, false,
                                       false);
  EXPECT_EQ(8, sheet.DataValidation.Count());
  TempFolder folder;
  const plat::TBytes saved = book.Save();
  const fs::path ours = folder.File("ours.xls");
  plat::TMemoryStream(saved).SaveToFile(ours);
  const auto counts = DValCounts(ours);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(9, counts[0].first);
  EXPECT_EQ(9, counts[0].second);

  // The two DV records stay two rules of one definition.
  TXlsTestBook again(saved);
  TSheet& read = again.Book.Sheet(0);
  ASSERT_EQ(9, read.DataValidation.Count());
  EXPECT_TRUE(read.DataValidation.Items(7).SameDefinition(read.DataValidation.Items(8)));
  EXPECT_EQ(432, read.DataValidation.Items(7).Ranges().Count());
  EXPECT_EQ(1, read.DataValidation.Items(8).Ranges().Count());
  const std::string before = Describe(sheet);
  const std::string after = Describe(read);
  EXPECT_EQ(before.substr(0, before.find("\nU101")), after.substr(0, after.find("\nU101")));
  TDataValidationInfo found;
  TXlsCellRange range;
  ASSERT_TRUE(read.DataValidation.GetInfoAtCell(100 + 2 * 432, 20, read.DataValidationContext(), true, found, range));
  EXPECT_EQ(u"At least 100", found.ErrorMessage);
  EXPECT_EQ(u"100", found.Formula1Text);
}

// Cells, kind, operator and formulas of each line: the rest does not change
// with the cells (LibreOffice's own save drops some input flags).
std::string Placement(const std::string& rules) {
  std::istringstream in(rules);
  std::string out, line;
  while (std::getline(in, line)) {
    size_t end = 0;
    for (int i = 0; i < 5 && end != std::string::npos; ++i) end = line.find('|', end + (i ? 1 : 0));
    out += line.substr(0, end) + "\n";
  }
  return out;
}

TEST(DataValidationFixture, RulesFollowRowsColumnsAndMovesAsInLibreOffice) {
  SetFileFormatMode(1);
  const std::string expected = Placement(OpenpyxlRules(DataPath("validation", "lo_validation_edited.xlsx")));
  ASSERT_NE("", expected);
  TXlsTestBook book(plat::ReadFileBytes(DataPath("validation", "lo_validation.xls")));
  const auto rows = [](int32_t top, int32_t bottom) {
    return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn());
  };
  const auto cols = [](int32_t left, int32_t right) {
    return TXlsCellRange::Create(0, left, DzvConsts::MaxRow(), right);
  };
  // The steps of make_rangeops_fixture.py, on sheet 0.
  book.Book.InsertAndCopyRange(0, rows(2, 2), 2, 0, 2, 0, 2, 2);
  book.Book.DeleteRange(0, rows(6, 6), false, 2);
  book.Book.InsertAndCopyRange(0, cols(0, 0), 0, 0, 0, 1, 3, 2);
  book.Book.DeleteRange(0, cols(7, 7), false, 3);
  book.Book.MoveRange(0, TXlsCellRange::Create(0, 2, 1, 2), 20, 11);
  book.Book.MoveRange(0, TXlsCellRange::Create(0, 7, 5, 7), 0, 13);
  EXPECT_EQ(expected, Placement(Describe(book.Book.Sheet(0))));
  // What moved is written and read back where it went.
  TXlsTestBook again(book.Save());
  EXPECT_EQ(expected, Placement(Describe(again.Book.Sheet(0))));
  SetFileFormatMode(0);
}

}  // namespace data_validation_fixture_test
}  // namespace
}  // namespace dzv::biff8test
