#pragma once
// The FTP window TFTPFM1 ("Send and Receive using FTP"): connects to a server
// with a user name and password, shows one remote folder with type icons,
// moves between folders, downloads into the download folder, uploads the file
// the main window shows, deletes and makes folders. Hosts used before are kept
// in IPAddresses.Ini of the settings folder.

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/UString.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QWidget;

namespace plat {
class TFtpClient;
}

namespace app {

class TDravix1;

class TFTPFM1 : public QDialog {
 public:
  explicit TFTPFM1(TDravix1& main, QWidget* parent = nullptr);
  ~TFTPFM1() override;

  QComboBox* CMBIPLIST;
  // Ticked: the host in CMBIPLIST may be logged in to without TLS. Kept per
  // host in Settings.ini ([FTP] PlainTextHosts); off for every host at first.
  QCheckBox* PlainTextBox;
  QLineEdit *EdtUserID, *EdtPasswrd, *Edit1;
  QPushButton *ConnectBtn, *UPFldrBtn, *UpLoadBtn, *DownLoadBtn, *DeleteBtn, *MakFldrBtn, *HelpBtn, *OKBtn;
  QTreeWidget* TreeView1;
  QWidget* Panel1;
  QLabel *Label1, *Label2;
  QTimer* Timer1;

  bool IMAGEFILE_FLG = false, MEDIAFILE_FLG = false, TEXTFILE_FLG = false, DOCUMENT_FLG = false,
       DATABASE_FLG = false, HTMLFILE_FLG = false, FIRSTCLICK_FLG = false;
  plat::UString SELECTED_FILE, NEW_FOLDER;
  // Further trusted certificate authorities for servers that speak TLS (a
  // PEM file; empty for the system's own).
  std::string CAFile;

  plat::TFtpClient& Client() { return *ftp_; }
  std::filesystem::path HostFile() const;

  void FormShow();
  void FormClose();
  void ConnectBtnClick();
  void TreeView1Click();
  void TreeView1DblClick();
  void UPFldrBtnClick();
  void DownLoadBtnClick();
  void UpLoadBtnClick();
  void DeleteBtnClick();
  void MakFldrBtnClick();
  void OKBtnClick();
  void HelpBtnClick();
  void Timer1Timer();

  bool IsKnownHost(plat::UStringView host) const;
  bool PlainTextAllowed(const QString& host) const;
  void SetPlainTextAllowed(const QString& host, bool allowed);
  void FillRemoteTree();
  void ClassifyExtension(plat::UStringView ext);
  void SaveHostList();
  void LoadHostList();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetConnected(bool connected);
  void Refresh();
  TDravix1& main_;
  std::unique_ptr<plat::TFtpClient> ftp_;
};

// Shows the FTP window of the main window without waiting, creating it on
// first use (the e-mail panel's "FTP" button calls this).
TFTPFM1& ShowFtpWindow(TDravix1& main);

}  // namespace app
