/*
 * Implements the storage page and the sign-in pieces it shares with other services.
 * ServiceSettings reads a service's address, key, secret and callback port; TAuthorizeWindow polls
 * the session until the browser sign-in finishes, then calls back. The page's Connect button tries
 * stored tokens, then a refresh, and only then the browser, and on success lists the whole storage
 * into TreeView5. Each tree node holds an index into items_, which owns the listed items, so nodes
 * are read back through ItemOf and FillTreeView rebuilds both together. Button and tree handlers
 * run through the application's Guarded call and report failures by throwing plat::Exception.
 */
#include "app/CloudStorage.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/LanStage.h"
#include "app/MainWindow.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtText.h"

namespace app {

namespace {

using plat::UString;

// The Settings.ini section that StorageSettings reads.
constexpr char16_t kStorageSection[] = u"Storage";
// The role on column 0 that holds a node's index into items_.
constexpr int kItemRole = Qt::UserRole;

// Gives the date and time in the locale's short formats, or an empty string when ServiceTime
// cannot read the text, so the Created label is blanked.
QString DateText(const std::string& iso) {
  const QDateTime local = ServiceTime(iso);
  if (!local.isValid()) return {};
  const QLocale locale;
  return locale.toString(local.date(), QLocale::ShortFormat) + " " + locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace

// Text that is not ISO 8601 gives a default, invalid QDateTime; a valid time is converted to local
// time.
QDateTime ServiceTime(const std::string& iso) {
  const QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
  return t.isValid() ? t.toLocalTime() : QDateTime();
}

// Address has no default, so a missing entry gives an empty BaseURL; AppKey, AppSecret and
// CallbackPort fall back to the caller's defaults.
plat::TOAuthSettings ServiceSettings(const std::filesystem::path& settingsFile, plat::UStringView section,
                                     plat::UStringView key, plat::UStringView secret, plat::UStringView port,
                                     const std::filesystem::path& tokenFile) {
  TAppSettings settings(settingsFile);
  plat::TOAuthSettings s;
  // Trailing slashes are stripped, so "host//" becomes "host".
  s.BaseURL = plat::ToUtf8(plat::Trim(settings.Value(section, u"Address", u"")));
  while (!s.BaseURL.empty() && s.BaseURL.back() == '/') s.BaseURL.pop_back();
  s.Key = plat::ToUtf8(plat::Trim(settings.Value(section, u"AppKey", key)));
  // The secret is read through Secret rather than Value and is not trimmed.
  s.Secret = plat::ToUtf8(settings.Secret(section, u"AppSecret", secret));
  // A port that is not a number becomes 0 through atoi.
  s.CallbackPort = std::atoi(plat::ToUtf8(settings.Value(section, u"CallbackPort", port)).c_str());
  settings.Save();
  s.TokenFile = tokenFile;
  // The token store lives in the settings file's folder.
  s.TokenStore = ProgramTokenStore(settingsFile.parent_path());
  return s;
}

plat::TOAuthSettings StorageSettings(const std::filesystem::path& settingsFile, const std::filesystem::path& tokenFile) {
  // The Storage section, with built-in key, secret and port defaults.
  return ServiceSettings(settingsFile, kStorageSection, u"m7rtk2wz5fhqvbn", u"q8gzn4tcj6pwexa", u"8887", tokenFile);
}

TAuthorizeWindow::TAuthorizeWindow(plat::TOAuthSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName("AuthorizeWindow");
  setWindowTitle("Authorize");
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  Message = new QLabel(
      "Your web browser shows the service's sign-in page. Sign in there and allow Dravix access; this window "
      "closes by itself when the sign-in is complete.",
      this);
  Message->setWordWrap(true);
  layout->addWidget(Message, 1);
  CloseBtn = new QPushButton("Close", this);
  layout->addWidget(CloseBtn, 0, Qt::AlignRight);
  // Cancels the pending authorization before closing, so the session stops waiting for the
  // browser.
  connect(CloseBtn, &QPushButton::clicked, this, [this] {
    session_.CancelAuthorization();
    close();
  });
  // Polls every 200 ms with a zero wait, so the UI thread never blocks on the browser; Guarded
  // handles anything Poll throws.
  timer_ = new QTimer(this);
  timer_->setInterval(200);
  connect(timer_, &QTimer::timeout, this, [this] {
    plat::TApplication::Instance()->Guarded([this] { Poll(std::chrono::milliseconds(0)); });
  });
  timer_->start();
}

// Returns at once when no sign-in is running. On an exception it stops the timer and closes the
// window before rethrowing, so a failed exchange is not retried on every tick.
void TAuthorizeWindow::Poll(std::chrono::milliseconds wait) {
  if (!session_.Authorizing()) return;
  bool done = false;
  try {
    done = session_.CompleteAuthorization(wait);
  } catch (...) {
    timer_->stop();
    close();
    throw;
  }
  if (!done) return;
  // The timer stops and the window closes before the callback, so the callback runs only once;
  // with WA_DeleteOnClose, close only schedules deletion, so this object is still valid for the
  // call.
  timer_->stop();
  close();
  if (OnReceivedAccessToken) OnReceivedAccessToken();
}

// session_ is built from the settings before the body runs, so the storage client made here can
// bind to it.
TCloudStoragePage::TCloudStoragePage(TDravix1& main, plat::TOAuthSettings settings, QWidget* parent)
    : QWidget(parent), main_(main), session_(std::move(settings)) {
  storage_ = std::make_unique<plat::TJsonStorageClient>(session_);
  setObjectName("TabDropBox");
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QToolBar(this);
  DBCrtFolderBtn = new QPushButton("Folder", this);
  DBDownloadBtn = new QPushButton("Download", this);
  DBUploadBtn = new QPushButton("Upload", this);
  DBConnectBtn = new QPushButton("Connect", this);
  for (QPushButton* b : {DBCrtFolderBtn, DBDownloadBtn, DBUploadBtn, DBConnectBtn}) tools->addWidget(b);
  layout->addWidget(tools);
  auto* body = new QHBoxLayout;
  TreeView5 = new QTreeWidget(this);
  TreeView5->setHeaderHidden(true);
  body->addWidget(TreeView5, 1);
  Details = new QGroupBox("Details", this);
  auto* grid = new QVBoxLayout(Details);
  // Adds a caption and value pair and hands the value label back through the reference.
  auto row = [&](const char* caption, QLabel*& value) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(caption, Details));
    value = new QLabel(Details);
    value->setTextFormat(Qt::PlainText);  // what the service says of a file
    line->addWidget(value, 1);
    grid->addLayout(line);
  };
  row("Name:", FileName);
  row("Created:", Created);
  row("Size:", Size);
  body->addWidget(Details, 1);
  layout->addLayout(body, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setVisible(false);
  ProgressLabel = new QLabel(this);
  ProgressLabel->setTextFormat(Qt::PlainText);  // names the service gave
  layout->addWidget(ProgressBar1);
  layout->addWidget(ProgressLabel);
  // Upload, Download and Folder stay disabled until a sign-in succeeds.
  SetButtons(false);

  auto* application = plat::TApplication::Instance();
  // Wraps a member handler in Guarded for the button's clicked signal.
  auto bind = [this, application](QPushButton* button, void (TCloudStoragePage::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, application, handler] { application->Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(DBConnectBtn, &TCloudStoragePage::DBConnectBtnClick);
  bind(DBCrtFolderBtn, &TCloudStoragePage::DBCrtFolderBtnClick);
  bind(DBUploadBtn, &TCloudStoragePage::DBUploadBtnClick);
  bind(DBDownloadBtn, &TCloudStoragePage::DBDownloadBtnClick);
  connect(TreeView5, &QTreeWidget::itemClicked, this,
          [this, application] { application->Guarded([this] { TreeView5Click(); }); });
}

TCloudStoragePage::~TCloudStoragePage() = default;

void TCloudStoragePage::SetButtons(bool enabled) {
  for (QPushButton* b : {DBUploadBtn, DBDownloadBtn, DBCrtFolderBtn}) b->setEnabled(enabled);
}

// Returns null for a null node or an index at or past the end of items_.
const plat::TStorageItem* TCloudStoragePage::ItemOf(const QTreeWidgetItem* node) const {
  if (!node) return nullptr;
  const qulonglong index = node->data(0, kItemRole).toULongLong();
  return index < items_.size() ? items_[index].get() : nullptr;
}

// The index stored on each node is the size of items_ before the push, so it equals the item's
// position. Folders are opened down to depth 32: a folder found at depth 32 is shown, but its
// contents are not listed.
void TCloudStoragePage::FillFolder(QTreeWidgetItem* parent, const std::string& path, int depth) {
  for (plat::TStorageItem& item : storage_->List(path)) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView5);
    node->setText(0, QString::fromStdString(item.FileName));
    node->setData(0, kItemRole, static_cast<qulonglong>(items_.size()));
    // Holding each item behind a unique_ptr keeps its address stable as the vector grows, so
    // pointers from ItemOf stay valid until the next rebuild.
    items_.push_back(std::make_unique<plat::TStorageItem>(std::move(item)));
    const plat::TStorageItem& stored = *items_.back();
    if (stored.Folder && depth < 32) FillFolder(node, stored.Path, depth + 1);
  }
}

// The tree is cleared along with items_, so no node keeps an index into the rebuilt list.
void TCloudStoragePage::FillTreeView() {
  TreeView5->clear();
  items_.clear();
  FillFolder(nullptr, "", 0);
  TreeView5->expandAll();
}

void TCloudStoragePage::DBConnectBtnClick() {
  // Any caption other than "Connect" means signed in; disconnecting only resets the caption and
  // the buttons.
  if (DBConnectBtn->text() != "Connect") {
    DBConnectBtn->setText("Connect");
    SetButtons(false);
    return;
  }
  // Without an application key the sign-in does not start.
  if (session_.Settings().Key.empty()) {
    plat::TApplication::Instance()->Dialogs().ShowMessage(
        u"Please provide a valid application ID for the Storage component");
    return;
  }
  // Tries the stored tokens first, then a refresh, and falls back to the browser only when both
  // fail.
  session_.LoadTokens();
  bool valid = session_.TestTokens();
  if (!valid) valid = session_.RefreshAccess();
  if (valid) {
    storage_->GetDriveInfo();
    FillTreeView();
    DBConnectBtn->setText("DisConnect");
    return;
  }
  // The authorization must begin before the window opens, because Poll does nothing while the
  // session is not authorizing. The window deletes itself on close, which also empties the
  // QPointer.
  session_.BeginAuthorization();
  AuthorizeWindow = new TAuthorizeWindow(session_, this);
  AuthorizeWindow->setAttribute(Qt::WA_DeleteOnClose);
  AuthorizeWindow->OnReceivedAccessToken = [this] { ReceivedAccessToken(); };
  AuthorizeWindow->show();
}

void TCloudStoragePage::ReceivedAccessToken() {
  // The tokens are saved only after the drive info and the listing succeed; if either throws,
  // nothing is saved.
  storage_->GetDriveInfo();
  FillTreeView();
  session_.SaveTokens();
  DBConnectBtn->setText("DisConnect");
  SetButtons(true);
}

void TCloudStoragePage::TreeView5Click() {
  if (const plat::TStorageItem* item = ItemOf(TreeView5->currentItem())) ShowStorageItem(*item);
}

void TCloudStoragePage::ShowStorageItem(const plat::TStorageItem& item) {
  FileName->setText(QString::fromStdString(item.FileName));
  // Created falls back to ModifiedDate when the service gives no creation date.
  Created->setText(DateText(item.CreationDate.empty() ? item.ModifiedDate : item.CreationDate));
  Size->setText(QString::number(item.Size));
  const QString ext = QString::fromStdString(item.FileName).section('.', -1).toUpper();
  // A picture needs a dot and a PNG, JPG or JPEG extension in any case: "a.jpeg" gives "JPEG",
  // while "README" has no dot and is skipped before its whole name is compared.
  const bool picture = item.FileName.find('.') != std::string::npos && (ext == "PNG" || ext == "JPG" || ext == "JPEG");
  if (!picture || item.Folder) return;
  // The picture is fetched through a share link, and any status other than 200 throws; on success
  // it is shown stretched in the stage with its name.
  const std::string link = storage_->ShareLink(item);
  plat::THttpRequest request;
  request.Method = "GET";
  request.URL = link;
  const plat::THttpResponse answer = plat::SendHttpRequest(request);
  if (answer.Status != 200)
    throw plat::Exception("The picture could not be fetched (status " + std::to_string(answer.Status) + ")");
  plat::TBitmap bitmap;
  bitmap.LoadFromBytes(answer.Body);
  main_.LanStage->Image14->SetWrapMode(plat::TImageWrapMode::Stretch);
  main_.LanStage->Image14->SetBitmap(bitmap);
  main_.LanStage->Edit14->setText(QString::fromStdString(item.FileName));
}

void TCloudStoragePage::DBCrtFolderBtnClick() {
  // The folder name is prefilled from the staged name; a cancelled or blank answer does nothing.
  const auto name = plat::TApplication::Instance()->Dialogs().InputQuery(
      u"Name", u"Name for new folder", plat::FromQString(main_.LanStage->Edit14->text()));
  if (!name || plat::Trim(*name).empty()) return;
  const plat::TStorageItem* selected = ItemOf(TreeView5->currentItem());
  // The new folder goes inside the selected folder, and at the root when nothing is selected or a
  // file is.
  const std::string parent = selected && selected->Folder ? selected->Path : std::string();
  storage_->CreateFolder(parent, plat::ToUtf8(plat::Trim(*name)));
  FillTreeView();
}

void TCloudStoragePage::DBUploadBtnClick() {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  plat::TFileDialogRequest request;
  request.Title = u"Upload";
  const std::vector<std::filesystem::path> files = dialogs.OpenFiles(request);
  if (files.empty()) return;
  const plat::TStorageItem* target = ItemOf(TreeView5->currentItem());
  if (!target) return;
  // The target is copied because FillTreeView, run after each upload, clears items_ and frees what
  // ItemOf returned.
  const plat::TStorageItem folder = *target;
  for (const std::filesystem::path& file : files) {
    UString shortName = plat::Trim(plat::FromUtf8(file.filename().string()));
    // A name without a dot gets ".jpg" for the staged label only, so "scan" becomes "scan.jpg".
    if (shortName.find(u'.') == UString::npos) shortName += u".jpg";
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    bool uploaded = false;
    try {
      storage_->Upload(folder.Folder ? folder.Path : std::string(), file);
      uploaded = true;
    } catch (const plat::Exception&) {
      ProgressBar1->setVisible(false);
      // A failed upload hides the bar and rethrows, which stops the remaining files.
      throw;
    }
    plat::TBitmap bitmap;
    try {
      bitmap.LoadFromFile(file);
      main_.LanStage->Image13->SetBitmap(bitmap);
    } catch (const plat::Exception&) {
      // not a picture: only the name is staged
    }
    main_.LanStage->Edit13C->setText(plat::ToQString(shortName));
    if (uploaded) FillTreeView();
    ProgressBar1->setVisible(false);
    ProgressLabel->setText(plat::ToQString(u"Uploading File - " + shortName));
  }
}

void TCloudStoragePage::DBDownloadBtnClick() {
  const plat::TStorageItem* selected = ItemOf(TreeView5->currentItem());
  if (!selected || selected->Folder) return;
  // The item is copied so it does not depend on items_ while the dialog and the download run.
  const plat::TStorageItem item = *selected;
  main_.FileTypes.WKFILTER =
      u"Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | *.gif;|Tif | *.tif;|Wmf | "
      u"*.wmf;|All Files | *.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf";
  plat::TFileDialogRequest request;
  request.FileName = plat::FromUtf8(item.FileName);
  request.Folder = plat::ToUtf8(main_.WKDWNLD_PATH);
  request.Filter = main_.FileTypes.WKFILTER;
  request.FilterIndex = 2;
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  const auto chosen = dialogs.SaveFile(request);
  if (!chosen) return;
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  try {
    // A failed download hides the progress bar before the exception goes on.
    storage_->Download(item, *chosen);
  } catch (...) {
    ProgressBar1->setVisible(false);
    throw;
  }
  ProgressBar1->setVisible(false);
  ProgressLabel->clear();
  dialogs.ShowMessage(u"File " + plat::FromUtf8(item.FileName) + u" downloaded", plat::TMsgDlgType::mtInformation);
}

}  // namespace app
