// The grid IO component: sheet names against xlrd, imports by sheet name
// and number, and exports of a grid to .xls files read back by xlrd, with
// the overwrite modes leaving an existing file whole until the new one is
// complete.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/containers/ContainerTestTools.h"
#include "gridbridge/GridExcelIO.h"
#include "gridbridge/LegacyXlsFile.h"
#include "gridbridge/RecordingGrid.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"

using namespace gridbridge;
using dzv::testing::Quote;
using dzv::testing::RunPython;
using dzv::testing::TempDir;

namespace {
namespace grid_excel_io_test {

// Tests the grid IO component against independent readers: sheet names and exported workbooks are
// checked with xlrd run through RunPython in a temporary directory, and some exports are also
// converted by LibreOffice headless and read again. Imports fill a TRecordingGrid, whose cells,
// colours, sizes and merges the tests inspect directly. Each export first fills the grid with
// FillGrid and sets io.Grid, because importing or exporting without a grid throws. The overwrite
// and failure tests compare the file's bytes before and after, so an export that is declined or
// fails must leave the old file untouched.
const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/gridbridge/";

// Paths and names go to the component as UTF-16 strings, so every std::string path is converted
// here first.
plat::UString U(const std::string& s) { return plat::FromUtf8(s); }

// Returns the message of a plat::Exception thrown by f, or the marker "(no exception)" when f
// returns normally. Any other exception type is not caught and passes through to the test.
plat::UString MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return u"(no exception)";
}

// Reads the whole file in binary mode, so a byte-for-byte comparison also catches a partial
// rewrite.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// LibreOffice headless (a profile of its own in dir) converts file into dir
// as format, then the script reads the converted file (sys.argv[1]).
dzv::testing::CommandResult OfficeConverted(const TempDir& dir, const std::filesystem::path& file,
                                            const std::string& format, const std::string& script) {
  // soffice --outdir names its output after the input's stem with the target format as extension,
  // so for out.xls and csv this is dir/out.csv.
  const std::filesystem::path converted = dir / (file.stem().string() + "." + format);
  // The script's arguments arrive in this order: 1 is the converted file, 2 the source, 3 the
  // profile directory, 4 the format (unquoted, a plain word) and 5 the output directory.
  return RunPython(dir,
                   "import subprocess, sys\n"
                   "subprocess.run(['soffice', '-env:UserInstallation=file://' + sys.argv[3], '--headless', "
                   "'--norestore', '--convert-to', sys.argv[4], '--outdir', sys.argv[5], sys.argv[2]], "
                   "check=True, capture_output=True)\n" +
                       script,
                   Quote(converted) + " " + Quote(file) + " " + Quote(dir / "profile") + " " + format + " " +
                       Quote(dir.Path()));
}

TEST(GridExcelIO, SheetNamesEqualXlrds) {
  TempDir dir;
  const auto result = RunPython(dir,
                                "import sys, xlrd\n"
                                "print('|'.join(xlrd.open_workbook(sys.argv[1]).sheet_names()))\n",
                                Quote(kData + "grid.xls"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  TDOZOVIVariExcelIO io;
  // Before any load the list is empty; it is filled only by LoadSheetNames.
  EXPECT_EQ(io.SheetNamesCount(), 0);
  io.LoadSheetNames(U(kData + "grid.xls"));
  std::string ours;
  // Joined with "|" to match the Python join; print adds the trailing newline, which is why ours
  // gets "\n" appended.
  for (int32_t i = 0; i < io.SheetNamesCount(); ++i) ours += (i ? "|" : "") + plat::ToUtf8(io.GetSheetNames(i));
  EXPECT_EQ(ours + "\n", result.Output);
  EXPECT_EQ(io.SheetNamesCount(), 3);
}

// The older engine's fixtures: Greek and CJK names, a hidden and a very
// hidden sheet, names with quotes and blanks, all in workbook order.
TEST(GridExcelIO, SheetNamesOfOtherWorkbooksEqualXlrds) {
  // One TempDir serves every file, since each RunPython call only reads its argument.
  TempDir dir;
  for (const char* name : {"lo_sheetnames.xls", "xlwt_unicode_sheets.xls", "lo_formulas.xls"}) {
    const std::string file = std::string(DVX_TEST_DATA_DIR) + "/legacyxls/" + name;
    const auto result = RunPython(dir,
                                  "import sys, xlrd\n"
                                  "print('|'.join(xlrd.open_workbook(sys.argv[1]).sheet_names()))\n",
                                  Quote(file));
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    TDOZOVIVariExcelIO io;
    io.LoadSheetNames(U(file));
    std::string ours;
    for (int32_t i = 0; i < io.SheetNamesCount(); ++i) ours += (i ? "|" : "") + plat::ToUtf8(io.GetSheetNames(i));
    EXPECT_EQ(ours + "\n", result.Output) << name;
  }
}

TEST(GridExcelIO, DelimitedTextReadsNothingAndXlsxIsInvalid) {
  TempDir dir;
  const auto csv = dir / "list.CSV";
  dzv::testing::WriteFile(csv, std::string("a,b\n1,2\n"));
  TDOZOVIVariExcelIO io;
  io.LoadSheetNames(U(kData + "grid.xls"));
  // A delimited text file, even with an upper-case extension, yields no sheets and does not clear
  // the names loaded from grid.xls.
  io.LoadSheetNames(U(csv.string()));
  EXPECT_EQ(io.SheetNamesCount(), 3);  // untouched
  const plat::UString xlsx = U(kData + "grid.xlsx");
  // An xlsx file, by contrast, throws; the failed load also leaves the earlier names in place.
  EXPECT_EQ(MessageOf([&] { io.LoadSheetNames(xlsx); }), u"The file \"" + xlsx + u"\" is invalid");
  EXPECT_EQ(io.SheetNamesCount(), 3);
}

TEST(GridExcelIO, ImportBySheetNameOrNumber) {
  TDOZOVIVariExcelIO io;
  const plat::UString file = U(kData + "grid.xls");
  // The grid check comes before any file or sheet check, so this call fails even though file and
  // index are both valid.
  EXPECT_EQ(MessageOf([&] { io.XLSImport(file, 1); }), u"There is no DOZOVIVari assigned to this component");
  TRecordingGrid grid;
  io.Grid = &grid;
  const plat::UString unknown = u"Nope";
  EXPECT_EQ(MessageOf([&] { io.XLSImport(file, &unknown); }), u"Invalid sheet name: \"Nope\"");
  // A null name pointer is treated as an empty name and reported the same way as an unknown one.
  EXPECT_EQ(MessageOf([&] { io.XLSImport(file, nullptr); }), u"Invalid sheet name: \"\"");
  // The message gives the valid range as 1-3 for the three sheets; index 0 is tried below and
  // imports without error.
  EXPECT_EQ(MessageOf([&] { io.XLSImport(file, 4); }),
            u"The index \"4\" of the property \"ActiveSheet\" is not in the range 1-3");
  const plat::UString third = u"THIRD";
  io.XLSImport(file, &third);
  EXPECT_EQ(grid.Cell(2, 2), u"3");
  // Index 0 yields the first sheet ("Name" in cell 1,1), while 2 yields the second, so indices are
  // 1-based with 0 taken as the first sheet.
  io.XLSImport(file, 0);
  EXPECT_EQ(grid.Cell(1, 1), u"Name");
  EXPECT_EQ(grid.Cell(3, 2), u"1.50");
  io.XLSImport(file, 2);
  EXPECT_EQ(grid.Cell(1, 1), u"second sheet");
}

// With cell properties the import takes fonts (points, no pixel factor),
// palette colours and fills; sizes are pixels plus one.
TEST(GridExcelIO, ImportWithCellProperties) {
  // Without ImportCellProperties only cell texts are imported; the colours, fonts, merges and
  // sizes checked below depend on this option.
  TDOZOVIVariExcelIO io;
  TRecordingGrid grid;
  io.Grid = &grid;
  io.Options().ImportCellProperties = true;
  io.XLSImport(U(kData + "grid.xls"));
  // Colours come back as 32-bit words with the alpha in the top byte and red in the next:
  // 0xFFFFFF00 is opaque yellow, and 0x00FFFFFF, with zero alpha, stands for no fill.
  EXPECT_EQ(grid.Color(2, 8), 0xFFFFFF00u);   // the merged block's solid yellow
  EXPECT_EQ(grid.Color(1, 2), 0x00FFFFFFu);   // no fill
  EXPECT_EQ(grid.FontSize(1, 1), 11);
  EXPECT_EQ(grid.FontStyles(1, 1), uint32_t(GfsBold));
  EXPECT_EQ(grid.FontColor(1, 2), 0xFF000000u);
  ASSERT_EQ(grid.Merges.size(), 1u);
  EXPECT_EQ(grid.Merges[0].Col, 2);
  EXPECT_EQ(grid.Merges[0].ColCount, 2);
  // xlrd: 300 twips and 2186 units: round(20) + 1 and round(59.8) + 1.
  EXPECT_EQ(grid.RowHeight(3), 21);
  // Numeric cells arrive as formatted text, as with "1.50" on the plain import and "1234.57" here.
  EXPECT_EQ(grid.ColWidth(2), 61);
  EXPECT_EQ(grid.Cell(3, 4), u"1234.57");
}

// SetZoom keeps values inside 10..400 instead of rejecting them; the default is 100.
TEST(GridExcelIO, ZoomClampsToTenAndFourHundred) {
  TDOZOVIVariExcelIO io;
  EXPECT_EQ(io.GetZoom(), 100);
  io.SetZoom(5);
  EXPECT_EQ(io.GetZoom(), 10);
  io.SetZoom(500);
  EXPECT_EQ(io.GetZoom(), 400);
  EXPECT_EQ(TDOZOVIVariExcelIO::GetVersion(), u"3.6.2");
}

// A grid of a header row, texts, numbers and a formula.
void FillGrid(TRecordingGrid& grid) {
  // Row 0 and column 0 are not exported: grid cell (col 1, row 1) becomes xlrd cell (0, 0), so
  // xlrd sees three columns although the grid has four.
  grid.SetRowCount(4);
  grid.SetColumnCount(4);
  grid.SetCell(1, 1, u"Item");
  grid.SetCell(2, 1, u"Amount");
  grid.SetCell(1, 2, u"pen");
  grid.SetCell(2, 2, u"2.5");
  grid.SetCell(1, 3, u"ink");
  grid.SetCell(2, 3, u"4");
  grid.SetCell(3, 3, u"=B2+B3");
  grid.SetFontStyles(1, 1, GfsBold);
  grid.SetFontColor(1, 2, 0xFFFF0000u);
  // Arguments are column, row, column count and row count: column 3, rows 1-2, which xlrd reports
  // as (0, 2, 2, 3), rows 0-1 of column 2.
  grid.MergeCells(3, 1, 1, 2);
}

// Prints each sheet's name, rows and merged ranges, then the weight of the font at A1 (700 for
// bold) and the RGB of the font at A2, set to red in FillGrid.
const char* kDumpScript =
    "import sys, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
    "for s in b.sheets():\n"
    "  print('sheet', s.name)\n"
    "  for r in range(s.nrows):\n"
    "    print([s.cell_value(r, c) for c in range(s.ncols)])\n"
    "  print('merged', s.merged_cells)\n"
    "s = b.sheet_by_index(0)\n"
    "print('weight', b.font_list[b.xf_list[s.cell_xf_index(0, 0)].font_index].weight)\n"
    "print('red', b.colour_map[b.font_list[b.xf_list[s.cell_xf_index(1, 0)].font_index].colour_index])\n";

TEST(GridExcelIO, ExportToANewFileIsWhatXlrdReads) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  const auto path = dir / "out.xls";
  io.XLSExport(U(path.string()), u"Costs");
  const auto result = RunPython(dir, kDumpScript, Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "sheet Costs\n"
            "['Item', 'Amount', '']\n"
            "['pen', 2.5, '']\n"
            // The formula is saved to be calculated when the file opens:
            // xlrd reads its empty result, LibreOffice the sum (below).
            "['ink', 4.0, 0]\n"
            "merged [(0, 2, 2, 3)]\n"
            "weight 700\n"
            "red (255, 0, 0)\n");
  // Line index 2 of the CSV is the "ink" row; LibreOffice recalculates the formula on load, giving
  // 2.5 + 4 = 6.5.
  const auto converted = OfficeConverted(dir, path, "csv", "print(open(sys.argv[1]).read().splitlines()[2])\n");
  ASSERT_EQ(converted.ExitCode, 0) << "soffice: " << converted.Output;
  EXPECT_EQ(converted.Output, "ink,4,6.5\n");
}

TEST(GridExcelIO, ExportIntoAnExistingFileAddsOrReplacesASheet) {
  TempDir dir;
  const auto path = dir / "book.xls";
  std::filesystem::copy_file(kData + "grid.xls", path);
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  // Clear mode writes the grid into a sheet of the given name: no sheet is named "Added", so one
  // is added, and it appears second in the output.
  io.XLSExport(U(path.string()), u"Added", TInsertInSheet::InsertInSheet_Clear, 1, 2);
  // "SECOND" meets the existing "Second" and replaces it, taking the new spelling; Clear drops the
  // old contents, so the sheet has only the grid's three rows.
  io.XLSExport(U(path.string()), u"SECOND", TInsertInSheet::InsertInSheet_Clear, 1, 0);
  const auto result = RunPython(dir,
                                "import sys, xlrd\n"
                                "b = xlrd.open_workbook(sys.argv[1])\n"
                                "print(b.sheet_names())\n"
                                "for n in ('Added', 'SECOND'):\n"
                                "  print(b.sheet_by_name(n).cell_value(1, 1))\n"
                                "print(b.sheet_by_name('SECOND').nrows)\n",
                                Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "['Data', 'Added', 'SECOND', 'third']\n2.5\n2.5\n3\n");
}

// Rows (columns) for the grid go in before the sheet's own, which move down
// (right) whole.
TEST(GridExcelIO, ExportInsertsRowsOrColumnsIntoAnExistingSheet) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  // Prints A1, A4, D1, B5 and the row and column counts of the sheet "Data" after the insert.
  const char* script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Data')\n"
      "print(s.cell_value(0, 0), s.cell_value(3, 0), s.cell_value(0, 3), s.cell_value(4, 1), s.nrows, s.ncols)\n";
  const auto rows = dir / "rows.xls";
  std::filesystem::copy_file(kData + "grid.xls", rows);
  io.XLSExport(U(rows.string()), u"Data", TInsertInSheet::InsertInSheet_InsertRows);
  auto result = RunPython(dir, script, Quote(rows));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // Grid rows 1-3 take sheet rows 1-3; "Name" and row 2's 3 move three down.
  EXPECT_EQ(result.Output, "Item Name  3.0 11 7\n");
  const auto cols = dir / "cols.xls";
  std::filesystem::copy_file(kData + "grid.xls", cols);
  io.XLSExport(U(cols.string()), u"Data", TInsertInSheet::InsertInSheet_InsertCols);
  result = RunPython(dir, script, Quote(cols));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // With columns inserted, "Name" moves from A1 to D1 and the row count stays 8, while columns
  // grow to 10; the row insert above kept 7 columns and reached 11 rows.
  EXPECT_EQ(result.Output, "Item  Name  8 10\n");
}

// The same file is exported in turn under omWarn with No, omWarn with Yes, omNever and omAlways,
// each result read back with xlrd.
TEST(GridExcelIO, OverwriteModes) {
  TempDir dir;
  const auto path = dir / "keep.xls";
  std::filesystem::copy_file(kData + "grid.xls", path);
  const std::string before = ReadAll(path);
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  // omWarn consults OnConfirmOverwrite only because the file exists; returning false cancels the
  // export without an exception.
  io.Options().ExportOverwrite = TOverwriteMode::omWarn;
  plat::UString asked;
  io.OnConfirmOverwrite = [&](const plat::UString& message) {
    asked = message;
    return false;
  };
  io.XLSExport(U(path.string()), u"Costs");
  // The message separates its two lines with a lone carriage return.
  EXPECT_EQ(asked, u"File " + U(path.string()) + u" already exists\rOk to overwrite ?");
  EXPECT_EQ(ReadAll(path), before);

  // Yes starts a new workbook in its place.
  io.OnConfirmOverwrite = [](const plat::UString&) { return true; };
  io.XLSExport(U(path.string()), u"Costs");
  auto names = RunPython(dir, "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_names())\n", Quote(path));
  EXPECT_EQ(names.Output, "['Costs']\n");

  // omAlways too; omNever writes into the file it finds.
  std::filesystem::copy_file(kData + "grid.xls", path, std::filesystem::copy_options::overwrite_existing);
  // The file is first restored from the fixture, since the previous step left only 'Costs' in it.
  io.Options().ExportOverwrite = TOverwriteMode::omNever;
  io.XLSExport(U(path.string()), u"Costs");
  names = RunPython(dir, "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_names())\n", Quote(path));
  // omNever never asks and adds the new sheet after the three existing ones.
  EXPECT_EQ(names.Output, "['Data', 'Second', 'third', 'Costs']\n");
  io.Options().ExportOverwrite = TOverwriteMode::omAlways;
  io.XLSExport(U(path.string()), u"Only");
  names = RunPython(dir, "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_names())\n", Quote(path));
  EXPECT_EQ(names.Output, "['Only']\n");
}

// An export that fails half-way leaves the file it would replace as it was,
// in every mode.
TEST(GridExcelIO, FailedExportKeepsTheOldFile) {
  TempDir dir;
  const auto path = dir / "keep.xls";
  std::filesystem::copy_file(kData + "grid.xls", path);
  const std::string before = ReadAll(path);
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  io.OnConfirmOverwrite = [](const plat::UString&) { return true; };
  // The callback throws while column 2, row 3 (the "4" cell) is formatted, partway through writing
  // the sheet.
  io.OnCellFormat = [](TDOZOVIVariExcelIO&, int32_t col, int32_t row, dzv::TDzvFormat&) {
    if (col == 2 && row == 3) throw plat::Exception(std::string_view("cell format failed"));
  };
  // omWarn is confirmed by the handler set above, so each mode reaches the writing stage before it
  // fails.
  for (TOverwriteMode mode : {TOverwriteMode::omNever, TOverwriteMode::omAlways, TOverwriteMode::omWarn}) {
    io.Options().ExportOverwrite = mode;
    EXPECT_EQ(MessageOf([&] { io.XLSExport(U(path.string()), u"Costs"); }), u"cell format failed");
    EXPECT_EQ(ReadAll(path), before) << int(mode);
  }
  // Nothing is left beside it.
  int32_t files = 0;
  // Counting directory entries shows that no temporary or partial file remains next to keep.xls.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1);
}

// Sizes go back to Excel's units (no zoom on export), colours to palette
// entries: the nearest standard one, or with the standard palette off an
// unused entry set to the colour.
TEST(GridExcelIO, ExportedSizesAndColours) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  // A 100-pixel column converts as round(99 * 256 / 7) = round(3620.57) = 3621 units; the default
  // 64-pixel column gives 2304.
  grid.SetColWidth(2, 100);
  grid.SetRowHeight(2, 31);
  // 0x123456 is not a standard palette colour, so the standard palette maps it to the nearest
  // entry, (0, 51, 102).
  grid.SetFontColor(1, 1, 0xFF123456u);
  grid.SetColor(2, 2, 0xFFFF0000u);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  const char* script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "s = b.sheet_by_index(0)\n"
      "print(s.colinfo_map[0].width, s.colinfo_map[1].width, s.rowinfo_map[0].height, s.rowinfo_map[1].height)\n"
      "f = b.font_list[b.xf_list[s.cell_xf_index(0, 0)].font_index]\n"
      "print(b.colour_map[f.colour_index])\n"
      "x = b.xf_list[s.cell_xf_index(1, 1)].background\n"
      "print(x.fill_pattern, b.colour_map[x.pattern_colour_index])\n";
  const auto standard = dir / "standard.xls";
  io.XLSExport(U(standard.string()), u"S");
  auto result = RunPython(dir, script, Quote(standard));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // 64 pixels: round(63 * 256 / 7) = 2304; 100: 3621; 20 pixels: 19 * 15.
  EXPECT_EQ(result.Output, "2304 3621 285 450\n(0, 51, 102)\n1 (255, 0, 0)\n");
  // With the standard palette off, an unused palette entry is set to the exact colour, (18, 52,
  // 86), that is 0x12, 0x34, 0x56. The red fill is unchanged because red is already in the
  // palette.
  io.Options().UseExcelStandardColorPalette = false;
  const auto own = dir / "own.xls";
  io.XLSExport(U(own.string()), u"S");
  result = RunPython(dir, script, Quote(own));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "2304 3621 285 450\n(18, 52, 86)\n1 (255, 0, 0)\n");
}

