// Data validations through the workbook object: checked writing, the first
// validation of a cell, validations taking cells from each other, the lists
// of rejected cells, and the DV records of a saved .xls as a record reader
// of our own over olefile reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"

namespace dzv {
namespace {
namespace validation_api_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPython;
using testing::TempDir;

// Tests data validation through the workbook object, with 1-based rows and columns.
// SetCellValueChecked returns -1 for an accepted value, or else the 1-based index of the
// validation that rejects it. With the keep flag off the cell keeps its old value, with it on only
// accepted values stay, and an exception during the check leaves the old value. Further tests
// cover which of two overlapping validations a cell reports, a new range cutting older ones, and
// invalid-cell lists limited across sheets. A Python reader decodes the DV records of a saved
// .xls. Range parses A1-style text.
TXlsCellRange Range(const char16_t* text) { return TXlsCellRange::CreateFromText(text); }

// Whole numbers from low to high.
TDataValidationInfo WholeBetween(const char16_t* low, const char16_t* high) {
  TDataValidationInfo info;
  // Type 1 with operator 0 is what the saved record shows as "type 1 op 0".
  info.ValidationType = 1;
  info.Operator = 0;
  info.Formula1Text = low;
  info.Formula2Text = high;
  info.ShowErrorBox = true;
  return info;
}

// The xf out-parameter is required by GetCellValue but not used here.
double NumberAt(TDzvSpreadsheet& book, int32_t row, int32_t col) {
  int32_t xf = -1;
  return book.GetCellValue(row, col, xf).Number;
}

// Each entry is the sheet name, "!", and a bare A1 reference rebuilt from row and column, followed
// by a space, so expected strings end in a space.
std::string CellsText(const std::vector<TCellAddress>& cells) {
  std::string text;
  for (const TCellAddress& cell : cells)
    text += plat::ToUtf8(cell.Sheet) + "!" + plat::ToUtf8(TCellAddress::Create(cell.Row, cell.Col).GetCellRef()) + " ";
  return text;
}

TEST(ValidationApi, CheckedWritingIsATestOrKeepsOnlyAcceptedValues) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // A1 starts at 3, so each rejected or trial write can be seen to leave it alone.
  book.SetCellNumber(1, 1, 3, -1);
  // C1's validation is added first, so A1's is index 2, which is the number every rejected A1
  // value returns.
  book.AddDataValidation(Range(u"C1"), WholeBetween(u"100", u"200"));
  book.AddDataValidation(Range(u"A1"), WholeBetween(u"1", u"10"));
  ASSERT_EQ(book.GetDataValidationCount(), 2);

  // keep-if-valid off: a pure test.
  EXPECT_EQ(book.SetCellValueChecked(1, 1, false, TCellValue::FromNumber(5)), -1);
  EXPECT_EQ(NumberAt(book, 1, 1), 3);
  EXPECT_EQ(book.SetCellValueChecked(1, 1, false, TCellValue::FromNumber(50)), 2);
  EXPECT_EQ(NumberAt(book, 1, 1), 3);
  // keep-if-valid on: only accepted values stay.
  EXPECT_EQ(book.SetCellValueChecked(1, 1, true, TCellValue::FromNumber(5)), -1);
  EXPECT_EQ(NumberAt(book, 1, 1), 5);
  EXPECT_EQ(book.SetCellValueChecked(1, 1, true, TCellValue::FromNumber(50)), 2);
  EXPECT_EQ(NumberAt(book, 1, 1), 5);
  EXPECT_EQ(book.SetCellValueChecked(1, 1, true, TCellValue::FromNumber(7.5)), 2);  // not whole
  // An empty cell stays without a cell record.
  book.AddDataValidation(Range(u"A2"), WholeBetween(u"1", u"10"));
  // Whatever the value, the result is never 0: it is -1 or a 1-based index (3 for 50 here).
  for (const double tried : {5.0, 50.0}) {
    EXPECT_NE(book.SetCellValueChecked(2, 1, false, TCellValue::FromNumber(tried)), 0);
    int32_t xf = 0;
    EXPECT_TRUE(book.GetCellValue(2, 1, xf).IsEmpty());
    EXPECT_EQ(xf, -1) << tried;
  }
  // A cell without validation takes anything.
  EXPECT_EQ(book.SetCellValueChecked(2, 2, true, TCellValue::FromString(u"free")), -1);
  // Coordinates are 1-based: row 0 raises core error 3 and column 0 raises core error 4.
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellValueChecked(0, 1, true, TCellValue::FromNumber(1)); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellValueChecked(1, 0, true, TCellValue::FromNumber(1)); }), 4);
}

