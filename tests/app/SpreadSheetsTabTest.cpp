/*
 * Drives the spreadsheet tab of a running program end to end through gtest. Most cases build their
 * input file with an outside tool (sqlite3, or a Python script using xlwt, xlrd, openpyxl or
 * ElementTree). They open it through the tab, the catalogue hook or the Open button, then compare
 * what the grids, the sheet chooser, the status line and the scripted dialogs show with what the
 * same tools read back. The SpreadSheets fixture gives every case a fresh directory, a portable
 * program run whose home lives there and the scripted dialog service, and makes the spreadsheet
 * page current first. Shown() reduces grid visibility to a short code, so each case can assert
 * which grid a file type leads to.
 */
#include "app/SpreadSheetsTab.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DBLogin.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/PrintFle.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DvxGrid.h"
#include "platform/ui/Printer.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/REElement.h"
#include "richedit/RichEditorWidget.h"

namespace {

using apptest::MessageOf;

using namespace apptest;
using app::TSpreadSheetsTab;
using plat::UString;

// Single quotes keep the shell from splitting a path that holds spaces when it is pasted into a
// Shell command line.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
// The tab's open methods take the program's string type, so paths pass through UTF-8 on the way
// in.
UString P(const fs::path& p) { return plat::FromUtf8(p.string()); }

// Runs a Python script (the independent tools: xlwt, xlrd, openpyxl,
// ElementTree) and returns what it prints.
std::string Python(const fs::path& dir, const std::string& script) {
  // The script always goes to the same file name in the given directory, so each call overwrites
  // the previous script.
  const fs::path file = dir / "script.py";
  std::ofstream(file) << script;
  // Standard error is folded into the returned text, so a failing script shows up as a mismatch in
  // the caller's comparison.
  return Shell(DVX_TEST_PYTHON " " + Quote(file) + " 2>&1");
}

// getline drops the final newline without adding an empty element, so "Alpha\nBeta\n" gives
// {"Alpha", "Beta"}; this is how Python print output becomes comparable to chooser items.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Items come back in index order, so comparing the vector also checks the order the tab fills the
// chooser in.
std::vector<std::string> ChooserItems(const QComboBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i).toStdString());
  return out;
}

// The grid's data cells, one line per row, cells joined by "|".
std::vector<std::string> GridLines(const plat::TDvxGrid& grid, int rows, int cols) {
  // Both axes start at 1, the address of the workbook's first cell (Cell(1,1) holds A1). For
  // example, rows=3 and cols=2 on the Gamma sheet give "Gamma row 0|300" as the first line.
  std::vector<std::string> out;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= cols; ++c) line += (c > 1 ? "|" : "") + plat::ToUtf8(grid.Cell(c, r).Text);
    out.push_back(line);
  }
  return out;
}

// The model's rows as sqlite3 -csv prints them (texts without commas or quotes).
std::string ModelCsv(QAbstractItemModel& model) {
  while (model.canFetchMore({})) model.fetchMore({});
  // rowCount only counts rows already fetched, so the loop above pulls every batch first. A NULL
  // value gives an empty string, as sqlite3 -csv prints it, so row 2 of people starts "2,Bob,".
  std::string out;
  for (int r = 0; r < model.rowCount(); ++r) {
    for (int c = 0; c < model.columnCount(); ++c)
      out += (c ? "," : "") + model.data(model.index(r, c)).toString().toStdString();
    out += "\n";
  }
  return out;
}

// Sets an environment variable for the object's lifetime. On destruction it puts back the earlier
// value, or unsets the variable if there was none. Only the name pointer is kept, so the name must
// outlive the object; callers pass literals.
class TEnv {
 public:
  TEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each case gets its own directory, program run and tab pointer. The scripted dialog service
// records the file requests and shown messages, and answers file dialogs from its Paths queue.
class SpreadSheets : public ::testing::Test {
 protected:
  // The spreadsheet page is made current because isVisible is false for widgets on a hidden tab
  // page, and Shown() depends on it. A failing ASSERT here stops the case before its body runs.
  void SetUp() override {
    dialogs_ = &ScriptDialogs();
    dir_ = FreshDir("sheets");
    run_.emplace(Portable(dir_ / "home"));
    tab_ = run_->Main().SpreadSheets;
    ASSERT_NE(tab_, nullptr);
    Main().TabControl1->setCurrentWidget(Main().TabSprdShts);
  }
  // Ending the run here closes the program inside the case's lifetime, before the next case makes
  // its own directory.
  void TearDown() override { run_.reset(); }

  // The tab pointer belongs to the run's main window and is only usable while run_ holds a run.
  TSpreadSheetsTab& Tab() { return *tab_; }
  app::TDravix1& Main() { return run_->Main(); }
  plat::TScriptedDialogService& Dialogs() { return *dialogs_; }
  // Which grids show: "1", "2", "X" for Grid1, Grid2, GridExl1.
  std::string Shown() {
    std::string s;
    if (Tab().Grid1->isVisible()) s += "1";
    if (Tab().Grid2->isVisible()) s += "2";
    if (Tab().GridExl1->isVisible()) s += "X";
    return s;
  }
  // Sets the chooser to the named entry, then calls the change handler directly so the grid
  // follows the new entry. A missing entry fails the ASSERT, which in a void helper returns from
  // the helper only; the calling test goes on.
  void Choose(const char* entry) {
    const int i = Tab().CMBDATATBL->findText(entry);
    ASSERT_GE(i, 0) << entry;
    Tab().CMBDATATBL->setCurrentIndex(i);
    Tab().CMBDATATBLChange();
  }

