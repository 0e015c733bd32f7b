/*
 * Browses and changes one FTP server's files through a single TFtpClient owned by the dialog.
 * Every show reloads the host combo from IPAddresses.Ini, and closing saves it back and
 * disconnects. Connect checks the three boxes, hands them to the client with the host's plain-text
 * permission, and lists the remote folder into the tree. Single clicks set SELECTED_FILE, which
 * Download and Delete act on. Upload takes its path from the main window's Label1. Plain-text
 * permission is kept per host as a blank-separated list in the FTP section of Settings.ini.
 */
#include "app/FTPFm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fstream>

#include "app/AppSettings.h"
#include "app/HelpWin.h"
#include "app/MainWindow.h"
#include "platform/net/FtpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

namespace {

using plat::UString;
using plat::UStringView;

// Icon indexes of the list: 0 folder, 2 picture, 3 text, 4 document or HTML,
// 5 database, 6 media; -1 none.
constexpr int kIconRole = Qt::UserRole + 1;

// Index 1 and any unlisted index give an empty icon.
QIcon ListIcon(int index) {
  QStyle* style = QApplication::style();
  switch (index) {
    case 0: return style->standardIcon(QStyle::SP_DirIcon);
    case 2: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case 3: return style->standardIcon(QStyle::SP_FileIcon);
    case 4: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 5: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case 6: return style->standardIcon(QStyle::SP_MediaPlay);
    default: return {};
  }
}

// toStdString converts to UTF-8, which is what the FTP client takes.
std::string Utf8(const QString& s) { return s.toStdString(); }

constexpr char16_t kFtpSection[] = u"FTP";
constexpr char16_t kPlainTextHostsKey[] = u"PlainTextHosts";

// The hosts allowed plain text, blank-separated (a host name holds no blank).
QStringList PlainTextHosts(TAppSettings& settings) {
  // SkipEmptyParts keeps double blanks from making empty hosts: "a  b" gives two hosts.
  return plat::ToQString(settings.Value(kFtpSection, kPlainTextHostsKey, u"")).split(' ', Qt::SkipEmptyParts);
}

}  // namespace

