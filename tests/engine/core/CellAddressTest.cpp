/*
 * Tests cell addresses, ranges and the helpers around them: parsing and printing A1 and R1C1
 * references, sheet-name quoting, range texts resolved through an ISheetLookup, cell-range
 * arithmetic, and small numeric routines. FakeWorkbook answers sheet and linked-file lookups from
 * a fixed map. Row and column limits come from the mode set by SetFileFormatMode, which persists
 * between calls. So XlsLimits switches to mode 1 and ends by restoring mode 0, the mode the other
 * tests expect.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

// Rows and columns are 1-based, so AB is column 28, and XFD1048576 is the last cell accepted. A
// fourth letter, row 0, surrounding spaces, digits before letters or a missing row all fail.
// ASSERT stops at the first wrong verdict, so row and column are only checked for texts that
// parse.
TEST(CellAddress, A1Texts) {
  const struct {
    const char16_t* text;
    bool ok;
    int32_t row, col;
  } cases[] = {
      {u"a1", true, 1, 1},          {u"$A$1", true, 1, 1},     {u"XFD1048576", true, 1048576, 16384},
      {u"AB3", true, 3, 28},        {u"XFE1", false, 0, 0},    {u"A0", false, 0, 0},
      {u"A1048577", false, 0, 0},   {u"ABCD1", false, 0, 0},   {u" A1", false, 0, 0},
      {u"A1 ", false, 0, 0},        {u"1A", false, 0, 0},      {u"A", false, 0, 0},
      {u"A$", false, 0, 0},         {u"", false, 0, 0},
  };
  for (const auto& c : cases) {
    TCellAddress a;
    ASSERT_EQ(a.TryParseA1(c.text), c.ok) << plat::ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(a.Row, c.row);
      EXPECT_EQ(a.Col, c.col);
    }
  }
  const TCellAddress abs = TCellAddress::CreateFromText(u"$B$7");
  EXPECT_TRUE(abs.RowAbsolute && abs.ColAbsolute);
  // CreateFromText throws instead of returning false, with error 26 and the text quoted in the
  // message.
  try {
    TCellAddress::CreateFromText(u"ZZZZ1");
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 26);
    EXPECT_EQ(e.Message(), u"Invalid Cell: \"ZZZZ1\"");
  }
}

TEST(CellAddress, SheetNames) {
  TCellAddress a;
  // A parsed sheet name is stored in upper case, and inside quotes a doubled quote stands for one.
  ASSERT_TRUE(a.TryParseA1(u"Sheet1!b2"));
  EXPECT_EQ(a.Sheet, u"SHEET1");
  EXPECT_EQ(a.Row, 2);
  EXPECT_EQ(a.Col, 2);
  ASSERT_TRUE(a.TryParseA1(u"'My ''x'' sheet'!A1"));
  EXPECT_EQ(a.Sheet, u"MY 'X' SHEET");
  const TCellAddress out = TCellAddress::CreateSheet(u"My Sheet", 3, 28, true, true);
  // CreateSheet keeps the name's case and quotes it because it holds a space; the absolute flags
  // add the $ signs. Create takes row, then column.
  EXPECT_EQ(out.GetCellRef(), u"'My Sheet'!$AB$3");
  EXPECT_EQ(TCellAddress::Create(10, 1).GetCellRef(), u"A10");
}

TEST(CellAddress, R1C1Texts) {
  TCellAddress a;
  // The last two arguments are the base row and column, so R[-2] from row 10 gives 8.
  ASSERT_TRUE(a.TryParse(u"R[-2]C", TReferenceStyle::R1C1, 10, 5));
  EXPECT_EQ(a.Row, 8);
  EXPECT_EQ(a.Col, 5);
  EXPECT_FALSE(a.RowAbsolute);
  ASSERT_TRUE(a.TryParse(u"R[-12]C", TReferenceStyle::R1C1, 10, 5));
  // 10 - 12 = -2, and adding the sheet's 1048576 rows gives 1048574.
  EXPECT_EQ(a.Row, 1048574);  // wraps round the sheet
  ASSERT_TRUE(a.TryParse(u"r3c4", TReferenceStyle::R1C1, 10, 5));
  EXPECT_TRUE(a.RowAbsolute && a.ColAbsolute);
  EXPECT_EQ(a.Row, 3);
  EXPECT_EQ(a.Col, 4);
  ASSERT_TRUE(a.TryParse(u"RC[16384]", TReferenceStyle::R1C1, 1, 1));
  EXPECT_EQ(a.Col, 1);  // 1 + 16384 wraps to 1
  EXPECT_FALSE(a.TryParse(u"R1C1x", TReferenceStyle::R1C1, 1, 1));
  EXPECT_FALSE(a.TryParse(u"X1", TReferenceStyle::R1C1, 1, 1));

  const TCellAddress rel = TCellAddress::Create(5, 3);
  // For printing the base is 0-based: the offset is the address minus (base + 1). So base (-1, -1)
  // gives R[5]C[3], base (4, 2) gives RC, and base (6, 2) gives row 5 - 7 = -2.
  EXPECT_EQ(rel.GetR1C1CellRef(-1, -1), u"R[5]C[3]");
  EXPECT_EQ(rel.GetR1C1CellRef(4, 2), u"RC");
  EXPECT_EQ(rel.GetR1C1CellRef(6, 2), u"R[-2]C");
  // An absolute row prints as its number, while the relative column still prints as an offset: 3 -
  // 1 = 2.
  EXPECT_EQ(TCellAddress::CreateAbs(5, 3, true, false).GetR1C1CellRef(0, 0), u"R5C[2]");
  // A part that runs to the formula length limit raises error 10.
  plat::UString longText = u"R[" + plat::UString(9000, u'0') + u"]C";
  try {
    // TryParse throws here instead of returning false.
    a.TryParse(longText, TReferenceStyle::R1C1, 1, 1);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 10);
  }
}

TEST(CellAddress, RowAndColumnChecks) {
  TCellAddress a = TCellAddress::Create(1, 1);
  // 1048576 is the last row SetRow accepts; one more throws.
  a.SetRow(1048576);
  EXPECT_THROW(a.SetRow(1048577), EDudoZovCoreException);
  try {
    a.SetCol(16385);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 4);
    EXPECT_EQ(e.Message(), u"Invalid column index: \"16385\"");
  }
  EXPECT_TRUE(TCellAddress().IsNull());
  EXPECT_TRUE(TCellAddress::Create(0, 0).IsNotNull());
  EXPECT_EQ(TCellAddress(), TCellAddress::Create(0, 0));  // the marker is no part of equality
  EXPECT_EQ(TCellAddress::Create(2, 3).GetHashCode(), TCellAddress::Create(2, 3).GetHashCode());
  // Equality compares sheet names by case, so a and A differ.
  EXPECT_NE(TCellAddress::CreateSheet(u"a", 2, 3, false, false), TCellAddress::CreateSheet(u"A", 2, 3, false, false));
}

TEST(CellAddress, ColumnLettersAgreeWithOpenpyxl) {
  // One Python run prints all 16384 column letters separated by spaces, and the loop reads them
  // back in order.
  const std::string out = dzvtest::RunTool(
      DVX_TEST_PYTHON " -c \"from openpyxl.utils import get_column_letter\n"
      "print(' '.join(get_column_letter(i) for i in range(1, 16385)))\"");
  std::istringstream in(out);
  for (int32_t col = 1; col <= 16384; ++col) {
    std::string expected;
    in >> expected;
    const plat::UString letters = ColToLetters(col);
    ASSERT_EQ(plat::ToUtf8(letters), expected) << col;
    int32_t back = 0;
    // ColumnLettersToIndex returns how many characters it consumed from the start index and writes
    // the column number to back. So every letter string must be read whole and round-trip to its
    // column.
    ASSERT_EQ(ColumnLettersToIndex(letters, 0, false, back), static_cast<int32_t>(letters.size()));
    ASSERT_EQ(back, col);
  }
}

TEST(CellAddress, SheetNameQuoting) {
  // A name is quoted when it starts with a digit, holds a space, quote or non-ASCII letter, or
  // reads as TRUE or as a cell reference in either style (A1, R1C1, R, R2D2). It is also quoted
  // for brackets other than a leading [Book] part followed by a plain name. A quote inside is
  // doubled, and dots alone need no quotes.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Sheet1", u"Sheet1"},         {u"1Sheet", u"'1Sheet'"},           {u"My Sheet", u"'My Sheet'"},
      {u"Caf\u00E9", u"'Caf\u00E9'"}, {u"A1", u"'A1'"},                   {u"R1C1", u"'R1C1'"},
      {u"TRUE", u"'TRUE'"},           {u"[Book1]1x", u"'[Book1]1x'"},     {u"[Book1]Sheet1", u"[Book1]Sheet1"},
      {u"It's", u"'It''s'"},          {u"R", u"'R'"},                     {u"R2D2", u"'R2D2'"},
      {u"Data.2019", u"Data.2019"},   {u"x[1]", u"'x[1]'"},
  };
  for (auto [name, quoted] : cases) EXPECT_EQ(QuoteSheetName(name), quoted) << plat::ToUtf8(name);
  // Reserved texts include booleans in any case and cell references.
  EXPECT_TRUE(IsReservedNameText(u"false"));
  EXPECT_TRUE(IsReservedNameText(u"C5"));
  EXPECT_FALSE(IsReservedNameText(u"Total"));
}

class FakeWorkbook : public ISheetLookup {
 public:
  std::map<plat::UString, int32_t> sheets{{u"Sheet1", 1}, {u"Sheet2", 2}, {u"Sheet3", 3}, {u"My Sheet", 4}};
  FakeWorkbook* linked = nullptr;
  // Unknown names get 0, and only Other.xlsx resolves to a linked book.
  int32_t GetSheetIndex(const plat::UString& name, bool) override {
    auto it = sheets.find(name);
    return it == sheets.end() ? 0 : it->second;
  }
  ISheetLookup* GetLinkedFile(const plat::UString& name) override { return name == u"Other.xlsx" ? linked : nullptr; }
  plat::UString GetSheetName(int32_t) override { return u""; }
  int32_t GetSheetCount() override { return static_cast<int32_t>(sheets.size()); }
};

TEST(CellRange, RangeTexts) {
  FakeWorkbook book, other;
  other.sheets = {{u"Data", 7}};
  book.linked = &other;
  TRangeTextResult r;
  // The third argument is the sheet used when the text names none. Whole columns B:D span every
  // row, and reversed rows 3:1 and columns $d:b come back in order.
  ASSERT_TRUE(TryParseRangeText(&book, u"B:D", 5, r));
  EXPECT_EQ(std::vector<int32_t>({r.Sheet1, r.Row1, r.Col1, r.Row2, r.Col2}), std::vector<int32_t>({5, 1, 2, 1048576, 4}));
  ASSERT_TRUE(TryParseRangeText(&book, u"3:1", 5, r));
  EXPECT_EQ(std::vector<int32_t>({r.Row1, r.Col1, r.Row2, r.Col2}), std::vector<int32_t>({1, 1, 3, 16384}));
  ASSERT_TRUE(TryParseRangeText(&book, u"$d:b", 5, r));
  EXPECT_EQ(r.Col1, 2);
  ASSERT_TRUE(TryParseRangeText(&book, u"Sheet1:Sheet3!A1:B2", 5, r));
  EXPECT_EQ(std::vector<int32_t>({r.Sheet1, r.Sheet2, r.Row1, r.Col1, r.Row2, r.Col2}),
            std::vector<int32_t>({1, 3, 1, 1, 2, 2}));
  // An unknown sheet, three sheet names, a missing linked file, nothing after '!', a null lookup
  // with a sheet name and three cell parts all fail.
  EXPECT_FALSE(TryParseRangeText(&book, u"Sheet1:Sheet9!A1:B2", 5, r));
  EXPECT_FALSE(TryParseRangeText(&book, u"Sheet1:Sheet2:Sheet3!A1", 5, r));
  ASSERT_TRUE(TryParseRangeText(&book, u"'My Sheet'!C3", 5, r));
  EXPECT_EQ(r.Sheet1, 4);
  // A workbook prefix switches the lookup to the linked book, and Workbook points at that book.
  ASSERT_TRUE(TryParseRangeText(&book, u"[Other.xlsx]Data!A1", 5, r));
  EXPECT_EQ(r.Workbook, &other);
  EXPECT_EQ(r.Sheet1, 7);
  EXPECT_FALSE(TryParseRangeText(&book, u"[Missing.xlsx]Data!A1", 5, r));
  EXPECT_FALSE(TryParseRangeText(&book, u"Sheet1!", 5, r));
  EXPECT_FALSE(TryParseRangeText(nullptr, u"Sheet1!A1", 5, r));
  EXPECT_FALSE(TryParseRangeText(&book, u"A1:B2:C3", 5, r));
  // R1C1: whole rows when both parts lack a column.
  ASSERT_TRUE(TryParseRangeTextEx(&book, u"R2:R4", -1, r, TReferenceStyle::R1C1, 1, 1));
  EXPECT_EQ(std::vector<int32_t>({r.Row1, r.Col1, r.Row2, r.Col2}), std::vector<int32_t>({2, 1, 4, 16384}));
  // ParseRangeText throws where the Try form would return false.
  EXPECT_THROW(ParseRangeText(&book, u"nonsense", -1), EDudoZovCoreException);
}

// In R1C1 a whole row joined to a whole column, or either joined to a cell,
// leaves a side unnamed and is refused, as in A1; what is accepted lies on the
// sheet.
TEST(CellRange, R1C1RangesStayOnTheSheet) {
  TRangeTextResult r;
  // Without a sheet name no lookup is needed, so nullptr is accepted. With base cell (2, 2),
  // R[-3]C[-3] falls before the first row and column, and the checks show it still lands between 1
  // and the limit plus one.
  for (const char16_t* text : {u"C:r", u"R1:C1", u"C2:R3", u"R:C", u"R2C3:R4", u"C5:R1C1", u"R[1]:C[-1]"})
    EXPECT_FALSE(TryParseRangeTextEx(nullptr, text, -1, r, TReferenceStyle::R1C1, 1, 1)) << plat::ToUtf8(text);
  for (const char16_t* text : {u"C:C3", u"R1:R[2]", u"R1C1:R2C2", u"C", u"R5", u"R[-3]C[-3]:RC"}) {
    ASSERT_TRUE(TryParseRangeTextEx(nullptr, text, -1, r, TReferenceStyle::R1C1, 2, 2)) << plat::ToUtf8(text);
    for (int32_t row : {r.Row1, r.Row2}) EXPECT_TRUE(row >= 1 && row <= DzvConsts::MaxRow() + 1) << plat::ToUtf8(text);
    for (int32_t col : {r.Col1, r.Col2})
      EXPECT_TRUE(col >= 1 && col <= DzvConsts::MaxColumn() + 1) << plat::ToUtf8(text);
  }
}

TEST(CellRange, Records) {
  // Spaces round the text are trimmed, but a sheet name is refused with error 28.
  const TXlsCellRange r = TXlsCellRange::ParseText(u" A1:B2 ");
  EXPECT_EQ(r, TXlsCellRange::Create(1, 1, 2, 2));
  try {
    TXlsCellRange::ParseText(u"Sheet1!A1:B2");
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 28);
    EXPECT_EQ(e.Message(), u"Invalid range: \"Sheet1!A1:B2\". A valid range is for example A1:A2");
  }
  EXPECT_NE(TXlsCellRange::Null(), TXlsCellRange::CreateZero());
  EXPECT_EQ(TXlsCellRange::FullRange(), TXlsCellRange::Create(1, 1, 1048576, 16384));
  const TXlsCellRange c = TXlsCellRange::Create(2, 3, 5, 4);
  // Create takes first row, first column, last row and last column, so (2, 3, 5, 4) spans 4 rows
  // and 2 columns.
  EXPECT_EQ(c.RowCount(), 4);
  EXPECT_EQ(c.ColCount(), 2);
  // Offset moves the top-left to the given row and column and keeps the size. Insert mode 3 starts
  // the rows from 0 instead, and mode 2 starts the columns from 0.
  EXPECT_EQ(c.Offset(10, 20), TXlsCellRange::Create(10, 20, 13, 21));
  EXPECT_EQ(c.OffsetForInsertMode(10, 20, 3), TXlsCellRange::Create(0, 20, 3, 21));
  EXPECT_EQ(c.OffsetForInsertMode(10, 20, 2), TXlsCellRange::Create(10, 0, 13, 1));
  EXPECT_EQ(c.Inc().Dec(), c);
  EXPECT_TRUE(c.HasRowCol(5, 3));
  EXPECT_FALSE(c.HasRowCol(6, 3));
  const TXlsCellRange ranges[] = {TXlsCellRange::Create(4, 9, 5, 9), TXlsCellRange::Create(7, 2, 8, 3)};
  const TCellAddress tl = TopLeftOfRanges(ranges, true);
  EXPECT_EQ(tl.Row, 5);
  EXPECT_EQ(tl.Col, 3);
  // With no ranges, the top-left falls back to row 1.
  EXPECT_EQ(TopLeftOfRanges({}, true).Row, 1);
  EXPECT_TRUE(TXls3DRange::Create(1, 1, 2, 2, 2, 2).IsOneCell());
  EXPECT_FALSE(TXls3DRange::Create(1, 2, 2, 2, 2, 2).IsOneCell());
}

TEST(CellRange, XlsLimits) {
  // Mode 1 limits the sheet to 65536 rows and 256 columns, so IW, the 257th column, fails, and it
  // limits formulas to 1024 characters. EXPECT does not stop the test, so mode 0 is restored even
  // when a check fails.
  SetFileFormatMode(1);
  EXPECT_EQ(TXlsCellRange::FullRange(), TXlsCellRange::Create(1, 1, 65536, 256));
  TCellAddress a;
  EXPECT_FALSE(a.TryParseA1(u"IW1"));
  EXPECT_TRUE(a.TryParseA1(u"IV65536"));
  EXPECT_EQ(DzvConsts::MaxFormulaLen(), 1024);
  SetFileFormatMode(0);
  EXPECT_TRUE(a.TryParseA1(u"IW1"));
}

TEST(CellRange, SmallRoutines) {
  // The result takes the divisor's sign: -1 mod 3 is 2 and 1 mod -3 is -2.
  EXPECT_EQ(FloatModulo(-1, 3), 2);
  EXPECT_EQ(FloatModulo(1, -3), -2);
  // The result is compared exactly, so it must be the same double as the literal 0.12345678.
  EXPECT_EQ(RoundTo8Digits(0.123456785), 0.12345678);
  // Maximum maps to zlib level 9 and None to 0.
  EXPECT_EQ(ToZLibCompressionLevel(CompressionLevel::Maximum), 9);
  EXPECT_EQ(ToZLibCompressionLevel(CompressionLevel::None), 0);
}

}  // namespace
}  // namespace dzv