TEST(ValidationApi, ListsComeFromCellsOrFromTheirOwnText) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellString(1, 5, u"Apple", -1);
  book.SetCellString(2, 5, u"Pear", -1);
  book.SetCellString(3, 5, u"Plum", -1);
  TDataValidationInfo fromCells;
  fromCells.ValidationType = 3;
  // The list for A1:A5 comes from E1:E3 (column 5), filled above with Apple, Pear and Plum.
  fromCells.Formula1Text = u"$E$1:$E$3";
  book.AddDataValidation(Range(u"A1:A5"), fromCells);
  TDataValidationInfo explicitList;
  explicitList.ValidationType = 3;
  explicitList.ExplicitList = true;
  // One quoted string with a NUL character between items makes the explicit list Red, Blue.
  explicitList.Formula1Text = plat::UString(u"\"Red") + u'\0' + u"Blue\"";
  book.AddDataValidation(Range(u"B1"), explicitList);
  EXPECT_EQ(book.SetCellValueChecked(4, 1, true, TCellValue::FromString(u"Pear")), -1);
  // A4 takes Pear from the cell list; Kiwi is rejected by validation 1.
  EXPECT_EQ(book.SetCellValueChecked(4, 1, true, TCellValue::FromString(u"Kiwi")), 1);
  EXPECT_EQ(book.SetCellValueChecked(1, 2, true, TCellValue::FromString(u"Blue")), -1);
  EXPECT_EQ(book.SetCellValueChecked(1, 2, true, TCellValue::FromString(u"Green")), 2);
  std::vector<TCellAddress> cells;
  // A4 holds Pear and B1 holds Blue, so only the empty cells A1, A2, A3 and A5 are listed.
  book.GetInvalidCellsOfSheet(1, 0, cells);
  EXPECT_EQ(CellsText(cells), "Sheet1!A1 Sheet1!A2 Sheet1!A3 Sheet1!A5 ");  // blanks are not allowed
  // The workbook's reference style does not change how the rules read.
  book.FormulaReferenceStyle = 1;
  EXPECT_EQ(book.SetCellValueChecked(5, 1, false, TCellValue::FromString(u"Plum")), -1);
  EXPECT_EQ(book.SetCellValueChecked(5, 1, false, TCellValue::FromString(u"Fig")), 1);
}

// A workbook whose calculation fails: the check raises.
class TFailingCheckBook : public TDzvSpreadsheet {
 public:
  // Every calculated read raises core error 0, so SetCellValueChecked fails in the middle of its
  // check.
  void GetCellCalcValue(int32_t, int32_t, int32_t, TCellValue&) override { DzvRaiseCoreError(0, {}); }
};

TEST(ValidationApi, AFailingCheckPutsTheOldValueBack) {
  TFailingCheckBook book;
  book.NewFile(1);
  book.SetCellNumber(1, 1, 3, -1);
  book.AddDataValidation(Range(u"A1"), WholeBetween(u"1", u"10"));
  for (const bool keep : {true, false}) {
    EXPECT_THROW(book.SetCellValueChecked(1, 1, keep, TCellValue::FromNumber(5)), EDudoZovCoreException);
    // With the keep flag on or off, the exception leaves SetCellValueChecked and A1 still holds 3.
    EXPECT_EQ(NumberAt(book, 1, 1), 3);
  }
}

TEST(ValidationApi, TheFirstValidationOfACellIsReported) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.AddDataValidation(Range(u"A1:A5"), WholeBetween(u"1", u"10"));
  // A second validation over the same cells, as a file may bring it.
  TSheet& sheet = book.Model().Sheet(0);
  auto second = TDataValidation::CreateFromInfo(WholeBetween(u"20", u"30"), sheet.DataValidationContext(0), false);
  second->AddRange(Range(u"A3:A4").Dec());
  // A3:A4 is now covered by two validations, and the second would accept 25.
  sheet.DataValidation.Add(std::move(second));

  TDataValidationInfo info;
  TXlsCellRange range;
  book.GetDataValidation(3, 1, info, range);
  EXPECT_EQ(info.Formula1Text, u"1");
  EXPECT_EQ(info.Formula2Text, u"10");
  EXPECT_EQ(range, Range(u"A1:A5"));
  // The first validation decides the check, so 25 is rejected with index 1, and the reported range
  // is all of A1:A5.
  EXPECT_EQ(book.SetCellValueChecked(3, 1, false, TCellValue::FromNumber(25)), 1);

  // Row 7 lies outside every validation: info equals Empty and the range is null.
  book.GetDataValidation(7, 1, info, range);
  EXPECT_EQ(info, TDataValidationInfo::Empty());
  EXPECT_TRUE(range.IsNull());
}

