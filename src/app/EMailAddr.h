#pragma once
// The contacts window TEMailAddr1 ("EMail Contacts"): the contact list of
// EMailAddr.cds (the main window's dataset) in a grid and two boxes, and
// Select, which adds the shown address to the message's "To" box.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;

namespace plat {
class TDatasetModel;
class TFieldBindings;
}  // namespace plat

namespace app {

class TDravix1;

class TEMailAddr1 : public QWidget {
 public:
  TEMailAddr1(TDravix1& main, QWidget* parent = nullptr);
  ~TEMailAddr1() override;

  QLineEdit *Edit1, *Edit2;  // name, address
  QTableView* Grid1;
  plat::TDatasetModel* GridModel;
  QPushButton *SelectBtn, *AddBtn, *SaveBtn, *DelBtn, *CancelBtn, *HelpBtn;
  plat::TFieldBindings* Bindings;

  void FormShow();
  void SelectBtnClick();
  void AddBtnClick();
  void SaveBtnClick();
  void DelBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowData();

  TDravix1& main_;
};

}  // namespace app
