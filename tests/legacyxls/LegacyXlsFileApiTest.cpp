// The file object's format, setting and object families: fonts and cell
// formats by index with their fallbacks and the refused writes, palette,
// row and column sizes and states, merged cells, sheet settings by sheet
// kind, panes, autofilter, page breaks, pictures by index and by row,
// comments, hyperlinks, defined names and anchors from pixels; then a
// workbook edited through all of them, saved, and read by xlrd, olefile,
// the engine itself and LibreOffice (converted to .xlsx for openpyxl).

#include <gtest/gtest.h>

#include "../support/Office.h"
#include "EscherTestKit.h"
#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsPalette.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace legacyxlsfileapitest {

using kit::MessageOf;

// Resolves a path under the test data directory that the build passes in as DVX_TEST_DATA_DIR.
kit::fs::path Data(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }
// Converts a filesystem path to the platform string through UTF-8, the form Save takes.
plat::UString U(const kit::fs::path& p) { return plat::FromUtf8(p.string()); }
// Reads the fixture picture fresh each time, so pictures read back can be compared byte for byte
// with it.
plat::TBytes Png() { return kit::ReadBytes(Data("drawingrecords/picture.png")); }

std::unique_ptr<TLegacyXlsFile> NewBook(int32_t sheets = 1) { return kit::NewFileObject(sheets); }
std::unique_ptr<TLegacyXlsFile> OpenBook(const std::string& rel) { return kit::OpenFileObject(rel); }

// Compares the seven fields these tests set or expect on a font; two fonts equal here count as the
// same font.
bool SameFont(const TDzvFont& a, const TDzvFont& b) {
  return a.Name == b.Name && a.Size20 == b.Size20 && a.ColorIndex == b.ColorIndex && a.Style == b.Style &&
         a.Underline == b.Underline && a.Family == b.Family && a.CharSet == b.CharSet;
}