TFTPFM1::TFTPFM1(TDravix1& main, QWidget* parent)
    : QDialog(parent), main_(main), ftp_(std::make_unique<plat::TFtpClient>()) {
  setObjectName("FTPFM1");
  setWindowTitle("Send and Receive using FTP");
  resize(1036, 618);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QToolBar(this);
  layout->addWidget(tools);
  CMBIPLIST = new QComboBox(this);
  CMBIPLIST->setEditable(true);
  CMBIPLIST->setMinimumWidth(220);
  CMBIPLIST->setToolTip("Enter or Select WebSite Domain name or IP Address");
  EdtUserID = new QLineEdit(this);
  EdtUserID->setToolTip("Enter Web Site User ID");
  EdtPasswrd = new QLineEdit(this);
  EdtPasswrd->setEchoMode(QLineEdit::Password);
  EdtPasswrd->setToolTip("Enter Web Site Password");
  PlainTextBox = new QCheckBox("Plain text", this);
  PlainTextBox->setToolTip(
      "Allow logging in to this host without encryption (TLS): the user name and password then cross the network "
      "in clear text");
  ConnectBtn = new QPushButton("Connect", this);
  UPFldrBtn = new QPushButton("Up Folder", this);
  UpLoadBtn = new QPushButton("UpLoad", this);
  DownLoadBtn = new QPushButton("DownLoad", this);
  DeleteBtn = new QPushButton("Delete", this);
  MakFldrBtn = new QPushButton("New Folder", this);
  HelpBtn = new QPushButton("Help", this);
  // The widgets go onto the toolbar in this order. The spacer then pushes Help to the far end.
  for (QWidget* w : std::initializer_list<QWidget*>{CMBIPLIST, EdtUserID, EdtPasswrd, PlainTextBox, ConnectBtn, UPFldrBtn,
                                                    UpLoadBtn, DownLoadBtn, DeleteBtn, MakFldrBtn})
    tools->addWidget(w);
  auto* spacer = new QWidget(this);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tools->addWidget(spacer);
  tools->addWidget(HelpBtn);

  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderLabels({"File Name", "Permissions", "Date Modified"});
  for (int c = 0; c < 3; ++c) TreeView1->setColumnWidth(c, 100);
  TreeView1->setRootIsDecorated(false);
  layout->addWidget(TreeView1, 1);

  Panel1 = new QWidget(this);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->addWidget(new QLabel("Folder Name", Panel1));
  Edit1 = new QLineEdit(Panel1);
  Edit1->setToolTip("Enter Name for New Folder");
  panelLayout->addWidget(Edit1);
  OKBtn = new QPushButton("OK", Panel1);
  panelLayout->addWidget(OKBtn);
  Panel1->setVisible(false);
  layout->addWidget(Panel1);

  auto* status = new QStatusBar(this);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);  // the server's words
  Label2 = new QLabel(this);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  status->addWidget(Label1, 1);
  status->addPermanentWidget(Label2);
  layout->addWidget(status);

  // Ticks once a second to refresh the clock in Label2.
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();

  auto* application = plat::TApplication::Instance();
  // Each button handler runs inside application->Guarded.
  auto bind = [this, application](QPushButton* button, void (TFTPFM1::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, application, handler] { application->Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(ConnectBtn, &TFTPFM1::ConnectBtnClick);
  bind(UPFldrBtn, &TFTPFM1::UPFldrBtnClick);
  bind(UpLoadBtn, &TFTPFM1::UpLoadBtnClick);
  bind(DownLoadBtn, &TFTPFM1::DownLoadBtnClick);
  bind(DeleteBtn, &TFTPFM1::DeleteBtnClick);
  bind(MakFldrBtn, &TFTPFM1::MakFldrBtnClick);
  bind(OKBtn, &TFTPFM1::OKBtnClick);
  bind(HelpBtn, &TFTPFM1::HelpBtnClick);
  connect(TreeView1, &QTreeWidget::itemClicked, this,
          [this, application] { application->Guarded([this] { TreeView1Click(); }); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
          [this, application] { application->Guarded([this] { TreeView1DblClick(); }); });
  // Each edit of the host text re-reads that host's plain-text permission into the box.
  connect(CMBIPLIST, &QComboBox::editTextChanged, this,
          [this](const QString& host) { PlainTextBox->setChecked(PlainTextAllowed(host)); });
  // Only clicked is used, not toggled. clicked does not fire for setChecked, so the box updates
  // above never write the setting.
  connect(PlainTextBox, &QCheckBox::clicked, this, [this, application](bool on) {
    application->Guarded([this, on] { SetPlainTextAllowed(CMBIPLIST->currentText(), on); });
  });
  // A double-click on the password box shows or masks it.
  EdtPasswrd->installEventFilter(this);
  // Starts with the folder buttons disabled and the button reading "Connect".
  SetConnected(false);
}

TFTPFM1::~TFTPFM1() = default;

std::filesystem::path TFTPFM1::HostFile() const { return main_.ConfigFile(u"IPAddresses.Ini"); }

// ConnectBtnClick tells the connection state from this button text.
void TFTPFM1::SetConnected(bool connected) {
  ConnectBtn->setText(connected ? "DisConnect" : "Connect");
  for (QPushButton* b : {UPFldrBtn, UpLoadBtn, DownLoadBtn, DeleteBtn, MakFldrBtn}) b->setEnabled(connected);
}

// Runs FormShow on every show, so the host list is reloaded each time.
void TFTPFM1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFTPFM1::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

// Passes the event on after toggling, so the box still gets its double-click.
bool TFTPFM1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdtPasswrd && event->type() == QEvent::MouseButtonDblClick)
    EdtPasswrd->setEchoMode(EdtPasswrd->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  return QDialog::eventFilter(watched, event);
}

void TFTPFM1::FormShow() {
  // The first tree click after showing is ignored by TreeView1Click.
  FIRSTCLICK_FLG = true;
  SELECTED_FILE.clear();
  LoadHostList();
}

void TFTPFM1::FormClose() {
  // Saves the host list first, then disconnects only if a connection is open.
  SaveHostList();
  if (ftp_->Connected()) {
    ftp_->Disconnect();
    SetConnected(false);
  }
}

void TFTPFM1::Timer1Timer() {
  Label2->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

void TFTPFM1::ConnectBtnClick() {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  // Any text other than "Connect" means a connection is open, so this click disconnects.
  if (ConnectBtn->text() != "Connect") {
    ftp_->Disconnect();
    SetConnected(false);
    return;
  }
  // Host, user and password are checked in that order, each trimmed. The first blank one gets a
  // message and the focus.
  if (CMBIPLIST->currentText().trimmed().isEmpty()) {
    dialogs.ShowMessage(u"You must Enter a URL or IP Address.");
    CMBIPLIST->setFocus();
    return;
  }
  if (EdtUserID->text().trimmed().isEmpty()) {
    dialogs.ShowMessage(u"You must Enter a User ID.");
    EdtUserID->setFocus();
    return;
  }
  if (EdtPasswrd->text().trimmed().isEmpty()) {
    dialogs.ShowMessage(u"You must Enter a Password.");
    EdtPasswrd->setFocus();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ftp_->Username = Utf8(EdtUserID->text());
    ftp_->Password = Utf8(EdtPasswrd->text());
    ftp_->Host = Utf8(CMBIPLIST->currentText().trimmed());
    ftp_->CAFile = CAFile;
    // Plain text is allowed only for hosts on the list in Settings.ini.
    ftp_->AllowPlainText = PlainTextAllowed(CMBIPLIST->currentText());
    ftp_->Connect();
    Label1->clear();
    FillRemoteTree();
    SetConnected(true);
    const UString host = plat::FromQString(CMBIPLIST->currentText());
    // A host not yet in the combo is added after a successful connect. FormClose writes it to
    // IPAddresses.Ini.
    if (!IsKnownHost(host)) CMBIPLIST->addItem(plat::ToQString(host));
  } catch (const plat::Exception& e) {
    // A failed connection or login is said in the status bar; "Connect" stays.
    ftp_->Disconnect();
    SetConnected(false);
    Label1->setText(plat::ToQString(e.Message()));
  }
  QApplication::restoreOverrideCursor();
}

void TFTPFM1::ClassifyExtension(UStringView ext) {
  // All flags are cleared first. Tables are tried in the order picture, media, text, data, and the
  // first match wins, so at most one kind flag is set. match looks only up to each table's last
  // index and within its size, and compares ext with "." plus the entry. For text, index 13 sets
  // the document flag, and index 16 sets both document and HTML.
  IMAGEFILE_FLG = MEDIAFILE_FLG = TEXTFILE_FLG = DOCUMENT_FLG = DATABASE_FLG = HTMLFILE_FLG = false;
  const TFileTypeTables& t = main_.FileTypes;
  auto match = [&](const auto& table, int32_t last) {
    for (int32_t i = 0; i <= last && i < static_cast<int32_t>(table.size()); ++i)
      if (ext == u"." + table[static_cast<size_t>(i)]) return i;
    return -1;
  };
  if (match(t.EXT_PICT_ARR, t.LASTPICTURE) >= 0) {
    IMAGEFILE_FLG = true;
  } else if (match(t.EXT_MULT_ARR, t.LASTMEDIA) >= 0) {
    MEDIAFILE_FLG = true;
  } else if (const int32_t i = match(t.EXT_TEXT_ARR, t.LASTTEXT); i >= 0) {
    TEXTFILE_FLG = true;
    DOCUMENT_FLG = i >= 13 && i <= 23;
    HTMLFILE_FLG = i >= 15 && i <= 20;
  } else if (match(t.EXT_DATA_ARR, t.LASTDATA) >= 0) {
    DATABASE_FLG = true;
  }
}

// Role UserRole holds 1 for a folder and 0 for a file; kIconRole holds the icon index. Because
// ClassifyExtension sets only one kind flag, at most one of the icon tests below applies. A text
// file counting as a document or HTML gets icon 4, any other text file icon 3.
void TFTPFM1::FillRemoteTree() {
  const std::vector<std::string> lines = ftp_->List();
  TreeView1->clear();
  for (const std::string& line : lines) {
    const plat::TFtpListEntry e = plat::ParseFtpListLine(line);
    auto* node = new QTreeWidgetItem(TreeView1);
    node->setText(0, QString::fromStdString(e.Name));
    node->setText(1, QString::fromStdString(e.Permissions));
    node->setText(2, QString::fromStdString(e.Date));
    int icon = -1;
    if (e.Folder) {
      icon = 0;
      node->setData(0, Qt::UserRole, 1);
    } else {
      node->setData(0, Qt::UserRole, 0);
      ClassifyExtension(plat::FromUtf8(e.Extension));
      if (IMAGEFILE_FLG) icon = 2;
      if (TEXTFILE_FLG) icon = DOCUMENT_FLG || HTMLFILE_FLG ? 4 : 3;
      if (DATABASE_FLG) icon = 5;
      if (MEDIAFILE_FLG) icon = 6;
    }
    node->setData(0, kIconRole, icon);
    if (icon >= 0) node->setIcon(0, ListIcon(icon));
  }
}

void TFTPFM1::Refresh() { FillRemoteTree(); }

void TFTPFM1::TreeView1Click() {
  // An empty tree, or the first click after showing, leaves SELECTED_FILE unchanged. Later clicks
  // set it from column 0 of the current item.
  if (TreeView1->topLevelItemCount() == 0) return;
  if (FIRSTCLICK_FLG) {
    FIRSTCLICK_FLG = false;
    return;
  }
  if (QTreeWidgetItem* node = TreeView1->currentItem()) SELECTED_FILE = plat::FromQString(node->text(0));
}

void TFTPFM1::TreeView1DblClick() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Does nothing without a current item or a connection. Otherwise it changes into the entry and
  // relists only when ParseFtpListLine reports the name as a folder.
  if (!node || !ftp_->Connected()) return;
  const std::string name = Utf8(node->text(0));
  if (!plat::ParseFtpListLine(name).Folder) return;
  ftp_->ChangeDir(name);
  Refresh();
}

void TFTPFM1::UPFldrBtnClick() {
  // Moves to the parent folder and relists.
  ftp_->ChangeDirUp();
  Refresh();
}

void TFTPFM1::DownLoadBtnClick() {
  // Only the entry's base name is used in the download folder; "." and ".."
  // are refused, so a listing line cannot write outside it.
  const std::string name = plat::SafeLocalFileName(plat::ToUtf8(SELECTED_FILE));
  // A name that cannot be saved throws only if something was selected. With no selection the click
  // does nothing.
  if (name.empty()) {
    if (!SELECTED_FILE.empty())
      throw plat::Exception(u"\"" + SELECTED_FILE + u"\" is not a name a file can be saved under.");
    return;
  }
  // The download folder is joined by plain concatenation, so DWNLDPICTPATH has to end with a
  // separator.
  const std::string target = plat::ToUtf8(main_.DWNLDPICTPATH) + name;
  ftp_->Get(plat::ToUtf8(SELECTED_FILE), target);
  Refresh();
}

void TFTPFM1::UpLoadBtnClick() {
  const UString path = plat::FromQString(main_.Label1->text());
  std::error_code ec;
  // Does nothing when Label1 is empty or does not name a regular file.
  if (path.empty() || !std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) return;
  const int32_t p = TDravix1::InStrRev(path, main_.FILE_DELIM2);
  // The remote name is the trimmed rest of the path from the position InStrRev gives for the last
  // FILE_DELIM2. A negative result means the whole path.
  const UString name = plat::Trim(UStringView(path).substr(static_cast<size_t>(p < 0 ? 0 : p)));
  ftp_->Put(plat::ToUtf8(path), plat::ToUtf8(name));
  Refresh();
}

void TFTPFM1::DeleteBtnClick() {
  if (plat::Trim(SELECTED_FILE).empty()) return;
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  if (!dialogs.AskYesNo(u"Do Your want to Delete - " + SELECTED_FILE + u" From " +
                        plat::FromQString(CMBIPLIST->currentText()) + u" ?"))
    return;
  QTreeWidgetItem* node = TreeView1->currentItem();
  const std::string name = plat::ToUtf8(SELECTED_FILE);
  // A current item marked as a folder is removed as a directory; anything else is deleted as a
  // file.
  if (node && node->data(0, Qt::UserRole).toInt() == 1) ftp_->RemoveDir(name);
  else ftp_->Delete(name);
  Refresh();
}

// Each click shows or hides the new-folder row.
void TFTPFM1::MakFldrBtnClick() { Panel1->setVisible(!Panel1->isVisible()); }

void TFTPFM1::OKBtnClick() {
  // Creates the folder named in Edit1 and relists; the row stays open.
  NEW_FOLDER = plat::FromQString(Edit1->text());
  ftp_->MakeDir(plat::ToUtf8(NEW_FOLDER));
  Refresh();
}

void TFTPFM1::HelpBtnClick() { main_.ShowHelp(u"using_ftp_in_dravix.htm"); }

// Exact, case-sensitive match against the combo's items.
bool TFTPFM1::IsKnownHost(UStringView host) const {
  const QString text = plat::ToQString(host);
  for (int i = 0; i < CMBIPLIST->count(); ++i)
    if (CMBIPLIST->itemText(i) == text) return true;
  return false;
}

// Reads Settings.ini on every call. An empty host is never allowed, and the match is exact after
// trimming.
bool TFTPFM1::PlainTextAllowed(const QString& host) const {
  const QString h = host.trimmed();
  if (h.isEmpty()) return false;
  TAppSettings settings(main_.ConfigFile(u"Settings.ini"));
  return PlainTextHosts(settings).contains(h);
}

void TFTPFM1::SetPlainTextAllowed(const QString& host, bool allowed) {
  const QString h = host.trimmed();
  // A blank host, or one holding a blank, cannot be stored in the blank-separated list. In that
  // case the box is unchecked and nothing is saved.
  if (h.isEmpty() || h.contains(' ')) {
    PlainTextBox->setChecked(false);
    return;
  }
  TAppSettings settings(main_.ConfigFile(u"Settings.ini"));
  QStringList hosts = PlainTextHosts(settings);
  // Removing before appending keeps the list free of duplicates, and unchecking leaves the host
  // out.
  hosts.removeAll(h);
  if (allowed) hosts.append(h);
  settings.SetValue(kFtpSection, kPlainTextHostsKey, plat::FromQString(hosts.join(' ')));
  settings.Save();
}

void TFTPFM1::LoadHostList() {
  // Keeps the typed host text across the reload. One entry is read per line, with a trailing CR
  // removed for files that end lines with CRLF. A missing file leaves the list empty.
  const QString current = CMBIPLIST->currentText();
  CMBIPLIST->clear();
  std::ifstream in(HostFile());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CMBIPLIST->addItem(QString::fromStdString(line));
  }
  CMBIPLIST->setEditText(current);
}

void TFTPFM1::SaveHostList() {
  // Rewrites the whole file, one entry per line.
  std::ofstream out(HostFile(), std::ios::trunc);
  for (int i = 0; i < CMBIPLIST->count(); ++i) out << Utf8(CMBIPLIST->itemText(i)) << '\n';
}

TFTPFM1& ShowFtpWindow(TDravix1& main) {
  // Looks for an existing window by the object name set in the constructor, so repeated calls
  // reuse it. A new one is parented to main but made top-level by Qt::Window; raise brings it to
  // the front.
  auto* window = main.findChild<TFTPFM1*>("FTPFM1");
  if (!window) {
    window = new TFTPFM1(main, &main);
    window->setWindowFlag(Qt::Window);
  }
  window->show();
  window->raise();
  return *window;
}

}  // namespace app
