// Workbook files imported into grids: with formulas off, the grid texts of
// an openpyxl-made .xlsx and of LibreOffice's .xls of it equal LibreOffice's
// CSV of the same files, but for the renderings listed below; and the Qt
// grid, rendered offscreen after importing the .xls, spans the merged range
// and shows its solid fill.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "gridbridge/GridExcelImport.h"
#include "gridbridge/QtGrid.h"
#include "gridbridge/RecordingGrid.h"
#include "platform/ui/DvxGrid.h"

using namespace gridbridge;

namespace {
namespace grid_import_files_test {

const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/gridbridge/";

// The rows of a CSV file: comma-separated, fields in double quotes may hold
// commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// LibreOffice's CSV keeps the line feed of a cell; the grid holds CR LF and
// trims the blanks around a text.
std::string AsGridText(const std::string& csv) {
  std::string out;
  for (char c : csv) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  const size_t first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

struct TKnownDifference {
  int32_t Row, Col;  // 1-based sheet cell
  std::string Ours;
  const char* Why;
};

void CompareWithCsv(const std::string& workbook, const std::string& csv,
                    const std::vector<TKnownDifference>& differences) {
  TRecordingGrid grid;
  TDOZOVIVariExcelImport importer;
  importer.Grid = &grid;
  importer.ImportOptions().Formulas = false;
  importer.Import(plat::FromUtf8(kData + workbook));
  const auto rows = ReadCsv(kData + csv);
  ASSERT_EQ(rows.size(), 8u);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const int32_t row = static_cast<int32_t>(r) + 1, col = static_cast<int32_t>(c) + 1;
      std::string expected = AsGridText(rows[r][c]);
      for (const TKnownDifference& d : differences)
        if (d.Row == row && d.Col == col) expected = d.Ours;
      EXPECT_EQ(plat::ToUtf8(grid.Cell(col, row)), expected) << workbook << " row " << row << " col " << col;
    }
}

TEST(GridImportFiles, XlsxTextsEqualLibreOfficesCsv) {
  CompareWithCsv("grid.xlsx", "grid_xlsx.csv", {});
}

TEST(GridImportFiles, XlsTextsEqualLibreOfficesCsv) {
  // The Flag column holds Boolean cells (xlrd: type 4); LibreOffice's CSV of
  // its own .xls writes them as 1 and 0, a spreadsheet shows TRUE and FALSE.
  const char* boolean = "Boolean cell: LibreOffice writes its .xls Booleans to CSV as numbers";
  CompareWithCsv("grid.xls", "grid_xls.csv",
                 {{2, 6, "TRUE", boolean}, {3, 6, "FALSE", boolean}, {4, 6, "TRUE", boolean}, {5, 6, "FALSE", boolean}});
}

// The output of a python3 script run with file as its argument.
std::string PythonOutput(const std::string& script, const std::string& file) {
  const std::string command = DVX_TEST_PYTHON " -c \"" + script + "\" '" + file + "'";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  for (char buffer[256]; std::fgets(buffer, sizeof buffer, pipe) != nullptr;) out += buffer;
  return ::pclose(pipe) == 0 ? out : std::string();
}

// A workbook with pictures and comments imported with the default options:
// the comments land on their cells with the texts xlrd reads from
// drawings.xls, and each picture is a bitmap at the top-left cell of its
// anchor (the cells openpyxl reads from LibreOffice's .xlsx of the same
// workbook); no other cell gets either. file is drawings.xls or a workbook
// whose first sheet is a copy of its first sheet.
void ExpectPicturesAndCommentsOfDrawingsXls(const std::string& file) {
  const std::string folder = std::string(DVX_TEST_DATA_DIR) + "/drawingrecords/";
  TRecordingGrid grid;
  TDOZOVIVariExcelImport importer;
  importer.Grid = &grid;
  importer.Import(plat::FromUtf8(file));

  const std::string comments = PythonOutput(
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
      "for (r, c), n in sorted(s.cell_note_map.items()): print(r + 1, c + 1, n.text.encode('unicode-escape').decode())",
      folder + "drawings.xls");
  const std::string pictures = PythonOutput(
      "import sys, openpyxl\n"
      "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for a in sorted((i.anchor._from.row + 1, i.anchor._from.col + 1) for i in s._images): print(*a)",
      folder + "drawings.xlsx");
  ASSERT_NE(comments, "");
  ASSERT_NE(pictures, "");
  std::string ourComments, ourPictures;
  for (int32_t row = 1; row < grid.RowCount(); ++row)
    for (int32_t col = 1; col < grid.ColumnCount(); ++col) {
      if (const plat::UString comment = grid.Comment(col, row); !comment.empty()) {
        std::string escaped;
        for (char16_t ch : comment) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(ch));
          escaped += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : std::string(hex);
        }
        ourComments += std::to_string(row) + " " + std::to_string(col) + " " + escaped + "\n";
      }
      if (const plat::TBitmap* bitmap = grid.Bitmap(col, row)) {
        EXPECT_GT(bitmap->Width(), 0) << row << " " << col;
        EXPECT_GT(bitmap->Height(), 0) << row << " " << col;
        ourPictures += std::to_string(row) + " " + std::to_string(col) + "\n";
      }
    }
  EXPECT_EQ(ourComments, comments) << file;
  EXPECT_EQ(ourPictures, pictures) << file;
}

