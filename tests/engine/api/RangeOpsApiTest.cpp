// Range insert, copy, move and delete through the workbook object, and
// sheets copied from another workbook: what openpyxl and xlrd read of the
// saved files, and what our reader reads back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/Formula.h"
#include "engine/core/HyperLink.h"
#include "engine/core/RichString.h"

namespace dzv {
namespace {
namespace range_ops_api_test {

using testing::CoreErrorOf;
using testing::RunPython;
using testing::TempDir;
using testing::XlsMessageOf;

std::unique_ptr<TDzvSpreadsheet> NewBook(int32_t sheets = 1) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(sheets);
  book->AllowOverwritingFiles = true;
  return book;
}

void SetText(TSpreadsheet& book, int32_t row, int32_t col, const char* text) {
  book.SetCellValue(row, col, TCellValue::FromString(plat::FromUtf8(text)), -1);
}

void SetFormula(TSpreadsheet& book, int32_t row, int32_t col, const char* text) {
  book.SetCellValue(row, col, TCellValue::FromFormula(TFormula::Create(plat::FromUtf8(text))), -1);
}

TXlsCellRange Range(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TXlsCellRange::Create(top, left, bottom, right);
}

// Every cell of the first sheet (or the named one) as openpyxl reads the
// .xlsx save: "A1=1 B1==A1+1 ...", row by row.
std::string Cells(TDzvSpreadsheet& book, const std::string& sheet = "") {
  TempDir dir;
  const auto path = dir / "book.xlsx";
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[sys.argv[2]] if len(sys.argv) > 2 and sys.argv[2] else wb.worksheets[0]
out = []
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            v = c.value
            if isinstance(v, float) and v == int(v): v = int(v)
            out.append('%s=%s' % (c.coordinate, v))
print(' '.join(out))
)", testing::Quote(path) + (sheet.empty() ? "" : " " + testing::Quote(sheet)));
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  std::string text = result.Output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A1:B2 holding 1, 2 / 3, 4; markers in A5, C5 and A11.
std::unique_ptr<TDzvSpreadsheet> BlockBook() {
  auto book = NewBook();
  book->SetCellNumber(1, 1, 1, -1);
  book->SetCellNumber(1, 2, 2, -1);
  book->SetCellNumber(2, 1, 3, -1);
  book->SetCellNumber(2, 2, 4, -1);
  SetText(*book, 5, 1, "a5");
  SetText(*book, 5, 3, "c5");
  SetText(*book, 11, 1, "a11");
  return book;
}

// ---- insert and copy ----

TEST(InsertAndCopyRange, ModesPlaceTheCopiesAndShiftWhatTheySay) {
  struct TCase {
    int32_t InsertMode, CopyMode;
    const char* Expected;
  };
  const TCase cases[] = {
      // Copies over rows 5-10 without shifting: a5 is overwritten, a11 stays.
      {0, 0, "A1=1 B1=2 A2=3 B2=4 A5=1 B5=2 C5=c5 A6=3 B6=4 A7=1 B7=2 A8=3 B8=4 A9=1 B9=2 A10=3 B10=4 A11=a11"},
      // Six whole rows go in at row 5: the old row 5 lands on row 11.
      {2, 0,
       "A1=1 B1=2 A2=3 B2=4 A5=1 B5=2 A6=3 B6=4 A7=1 B7=2 A8=3 B8=4 A9=1 B9=2 A10=3 B10=4 A11=a5 C11=c5 "
       "A17=a11"},
      // Only space, only below the range's columns: C5 stays where it was.
      {4, 2, "A1=1 B1=2 A2=3 B2=4 C5=c5 A11=a5 A17=a11"},
      // Side by side from C5 on without shifting.
      {1, 0, "A1=1 B1=2 A2=3 B2=4 A5=a5 C5=1 D5=2 E5=1 F5=2 G5=1 H5=2 C6=3 D6=4 E6=3 F6=4 G6=3 H6=4 A11=a11"},
  };
  for (const TCase& c : cases) {
    auto book = BlockBook();
    const int32_t col = c.InsertMode == 1 ? 3 : 1;
    book->InsertAndCopyRange(Range(1, 1, 2, 2), 5, col, 3, c.InsertMode, c.CopyMode, nullptr, 0, 0);
    EXPECT_EQ(Cells(*book), c.Expected) << "insert mode " << c.InsertMode;
  }
}

// Reversed corners are put in order; a copy that overlaps its source reads
// each cell before writing over it; relative references follow the copy.
TEST(InsertAndCopyRange, OverlappingCopiesAndReversedCornersKeepTheSource) {
  auto book = NewBook();
  book->SetCellNumber(1, 1, 10, -1);
  book->SetCellNumber(2, 1, 20, -1);
  SetFormula(*book, 1, 2, "=A1*2");
  SetFormula(*book, 2, 2, "=$A$1+A2");
  book->InsertAndCopyRange(Range(2, 2, 1, 1), 2, 1, 2, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(Cells(*book), "A1=10 B1==A1*2 A2=10 B2==A2*2 A3=20 B3==$A$1+A3 A4=10 B4==A4*2 A5=20 B5==$A$1+A5");
}

TEST(InsertAndCopyRange, ChecksComeBeforeAnyChange) {
  auto book = BlockBook();
  const int32_t maxRow = DzvConsts::MaxRow() + 1, maxCol = DzvConsts::MaxColumn() + 1;
  EXPECT_EQ(CoreErrorOf([&] { book->InsertAndCopyRange(Range(0, 1, 2, 2), 5, 1, 1, 0, 0, nullptr, 0, 0); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertAndCopyRange(Range(1, 1, maxRow + 1, 2), 5, 1, 1, 0, 0, nullptr, 0, 0); }),
            3);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertAndCopyRange(Range(1, 1, 2, maxCol + 1), 5, 1, 1, 0, 0, nullptr, 0, 0); }),
            4);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertAndCopyRange(Range(1, 1, 2, 2), 5, 0, 1, 0, 0, nullptr, 0, 0); }), 4);
  auto other = NewBook(2);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertAndCopyRange(Range(1, 1, 2, 2), 5, 1, 1, 0, 0, other.get(), 3, 0); }), 5);
  // Copies that would end below the last row.
  EXPECT_EQ(XlsMessageOf([&] { book->InsertAndCopyRange(Range(1, 1, 2, 2), maxRow, 1, 1, 0, 0, nullptr, 0, 0); }),
            72);
  EXPECT_EQ(XlsMessageOf([&] { book->InsertAndCopyRange(Range(1, 1, 2, 2), maxRow, 1, 1, 2, 0, nullptr, 0, 0); }),
            43);
  EXPECT_EQ(Cells(*book), "A1=1 B1=2 A2=3 B2=4 A5=a5 C5=c5 A11=a11");
  auto empty = std::make_unique<TDzvSpreadsheet>();
  EXPECT_EQ(CoreErrorOf([&] { empty->InsertAndCopyRange(Range(1, 1, 1, 1), 2, 1, 1, 0, 0, nullptr, 0, 0); }), 2);
}