// A formula the engine cannot read is written as its text; the rest of the
// grid follows.
TEST(GridExcelIO, UnreadableFormulaExportedAsText) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  // The unclosed bracket makes the formula unreadable; it is written as the cell's text instead of
  // aborting the export.
  grid.SetCell(2, 2, u"=SUM(B1");
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  const auto path = dir / "text.xls";
  io.XLSExport(U(path.string()), u"T");
  const auto result = RunPython(dir,
                                "import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                "print(s.cell_value(1, 1), s.cell_value(2, 0))\n",
                                Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // The cell holds the raw formula text, and "ink" at A3 shows that the rest of the grid was still
  // written.
  EXPECT_EQ(result.Output, "=SUM(B1 ink\n");
}

// A cell's bitmap is exported as a picture at its cell: the blip store holds
// the PNG, and LibreOffice places it at the cell.
TEST(GridExcelIO, ExportedPictureAtItsCell) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  grid.SetColumnCount(5);
  plat::TBitmap& bitmap = grid.CreateBitmap(4, 2);
  bitmap.SetSize(12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) bitmap.SetPixel(x, y, x < 6 ? 0xFFFF0000u : 0xFF0000FFu);
  const plat::TBytes png = bitmap.SaveToBytes(plat::TImageFormat::Png);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  const auto path = dir / "picture.xls";
  io.XLSExport(U(path.string()), u"P");
  // The walker is run under /usr/bin/python3 with --blip 1, which writes blip 1 of the workbook's
  // blip store to blip.png.
  const std::string walker = std::string(DVX_TEST_DATA_DIR) + "/drawingrecords/escher_walker.py";
  const auto blip = RunPython(dir,
                              "import subprocess, sys\n"
                              "r = subprocess.run(['/usr/bin/python3', sys.argv[1], '--blip', '1', sys.argv[2], sys.argv[3]],"
                              " capture_output=True, text=True)\n"
                              "print(r.returncode, r.stderr)\n",
                              Quote(walker) + " " + Quote(dir / "blip.png") + " " + Quote(path));
  // "0 \n" means the walker exited with 0 and wrote nothing to stderr.
  ASSERT_EQ(blip.Output, "0 \n");
  const std::string out = ReadAll(dir / "blip.png");
  // The stored picture must equal the bitmap's own PNG byte for byte, so the export does not
  // re-encode it.
  EXPECT_EQ(plat::TBytes(out.begin(), out.end()), png);

  // xlrd does not expose picture anchors, so the file is converted to xlsx by LibreOffice and
  // openpyxl reads each image's top-left anchor.
  const auto placed = OfficeConverted(dir, path, "xlsx",
                                      "import openpyxl\n"
                                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                      "print([(i.anchor._from.row, i.anchor._from.col) for i in ws._images])\n");
  ASSERT_EQ(placed.ExitCode, 0) << "soffice: " << placed.Output;
  // Grid column 4, row 2: D2, 0-based (1, 3).
  EXPECT_EQ(placed.Output, "[(1, 3)]\n");
}

