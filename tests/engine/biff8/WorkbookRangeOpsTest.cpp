// Range operations through the workbook on a LibreOffice file: rows and
// columns inserted and deleted, a block moved, copies inserted and a block
// copied on one sheet give the cells, formula texts (on both sheets), merged
// cells, hyperlinks, notes, conditional format ranges and page breaks that
// LibreOffice gives for the same steps (make_rangeops_fixture.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/SaveData.h"
#include "platform/rtl/Stream.h"

namespace dzv::biff8test {
namespace {
namespace workbook_range_ops_test {

std::string Column(int32_t col) {
  std::string s;
  for (++col; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

std::string Cell(int32_t row, int32_t col) { return Column(col) + std::to_string(row + 1); }

using dzv::biff8test::Utf8;

std::string SheetName(TWorkbook& book, int32_t sheet) { return Utf8(book.Globals->BoundSheets.Sheet(sheet)->GetName()); }

// The cells of the sheet's NOTE records, in row order.
std::vector<std::pair<int32_t, int32_t>> NotePositions(TSheet& sheet) {
  std::vector<std::pair<int32_t, int32_t>> notes;
  sheet.Notes.ForEach([&](int32_t row, int32_t col, const TBaseNoteRecord&) { notes.emplace_back(row, col); });
  return notes;
}

// The model in the form of the fixture script's dump.
std::string Dump(TWorkbook& book) {
  std::ostringstream out;
  for (int32_t s = 0; s < book.SheetCount(); ++s) {
    TSheet& sheet = book.Sheet(s);
    const std::string name = SheetName(book, s);
    TCellList& cells = *sheet.Cells;
    for (int32_t r = 0; r < cells.Count(); ++r)
      for (int32_t c = 0; c <= 255; ++c) {
        TCellValue value;
        int32_t xf = -1;
        cells.GetValueAndXF(r, c, -1, value, xf);
        std::string text;
        switch (value.Kind) {
          case TCellValueKind::Number: {
            const double n = value.GetAsNumber();
            text = n == std::floor(n) ? std::to_string(static_cast<int64_t>(n)) : std::to_string(n);
            break;
          }
          case TCellValueKind::StringValue: text = Utf8(value.GetAsRichString().GetValue()); break;
          case TCellValueKind::Formula: text = Utf8(value.GetAsFormula().Text); break;
          default: continue;
        }
        out << "cell " << name << ' ' << Cell(r, c) << ' ' << text << '\n';
      }
    std::vector<std::string> merged;
    for (int32_t i = 0; i < sheet.MergedCells.Count(); ++i) {
      const TXlsCellRange m = sheet.MergedCells.GetMergedRange(i).Dec();
      merged.push_back(Cell(m.Top, m.Left) + ":" + Cell(m.Bottom, m.Right));
    }
    std::sort(merged.begin(), merged.end());
    for (const std::string& m : merged) out << "merged " << name << ' ' << m << '\n';
    std::vector<std::pair<int32_t, int32_t>> links;
    for (int32_t i = 0; i < sheet.HLinks.Count(); ++i) {
      const TXlsCellRange r = sheet.HLinks.Items(i).GetCellRange();
      links.emplace_back(r.Top, r.Left);
    }
    std::sort(links.begin(), links.end());
    for (const auto& [row, col] : links) out << "link " << name << ' ' << Cell(row, col) << '\n';
    for (const auto& [row, col] : NotePositions(sheet)) out << "note " << name << ' ' << Cell(row, col) << '\n';
    std::vector<std::string> formats;
    for (int32_t i = 0; i < sheet.CondFmts->List.GetCount(); ++i) {
      std::string text;
      for (const TXlsCellRange& r : sheet.CondFmts->List.GetItem(i).Ranges.ToCellRangeArray(false)) {
        if (!text.empty()) text += ' ';
        text += Cell(r.Top, r.Left);
        if (r.Top != r.Bottom || r.Left != r.Right) text += ':' + Cell(r.Bottom, r.Right);
      }
      formats.push_back(text);
    }
    std::sort(formats.begin(), formats.end());
    for (const std::string& f : formats) out << "condfmt " << name << ' ' << f << '\n';
    for (int32_t i = 0; i < sheet.SheetGlobals.HPageBreaks.Count(); ++i)
      out << "rowbreak " << name << ' ' << sheet.SheetGlobals.HPageBreaks.Items(i).Position << '\n';
    for (int32_t i = 0; i < sheet.SheetGlobals.VPageBreaks.Count(); ++i)
      out << "colbreak " << name << ' ' << sheet.SheetGlobals.VPageBreaks.Items(i).Position << '\n';
  }
  return out.str();
}

plat::TBytes SourceFile() { return plat::ReadFileBytes(DataPath("biff8", "rangeops_source.xls")); }

void LoadSource(TWorkbook& book) {
  const plat::TBytes file = SourceFile();
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  book.LoadFromOle(ole);
}

std::string Expected(const char* name) {
  const plat::TBytes expected = plat::ReadFileBytes(DataPath("biff8", name));
  return std::string(expected.begin(), expected.end());
}

// What xlrd_dump.py prints for the book saved over the source file.
std::string XlrdDump(TWorkbook& book) {
  plat::TMemoryStream input(SourceFile()), output;
  {
    TOle2File ole(input);
    TSaveData save;
    book.SaveToOle(ole, output, &save);
  }
  TempFolder dir;
  const fs::path saved = dir.File("saved.xls");
  plat::WriteFileAtomically(saved, output.Bytes());
  std::string dump;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_dump.py")) + " " + Quote(saved), dump));
  return dump;
}

// The cells of the notes xlrd finds in the book saved over the source file.
std::vector<std::pair<int32_t, int32_t>> XlrdNotes(TWorkbook& book, int32_t sheet) {
  const std::string dump = XlrdDump(book);
  std::vector<std::pair<int32_t, int32_t>> notes;
  std::istringstream lines(dump);
  int32_t sheetIndex = -1;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "sheet") ++sheetIndex;
    int32_t row = -1, col = -1;
    if (kind == "note" && sheetIndex == sheet && words >> row >> col) notes.emplace_back(row, col);
  }
  return notes;
}

TXlsCellRange Rows(int32_t top, int32_t bottom) { return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn()); }
TXlsCellRange Cols(int32_t left, int32_t right) { return TXlsCellRange::Create(0, left, DzvConsts::MaxRow(), right); }

TEST(WorkbookRangeOps, StepsGiveWhatLibreOfficeGives) {
  SetFileFormatMode(1);
  TFontWorkbook api;
  TWorkbook book(&api);
  LoadSource(book);
  // Frozen at B7 (the fixture's source lost its pane on the way through LibreOffice).
  TWindow& window = book.Sheet(0).Window;
  window.EnsureWindow2(0);
  window.Window2->SetIsFrozen(true);
  window.Pane = std::make_unique<TPaneRecord>();
  window.Pane->SplitRow = window.Pane->TopRow = 6;
  window.Pane->SplitCol = window.Pane->LeftCol = 1;
  // The steps of make_rangeops_fixture.py, on sheet 0.
  book.InsertAndCopyRange(0, Rows(3, 3), 3, 0, 2, 0, 2, 2);
  book.DeleteRange(0, Rows(9, 9), false, 2);
  book.InsertAndCopyRange(0, Cols(2, 2), 0, 2, 0, 1, 3, 2);
  book.DeleteRange(0, Cols(6, 6), false, 3);
  book.MoveRange(0, TXlsCellRange::Create(1, 9, 2, 10), 12, 9);
  EXPECT_EQ(Expected("rangeops_expected.txt"), Dump(book));
  // Two rows inserted above the split move it to B9; the rest lies beyond it.
  EXPECT_EQ(8, window.Pane->SplitRow);
  EXPECT_EQ(1, window.Pane->SplitCol);
  // The notes saved where their cells went (B8, A13 and J13; F1's column went).
  const std::vector<std::pair<int32_t, int32_t>> notes{{7, 1}, {12, 0}, {12, 9}};
  EXPECT_EQ(notes, NotePositions(book.Sheet(0)));
  EXPECT_EQ(notes, XlrdNotes(book, 0));
  SetFileFormatMode(0);
}

// Copies inserted left of and above their source are of the block as it was
// copied: relative references keep their distance from the source's cell as
// it was, absolute ones stay; a block copied over cells does the same.
TEST(WorkbookRangeOps, CopiesGiveWhatLibreOfficeGives) {
  SetFileFormatMode(1);
  TFontWorkbook api;
  TWorkbook book(&api);
  LoadSource(book);
  // The copy steps of make_rangeops_fixture.py, on sheet 0.
  book.InsertAndCopyRange(0, Cols(11, 11), 0, 9, 0, 1, 3, 0);
  book.InsertAndCopyRange(0, Rows(9, 10), 8, 0, 1, 0, 2, 0);
  book.CopyRange(0, TXlsCellRange::Create(0, 4, 2, 4), 20, 6, 0);
  EXPECT_EQ(Expected("rangecopy_expected.txt"), Dump(book));
  SetFileFormatMode(0);
}

TEST(WorkbookRangeOps, BlockCopiesOverlappingTheirSourceReadEachCellFirst) {
  TFontWorkbook api;
  TWorkbook book(&api);
  LoadSource(book);
  TCellList& cells = *book.Sheet(0).Cells;
  const auto number = [&](int32_t row, int32_t col) {
    TCellValue value;
    int32_t xf = -1;
    cells.GetValueAndXF(row, col, -1, value, xf);
    return value.Kind == TCellValueKind::Number ? value.GetAsNumber() : -1.0;
  };
  // A1:D12 hold row * 10 + column (1-based, C9 a text); one row down and
  // one column right, then back up-left over itself.
  double before[12][4];
  for (int32_t r = 0; r < 12; ++r)
    for (int32_t c = 0; c < 4; ++c) before[r][c] = number(r, c);
  EXPECT_EQ(11, before[0][0]);
  EXPECT_EQ(124, before[11][3]);
  book.CopyRange(0, TXlsCellRange::Create(0, 0, 11, 3), 1, 1, 0);
  for (int32_t r = 0; r < 12; ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(before[r][c], number(r + 1, c + 1)) << r << ' ' << c;
  book.CopyRange(0, TXlsCellRange::Create(1, 1, 12, 4), 0, 0, 0);
  for (int32_t r = 0; r < 12; ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(before[r][c], number(r, c)) << r << ' ' << c;
  // Copy mode 2 copies nothing; a copy onto itself changes nothing.
  book.CopyRange(0, TXlsCellRange::Create(0, 0, 0, 0), 30, 0, 2);
  EXPECT_EQ(-1.0, number(30, 0));
  book.CopyRange(0, TXlsCellRange::Create(0, 0, 2, 2), 0, 0, 0);
  EXPECT_EQ(11, number(0, 0));
}

// The ranges of the sheet's validations, one line each.
std::vector<std::string> ValidationRanges(TSheet& sheet) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < sheet.DataValidation.Count(); ++i) {
    const TRangeValuesList& ranges = sheet.DataValidation.Items(i).Ranges();
    std::string text;
    for (int32_t k = 0; k < ranges.Count(); ++k) {
      const TExcelRange& r = ranges.Items(k);
      text += (text.empty() ? "" : " ") + Cell(r.FirstRow, r.FirstCol) + ':' + Cell(r.LastRow, r.LastCol);
    }
    lines.push_back(text);
  }
  return lines;
}

// The merged cells xlrd finds in the book saved over the source file, as it
// prints them for the sheet.
std::string XlrdMerged(TWorkbook& book, int32_t sheet) {
  const std::string dump = XlrdDump(book);
  std::istringstream lines(dump);
  int32_t sheetIndex = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("sheet ")) ++sheetIndex;
    if (sheetIndex == sheet && line.starts_with("merged ")) return line.substr(7);
  }
  return {};
}

