#pragma once
// The catalogue entry window TOrganize1 ("Organize Documents and other
// Files"): edits the entries of Favorites.cds of one record type, either
// cataloguing the file the main window shows (add mode) or showing the
// entry a catalogue tree opened (edit mode). It has its own dataset on the
// file; closing it writes the file and rebuilds the main window's trees.

#include <QWidget>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/UString.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace plat {
class TFieldBindings;
class TRecordNavigator;
class TTextListModel;
}  // namespace plat

namespace app {

class TDravix1;

class TOrganize1 : public QWidget {
 public:
  TOrganize1(TDravix1& main, QWidget* parent = nullptr);
  ~TOrganize1() override;

  // The ten priorities, in order.
  static const std::array<const char16_t*, 10>& Priorities();

  plat::TClientDataSet ClientDataSet1;  // Favorites.cds, filtered by record type
  plat::UString WKFROM = u"D";          // record type shown
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;  // name, description, path, search word, icon path
  QPlainTextEdit* Memo1;                             // comments
  QComboBox *CMBPRIORITY, *CMBGROUP;
  QLabel *Label1, *Label2;  // status (file concerned), last updated
  QGroupBox* GRPBOXALB;
  QRadioButton *RDDOCS, *RDDRAW, *RDTEXT, *RDSPRDSHT;
  plat::TFieldBindings* Bindings;
  plat::TRecordNavigator* BindNavigator1;

  void FormShow();
  void OpenFavorites();
  // Locates the entry of the shown type with exactly this path.
  bool LocateByPath(plat::UStringView path);
  void AddCurrentFile();
  void ClientDataSet1NewRecord();
  void Edit3Change();
  void Edit4DblClick();
  void Edit5DblClick();
  void FormCloseQuery();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Appends a record and sets its defaults.
  void AppendRecord();
  // Drops an appended record nothing was entered into: an entry without a
  // path would only stand in the file as a blank.
  void DropBlankInsert();
  void ChooseFileInto(plat::UStringView field);

  TDravix1& main_;
  plat::TTextListModel* groupNames_;  // CMBGROUP's items
};

}  // namespace app
