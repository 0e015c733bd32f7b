// The whole workbook: what ends a load, what is refused between
// substreams, the sheet positions and first visible tab written on save,
// the visible-sheet checks, code names, and sheet, row and column changes
// across the sheets and the globals.

#include <gtest/gtest.h>

#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsChart.h"

namespace legacyxls {
// Named apart from the other test files batched with this one.
namespace workbooktest {

using kit::MessageOf;
using kit::Rec;

std::string LoadMessage(const plat::TBytes& stream) {
  return MessageOf([&] { kit::OpenStream(stream); });
}

// The code names of the CODENAME records of each sheet substream.
std::vector<std::u16string> CodeNames(const plat::TBytes& stream) {
  std::vector<std::u16string> out;
  int depth = 0;
  for (const kit::StreamRecord& r : kit::RecordsOf(stream)) {
    if (r.Id == 0x0809 && depth++ == 0) out.emplace_back();
    if (r.Id == 0x000A) --depth;
    if (r.Id == 0x01BA && depth == 1 && !out.empty()) {
      TCodeNameRecord c(0x01BA, r.Body);
      out.back() = c.SheetName();
    }
  }
  if (!out.empty()) out.erase(out.begin());  // the globals
  return out;
}

TEST(XlsWorkbook, WhatALoadRefuses) {
  plat::TBytes v5 = kit::SmallBook({u"One"});
  SetWord(v5, 4, 0x0500);
  EXPECT_EQ(LoadMessage(v5), "Template file is saved with an invalid Excel version");
  for (uint16_t old : {0x0409, 0x0209, 0x0009}) {
    plat::TBytes s = kit::SmallBook({u"One"});
    SetWord(s, 0, old);
    EXPECT_EQ(LoadMessage(s), "Error reading Excel records. File invalid") << old;
  }
  // A record between substreams.
  EXPECT_EQ(LoadMessage(kit::Cat({kit::SmallGlobals({u"One"}), Rec(0x0042, {0xB0, 0x04}), kit::SmallSheet()})),
            "Error reading Excel records. File invalid");
  // A BOF inside the globals.
  EXPECT_EQ(LoadMessage(kit::SmallGlobals({u"One"}, Rec(0x0809, kit::BofBody(0x0010)))),
            "Error reading Excel records. File invalid");
  // Sheets read the globals' strings and drawing group: those come first,
  // and once.
  EXPECT_EQ(LoadMessage(kit::Cat({kit::SmallSheet(), kit::SmallGlobals({u"One"})})),
            "Error reading Excel records. File invalid");
  EXPECT_EQ(LoadMessage(kit::Cat({kit::SmallGlobals({u"One", u"Two"}), kit::SmallSheet(),
                                  kit::SmallGlobals({u"One"}), kit::SmallSheet()})),
            "Error reading Excel records. File invalid");
}

// The load ends at the last declared sheet, at zero padding or at the end.
TEST(XlsWorkbook, WhereALoadEnds) {
  plat::TBytes three = kit::SmallBook({u"A", u"B", u"C"});
  plat::TBytes padded = three;
  padded.resize(padded.size() + 200, 0);
  auto file = kit::OpenStream(padded);
  EXPECT_EQ(file->GetTWorkbook().Sheets().Count(), 3);
  EXPECT_EQ(file->SheetCount(), 3);
  // Anything after the last declared sheet is not read.
  file = kit::OpenStream(kit::Cat({three, Rec(0x0042, {0, 0}), kit::SmallSheet()}));
  EXPECT_EQ(file->GetTWorkbook().Sheets().Count(), 3);
  // Fewer substreams than sheets: refused when opened, saying what is
  // missing (it could not be saved).
  EXPECT_EQ(MessageOf([&] { kit::OpenStream(kit::Cat({kit::SmallGlobals({u"A", u"B"}), kit::SmallSheet(true)})); }),
            "Error reading Excel records. File invalid: the workbook stream holds 1 of the 2 sheets it lists");
  // Globals that list no sheet, and a stream with no globals at all.
  EXPECT_EQ(LoadMessage(kit::Cat({kit::SmallGlobals({}), kit::SmallSheet(true)})),
            "Error reading Excel records. File invalid: the workbook globals list no sheets");
  EXPECT_EQ(LoadMessage(plat::TBytes(16, 0)),
            "Error reading Excel records. File invalid: the workbook stream holds no workbook globals");
}

// The sheets' positions: the first right after the globals, each next one
// after the previous sheet; each points at its BOF.
TEST(XlsWorkbook, SheetPositions) {
  for (const char* fixture : {"legacyxls/lo_comments.xls", "biff8/lo_features.xls", "legacyxls/chart_sheet.xls"}) {
    SCOPED_TRACE(fixture);
    plat::TMemoryStream in(kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / fixture));
    TLegacyXlsFile file(nullptr);
    file.Connect();
    file.LoadFromStream(in);
    const plat::TBytes stream = kit::SavedStream(file);
    std::vector<uint32_t> offsets;
    for (const kit::StreamRecord& r : kit::RecordsOf(stream)) {
      if (r.Id == 0x0085) offsets.push_back(GetCardinal(r.Body, 0));
      if (r.Id == 0x000A) break;
    }
    ASSERT_EQ(static_cast<int32_t>(offsets.size()), file.SheetCount());
    const TWorkbook& book = file.GetTWorkbook();
    EXPECT_EQ(offsets[0], static_cast<uint32_t>(book.Globals().TotalSize()));
    for (size_t i = 0; i < offsets.size(); ++i) {
      EXPECT_EQ(GetWord(stream, offsets[i]), 0x0809);
      EXPECT_EQ(GetWord(stream, offsets[i] + 6), GetWord(book.Sheets().Items(static_cast<int32_t>(i))->BOF()->Data, 2));
      if (i > 0) {
        EXPECT_EQ(offsets[i] - offsets[i - 1], book.Sheets().Items(static_cast<int32_t>(i) - 1)->TotalSize());
      }
    }
    const kit::StreamRecord lastRecord = kit::RecordsOf(stream).back();
    EXPECT_EQ(static_cast<int64_t>(offsets.back()) + book.Sheets().Items(file.SheetCount() - 1)->TotalSize(),
              static_cast<int64_t>(lastRecord.At + 4 + lastRecord.Body.size()));
  }
}

TEST(XlsWorkbook, VisibleSheets) {
  // Only the third sheet visible, and selected: the first visible tab is 2.
  plat::TBytes s = kit::Cat({kit::SmallGlobals({}, {}, kit::Cat({kit::BoundSheet(u"A", 1), kit::BoundSheet(u"B", 2),
                                                                  kit::BoundSheet(u"C", 0)})),
                             kit::SmallSheet(), kit::SmallSheet(), kit::SmallSheet(true)});
  auto file = kit::OpenStream(s);
  const std::vector<kit::StreamRecord> saved = kit::RecordsOf(kit::SavedStream(*file));
  for (const auto& r : saved)
    if (r.Id == 0x003D) {
      EXPECT_EQ(GetWord(r.Body, 12), 2);
    }

  file->GetTWorkbook().Sheets().Items(1)->SetSelected(true);
  EXPECT_EQ(MessageOf([&] { kit::SavedStream(*file); }), "To save this file, you must select a visible sheet");
  file->GetTWorkbook().Sheets().Items(1)->SetSelected(false);
  file->GetTWorkbook().Globals().SetSheetVisible(2, TXlsSheetVisible::sv_Hidden);
  file->GetTWorkbook().Sheets().Items(2)->SetSelected(false);
  EXPECT_EQ(MessageOf([&] { kit::SavedStream(*file); }), "There are not visible sheets on the file");
}

TEST(XlsWorkbook, CodeNamesOfAWorkbookWithMacros) {
  const plat::TBytes obproj = Rec(0x00D3, {});
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Data2", u"Report"}, obproj));
  EXPECT_EQ(CodeNames(kit::SavedStream(*file)), (std::vector<std::u16string>{u"Data", u"Data2", u"Report"}));

  file = kit::OpenStream(kit::SmallBook({u"Data", u"Report", u"Sheet7"}, obproj));
  file->GetTWorkbook().Sheets().Items(1)->SetCodeName(u"DATA");
  file->GetTWorkbook().Sheets().Items(2)->SetCodeName(u"Sheet7");
  EXPECT_EQ(CodeNames(kit::SavedStream(*file)), (std::vector<std::u16string>{u"Data1", u"DATA", u"Sheet7"}));

  // A name ending in digits counts on from them; the workbook's own code
  // name is taken too.
  file = kit::OpenStream(kit::SmallBook({u"Sheet1", u"X9", u"Book"}, kit::Cat({obproj, Rec(0x01BA, {4, 0, 0, 'B', 'O', 'O', 'K'})})));
  file->GetTWorkbook().Sheets().Items(0)->SetCodeName(u"x9");
  EXPECT_EQ(CodeNames(kit::SavedStream(*file)), (std::vector<std::u16string>{u"x9", u"X10", u"Book1"}));

  // Without a VBA project nothing is named.
  file = kit::OpenStream(kit::SmallBook({u"Data"}));
  EXPECT_EQ(CodeNames(kit::SavedStream(*file)), (std::vector<std::u16string>{u""}));
}

TEST(XlsWorkbook, InsertAndDeleteSheets) {
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Report"}));
  TWorkbook& book = file->GetTWorkbook();
  book.InsertSheets(-1, 0, 2);
  std::vector<plat::UString> names;
  for (int32_t i = 0; i < book.Globals().SheetCount(); ++i) names.push_back(book.Globals().GetSheetName(i));
  EXPECT_EQ(names, (std::vector<plat::UString>{u"Sheet1", u"Sheet", u"Data", u"Report"}));
  EXPECT_TRUE(book.IsWorksheet(0) && book.IsWorksheet(1));
  // A copy of Report (hidden) keeps its flags.
  book.Globals().SetSheetVisible(3, TXlsSheetVisible::sv_Hidden);
  book.InsertSheets(3, 1, 1);
  EXPECT_EQ(book.Globals().GetSheetName(1), u"Sheet2");
  EXPECT_EQ(book.Globals().GetSheetVisible(1), TXlsSheetVisible::sv_Hidden);
  EXPECT_EQ(book.Sheets().Count(), 5);

  EXPECT_EQ(MessageOf([&] { book.InsertSheets(5, 0, 1); }), "Sheet number \"5\" invalid. Must be between -1 and 4");
  EXPECT_EQ(MessageOf([&] { book.InsertSheets(-1, 6, 1); }), "Sheet number \"6\" invalid. Must be between 0 and 5");
  EXPECT_EQ(MessageOf([&] { book.DeleteSheets(6, 1); }), "Sheet number \"6\" invalid. Must be between 0 and 5");
  book.DeleteSheets(0, 2);
  EXPECT_EQ(book.Globals().GetSheetName(0), u"Sheet");
  EXPECT_EQ(book.Sheets().Count(), 3);

  // xlrd reads what was made.
  const std::string out = kit::XlrdOfSaved(*file, "print([(s.name, s.visibility) for s in b.sheets()])");
  EXPECT_EQ(out, "[('Sheet', 0), ('Data', 0), ('Report', 1)]\n");
}

// A copied sheet's formulas that name their own sheet point at the copy,
// wherever the source stood.
TEST(XlsWorkbook, CopiedSheetNamesItself) {
  plat::TMemoryStream in(kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls" / "lo_refs.xls"));
  TLegacyXlsFile file(nullptr);
  file.Connect();
  file.LoadFromStream(in);
  TWorkbook& book = file.GetTWorkbook();
  const int32_t last = book.Sheets().Count() - 1;
  book.InsertSheets(last, 0, 1);
  const std::string out = kit::XlrdOfSaved(
      file,
      "a, z = b.sheet_by_index(0), b.sheet_by_index(b.nsheets - 1)\n"
      "print(b.nsheets, [a.row_values(r) for r in range(a.nrows)] == [z.row_values(r) for r in range(z.nrows)])");
  EXPECT_EQ(out, std::to_string(last + 2) + " True\n");
}

TEST(XlsWorkbook, RowsAndColumnsAcrossSheets) {
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Report"}));
  TWorkbook& book = file->GetTWorkbook();
  TXlsNamedRange tax{u"Tax", u"=Data!$A$10", 0, -1};
  book.Globals().AddName(tax, &book.WorkSheets(0).Cells().CellList());
  EXPECT_EQ(MessageOf([&] { book.InsertAndCopyRowsAndCols(0, 5, 9, 7, 1, 0, 0, 0, 0, false); }),
            "Ivalid arguments to call InsertAndCopyRows");
  EXPECT_EQ(MessageOf([&] { book.InsertAndCopyRowsAndCols(0, 0, 0, 65535, 1, 0, 0, 0, 0, false); }),
            "Ivalid arguments to call InsertAndCopyRows");
  EXPECT_EQ(MessageOf([&] { book.InsertAndCopyRowsAndCols(0, 0, 0, 0, 0, 0, 0, 255, 1, false); }),
            "Ivalid arguments to call InsertAndCopyRows");
  EXPECT_EQ(MessageOf([&] { book.InsertAndCopyRowsAndCols(2, 5, 9, 5, 1, 0, 0, 0, 0, false); }),
            "Sheet number \"2\" invalid. Must be between 0 and 1");
  EXPECT_EQ(MessageOf([&] { book.DeleteRowsAndCols(2, 0, 1, 0, 0); }),
            "Sheet number \"2\" invalid. Must be between 0 and 1");
  // DestRow equal to FirstRow is an insertion before the block.
  book.InsertAndCopyRowsAndCols(0, 5, 9, 5, 1, 0, 0, 0, 0, false);
  EXPECT_EQ(book.Globals().GetName(-1, u"Tax")->GetR1(), 14);
  book.DeleteRowsAndCols(0, 0, 2, 0, 0);
  EXPECT_EQ(book.Globals().GetName(-1, u"Tax")->GetR1(), 12);
  // Rows of the other sheet leave the name alone.
  book.InsertAndCopyRowsAndCols(1, 0, 0, 0, 3, 0, 0, 0, 0, false);
  EXPECT_EQ(book.Globals().GetName(-1, u"Tax")->GetR1(), 12);
}

TEST(XlsWorkbook, ActiveSheet) {
  auto file = kit::OpenStream(kit::Cat({kit::SmallGlobals({}, {}, kit::Cat({kit::BoundSheet(u"A"), kit::BoundSheet(u"B")})),
                                        kit::SmallSheet(true), kit::SmallSheet()}));
  TWorkbook& book = file->GetTWorkbook();
  EXPECT_EQ(book.ActiveSheet(), 0);
  book.SetActiveSheet(1);
  EXPECT_EQ(book.ActiveSheet(), 1);
  EXPECT_FALSE(book.Sheets().Items(0)->Selected());
  EXPECT_TRUE(book.Sheets().Items(1)->Selected());
  EXPECT_EQ(MessageOf([&] { book.SetActiveSheet(2); }), "List index out of bounds (2)");
  EXPECT_TRUE(book.Sheets().Items(1)->Selected());
}

// A worksheet's plain cells and rows are read and checked when the workbook
// opens, and built when the sheet is first used.
namespace cellslater {

plat::TBytes Cell(uint16_t id, uint16_t row, uint16_t col, const plat::TBytes& rest) {
  plat::TBytes body(6, 0);
  SetWord(body, 0, row);
  SetWord(body, 2, col);
  SetWord(body, 4, 15);
  body.insert(body.end(), rest.begin(), rest.end());
  return Rec(id, body);
}
plat::TBytes LabelSst(uint16_t row, uint16_t col, uint8_t index) { return Cell(0x00FD, row, col, {index, 0, 0, 0}); }
plat::TBytes Number(uint16_t row, uint16_t col) {
  return Cell(0x0203, row, col, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // 1.5
}
plat::TBytes Row(uint16_t row) {
  plat::TBytes body(16, 0);
  SetWord(body, 0, row);
  SetWord(body, 4, 3);
  SetWord(body, 6, 300);
  body[13] = 1;
  return Rec(0x0208, body);
}
// The strings "b" then "a": the table is sorted once the workbook is read,
// the cells number them as the file does.
const plat::TBytes kStrings = Rec(0x00FC, {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'b', 1, 0, 0, 'a'});

plat::TBytes TwoSheets(const plat::TBytes& second) {
  return kit::Cat({kit::SmallGlobals({u"One", u"Two"}, {}, kStrings),
                   kit::SmallSheet(true, kit::Cat({Row(0), Number(0, 0)})), kit::SmallSheet(false, second)});
}

}  // namespace cellslater

TEST(XlsWorkbook, CellsBuiltOnFirstUse) {
  using namespace cellslater;
  auto file = kit::OpenStream(TwoSheets(kit::Cat(
      {Row(0), LabelSst(0, 0, 0), LabelSst(0, 1, 1), Cell(0x027E, 0, 2, {6, 0, 0, 0}), Row(1)})));
  const TSheetList& sheets = file->GetTWorkbook().Sheets();
  EXPECT_TRUE(sheets.CellsPending(0));
  EXPECT_TRUE(sheets.CellsPending(1));
  file->SetActiveSheet(2);
  EXPECT_EQ(file->GetCellValue(1, 1), TXlsVariant(plat::UString(u"b")));
  EXPECT_EQ(file->GetCellValue(1, 2), TXlsVariant(plat::UString(u"a")));
  EXPECT_EQ(file->GetCellValue(1, 3), TXlsVariant(1.0));
  EXPECT_EQ(file->GetRowHeight(1), 300);
  EXPECT_FALSE(sheets.CellsPending(1));
  EXPECT_TRUE(sheets.CellsPending(0));
  // Saving builds the rest; both sheets come back with their cells.
  auto again = kit::OpenStream(kit::SavedStream(*file));
  again->SetActiveSheet(1);
  EXPECT_EQ(again->GetCellValue(1, 1), TXlsVariant(1.5));
  again->SetActiveSheet(2);
  EXPECT_EQ(again->GetCellValue(1, 2), TXlsVariant(plat::UString(u"a")));

  // What building the cells would refuse, opening refuses, in a later sheet
  // too, naming the sheet.
  const std::string invalid = "Error reading Excel records. File invalid";
  const std::string inTwo = " (Sheet \"Two\")";
  const struct {
    plat::TBytes Second;
    std::string Message;
  } refused[] = {
      {LabelSst(0, 0, 2), invalid + inTwo},                                     // past the strings
      {Rec(0x00FD, {0, 0, 0, 0, 15, 0, 1, 0}), invalid + inTwo},                // no string index
      {Rec(0x0203, {0, 0, 0}), "Record with ID 0x203 is invalid" + inTwo},      // no row and column
      {kit::Cat({Number(0, 0), Rec(0x0207, {0, 0, 0})}), invalid + inTwo},      // STRING after a value
      {kit::Cat({Row(0), Rec(0x0221, plat::TBytes(14, 0))}), invalid + inTwo},  // ARRAY after a row
  };
  for (const auto& c : refused) EXPECT_EQ(LoadMessage(TwoSheets(c.Second)), c.Message);

  // A failed load keeps the cells it read.
  auto in = std::make_shared<plat::TMemoryStream>(kit::WrapWorkbook(kit::Cat(
      {kit::SmallGlobals({u"One"}, {}, kStrings), kit::SmallSheet(true, kit::Cat({Number(2, 1), LabelSst(2, 2, 9)}))})));
  TOle2File ole(*in);
  ole.SelectStream(u"Workbook");
  TWorkbook book;
  EXPECT_EQ(MessageOf([&] { book.LoadFromStream(ole, std::make_shared<TCellSource>(in, u"Workbook")); }),
            invalid + " (Sheet \"One\")");
  ASSERT_EQ(book.Sheets().Count(), 1);
  EXPECT_EQ(book.WorkSheets(0).Cells().CellList().GetValue(2, 1).Value, TXlsVariant(1.5));
}

}  // namespace workbooktest
}  // namespace legacyxls
