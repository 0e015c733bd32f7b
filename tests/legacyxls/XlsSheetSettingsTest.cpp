// A worksheet's window and print settings (defaults, the no-printer-data
// bit, where missing records go, panes read by xlrd) and its rows, columns,
// merged cells, outline levels and autofilter.

#include <gtest/gtest.h>

#include "RecordTestKit.h"
#include "SheetTestKit.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {
namespace {

// Collects the ids of a record list in order, using 0 for an empty slot.
std::vector<uint16_t> Ids(const TBaseRecordList& l) {
  std::vector<uint16_t> ids;
  for (int32_t i = 0; i < l.Count(); ++i) ids.push_back(l.Item(i) ? l.Item(i)->Id : 0);
  return ids;
}

// What xlrd reads of the first sheet of a workbook.
std::string Xlrd(const plat::TBytes& file, const std::string& expression) {
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "book.xls", file);
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                            "print(" + expression + ")\" " + kit::Quoted(scratch / "book.xls"),
                            out),
            0)
      << out;
  return out;
}

TEST(XlsSheetSettings, TheEmptySheetsSettings) {
  kit::SheetGlobals g;
  auto s = TWorkSheet::CreateFromData(&g, &g.Sst);
  EXPECT_EQ(s->SheetZoom(), 100);
  const TXlsMargins m = s->Margins();
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Left), 0.7480314960629921);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Right), 0.7480314960629921);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Top), 0.984251968503937);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Bottom), 0.984251968503937);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Header), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.Footer), 0.5);
  EXPECT_EQ(s->PrintScale(), 100);
  EXPECT_EQ(s->PrintCopies(), 1);
  EXPECT_EQ(s->PrintPaperSize(), 0);
  EXPECT_EQ(s->PrintXResolution(), 100);
  EXPECT_EQ(s->PrintYResolution(), 100);
  EXPECT_FALSE(s->PrintGridLines());
  EXPECT_TRUE(s->ShowGridLines());
  EXPECT_TRUE(s->Selected());
  EXPECT_FALSE(s->IsR1C1());
  EXPECT_EQ(s->CodeName(), u"");
  EXPECT_EQ(s->PageHeader(), u"");
  // The scale clears the no-printer-data bit: the stored zeros show.
  s->SetPrintScale(85);
  EXPECT_EQ(s->PrintScale(), 85);
  EXPECT_EQ(s->PrintCopies(), 0);
  EXPECT_EQ(s->PrintPaperSize(), 0);
  EXPECT_EQ(s->PrintXResolution(), 0);
  EXPECT_EQ(s->PrintYResolution(), 0);
  EXPECT_EQ(s->PrintOptions() & 4, 0);
  // Both ends just outside 0..65535 raise the range message, and the bound itself is accepted.
  for (int32_t bad : {65536, -1})
    EXPECT_EQ(kit::MessageOf([&] { s->SetPrintCopies(bad); }),
              "The index \"" + std::to_string(bad) + "\" of the property \"PrintCopies\" is not in the range 0-65535");
  s->SetPrintCopies(65535);
  EXPECT_EQ(s->PrintCopies(), 65535);

  // Texts change the size of their list.
  s->SetPageHeader(u"&CΑναφορά");
  EXPECT_EQ(s->PageHeader(), u"&CΑναφορά");
  s->SetCodeName(u"Sheet1Code");
  EXPECT_EQ(s->CodeName(), u"Sheet1Code");
  // TotalSize has to follow the longer header and code name texts.
  EXPECT_EQ(static_cast<int64_t>(kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); }).size()), s->TotalSize());

  // Missing margins are made after VCENTER, in id order.
  TXlsMargins set{1.0, 1.5, 0.5, 0.75, 0.25, 0.3};
  s->SetMargins(set);
  const std::vector<uint16_t> ids = Ids(s->MiscRecords1());
  // The position of VCENTER (0x0084); the four margin records created by SetMargins follow right
  // after it.
  const auto vcenter = std::find(ids.begin(), ids.end(), 0x0084) - ids.begin();
  EXPECT_EQ(std::vector<uint16_t>(ids.begin() + vcenter + 1, ids.begin() + vcenter + 5),
            (std::vector<uint16_t>{0x0026, 0x0027, 0x0028, 0x0029}));
  EXPECT_DOUBLE_EQ(static_cast<double>(s->Margins().Top), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(s->Margins().Footer), 0.3);
  // Setting the margins again reuses the records now present, so the list does not grow.
  s->SetMargins(set);
  EXPECT_EQ(Ids(s->MiscRecords1()).size(), ids.size());

  // Printer data: one PLS before SETUP, however often it is set.
  TPrinterDriverSettings p;
  p.Data = plat::TBytes(20, 7);
  s->SetPrinterDriverSettings(p);
  p.Data = plat::TBytes(30, 9);
  s->SetPrinterDriverSettings(p);
  const std::vector<uint16_t> withPls = Ids(s->MiscRecords1());
  EXPECT_EQ(std::count(withPls.begin(), withPls.end(), 0x004D), 1);
  // The single PLS record sits right before SETUP (0x00A1). The second set replaced the data of
  // the first rather than adding a second record.
  EXPECT_EQ(std::find(withPls.begin(), withPls.end(), 0x004D) + 1, std::find(withPls.begin(), withPls.end(), 0x00A1));
  EXPECT_EQ(s->PrinterDriverSettings().Data, p.Data);
  // Empty settings remove the PLS record, so the list shrinks by one.
  s->SetPrinterDriverSettings({});
  EXPECT_EQ(s->PlsRecord(), nullptr);
  EXPECT_EQ(Ids(s->MiscRecords1()).size(), withPls.size() - 1);
}