// A range of another workbook comes with its formats (equal formats of this
// workbook), its row heights and its merged cells, moved to the
// destination; the source workbook can go before the save.
TEST(InsertAndCopyRange, FromAnotherWorkbookMapsFormatsRowsAndMerges) {
  auto book = NewBook();
  SetText(*book, 1, 1, "own");
  {
    auto source = NewBook(2);
    source->SetActiveSheet(2);
    TDzvFormat bold = source->GetFormat(0);
    bold.Font.Name = u"Times New Roman";
    bold.Font.Style = FsBold;
    const int32_t xf = source->AddFormat(bold);
    source->SetCellNumber(2, 2, 7.5, xf);
    SetText(*source, 2, 3, "text");
    SetFormula(*source, 3, 2, "=B2*2");
    source->MergeCells(3, 3, 3, 4);
    source->SetRowHeight(3, 600);
    book->InsertAndCopyRange(Range(2, 1, 3, DzvConsts::MaxColumn() + 1), 4, 1, 2, 2, 0, source.get(), 2, 0);
  }
  EXPECT_EQ(Cells(*book), "A1=own B4=7.5 C4=text B5==B4*2 B6=7.5 C6=text B7==B6*2");
  TempDir dir;
  const auto path = dir / "copied.xls";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
def font(r, c): return b.font_list[b.xf_list[s.cell_xf_index(r, c)].font_index]
print(sorted(s.merged_cells), font(3, 1).name, font(3, 1).weight, font(0, 0).name, s.rowinfo_map[4].height,
      s.rowinfo_map[6].height)
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "[(4, 5, 2, 4), (6, 7, 2, 4)] Times New Roman 700 Arial 600 600\n");
}