std::string MergedAreas(TSheet& sheet) {
  std::vector<std::string> merged;
  for (int32_t i = 0; i < sheet.MergedCells.Count(); ++i) {
    const TXlsCellRange m = sheet.MergedCells.GetMergedRange(i).Dec();
    merged.push_back(Cell(m.Top, m.Left) + ":" + Cell(m.Bottom, m.Right));
  }
  std::sort(merged.begin(), merged.end());
  std::string out;
  for (const auto& m : merged) out += m + ';';
  return out;
}

// A block copied over cells takes its merged cells, links, validation and
// conditional formats along, clipped to the block, and replaces what the
// destination had, as LibreOffice does; the notes the copy lands on go with
// their cells, and the block's own notes are copied (F1's to D8).
TEST(WorkbookRangeOps, BlockCopiesTakeTheirMergedCellsLinksValidationAndFormats) {
  SetFileFormatMode(1);
  TFontWorkbook api;
  TWorkbook book(&api);
  LoadSource(book);
  // The step of make_rangeops_fixture.py's BLOCK_COPY_STEPS: C1:H6 over A8:F13.
  book.CopyRange(0, TXlsCellRange::Create(0, 2, 5, 7), 7, 0, 0);
  // The validation lines close the lines of "Data".
  std::string dump = Dump(book), validations;
  for (const std::string& v : ValidationRanges(book.Sheet(0))) validations += "validation Data " + v + '\n';
  dump.insert(dump.find("cell Other "), validations);
  // E4's =Other!A1*2 lands left of column A: LibreOffice's file drops the
  // sheet of the reference it lost, our text keeps it.
  std::string expected = Expected("blockcopy_expected.txt");
  const std::string lost = "cell Data C11 =#REF!*2\n";
  ASSERT_NE(std::string::npos, expected.find(lost));
  expected.replace(expected.find(lost), lost.size(), "cell Data C11 =Other!#REF!*2\n");
  EXPECT_EQ(expected, dump);
  const std::vector<std::pair<int32_t, int32_t>> notes{{0, 5}, {1, 9}, {5, 1}, {7, 3}};
  EXPECT_EQ(notes, NotePositions(book.Sheet(0)));
  EXPECT_EQ(notes, XlrdNotes(book, 0));
  // xlrd reads the merged cells back from the saved file (half-open rows
  // and columns).
  EXPECT_EQ("[(1, 3, 6, 8), (8, 10, 4, 6), (13, 15, 0, 2)]", XlrdMerged(book, 0));

  // Over its own source, one row down: the copies are made from the block
  // as it was, what they land on goes: G2:H3 for its copy G3:H4, C2 takes
  // C1's (no validation), H6 gives way to its copy at H7.
  book.CopyRange(0, TXlsCellRange::Create(0, 2, 5, 7), 1, 2, 0);
  EXPECT_EQ("A14:B15;E9:F10;G3:H4;", MergedAreas(book.Sheet(0)));
  EXPECT_EQ(std::vector<std::string>{"A9:A13 C3:C7"}, ValidationRanges(book.Sheet(0)));
  EXPECT_EQ(2, book.Sheet(0).HLinks.Count());
  EXPECT_NE(nullptr, book.Sheet(0).HLinks.LinkAt(6, 7));
  EXPECT_EQ(nullptr, book.Sheet(0).HLinks.LinkAt(5, 7));
  SetFileFormatMode(0);
}