TEST(XlsSheetSettings, ZoomAndPanesAsXlrdReadsThem) {
  kit::SheetBook book;
  book.Load(kit::EmptyWorkbookBytes());
  TWorkSheet* s = book.Work(0);
  s->SetSheetZoom(150);
  // SCL (0x00A0) goes right after WINDOW2. Freezing then places PANE (0x0041) between the two.
  EXPECT_EQ(Ids(s->MiscRecords2()), (std::vector<uint16_t>{0x023E, 0x00A0, 0x001D, 0x00EF}));
  s->FreezePanes(1, 0);
  EXPECT_EQ(Ids(s->MiscRecords2()), (std::vector<uint16_t>{0x023E, 0x0041, 0x00A0, 0x001D, 0x00EF}));
  int32_t row = 0, col = 0;
  s->GetFrozenPanes(row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(1, 0));
  // xlrd sees a magnification of 150 and frozen panes split below row 1.
  EXPECT_EQ(Xlrd(book.Save(), "s.scl_mag_factor, s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos"),
            "150 1 1 0\n");
  // Freezing at (0, 0) removes the PANE and clears both frozen flags in WINDOW2.
  s->FreezePanes(0, 0);
  EXPECT_EQ(s->Pane(), nullptr);
  EXPECT_FALSE(s->Window2()->IsFrozen());
  EXPECT_FALSE(s->Window2()->IsFrozenButNoSplit());
  EXPECT_EQ(Xlrd(book.Save(), "s.panes_are_frozen, s.horz_split_pos"), "0 0\n");
  s->SplitWindow(1200, 900);
  int32_t x = 0, y = 0;
  s->GetSplitWindow(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1200, 900));
  // The split is given in x, y order. xlrd reports 900 as the horizontal split position and 1200
  // as the vertical one.
  EXPECT_EQ(Xlrd(book.Save(), "s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos"), "0 900 1200\n");
  s->SplitWindow(0, 0);
  EXPECT_EQ(s->Pane(), nullptr);
}

