#pragma once
// The mail panel's widgets on the "LAN / Cloud / EMail" tab: the tool bar
// (Receive, New/Send, Reply, Forward, Encrypt/Decrypt), the message list, the
// reading and compose fields and the attachment buttons, bound to TMailPanel.
// The body is viewed in a window of our own (plain text; no scripts, no
// remote content).
#include <functional>

#include <QWidget>

#include "app/MailPanel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;

namespace app {

class TMailPanelView : public QWidget {
 public:
  // toEdit: the panel's "To" box, owned by the main window.
  TMailPanelView(QLineEdit* toEdit, QWidget* parent = nullptr);

  TMailPanel Panel;
  // The current account and mail settings, asked for before each receive and send.
  std::function<void(TMailPanel&)> PrepareAccount;
  // The data folder (attachments go to its EmailAttm).
  std::function<std::filesystem::path()> DataDir;
  // The file to attach (an open dialog); empty for none.
  std::function<std::filesystem::path()> ChooseAttachment;

  QPushButton *EMRecvBtn, *EMSendBtn, *EMReplyBtn, *EMFrwdBtn, *EMEMCBtn;
  QPushButton *AttachBtn, *DellAttBtn, *SaveAttBtn, *ViewBtn, *DellMsgBtn;
  QTableWidget* StringGrid4;
  QLineEdit *Edit15, *Edit18, *Edit16, *Edit17;
  QPlainTextEdit* Memo4;
  QListWidget* ListBox6;
  QLabel *Label24, *Label25;
  QTextBrowser* BodyWindow = nullptr;  // made on first View

  void EMRecvBtnClick();
  void StringGrid4Click();
  void EMSendBtnClick();
  void EMReplyBtnClick();
  void EMFrwdBtnClick();
  void EMEMCBtnClick();
  void AttachBtnClick();
  void DellAttBtnClick();
  void SaveAttBtnClick();
  void DellMsgBtnClick();
  void ViewBtnClick();

 private:
  void ReadFields();
  void ShowFields();
  void ShowRows();
};

}  // namespace app