TEST(GridImportFiles, PicturesAndCommentsComeWithTheirCells) {
  ExpectPicturesAndCommentsOfDrawingsXls(std::string(DVX_TEST_DATA_DIR) + "/drawingrecords/drawings.xls");
}

// The pictures python3-xlsxwriter places in an .xlsx workbook land on the
// cells openpyxl reads their anchors from.
TEST(GridImportFiles, PicturesOfAnXlsxWorkbookComeWithTheirCells) {
  dzv::testing::TempDir dir;
  const std::string made = PythonOutput(
      "import runpy, sys\n"
      "sys.argv = ['make_xlsx_pictures.py', sys.argv[1]]\n"
      "runpy.run_path('" + std::string(DVX_TEST_DATA_DIR) + "/drawingrecords/make_xlsx_pictures.py', "
      "run_name='__main__')",
      dir.Path().string());
  std::string pictures;
  std::istringstream lines(made);
  std::vector<std::string> cells;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string file, kind;
    int32_t row = 0, col = 0;
    if (fields >> file >> kind >> row >> col && file == "xlsxwriter.xlsx")
      cells.push_back(std::to_string(row + 1) + " " + std::to_string(col + 1));
  }
  ASSERT_EQ(3u, cells.size()) << made;
  std::sort(cells.begin(), cells.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a) != std::stoi(b) ? std::stoi(a) < std::stoi(b) : a < b;
  });
  for (const std::string& cell : cells) pictures += cell + "\n";

  TRecordingGrid grid;
  TDOZOVIVariExcelImport importer;
  importer.Grid = &grid;
  importer.Import(plat::FromUtf8((dir / "xlsxwriter.xlsx").string()));
  std::string ours;
  for (int32_t row = 1; row < grid.RowCount(); ++row)
    for (int32_t col = 1; col < grid.ColumnCount(); ++col)
      if (const plat::TBitmap* bitmap = grid.Bitmap(col, row)) {
        EXPECT_GT(bitmap->Width(), 0);
        EXPECT_GT(bitmap->Height(), 0);
        ours += std::to_string(row) + " " + std::to_string(col) + "\n";
      }
  EXPECT_EQ(pictures, ours);
}