TEST(XlsSheetSettings, RowsAndColumns) {
  kit::SheetBook book;
  book.Load(kit::EmptyWorkbookBytes());
  TWorkSheet* s = book.Work(0);
  EXPECT_EQ(s->GetColWidth(4), 2344);
  // Un-hiding a column that has no COLINFO creates none.
  s->SetColHidden(4, false);
  EXPECT_EQ(s->Columns().Count(), 0);
  s->SetColHidden(4, true);
  EXPECT_TRUE(s->GetColHidden(4));
  // The true argument asks for the width as shown, which is 0 for a hidden column.
  EXPECT_EQ(s->GetColWidth(4, true), 0);
  s->SetColWidth(4, 0);
  s->SetColHidden(4, false);
  // After a width of 0 and then un-hiding, the column reads back at the default width of 2344.
  EXPECT_EQ(s->GetColWidth(4), 2344);
  s->SetColWidth(2, 5000);
  s->SetRowHeight(3, 600);
  s->SetRowHidden(5, true);
  EXPECT_EQ(s->GetRowHeight(3), 600);
  EXPECT_EQ(s->GetRowHeight(5, true), 0);
  // A row with no format of its own reports -1.
  EXPECT_EQ(s->GetRowFormat(7), -1);
  s->SetRowFormat(7, 15);
  EXPECT_EQ(s->GetRowFormat(7), 15);
  EXPECT_EQ(s->GetColFormat(6), -1);

  // Outline levels, with GUTS worked out on save.
  s->SetRowOutlineLevel(3, 2);
  s->SetColOutlineLevel(1, 1);
  EXPECT_EQ(s->GetRowOutlineLevel(3), 2);
  EXPECT_EQ(s->GetColOutlineLevel(1), 1);
  // Row 5 is hidden with the default height of 255. Column 4 keeps a COLINFO at the default width
  // of 2344.
  EXPECT_EQ(Xlrd(book.Save(),
                 "sorted((r, i.outline_level, i.hidden, i.height) for r, i in s.rowinfo_map.items()),"
                 " sorted((c, i.outline_level, i.hidden, i.width) for c, i in s.colinfo_map.items())"),
            "[(3, 2, 0, 600), (5, 0, 1, 255), (7, 0, 0, 255)] [(1, 1, 0, 2344), (2, 0, 0, 5000), (4, 0, 0, 2344)]\n");
  // The GUTS levels are one more than the deepest outline level: 2 + 1 = 3 for rows and 1 + 1 = 2
  // for columns.
  EXPECT_EQ(s->Guts()->RowLevel(), 3);
  EXPECT_EQ(s->Guts()->ColLevel(), 2);

  // A sheet without GUTS gets one before DEFAULTROWHEIGHT.
  kit::SheetGlobals g;
  // The sheet is built from BOF, 0x000D, DEFAULTROWHEIGHT (0x0225), WINDOW2 and EOF, with no GUTS
  // record.
  auto bare = kit::LoadSheet(kit::Cat({kit::Rec(0x0809, {0, 6, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                                       kit::Rec(0x000D, {1, 0}), kit::Rec(0x0225, {0, 0, 255, 0}),
                                       kit::Rec(0x023E, plat::TBytes(18, 0)), kit::Rec(0x000A, {})}),
                             &g);
  bare->SetRowOutlineLevel(0, 1);
  EXPECT_EQ(Ids(bare->MiscRecords1()), (std::vector<uint16_t>{0x000D, 0x0080, 0x0225}));
}

TEST(XlsSheetSettings, MergedCells) {
  kit::SheetBook book;
  book.Load(kit::EmptyWorkbookBytes());
  TWorkSheet* s = book.Work(0);
  s->MergeCells(0, 0, 1, 1);
  s->MergeCells(2, 2, 1, 1);  // corners in any order
  ASSERT_EQ(s->CellMergedListCount(), 1);
  // Ranges read as {first column, first row, last column, last row}. Merging (0,0)-(1,1) with the
  // overlapping (1,1)-(2,2) gives one range covering 0..2.
  EXPECT_EQ(s->CellMergedList(0), (TXlsCellRange{0, 0, 2, 2}));
  s->MergeCells(2, 2, 3, 3);
  ASSERT_EQ(s->CellMergedListCount(), 1);
  // A third overlapping merge grows the same range to 0..3 instead of adding a new one.
  EXPECT_EQ(s->CellMergedList(0), (TXlsCellRange{0, 0, 3, 3}));
  s->MergeCells(10, 1, 12, 1);
  EXPECT_EQ(s->CellMergedListCount(), 2);
  // Out-of-range indexes, above or below, give an empty range.
  EXPECT_EQ(s->CellMergedList(2), (TXlsCellRange{}));
  EXPECT_EQ(s->CellMergedList(-1), (TXlsCellRange{}));
  // A cell inside a merge reports the bounds of the whole merge. A cell outside any merge reports
  // itself.
  EXPECT_EQ(s->CellMergedBounds(11, 1), (TXlsCellRange{1, 10, 1, 12}));
  EXPECT_EQ(s->CellMergedBounds(20, 5), (TXlsCellRange{5, 20, 5, 20}));
  s->UnMergeCells(10, 1, 13, 1);  // one bound differs: stays
  EXPECT_EQ(s->CellMergedListCount(), 2);
  s->MergeCells(5, 5, 5, 5);  // one cell: nothing
  EXPECT_EQ(s->CellMergedListCount(), 2);
  // xlrd gives (row low, row high, column low, column high) with exclusive high ends, so (0, 4, 0,
  // 4) is rows and columns 0..3.
  EXPECT_EQ(Xlrd(book.Save(), "sorted(s.merged_cells)"), "[(0, 4, 0, 4), (10, 13, 1, 2)]\n");
  // The corners given in reverse order still match, so the merge goes.
  s->UnMergeCells(12, 1, 10, 1);
  EXPECT_EQ(s->CellMergedListCount(), 1);
}

TEST(XlsSheetSettings, AutoFilter) {
  kit::SheetBook book;
  book.Load(kit::EmptyWorkbookBytes());
  TWorkSheet* s = book.Work(0);
  s->SetAutoFilter(0, 0, 0, 2);
  // The autofilter adds one workbook name.
  ASSERT_EQ(book.Globals().Names().Count(), 1);
  const TNameRecord* name = book.Globals().Names().Items(0);
  EXPECT_EQ(name->Name(), plat::UString(1, char16_t{13}));
  EXPECT_EQ(name->RangeSheet(), 0);
  EXPECT_EQ(GetWord(name->Data, 0), 33);
  EXPECT_EQ((std::vector<int32_t>{name->GetR1(), name->GetC1(), name->GetR2(), name->GetC2()}),
            (std::vector<int32_t>{0, 0, 0, 2}));
  ASSERT_NE(s->AutoFilterInfo(), nullptr);
  // There is one drop-down for each of columns 0..2.
  EXPECT_EQ(s->AutoFilterInfo()->DropDownCount(), 3);
  // AUTOFILTERINFO before DEFCOLWIDTH; three drop-downs in the drawing.
  const std::vector<uint16_t> ids = Ids(s->MiscRecords1());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 0x009D) + 1, std::find(ids.begin(), ids.end(), 0x0055));
  int32_t dropDowns = 0;
  // Counts the drawing objects whose client data is an MsObj marked as an autofilter.
  for (int32_t i = 0; i < s->Drawing().RecordCache().Obj->Count(); ++i)
    if (auto* o = dynamic_cast<const TMsObj*>(s->Drawing().RecordCache().Obj->Items(i)->ClientData()))
      dropDowns += o->IsAutoFilter();
  EXPECT_EQ(dropDowns, 3);
  EXPECT_TRUE(s->HasAutoFilter(0, 0, 2));
  EXPECT_FALSE(s->HasAutoFilter(0, 1, 2));
  EXPECT_EQ(s->GetAutoFilterRange(0), (TXlsCellRange{0, 0, 2, 0}));
  s->SetAutoFilter(0, 0, 3, 2);  // Col2 below Col1 removes it
  EXPECT_FALSE(s->HasAutoFilter());
  // With no autofilter the range reads as all -1.
  EXPECT_EQ(s->GetAutoFilterRange(0), (TXlsCellRange{-1, -1, -1, -1}));
  // Removing the filter takes the drop-downs back out of the drawing, leaving one record in the
  // patriarch.
  EXPECT_EQ(s->Drawing().RecordCache().Patriarch->FContainedRecords.Count(), 1);
}

}  // namespace
}  // namespace legacyxls
