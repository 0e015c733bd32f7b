#pragma once
// The sign-on window TDBLogin1: asks for the password of a database.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TDravix1;

class TDBLogin1 : public QDialog {
 public:
  explicit TDBLogin1(TDravix1& main, QWidget* parent = nullptr);

  QLabel* Heading;
  QLineEdit *Password, *UserID;
  QPushButton *OKBtn, *CancelBtn, *HelpBtn;

  void FormActivate();
  void OKBtnClick();
  void CancelBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDravix1& main_;
};

}  // namespace app