  // The SQL goes through a shared make.sql file fed to sqlite3's standard input. The path is
  // returned whether or not sqlite3 made the file, so callers that depend on it check with
  // fs::exists.
  fs::path MakeSqlite(const char* name, const std::string& sql) {
    const fs::path file = dir_ / name;
    std::ofstream(dir_ / "make.sql") << sql;
    Shell("sqlite3 " + Quote(file) + " < " + Quote(dir_ / "make.sql"));
    return file;
  }
  // Holds two tables and one view. people has three rows, Bob's photo is NULL, and the other two
  // photos are short blobs; empty has no rows; adults drops id 2, leaving Ann and Cy. Sorted, the
  // names are adults, empty, people.
  fs::path People() {
    return MakeSqlite("people.sdb",
                      "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, photo BLOB);"
                      "INSERT INTO people VALUES(1,'Ann',x'FFD8FF');"
                      "INSERT INTO people VALUES(2,'Bob',NULL);"
                      "INSERT INTO people VALUES(3,'Cy',x'00');"
                      "CREATE TABLE empty(a TEXT);"
                      "CREATE VIEW adults AS SELECT id, name FROM people WHERE id <> 2;");
  }
  // A client-dataset file written by ElementTree.
  fs::path Cds() {
    // Three fields (ID int32, Name string of 40, Note memo) and three rows with IDs 1 to 3, names
    // Ann, Bob, Cy and notes "nAnn", "nBob", "nCy". The script's output is not checked.
    const fs::path file = dir_ / "staff.cds";
    Python(dir_, "import xml.etree.ElementTree as ET\n"
                 "d = ET.Element('dataset', version='1')\n"
                 "f = ET.SubElement(d, 'fields')\n"
                 "ET.SubElement(f, 'field', name='ID', type='int32')\n"
                 "ET.SubElement(f, 'field', name='Name', type='string', size='40')\n"
                 "ET.SubElement(f, 'field', name='Note', type='memo')\n"
                 "r = ET.SubElement(d, 'rows', autoinc='1')\n"
                 "for i, n in enumerate(['Ann', 'Bob', 'Cy']):\n"
                 "    ET.SubElement(r, 'row', ID=str(i + 1), Name=n, Note='n' + n)\n"
                 "ET.ElementTree(d).write('" + file.string() + "', encoding='UTF-8', xml_declaration=True)\n");
    return file;
  }
  // Three sheets by xlwt; the third one's cells.
  fs::path ThreeSheetXls() {
    // Each sheet has three rows: column A reads "<sheet> row <r>" and column B holds (s + 1) * 100
    // + r. Gamma (s = 2) therefore holds 300, 301 and 302.
    const fs::path file = dir_ / "three.xls";
    Python(dir_, "import xlwt\n"
                 "b = xlwt.Workbook()\n"
                 "for s, name in enumerate(['Alpha', 'Beta', 'Gamma']):\n"
                 "    w = b.add_sheet(name)\n"
                 "    for r in range(3):\n"
                 "        w.write(r, 0, '%s row %d' % (name, r))\n"
                 "        w.write(r, 1, (s + 1) * 100 + r)\n"
                 "b.save('" + file.string() + "')\n");
    return file;
  }

  // Not owned; the scripted service outlives each case.
  plat::TScriptedDialogService* dialogs_ = nullptr;
  fs::path dir_;
  // Held in an optional so a case can end the program early with reset() and then look at what
  // closing left on disk.
  std::optional<TProgramRun> run_;
  TSpreadSheetsTab* tab_ = nullptr;
};

// ---------------------------------------------------------------- databases

TEST_F(SpreadSheets, SqliteFileShowsItsFirstTableAndOffersAllItsTables) {
  const fs::path file = People();
  Main().Hooks.OpenGridFile(P(file));  // the catalogue's road in
  // .tables prints names separated by whitespace, so >> reads them one by one. After sorting they
  // are adults, empty, people, so the tab is expected to show adults first, at index 0.
  std::istringstream listed(Shell("sqlite3 " + Quote(file) + " .tables"));
  std::vector<std::string> tables;
  for (std::string n; listed >> n;) tables.push_back(n);
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(ChooserItems(*Tab().CMBDATATBL), tables);
  EXPECT_EQ(Tab().CMBDATATBL->currentIndex(), 0);
  EXPECT_EQ(Shown(), "2");
  EXPECT_TRUE(Tab().BindNavigator2->isVisible());
  EXPECT_FALSE(Tab().BindNavigator1->isVisible());
  ASSERT_NE(Tab().Grid2->model(), nullptr);
  EXPECT_EQ(ModelCsv(*Tab().Grid2->model()),
            Shell("sqlite3 -csv " + Quote(file) + " 'SELECT * FROM " + tables.front() + "'"));
  // Right after opening, every column is 180 wide. Choosing an entry later gives other widths,
  // checked below.
  for (int c = 0; c < Tab().Grid2->model()->columnCount(); ++c) EXPECT_EQ(Tab().Grid2->columnWidth(c), 180);
  EXPECT_EQ(Main().CURR_DATABASE, P(file));

  // Another tab and back: the status shows the database.
  Main().TabControl1->setCurrentWidget(Main().TabDocuments);
  // Coming back to the spreadsheet page rewrites the status label with the open database's path.
  Main().TabControl1->setCurrentWidget(Main().TabSprdShts);
  EXPECT_EQ(Main().Label1->text().toStdString(), file.string());

  // Choosing an entry makes the main window one pixel wider, which is checked against this width.
  const int width = Main().width();
  Choose("people");
  EXPECT_EQ(Shown(), "2");
  EXPECT_EQ(Tab().Grid2->columnWidth(0), 150);
  EXPECT_EQ(Tab().Grid2->columnWidth(1), 150);
  // The blob column is shown with zero width, while the text columns get 150.
  EXPECT_EQ(Tab().Grid2->columnWidth(2), 0);  // photo
  EXPECT_EQ(Main().width(), width + 1);
  EXPECT_EQ(ModelCsv(*Tab().Grid2->model()).substr(0, 6), "1,Ann,");
  Choose("adults");
  // A view is listed and shown like a table.
  EXPECT_EQ(ModelCsv(*Tab().Grid2->model()), Shell("sqlite3 -csv " + Quote(file) + " 'SELECT * FROM adults'"));
  Choose("empty");
  // A table with no rows still leaves Grid2 shown, with a model of zero rows.
  EXPECT_EQ(Tab().Grid2->model()->rowCount(), 0);
  EXPECT_EQ(Shown(), "2");
}

TEST_F(SpreadSheets, DatabaseWithoutTablesShowsNoGrid) {
  // A client dataset first, so Grid1 is visible and the next open has to hide it.
  Tab().OpenGridFile(P(Cds()));
  ASSERT_EQ(Shown(), "1");
  // Setting user_version makes sqlite3 write a file that holds no table or view.
  const fs::path file = MakeSqlite("bare.sdb", "PRAGMA user_version = 7;");
  ASSERT_TRUE(fs::exists(file));
  Tab().OpenGridFile(P(file));
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Tab().CMBDATATBL->count(), 0);
  // With no table to name, the table name falls back to the file name.
  EXPECT_EQ(Tab().FDTable1.TableName, u"bare.sdb");
}

