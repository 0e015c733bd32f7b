// Clipboard data of a range (tab-separated UTF-16 text, a one-sheet .xls read
// by xlrd, an HTML table read by Python's html.parser), pasting it back from
// text and from a workbook, and the page settings of the active sheet:
// header and footer sections, margins and printer driver data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/HeaderFooterHtml.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/Formula.h"
#include "engine/core/PrintValues.h"
#include "engine/formulas/HeaderAndFooter.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using testing::Quote;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;
using testing::WriteFile;

// Takes the same 1-based rows and columns as Put, so Range(1, 1, 2, 2) is A1:B2.
TXlsCellRange Range(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TXlsCellRange::Create(top, left, bottom, right);
}

// Writes on the active sheet: the workbook test below writes on sheet 1 by making it active first.
void Put(TDzvSpreadsheet& book, int32_t row, int32_t col, const TCellValue& value) {
  book.SetCellValue(row, col, value, -1);
}

// A formula is shown by its result; empty is "-", a string is quoted with ', and any other value
// is shown as its text, so 7 shows as "7".
std::string Show(const TCellValue& value0) {
  const TCellValue value = value0.IsFormula() ? TCellValue::FromSingleFormulaValue(value0.FormulaResult) : value0;
  if (value.IsEmpty()) return "-";
  if (value.IsString()) return "'" + plat::ToUtf8(value.GetAsString()) + "'";
  return plat::ToUtf8(value.ToString());
}

// A1:B2 of the active sheet holding 1, 2 / 3, 4, and 99 outside at C5.
void FillFour(TDzvSpreadsheet& book, int32_t sheets = 1, int32_t active = 1) {
  book.NewFile(sheets);
  book.SetActiveSheet(active);
  Put(book, 1, 1, TCellValue::FromNumber(1));
  Put(book, 1, 2, TCellValue::FromNumber(2));
  Put(book, 2, 1, TCellValue::FromNumber(3));
  Put(book, 2, 2, TCellValue::FromNumber(4));
  // C5 lies outside every range these tests copy, so 99 would show in the output if a copy ran
  // past its range.
  Put(book, 5, 3, TCellValue::FromNumber(99));
}

// Format 0 gives text, 1 a workbook and 2 HTML, as the tests below read them.
plat::TBytes Clipboard(TDzvSpreadsheet& book, int32_t format, const TXlsCellRange& range) {
  plat::TMemoryStream stream;
  book.CopyRangeToClipboardFormat(format, range, &stream);
  return stream.Bytes();
}

