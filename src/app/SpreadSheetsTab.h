#pragma once
// The "Spread Sheets" tab: one table at a time in a grid. A client-dataset
// file shows in `Grid1`, a table of a database file (SQLite, Access,
// InterBase, Firebird, MySQL) in `Grid2`, a sheet of a workbook in
// `GridExl1`; the chooser `CMBDATATBL` picks the sheet or table. The tool
// bar opens files, pastes a picture of the grid into the document, prints
// the grid, sends it and sets the grid font.

#include <QWidget>
#include <functional>
#include <memory>

#include "gridbridge/GridExcelIO.h"
#include "gridbridge/GridExcelImport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Database.h"
#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/UString.h"
#include "platform/ui/Printer.h"

class QComboBox;
class QPushButton;
class QTableView;
class QToolButton;

namespace plat {
class TDatasetModel;
class TDvxGrid;
class TRecordNavigator;
}  // namespace plat

namespace gridbridge {
class TQtGrid;
}

namespace richedit {
class TDvxColorPicker;
}

namespace app {

class TDravix1;

// Moves the current row of a table view: first, prior, next, last, and
// refresh (reads the table again).
class TTableNavigator : public QWidget {
 public:
  TTableNavigator(QTableView& view, QWidget* parent = nullptr);
  QToolButton *First, *Prior, *Next, *Last, *Refresh;
  void MoveTo(int row);
  void GoLast();

 private:
  QTableView& view_;
};

class TSpreadSheetsTab : public QWidget {
 public:
  TSpreadSheetsTab(TDravix1& main, QWidget* parent);
  ~TSpreadSheetsTab() override;

  // ---- data ----
  plat::TClientDataSet ClientDataSet2;  // the .cds file on show
  plat::TDbConnection FDConnection1;
  plat::TDbTable FDTable1;
  gridbridge::TDOZOVIVariExcelImport GridExcelImport1;
  gridbridge::TDOZOVIVariExcelIO DOZOVIVariExcelIO1;
  plat::TBitmap Image10;  // the last grid picture
  // The workbook grid's own printing; a PDF file when no printer is installed.
  plat::TPrinter Printer;

  // ---- controls ----
  QWidget* ToolBar = nullptr;  // the tab's buttons, pickers and chooser
  QTableView* Grid1 = nullptr;
  plat::TDatasetModel* Grid1Model = nullptr;
  QTableView* Grid2 = nullptr;
  plat::TDvxGrid* GridExl1 = nullptr;
  plat::TRecordNavigator* BindNavigator1 = nullptr;
  TTableNavigator* BindNavigator2 = nullptr;
  QComboBox* CMBDATATBL = nullptr;
  QPushButton *SPOpenBtn = nullptr, *SPSaveBtn = nullptr, *SPPrintBtn = nullptr, *SPSendBtn = nullptr;
  richedit::TDvxColorPicker* ToolBarColorPicker2 = nullptr;
  QComboBox *ToolBarFontNamePicker2 = nullptr, *ToolBarFontSizePicker2 = nullptr;

  // Shows the database sign-on window and waits; tests may replace it.
  std::function<void()> ShowSignOn;

  // ---- commands ----
  void SPOpenBtnClick();
  void OpenGridFile(const plat::UString& path);
  void CMBDATATBLChange();
  void SPSaveBtnClick();
  void SPPrintBtnClick();
  void SPSendBtnClick();
  void ToolBarColorPicker2ColorSelected(plat::TAlphaColor color);
  void ToolBarFontNamePicker2FontNameSelected(const plat::UString& family);
  void ToolBarFontSizePicker2FontSizeSelected(int size);
  // Grid lines and font colour of the options into both database grids.
  void ApplyGridOptions();

  // The path on show: the file last opened here, which the status label
  // shows whenever this tab comes up.
  plat::UString CurrentPath() const;

 private:
  void OpenWorkbook(const plat::UString& file);
  void OpenDatabase(const plat::UString& path, const plat::UString& ext, const plat::UString& name);
  void SetConnectionParams(const plat::UString& ext, const plat::UString& path);
  void ApplyGridFont(QTableView& grid);
  void SetRowHeight(int height);

  TDravix1& main_;
  std::unique_ptr<gridbridge::TQtGrid> gridExl1Adapter_;
};

}  // namespace app
