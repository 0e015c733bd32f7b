// Formula tokens rewritten in place: rows and columns inserted and deleted
// with the #REF! forms, copies, sheet copies with names, shared formulas
// expanded into cells, the tokens the walk refuses, and LibreOffice's own
// texts after rows and columns were inserted and deleted.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "../engine/formulas/CsvFixture.h"
#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsTokenFixups.h"

namespace legacyxls {
namespace {

using kit::Hex;
using kit::MessageOf;
using kit::ToHex;

using Fixup = std::function<void(std::span<uint8_t> data, size_t start, size_t end)>;

// The text, parsed, fixed and read again.
std::string FixedText(const std::string& text, kit::TestBook& book, const Fixup& fix) {
  TParseString p(plat::FromUtf8(text), &book, 0);
  p.Parse();
  plat::TBytes buf(static_cast<size_t>(p.TotalSize()));
  p.CopyToPtr(buf, 0);
  fix(buf, 2, buf.size());
  return plat::ToUtf8(RPNToString(buf, 2, &book));
}

// Rows or columns inserted (positive counts) or deleted on sheet 0, the
// formula's own sheet.
Fixup FixInsert(int32_t rowPos, int32_t rowCount, int32_t colPos, int32_t colCount) {
  return [=](std::span<uint8_t> d, size_t s, size_t e) {
    TSheetInfo info;
    FixTokensInsert(d, s, e, true, info, rowPos, rowCount, colPos, colCount, 0, 0);
  };
}

Fixup FixCopy(int32_t rowOffset, int32_t colOffset, bool relativeOnly = true) {
  return [=](std::span<uint8_t> d, size_t s, size_t e) {
    TSheetInfo info;
    info.InsSheet = info.FormulaSheet = -1;
    FixTokensInsert(d, s, e, relativeOnly, info, 0, 0, 0, 0, rowOffset, colOffset);
  };
}

TEST(XlsTokenFixups, RowsAndColumnsInsertedAndDeleted) {
  kit::TestBook book;
  struct Case {
    const char* text;
    Fixup fix;
    const char* after;
  };
  const Case cases[] = {
      // 2 rows inserted at (0-based) row 5.
      {"=A8+A4", FixInsert(5, 2, 0, 0), "=A10+A4"},
      {"=$A$8", FixInsert(5, 2, 0, 0), "=$A$10"},
      {"=A6", FixInsert(5, 2, 0, 0), "=A8"},
      {"=SUM(A3:A7)", FixInsert(5, 2, 0, 0), "=SUM(A3:A9)"},
      {"=SUM(A7:B9)", FixInsert(5, 2, 0, 0), "=SUM(A9:B11)"},
      {"=A65535", FixInsert(5, 2, 0, 0), "=#REF!"},
      {"=SUM(A:A)", FixInsert(5, 2, 0, 0), "=SUM(A:A)"},
      {"=SUM(A7:A65536)", FixInsert(5, 2, 0, 0), "=SUM(A9:A65536)"},
      // Rows 5-6 deleted.
      {"=A6+A10", FixInsert(5, -2, 0, 0), "=#REF!+A8"},
      {"=A7", FixInsert(5, -2, 0, 0), "=#REF!"},
      {"=A5", FixInsert(5, -2, 0, 0), "=A5"},
      {"=SUM(A4:A11)", FixInsert(5, -2, 0, 0), "=SUM(A4:A9)"},
      {"=SUM(A6:A7)", FixInsert(5, -2, 0, 0), "=SUM(#REF!)"},
      {"=SUM(A7:A11)", FixInsert(5, -2, 0, 0), "=SUM(A6:A9)"},
      {"=SUM(A4:A6)", FixInsert(5, -2, 0, 0), "=SUM(A4:A5)"},
      {"=SUM(A:A)", FixInsert(5, -2, 0, 0), "=SUM(A:A)"},
      {"=SUM(A7:A65536)", FixInsert(5, -2, 0, 0), "=SUM(A6:A65536)"},
      {"=SUM(1:3)", FixInsert(0, -5, 0, 0), "=SUM(#REF!)"},
      // Columns.
      {"=IV1", FixInsert(0, 0, 200, 1), "=#REF!"},
      {"=SUM(B1:IV1)", FixInsert(0, 0, 200, 1), "=SUM(B1:IV1)"},
      {"=SUM(GR1:GT1)", FixInsert(0, 0, 200, 1), "=SUM(GR1:GU1)"},
      {"=C1+$D$1", FixInsert(0, 0, 2, 2), "=E1+$F$1"},
      {"=C1+E1", FixInsert(0, 0, 2, -2), "=#REF!+C1"},
      // Areas follow deleted columns by the rule of deleted rows.
      {"=SUM(A1:E1)", FixInsert(0, 0, 2, -2), "=SUM(A1:C1)"},
      {"=SUM(C1:D5)", FixInsert(0, 0, 2, -2), "=SUM(#REF!)"},
      {"=SUM(D1:G1)", FixInsert(0, 0, 2, -2), "=SUM(C1:E1)"},
      {"=SUM(2:3)", FixInsert(0, 0, 2, -2), "=SUM(A2:IV3)"},
      // Copies: relative parts move, absolute ones stay.
      {"=A1+$B$2+C$3+$D4", FixCopy(3, 0), "=A4+$B$2+C$3+$D7"},
      {"=SUM(A1:$B$2)", FixCopy(3, 1), "=SUM(B4:$B$2)"},
      {"=A1", FixCopy(-1, 0), "=#REF!"},
      {"=SUM(A:A)", FixCopy(3, 1), "=SUM(B:B)"},
      {"=$A$1", FixCopy(-1, 0), "=$A$1"},
      {"=SUM(A2:B3)", FixCopy(-2, 0), "=SUM(#REF!)"},
      {"=$A$2", FixCopy(3, 2, false), "=$C$5"},
      {"=Data!A1+Data!$A$1", FixCopy(2, 0), "='Data'!A3+'Data'!$A$1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedText(c.text, book, c.fix), c.after) << c.text;
}

TEST(XlsTokenFixups, RefFormsKeepTheirClassAndSize) {
  TSheetInfo info;
  // PtgRef 0x24 to row 5 becomes 0x2A with its operand bytes as they were;
  // the reference to row 9 moves to row 7.
  plat::TBytes t = Hex("24 05 00 00 C0 44 09 00 00 C0 64 05 00 00 C0");
  FixTokensInsert(t, 0, t.size(), true, info, 5, -2, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(t), "2A 05 00 00 C0 44 07 00 00 C0 6A 05 00 00 C0");
  t = Hex("25 05 00 06 00 00 C0 00 C0 3A 00 00 05 00 00 C0 5B 00 00 05 00 06 00 00 C0 00 C0 2A 09 00 00 C0");
  info.GetSheet = [](uint16_t) { return 0; };
  FixTokensInsert(t, 0, t.size(), true, info, 5, -2, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(t),
            "2B 05 00 06 00 00 C0 00 C0 3C 00 00 05 00 00 C0 5D 00 00 05 00 06 00 00 C0 00 C0"
            " 2A 07 00 00 C0");
  // 3-D references to another sheet stay.
  t = Hex("3A 01 00 05 00 00 C0");
  info.GetSheet = [](uint16_t ref) { return static_cast<int32_t>(ref); };
  FixTokensInsert(t, 0, t.size(), true, info, 5, -2, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(t), "3A 01 00 05 00 00 C0");
}

TEST(XlsTokenFixups, SheetCopy) {
  kit::TestBook book;
  struct Names : TFormulaNames {
    std::vector<std::pair<int32_t, plat::UString>> List{{-1, u"Total"}, {0, u"Rate"}, {1, u"Rate"}, {3, u"Rate"}};
    int32_t Count() const override { return static_cast<int32_t>(List.size()); }
    int32_t NameSheet(int32_t i) const override { return List.at(static_cast<size_t>(i)).first; }
    plat::UString NameText(int32_t i) const override { return List.at(static_cast<size_t>(i)).second; }
  } names;
  TSheetInfo info;
  info.FormulaSheet = 0;  // copied from sheet 0 ...
  info.InsSheet = 3;      // ... to the new sheet 3
  info.GetSheet = [&](uint16_t ref) { return book.Refs.GetSheet(ref); };
  info.SetSheet = [&](uint16_t sheet) { return book.Refs.SetSheet(sheet); };
  info.Names = &names;
  const int32_t self = book.AddExternSheet(0, 0);
  const int32_t data = book.AddExternSheet(1, 1);
  ASSERT_EQ(self, 0);
  ASSERT_EQ(data, 1);
  // Sheet1!A1 (to itself), Data!B2, the local name Rate (2nd), Total (1st, global).
  plat::TBytes t = Hex("3A 00 00 00 00 00 C0 3A 01 00 01 00 01 C0 23 02 00 00 00 23 01 00 00 00 24 04 00 02 C0");
  FixTokensSheetCopy(t, 0, t.size(), info);
  const int32_t copy = book.Refs.GetSheet(GetWord(t, 1));
  EXPECT_EQ(copy, 3);
  EXPECT_EQ(ToHex(std::span(t).subspan(7)), "3A 01 00 01 00 01 C0 23 04 00 00 00 23 01 00 00 00 24 04 00 02 C0");
}

TEST(XlsTokenFixups, SharedFormulas) {
  // A SHRFMLA's relative references (row and column offsets, the column a
  // signed byte) made into those of cell (row 10, column 3).
  plat::TBytes t = Hex("4C FF FF FF C0 2C 02 00 01 00 4D 00 00 01 00 FE C0 01 80");
  FixTokensShared(t, 0, t.size(), 3, 10);
  // B..: row -1 -> 9, column -1 -> 2 (the byte alone: no carry into the flags).
  EXPECT_EQ(ToHex(t), "44 09 00 02 C0 24 02 00 01 00 45 0A 00 0B 00 01 C0 01 80");
  // Without conversion the shared tokens are left alone.
  plat::TBytes n = Hex("4C FF FF FF C0");
  TSheetInfo info;
  FixTokensInsert(n, 0, n.size(), true, info, 0, 3, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(n), "4C FF FF FF C0");
}

TEST(XlsTokenFixups, ArrayAndTableCells) {
  TSheetInfo info;
  plat::TBytes t = Hex("01 06 00 02 00");
  FixTokensInsert(t, 0, t.size(), true, info, 5, 2, 1, 1, 0, 0);
  EXPECT_EQ(ToHex(t), "01 08 00 03 00");
  t = Hex("02 06 00 02 00");
  EXPECT_EQ(MessageOf([&] { FixTokensInsert(t, 0, t.size(), true, info, 5, -2, 0, 0, 0, 0); }),
            "Error reading formula, Token Id: 0x 2 is not supported");
  // Another sheet's formula keeps them.
  info.FormulaSheet = 1;
  t = Hex("01 06 00 02 00");
  FixTokensInsert(t, 0, t.size(), true, info, 5, 2, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(t), "01 06 00 02 00");
}

TEST(XlsTokenFixups, WalkOverEveryToken) {
  TSheetInfo info;
  // Operators, a string with a rich-text run, error, Boolean, integer,
  // number, functions, a choose attribute, array, name, memory tokens of
  // every kind, and the reference after them moves.
  plat::TBytes t = Hex(
      "03 16 17 01 08 01 00 41 00 00 05 00 1C 07 1D 01 1E 01 00 1F 00 00 00 00 00 00 F0 3F"
      " 41 18 00 42 02 04 00 19 04 01 00 04 00 08 00 19 40 00 01 20 00 00 00 00 00 00 00"
      " 23 01 00 00 00 39 00 00 01 00 00 00 26 00 00 00 00 05 00 27 00 00 00 00 05 00"
      " 28 00 00 00 00 05 00 29 05 00 2E 05 00 6F 05 00 2C 00 00 00 C0 24 05 00 00 C0");
  FixTokensInsert(t, 0, t.size(), true, info, 5, 1, 0, 0, 0, 0);
  EXPECT_EQ(ToHex(std::span(t).last(5)), "24 06 00 00 C0");
  for (const char* bad : {"00", "18", "1A", "1B", "30 00 00", "3E", "7F", "38"}) {
    plat::TBytes b = Hex(bad);
    try {
      FixTokensInsert(b, 0, b.size(), true, info, 5, 1, 0, 0, 0, 0);
      ADD_FAILURE() << bad;
    } catch (const ETokenException& e) {
      EXPECT_EQ(e.Token, b[0]);
      EXPECT_EQ(plat::ToUtf8(e.Message()), plat::ToUtf8(plat::Format(msg::ErrBadToken, {int32_t{b[0]}})));
    }
  }
  // The tokens before a refused one are changed; a token cut short is refused.
  plat::TBytes b = Hex("24 05 00 00 C0 18");
  EXPECT_THROW(FixTokensInsert(b, 0, b.size(), true, info, 5, 1, 0, 0, 0, 0), ETokenException);
  EXPECT_EQ(ToHex(b), "24 06 00 00 C0 18");
  b = Hex("25 05 00 06 00 00");
  EXPECT_EQ(MessageOf([&] { FixTokensInsert(b, 0, b.size(), true, info, 5, 1, 0, 0, 0, 0); }),
            "Error reading Excel records. File invalid");
  b = Hex("17 05 00 41");
  EXPECT_EQ(MessageOf([&] { FixTokensInsert(b, 0, b.size(), true, info, 5, 1, 0, 0, 0, 0); }),
            "Error reading Excel records. File invalid");
}

// LibreOffice's texts after it inserted and deleted rows and columns of
// the sheet that holds the formulas: rows 4-5 inserted, rows 4-6 deleted,
// columns 2-3 inserted, columns 2-3 deleted (0-based). The fixture's other
// two operations (cells shifted down, a block moved) are no operations of
// this engine.
TEST(XlsTokenFixups, LibreOfficeAdjustments) {
  kit::TestBook book;
  // LibreOffice writes whole rows as 3:7 and the constant FALSE as FALSE();
  // the decoder writes whole rows as A3:IV7.
  const auto normalise = [](std::string s) {
    s = std::regex_replace(s, std::regex("FALSE\\(\\)"), "FALSE");
    return std::regex_replace(s, std::regex("\\bA(\\d+):IV(\\d+)"), "$1:$2");
  };
  int checked = 0;
  for (const auto& row : dzvtest::ReadFixtureCsv("libreoffice_adjust.csv")) {
    ASSERT_EQ(row.size(), 5u);
    const std::string& op = row[0];
    Fixup fix;
    if (op == "insert_rows") fix = FixInsert(4, 2, 0, 0);
    else if (op == "delete_rows") fix = FixInsert(4, -3, 0, 0);
    else if (op == "insert_cols") fix = FixInsert(0, 0, 2, 2);
    else if (op == "delete_cols") fix = FixInsert(0, 0, 2, -2);
    else continue;
    EXPECT_EQ(normalise(FixedText(row[3], book, fix)), normalise(row[4])) << op << " " << row[3];
    ++checked;
  }
  EXPECT_EQ(checked, 200);
}

}  // namespace
}  // namespace legacyxls
