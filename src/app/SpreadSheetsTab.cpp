/*
 * Builds the spread-sheets tab and sends each chosen file to one of three views by its extension:
 * .cds files open into ClientDataSet2 and show in Grid1 with the record navigator, .xls and .xlsx
 * workbooks are imported into GridExl1 through a grid adapter, and any other file goes through
 * FDConnection1 and FDTable1 into Grid2 with the table navigator. Each open refills CMBDATATBL
 * with the workbook's sheets or the database's tables, and a choice there switches the view
 * between them. The colour, font and size pickers restyle the visible table grids and store the
 * choice on the main window, whose CURR_DATABASE, font and colour fields this tab reads and
 * writes. Image, Print and Send pass the result to the document editor, the printer or the
 * drawings tab.
 */
#include "app/SpreadSheetsTab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/AppSettings.h"
#include "app/AppCommon.h"
#include "app/DBLogin.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/MainWindow.h"
#include "app/PrintFle.h"
#include "engine/api/DzvSpreadsheet.h"
#include "gridbridge/QtGrid.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DvxGrid.h"
#include "platform/ui/DvxGridPrint.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditorToolBar.h"

namespace app {

using plat::UString;
using plat::UStringView;

namespace {

constexpr int kColumnWidth = 180;      // every column after an open
constexpr int kTableColumnWidth = 150;  // columns of a chosen table
// Settings.ini keys of the InterBase/Firebird sign-on; the defaults are the
// values the program has always used.
constexpr char16_t kDatabaseSection[] = u"Database";
constexpr char16_t kFirebirdUserKey[] = u"FirebirdUser";
constexpr char16_t kFirebirdPasswordKey[] = u"FirebirdPassword";
constexpr char16_t kFirebirdUserDefault[] = u"sysdba";
constexpr char16_t kFirebirdPasswordDefault[] = u"plumbtide";

// Case and blanks are handled through QString, so Qt's Unicode rules apply, not ASCII rules only.
UString Upper(UStringView s) { return plat::FromQString(plat::ToQString(s).toUpper()); }
UString Trimmed(UStringView s) { return plat::FromQString(plat::ToQString(s).trimmed()); }

// The upper-cased extension of the path's file, with its point.
UString ExtensionOf(UStringView path, char16_t delim) {
  // Only the part after the last delim is searched for a point, so a dot in a folder name is
  // ignored. Example: "/data/v1.2/book.xlsx" gives ".XLSX"; a name without a point gives an empty
  // string, which sends the file down the database path in OpenGridFile.
  const size_t slash = path.rfind(delim);
  const UStringView file = slash == UStringView::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind(u'.');
  return dot == UStringView::npos ? UString() : Upper(file.substr(dot));
}

QToolButton* NavButton(const QString& text, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- navigator

TTableNavigator::TTableNavigator(QTableView& view, QWidget* parent) : QWidget(parent), view_(view) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  First = NavButton("|<", "First record", this);
  Prior = NavButton("<", "Prior record", this);
  Next = NavButton(">", "Next record", this);
  Last = NavButton(">|", "Last record", this);
  Refresh = NavButton("Refresh", "Refresh data", this);
  for (QToolButton* b : {First, Prior, Next, Last, Refresh}) layout->addWidget(b);
  layout->addStretch(1);
  // The buttons move the view's current index; here the view, not a dataset cursor, holds the
  // record position.
  plat::ConnectGuarded(First, &QToolButton::clicked, this, [this] { MoveTo(0); });
  plat::ConnectGuarded(Prior, &QToolButton::clicked, this,
                       [this] { MoveTo(std::max(0, view_.currentIndex().row() - 1)); });
  plat::ConnectGuarded(Next, &QToolButton::clicked, this, [this] {
    QAbstractItemModel* m = view_.model();
    // On the last loaded row, a model that loads rows lazily is asked for its next batch first, so
    // Next can step into rows not yet loaded.
    if (m && view_.currentIndex().row() + 1 >= m->rowCount() && m->canFetchMore({})) m->fetchMore({});
    MoveTo(view_.currentIndex().row() + 1);
  });
  plat::ConnectGuarded(Last, &QToolButton::clicked, this, [this] { GoLast(); });
  plat::ConnectGuarded(Refresh, &QToolButton::clicked, this, [this] {
    // Only a QSqlTableModel is queried again; with any other model Refresh does nothing.
    if (auto* m = qobject_cast<QSqlTableModel*>(view_.model())) m->select();
  });
}

void TTableNavigator::MoveTo(int row) {
  QAbstractItemModel* m = view_.model();
  // A missing or empty model has no row to select; otherwise the row is clamped to the loaded
  // range, so Next on the last row stays where it is.
  if (!m || m->rowCount() == 0) return;
  row = std::clamp(row, 0, m->rowCount() - 1);
  // The current column is kept; with no current index column() is -1 and falls back to 0.
  const int col = std::max(0, view_.currentIndex().column());
  view_.setCurrentIndex(m->index(row, col));
  view_.scrollTo(m->index(row, col));
}

void TTableNavigator::GoLast() {
  QAbstractItemModel* m = view_.model();
  if (!m) return;
  while (m->canFetchMore({})) m->fetchMore({});
  MoveTo(m->rowCount() - 1);
}

// ---------------------------------------------------------------- tab

TSpreadSheetsTab::TSpreadSheetsTab(TDravix1& main, QWidget* parent)
    : QWidget(parent), FDTable1(FDConnection1), main_(main) {
  setObjectName("SpreadSheetsTab");
  ToolBar = new QWidget(this);
  auto* bar = new QHBoxLayout(ToolBar);
  bar->setContentsMargins(0, 0, 0, 0);
  auto button = [this, bar](const char* name, const char* text, const char* hint) {
    auto* b = new QPushButton(text, ToolBar);
    b->setObjectName(name);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
  };
  SPOpenBtn = button("SPOpenBtn", "Open", "Open Database File or Spread Sheet");
  SPSaveBtn = button("SPSaveBtn", "Image",
                     "Take screenshot of Table and Add to cursor location on RTE Document being edited.");
  SPPrintBtn = button("SPPrintBtn", "Print", "Print Spread Sheet");
  SPSendBtn = button("SPSendBtn", "Send", "Send Table to another Computer or Social Network");
  // The pickers start from the main window's stored colour, font name and size, which earlier
  // choices on this tab have set.
  ToolBarColorPicker2 = new richedit::TDvxColorPicker(ToolBar);
  ToolBarColorPicker2->setToolTip("Grid Font Color");
  ToolBarColorPicker2->SetColor(main_.GRIDFONT_COLOR);
  bar->addWidget(ToolBarColorPicker2);
  ToolBarFontNamePicker2 = new QComboBox(ToolBar);
  ToolBarFontNamePicker2->setEditable(true);
  // Sized by a few characters, not by the longest family, so the tab never
  // widens the window.
  ToolBarFontNamePicker2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ToolBarFontNamePicker2->setMinimumContentsLength(8);
  for (const UString& family : plat::InstalledFontFamilies()) ToolBarFontNamePicker2->addItem(plat::ToQString(family));
  ToolBarFontNamePicker2->setCurrentText(plat::ToQString(main_.FONT_NAME));
  bar->addWidget(ToolBarFontNamePicker2);
  ToolBarFontSizePicker2 = new QComboBox(ToolBar);
  ToolBarFontSizePicker2->setEditable(true);
  ToolBarFontSizePicker2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ToolBarFontSizePicker2->setMinimumContentsLength(3);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    ToolBarFontSizePicker2->addItem(QString::number(size));
  ToolBarFontSizePicker2->setCurrentText(QString::number(main_.FONT_SIZE));
  bar->addWidget(ToolBarFontSizePicker2);
  CMBDATATBL = new QComboBox(ToolBar);
  CMBDATATBL->setObjectName("CMBDATATBL");
  CMBDATATBL->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  CMBDATATBL->setMinimumContentsLength(10);
  CMBDATATBL->setToolTip("Sheet or table to show");
  bar->addWidget(CMBDATATBL);

  auto* area = new QVBoxLayout(this);
  area->setContentsMargins(0, 0, 0, 0);
  Grid1 = new QTableView(this);
  Grid1->setObjectName("Grid1");
  // Grid1 shows ClientDataSet2 through an editable dataset model, so edits in the grid go to the
  // dataset.
  Grid1Model = new plat::TDatasetModel(Grid1);
  Grid1Model->SetDataSet(&ClientDataSet2);
  Grid1Model->SetEditable(true);
  Grid1->setModel(Grid1Model);
  BindNavigator1 = new plat::TRecordNavigator(ClientDataSet2, nullptr, this);
  BindNavigator1->OnChange = [this] {
    // Without bound controls the buttons change no values: only a delete, an
    // append or a cancelled insert changes the rows the grid shows.
    if (ClientDataSet2.RecordCount() != Grid1Model->rowCount()) Grid1Model->Reset();
    // RecNo is one-based, so the view row is RecNo - 1; at the end of the data no row is selected.
    if (ClientDataSet2.Active() && !ClientDataSet2.Eof())
      Grid1->selectRow(static_cast<int>(ClientDataSet2.RecNo() - 1));
  };
  Grid2 = new QTableView(this);
  Grid2->setObjectName("Grid2");
  BindNavigator2 = new TTableNavigator(*Grid2, this);
  GridExl1 = new plat::TDvxGrid(this);
  GridExl1->setObjectName("GridExl1");
  // One adapter serves GridExcelImport1 and DOZOVIVariExcelIO1 alike, so both work on the same
  // GridExl1.
  gridExl1Adapter_ = std::make_unique<gridbridge::TQtGrid>(*GridExl1);
  GridExcelImport1.Grid = gridExl1Adapter_.get();
  DOZOVIVariExcelIO1.Grid = gridExl1Adapter_.get();
  area->addWidget(BindNavigator1);
  area->addWidget(BindNavigator2);
  area->addWidget(Grid1, 1);
  area->addWidget(Grid2, 1);
  area->addWidget(GridExl1, 1);
  // Every view starts hidden; OpenGridFile shows the one that suits the opened file.
  for (QWidget* w : std::initializer_list<QWidget*>{Grid1, Grid2, GridExl1, BindNavigator1, BindNavigator2})
    w->hide();

  // Run by OpenDatabase before an Access file is retried with a password; without a login dialog
  // on the main window it returns at once and the retry uses PASSWORD as it stands.
  ShowSignOn = [this] {
    if (main_.DBLogin1) main_.DBLogin1->exec();
  };

  plat::ConnectGuarded(SPOpenBtn, &QPushButton::clicked, this, [this] { SPOpenBtnClick(); });
  plat::ConnectGuarded(SPSaveBtn, &QPushButton::clicked, this, [this] { SPSaveBtnClick(); });
  plat::ConnectGuarded(SPPrintBtn, &QPushButton::clicked, this, [this] { SPPrintBtnClick(); });
  plat::ConnectGuarded(SPSendBtn, &QPushButton::clicked, this, [this] { SPSendBtnClick(); });
  plat::ConnectGuarded(CMBDATATBL, &QComboBox::activated, this, [this] { CMBDATATBLChange(); });
  // OnApply is a plain callback, not a signal, so it is wrapped in RunGuarded the way the
  // connected handlers are.
  ToolBarColorPicker2->OnApply = [this] {
    plat::RunGuarded([this] { ToolBarColorPicker2ColorSelected(ToolBarColorPicker2->Color()); });
  };
  plat::ConnectGuarded(ToolBarFontNamePicker2, &QComboBox::activated, this, [this] {
    ToolBarFontNamePicker2FontNameSelected(plat::FromQString(ToolBarFontNamePicker2->currentText()));
  });
  plat::ConnectGuarded(ToolBarFontSizePicker2, &QComboBox::activated, this, [this] {
    // Typed text that is not a positive whole number is ignored.
    bool ok = false;
    const int size = ToolBarFontSizePicker2->currentText().trimmed().toInt(&ok);
    if (ok && size > 0) ToolBarFontSizePicker2FontSizeSelected(size);
  });
}

TSpreadSheetsTab::~TSpreadSheetsTab() {
  // The views are detached from their models before the table and the dataset close, so neither
  // view reads a closed source while it is being torn down.
  Grid2->setModel(nullptr);
  FDTable1.Close();
  FDConnection1.Disconnect();
  Grid1->setModel(nullptr);
  try {
    // Closing the dataset can write it back to its file, so an error there is caught here instead
    // of escaping the destructor.
    ClientDataSet2.Close();
  } catch (...) {
    // A destructor shows nothing; the file stays as it was.
  }
}

// The path that OpenGridFile last recorded on the main window.
UString TSpreadSheetsTab::CurrentPath() const { return main_.CURR_DATABASE; }

void TSpreadSheetsTab::SPOpenBtnClick() {
  plat::TFileDialogRequest request;
  request.Title = u"Open Database or Spread Sheet Files as Access, Excel, DataSnap, etc.";
  request.Filter =
      u"DataSnap Files|*.cds|Access Files|*.mdb|SQLLite Files|*.sdb|Firebird Files|*.fdb|Excell Files|*.xls|"
      u"All Database Files|*.cds;*.mdb;*.sdb;*.fdb;*.xls;*.xlsx";
  // A cancelled dialog opens nothing.
  if (auto file = Dialogs().OpenFile(request)) OpenGridFile(plat::FromUtf8(file->string()));
}

void TSpreadSheetsTab::ApplyGridFont(QTableView& grid) {
  QFont font(plat::ToQString(main_.FONT_NAME));
  // A stored size of 0 or below keeps the font's default point size.
  if (main_.FONT_SIZE > 0) font.setPointSize(main_.FONT_SIZE);
  grid.setFont(font);
  QPalette palette = grid.palette();
  palette.setColor(QPalette::Text, plat::qt::ToQColor(main_.GRIDFONT_COLOR));
  grid.setPalette(palette);
}

void TSpreadSheetsTab::OpenGridFile(const UString& path) {
  // Both navigators hide first; the branch that succeeds shows the one it needs.
  BindNavigator1->hide();
  BindNavigator2->hide();
  if (main_.Label1) main_.Label1->setText(plat::ToQString(path));
  main_.CURR_DATABASE = path;
  if (ClientDataSet2.Active()) {
    // The model is reset before the dataset closes, so Grid1 stops reading rows that are about to
    // go.
    Grid1Model->Reset();
    ClientDataSet2.Close();
  }
  const UString ext = ExtensionOf(path, main_.FILE_DELIM2);
  // The arithmetic treats at as the one-based position of the last delim, 0 when there is none:
  // for "/d/x.xls", at = 3 gives folder "/d" and name "x.xls".
  const int32_t at = TDravix1::InStrRev(path, main_.FILE_DELIM2);
  const UString folder = at > 0 ? path.substr(0, static_cast<size_t>(at - 1)) : UString();
  const UString name = Trimmed(at > 0 ? UStringView(path).substr(static_cast<size_t>(at)) : UStringView(path));

  if (ext == u".CDS") {
    ClientDataSet2.SetFileName(plat::ToUtf8(path));
    // The previous file's field definitions are dropped so the new file's structure is used.
    ClientDataSet2.FieldDefs().clear();
    try {
      ClientDataSet2.Open();
    } catch (...) {
      // Nothing of the file stays bound: a later close writes nothing.
      ClientDataSet2.SetFileName({});
      Grid1Model->Reset();
      Grid1->hide();
      CMBDATATBL->clear();  // nothing the chooser held belongs to the file on show
      // Rethrown so the caller reports the failure after the view has been cleared.
      throw;
    }
    Grid1Model->Reset();
    ApplyGridFont(*Grid1);
    Grid2->hide();
    GridExl1->hide();
    for (int c = 0; c < Grid1Model->columnCount(); ++c) Grid1->setColumnWidth(c, kColumnWidth);
    Grid1->show();
    BindNavigator1->show();
    return;
  }

  // Any table connection still open is torn down and its parameters emptied before new ones are
  // set, so nothing of the previous file remains in use.
  GridExl1->hide();
  Grid2->hide();
  Grid2->setModel(nullptr);
  FDTable1.Close();
  FDConnection1.Disconnect();
  FDConnection1.Params().clear();
  // The chooser lists the sheets or tables of this file once it has opened;
  // until then, and when it fails, it offers nothing of the file before.
  CMBDATATBL->clear();
  SetConnectionParams(ext, path);
  if (ext == u".XLS" || ext == u".XLSX") {
    Grid1->hide();
    Grid2->hide();
    // The workbook path is rebuilt from the folder and the trimmed name with FILE_DELIM, which
    // need not be the FILE_DELIM2 used to split it.
    OpenWorkbook(at > 0 ? folder + main_.FILE_DELIM + name : name);
    return;
  }
  OpenDatabase(path, ext, name);
}

void TSpreadSheetsTab::SetConnectionParams(const UString& ext, const UString& path) {
  std::vector<UString>& p = FDConnection1.Params();
  // Each branch replaces the whole parameter list; an extension not named here, workbooks
  // included, gets only a Database entry.
  if (ext == u".MDB") {
    p = {u"DriverID=MSAcc", u"Database=" + path};
  } else if (ext == u".SQL") {
    p = {u"DriverID=MySQL", u"Server=localhost", u"Database=" + path};
    // MySQL starts with no table name; OpenDatabase sets one from the tables it lists.
    FDTable1.TableName.clear();
  } else if (ext == u".SDB") {
    p = {u"DriverID=SQLite", u"Database=" + path};
  } else if (ext == u".GDB" || ext == u".FDB") {
    // The sign-on of InterBase and Firebird files comes from Settings.ini,
    // which holds the values the program always used until changed there.
    TAppSettings settings(main_.ConfigFile(u"Settings.ini"));
    // The user name comes from the Database section and the password from Secret under
    // kPasswordsSection; the constants apply when a key is absent.
    const UString user = settings.Value(kDatabaseSection, kFirebirdUserKey, kFirebirdUserDefault);
    const UString password = settings.Secret(kPasswordsSection, kFirebirdPasswordKey, kFirebirdPasswordDefault);
    settings.Save();
    if (ext == u".GDB")
      p = {u"DriverID=IB", u"User_Name=" + user, u"Password=" + password, u"Database=" + path};
    else
      p = {u"Database=" + path, u"DriverID=FB", u"User_Name=" + user, u"Password=" + password,
           u"CharacterSet=utf8"};
  } else {
    p = {u"Database=" + path};
  }
}

void TSpreadSheetsTab::OpenWorkbook(const UString& file) {
  try {
    GridExcelImport1.Import(file);
  } catch (const plat::Exception& e) {
    // The message names the file, whatever the reader said.
    if (e.Message().find(file) != UString::npos) throw;
    throw plat::Exception(file + u": " + e.Message());
  }
  CMBDATATBL->clear();
  try {
    // The sheet names fill the chooser in the order the reader gives them.
    DOZOVIVariExcelIO1.LoadSheetNames(file);
    for (int32_t i = 0; i < DOZOVIVariExcelIO1.SheetNamesCount(); ++i)
      CMBDATATBL->addItem(plat::ToQString(DOZOVIVariExcelIO1.GetSheetNames(i)));
  } catch (const plat::Exception&) {
    // The listing reads only binary workbooks; a package is listed through
    // the workbook object, which has just read it.
    CMBDATATBL->clear();
    try {
      dzv::TDzvSpreadsheet workbook;
      workbook.OpenFile(file);
      // The workbook object counts its sheets from 1, not from 0.
      for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
        workbook.SetActiveSheet(s);
        CMBDATATBL->addItem(plat::ToQString(workbook.GetActiveSheetName()));
      }
    } catch (const plat::Exception&) {
      CMBDATATBL->clear();  // the sheet on show stays; only the chooser is empty
    }
  }
  // Columns before FixedColumns keep their widths; only the data columns get kColumnWidth.
  for (int32_t c = GridExl1->FixedColumns(); c < GridExl1->ColumnCount(); ++c) GridExl1->SetColWidth(c, kColumnWidth);
  GridExl1->show();
}

void TSpreadSheetsTab::OpenDatabase(const UString& path, const UString& ext, const UString& name) {
  try {
    FDConnection1.Connect();
  } catch (const plat::Exception&) {
    // A missing driver is no password question. Other kinds fail below,
    // when their tables are listed over the failed connection.
    if (FDConnection1.DriverMissing()) throw;
    if (ext == u".MDB") {
      ShowSignOn();
      // The retry adds main_.PASSWORD as it stands after the sign-on dialog; if this second
      // connect fails, the error reaches the caller.
      FDConnection1.Params() = {u"DriverID=MSAcc", u"Database=" + path, u"Password=" + main_.PASSWORD};
      FDConnection1.Connect();
    }
  }
  CMBDATATBL->clear();
  // When the connection lists tables, the first is opened and selected in the chooser; when it
  // lists none, the trimmed file name is used as the table name.
  const std::vector<UString> names = FDConnection1.TableNames();
  if (!names.empty()) {
    for (const UString& n : names) CMBDATATBL->addItem(plat::ToQString(n));
    FDTable1.TableName = names.front();
    CMBDATATBL->setCurrentIndex(0);
  } else {
    FDTable1.TableName = name;
  }
  try {
    FDTable1.Open();
  } catch (const plat::Exception&) {
    // The open ends here; no grid is shown.
    Grid1->hide();
    Grid2->hide();
    // The failure is not rethrown, so the caller sees no error, and the chooser still lists the
    // tables.
    return;
  }
  Grid2->setModel(FDTable1.Model());
  Grid1->hide();
  for (int c = 0; c < FDTable1.FieldCount(); ++c) Grid2->setColumnWidth(c, kColumnWidth);
  ApplyGridFont(*Grid2);
  Grid2->show();
  BindNavigator2->show();
}

void TSpreadSheetsTab::CMBDATATBLChange() {
  // An emptied chooser reports index -1, and then nothing changes.
  if (CMBDATATBL->currentIndex() < 0) return;
  Grid2->hide();
  Grid2->setModel(nullptr);
  // The table closes before its name changes, so the new name takes effect on the Open below.
  FDTable1.Close();
  const UString path = CurrentPath();
  const UString ext = ExtensionOf(path, main_.FILE_DELIM2);
  const UString chosen = plat::FromQString(CMBDATATBL->currentText());
  if (ext == u".XLS" || ext == u".XLSX") {
    // A workbook is imported again from CurrentPath with the chosen sheet name; here, unlike on
    // open, import errors reach the caller unchanged.
    GridExcelImport1.Import(path, chosen);
    for (int32_t c = GridExl1->FixedColumns(); c < GridExl1->ColumnCount(); ++c)
      GridExl1->SetColWidth(c, kColumnWidth);
    return;
  }
  FDTable1.TableName = chosen;
  FDTable1.Open();
  Grid2->setModel(FDTable1.Model());
  for (int c = 0; c < FDTable1.FieldCount(); ++c) {
    const plat::TDbFieldKind kind = FDTable1.FieldKind(c);
    const bool binary = kind == plat::TDbFieldKind::fkBlob || kind == plat::TDbFieldKind::fkGraphic;
    // Blob and graphic columns get width 0, which hides them; every other column gets
    // kTableColumnWidth.
    Grid2->setColumnWidth(c, binary ? 0 : kTableColumnWidth);
  }
  Grid2->show();
  try {
    // One unit wider, so the grid lays itself out again.
    QWidget* w = window();
    w->resize(w->width() + 1, w->height());
  } catch (...) {
  }
}

void TSpreadSheetsTab::SPSaveBtnClick() {
  // Each visible grid is drawn into Image10 in turn, which is resized each time, so only the last
  // visible grid remains; with none visible Image10 keeps what it held before.
  for (QWidget* grid : std::initializer_list<QWidget*>{Grid1, Grid2, GridExl1}) {
    if (!grid->isVisible()) continue;
    const QImage shot = grid->grab().toImage();
    Image10.SetSize(shot.width(), shot.height());
    Image10.Clear(0);
    QPainter painter(&Image10.Image());
    painter.drawImage(0, 0, shot);
  }
  if (main_.DrawingsTab) main_.DrawingsTab->Image1->SetBitmap(Image10);
  const UString file = main_.ROOTPATH + main_.FILE_DELIM + u"a.jpg";
  // The picture goes through a.jpg under ROOTPATH, overwritten on every press, and it is loaded
  // back from that file, so the inserted copy is the saved JPEG.
  Image10.SaveToFile(plat::ToUtf8(file));
  if (main_.Label1) main_.Label1->setText(plat::ToQString(file));
  plat::TBitmap picture;
  picture.LoadFromFile(plat::ToUtf8(file));
  main_.RichEditor1().InsertPicture(picture, picture.Width(), picture.Height());
  main_.RichEditor1().AddText(u"\n\r");
  // Switches to the documents tab so the inserted picture is in view.
  main_.TabControl1->setCurrentWidget(main_.TabDocuments);
}

void TSpreadSheetsTab::SPPrintBtnClick() {
  main_.PRINT_PATH = CurrentPath();
  // Only the workbook grid is printed from here; with Grid1 or Grid2 on show, the drawings tab's
  // print is run instead.
  if (GridExl1->isVisible()) {
    // A default PDF target under ROOTPATH/DownLoads is set only when the printer has none.
    if (Printer.DefaultPdfPath.empty())
      Printer.DefaultPdfPath = std::filesystem::path(plat::ToUtf8(main_.ROOTPATH)) / "DownLoads" / "Printed.pdf";
    plat::PrintGrid(*GridExl1, Printer, CurrentPath());
    // Where the job went, as the drawings tab's print says it.
    if (!Printer.PrintedFile().empty() && main_.Label1)
      main_.Label1->setText("Printed to " + QString::fromStdString(Printer.PrintedFile().string()));
  } else if (main_.DrawingsTab) {
    main_.DrawingsTab->PrintFle1().Execute();
  }
}

void TSpreadSheetsTab::SPSendBtnClick() {
  // Sending is handed to the drawings tab's add action; without a drawings tab nothing happens.
  if (main_.DrawingsTab) main_.DrawingsTab->DAddBtnClick();
}

void TSpreadSheetsTab::ToolBarColorPicker2ColorSelected(plat::TAlphaColor color) {
  // Only visible table grids change, and GridExl1 is never restyled; the stored colour reaches
  // later opens through ApplyGridFont.
  for (QTableView* grid : {Grid1, Grid2}) {
    if (!grid->isVisible()) continue;
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, plat::qt::ToQColor(color));
    grid->setPalette(palette);
  }
  main_.GRIDFONT_COLOR = color;
}