// Whole rows of another workbook bring their keep-together levels to rows
// that were there already; rows made by the copy start without one.
TEST(InsertAndCopyRange, KeepTogetherLevelsGoToRowsThatExist) {
  auto source = NewBook();
  source->SetCellNumber(2, 1, 1, -1);
  source->SetCellNumber(3, 1, 2, -1);
  source->KeepRowsTogether(2, 4, true, 2);
  auto book = NewBook();
  book->SetRowHeight(4, 300);
  book->InsertAndCopyRange(Range(2, 1, 3, DzvConsts::MaxColumn() + 1), 4, 1, 1, 0, 0, source.get(), 1, 0);
  EXPECT_EQ(book->GetKeepRowsTogether(4), 2);
  EXPECT_EQ(book->GetKeepRowsTogether(5), 0);
  EXPECT_EQ(book->GetCellValue(5, 1).GetAsNumber(), 2);
}

// A block of another sheet brings the links and the autofilter that lie
// inside it, moved; merged cells only partly inside stay behind.
TEST(InsertAndCopyRange, FromAnotherSheetBringsLinksAndTheAutofilter) {
  auto book = NewBook(2);
  TSheet& source = book->Model().Sheet(1);
  book->SetActiveSheet(2);
  SetText(*book, 2, 2, "head");
  SetText(*book, 3, 2, "x");
  THyperLink link;
  link.Text = u"https://example.com/inside";
  source.HLinks.AddRecord(THLinkRecord::CreateFromHyperLink(Range(3, 2, 3, 2).Dec(), link));
  link.Text = u"https://example.com/outside";
  source.HLinks.AddRecord(THLinkRecord::CreateFromHyperLink(Range(9, 9, 9, 9).Dec(), link));
  source.SetAutoFilter(1, 1, 1, 2);
  book->MergeCells(2, 3, 2, 5);  // C2:E2, inside
  book->MergeCells(4, 3, 5, 6);  // C4:F5, partly outside
  book->SetActiveSheet(1);
  book->InsertAndCopyRange(Range(2, 2, 4, 5), 10, 1, 1, 0, 0, book.get(), 2, 0);
  TempDir dir;
  const auto path = dir / "links.xlsx";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
links = [(c.coordinate, c.hyperlink.target) for row in ws.iter_rows() for c in row if c.hyperlink]
print(ws['A10'].value, ws['A11'].value, links, ws.auto_filter.ref,
      [str(m) for m in ws.merged_cells.ranges])
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "head x [('A11', 'https://example.com/inside')] A10:B10 ['B10:D10']\n");
}

// ---- move ----

TEST(MoveRange, OverlapsNoOpsAndLimits) {
  auto book = NewBook();
  for (int32_t r = 1; r <= 3; ++r) book->SetCellNumber(r, 1, r, -1);
  SetFormula(*book, 1, 3, "=SUM(A1:A3)");
  SetFormula(*book, 2, 3, "=A3*10");
  EXPECT_EQ(XlsMessageOf([&] { book->MoveRange(Range(1, 1, 3, 1), 2, 1, 4, 0); }), 69);
  book->MoveRange(Range(2, 2, 3, 3), 2, 2, 4, 0);  // onto itself
  EXPECT_EQ(Cells(*book), "A1=1 C1==SUM(A1:A3) A2=2 C2==A3*10 A3=3");
  EXPECT_EQ(XlsMessageOf([&] { book->MoveRange(Range(1, 1, 3, 1), DzvConsts::MaxRow(), 1, 0, 0); }), 72);
  book->MoveRange(Range(1, 1, 3, 1), 2, 1, 0, 0);
  EXPECT_EQ(Cells(*book), "C1==SUM(A2:A4) A2=1 C2==A4*10 A3=2 A4=3");
}

