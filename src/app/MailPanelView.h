#pragma once
// The mail panel's widgets on the "LAN / Cloud / EMail" tab: the tool bar
// (Setup, Receive, Forward, Reply, New/Send, Addresses, the account chooser,
// FTP, Encrypt/Decrypt, Options and Help), the message list, the reading and
// compose fields and the attachment buttons, bound to TMailPanel. The body is
// viewed in a window of our own (plain text; no scripts, no remote content).
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/MailPanel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextBrowser;

namespace app {

class TMailPanelView : public QWidget {
 public:
  explicit TMailPanelView(QWidget* parent = nullptr);

  TMailPanel Panel;
  // The current account and mail settings, asked for before each receive and send.
  std::function<void(TMailPanel&)> PrepareAccount;
  // The data folder (attachments go to its EmailAttm).
  std::function<std::filesystem::path()> DataDir;
  // The file to attach (an open dialog); empty for none.
  std::function<std::filesystem::path()> ChooseAttachment;
  // The tool bar's FTP, Help and Options buttons, and a choice of account.
  std::function<void()> ShowFtp, ShowHelp, ShowOptions, AccountChosen;
  // The web mail service's settings (Settings.ini [WebMail], tokens in google.ini).
  std::function<plat::TOAuthSettings()> WebMailSettings;
  // Web mail was chosen or left (USEGMAIL_FLG).
  std::function<void(bool)> WebMailChosen;
  // Opens a file as the drawings tab's picture (an attachment double-clicked).
  std::function<void(const std::filesystem::path&)> OpenPicture;

  QWidget* ToolBar11;
  QPushButton *EMSetupBtn, *EMRecvBtn, *EMHelpBtn, *EMFrwdBtn, *EMReplyBtn, *EMSendBtn, *EMAddress, *EMFTP,
      *EMOptnsBtn, *EMEMCBtn;
  QPushButton* EMGMailBtn;  // web mail; hidden and disabled
  QComboBox* CMBEMADDR;
  QProgressBar* AniIndicator1;  // runs while mail is listed or sent
  QTableWidget* StringGrid4;
  QWidget* Panel7;  // the reading and compose fields
  QLineEdit *Edit15, *Edit18, *Edit16, *Edit17;
  QPlainTextEdit* Memo4;
  QListWidget* ListBox6;
  QPushButton *AttachBtn, *DellAttBtn, *SaveAttBtn, *ViewBtn, *DellMsgBtn;
  QLabel *Label24, *Label25;
  QTextBrowser* BodyWindow = nullptr;  // made on first View

  void EMRecvBtnClick();
  void StringGrid4Click();
  void StringGrid4Resize();
  void EMSendBtnClick();
  void EMReplyBtnClick();
  void EMFrwdBtnClick();
  void EMEMCBtnClick();
  void AttachBtnClick();
  void DellAttBtnClick();
  void SaveAttBtnClick();
  void ListBox6DblClick();
  void DellMsgBtnClick();
  void ViewBtnClick();
  void CMBEMADDRChange();
  void EMGMailBtnClick();
  void GMailReceivedAccessToken();
  std::unique_ptr<plat::TOAuthSession> WebMailSession;
  // While a web mail sign-in runs; empty once the window is gone, also
  // while the view itself is being destroyed with the window among its children.
  QPointer<QWidget> AuthorizeWindow;
  // Places the fields by the size of Panel7, and Help and Options at the
  // tool bar's right end.
  void ArrangeMailPanel();
  // The account names of the chooser, in order.
  void SetAccountNames(const std::vector<plat::UString>& names);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Busy cursor on the panel and the list, and the indicator running, while alive.
  class TBusy;
  void ReadFields();
  void ShowFields();
  void ShowRows();
  QLabel *fieldLabels_[4], *memoLabel_, *listLabel_;
  std::unique_ptr<plat::IWebMailService> webMail_;
};

}  // namespace app