// A workbook cut short, and a BIFF5 one, are refused with messages naming
// them.
TEST(GridExcelIO, CutAndOlderWorkbooksNameTheFile) {
  TempDir dir;
  const auto cut = dir / "cut.xls";
  std::filesystem::copy_file(kData + "grid.xls", cut);
  // Cutting the copy to 700 bytes leaves the start of the file but not the workbook behind it.
  std::filesystem::resize_file(cut, 700);
  TDOZOVIVariExcelIO io;
  const plat::UString m = MessageOf([&] { io.LoadSheetNames(U(cut.string())); });
  // Only the presence of the path is checked, not the exact wording of the message.
  EXPECT_NE(m.find(U(cut.string())), plat::UString::npos) << plat::ToUtf8(m);
  const plat::UString biff5 = U(std::string(DVX_TEST_DATA_DIR) + "/biff5/gnumeric_biff7.xls");
  EXPECT_EQ(MessageOf([&] { io.LoadSheetNames(biff5); }), u"The file \"" + biff5 + u"\" is invalid");
}

// A workbook stream cut inside its last sheet is refused naming the sheet,
// in the sheet chooser and on import, and the grid is left as it was; the
// whole stream imports that sheet's cells.
TEST(GridExcelIO, AStreamCutInsideASheetIsRefusedNamingIt) {
  const std::string data = std::string(DVX_TEST_DATA_DIR) + "/legacyxls/";
  TDOZOVIVariExcelIO io;
  TRecordingGrid grid;
  io.Grid = &grid;
  // The same message comes from both the sheet chooser and the import, and it names the sheet
  // whose records were cut.
  const plat::UString refusal = u"Error reading Excel records. File invalid (Sheet \"Two\")";
  for (const char* cut : {"stream_cut_after_last_bof.xls", "stream_cut_after_first_cell.xls"}) {
    EXPECT_EQ(MessageOf([&] { io.LoadSheetNames(U(data + cut)); }), refusal) << cut;
    EXPECT_EQ(MessageOf([&] { io.XLSImport(U(data + cut), 2); }), refusal) << cut;
    // The grid stays empty, so a refused import leaves the grid as it was.
    EXPECT_EQ(grid.Cell(1, 1), u"") << cut;
  }
  // The uncut stream imports sheet 2 ("Two"), which the cut files refused.
  io.XLSImport(U(data + "stream_whole.xls"), 2);
  EXPECT_EQ(grid.Cell(1, 1), u"10");
  EXPECT_EQ(grid.Cell(1, 3), u"12");
}