// The sheet copied into another workbook (the source closed before the
// copy is saved) brings its pictures and comments along.
TEST(GridImportFiles, ASheetCopiedFromAnotherWorkbookBringsPicturesAndComments) {
  dzv::testing::TempDir dir;
  const std::string copy = (dir / "copy.xls").string();
  {
    auto source = std::make_unique<dzv::TDzvSpreadsheet>();
    source->OpenFile(plat::FromUtf8(std::string(DVX_TEST_DATA_DIR) + "/drawingrecords/drawings.xls"));
    dzv::TDzvSpreadsheet book;
    book.NewFile(1);
    book.InsertAndCopySheets(1, 1, source.get(), 1);
    source.reset();
    book.SaveToFile(plat::FromUtf8(copy), dzv::TFileFormats::Xls, u'\t', nullptr);
  }
  ExpectPicturesAndCommentsOfDrawingsXls(copy);
}

// One QApplication for the widget tests of this program.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_gridbridge";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

TEST(QtGrid, MergedRangeSpansAndSolidFillShows) {
  App();
  plat::TDvxGrid widget;
  widget.resize(800, 400);
  TQtGrid grid(widget);
  TDOZOVIVariExcelImport importer;
  importer.Grid = &grid;
  importer.Import(plat::FromUtf8(kData + "grid.xls"));
  EXPECT_EQ(grid.Cell(1, 2), u"apple");
  // The view keeps the sizes the import gave, as the recording grid got them.
  TRecordingGrid recorded;
  TDOZOVIVariExcelImport recorder;
  recorder.Grid = &recorded;
  recorder.Import(plat::FromUtf8(kData + "grid.xls"));
  EXPECT_EQ(grid.RowCount(), recorded.RowCount());
  EXPECT_EQ(grid.ColumnCount(), recorded.ColumnCount());
  for (int32_t c = 1; c < recorded.ColumnCount(); ++c) EXPECT_EQ(widget.columnWidth(c - 1), recorded.ColWidth(c));
  for (int32_t r = 1; r < recorded.RowCount(); ++r) EXPECT_EQ(widget.rowHeight(r - 1), recorded.RowHeight(r));
  // xlrd reads 300 twips for the rows and 2186 units for the columns: 20 and
  // round(2186 * 7 / 256) = 60 pixels with Calibri 11's 7-pixel digits.
  EXPECT_EQ(widget.rowHeight(4), 20);
  EXPECT_EQ(widget.columnWidth(1), 60);
  // B8:C9 is view cell (row 7, column 1) spanning two rows and two columns.
  EXPECT_EQ(widget.rowSpan(7, 1), 2);
  EXPECT_EQ(widget.columnSpan(7, 1), 2);
  const TGridSpan span = grid.CellSpan(3, 9);
  EXPECT_EQ(span.Col, 2);
  EXPECT_EQ(span.Row, 8);
  widget.show();
  const QImage shot = widget.grab().toImage();
  const QRect merged = widget.visualRect(widget.model()->index(7, 1));
  // The block less the one-pixel grid line.
  EXPECT_EQ(merged.width(), widget.columnWidth(1) + widget.columnWidth(2) - 1);
  EXPECT_EQ(merged.height(), widget.rowHeight(7) + widget.rowHeight(8) - 1);
  const QPoint origin = widget.viewport()->mapTo(&widget, QPoint(0, 0));
  // A corner of the block, away from the centred text: the fill's yellow.
  const QPoint probe = origin + merged.topLeft() + QPoint(4, 4);
  EXPECT_EQ(shot.pixelColor(probe).rgb() & 0xFFFFFFu, 0xFFFF00u);
  // Inside the second row and column of the block too: one block, one fill.
  const QPoint lower = origin + merged.bottomRight() - QPoint(4, 4);
  EXPECT_EQ(shot.pixelColor(lower).rgb() & 0xFFFFFFu, 0xFFFF00u);
  // A plain cell is white.
  const QRect plain = widget.visualRect(widget.model()->index(6, 0));
  EXPECT_EQ(shot.pixelColor(origin + plain.topLeft() + QPoint(4, 4)).rgb() & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace grid_import_files_test
}  // namespace