// Moves that open space at the destination and close the old place: the
// source may have been pushed aside by the opening, in one or two pieces.
TEST(MoveRange, InsertingMovesGiveWhatCutAndInsertGives) {
  struct TCase {
    TXlsCellRange Source;
    int32_t Row, Col, Mode;
    const char* Expected;
  };
  const TCase cases[] = {
      // A5:A6 in front of A2, cells shifting down: 1, 5, 6, 2, 3, 4, 7.
      {Range(5, 1, 6, 1), 2, 1, 4, "A1=1 C1==A2 A2=5 C2==A4 A3=6 A4=2 A5=3 A6=4 A7=7"},
      // A2:A3 in front of A6: 1, 4, 5, 2, 3, 6, 7.
      {Range(2, 1, 3, 1), 6, 1, 4, "A1=1 C1==A3 A2=4 C2==A4 A3=5 A4=2 A5=3 A6=6 A7=7"},
      // Whole rows 5-6 in front of row 2: the formulas' rows go along.
      {Range(5, 1, 6, 1), 2, 1, 2, "A1=1 C1==A2 A2=5 A3=6 A4=2 C4==A4 A5=3 A6=4 A7=7"},
  };
  for (const TCase& c : cases) {
    auto book = NewBook();
    for (int32_t r = 1; r <= 7; ++r) book->SetCellNumber(r, 1, r, -1);
    SetFormula(*book, 1, 3, "=A5");
    SetFormula(*book, 2, 3, "=A2");
    book->MoveRange(c.Source, c.Row, c.Col, c.Mode, 0);
    std::string cells = Cells(*book);
    EXPECT_EQ(cells, c.Expected) << "mode " << c.Mode;
  }
}

// A block moved right in front of a block it overlaps by rows, cells
// shifting right: the opening pushes part of the source aside, and both
// pieces land side by side in order.
TEST(MoveRange, SourceSplitByTheOpeningLandsWhole) {
  auto book = NewBook();
  // B2:C3 holds 1 2 / 3 4; it goes to A3 with cells shifting right.
  book->SetCellNumber(2, 2, 1, -1);
  book->SetCellNumber(2, 3, 2, -1);
  book->SetCellNumber(3, 2, 3, -1);
  book->SetCellNumber(3, 3, 4, -1);
  book->SetCellNumber(3, 1, 9, -1);
  book->MoveRange(Range(2, 2, 3, 3), 3, 1, 5, 0);
  EXPECT_EQ(Cells(*book), "A3=1 B3=2 C3=9 A4=3 B4=4");
}

// A block whose rows straddle the opening's first row is pushed aside only
// in part: every piece still lands in the block's place, nothing is lost or
// doubled.
TEST(MoveRange, SourceStraddlingTheOpeningLosesNothing) {
  auto book = NewBook();
  // B1:C3 holds 1 2 / 3 4 / 5 6; A1 and A2 hold 8 and 9; the block goes
  // to A2 with cells shifting down.
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 2; c <= 3; ++c) book->SetCellNumber(r, c, (r - 1) * 2 + c - 1, -1);
  book->SetCellNumber(1, 1, 8, -1);
  book->SetCellNumber(2, 1, 9, -1);
  book->MoveRange(Range(1, 2, 3, 3), 2, 1, 4, 0);
  EXPECT_EQ(Cells(*book), "A1=8 B1=2 A2=1 B2=4 A3=3 B3=6 A4=5 A5=9");
}

// ---- delete ----

