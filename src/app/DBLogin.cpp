/*
 * A modal sign-on dialog that exchanges a password with the main window through its PASSWORD field
 * and reports a cancel through CANCEL_FLG. Each time it is shown, it fills the password box from
 * PASSWORD and clears the flag. OK writes the box back to PASSWORD and accepts; Cancel sets the
 * flag and rejects. The user ID box and its label are built but hidden, so focus normally goes to
 * the password.
 */
#include "app/DBLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace app {

TDBLogin1::TDBLogin1(TDravix1& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("DBLogin1");
  setWindowTitle("Sign onto Database");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(325, 156);
  Heading = new QLabel("Enter User ID and Password. Click OK.", this);
  Heading->setGeometry(10, 8, 305, 20);
  auto* userLabel = new QLabel("Enter User ID:", this);
  userLabel->setGeometry(10, 36, 110, 22);
  UserID = new QLineEdit(this);
  UserID->setGeometry(125, 36, 190, 22);
  // Hidden from the start; the box still exists, and its returnPressed connection below stays in
  // place.
  userLabel->setVisible(false);
  UserID->setVisible(false);
  auto* passwordLabel = new QLabel("Enter Password:", this);
  passwordLabel->setGeometry(10, 66, 110, 22);
  Password = new QLineEdit(this);
  Password->setGeometry(125, 66, 190, 22);
  Password->setEchoMode(QLineEdit::Password);
  Password->setToolTip("Enter correct password");
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);
  HelpBtn = new QPushButton("Help", this);
  OKBtn->setGeometry(40, 112, 75, 28);
  CancelBtn->setGeometry(125, 112, 75, 28);
  HelpBtn->setGeometry(210, 112, 75, 28);
  // The default button, so Enter anywhere in the dialog triggers OK.
  OKBtn->setDefault(true);
  auto* application = plat::TApplication::Instance();
  connect(OKBtn, &QPushButton::clicked, this, [this, application] { application->Guarded([this] { OKBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this,
          [this, application] { application->Guarded([this] { CancelBtnClick(); }); });
  // Enter in the password box calls OKBtnClick directly, not through Guarded as the button does.
  connect(Password, &QLineEdit::returnPressed, this, [this] { OKBtnClick(); });
  connect(UserID, &QLineEdit::returnPressed, this, [this] { OKBtnClick(); });
  // Help does nothing.
}

void TDBLogin1::showEvent(QShowEvent* event) {
  // The base class runs first; FormActivate then runs on every show, so a dialog that is reused
  // starts from the current PASSWORD.
  QDialog::showEvent(event);
  FormActivate();
}

void TDBLogin1::FormActivate() {
  Password->setText(plat::ToQString(main_.PASSWORD));
  // Cleared on each showing, so only a Cancel click during this showing sets the flag.
  main_.CANCEL_FLG = false;
  // While UserID is hidden, isVisibleTo is false, so the password box gets focus.
  if (UserID->isVisibleTo(this) && UserID->text().isEmpty()) UserID->setFocus();
  else Password->setFocus();
}

void TDBLogin1::OKBtnClick() {
  main_.PASSWORD = plat::FromQString(Password->text());
  accept();
}

void TDBLogin1::CancelBtnClick() {
  main_.CANCEL_FLG = true;
  reject();
}

}  // namespace app