TEST(Clipboard, TextIsTabSeparatedUtf16WithoutByteOrderMark) {
  TDzvSpreadsheet book;
  FillFour(book);
  const plat::TBytes bytes = Clipboard(book, 0, Range(1, 1, 2, 2));
  ASSERT_GE(bytes.size(), 2u);
  // The first character's low byte then a zero byte: little-endian UTF-16 that begins with the
  // data itself, not a byte order mark.
  EXPECT_EQ(bytes[0], '1');
  EXPECT_EQ(bytes[1], 0);
  TempDir dir;
  WriteFile(dir / "text.bin", bytes);
  // Decoded and split into lines, the two rows read "1\t2" and "3\t4".
  const auto result = RunPython(dir,
                                "import sys\n"
                                "print(open(sys.argv[1], 'rb').read().decode('utf-16-le').splitlines())\n",
                                Quote(dir / "text.bin"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "['1\\t2', '3\\t4']\n");
  // No stream, no data; an unknown format writes nothing.
  book.CopyRangeToClipboardFormat(0, Range(1, 1, 2, 2), nullptr);
  // Format 7 is none of the three, so the stream stays empty.
  EXPECT_TRUE(Clipboard(book, 7, Range(1, 1, 2, 2)).empty());
}

TEST(Clipboard, WorkbookFormatIsAnXlsOfTheRangeAloneAsXlrdReadsIt) {
  TDzvSpreadsheet book;
  // Three sheets with sheet 2 active, and a text on sheet 1: the copy must hold sheet 2's range
  // alone, one sheet of 2 x 2 in a file whose only stream is Workbook.
  FillFour(book, 3, 2);
  book.SetActiveSheet(1);
  Put(book, 1, 1, TCellValue::FromString(u"other sheet"));
  book.SetActiveSheet(2);
  TempDir dir;
  WriteFile(dir / "clip.xls", Clipboard(book, 1, Range(1, 1, 2, 2)));
  const auto result = RunPython(dir,
                                "import sys, xlrd, olefile\n"
                                "print(olefile.OleFileIO(sys.argv[1]).listdir())\n"
                                "b = xlrd.open_workbook(sys.argv[1])\n"
                                "s = b.sheet_by_index(0)\n"
                                "print(b.nsheets, s.nrows, s.ncols)\n"
                                "print([s.row_values(r) for r in range(s.nrows)])\n",
                                Quote(dir / "clip.xls"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "[['Workbook']]\n1 2 2\n[[1.0, 2.0], [3.0, 4.0]]\n");
}

// Prints each table row as a list of cell texts, with every attribute whose name ends in "span"
// appended in sorted order as /name=value, so a cell "wide" with colspan 2 prints as
// "wide/colspan=2".
constexpr const char* kTableScript =
    "import sys\n"
    "from html.parser import HTMLParser\n"
    "class Table(HTMLParser):\n"
    "    def __init__(self):\n"
    "        super().__init__(); self.rows = []; self.cell = None\n"
    "    def handle_starttag(self, tag, attrs):\n"
    "        if tag == 'tr': self.rows.append([])\n"
    "        if tag == 'td': self.cell = ''; self.attrs = dict(attrs)\n"
    "    def handle_endtag(self, tag):\n"
    "        if tag == 'td':\n"
    "            span = ''.join('/%s=%s' % (k, v) for k, v in sorted(self.attrs.items()) if k.endswith('span'))\n"
    "            self.rows[-1].append(self.cell + span); self.cell = None\n"
    "    def handle_data(self, data):\n"
    "        if self.cell is not None: self.cell += data\n"
    "t = Table(); t.feed(open(sys.argv[1], encoding='utf-8').read()); print(t.rows)\n";

TEST(Clipboard, HtmlFormatIsATableOfTheCells) {
  TDzvSpreadsheet book;
  FillFour(book);
  TempDir dir;
  WriteFile(dir / "clip.html", Clipboard(book, 2, Range(1, 1, 2, 2)));
  auto result = RunPython(dir, kTableScript, Quote(dir / "clip.html"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "[['1', '2'], ['3', '4']]\n");

  // Merged areas become spans, cut at the range's edge; texts are escaped.
  Put(book, 3, 1, TCellValue::FromString(u"a<b & c"));
  // A3:B4 is merged; C1:E1 below runs past the copied A1:D4, so its span is cut to C and D, and
  // the cells a merge covers are left out: row 3 keeps C3 and D3 after the merged cell, row 4 only
  // C4 and D4.
  book.MergeCells(3, 1, 4, 2);
  Put(book, 1, 3, TCellValue::FromString(u"wide"));
  book.MergeCells(1, 3, 1, 5);
  WriteFile(dir / "merged.html", Clipboard(book, 2, Range(1, 1, 4, 4)));
  result = RunPython(dir, kTableScript, Quote(dir / "merged.html"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "[['1', '2', 'wide/colspan=2'], ['3', '4', '', ''], ['a<b & c/colspan=2/rowspan=2', '', ''], "
            "['', '']]\n");
}

TEST(Clipboard, TextPastesIntoCellsFromTheDestination) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  Put(book, 3, 5, TCellValue::FromString(u"keep"));
  const plat::UString text = u"x\ty";
  // Pasted at C3 across C3 and D3; E3 is past the text's two fields and keeps its value.
  book.PasteFromClipboardText(3, 3, &text, 0);
  EXPECT_EQ(Show(book.GetCellValue(3, 3)), "'x'");
  EXPECT_EQ(Show(book.GetCellValue(3, 4)), "'y'");
  EXPECT_EQ(Show(book.GetCellValue(3, 5)), "'keep'");
  // Empty text and no text change nothing.
  const plat::UString empty;
  book.PasteFromClipboardText(1, 1, &empty, 0);
  book.PasteFromClipboardText(1, 1, nullptr, 0);
  // Row 3 is still the last row with data.
  EXPECT_EQ(book.GetRowCount(), 3);
  // Numbers are read as numbers, quoted fields keep their tabs; insert mode 2
  // pushes the rows at the destination down.
  const plat::UString lines = u"1\t\"a\tb\"\r\n2\t3\r\n";
  // Mode 2 inserts two rows for the two lines, so the earlier C3 and E3 move down to row 5.
  book.PasteFromClipboardText(3, 3, &lines, 2);
  EXPECT_EQ(Show(book.GetCellValue(3, 3)), "1");
  EXPECT_EQ(Show(book.GetCellValue(3, 4)), "'a\tb'");
  EXPECT_EQ(Show(book.GetCellValue(4, 4)), "3");
  EXPECT_EQ(Show(book.GetCellValue(5, 3)), "'x'");
  EXPECT_EQ(Show(book.GetCellValue(5, 5)), "'keep'");
}

TEST(Clipboard, WorkbookPastesIntoAnotherWorkbookWithValuesOnly) {
  TDzvSpreadsheet source;
  source.NewFile(1);
  Put(source, 1, 1, TCellValue::FromNumber(1));
  // A2 holds a formula, so the two pastes below differ in what B3 receives.
  source.SetCellValue(2, 1, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
  const plat::TBytes data = Clipboard(source, 1, Range(1, 1, 2, 1));

  TDzvSpreadsheet values, formulas;
  values.NewFile(1);
  formulas.NewFile(1);
  // Each paste reads its own stream over the same bytes.
  plat::TMemoryStream first(data), second(data);
  // With values only B3 gets the result 2; without it the formula moves with the paste, one column
  // right and one row down, to =B2+1.
  values.PasteFromClipboardWorkbook(2, 2, true, &first, 0);
  formulas.PasteFromClipboardWorkbook(2, 2, false, &second, 0);
  TempDir dir;
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(ws['B2'].value, ws['B3'].value, ws['A1'].value)\n";
  auto result = RunPythonOnSaved(values, dir, "values.xlsx", TFileFormats::Xlsx, script);
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "1 2 None\n");
  result = RunPythonOnSaved(formulas, dir, "formulas.xlsx", TFileFormats::Xlsx, script);
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "1 =B2+1 None\n");
}

TEST(Clipboard, PastedDataKeepsItsPlaceInItsSheetAndMergedAreas) {
  // Data that starts at B2 of its sheet is pasted with B2 at the destination.
  TDzvSpreadsheet source;
  source.NewFile(1);
  Put(source, 2, 2, TCellValue::FromString(u"head"));
  source.MergeCells(2, 2, 2, 3);
  Put(source, 3, 3, TCellValue::FromNumber(7));
  const plat::TBytes data = Clipboard(source, 1, Range(2, 2, 3, 3));
  TDzvSpreadsheet book;
  book.NewFile(1);
  plat::TMemoryStream stream(data);
  // The data began at B2 of its sheet, so pasting at A5 puts B2 at A5 and C3 at B6.
  book.PasteFromClipboardWorkbook(5, 1, false, &stream, 0);
  EXPECT_EQ(Show(book.GetCellValue(5, 1)), "'head'");
  EXPECT_EQ(Show(book.GetCellValue(6, 2)), "7");
  // Asked at B5, the second cell of the pasted merge, the whole area A5:B5 comes back.
  const TXlsCellRange merged = book.GetMergedCell(5, 2);
  EXPECT_EQ(merged, Range(5, 1, 5, 2));
}

TEST(PageSetup, HeaderFooterSectionAsHtml) {
  TDzvSpreadsheet closed;  // the conversion needs no open file
  THeaderFooterHtmlSource page;
  page.SheetName = u"Costs";
  plat::UString html = u"old";
  // With no section the result is empty, replacing whatever the string held.
  closed.GetHeaderFooterHtml(nullptr, u"", html, page, nullptr, 0, 1, 1);
  EXPECT_EQ(html, u"");
  const plat::UString section = u"&A: page &P of &N, a&&b&G";
  // The page count 4 and page number 3 fill &N and &P; && becomes an escaped ampersand, &A the
  // sheet name, and &G the picture's HTML.
  closed.GetHeaderFooterHtml(&section, u"<img src=\"p.png\">", html, page, nullptr, 0, 4, 3);
  // A space beside a field code is written non-breaking.
  EXPECT_EQ(html, u"Costs: page&nbsp;3&nbsp;of&nbsp;4, a&amp;b<img src=\"p.png\">");
}

TEST(PageSetup, HeaderFooterSections) {
  struct Case {
    const char16_t* Text;
    const char16_t *Left, *Centre, *Right;
  };
  // Only uppercase &L, &C and &R start a section; text before any code goes to the centre, and a
  // section already filled takes a repeated code as text, so "&LA&CB&LC" leaves "B&LC" in the
  // centre.
  const Case cases[] = {
      {u"&LA&RB", u"A", u"", u"B"},
      {u"Title", u"", u"Title", u""},
      {u"&lX", u"", u"&lX", u""},
      {u"&CPage &P", u"", u"Page &P", u""},
      {u"&RR&LL&CC", u"L", u"C", u"R"},
      {u"&LA&CB&LC", u"A", u"B&LC", u""},
      {u"", u"", u"", u""},
  };
  TDzvSpreadsheet closed;  // no open file needed
  for (const Case& c : cases) {
    plat::UString left = u"?", centre = u"?", right = u"?";
    closed.SplitHeaderFooterSections(c.Text, left, centre, right);
    EXPECT_EQ(left, c.Left) << plat::ToUtf8(c.Text);
    EXPECT_EQ(centre, c.Centre) << plat::ToUtf8(c.Text);
    EXPECT_EQ(right, c.Right) << plat::ToUtf8(c.Text);
  }
}

TEST(PageSetup, HeaderAndFooterAsOpenpyxlReadsThem) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  THeaderAndFooter texts;
  texts.DefaultHeader = u"&LLeft&RPage &P";
  texts.DefaultFooter = u"&CFoot";
  texts.FirstHeader = u"&CFirst";
  texts.DiffFirstPage = true;
  book.SetPageHeaderAndFooter(texts);
  THeaderAndFooter back;
  book.GetPageHeaderAndFooter(back);
  // The texts read back unchanged, first page header and its flag included.
  EXPECT_EQ(back, texts);
  TempDir dir;
  const auto result = RunPythonOnSaved(book, dir, "hf.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "h = ws.oddHeader\n"
                                       "print(h.left.text, '|', h.right.text, '|', ws.oddFooter.center.text)\n"
                                       "print(ws.HeaderFooter.differentFirst, ws.firstHeader.center.text)\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // Field codes such as &P are kept as text in the saved sections.
  EXPECT_EQ(result.Output, "Left | Page &P | Foot\nTrue First\n");
  TDzvSpreadsheet closed;
  // Without an open file the call fails with this message.
  EXPECT_EQ(testing::MessageOf([&] { closed.SetPageHeaderAndFooter(texts); }), u"There is no open file.");
}

TEST(PageSetup, MarginsDefaultsAndWhatOpenpyxlReads) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // The empty workbook's sheet has margin records; a cleared sheet has none.
  TXlsMargins margins;
  book.GetPrintMargins(margins);
  // A new file's sheet carries its own margin records.
  EXPECT_EQ(margins.Left, 0.75);
  book.ClearSheet();
  book.GetPrintMargins(margins);
  // Once cleared, the sheet reports these defaults instead.
  EXPECT_EQ(margins.Left, 0.7480314960629921);
  EXPECT_EQ(margins.Right, 0.7480314960629921);
  EXPECT_EQ(margins.Top, 0.984251968503937);
  EXPECT_EQ(margins.Bottom, 0.984251968503937);
  // Set in the order left, top, right, bottom, header, footer, which is the order the script
  // prints them in.
  const TXlsMargins set{0.5, 1.25, 0.75, 1.5, 0.25, 0.125};
  book.SetPrintMargins(set);
  book.GetPrintMargins(margins);
  EXPECT_EQ(margins, set);
  TempDir dir;
  const auto result = RunPythonOnSaved(book, dir, "margins.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "m = openpyxl.load_workbook(sys.argv[1]).active.page_margins\n"
                                       "print(m.left, m.top, m.right, m.bottom, m.header, m.footer)\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "0.5 1.25 0.75 1.5 0.25 0.125\n");
}

TEST(PageSetup, PrinterDriverSettingsSetClearedAndSaved) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TPrinterDriverSettings settings;
  book.GetPrinterDriverSettings(settings);
  EXPECT_FALSE(settings.HasData());
  TPrinterDriverSettings data;
  // 9000 bytes, each i * 7 kept to its low byte, so a repeat of one value cannot pass for the
  // whole.
  for (int32_t i = 0; i < 9000; ++i) data.Data.push_back(static_cast<uint8_t>(i * 7));
  book.SetPrinterDriverSettings(data);
  book.GetPrinterDriverSettings(settings);
  EXPECT_EQ(settings.Data, data.Data);
  // Through an .xls save and open (the body runs on in a CONTINUE record).
  plat::TMemoryStream saved;
  book.SaveToStream(saved, TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet reopened;
  saved.SetPosition(0);
  reopened.Open(saved);
  reopened.GetPrinterDriverSettings(settings);
  EXPECT_EQ(settings.Data, data.Data);
  // Setting empty settings removes the data.
  book.SetPrinterDriverSettings(TPrinterDriverSettings());
  book.GetPrinterDriverSettings(settings);
  EXPECT_FALSE(settings.HasData());
}

}  // namespace
}  // namespace dzv