TEST(DeleteRange, ShiftsByModeAcrossSheetsAndNothingBackwards) {
  auto book = NewBook(2);
  for (int32_t s = 1; s <= 2; ++s)
    for (int32_t r = 1; r <= 3; ++r)
      for (int32_t c = 1; c <= 3; ++c) book->SetCellNumberOnSheet(s, r, c, r * 10 + c, -1);
  book->DeleteRange(2, 1, 1, 0, Range(1, 1, 1, 1));  // last below first
  EXPECT_EQ(Cells(*book), "A1=11 B1=12 C1=13 A2=21 B2=22 C2=23 A3=31 B3=32 C3=33");
  book->DeleteRange(1, 2, 1, 0, Range(1, 1, 1, 1));  // up, on both sheets
  const char* up = "A1=21 B1=12 C1=13 A2=31 B2=22 C2=23 B3=32 C3=33";
  EXPECT_EQ(Cells(*book), up);
  EXPECT_EQ(Cells(*book, "Sheet2"), up);
  book->DeleteRangeOnActiveSheet(Range(2, 2, 2, 2), 5);  // left
  EXPECT_EQ(Cells(*book), "A1=21 B1=12 C1=13 A2=31 B2=23 B3=32 C3=33");
  book->DeleteRangeOnActiveSheet(Range(1, 3, 1, 3), 3);  // the whole column C
  EXPECT_EQ(Cells(*book), "A1=21 B1=12 A2=31 B2=23 B3=32");
  book->DeleteRangeOnActiveSheet(Range(2, 2, 2, 2), 2);  // the whole row 2
  EXPECT_EQ(Cells(*book), "A1=21 B1=12 B2=32");
  book->DeleteRangeOnActiveSheet(Range(1, 1, 1, 1), 6);  // no such mode
  EXPECT_EQ(Cells(*book), "A1=21 B1=12 B2=32");
  EXPECT_EQ(XlsMessageOf([&] { book->DeleteRange(1, 3, 1, 0, Range(1, 1, 1, 1)); }), 34);
}

// ---- the range copy's view ----

TEST(CloneForRangeCopy, ViewsTheModelWithoutTouchingTheWorkbook) {
  auto book = NewBook(3);
  book->SetActiveSheet(2);
  {
    std::unique_ptr<TSpreadsheet> view = book->CloneForRangeCopy();
    view->SetActiveSheet(3);
    view->SetCellNumber(1, 1, 42, -1);
    EXPECT_EQ(view->GetActiveSheet(), 3);
  }
  EXPECT_EQ(book->GetActiveSheet(), 2);
  EXPECT_EQ(book->Model().ActiveSheet(), 1);
  int32_t xf = 0;
  EXPECT_EQ(book->GetCellValueOnSheet(3, 1, 1, xf).GetAsNumber(), 42);
  // The workbook answers for its model after the view is gone.
  EXPECT_EQ(static_cast<IWorkbookApi*>(book.get()), book->Model().Workbook);
}

// ---- whole sheets from another workbook ----

std::unique_ptr<TDzvSpreadsheet> OpenFixture() {
  auto source = std::make_unique<TDzvSpreadsheet>();
  source->OpenFile(plat::FromUtf8(biff8test::DataPath("rangecopy", "lo_sheetcopy.xls").string()));
  return source;
}

// What our reader and xlrd read of an .xls save of book's sheet.
std::string ReadBack(TDzvSpreadsheet& book, int32_t sheet, const TempDir& dir) {
  const auto path = dir / "whole.xls";
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet read;
  read.OpenFile(plat::FromUtf8(path.string()));
  read.SetActiveSheet(sheet);
  std::string ours = "merged " + std::to_string(read.GetCellMergedListCount()) + " validations " +
                     std::to_string(read.GetDataValidationCount()) + " formats " +
                     std::to_string(read.GetConditionalFormatCount()) + " row " +
                     std::to_string(read.GetDefaultRowHeight()) + " width " + std::to_string(read.GetColWidth(3)) +
                     " A1 " + plat::ToUtf8(read.GetCellValue(1, 1).GetAsRichString().GetValue()) + "\n";
  const auto result = RunPython(dir, R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(int(sys.argv[2]))
print(sorted(s.merged_cells), s.cell_value(4, 0), s.cell_value(2, 2))
)", testing::Quote(path) + " " + std::to_string(sheet - 1));
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  return ours + result.Output;
}