TEST_F(SpreadSheets, DatabaseThatDoesNotOpenRaisesItsErrorNamingTheFile) {
  // A working database first, so the failed open has to take Grid2 down.
  Tab().OpenGridFile(P(People()));
  ASSERT_EQ(Shown(), "2");
  const fs::path file = dir_ / "noise.sdb";
  // 3000 bytes of text that sqlite cannot read as a database.
  std::ofstream(file) << std::string(3000, 'q');
  const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
  // Only the path is checked in the message, not its wording.
  EXPECT_NE(m.find(file.string()), std::string::npos) << m;
  EXPECT_EQ(Shown(), "");
}

// ---------------------------------------------------------------- client datasets

TEST_F(SpreadSheets, ClientDatasetFileShowsInGrid1WithItsNavigator) {
  const fs::path file = Cds();
  // Queued answer for the file dialog that the Open button shows.
  Dialogs().Paths.push_back(file);
  Tab().SPOpenBtnClick();
  ASSERT_FALSE(Dialogs().FileRequests.empty());
  EXPECT_EQ(Dialogs().FileRequests.back().Title, u"Open Database or Spread Sheet Files as Access, Excel, DataSnap, etc.");
  // Checks that the filter offers these extensions, joined in this order, somewhere in the filter
  // string.
  EXPECT_NE(plat::ToUtf8(Dialogs().FileRequests.back().Filter).find("*.cds;*.mdb;*.sdb;*.fdb;*.xls;*.xlsx"),
            std::string::npos);
  EXPECT_EQ(Shown(), "1");
  EXPECT_TRUE(Tab().BindNavigator1->isVisible());
  EXPECT_FALSE(Tab().BindNavigator2->isVisible());
  ASSERT_EQ(Tab().Grid1Model->columnCount(), 3);
  ASSERT_EQ(Tab().Grid1Model->rowCount(), 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Tab().Grid1->columnWidth(c), 180);
  EXPECT_EQ(Tab().Grid1Model->data(Tab().Grid1Model->index(1, 1)).toString(), "Bob");
  EXPECT_EQ(Tab().Grid1Model->headerData(2, Qt::Horizontal).toString(), "Note");
  // With three rows, moving to the last record puts the current row at index 2.
  Tab().BindNavigator1->Click(plat::TNavigateButton::nbLast);
  EXPECT_EQ(Tab().Grid1->currentIndex().row(), 2);
}

TEST_F(SpreadSheets, ForeignBinaryClientDatasetIsRefusedWithTheFilesMessage) {
  const fs::path file = dir_ / "foreign.cds";
  // A binary file with the dataset extension, which the tab has to reject with a message.
  std::ofstream(file, std::ios::binary) << std::string("\x96\x19\xe0\xbd\x01\x00\x00\x00\x18\x00", 10)
                                        << std::string(200, '\0');
  const auto before = fs::file_size(file);
  const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
  EXPECT_NE(m.find(file.string()), std::string::npos) << m;
  EXPECT_EQ(Shown(), "");
  // Ending the program here lets the size check below see anything written on close.
  run_.reset();  // closing writes nothing into the file
  EXPECT_EQ(fs::file_size(file), before);
}

// ---------------------------------------------------------------- workbooks

TEST_F(SpreadSheets, XlsListsItsSheetsAndShowsTheChosenOne) {
  const fs::path file = ThreeSheetXls();
  // xlrd's sheet names, one per line, are the reference the chooser must match.
  const std::string names = Python(dir_, "import xlrd\nprint('\\n'.join(xlrd.open_workbook('" + file.string() +
                                             "').sheet_names()))\n");
  Tab().OpenGridFile(P(file));
  EXPECT_EQ(Shown(), "X");
  EXPECT_EQ(ChooserItems(*Tab().CMBDATATBL), Lines(names));
  // The loop starts at column 1, so column 0 is not held to the 180 width.
  for (int c = 1; c < Tab().GridExl1->ColumnCount(); ++c) EXPECT_EQ(Tab().GridExl1->ColWidth(c), 180);
  Choose("Gamma");
  // Whole floats print as integers, so 300.0 reads "300" as the grid shows it; other values use
  // str.
  const std::string cells = Python(
      dir_, "import xlrd\ns = xlrd.open_workbook('" + file.string() + "').sheet_by_index(2)\n"
            "for r in range(s.nrows):\n"
            "    print('|'.join(('%d' % v if isinstance(v, float) and v == int(v) else str(v)) for v in s.row_values(r)))\n");
  // Compares three rows by two columns of Gamma with xlrd's lines, for example "Gamma row 0|300".
  EXPECT_EQ(GridLines(*Tab().GridExl1, 3, 2), Lines(cells));
  EXPECT_EQ(Shown(), "X");
  for (int c = 1; c < Tab().GridExl1->ColumnCount(); ++c) EXPECT_EQ(Tab().GridExl1->ColWidth(c), 180);
}

TEST_F(SpreadSheets, XlsxShowsItsActiveSheetAndListsItsSheets) {
  const fs::path file = dir_ / "book.xlsx";
  // Sheet Two is made active, so opening must show it rather than the first sheet: A1 "second", B2
  // 42.
  Python(dir_, "import openpyxl\n"
               "b = openpyxl.Workbook()\n"
               "b.active.title = 'One'\n"
               "b.active['A1'] = 'first'\n"
               "t = b.create_sheet('Two')\n"
               "t['A1'] = 'second'\nt['B2'] = 42\n"
               "b.create_sheet('Three')['A1'] = 'third'\n"
               "b.active = 1\n"
               "b.save('" + file.string() + "')\n");
  Tab().OpenGridFile(P(file));
  EXPECT_EQ(Shown(), "X");
  // Cell(1,1) is A1 and Cell(2,2) is B2 of the active sheet Two.
  EXPECT_EQ(plat::ToUtf8(Tab().GridExl1->Cell(1, 1).Text), "second");
  EXPECT_EQ(plat::ToUtf8(Tab().GridExl1->Cell(2, 2).Text), "42");
  EXPECT_EQ(ChooserItems(*Tab().CMBDATATBL), (std::vector<std::string>{"One", "Two", "Three"}));
  // Choosing a sheet replaces the shown cells with that sheet's.
  Choose("Three");
  EXPECT_EQ(plat::ToUtf8(Tab().GridExl1->Cell(1, 1).Text), "third");
}