// Prints Left,Top,Right,Bottom, so the column comes first: a range on row 5 from column 1 to
// column 4 prints "1,5,4,5".
std::string Range(const TXlsCellRange& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

TEST(LegacyXlsFileApi, FontsAndFormatsByIndex) {
  auto f = NewBook();
  TWorkbookGlobals& g = f->GetTWorkbook().Globals();
  // Four FONT records but a list count of five: the list counts the index-4 slot that no record
  // fills.
  ASSERT_EQ(g.Fonts().Count(), 4);
  EXPECT_EQ(f->FontListCount(), 5);
  TDzvFont courier = f->GetFontList(0);
  courier.Name = u"Courier New";
  courier.Size20 = 240;
  courier.Style = {TDzvFontStyle::flsBold};
  // The fifth FONT record is font 5: there is no font 4.
  EXPECT_EQ(f->AddFont(courier), 5);
  // Adding an identical font again returns the existing index and does not grow the list, so the
  // count goes from 5 to 6 only once.
  EXPECT_EQ(f->AddFont(courier), 5);
  EXPECT_EQ(f->FontListCount(), 6);
  EXPECT_TRUE(SameFont(f->GetFontList(5), courier));
  // Index 4, indices past the end and negative indices all read as font 0.
  EXPECT_TRUE(SameFont(f->GetFontList(4), f->GetFontList(0)));
  EXPECT_FALSE(SameFont(f->GetFontList(4), courier));
  EXPECT_TRUE(SameFont(f->GetFontList(99), f->GetFontList(0)));
  EXPECT_TRUE(SameFont(f->GetFontList(-3), f->GetFontList(0)));

  // Font 4 is not written; outside the list font 0 is left alone.
  const plat::TBytes font0 = g.Fonts().Items(0)->Data;
  // The write to slot 4 is dropped, and the check of font 0's raw record bytes shows it is not
  // sent on to font 0 either.
  f->SetFontList(4, courier);
  EXPECT_EQ(g.Fonts().Items(0)->Data, font0);
  // Index 6 equals the count, so it is refused, and the message names the range 0-5.
  EXPECT_EQ(MessageOf([&] { f->SetFontList(6, courier); }),
            "The index \"6\" of the property \"FontList\" is not in the range 0-5");
  EXPECT_EQ(g.Fonts().Items(0)->Data, font0);
  f->SetFontList(2, courier);
  EXPECT_TRUE(SameFont(f->GetFontList(2), courier));

  // Formats: reads outside fall back to XF 0, writes outside are refused.
  const int32_t xfs = f->FormatListCount();
  // A new book has 21 XFs, so the valid indices are 0-20, the range the refusal messages below
  // name.
  EXPECT_EQ(xfs, 21);
  EXPECT_EQ(f->GetFormatList(-1).Parent, f->GetFormatList(0).Parent);
  EXPECT_TRUE(SameFont(f->GetFormatList(-1).Font, f->GetFormatList(0).Font));
  EXPECT_EQ(f->GetFormatList(xfs).Locked, f->GetFormatList(0).Locked);
  const plat::TBytes xf0 = g.XF().Items(0)->Data;
  TDzvFormat red = f->GetFormatList(15);
  red.Format = u"0.000";
  red.Font = courier;
  // Both a too-large index and a negative one raise, and the checks that follow show XF 0's bytes
  // and the count are untouched.
  EXPECT_EQ(MessageOf([&] { f->SetFormatList(1000, red); }),
            "The index \"1000\" of the property \"FormatList\" is not in the range 0-20");
  EXPECT_EQ(MessageOf([&] { f->SetFormatList(-1, red); }),
            "The index \"-1\" of the property \"FormatList\" is not in the range 0-20");
  EXPECT_EQ(g.XF().Items(0)->Data, xf0);
  EXPECT_EQ(f->FormatListCount(), xfs);

  // A format added, read back and added again is found: nothing added.
  // (Built XFs mark every attribute as used, so one read from a file is
  // found only when the file wrote it so.)
  const int32_t added = f->AddFormat(red);
  // The new XF is appended, so its index equals the old count, 21.
  EXPECT_EQ(added, xfs);
  const int32_t fonts = f->FontListCount();
  // Adding back what GetFormatList returned finds index 21 again, and the unchanged font count
  // shows the Courier font already in the list was reused.
  EXPECT_EQ(f->AddFormat(f->GetFormatList(added)), added);
  EXPECT_EQ(f->AddFormat(red), added);
  EXPECT_EQ(f->FormatListCount(), xfs + 1);
  EXPECT_EQ(f->FontListCount(), fonts);
  EXPECT_EQ(f->GetFormatList(added).Format, u"0.000");
  EXPECT_EQ(f->GetFormatList(added).Font.Name, u"Courier New");
  // After this, XFs 16 and 21 hold the same format; AddFormat returns 16 and the count stays at
  // 22.
  f->SetFormatList(16, red);
  EXPECT_EQ(f->GetFormatList(16).Format, u"0.000");
  EXPECT_EQ(f->AddFormat(f->GetFormatList(16)), 16);
  EXPECT_EQ(f->FormatListCount(), xfs + 1);
}

TEST(LegacyXlsFileApi, PaletteRowsColumnsAndMergedCells) {
  auto f = NewBook();
  // Without a PALETTE record: the default colours (BIFF8 index 8 is black).
  EXPECT_EQ(f->GetColorPalette(1), GetStandardPaletteColor(0));
  EXPECT_EQ(f->GetColorPalette(2), 0xFFFFFFu);
  // xlrd later reads this colour as colour_map[8] = (17, 34, 51), so the lowest byte of the value
  // is red.
  f->SetColorPalette(1, 0x00332211);
  EXPECT_EQ(f->GetColorPalette(1), 0x00332211u);
  EXPECT_EQ(f->GetColorPalette(2), 0xFFFFFFu);
  EXPECT_EQ(f->GetColorPalette(56), GetStandardPaletteColor(55));
  // Index 57 raises, and only the fact that something is raised is checked, not the message.
  EXPECT_NE(MessageOf([&] { f->GetColorPalette(57); }), "(nothing raised)");
  EXPECT_EQ(f->GetUsedPaletteColors().size(), 57u);

  // SetActiveSheet counts sheets from 1, while the workbook's own WorkSheets list starts at 0; in
  // a one-sheet book both name the same sheet.
  f->SetActiveSheet(1);
  TWorkSheet& w = f->GetTWorkbook().WorkSheets(0);
  // Columns beyond 256 are no columns.
  const int32_t columns = w.Columns().Count();
  // Column 257 adds no COLINFO entry and reads back as not hidden.
  f->SetColumnHidden(257, true);
  EXPECT_FALSE(f->GetColumnHidden(257));
  EXPECT_EQ(w.Columns().Count(), columns);
  // Column 256 is the last column; xlrd reports it as colinfo_map[255], which shows the API's
  // columns are 1-based.
  f->SetColumnHidden(256, true);
  EXPECT_TRUE(f->GetColumnHidden(256));
  EXPECT_EQ(f->GetColumnWidthHiddenIsZero(256), 0);
  f->SetColumnWidth(2, 5000);
  EXPECT_EQ(f->GetColumnWidth(2), 5000);
  EXPECT_EQ(f->GetColumnWidthHiddenIsZero(2), 5000);
  EXPECT_EQ(f->GetColumnWidth(3), f->GetDefaultColWidth());

  // Row 4 has no record yet; setting a height creates it and turns auto height off, and
  // SetAutoRowHeight turns it back on.
  EXPECT_TRUE(f->IsEmptyRow(4));
  EXPECT_TRUE(f->GetAutoRowHeight(4));
  f->SetRowHeight(4, 600);
  EXPECT_FALSE(f->IsEmptyRow(4));
  EXPECT_EQ(f->GetRowHeight(4), 600);
  EXPECT_FALSE(f->GetAutoRowHeight(4));
  f->SetAutoRowHeight(4, true);
  EXPECT_TRUE(f->GetAutoRowHeight(4));
  EXPECT_EQ(f->GetRowHeight(5), f->GetDefaultRowHeight());
  f->SetRowHidden(6, true);
  EXPECT_TRUE(f->GetRowHidden(6));
  EXPECT_EQ(f->GetRowHeightHiddenIsZero(6), 0);
  // Row and column formats are XF indices; 16 and 17 are among the 21 XFs of a new book.
  f->SetRowFormat(7, 16);
  EXPECT_EQ(f->GetRowFormat(7), 16);
  f->SetColumnFormat(5, 17);
  EXPECT_EQ(f->GetColumnFormat(5), 17);
  // The arguments are first row, last row and level; the second call has first 12 after last 11
  // and leaves row 11 at level 0.
  f->SetRowOutlineLevel(8, 10, 2);
  f->SetRowOutlineLevel(12, 11, 5);
  EXPECT_EQ(f->GetRowOutlineLevel(9), 2);
  EXPECT_EQ(f->GetRowOutlineLevel(11), 0);
  f->SetColOutlineLevel(3, 4, 1);
  EXPECT_EQ(f->GetColOutlineLevel(4), 1);

  // Arguments are row1, col1, row2, col2: (5,1,5,4) spans row 5, columns 1-4, printed Left-first
  // as "1,5,4,5".
  f->MergeCells(2, 2, 3, 3);
  f->MergeCells(5, 1, 5, 4);
  EXPECT_EQ(f->CellMergedListCount(), 2);
  EXPECT_EQ(Range(f->GetCellMergedList(0)), "2,2,3,3");
  EXPECT_EQ(Range(f->GetCellMergedList(1)), "1,5,4,5");
  // List indices outside the merges return the one-cell range 1,1,1,1 instead of raising.
  EXPECT_EQ(Range(f->GetCellMergedList(5)), "1,1,1,1");
  EXPECT_EQ(Range(f->GetCellMergedList(-1)), "1,1,1,1");
  EXPECT_EQ(Range(f->GetCellMergedBounds(3, 3)), "2,2,3,3");
  // A cell in no merge returns itself as a one-cell range.
  EXPECT_EQ(Range(f->GetCellMergedBounds(9, 9)), "9,9,9,9");
  f->UnMergeCells(2, 2, 3, 3);
  EXPECT_EQ(f->CellMergedListCount(), 1);
  // The autofit calls are only run here; nothing they compute is checked.
  f->AutofitRow(1, 20, true, false, 1.0L);
  f->AutofitCol(1, 5, false, 1.0L);
  f->AutofitRowsOnWorkbook(true, true, 1.0L);

  // Facts of the saved file as xlrd reads them.
  const std::string out = kit::XlrdOfSaved(
      *f,
      "s = b.sheet_by_index(0)\n"
      "print(s.colinfo_map[1].width, s.colinfo_map[255].hidden, s.rowinfo_map[5].hidden,"
      " s.rowinfo_map[8].outline_level, s.colinfo_map[3].outline_level, s.merged_cells, b.colour_map[8])");
  // Width 5000 is column 2 at colinfo_map[1], hidden column 256 is entry 255, hidden row 6 is
  // rowinfo_map[5], and (4, 5, 0, 4) is the kept merge on row 5, columns 1-4, in xlrd's 0-based,
  // end-exclusive form.
  EXPECT_EQ(out, "5000 1 1 2 1 [(4, 5, 0, 4)] (17, 34, 51)\n");
}

TEST(LegacyXlsFileApi, SettingsBySheetKind) {
  auto f = OpenBook("legacyxls/chart_sheet.xls");
  // Sheet 3 of this fixture is a chart sheet and sheet 1 a worksheet with frozen panes and an
  // autofilter.
  ASSERT_EQ(f->SheetCount(), 3);
  f->SetActiveSheet(3);
  // A chart sheet reads the defaults and keeps none of these writes.
  f->SetShowGridLines(false);
  f->SetPrintScale(50);
  f->SetPrintXResolution(300);
  f->SetSheetZoom(75);
  EXPECT_TRUE(f->GetShowGridLines());
  EXPECT_TRUE(f->GetShowGridHeaders());
  EXPECT_TRUE(f->GetPrintGridLines());
  EXPECT_FALSE(f->GetPrintHCentered());
  EXPECT_FALSE(f->GetPrintToFit());
  EXPECT_EQ(f->GetPrintScale(), 100);
  // With the writes above dropped, the chart sheet reports the same resolution on both axes, 600.
  EXPECT_EQ(f->GetPrintXResolution(), 600);
  EXPECT_EQ(f->GetPrintYResolution(), 600);
  EXPECT_EQ(f->GetPrintCopies(), 1);
  EXPECT_EQ(f->GetPrintNumberOfHorizontalPages(), 1);
  EXPECT_EQ(f->GetPrintPaperSize(), 0);
  EXPECT_EQ(f->GetPrintOptions(), 0);
  EXPECT_TRUE(f->GetPrinterDriverSettings().Data.empty());
  EXPECT_TRUE(f->GetOutlineSummaryRowsBelowDetail());
  EXPECT_FALSE(f->GetOutlineAutomaticStyles());
  EXPECT_EQ(f->GetColumnFormat(1), -1);
  EXPECT_EQ(f->GetRowFormat(1), 0);
  EXPECT_EQ(f->GetDefaultColWidth(), 10);
  EXPECT_EQ(f->GetDefaultRowHeight(), 255);
  EXPECT_TRUE(f->GetAutoRowHeight(1));
  EXPECT_EQ(Range(f->GetAutoFilterRange()), "-1,-1,-1,-1");
  EXPECT_FALSE(f->HasAutoFilter(1, 1));
  EXPECT_EQ(f->GetPicturesCount(0), 0);
  EXPECT_EQ(f->HyperLinkCount(), 0);
  // On a chart sheet a hyperlink read fails with a typecast error, not an index error.
  EXPECT_EQ(MessageOf([&] { f->GetHyperLink(1); }), "Invalid class typecast");
  // Header, footer and margins reach the chart sheet too.
  f->SetPageHeader(u"&CChart head");
  EXPECT_EQ(f->GetPageHeader(), u"&CChart head");
  TXlsMargins m = f->GetMargins();
  m.Left = 1.25L;
  f->SetMargins(m);
  EXPECT_EQ(f->GetMargins().Left, 1.25L);

  // A worksheet takes them.
  f->SetActiveSheet(1);
  f->SetShowGridLines(false);
  f->SetPrintScale(50);
  f->SetPrintXResolution(300);
  EXPECT_FALSE(f->GetShowGridLines());
  EXPECT_EQ(f->GetPrintScale(), 50);
  EXPECT_EQ(f->GetPrintXResolution(), 300);
  int32_t row = 0, col = 0;
  f->GetFrozenPanes(row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(1, 1));
  // The arguments name the first row and column that scroll: xlrd later reads horz_split_pos 1 and
  // vert_split_pos 0, so one row is frozen and no column.
  f->FreezePanes(2, 1);
  f->GetFrozenPanes(row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(2, 1));
  // This sheet has an autofilter over A1:D4; a new one has none.
  EXPECT_EQ(Range(f->GetAutoFilterRange()), "1,1,4,4");
  EXPECT_TRUE(f->HasAutoFilter(4, 4));
  EXPECT_FALSE(f->HasAutoFilter(5, 4));
  EXPECT_EQ(Range(NewBook()->GetAutoFilterRange()), "0,0,0,0");
  f->InsertHPageBreak(10);
  f->InsertVPageBreak(3);
  EXPECT_TRUE(f->HasHPageBreak(10));
  EXPECT_FALSE(f->HasHPageBreak(9));
  EXPECT_TRUE(f->HasVPageBreak(3));
  f->DeleteVPageBreak(3);
  EXPECT_FALSE(f->HasVPageBreak(3));

  // Options: R1C1 is the first worksheet's, written to every worksheet.
  EXPECT_FALSE(f->GetOptionsR1C1());
  // Before the insert, Items(1) is the second sheet, and it also shows R1C1 set, because the write
  // goes to every worksheet.
  f->SetOptionsR1C1(true);
  EXPECT_TRUE(f->GetTWorkbook().Sheets().Items(1)->IsR1C1());
  // After the insert, position 1 holds a sheet that is not a worksheet, so the first worksheet is
  // Items(1), and clearing it there turns the option off.
  f->InsertAndCopySheets(3, 1, 1);
  ASSERT_FALSE(f->IsWorksheet(1));
  f->GetTWorkbook().Sheets().Items(1)->SetIsR1C1(false);
  EXPECT_FALSE(f->GetOptionsR1C1());
  f->SetInvalidateFormulas(false);
  EXPECT_FALSE(f->IsFileModified());
  f->SetOptions1904Dates(true);
  EXPECT_TRUE(f->GetOptions1904Dates());
  f->SetOptionsPrecisionAsDisplayed(true);
  EXPECT_TRUE(f->GetOptionsPrecisionAsDisplayed());

  // The worksheet edited above is now sheet 2 because of the inserted sheet; xlrd finds it by
  // name.
  f->SetActiveSheet(2);
  const std::string out = kit::XlrdOfSaved(*f,
                                           "s = b.sheet_by_name('Data')\n"
                                           "print(b.datemode, s.show_grid_lines, s.panes_are_frozen,"
                                           " s.horz_split_pos, s.vert_split_pos, s.horizontal_page_breaks,"
                                           " s.vertical_page_breaks)");
  // datemode 1 comes from the 1904 setting, row break 10 reads as (10, 0, 255), and the deleted
  // column break leaves an empty list.
  EXPECT_EQ(out, "1 0 1 1 0 [(10, 0, 255)] []\n");
}

TEST(LegacyXlsFileApi, PicturesByIndexAndByRow) {
  auto f = NewBook();
  f->SetActiveSheet(1);
  // With no pictures the range is 0 to count-1, which prints as "0--1".
  EXPECT_EQ(MessageOf([&] { f->DeleteImage(0); }),
            "The index \"0\" of the property \"ImageIndex\" is not in the range 0--1");
  f->AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(3, 2, 5, 4, u"first"), TDzvAnchorType::at_MoveAndResize);
  f->AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(7, 1, 9, 2, u"seventh"), TDzvAnchorType::at_MoveAndResize);
  f->AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(3, 6, 4, 8, u"second"), TDzvAnchorType::at_MoveAndResize);
  // BeginSheet builds the per-row index that the row-based calls use; row 0 means all pictures in
  // their overall order.
  f->BeginSheet();
  EXPECT_EQ(f->GetPicturesCount(3), 2);
  EXPECT_EQ(f->GetPicturesCount(7), 1);
  EXPECT_EQ(f->GetPicturesCount(5), 0);
  EXPECT_EQ(f->GetPicturesCount(0), 3);
  // Row 3 holds pictures 0 and 2, so the second picture in row 3 is overall picture 2: within a
  // row they keep their overall order.
  EXPECT_EQ(f->GetPictureName(3, 1), f->GetPictureName(0, 2));
  EXPECT_EQ(f->GetPictureName(7, 0), f->GetPictureName(0, 1));
  // Both an index past the row's count and a row without pictures raise "Argument out of range".
  EXPECT_EQ(MessageOf([&] { f->GetPictureName(3, 2); }), "Argument out of range");
  EXPECT_EQ(MessageOf([&] { f->GetPictureName(5, 0); }), "Argument out of range");

  // Without a stream only the anchor, 1-based.
  TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
  TClientAnchor anchor;
  // With a null stream only the anchor is filled and the type stays as the caller set it.
  f->GetPicture(7, 0, nullptr, type, anchor);
  EXPECT_EQ(type, TXlsImgTypes::xli_Unknown);
  EXPECT_EQ(std::make_tuple(anchor.Row1, anchor.Col1, anchor.Row2, anchor.Col2), std::make_tuple(7, 1, 9, 2));
  plat::TMemoryStream bytes;
  f->GetPicture(3, 0, &bytes, type, anchor);
  EXPECT_EQ(type, TXlsImgTypes::xli_Png);
  EXPECT_EQ(bytes.Bytes(), Png());

  TImageProperties moved = kit::ImageProps(11, 3, 12, 5);
  moved.dx1 = 100;
  moved.dy2 = 200;
  // The picture anchored at row 7 is moved and re-anchored; read by its overall index 1, the
  // anchor type reads back as Flag 3.
  f->AssignPictureProperties(7, 0, moved, TDzvAnchorType::at_DontMoveAndDontResize);
  f->GetPicture(0, 1, nullptr, type, anchor);
  EXPECT_EQ(anchor.Flag, 3);
  EXPECT_EQ(std::make_tuple(anchor.Row1, anchor.Col1, anchor.Dx1, anchor.Row2, anchor.Col2, anchor.Dy2),
            std::make_tuple(11, 3, 100, 12, 5, 200));
  // The row index is a snapshot until the next BeginSheet.
  EXPECT_EQ(f->GetPicturesCount(7), 1);
  // After the rebuild the moved picture is found under its new start row, 11.
  f->BeginSheet();
  EXPECT_EQ(f->GetPicturesCount(7), 0);
  EXPECT_EQ(f->GetPicturesCount(11), 1);

  // ClearImage replaces the picture's bytes, which then read back as BMP; AssignPicture puts PNG
  // bytes back.
  f->ClearImage(2);
  plat::TMemoryStream cleared;
  f->GetPicture(0, 2, &cleared, type, anchor);
  EXPECT_EQ(type, TXlsImgTypes::xli_Bmp);
  f->AssignPicture(0, 2, Png(), TXlsImgTypes::xli_Png);
  // Three pictures give the range 0-2; deleting picture 0 leaves two.
  EXPECT_EQ(MessageOf([&] { f->DeleteImage(3); }),
            "The index \"3\" of the property \"ImageIndex\" is not in the range 0-2");
  EXPECT_EQ(MessageOf([&] { f->ClearImage(-1); }),
            "The index \"-1\" of the property \"ImageIndex\" is not in the range 0-2");
  f->DeleteImage(0);
  EXPECT_EQ(f->GetPicturesCount(0), 2);
}