TEST(InsertAndCopyRange, WholeSheetOfAnotherWorkbookBringsItsSheetParts) {
  auto source = OpenFixture();
  auto book = NewBook(2);
  book->SetActiveSheet(2);
  SetText(*book, 30, 1, "gone");
  book->MergeCells(20, 1, 21, 2);
  const TXlsCellRange all = Range(1, 1, DzvConsts::MaxRow() + 1, DzvConsts::MaxColumn() + 1);
  book->InsertAndCopyRange(all, 1, 1, 1, 0, 0, source.get(), 1, 0);
  TempDir dir;
  EXPECT_EQ(ReadBack(*book, 2, dir),
            "merged 2 validations 1 formats 1 row 390 width 3584 A1 Merged title\n"
            "[(0, 1, 0, 2), (2, 4, 2, 4)] 5.0 block\n");
  // openpyxl reads the same parts from an .xlsx save.
  const auto path = dir / "whole.xlsx";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[1]
print(sorted(str(m) for m in ws.merged_cells.ranges), [str(v.sqref) for v in ws.data_validations.dataValidation],
      [str(r.sqref) for r in ws.conditional_formatting], ws['A30'].value)
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "['A1:B1', 'C3:D4'] ['E2:E5'] ['A5:A8'] None\n");
}

TEST(InsertAndCopySheets, FromAnotherWorkbookCopiesTheWholeSheet) {
  auto source = OpenFixture();
  auto book = NewBook(1);
  book->InsertAndCopySheets(1, 1, source.get(), 2);
  ASSERT_EQ(book->GetSheetCount(), 3);
  EXPECT_EQ(book->GetActiveSheet(), 1);
  source.reset();
  TempDir dir;
  const std::string expected =
      "merged 2 validations 1 formats 1 row 390 width 3584 A1 Merged title\n"
      "[(0, 1, 0, 2), (2, 4, 2, 4)] 5.0 block\n";
  EXPECT_EQ(ReadBack(*book, 1, dir), expected);
  EXPECT_EQ(ReadBack(*book, 2, dir), expected);
}

// Sheets whose formulas refer to each other keep their references: the
// copies find each other by name.
TEST(InsertSheetsFromWorkbook, CopiesReferToEachOther) {
  auto source = NewBook(3);
  const char16_t* names[] = {u"Alpha", u"Gamma", u"Beta"};
  for (int32_t s = 1; s <= 3; ++s) {
    source->SetActiveSheet(s);
    source->SetActiveSheetName(names[s - 1]);
  }
  source->SetActiveSheet(1);
  source->SetCellNumber(1, 1, 1, -1);
  SetFormula(*source, 1, 2, "=Beta!A1+1");
  source->SetActiveSheet(3);
  source->SetCellNumber(1, 1, 2, -1);
  SetFormula(*source, 1, 2, "=Alpha!A1*3+Gamma!A1");
  source->SetActiveSheet(2);
  auto book = NewBook(2);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertSheetsFromWorkbook({1}, 1, nullptr); }), 60);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertSheetsFromWorkbook({1}, 1, book.get()); }), 60);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertSheetsFromWorkbook({4}, 1, source.get()); }), 5);
  EXPECT_EQ(CoreErrorOf([&] { book->InsertSheetsFromWorkbook({1}, 4, source.get()); }), 5);
  // A name this workbook or the list has already: refused before any change.
  EXPECT_EQ(XlsMessageOf([&] { book->InsertSheetsFromWorkbook({1, 1}, 1, source.get()); }), 35);
  book->SetActiveSheetName(u"beta");
  EXPECT_EQ(XlsMessageOf([&] { book->InsertSheetsFromWorkbook({1, 3}, 1, source.get()); }), 35);
  EXPECT_EQ(book->GetSheetCount(), 2);
  book->SetActiveSheetName(u"Sheet1");
  book->InsertSheetsFromWorkbook({1, 3}, 2, source.get());
  EXPECT_EQ(source->GetActiveSheet(), 2);
  EXPECT_EQ(book->GetActiveSheet(), 1);
  source.reset();
  ASSERT_EQ(book->GetSheetCount(), 4);
  TempDir dir;
  const auto path = dir / "sheets.xlsx";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
beta = wb['Beta']['B1'].value
print(wb.sheetnames, wb['Alpha']['B1'].value, beta.startswith('=Alpha!A1*3+') and '#REF!' in beta)
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // Gamma was not copied: its reference becomes an error.
  EXPECT_EQ(result.Output, "['Sheet1', 'Alpha', 'Beta', 'Sheet2'] =Beta!A1+1 True\n");
}

}  // namespace range_ops_api_test
}  // namespace
}  // namespace dzv