// The committed workbook with "Sample" turned in column B of "Styles" (0,
// 45, 90 and 135 degrees in rows 17 to 20), as LibreOffice's .xls and as
// openpyxl's .xlsx: once "Styles" is chosen, the turned texts show in their
// cells, about as many dark pixels as the unturned one in B17.
TEST_F(SpreadSheets, TurnedTextShowsInItsCell) {
  for (const char* name : {"turned.xls", "turned.xlsx"}) {
    SCOPED_TRACE(name);
    // Both committed files are opened in turn through the same tab, so the second open also
    // replaces the first.
    Tab().OpenGridFile(P(fs::path(DVX_TEST_DATA_DIR) / "gridbridge" / name));
    Choose("Styles");
    plat::TDvxGrid& grid = *Tab().GridExl1;
    ASSERT_EQ(plat::ToUtf8(grid.Cell(2, 18).Text), "Sample");
    // The turned cells carry their angle; 135 degrees is expected as -45.
    EXPECT_EQ(grid.Cell(2, 18).Angle, 45);
    EXPECT_EQ(grid.Cell(2, 19).Angle, 90);
    EXPECT_EQ(grid.Cell(2, 20).Angle, -45);
    // Model row 16, column 1 is B17, scrolled to the top so B17 to B20 fall inside the captured
    // viewport.
    grid.scrollTo(grid.model()->index(16, 1), QAbstractItemView::PositionAtTop);
    const QImage shot = grid.viewport()->grab().toImage();
    // Counts pixels with gray below 128 inside the cell's rectangle on the capture; the cell has
    // to lie wholly inside the capture.
    auto dark = [&](int row) {
      const QRect cell = grid.visualRect(grid.model()->index(row - 1, 1));
      EXPECT_TRUE(shot.rect().contains(cell)) << "row " << row;
      int n = 0;
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) n += qGray(shot.pixel(x, y)) < 128;
      return n;
    };
    const int upright = dark(17);
    EXPECT_GT(upright, 60);
    // Each turned cell needs more than 60 percent of the upright count: 100 dark pixels in B17
    // means more than 60 in each of B18 to B20 (100 * 6 / 10 = 60, integer division).
    for (int row : {18, 19, 20}) EXPECT_GT(dark(row), upright * 6 / 10) << "row " << row;
  }
}

// An Excel 95 workbook: the older engine refuses it, the workbook object
// lists its sheets (hidden ones too) as xlrd reads them.
TEST_F(SpreadSheets, ExcelNinetyFiveWorkbookListsItsSheets) {
  const fs::path file = fs::path(DVX_TEST_DATA_DIR) / "biff5" / "gnumeric_biff7.xls";
  // xlrd's list includes hidden sheets, so the chooser is expected to list them too.
  const std::string names = Python(dir_, "import xlrd\nprint('\\n'.join(xlrd.open_workbook('" + file.string() +
                                             "').sheet_names()))\n");
  Tab().OpenGridFile(P(file));
  EXPECT_EQ(Shown(), "X");
  EXPECT_EQ(ChooserItems(*Tab().CMBDATATBL), Lines(names));
  // More than one entry, so a single-sheet fallback would not pass.
  EXPECT_GT(Tab().CMBDATATBL->count(), 1);
}

TEST_F(SpreadSheets, CutWorkbookGivesAMessageNamingTheFile) {
  const fs::path whole = ThreeSheetXls();
  const fs::path file = dir_ / "cut.xls";
  fs::copy_file(whole, file);
  // 700 bytes of the good workbook, too few to read.
  fs::resize_file(file, 700);
  const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
  EXPECT_NE(m.find(file.string()), std::string::npos) << m;
  // The tab still works.
  Tab().OpenGridFile(P(whole));
  EXPECT_EQ(Shown(), "X");
}

// A failed open, of either workbook kind, through the Open button: the error
// names the file, and the chooser offers nothing of the workbook before.
TEST_F(SpreadSheets, FailedOpenEmptiesTheChooser) {
  const fs::path good = ThreeSheetXls();
  const fs::path cutXls = dir_ / "cut.xls";
  fs::copy_file(good, cutXls);
  fs::resize_file(cutXls, 700);
  const fs::path xlsx = dir_ / "whole.xlsx";
  Python(dir_, "import openpyxl\nb = openpyxl.Workbook()\nb.active['A1'] = 'x'\nb.save('" + xlsx.string() + "')\n");
  const fs::path cutXlsx = dir_ / "cut.xlsx";
  fs::copy_file(xlsx, cutXlsx);
  // Half the package's bytes, so the archive is cut short.
  fs::resize_file(cutXlsx, fs::file_size(xlsx) / 2);
  Main().activateWindow();
  // Each bad file follows a good open that filled the chooser with three sheets, so the test sees
  // the old entries go.
  for (const fs::path& bad : {cutXls, cutXlsx}) {
    SCOPED_TRACE(bad.filename().string());
    Dialogs().Paths.push_back(good);
    ASSERT_TRUE(PressAsUser(Tab().SPOpenBtn));
    ASSERT_EQ(Tab().CMBDATATBL->count(), 3);
    const size_t shown = Dialogs().Shown.size();
    Dialogs().Paths.push_back(bad);
    ASSERT_TRUE(PressAsUser(Tab().SPOpenBtn));
    // Two new records per press: the file dialog, then the error message.
    ASSERT_EQ(Dialogs().Shown.size(), shown + 2);  // the file dialog, the message
    EXPECT_NE(plat::ToUtf8(Dialogs().Shown.back().text).find(bad.string()), std::string::npos);
    EXPECT_EQ(Tab().CMBDATATBL->count(), 0);
    EXPECT_EQ(Shown(), "");
  }
}

