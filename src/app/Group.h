#pragma once
// The groups window TGroup1 ("Group Maintenance"): maintains Groups.cds,
// seeding ten groups the first time the file has none, and keeps the main
// window's group chooser in step. A group that catalogue entries use cannot
// be deleted.

#include <QWidget>

#include <array>

#include "platform/data/ClientDataSet.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plat {
class TDatasetModel;
class TFieldBindings;
}  // namespace plat

namespace app {

class TDravix1;

class TGroup1 : public QWidget {
 public:
  TGroup1(TDravix1& main, QWidget* parent = nullptr);
  ~TGroup1() override;

  // The groups a new file starts with, in the order they are added.
  static const std::array<const char16_t*, 10>& SeedGroups();

  plat::TClientDataSet ClientDataSet1;  // Groups.cds
  QTableView* Grid1;
  plat::TDatasetModel* GridModel;
  QLineEdit *Edit1, *Edit2, *Edit3;  // name, description, icon path
  QLabel* Label3;                    // date created
  QPushButton *AddBtn, *EdtBtn, *SavBtn, *DeltBtn;
  plat::TFieldBindings* Bindings;

  void OpenDataFile();
  void ClientDataSet1BeforePost();
  void AddBtnClick();
  void EdtBtnClick();
  void SavBtnClick();
  void DeltBtnClick();
  void Edit1DblClick();
  void Edit3DblClick();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Posts the record being edited, stamping its date first.
  void PostGroup();
  // The grid and the boxes show the dataset again.
  void ShowData();

  TDravix1& main_;
};

}  // namespace app