TEST(GridExcelIO, PrintTitlesAndHtmlStripping) {
  // Rows come first, then columns, joined by a comma: one title row spans A through IV, and one
  // title column spans rows 1 through 65536.
  EXPECT_EQ(PrintTitlesFormula(1, 1), u"=$A$1:$IV$1,$A$1:$A$65536");
  EXPECT_EQ(PrintTitlesFormula(2, 0), u"=$A$1:$IV$2");
  // 28 columns end at AB (26 is Z, 27 AA, 28 AB); with no rows the formula holds only the column
  // range, and with neither it is empty.
  EXPECT_EQ(PrintTitlesFormula(0, 28), u"=$A$1:$AB$65536");
  EXPECT_EQ(PrintTitlesFormula(0, 0), u"");
  // Tags are dropped, <br> becomes CR LF, &nbsp; a space, &amp; and &quot; their characters, and
  // &lt; is left as written.
  EXPECT_EQ(StripHtmlTags(u"<b>a</b><br>b&nbsp;&amp;&quot;c&lt;"), u"a\r\nb &\"c&lt;");
}

TEST(GridExcelIO, ExportedPrintTitlesAndShownFile) {
  TempDir dir;
  TRecordingGrid grid;
  FillGrid(grid);
  TDOZOVIVariExcelIO io;
  io.Grid = &grid;
  // With ExportShowInExcel set, the finished export passes its path to OnShowFile.
  io.Options().ExportShowInExcel = true;
  plat::UString shown;
  io.OnShowFile = [&](const plat::UString& file) { shown = file; };
  const auto path = dir / "titles.xls";
  io.XLSExport(U(path.string()), u"T");
  EXPECT_EQ(shown, U(path.string()));
  const auto result = RunPython(dir,
                                "import sys, xlrd\n"
                                "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                "for n in b.name_obj_list:\n"
                                "  print(n.builtin, n.scope, n.result.kind if n.result else None)\n",
                                Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // Only the first defined name is checked: "1 0" means a built-in name scoped to the first sheet,
  // which is where the print titles are stored.
  EXPECT_EQ(result.Output.substr(0, 4), "1 0 ");
}

}  // namespace grid_excel_io_test
}  // namespace