// A package of a million identical shapes (2 MB, several GB once read)
// opened through the Open button with little address space left: the message
// says there is not enough memory to open the file, and the tab goes on to
// open another workbook.
TEST_F(SpreadSheets, OpenThatRunsOutOfMemoryIsRefusedAndTheTabGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  // Skipped under the address sanitizer, which reserves more address space than the limit leaves.
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#else
  // The address-space limit holds for every thread of the process: the case
  // runs in a fresh process of its own (the test program started again for
  // it alone), so no thread that earlier cases left can fail beside the load.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        [&] {
          const fs::path good = ThreeSheetXls();
          const fs::path big = dir_ / "many_shapes.xlsx";
          // The generator script gets the output path and a count of one million shapes as its
          // arguments.
          Python(dir_, "import runpy, sys\nsys.argv = ['', '" + big.string() + "', '1000000']\nrunpy.run_path('" +
                           (fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / "make_many_shapes.py").string() + "')\n");
          long pages = 0;
          // The first field of /proc/self/statm is the process's total program size in pages.
          if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
          }
          ASSERT_GT(pages, 0);
          rlimit before{};
          ASSERT_EQ(0, getrlimit(RLIMIT_AS, &before));
          rlimit tight = before;
          // The limit is the space already in use plus 600 MiB (600 << 20 bytes). This leaves room
          // for the dialog and message, but not for loading the package.
          tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{600} << 20);
          Main().activateWindow();
          const size_t shown = Dialogs().Shown.size();
          Dialogs().Paths.push_back(big);
          ASSERT_EQ(0, setrlimit(RLIMIT_AS, &tight));
          const bool pressed = PressAsUser(Tab().SPOpenBtn);
          // The old limit comes back before any assertion, so the rest of the case runs without
          // the cap.
          setrlimit(RLIMIT_AS, &before);
          ASSERT_TRUE(pressed);
          ASSERT_EQ(Dialogs().Shown.size(), shown + 2);  // the file dialog, the message
          const std::string message = plat::ToUtf8(Dialogs().Shown.back().text);
          // The message must carry this phrase with the package's full path.
          EXPECT_NE(message.find("not enough memory to open " + big.string()), std::string::npos) << message;
          // The tab still works.
          Dialogs().Paths.push_back(good);
          ASSERT_TRUE(PressAsUser(Tab().SPOpenBtn));
          EXPECT_EQ(Tab().CMBDATATBL->count(), 3);
          EXPECT_EQ(Shown(), "X");
        }();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// The grid's own editor, opened by a double-click as a user does: it shows
// the cell's text; Enter, a click on another cell and Escape keep it; what
// is typed replaces it.
TEST_F(SpreadSheets, GridEditorOpensOnTheCellsTextAndKeepsIt) {
  // Cell B2 of the first sheet is read with xlrd and printed with %g. print adds a newline, hence
  // the "\n" added to the grid text below.
  const fs::path file = fs::path(DVX_TEST_DATA_DIR) / "biff8" / "lo_features.xls";
  const std::string b2 = Python(dir_, "import xlrd\nv = xlrd.open_workbook('" + file.string() +
                                          "').sheet_by_index(0).cell_value(1, 1)\nprint('%g' % v)\n");
  Tab().OpenGridFile(P(file));
  ASSERT_EQ(Shown(), "X");
  plat::TDvxGrid& grid = *Tab().GridExl1;
  ASSERT_EQ(plat::ToUtf8(grid.Cell(2, 2).Text) + "\n", b2);
  const std::string value = plat::ToUtf8(grid.Cell(2, 2).Text);
  // Two lines with CRLF go into C3 before the editor opens on it.
  grid.EditCell(3, 3).Text = u"two\r\nlines";
  Main().activateWindow();
  // The window is activated and pending events settled before the editor tests.
  Settle();
  // Double-clicks grid cell (col, row) and returns the editor that opens.
  // The double-click opens the editor at once; the one that closed is hidden.
  auto open = [&](int col, int row) -> QLineEdit* {
    // Grid cells are 1-based and model indexes 0-based, so cell (col, row) is index(row - 1, col -
    // 1).
    const QModelIndex index = grid.model()->index(row - 1, col - 1);
    grid.scrollTo(index);
    const QPoint at = grid.visualRect(index).center();
    // A single click first, then the double-click that opens the editor; the first visible line
    // edit in the viewport is the open editor.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  auto closed = [&] {
    QCoreApplication::processEvents();  // the editor commits and closes by a queued call
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return false;
    return true;
  };

  // D3 is cleared so one case can check that an empty cell stays empty.
  grid.EditCell(4, 3).Text.clear();
  enum TClose { Enter, Escape, ClickAway };
  struct {
    int col, row;
    std::string shown;  // what the editor opens with
    const char* typed;  // typed over it, or nothing
    TClose close;
    std::string kept;  // the cell's text afterwards
  } cases[] = {
      {2, 2, value, nullptr, Enter, value},
      {2, 2, value, nullptr, ClickAway, value},
      {2, 2, value, "57", Escape, value},
      {2, 2, value, "57", Enter, "57"},
      {3, 3, "two\r\nlines", nullptr, Enter, "two\r\nlines"},  // two lines come back as they were
      {4, 3, "", nullptr, Enter, ""},                         // an empty cell stays empty
  };
  // Cases run in order on the same grid. The row that types "57" and closes with Enter leaves "57"
  // in B2; no later case opens B2.
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.col) + "," + std::to_string(k.row) + " " + (k.typed ? k.typed : "-"));
    QLineEdit* editor = open(k.col, k.row);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), k.shown);
    if (k.typed) {
      editor->selectAll();
      // selectAll lets the typed text replace the whole shown text instead of adding to it.
      QTest::keyClicks(editor, k.typed);
    }
    if (k.close == ClickAway)
      QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(3, 0)).center());
    else
      QTest::keyClick(editor, k.close == Enter ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_EQ(plat::ToUtf8(grid.Cell(k.col, k.row).Text), k.kept);
  }
}

// ---------------------------------------------------------------- font pickers

