#pragma once
// The help window THelpWin1: the program's HTML help pages in a browser, a
// topic list with a type-ahead search, Index, Next (forward), Prior (back)
// and About.

#include <QDialog>

#include <array>

#include "platform/rtl/UString.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QWidget;

namespace app {

class TDravix1;

class THelpWin1 : public QDialog {
 public:
  // main holds HELP_FILE, HELPPATH and MAC_FLG.
  explicit THelpWin1(TDravix1& main, QWidget* parent = nullptr);

  QPushButton *IndexBtn, *NextBtn, *PriorBtn, *FindBtn, *About;
  QTextBrowser* WebBrowser1;
  QWidget* Panel1;
  QComboBox* CMBINDEX;
  QListWidget* ListBox1;
  bool SEARCHON_FLG = false;
  // Column 0 of each row: the page file of topic i.
  std::array<std::array<plat::UString, 41>, 61> HTML_FILE_ARR;
  // The address of the page last opened.
  plat::UString LastAddress;

  void FormShow();
  void FindBtnClick();
  void CMBINDEXChange(plat::UStringView text);
  void CMBINDEXKeyDown(int key);
  void ListBox1DblClick(int row);
  void IndexBtnClick();
  void NextBtnClick();
  void PriorBtnClick();
  void AboutClick();

  // A new help window on page, shown modally over parent.
  static void ShowModal(TDravix1& main, QWidget* parent, plat::UStringView page);

  // The page file of a help address, found in any letter case.
  static plat::UString ResolvePage(plat::UStringView folder, plat::UStringView page);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillHelpTable();
  void ShowHelpPage();
  TDravix1& main_;
};

// The topics of the list, in order.
extern const std::array<const char16_t*, 31> kHelpTopics;

}  // namespace app
