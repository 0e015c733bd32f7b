#pragma once
// The "DropBox" page of the cloud tab control: signs in to the storage
// service (stored tokens, else the browser with the "Authorize" window), shows
// its folder tree and a chosen item's details (the picture itself for PNG and
// JPEG files), makes folders, uploads files (the last one also becomes the
// staged picture to send) and downloads a file.

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/net/CloudStorage.h"
#include "platform/rtl/UString.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace app {

class TDravix1;

// The storage service's settings in Settings.ini: the address (no built-in
// value), the application key and secret, the callback port; tokens in
// dropbox.ini of the settings folder.
// A service's settings in Settings.ini's `section`: Address (no built-in
// value), AppKey, AppSecret and CallbackPort with the defaults given.
plat::TOAuthSettings ServiceSettings(const std::filesystem::path& settingsFile, plat::UStringView section,
                                     plat::UStringView key, plat::UStringView secret, plat::UStringView port,
                                     const std::filesystem::path& tokenFile);
// A service's date ("YYYY-MM-DDTHH:MM:SSZ") in local time; invalid when unreadable.
QDateTime ServiceTime(const std::string& iso);

plat::TOAuthSettings StorageSettings(const std::filesystem::path& settingsFile,
                                     const std::filesystem::path& tokenFile);

// "Authorize": tells the user to finish the sign-in in the browser and closes
// when the code has come and been traded for tokens.
class TAuthorizeWindow : public QDialog {
 public:
  TAuthorizeWindow(plat::TOAuthSession& session, QWidget* parent);
  QLabel* Message;
  QPushButton* CloseBtn;
  // Called when the tokens have come.
  std::function<void()> OnReceivedAccessToken;
  // One wait for the browser of at most `wait`; closes the window when done.
  void Poll(std::chrono::milliseconds wait);

 private:
  plat::TOAuthSession& session_;
  QTimer* timer_;
};

class TCloudStoragePage : public QWidget {
 public:
  TCloudStoragePage(TDravix1& main, plat::TOAuthSettings settings, QWidget* parent = nullptr);
  ~TCloudStoragePage() override;

  QTreeWidget* TreeView5;
  QGroupBox* Details;
  QLabel *FileName, *Created, *Size, *ProgressLabel;
  QProgressBar* ProgressBar1;
  QPushButton *DBCrtFolderBtn, *DBDownloadBtn, *DBUploadBtn, *DBConnectBtn;
  // While a sign-in runs; empty once the window is gone, also while the
  // page itself is being destroyed with the window among its children.
  QPointer<TAuthorizeWindow> AuthorizeWindow;

  plat::TOAuthSession& Session() { return session_; }
  plat::IStorageService& StorageComponent() { return *storage_; }
  // The item of a tree node.
  const plat::TStorageItem* ItemOf(const QTreeWidgetItem* node) const;

  void DBConnectBtnClick();
  void ReceivedAccessToken();
  void TreeView5Click();
  void ShowStorageItem(const plat::TStorageItem& item);
  void DBCrtFolderBtnClick();
  void DBUploadBtnClick();
  void DBDownloadBtnClick();
  // Fills TreeView5 with the whole storage, folders opened.
  void FillTreeView();

 private:
  void SetButtons(bool enabled);
  void FillFolder(QTreeWidgetItem* parent, const std::string& path, int depth);
  TDravix1& main_;
  plat::TOAuthSession session_;
  std::unique_ptr<plat::IStorageService> storage_;
  std::vector<std::unique_ptr<plat::TStorageItem>> items_;
};

}  // namespace app