TEST_F(SpreadSheets, FontSizeSetsRowHeightsAndColourPickerSetsTheGridColour) {
  Tab().OpenGridFile(P(Cds()));
  // Each size sets the grid font, the main window's saved size and the default row height of both
  // grids, including the hidden Grid2.
  Tab().ToolBarFontSizePicker2FontSizeSelected(46);
  EXPECT_EQ(Tab().Grid1->font().pointSize(), 46);
  EXPECT_EQ(Tab().Grid1->verticalHeader()->defaultSectionSize(), 40);
  EXPECT_EQ(Tab().Grid2->verticalHeader()->defaultSectionSize(), 40);  // hidden, still set
  EXPECT_EQ(Main().FONT_SIZE, 46);
  Tab().ToolBarFontSizePicker2FontSizeSelected(25);
  EXPECT_EQ(Tab().Grid1->font().pointSize(), 25);
  // 25 right after 46 still leaves a row height of 40.
  EXPECT_EQ(Tab().Grid1->verticalHeader()->defaultSectionSize(), 40);
  struct {
    int size, height;
  } cases[] = {{26, 30}, {61, 50}, {45, 30}};
  for (const auto& k : cases) {
    Tab().ToolBarFontSizePicker2FontSizeSelected(k.size);
    EXPECT_EQ(Tab().Grid1->verticalHeader()->defaultSectionSize(), k.height) << k.size;
  }
  // Palette entry 5 becomes both the saved grid font colour and Grid1's text colour.
  Tab().ToolBarColorPicker2->Choose(5);
  EXPECT_EQ(Main().GRIDFONT_COLOR, richedit::TDvxColorPicker::Colors()[5]);
  EXPECT_EQ(Tab().Grid1->palette().color(QPalette::Text).rgba(), richedit::TDvxColorPicker::Colors()[5]);
  Tab().ToolBarFontNamePicker2FontNameSelected(u"DejaVu Sans");
  EXPECT_EQ(Main().FONT_NAME, u"DejaVu Sans");
  EXPECT_EQ(Tab().Grid1->font().family(), "DejaVu Sans");
}

TEST_F(SpreadSheets, GridOptionsReachBothDatabaseGrids) {
  // Both line flags are off, so showGrid is expected false on both grids.
  Main().HGRIDLINES_FLG = false;
  Main().VGRIDLINES_FLG = false;
  Main().GRIDFONT_COLOR = 0xFF008000u;
  Main().Hooks.ApplyGridOptions();
  for (QTableView* grid : {Tab().Grid1, Tab().Grid2}) {
    // Alternating row colours and whole-row selection are expected whatever the flags say.
    EXPECT_TRUE(grid->alternatingRowColors());
    EXPECT_FALSE(grid->showGrid());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->palette().color(QPalette::Text).rgba(), 0xFF008000u);
  }
  // Vertical lines alone turn showGrid back on.
  Main().VGRIDLINES_FLG = true;
  Main().Hooks.ApplyGridOptions();
  EXPECT_TRUE(Tab().Grid2->showGrid());
}

// ---------------------------------------------------------------- image, send, print

TEST_F(SpreadSheets, ImageSavesTheGridAsJpegAndInsertsItIntoTheDocument) {
  Tab().OpenGridFile(P(Cds()));
  // The saved picture is expected to be exactly the grid's size in pixels.
  const QSize size = Tab().Grid1->size();
  Tab().SPSaveBtnClick();
  const fs::path jpg = fs::path(plat::ToUtf8(Main().ROOTPATH)) / "a.jpg";
  ASSERT_TRUE(fs::exists(jpg));
  // The identify tool prints format, width and height, which must match JPEG and the grid's size.
  EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quote(jpg)),
            "JPEG " + std::to_string(size.width()) + " " + std::to_string(size.height()));
  // Saving switches to the documents page, where the picture is inserted.
  EXPECT_EQ(Main().TabControl1->currentWidget(), Main().TabDocuments);
  auto* widget = dynamic_cast<richedit::TRichEditorWidget*>(Main().RichEditor1().Widget());
  ASSERT_NE(widget, nullptr);
  // Collects picture elements in document order, skipping all other element kinds.
  auto pictures = [&] {
    std::vector<const richedit::TPictureElement*> out;
    for (int32_t i = 0; i < widget->Editor().ElementCount(); ++i)
      if (auto* p = dynamic_cast<const richedit::TPictureElement*>(widget->Editor().ElementAt(i))) out.push_back(p);
    return out;
  };
  ASSERT_EQ(pictures().size(), 1u);
  EXPECT_EQ(pictures()[0]->PictureWidth(), size.width());
  EXPECT_EQ(pictures()[0]->PictureHeight(), size.height());
  // The picture is followed by the line feed and carriage return.
  const int32_t count = widget->Editor().ElementCount();
  ASSERT_GT(count, 1);
  // The picture is the next-to-last element, and a text element holding "\n\r" follows it.
  EXPECT_EQ(widget->Editor().ElementAt(count - 2), pictures()[0]);
  auto* text = dynamic_cast<const richedit::TTextElement*>(widget->Editor().ElementAt(count - 1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, u"\n\r");
  // Send adds the picture named in the status line to the document.
  Main().TabControl1->setCurrentWidget(Main().TabSprdShts);
  // Send takes the picture path from the status label, so the saved picture's path is put there
  // first.
  Main().Label1->setText(QString::fromStdString(jpg.string()));
  Tab().SPSendBtnClick();
  EXPECT_EQ(pictures().size(), 2u);
}

TEST_F(SpreadSheets, PrintWithAWorkbookPrintsTheGridTitledWithItsPath) {
  const fs::path file = ThreeSheetXls();
  Tab().OpenGridFile(P(file));
  const fs::path pdf = dir_ / "grid.pdf";
  // Setting an output file sends the print to this PDF instead of a printer.
  Tab().Printer.OutputFileName = pdf;
  Tab().SPPrintBtnClick();
  ASSERT_TRUE(fs::exists(pdf));
  const std::string text = Shell("pdftotext -layout " + Quote(pdf) + " -");
  // The page title is the workbook's path, found in the extracted text.
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  for (const char* cell : {"Alpha row 0", "Alpha row 2", "100", "102"}) EXPECT_NE(text.find(cell), std::string::npos) << cell;
  // The print path is kept as the workbook's path.
  EXPECT_EQ(Main().PRINT_PATH, P(file));
}

