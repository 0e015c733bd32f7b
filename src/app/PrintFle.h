#pragma once
// The print dialog "Print Files": prints a picture with a title and a
// description, the lines of its memo, or chosen fields of every record of a
// client dataset file, laying out each page itself in printer pixels from
// positions in inches under a common page header.

#include <QDialog>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/UString.h"
#include "platform/ui/Printer.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QTableView;
class QFrame;

namespace plat {
class TImageView;
class TDatasetModel;
}  // namespace plat

namespace app {

class TDravix1;

class TPrintFle1 : public QDialog {
 public:
  explicit TPrintFle1(TDravix1& main, QWidget* parent = nullptr);
  ~TPrintFle1() override;

  double PageX = 8.3, PageY = 10.8;
  double WkXRes = 0, WkYRes = 0;
  double PRINT_Y = 0;
  int PAGENO = 1;
  int MULTPLYFONT = 7;
  float WKHEIGHT = 0, WKWIDTH = 0;
  bool RDSIZE_FLG = true, RDPOS_FLG = false, SKIP_FLG = false;
  // Dataset field index of each field chosen for printing, in order.
  std::vector<int> FIELD_ARR;

  plat::TPrinter Printer;
  plat::TClientDataSet ClientDataSet1;

  QTabWidget* TabControl1 = nullptr;
  QWidget *TabPictures = nullptr, *TabText = nullptr, *TabDatabase = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr;
  plat::TImageView* Image1 = nullptr;
  QScrollBar *VScrollBar = nullptr, *HScrollBar = nullptr;
  QRadioButton *RDSIZE = nullptr, *RDPOS = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QTableView* Grid1 = nullptr;
  plat::TDatasetModel* GridModel = nullptr;
  QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
  QPushButton *SelBtn = nullptr, *DelBtn = nullptr, *DelAllBtn = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

  // FormShow, then the window shows without waiting.
  void Execute();
  void FormShow();
  void FitPreviewPicture();
  void VScrollBarChange();
  void HScrollBarChange();
  void RDSIZEClick();
  void RDPOSClick();
  void SelBtnClick();
  void DelBtnClick();
  void DelAllBtnClick();
  void OKBtnClick();
  void HelpBtnClick();

  void PrintPicture();
  void PrintTextLines();
  void PrintDatabaseRecords();
  void PrintPageHeader();
  void PrintColumnHeaders();
  // Text at a printer pixel position, in the current font.
  void PrintTextAt(int x, int y, plat::UStringView text);

 private:
  void ComputeResolution();
  int PixelX(double inches) const;
  int PixelY(double inches) const;
  void SetFontSize(float size);
  void WrapWhenPastEdge(double& x, double& y, plat::UStringView text);
  bool OnTab(const QWidget* tab) const;

  TDravix1& main_;
};

}  // namespace app
