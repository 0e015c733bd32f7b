#pragma once
// The mail account window TEMailSet1 ("EMail Setup"): the accounts of
// EMailCfg.cds (the main window's dataset), a POP3 and an SMTP page, and OK
// to make the shown account the one in use. Passwords are shown plain and
// stored scrambled; Save writes the file.

#include <QWidget>

#include "platform/rtl/UString.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace plat {
class TFieldBindings;
}

namespace app {

class TDravix1;

// The SMTP server guessed from a POP server: the first "pop" (letter case
// as written) becomes "smtp"; a text without it is taken as it is.
plat::UString GuessSmtpServer(plat::UStringView popServer);

class TEMailSet1 : public QWidget {
 public:
  // Runs FormCreate: the account file is reopened and its current account
  // put in edit state.
  TEMailSet1(TDravix1& main, QWidget* parent = nullptr);
  ~TEMailSet1() override;

  QTabWidget* TabControl1;  // page 0 POP 3, page 1 SMTP
  QLineEdit *Email, *AccountName, *POPServer, *POPPort, *POPAccount, *POPPassword;
  QLineEdit *SMTPServer, *SMTPPort, *SMTPAccount, *SMTPPassword;
  QCheckBox* CHKSECURE;
  QComboBox* cboAuthType;
  QLabel *Label12, *Label13;  // the mail-server list page
  QPushButton *EMailBtn, *GoBtn, *PasswordBtn, *PasswordBtn2;
  QPushButton *AddBtn, *EditBtn, *SaveBtn, *DeleteBtn, *NextBtn, *PriorBtn, *OKBtn, *CancelBtn, *HelpBtn;
  plat::TFieldBindings* Bindings;
  plat::UString MESSAGEWIN_MSG;
  // The address of the page listing mail carriers' servers (a setting;
  // empty leaves Go disabled).
  plat::UString ServerListPage;

  void FormCreate();
  void FormShow();
  void SyncSslBox();
  void CHKSECUREChange();
  void NextBtnClick();
  void PriorBtnClick();
  void POPServerExit();
  void POPPasswordExit();
  void EMailBtnClick();
  void EmailChange();
  void OpenMailServerList();
  void AddBtnClick();
  void EditBtnClick();
  void SaveBtnClick();
  void DeleteBtnClick();
  void OKBtnClick();
  void CancelBtnClick();
  // True when the active page's boxes are all filled in.
  bool ValidateAccount();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The account boxes and passwords of the current record, then the SSL box.
  void ShowAccount();
  void SetPort(const char16_t* field, int port);

  TDravix1& main_;
};

}  // namespace app