// Print pressed twice with no printer installed: two files in DownLoads,
// each named in the status line; the page shows what the grid shows: the
// bold white text on its dark fill, the two lines of a cell one under the
// other, a right-aligned text at its cell's right edge.
TEST_F(SpreadSheets, PrintSaysWhereEachJobWentAndPrintsTheCellsAsShown) {
  // With a default printer the jobs go to it and no files appear, so the case cannot check them.
  if (plat::TPrinter::HasDefaultPrinter()) GTEST_SKIP() << "a system printer is installed; jobs go to it";
  const fs::path file = dir_ / "styled.xlsx";
  Python(dir_, "import openpyxl\n"
               "from openpyxl.styles import Font, PatternFill, Alignment\n"
               "b = openpyxl.Workbook()\n"
               "s = b.active\n"
               "s['A1'] = 'Nightfall'\n"
               "s['A1'].font = Font(name='Liberation Sans', bold=True, color='FFFFFF', size=12)\n"
               "s['A1'].fill = PatternFill('solid', fgColor='1F3864')\n"
               "s['A2'] = 'upper words\\nlower words'\n"
               "s['A2'].alignment = Alignment(wrap_text=True)\n"
               "s.row_dimensions[2].height = 40\n"
               "s['A3'] = 'following'\n"
               "s['B1'] = 'Lefty'\n"
               "s['B2'] = 'Righty'\n"
               "s['B2'].alignment = Alignment(horizontal='right')\n"
               "b.save('" + file.string() + "')\n");
  Tab().OpenGridFile(P(file));
  ASSERT_EQ(Shown(), "X");
  Main().activateWindow();
  const fs::path downloads = fs::path(plat::ToUtf8(Main().ROOTPATH)) / "DownLoads";
  // The first job writes Printed.pdf; the second gets " (2)" added so the first stays unchanged.
  const fs::path first = downloads / "Printed.pdf", second = downloads / "Printed (2).pdf";
  ASSERT_TRUE(PressAsUser(Tab().SPPrintBtn));
  EXPECT_EQ(Main().Label1->text().toStdString(), "Printed to " + first.string());
  ASSERT_TRUE(fs::exists(first));
  const auto firstSize = fs::file_size(first);
  ASSERT_TRUE(PressAsUser(Tab().SPPrintBtn));
  EXPECT_EQ(Main().Label1->text().toStdString(), "Printed to " + second.string());
  ASSERT_TRUE(fs::exists(second));
  EXPECT_EQ(fs::file_size(first), firstSize);
  // The status line now reads "Printed to ...", but the next print's path stays the workbook.
  EXPECT_EQ(Main().PRINT_PATH, P(file));  // the status line is no path for the next print
  // Choosing the sheet again still reads the workbook.
  Choose("Sheet");
  EXPECT_EQ(plat::ToUtf8(Tab().GridExl1->Cell(1, 1).Text), "Nightfall");

  const std::string text = Shell("pdftotext -layout " + Quote(second) + " -");
  const std::vector<std::string> lines = Lines(text);
  // Index of the first extracted line holding the word, or -1 if none does.
  auto lineOf = [&](const std::string& word) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(word) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  for (const char* word : {"Nightfall", "upper words", "lower words", "following", "Lefty", "Righty"})
    EXPECT_GE(lineOf(word), 0) << word << "\n" << text;
  // Text lines keep the grid's order, and the two lines of A2 stay one under the other.
  EXPECT_LT(lineOf("Nightfall"), lineOf("upper words"));
  EXPECT_LT(lineOf("upper words"), lineOf("lower words"));
  EXPECT_LT(lineOf("lower words"), lineOf("following"));

  // The bold face is in the file.
  const std::string fonts = Shell("pdffonts " + Quote(second));
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;

  // Right alignment: "Righty" ends further right than "Lefty" in the same column.
  const std::string boxes = Shell("pdftotext -bbox " + Quote(second) + " -");
  auto box = [&](const std::string& word) {
    // The -bbox output puts each word in a word tag with coordinates; the search backs up from
    // ">word<" to that tag's start.
    const size_t at = boxes.find(">" + word + "<");
    std::array<double, 2> x{-1, -1};
    if (at == std::string::npos) return x;
    const size_t open = boxes.rfind("<word", at);
    // Adding 6 skips the six characters of xMin=" so sscanf reads the number after them.
    std::sscanf(boxes.c_str() + boxes.find("xMin=\"", open) + 6, "%lf", &x[0]);
    std::sscanf(boxes.c_str() + boxes.find("xMax=\"", open) + 6, "%lf", &x[1]);
    return x;
  };
  const auto lefty = box("Lefty"), righty = box("Righty");
  ASSERT_GE(lefty[0], 0) << boxes;
  ASSERT_GE(righty[0], 0) << boxes;
  // Righty's left edge must start more than 20 points right of Lefty's right edge, the sign of
  // right alignment.
  EXPECT_GT(righty[0], lefty[1] + 20);

  // The dark fill is on the page, with light text inside it.
  const fs::path png = dir_ / "page";
  // At 72 dpi one pixel is one PDF point.
  Shell("pdftoppm -r 72 -png -singlefile " + Quote(second) + " " + Quote(png));
  QImage page(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(page.isNull());
  QRect fill;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // A pixel within 12 of the fill's red, green and blue values counts as fill; the bounding
      // box of all such pixels is the fill area.
      if (std::abs(c.red() - 0x1F) < 12 && std::abs(c.green() - 0x38) < 12 && std::abs(c.blue() - 0x64) < 12)
        fill = fill.united(QRect(x, y, 1, 1));
    }
  ASSERT_FALSE(fill.isEmpty());
  // The fill has to be over 100 pixels wide.
  EXPECT_GT(fill.width(), 100);
  int light = 0;
  for (int y = fill.top(); y <= fill.bottom(); ++y)
    for (int x = fill.left(); x <= fill.right(); ++x) light += qGray(page.pixel(x, y)) > 200;
  EXPECT_GT(light, 20);
}