namespace dzv {
namespace {

// The pasted workbook's autofilter, as saved in an .xlsx: where it lands at
// the destination, fitted to the pasted columns or dropped.
TEST(Clipboard, PastedAutoFilterFitsThePastedArea) {
  // Rows FirstDataRow to 3 of columns A to C hold row * 10 + col, and the sheet is saved as .xlsx
  // then pasted at E5 as a workbook.
  struct Case {
    TXlsCellRange Filter;  // 0-based, on the pasted sheet
    int32_t FirstDataRow;  // 1-based: rows above it stay empty
    TXlsCellRange Expected;
  };
  const Case cases[] = {
      // A1:C3 with its data pasted at E5: the filter follows.
      {TXlsCellRange::Create(0, 0, 2, 2), 1, TXlsCellRange::Create(4, 4, 6, 6)},
      // Wider than the data (A1:E3, data in A:C): cut to the data's columns.
      {TXlsCellRange::Create(0, 0, 2, 4), 1, TXlsCellRange::Create(4, 4, 6, 6)},
      // Its header row above the data: dropped.
      {TXlsCellRange::Create(0, 0, 2, 2), 2, TXlsCellRange::Null()},
  };
  for (const Case& c : cases) {
    TDzvSpreadsheet source;
    source.NewFile(1);
    for (int32_t row = c.FirstDataRow; row <= 3; ++row)
      for (int32_t col = 1; col <= 3; ++col) Put(source, row, col, TCellValue::FromNumber(row * 10 + col));
    source.Model().Sheet(0).SetAutoFilterRange(0, c.Filter);
    plat::TMemoryStream saved;
    source.SaveToStream(saved, TFileFormats::Xlsx, u'\t', nullptr);
    saved.SetPosition(0);
    TDzvSpreadsheet book;
    book.NewFile(1);
    book.PasteFromClipboardWorkbook(5, 5, false, &saved, 0);
    // The data's first row lands at row 5, so 33 (row 3, column C) is at G7 when FirstDataRow is 1
    // and at G6 when it is 2.
    EXPECT_EQ(Show(book.GetCellValue(5 + 3 - c.FirstDataRow, 7)), "33");
    const TXlsCellRange filter = book.Model().Sheet(0).GetAutoFilterRange(0);
    EXPECT_EQ(filter, c.Expected) << filter.Top << "," << filter.Left << "," << filter.Bottom << "," << filter.Right;
  }
}

}  // namespace
}  // namespace dzv