void TSpreadSheetsTab::ToolBarFontNamePicker2FontNameSelected(const UString& family) {
  for (QTableView* grid : {Grid1, Grid2}) {
    if (!grid->isVisible()) continue;
    QFont font = grid->font();
    font.setFamily(plat::ToQString(family));
    grid->setFont(font);
  }
  main_.FONT_NAME = family;
}

void TSpreadSheetsTab::ToolBarFontSizePicker2FontSizeSelected(int size) {
  for (QTableView* grid : {Grid1, Grid2}) {
    if (!grid->isVisible()) continue;
    QFont font = grid->font();
    font.setPointSize(size);
    grid->setFont(font);
  }
  main_.FONT_SIZE = size;
  // Row-height steps: sizes 26 to 45 give 30, 46 to 60 give 40 and above 60 give 50, while 25 or
  // less leaves heights as they are. Example: 36 gives 30 and 72 gives 50.
  int height = 0;
  if (size > 25) height = 30;
  if (size > 45) height = 40;
  if (size > 60) height = 50;
  if (height > 0) SetRowHeight(height);
}

void TSpreadSheetsTab::SetRowHeight(int height) {
  for (QTableView* grid : {Grid1, Grid2}) {
    // The minimum is lowered to height when it is larger and is otherwise left as it is, so it is
    // never raised; both grids change whether visible or not.
    grid->verticalHeader()->setMinimumSectionSize(std::min(height, grid->verticalHeader()->minimumSectionSize()));
    grid->verticalHeader()->setDefaultSectionSize(height);
  }
}

// Sets the fixed look of both table grids; unlike the pickers it also changes hidden grids.
void TSpreadSheetsTab::ApplyGridOptions() {
  for (QTableView* grid : {Grid1, Grid2}) {
    grid->setAlternatingRowColors(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->show();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setTabKeyNavigation(true);
    // Qt draws both kinds of line or neither: either option turns them on.
    grid->setShowGrid(main_.HGRIDLINES_FLG || main_.VGRIDLINES_FLG);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, plat::qt::ToQColor(main_.GRIDFONT_COLOR));
    grid->setPalette(palette);
  }
}

}  // namespace app