TEST_F(SpreadSheets, PrintWithATableShownOpensThePrintDialogOnItsDatabaseTab) {
  const fs::path file = Cds();
  Tab().OpenGridFile(P(file));
  Tab().SPPrintBtnClick();
  // Print on a shown dataset opens the print dialog on its Database tab, with the file path and
  // the dataset's three fields.
  app::TPrintFle1& dialog = Main().DrawingsTab->PrintFle1();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.TabControl1->currentWidget(), dialog.TabDatabase);
  EXPECT_EQ(dialog.Edit4->text().toStdString(), file.string());
  EXPECT_EQ(dialog.ListBox1->count(), 3);
  dialog.close();

  // A database table: the dialog reads only data files, says so, and still
  // opens on its Database tab with no fields.
  const fs::path db = People();
  Tab().OpenGridFile(P(db));
  ASSERT_EQ(Shown(), "2");
  const size_t shownBefore = Dialogs().Shown.size();
  // For a database table, print shows exactly one message naming the file and opens the dialog
  // with no fields.
  Tab().SPPrintBtnClick();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.TabControl1->currentWidget(), dialog.TabDatabase);
  EXPECT_EQ(dialog.ListBox1->count(), 0);
  ASSERT_EQ(Dialogs().Shown.size(), shownBefore + 1);
  EXPECT_NE(plat::ToUtf8(Dialogs().Shown.back().text).find(db.string()), std::string::npos);
  dialog.close();
}

// ---------------------------------------------------------------- Access and Firebird files

TEST_F(SpreadSheets, AccessFileThatDoesNotOpenAsksTheSignOnOnceThenFails) {
  // Without the driver the open cannot reach the sign-on step, so the case is skipped.
  if (!plat::TDbConnection::OdbcDriverInstalled(u"MDBTools"))
    GTEST_SKIP() << "the MDBTools ODBC driver (odbc-mdbtools) is not installed";
  const fs::path file = dir_ / "broken.mdb";
  // 4096 bytes that do not form a database the driver can open.
  std::ofstream(file) << std::string(4096, '\x02');
  int asked = 0;
  // The hook is wrapped to count how often the sign-on is asked for, while still showing the real
  // window.
  const auto signOn = Tab().ShowSignOn;
  Tab().ShowSignOn = [&] {
    ++asked;
    signOn();
  };
  // The sign-on window answers as a user would, each time it shows.
  QTimer answer;
  // Polls every 20 ms and fills the password and presses OK whenever the login window shows. This
  // answers the modal window from inside its own event loop.
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    app::TDBLogin1* login = Main().DBLogin1;
    if (!login->isVisible()) return;
    login->Password->setText("Zq7-secret");
    login->OKBtn->click();
  });
  answer.start();
  const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
  answer.stop();
  // One sign-on per failed open; the typed password is kept, but never appears in the error
  // message.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Main().PASSWORD, u"Zq7-secret");
  EXPECT_NE(m.find(file.string()), std::string::npos) << m;
  EXPECT_EQ(m.find("Zq7-secret"), std::string::npos) << m;
  EXPECT_EQ(Shown(), "");
}

TEST_F(SpreadSheets, AccessFileWithoutTheOdbcDriverGivesTheDriverMessage) {
  const fs::path file = dir_ / "any.mdb";
  std::ofstream(file) << "x";
  // ODBC configuration and HOME point at the test directory, so no driver definitions are found.
  TEnv sys("ODBCSYSINI", dir_.string());
  TEnv home("HOME", dir_.string());
  int asked = 0;
  // Replaced by a bare counter: the driver check has to fail before any sign-on.
  Tab().ShowSignOn = [&] { ++asked; };
  EXPECT_EQ(MessageOf([&] { Tab().OpenGridFile(P(file)); }),
            "No database driver for .mdb files: the MDBTools ODBC driver (odbc-mdbtools) is not installed.");
  EXPECT_EQ(asked, 0);
}

TEST_F(SpreadSheets, FirebirdSignOnComesFromSettingsAndIsNeverShown) {
  // The settings file lives under the run's configuration path.
  const fs::path settings = fs::path(plat::ToUtf8(Main().CONFIGPATH)) / "Settings.ini";
  for (const char* ext : {".fdb", ".gdb"}) {
    SCOPED_TRACE(ext);
    const fs::path file = dir_ / (std::string("absent") + ext);
    // Opening an absent file fails, but the connection is already configured from settings; the
    // message holds the path and not the password.
    const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
    EXPECT_NE(m.find(file.string()), std::string::npos) << m;
    EXPECT_EQ(m.find("plumbtide"), std::string::npos) << m;
    EXPECT_EQ(Tab().FDConnection1.Param(u"User_Name"), u"sysdba");
    EXPECT_EQ(Tab().FDConnection1.Param(u"Password"), u"plumbtide");
  }
  // The character set stays empty while the default credentials are in use.
  EXPECT_EQ(Tab().FDConnection1.Param(u"CharacterSet"), u"");
  const std::string ini = ReadAll(settings);
  EXPECT_NE(ini.find("FirebirdUser=sysdba"), std::string::npos) << ini;
  EXPECT_NE(ini.find("FirebirdPassword=plumbtide"), std::string::npos) << ini;
  // The settings file that holds the password must be readable and writable by its owner only.
  EXPECT_EQ(Mode(settings), fs::perms::owner_read | fs::perms::owner_write);

  std::string changed = ini;
  // 19 is the length of the user key line: 13 characters of key and equals sign plus the
  // six-letter user. The password line below is 26 characters, 17 plus nine.
  changed.replace(changed.find("FirebirdUser=sysdba"), 19, "FirebirdUser=keeper");
  changed.replace(changed.find("FirebirdPassword=plumbtide"), 26, "FirebirdPassword=Lx9-other");
  std::ofstream(settings, std::ios::trunc) << changed;
  // The next open reads the settings again: the new user and password are used, and the character
  // set becomes utf8.
  MessageOf([&] { Tab().OpenGridFile(P(dir_ / "absent.fdb")); });
  EXPECT_EQ(Tab().FDConnection1.Param(u"User_Name"), u"keeper");
  EXPECT_EQ(Tab().FDConnection1.Param(u"Password"), u"Lx9-other");
  EXPECT_EQ(Tab().FDConnection1.Param(u"CharacterSet"), u"utf8");
}

}  // namespace