TEST(ValidationApi, AddingOverPartOfAnotherTakesThatPartAway) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.AddDataValidation(Range(u"A1:A5"), WholeBetween(u"1", u"10"));
  book.AddDataValidation(Range(u"A2:A3"), WholeBetween(u"20", u"30"));
  std::vector<TXlsCellRange> ranges;
  book.GetDataValidationRanges(1, ranges);
  ASSERT_EQ(ranges.size(), 2u);
  // Sorting by top row keeps the check independent of the order in which the ranges come back.
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.Top < b.Top; });
  // A2:A3 was cut out of A1:A5, leaving A1 and A4:A5 to the first validation.
  EXPECT_EQ(ranges[0], Range(u"A1"));
  EXPECT_EQ(ranges[1], Range(u"A4:A5"));
  book.GetDataValidationRanges(2, ranges);
  EXPECT_EQ(ranges, (std::vector<TXlsCellRange>{Range(u"A2:A3")}));

  // The same definition again joins the validation that has it.
  book.AddDataValidation(Range(u"C1"), WholeBetween(u"1", u"10"));
  // C1 is appended to the first validation's ranges, and the count stays 2.
  EXPECT_EQ(book.GetDataValidationCount(), 2);
  book.GetDataValidationRanges(1, ranges);
  EXPECT_EQ(ranges.back(), Range(u"C1"));

  // Clearing a block cuts the ranges; a validation left without any goes.
  book.ClearDataValidationRange(Range(u"A2:A3"));
  // The count drops from 2 to 1 because A2:A3 was all the second validation held.
  EXPECT_EQ(book.GetDataValidationCount(), 1);

  // A formula that does not parse changes nothing.
  TDataValidationInfo broken = WholeBetween(u"=1+", u"2");
  EXPECT_THROW(book.AddDataValidation(Range(u"A1"), broken), plat::Exception);
  TDataValidationInfo info;
  TXlsCellRange range;
  book.GetDataValidation(1, 1, info, range);
  // The failed add leaves A1 under its old rule, whose upper bound is 10.
  EXPECT_EQ(info.Formula2Text, u"10");

  book.ClearDataValidations();
  EXPECT_EQ(book.GetDataValidationCount(), 0);
  // With no validations left, index 1 raises core error 6.
  EXPECT_EQ(CoreErrorOf([&] { book.GetDataValidationInfo(1, info); }), 6);
  book.AddDataValidation(Range(u"B2"), WholeBetween(u"1", u"2"));
  EXPECT_EQ(MessageOf([&] { book.GetDataValidationRanges(2, ranges); }),
            u"Invalid value for parameter \"DataValidationIndex\": 2 is not on the range 1 - 1");
  // The null range is reported as core error 28 rather than as the parse failure of the broken
  // formula.
  EXPECT_EQ(CoreErrorOf([&] { book.AddDataValidation(TXlsCellRange::Null(), broken); }), 28);
}