TEST(WorkbookRangeOps, ArgumentsAreChecked) {
  TFontWorkbook api;
  TWorkbook book(&api);
  LoadSource(book);
  EXPECT_EQ(43, XlsMessageOf([&] { book.InsertAndCopyRange(0, Rows(2, 1), 0, 0, 1, 0, 2, 0); }));
  EXPECT_EQ(43, XlsMessageOf([&] { book.InsertAndCopyRange(0, Rows(2, 4), 3, 0, 1, 0, 2, 0); }));
  EXPECT_EQ(43, XlsMessageOf([&] { book.InsertAndCopyRange(0, Rows(0, 0), DzvConsts::MaxRow(), 0, 2, 0, 2, 2); }));
  EXPECT_EQ(44, XlsMessageOf([&] { book.InsertAndCopyRange(0, Cols(3, 4), 0, 4, 0, 1, 3, 0); }));
  EXPECT_EQ(45, XlsMessageOf([&] { book.MoveRange(0, TXlsCellRange::Create(0, 0, 1, 1), DzvConsts::MaxRow(), 0); }));
  EXPECT_EQ(34, XlsMessageOf([&] { book.MoveRange(5, TXlsCellRange::Create(0, 0, 1, 1), 3, 0); }));
  EXPECT_EQ(45, XlsMessageOf([&] { book.CopyRange(0, TXlsCellRange::Create(0, 0, 1, 1), 0, DzvConsts::MaxColumn(), 0); }));
  // Clearing keeps formats (values become blanks) or takes everything.
  book.DeleteRange(0, TXlsCellRange::Create(0, 0, 0, 1), false, 0);
  EXPECT_TRUE(book.Sheet(0).Cells->GetCell(0, 0).IsBlank());
  book.DeleteRange(0, TXlsCellRange::Create(0, 0, 0, 1), true, 1);
  EXPECT_FALSE(book.Sheet(0).Cells->GetCell(0, 0).HasData());
  // Notes at F1, J2, B6 and A12: clearing values keeps B6's, clearing
  // everything takes it; a block moved onto J2 takes that one.
  const std::vector<std::pair<int32_t, int32_t>> notes{{0, 5}, {1, 9}, {5, 1}, {11, 0}};
  ASSERT_EQ(notes, NotePositions(book.Sheet(0)));
  book.DeleteRange(0, TXlsCellRange::Create(5, 1, 5, 1), false, 0);
  EXPECT_EQ(notes, NotePositions(book.Sheet(0)));
  book.DeleteRange(0, TXlsCellRange::Create(5, 0, 5, 3), true, 1);
  book.MoveRange(0, TXlsCellRange::Create(20, 20, 21, 21), 0, 9);
  const std::vector<std::pair<int32_t, int32_t>> left{{0, 5}, {11, 0}};
  EXPECT_EQ(left, NotePositions(book.Sheet(0)));
}

}  // namespace workbook_range_ops_test
}  // namespace
}  // namespace dzv::biff8test