TEST(LegacyXlsFileApi, CommentsHyperlinksAndNames) {
  auto f = NewBook(2);
  f->SetActiveSheet(1);
  // Comments by row, in column order.
  f->SetCellComment(2, 4, u"", kit::ImageProps(1, 5, 4, 7));
  EXPECT_EQ(f->GetCommentsCount(2), 0);
  f->SetCellComment(2, 4, u"right", kit::ImageProps(1, 5, 4, 7));
  // Added out of column order but listed by column, so index 0 on row 2 is the column-2 comment
  // "left".
  f->SetCellComment(2, 2, u"left", kit::ImageProps(1, 3, 4, 5));
  EXPECT_EQ(f->GetCommentsCount(2), 2);
  EXPECT_EQ(f->GetCommentsCount(100), 0);
  EXPECT_EQ(f->GetCommentText(2, 0), u"left");
  EXPECT_EQ(f->GetCommentColumn(2, 1), 4);
  // A row without comments reads as column 1 with empty text, but an index past a row's count, row
  // 0 or an AssignComment on a row without comments raise, each naming an index one below the
  // value passed.
  EXPECT_EQ(f->GetCommentColumn(100, 0), 1);
  EXPECT_EQ(f->GetCommentText(100, 0), u"");
  EXPECT_EQ(MessageOf([&] { f->GetCommentText(2, 2); }), "List index out of bounds (2)");
  EXPECT_EQ(MessageOf([&] { f->GetCommentsCount(0); }), "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf([&] { f->AssignComment(100, 0, u"x"); }), "List index out of bounds (99)");
  EXPECT_EQ(f->GetCellComment(2, 4), u"right");
  EXPECT_EQ(f->GetCellComment(2, 3), u"");
  // SetCellComment on a cell that has one replaces its text.
  f->SetCellComment(2, 4, u"changed", kit::ImageProps(1, 5, 4, 7));
  EXPECT_EQ(f->GetCellComment(2, 4), u"changed");
  f->AssignComment(2, 0, u"left again");
  EXPECT_EQ(f->GetCellComment(2, 2), u"left again");
  // Empty text deletes a comment, through AssignComment or through SetCellComment.
  f->AssignComment(2, 0, u"");
  EXPECT_EQ(f->GetCommentsCount(2), 1);
  f->SetCellComment(2, 4, u"", kit::ImageProps(1, 5, 4, 7));
  EXPECT_EQ(f->GetCommentsCount(2), 0);
  // The only comment left; xlrd reports it at (2, 0), the 0-based form of row 3, column 1.
  f->SetCellComment(3, 1, u"kept", kit::ImageProps(2, 2, 5, 4));

  // Hyperlinks, 1-based.
  EXPECT_EQ(MessageOf([&] { f->GetHyperLink(0); }),
            "The index \"0\" of the property \"HyperLinkIndex\" is not in the range 1-0");
  THyperLink url;
  url.LinkType = THyperLinkType::hl_URL;
  url.Text = u"https://example.com/";
  url.Description = u"Example";
  // Ranges are Left,Top,Right,Bottom: {2,6,2,6} later reads in xlrd as row 5, column 1, 0-based.
  f->AddHyperLink({1, 1, 1, 1}, url);
  THyperLink file;
  file.LinkType = THyperLinkType::hl_LocalFile;
  file.Text = u"report.xls";
  f->AddHyperLink({2, 4, 3, 5}, file);
  EXPECT_EQ(f->HyperLinkCount(), 2);
  EXPECT_EQ(f->GetHyperLink(1).Text, u"https://example.com/");
  EXPECT_EQ(Range(f->GetHyperLinkCellRange(2)), "2,4,3,5");
  EXPECT_EQ(MessageOf([&] { f->GetHyperLink(3); }),
            "The index \"3\" of the property \"HyperLinkIndex\" is not in the range 1-2");
  f->SetHyperLinkCellRange(2, {2, 6, 2, 6});
  EXPECT_EQ(Range(f->GetHyperLinkCellRange(2)), "2,6,2,6");
  url.Description = u"Changed";
  f->SetHyperLink(1, url);
  EXPECT_EQ(f->GetHyperLink(1).Description, u"Changed");
  f->AddHyperLink({9, 9, 9, 9}, url);
  // Links are numbered from 1, so this deletes the third one, added just above.
  f->DeleteHyperLink(3);
  EXPECT_EQ(f->HyperLinkCount(), 2);

  // Defined names, 1-based, on the active sheet's cells.
  TXlsNamedRange tax{u"Tax", u"=Sheet1!$A$1:$C$10", 0, 0};
  f->AddRange(tax);
  // AddRange leaves the caller's sheet index as it was.
  EXPECT_EQ(tax.NameSheetIndex, 0);
  TXlsNamedRange local{u"Local", u"=Sheet!$B$2", 0, 2};
  f->AddRange(local);
  TXlsNamedRange bad{u"A1", u"=Sheet1!$A$1", 0, 0};
  // The name "A1" is refused, nothing is added, and the caller's struct is unchanged.
  EXPECT_EQ(MessageOf([&] { f->AddRange(bad); }), "Invalid named range: \"A1\"");
  EXPECT_EQ(bad.NameSheetIndex, 0);
  EXPECT_EQ(f->GetExcelNameCount(), 2);
  EXPECT_EQ(f->GetRangeName(1), u"Tax");
  // $A$1:$C$10 gives rows 1-10 and columns 1-3.
  EXPECT_EQ(std::make_tuple(f->GetRangeR1(1), f->GetRangeC1(1), f->GetRangeR2(1), f->GetRangeC2(1)),
            std::make_tuple(1, 1, 10, 3));
  // The global name reports sheet 1, the active sheet whose cells it points at.
  EXPECT_EQ(f->GetRangeSheet(1), 1);
  EXPECT_EQ(f->GetRangeSheet(2), 2);
  // Moving the far corner rewrites the formula: xlrd reads Tax as Sheet1!$A$1:$D$12.
  f->SetRangeR2(1, 12);
  f->SetRangeC2(1, 4);
  EXPECT_EQ(f->GetRangeR2(1), 12);
  // Names are 1-based; the error names the 0-based index 2.
  EXPECT_EQ(MessageOf([&] { f->GetRangeName(3); }), "List index out of bounds (2)");

  const std::string out = kit::XlrdOfSaved(
      *f,
      "s = b.sheet_by_index(0)\n"
      "print(sorted((k, v.text) for k, v in s.cell_note_map.items()))\n"
      "print([(h.frowx, h.fcolx, h.lrowx, h.type, h.url_or_path, h.desc) for h in s.hyperlink_list])\n"
      "print([(n.name, n.scope, n.result.text) for n in b.name_obj_list])");
  EXPECT_EQ(out,
            "[((2, 0), 'kept')]\n"
            "[(0, 0, 0, 'url', 'https://example.com/', 'Changed'), (5, 1, 5, 'local file', b'report.xls', None)]\n"
            "[('Tax', -1, 'Sheet1!$A$1:$D$12'), ('Local', 1, 'Sheet!$B$2')]\n");
}

TEST(LegacyXlsFileApi, AnchorsFromPixels) {
  TImageProperties p;
  // CalcImageAnchor refuses a null file before any measuring.
  EXPECT_EQ(MessageOf([&] { CalcImageAnchor(nullptr, 1, 1, 0, 0, 20, 56, p); }), "There is no open file");
  auto f = NewBook();
  f->SetActiveSheet(1);
  // Width 2048 makes a column 56 pixels wide and height 300 a row 20 pixels tall, as the full-cell
  // case below shows.
  for (int32_t c = 1; c <= 4; ++c) f->SetColumnWidth(c, 2048);
  for (int32_t r = 1; r <= 4; ++r) f->SetRowHeight(r, 300);
  // 56 x 20 pixels fill cell A1 exactly.
  CalcImageAnchor(f.get(), 1, 1, 0, 0, 20, 56, p);
  // A full cell ends at dx2 1024 and dy2 255 of the start cell itself.
  EXPECT_EQ(std::make_tuple(p.Col1, p.Row1, p.Col2, p.Row2, p.dx1, p.dy1, p.dx2, p.dy2),
            std::make_tuple(1, 1, 1, 1, 0, 0, 1024, 255));
  // Offsets move the start; half a cell further ends half-way.
  CalcImageAnchor(f.get(), 1, 1, 30, 84, 20, 56, p);
  EXPECT_EQ(std::make_tuple(p.Col1, p.Row1, p.Col2, p.Row2, p.dx1, p.dy1, p.dx2, p.dy2),
            std::make_tuple(2, 2, 3, 3, 512, 128, 512, 128));
  // A picture reaching past the last row is moved up to end on it.
  CalcImageAnchor(f.get(), 65535, 1, 0, 0, 100, 10, p);
  EXPECT_EQ(p.Row2, 65536);
  EXPECT_EQ(p.Row1, 65536 - 5);
  // A hidden start column measures 0: the picture starts in the next one.
  f->SetColumnHidden(1, true);
  // With column 1 at 0 pixels, the 10-pixel offset falls into column 2: 10 of its 56 pixels is
  // 1024 × 10 / 56 ≈ 182.9, rounded to 183.
  CalcImageAnchor(f.get(), 1, 1, 0, 10, 20, 56, p);
  EXPECT_EQ(std::make_tuple(p.Col1, p.dx1), std::make_tuple(2, 183));
}

// A workbook edited through every family, saved, and read by xlrd, by
// olefile, by the engine again and by LibreOffice: a LibreOffice fixture
// (with its property streams and its own storage) and a new file.
void EditSaveAndCheck(TLegacyXlsFile& f, const kit::fs::path& original, const std::string& sheet) {
  kit::Scratch scratch;
  const plat::UString sheetName = plat::FromUtf8(sheet);
  f.SetActiveSheet(1);
  // Picture anchored from row 3, column 2 to row 8, column 5; the reopened file and openpyxl must
  // both find it at that start.
  f.AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(3, 2, 8, 5, u"logo"), TDzvAnchorType::at_MoveAndResize);
  f.SetCellComment(2, 2, u"Check this", kit::ImageProps(1, 3, 5, 5));
  THyperLink url;
  url.Text = u"https://example.com/page";
  url.Description = u"site";
  f.AddHyperLink({1, 7, 1, 7}, url);
  THyperLink file;
  file.LinkType = THyperLinkType::hl_LocalFile;
  file.Text = u"other.xls";
  f.AddHyperLink({2, 7, 2, 7}, file);
  TXlsNamedRange tax{u"Tax", u"=" + sheetName + u"!$A$1:$C$10", 0, 0};
  f.AddRange(tax);
  // A one-character name with code 6 is a built-in name; xlrd lists it as Print_Area scoped to the
  // first sheet.
  TXlsNamedRange printArea{plat::UString(1, char16_t{6}), u"=" + sheetName + u"!$A$1:$D$12", 0, 1};
  f.AddRange(printArea);
  f.MergeCells(15, 1, 16, 3);
  // openpyxl later reads this autofilter as A1:C1.
  f.SetAutoFilter(1, 1, 3);
  f.FreezePanes(2, 1);
  f.SetSheetZoom(75);
  f.SetColumnWidth(4, 5000);
  f.SetRowHeight(4, 600);
  f.SetRowHidden(6, true);
  f.SetColorPalette(1, 0x00332211);
  const plat::UString target = U(scratch / "edited.xls");
  f.Save(false, target);

  // The script takes the Workbook stream out of the OLE container with olefile and hands its bytes
  // to xlrd; _FilterDatabase is left out so only the two added names are compared.
  const std::string facts = "import sys, olefile, xlrd\n"
                            "w = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
                            "b = xlrd.open_workbook(file_contents=w, formatting_info=True)\n"
                            "s = b.sheet_by_index(0)\n"
                            "print(sorted((k, v.text) for k, v in s.cell_note_map.items()))\n"
                            "print([(h.frowx, h.fcolx, h.type, h.url_or_path) for h in s.hyperlink_list])\n"
                            "print(sorted((n.name, n.scope, n.result.text) for n in b.name_obj_list if n.name != "
                            "'_FilterDatabase'))\n"
                            "print(s.merged_cells, s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos, "
                            "s.scl_mag_factor)\n"
                            "print(s.colinfo_map[3].width, s.rowinfo_map[3].height, s.rowinfo_map[5].hidden, "
                            "b.colour_map[8])\n";
  kit::WriteBytes(scratch / "facts.py", plat::TBytes(facts.begin(), facts.end()));
  std::string out;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + kit::Quoted(scratch / "facts.py") + " " +
                                kit::Quoted(scratch / "edited.xls"),
                            out),
            0)
      << out;
  // The comment at 2,2 reads as (1, 1); links at {1,7,…} and {2,7,…} read as row 6, columns 0 and
  // 1; the merge reads as (14, 16, 0, 3); column 4 and row 4 are map entries 3.
  EXPECT_EQ(out, "[((1, 1), 'Check this')]\n"
                 "[(6, 0, 'url', 'https://example.com/page'), (6, 1, 'local file', b'other.xls')]\n"
                 "[('Print_Area', 0, '" + sheet + "!$A$1:$D$12'), ('Tax', -1, '" + sheet + "!$A$1:$C$10')]\n"
                 "[(14, 16, 0, 3)] 1 1 0 75\n"
                 "5000 600 1 (17, 34, 51)\n")
      << sheet;

  // Every stream but Workbook as it was.
  const kit::fs::path oracle = Data("legacyxls/xls_oracle.py");
  // The oracle compares every stream of the two files except Workbook; its first output line is
  // skipped and the rest must be "same".
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + kit::Quoted(oracle) + " streams " + kit::Quoted(original) + " " +
                                kit::Quoted(scratch / "edited.xls"),
                            out),
            0)
      << out;
  EXPECT_EQ(out.substr(out.find('\n') + 1), "same\n");

  // Opened again: the picture's bytes, found by its row.
  TLegacyXlsFile again(nullptr);
  again.Connect();
  again.OpenFile(target);
  again.SetActiveSheet(1);
  again.BeginSheet();
  ASSERT_EQ(again.GetPicturesCount(3), 1);
  plat::TMemoryStream picture;
  TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
  TClientAnchor anchor;
  again.GetPicture(3, 0, &picture, type, anchor);
  EXPECT_EQ(picture.Bytes(), Png());
  EXPECT_EQ(type, TXlsImgTypes::xli_Png);
  EXPECT_EQ(std::make_tuple(anchor.Row1, anchor.Col1, anchor.Row2, anchor.Col2), std::make_tuple(3, 2, 8, 5));
  EXPECT_EQ(again.GetCellComment(2, 2), u"Check this");
  EXPECT_TRUE(again.HasAutoFilter());

  // LibreOffice converts it; openpyxl finds picture, comment, autofilter
  // and print area.
  ASSERT_EQ(kit::RunCommand("cd " + kit::Quoted(scratch / "") + " && " +
                                testsupport::OfficeHeadless(scratch / "profile") +
                                " --convert-to xlsx edited.xls >/dev/null 2>&1",
                            out),
            0)
      << "soffice (libreoffice-calc-nogui) failed";
  // openpyxl's anchors are 0-based, so the picture's start at row 3, column 2 reads as (2, 1).
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print([(i.anchor._from.row, i.anchor._from.col) for i in ws._images])\n"
                            "print(ws['B2'].comment.text if ws['B2'].comment else None)\n"
                            "print(ws.auto_filter.ref, ws.print_area)\" " +
                                kit::Quoted(scratch / "edited.xlsx"),
                            out),
            0)
      << out;
  // The autofilter covers its header row.
  EXPECT_EQ(out, "[(2, 1)]\nCheck this\nA1:C1 ['$A$1:$D$12']\n") << sheet;
}

TEST(LegacyXlsFileApi, EditedWorkbooksAsOtherProgramsReadThem) {
  // The LibreOffice file is compared stream by stream with itself on disk.
  const kit::fs::path fixture = Data("legacyxls/lo_cells.xls");
  auto f = OpenBook("legacyxls/lo_cells.xls");
  EditSaveAndCheck(*f, fixture, "Cells");

  kit::Scratch scratch;
  // The new book's streams are compared with an empty workbook written to disk.
  kit::WriteBytes(scratch / "empty.xls", kit::EmptyWorkbookBytes());
  auto n = NewBook();
  EditSaveAndCheck(*n, scratch / "empty.xls", "Sheet1");
}

}  // namespace legacyxlsfileapitest
}  // namespace legacyxls