TEST(ValidationApi, InvalidCellListsStopAtTheMaximumAcrossSheets) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  book.SetCellNumber(1, 1, 5, -1);
  book.SetCellNumber(2, 1, 50, -1);
  book.SetCellNumber(3, 1, 60, -1);
  book.AddDataValidation(Range(u"A1:A3"), WholeBetween(u"1", u"10"));
  book.SetActiveSheet(2);
  book.SetCellNumber(1, 2, 0, -1);
  book.SetCellNumber(2, 2, 20, -1);
  book.SetCellNumber(3, 2, 2, -1);
  TDataValidationInfo relative = WholeBetween(u"1", u"C1");  // the bound beside each cell
  book.AddDataValidation(Range(u"B1:B3"), relative);
  // C1 = 9, C2 = 30, C3 = 1 as bounds: B1 (0) is below 1, B2 (20) passes, B3 (2) is above 1.
  book.SetCellNumber(1, 3, 9, -1);
  book.SetCellNumber(2, 3, 30, -1);
  book.SetCellNumber(3, 3, 1, -1);
  book.SetActiveSheet(1);

  // The stale entry shows that the call replaces the list instead of appending to it.
  std::vector<TCellAddress> cells{TCellAddress::Create(9, 9)};
  // A limit of 0 returns all four invalid cells in sheet order; 1 and 3 stop after that many, even
  // across sheets.
  book.GetInvalidCellsOfWorkbook(0, cells);
  EXPECT_EQ(CellsText(cells), "Sheet1!A2 Sheet1!A3 Sheet2!B1 Sheet2!B3 ");
  book.GetInvalidCellsOfWorkbook(1, cells);
  EXPECT_EQ(CellsText(cells), "Sheet1!A2 ");
  book.GetInvalidCellsOfWorkbook(3, cells);
  EXPECT_EQ(CellsText(cells), "Sheet1!A2 Sheet1!A3 Sheet2!B1 ");
  book.GetInvalidCellsOfSheet(2, -1, cells);
  EXPECT_EQ(CellsText(cells), "Sheet2!B1 Sheet2!B3 ");
  book.GetInvalidCellsOfValidation(1, 0, cells);
  EXPECT_EQ(CellsText(cells), "Sheet1!A2 Sheet1!A3 ");
  // Asking for sheet 3 of a two-sheet workbook raises message 34.
  EXPECT_EQ(testing::XlsMessageOf([&] { book.GetInvalidCellsOfSheet(3, 0, cells); }), 34);
}

TEST(ValidationApi, ARecordReaderFindsTheDVRecordsOfTheSavedFile) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.AddDataValidation(Range(u"A1:A3"), WholeBetween(u"1", u"10"));
  TDataValidationInfo greater;
  greater.ValidationType = 2;  // decimal
  greater.Operator = 4;        // greater than
  greater.Formula1Text = u"2.5";
  greater.ErrorTitle = u"Too small";
  book.AddDataValidation(Range(u"C2:D4"), greater);
  book.AllowOverwritingFiles = true;
  TempDir dir;
  const auto xls = dir / "rules.xls";
  // The file is saved as .xls so that the DV records can be read from its Workbook stream.
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  // BIFF8 by hand: DV is 0x01BE; flags (type in bits 0-3, operator in bits
  // 20-23), four strings, two formulas (size, reserved, tokens), the ranges.
  const auto result = RunPython(dir, R"(
import struct, sys, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
def text(b, p):
    n, flags = struct.unpack_from('<HB', b, p); p += 3
    if flags & 1:
        return b[p:p + 2 * n].decode('utf-16-le'), p + 2 * n
    return b[p:p + n].decode('latin-1'), p + n
def tokens(t):
    if t[:1] == b'\x1e': return 'int %d' % struct.unpack_from('<H', t, 1)
    if t[:1] == b'\x1f': return 'num %g' % struct.unpack_from('<d', t, 1)
    return t.hex()
pos = 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, pos)
    body = data[pos + 4:pos + 4 + size]; pos += 4 + size
    if rid != 0x01BE: continue
    flags, = struct.unpack_from('<I', body, 0); p = 4
    strings = []
    for _ in range(4):
        s, p = text(body, p); strings.append(s.strip('\x00'))
    formulas = []
    for _ in range(2):
        n, = struct.unpack_from('<H', body, p); p += 4
        formulas.append(tokens(body[p:p + n]) if n else '-'); p += n
    count, = struct.unpack_from('<H', body, p); p += 2
    ranges = [struct.unpack_from('<HHHH', body, p + 8 * i) for i in range(count)]
    print('type', flags & 15, 'op', (flags >> 20) & 15, formulas, strings[1], ranges)
)", testing::Quote(xls));
  // Each record prints type, operator, both formulas (a missing second formula is "-") and the
  // error title, empty for the first rule. Ranges come zero-based as first row, last row, first
  // column, last column: A1:A3 is (0, 2, 0, 0) and C2:D4 is (1, 3, 2, 3).
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "type 1 op 0 ['int 1', 'int 10']  [(0, 2, 0, 0)]\n"
            "type 2 op 4 ['num 2.5', '-'] Too small [(1, 3, 2, 3)]\n");
}

}  // namespace validation_api_test
}  // namespace
}  // namespace dzv
