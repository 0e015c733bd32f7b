/*
 * Builds the main window: four tabs for documents, drawings, spread sheets and LAN, cloud and mail
 * sharing, a status bar with a one-second clock, and the wiring of the mail panel's callbacks to
 * the window's account fields, settings files and dialogs. The constructor runs FormCreate, which
 * sets the path globals, creates folders and opens the data files, and only then creates the
 * windows that live for the whole run. FormShow runs on the first show and FormClose on an
 * accepted close. Data files go through OpenDataFile, which binds a dataset to a readable file or
 * leaves it new and empty.
 */
#include "app/MainWindow.h"

#include "app/DrawingsTab.h"
#include "app/AppCommon.h"
#include "app/LanShare.h"
#include "app/LanStage.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <random>

#include "app/AppSettings.h"
#include "app/CloudPhotos.h"
#include "app/CloudStorage.h"
#include "app/DataFiles.h"
#include "app/DBLogin.h"
#include "app/DocumentEditor.h"
#include "app/DocumentsTab.h"
#include "app/EMailAddr.h"
#include "app/EMailSet.h"
#include "app/FTPFm.h"
#include "app/MailPanelView.h"
#include "app/Group.h"
#include "app/HelpWin.h"
#include "app/Organize.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/RichEditorWidget.h"
#include "app/SetOptions.h"
#include "app/SpreadSheetsTab.h"
#include "platform/crypto/SecretStore.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Tree.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;
using plat::UStringView;

// Set by the first TDravix1 constructed and cleared by that window's destructor.
TDravix1* Dravix1 = nullptr;

namespace {

constexpr unsigned kPrivateFileMode = 0600;  // files holding passwords or keys

// One generator, seeded from random_device on first use; each call gives a number from 0 to 149
// for the caption.
int SeededCaptionNumber() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 149)(generator);
}

// Each Help button gets its own object name so the buttons can be told apart.
QPushButton* HelpButton(const char* name, QWidget* parent) {
  auto* b = new QPushButton("Help", parent);
  b->setObjectName(name);
  b->setToolTip("Help with Dravix");
  return b;
}

}  // namespace

TDravix1::TDravix1(TMainWindowSetup setup, QWidget* parent) : QMainWindow(parent), Hooks(setup.Hooks), setup_(std::move(setup)) {
  // The caller may supply CaptionNumber; without one the random generator is used.
  if (!setup_.CaptionNumber) setup_.CaptionNumber = SeededCaptionNumber;
  if (!Dravix1) Dravix1 = this;

  setWindowTitle("Dravix");
  TabControl1 = new QTabWidget(this);
  TabDocuments = new QWidget(TabControl1);
  TabDrawings = new QWidget(TabControl1);
  TabSprdShts = new QWidget(TabControl1);
  TabShare = new QWidget(TabControl1);
  TabControl1->addTab(TabDocuments, "Edit Document");
  TabControl1->addTab(TabDrawings, "Drawings/Images");
  TabControl1->addTab(TabSprdShts, "Spread Sheets");
  TabControl1->addTab(TabShare, "LAN / Cloud / EMail");
  auto* documentsLayout = new QVBoxLayout(TabDocuments);
  documentsLayout->setContentsMargins(0, 0, 0, 0);
  auto* documentButtons = new QHBoxLayout();
  DOptionsBtn = new QPushButton("Options", TabDocuments);
  DOptionsBtn->setToolTip("Set Options for Dravix");
  DCHelpBtn = HelpButton("DCHelpBtn", TabDocuments);
  richEditor_ = CreateDocumentEditor(TabDocuments);
  // The documents tab takes the rich editor's inner editor, so the editor has to be created first.
  documentsTab_ = std::make_unique<TDocumentsTab>(*this, richEditor_->Control().Editor(), TabDocuments);
  documentButtons->addWidget(documentsTab_->DCOpenBtn);
  documentButtons->addWidget(documentsTab_->DCSaveBtn);
  // Made before the buttons are placed, because its DCSendBtn sits in the documents row.
  lanShare_ = std::make_unique<TLanShare>(*this, TabShare, TabDocuments);
  documentButtons->addWidget(lanShare_->DCSendBtn);
  documentButtons->addWidget(DOptionsBtn);
  // Must run before the catalogue controls below (DCMaintBtn, DCGroupBtn, the tree views,
  // SFavorteBtn, SPGroupBtn, CMBGROUP) are placed.
  BuildCatalogueControls();
  documentButtons->addWidget(DCMaintBtn);
  documentButtons->addWidget(DCGroupBtn);
  documentButtons->addWidget(DCHelpBtn);
  documentButtons->addStretch(1);
  documentsLayout->addLayout(documentButtons);
  auto* documentBars = new QHBoxLayout();
  documentBars->addWidget(documentsTab_->DvxRichEditorEditToolBar1);
  documentBars->addWidget(documentsTab_->DvxRichEditorFormatToolBar1, 1);
  documentBars->addWidget(documentsTab_->DvxRichEditorProofingToolBar1);
  documentsLayout->addLayout(documentBars);
  auto* documentBody = new QHBoxLayout();
  documentBody->addWidget(TreeView1);
  documentBody->addWidget(richEditor_->Widget(), 1);
  documentBody->addWidget(documentsTab_->RichEditorSpellCheckPanel1);
  documentsLayout->addLayout(documentBody, 1);
  HelpWin1 = new THelpWin1(*this, this);
  HelpWin1->setWindowFlag(Qt::Window);
  DBLogin1 = new TDBLogin1(*this, this);
  auto* drawingsLayout = new QHBoxLayout(TabDrawings);
  drawingsLayout->setContentsMargins(0, 0, 0, 0);
  DrawingsTab = new TDrawingsTab(*this, TabDrawings);
  // The tree views are reparented onto the tab they show on.
  TreeView2->setParent(TabDrawings);
  drawingsLayout->addWidget(TreeView2);
  drawingsLayout->addWidget(DrawingsTab, 1);
  auto* sheetsLayout = new QVBoxLayout(TabSprdShts);
  auto* sheetButtons = new QHBoxLayout();
  SFavorteBtn->setParent(TabSprdShts);
  SPGroupBtn->setParent(TabSprdShts);
  CMBGROUP->setParent(TabSprdShts);
  sheetButtons->addWidget(SFavorteBtn);
  sheetButtons->addWidget(SPGroupBtn);
  sheetButtons->addWidget(CMBGROUP);
  SPHelpBtn = HelpButton("SPHelpBtn", TabSprdShts);
  sheetButtons->addWidget(SPHelpBtn);
  SpreadSheets = new TSpreadSheetsTab(*this, TabSprdShts);
  sheetButtons->addStretch(1);
  sheetsLayout->addLayout(sheetButtons);
  sheetsLayout->addWidget(SpreadSheets->ToolBar);
  TreeView4->setParent(TabSprdShts);
  auto* sheetsBody = new QHBoxLayout();
  sheetsBody->addWidget(TreeView4);
  sheetsBody->addWidget(SpreadSheets, 1);
  sheetsLayout->addLayout(sheetsBody, 1);
  // The grid hooks are filled only when the caller gave none, so a caller's hooks take precedence.
  if (!Hooks.OpenGridFile) Hooks.OpenGridFile = [this](const UString& path) { SpreadSheets->OpenGridFile(path); };
  if (!Hooks.ApplyGridOptions) Hooks.ApplyGridOptions = [this] { SpreadSheets->ApplyGridOptions(); };
  // Left: the LAN tool bar, the staging pictures and the cloud services;
  // right: the mail panel.
  auto* shareLayout = new QHBoxLayout(TabShare);
  auto* cloudColumn = new QVBoxLayout();
  shareLayout->addLayout(cloudColumn, 1);
  // Created without a parent; the scroll area below takes ownership through setWidget.
  MailPanel = new TMailPanelView();
  // The window keeps its own pointers to these widgets and wires the two buttons to its own
  // handlers below.
  EMSetupBtn = MailPanel->EMSetupBtn;
  EMAddress = MailPanel->EMAddress;
  Edit18 = MailPanel->Edit18;
  // In a scroll area, so the panel never makes the window taller than it is.
  auto* mailScroll = new QScrollArea(TabShare);
  mailScroll->setWidget(MailPanel);
  mailScroll->setWidgetResizable(true);
  mailScroll->setFrameShape(QFrame::NoFrame);
  // Runs before each receive and send, so account changes and Settings.ini edits made since the
  // last call take effect.
  MailPanel->PrepareAccount = [this](TMailPanel& panel) {
    auto server = [](const UString& host, int32_t port, const UString& user, const UString& password) {
      plat::TMailServerSettings s;
      s.Host = plat::ToUtf8(host);
      // A port outside 1 to 65535 becomes 0. Example: 995 stays 995, and 70000 gives 0.
      s.Port = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
      s.UserName = plat::ToUtf8(user);
      s.Password = plat::ToUtf8(password);
      return s;
    };
    panel.Account.Pop = server(POP_SERVER, POP_PORT, POP_ACCOUNT, POP_PASSWORD);
    panel.Account.Smtp = server(SMTP_SERVER, SMTP_PORT, SMTP_ACCOUNT, SMTP_PASSWORD);
    panel.Account.SmtpAuthType = SMTP_AUTHTYPE;
    panel.Account.FromEmail = FROM_EMAIL;
    TAppSettings settings(ConfigFile(u"Settings.ini"));
    panel.Settings = ReadMailSettings(settings);
    settings.Save();
  };
  // Attachments go under ROOTPATH, the data folder FormCreate sets.
  MailPanel->DataDir = [this] { return std::filesystem::path(plat::ToUtf8(ROOTPATH)); };
  MailPanel->ChooseAttachment = [this] {
    plat::TFileDialogRequest request;
    request.Filter = u"All Files|*.*";
    // A cancelled dialog gives an empty path, which AttachBtnClick takes as no file.
    return Dialogs().OpenFile(request).value_or(std::filesystem::path());
  };
  MailPanel->Panel.ConfirmOverwrite = [this](const std::filesystem::path& file) {
    // Only the file name is shown in the question, not the full path.
    return Dialogs().AskYesNo(u"Replace " + plat::FromUtf8(file.filename().string()) + u"?");
  };
  MailPanel->ShowFtp = [this] {
    TFTPFM1& ftp = ShowFtpWindow(*this);
    TAppSettings settings(ConfigFile(u"Settings.ini"));
    // The FTP window uses the same CA file as the mail servers.
    ftp.CAFile = ReadMailSettings(settings).CAFile;
  };
  MailPanel->ShowHelp = [this] { ShowHelp(u"sending_and_recieving_email.htm"); };
  MailPanel->ShowOptions = [this] { DOptionsBtnClick(); };
  // The window keeps its own USEGMAIL_FLG in step with the panel's: choosing an account clears it,
  // and web mail sets or clears it.
  MailPanel->AccountChosen = [this] { USEGMAIL_FLG = false; };
  MailPanel->WebMailChosen = [this](bool on) { USEGMAIL_FLG = on; };
  // Reads the web mail section of Settings.ini with built-in defaults. The tokens go to google.ini
  // under "tokens", a file FormCreate deletes at each start.
  MailPanel->WebMailSettings = [this] {
    plat::TOAuthSettings s =
        ServiceSettings(ConfigFile(u"Settings.ini"), u"WebMail", u"731590284617-kz3wq8vbn2hx5tdmf9yrc4pls6gja7eu",
                        u"Xa4TzL9wQbN2rVc7HsK3pJfE", u"8888", ConfigFile(u"google.ini"));
    s.TokenSection = "tokens";
    return s;
  };
  MailPanel->Panel.OnStatus = [this](const UString& text, uint32_t color) {
    Label1->setText(plat::ToQString(text));
    // Drops the alpha byte and writes the RGB part as six hex digits. Example: 0xFF000000 gives
    // "color: #000000".
    Label1->setStyleSheet(QString("color: #%1").arg(color & 0xFFFFFFu, 6, 16, QChar('0')));
  };
  // Opens the file on the drawings tab and switches to that tab.
  MailPanel->OpenPicture = [this](const std::filesystem::path& file) {
    DrawingsTab->OpenPicture(file);
    TabControl1->setCurrentWidget(TabDrawings);
  };
  // Holds the cloud pages; the storage page is added only after FormCreate.
  TabControl3 = new QTabWidget(TabShare);
  CloudPhotos = new TCloudPhotos(*this, TabControl3);
  cloudColumn->addWidget(CloudPhotos->ToolBar14);
  cloudColumn->addWidget(lanShare_->LanToolBar);
  LanStage = new TLanStage(TabShare);
  cloudColumn->addWidget(LanStage);
  cloudColumn->addWidget(TabControl3, 1);
  shareLayout->addWidget(mailScroll, 1);
  setCentralWidget(TabControl1);
  Label1 = new QLabel(this);
  // The status shows file names and texts that peers choose: never as markup.
  Label1->setTextFormat(Qt::PlainText);
  Label2 = new QLabel(this);
  statusBar()->addWidget(Label1, 1);
  statusBar()->addPermanentWidget(Label2);
  Timer1 = new QTimer(this);
  // Ticks every second to refresh the clock in Label2.
  Timer1->setInterval(1000);
  auto* application = plat::TApplication::Instance();
  // Every signal below runs its handler inside Guarded, so the application handles anything thrown
  // instead of the Qt event loop.
  connect(Timer1, &QTimer::timeout, this, [this, application] { application->Guarded([this] { Timer1Timer(); }); });
  connect(TabControl1, &QTabWidget::currentChanged, this,
          [this, application] { application->Guarded([this] { TabControl1Change(); }); });
  connect(DOptionsBtn, &QPushButton::clicked, this,
          [this, application] { application->Guarded([this] { DOptionsBtnClick(); }); });
  auto onClick = [this, application](QPushButton* button, void (TDravix1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, application, handler] {
      application->Guarded([this, handler] { (this->*handler)(); });
    });
  };
  onClick(DCMaintBtn, &TDravix1::DCMaintBtnClick);
  // The drawings tab's favourites button and the catalogue button share DCMaintBtnClick; three
  // group buttons share DCGroupBtnClick.
  onClick(DrawingsTab->DFavorteBtn, &TDravix1::DCMaintBtnClick);
  onClick(SFavorteBtn, &TDravix1::SFavorteBtnClick);
  onClick(DCGroupBtn, &TDravix1::DCGroupBtnClick);
  onClick(DrawingsTab->CornerButton6, &TDravix1::DCGroupBtnClick);
  onClick(SPGroupBtn, &TDravix1::DCGroupBtnClick);
  onClick(DCHelpBtn, &TDravix1::DCHelpBtnClick);
  onClick(SPHelpBtn, &TDravix1::SPHelpBtnClick);
  onClick(EMSetupBtn, &TDravix1::EMSetupBtnClick);
  onClick(EMAddress, &TDravix1::EMAddressClick);
  Timer1->start();
  resize(1351, 755);

  // Sets the path globals and opens the favourites, mail accounts and contacts files;
  // OpenMailAccounts fills the chooser of the mail panel made above.
  FormCreate();
  // The windows that live for the whole run come to life after the main
  // window's create handler, as the program creates its forms.
  Organize1 = new TOrganize1(*this, this);
  Group1 = new TGroup1(*this, this);
  EMailAddr1 = new TEMailAddr1(*this, this);
  // The storage page reads its settings from the settings folder FormCreate made.
  TabDropBox = new TCloudStoragePage(*this, StorageSettings(ConfigFile(u"Settings.ini"), ConfigFile(u"dropbox.ini")),
                                     TabControl3);
  TabControl3->addTab(TabDropBox, "DropBox");
}

TDravix1::~TDravix1() {
  // The windows on the main window's data go first.
  delete EMailSet1;
  delete EMailAddr1;
  delete Organize1;
  delete Group1;
  // Closing writes the files whose data changed; a failure is shown, not thrown.
  for (plat::TClientDataSet* dataSet :
       {&ClientDataSet1, &ClientDataSet3, &ClientDataSet6, &ClientDataSet7, &ClientDataSet8}) {
    // Each dataset is closed on its own, so one failure does not keep the others from being
    // written.
    try {
      dataSet->Close();
    } catch (...) {
      ReportCurrentFault();
    }
  }
  // The global is cleared only if it points at this window.
  if (Dravix1 == this) Dravix1 = nullptr;
}

plat::IDialogService& TDravix1::Dialogs() const { return plat::TApplication::Instance()->Dialogs(); }

void TDravix1::ReportCurrentFault() {
  // Meant to be called inside a catch block, where current_exception is set; without an
  // application the fault is not reported.
  if (auto* application = plat::TApplication::Instance()) application->HandleException(std::current_exception());
}

fs::path TDravix1::DataFile(UStringView name) const { return fs::path(plat::ToUtf8(ROOTPATH)) / plat::ToUtf8(name); }

fs::path TDravix1::ConfigFile(UStringView name) const {
  return fs::path(plat::ToUtf8(CONFIGPATH)) / plat::ToUtf8(name);
}

// Returns the 1-based position of the last c, or -1 when c is absent. Example: "a/b/c" and '/'
// give 4.
int32_t TDravix1::InStrRev(UStringView text, char16_t c) {
  size_t at = text.rfind(c);
  return at == UStringView::npos ? -1 : static_cast<int32_t>(at) + 1;
}

// ---- life cycle ----

void TDravix1::FormCreate() {
  MAC_FLG = false;
  // The folders are created before their paths are taken into the globals below.
  setup_.Paths.CreateFolders();
  ROOTPATH = PathText(setup_.Paths.DataDir);
  CONFIGPATH = PathText(setup_.Paths.ConfigDir);
  // Paths are joined with '/' on every platform.
  FILE_DELIM = u"/";
  FILE_DELIM2 = u'/';
  UString share = PathText(setup_.Paths.ShareDir);
  STYLE_PATH = share + FILE_DELIM + u"Styles" + FILE_DELIM;
  HLDCAPTION = u"Dravix Utility for Windows";
  HELPPATH = share + FILE_DELIM + u"Help" + FILE_DELIM;
  CreatePrivateFolder(DataFile(u"DownLoads"));
  DWNLDPICTPATH = ROOTPATH + FILE_DELIM + u"DownLoads" + FILE_DELIM;
  FileTypes.FillFileTypeTables();
  setWindowTitle(plat::ToQString(HLDCAPTION));
  CURR_EDITDOC.clear();
  CURR_PICTURE.clear();
  CURR_DATABASE.clear();
  CURR_DOCUMENT.clear();
  NODE_MODE = u"A";
  FONT_NAME = u"Arial";
  FONT_SIZE = 18;
  GRIDFONT_COLOR = plat::TAlphaColors::Black;
  PICPRMPT_FLG = HELPWIN_FLG = NEEDSAVE_FLG = SOCNETWIN_FLG = USETOEMAIL_FLG = EMSETUP_FLG = false;
  FAttachPath.clear();
  FROM_EMAIL.clear();
  EMAIL_MODE = u"R";
  REPLYFORWRD_FLG.clear();
  SELECT_EMAILADDR.clear();
  EMAILADDR_FLG = false;
  PRINT_PATH.clear();
  HLDPATH2.clear();
  OpenFavoritesFile();

  // The scrambling tables come before the first mail account is loaded.
  TAppSettings settings(ConfigFile(u"Settings.ini"));
  // An older install keeps its own order there; without one the built-in order
  // reads what earlier builds stored.
  UString table = settings.Secret(kPasswordsSection, kScrambleTableKey, u"");
  settings.Save();
  // An empty table keeps the built-in order; a table that fails to load is reported, and the
  // built-in one is used.
  if (!table.empty() && !Passwords.FillPasswordTables(table))
    Dialogs().ShowMessage(PathText(ConfigFile(u"Settings.ini")) +
                          u": the password table is not valid; the built-in table is used.");
  OpenMailAccounts();
  OpenContactsFile();
  SetDefaultOptions();
  LOCAL_USER.clear();
  HELP_FILE.clear();
  PRINT_PATH.clear();
  HLDFILTER_INDEX2 = 3;
  WKCONNECTED_FLG = DATABASE_FLG = ABOUTWIN_FLG = USEGMAIL_FLG = false;
  NUMEMAIL_READ = 10;
  // Web mail sign-in lasts one run.
  std::error_code ec;
  // The error code keeps a missing file from throwing.
  fs::remove(ConfigFile(u"google.ini"), ec);
}

void TDravix1::FormShow() {
  LoadOptionsFile();
  OpenDataFile3();
  // A groups file that is missing or holds no group gets the groups a new
  // file starts with (through the groups window); one that could not be
  // read (unbound) is left as it is.
  if (!ClientDataSet3.FileName().empty() && ClientDataSet3.IsEmpty()) {
    // Unbound first: closing must not write the empty dataset over the seeded file.
    ClientDataSet3.SetFileName({});
    ClientDataSet3.Close();
    try {
      // Group1 seeds the starting groups; a plat::Exception from it is swallowed, and the groups
      // file is read again either way.
      Group1->OpenDataFile();
    } catch (const plat::Exception&) {
      // As when the groups window reads the file: the file stays as it is.
    }
    // Rebinds the dataset to the file and rebuilds the group trees.
    OpenDataFile3();
  }
  AddFavoritestoGroups();
  UString suffix = plat::IntToStr(setup_.CaptionNumber());
  // Example: a local user "user" and the number 42 give the suffix "user 42".
  if (!plat::Trim(LOCAL_USER).empty()) suffix = LOCAL_USER + u" " + suffix;
  setWindowTitle(plat::ToQString(HLDCAPTION + u" - " + suffix));
  // The same suffix names this instance on the LAN share.
  lanShare_->Start(suffix, setup_.AdjustTethering);
  TabControl1->setCurrentWidget(TabDocuments);
  // A locked keyring is said once, in the status bar, unless the LAN share
  // already said it with what it means for pairing.
  const plat::ISecretStore* keyring = ProgramKeyring(ConfigFile(u"Settings.ini").parent_path());
  const QString locked = plat::ToQString(KeyringLockedMessage());
  // The message is skipped when Label1 already contains it.
  if (keyring && keyring->Locked() && !Label1->text().contains(locked)) Label1->setText(locked);
}

void TDravix1::FormClose() {
  QRect bounds = geometry();
  // The window bounds are stored for the next run before the options are saved.
  WINLEFT = bounds.left();
  WINTOP = bounds.top();
  WINHEIGHT = bounds.height();
  WINWIDTH = bounds.width();
  SaveWindowOptions();
}

void TDravix1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs only on the first show, not on later ones.
  if (shown_) return;
  shown_ = true;
  plat::TApplication::Instance()->Guarded([this] { FormShow(); });
}

void TDravix1::closeEvent(QCloseEvent* event) {
  // Unsaved text is not thrown away unasked; a failed save keeps the window.
  bool close = false;
  // If QueryCloseDocument throws, Guarded handles it and close stays false, so the window stays
  // open.
  plat::TApplication::Instance()->Guarded([&] { close = documentsTab_->QueryCloseDocument(); });
  if (!close) {
    event->ignore();
    return;
  }
  plat::TApplication::Instance()->Guarded([this] { FormClose(); });
  event->accept();
}

void TDravix1::TabControl1Change() {
  QWidget* current = TabControl1->currentWidget();
  // Each tab shows its own current file name in the status bar.
  if (current == TabDocuments) Label1->setText(plat::ToQString(CURR_EDITDOC));
  else if (current == TabDrawings) Label1->setText(plat::ToQString(CURR_PICTURE));
  else if (current == TabSprdShts) Label1->setText(plat::ToQString(CURR_DATABASE));
  else if (current == TabShare) Label1->setText(plat::ToQString(CURR_DOCUMENT));
}

void TDravix1::Timer1Timer() { Label2->setText(plat::ToQString(plat::FormatDateTime(u"ddddd tt", plat::Now()))); }

void TDravix1::DOptionsBtnClick() {
  // Does nothing until the options window exists.
  if (!SetOptions1) return;
  SetOptions1->show();
  SetOptions1->raise();
}

void TDravix1::DCHelpBtnClick() { ShowHelp(u"create_maint_Documents.htm"); }
void TDravix1::SPHelpBtnClick() { ShowHelp(u"creating_and_editing_spread_shee.htm"); }

// ---- data files ----

bool TDravix1::OpenDataFile(plat::TClientDataSet& dataSet, const fs::path& path,
                            const std::vector<plat::TFieldDef>& fields, unsigned mode) {
  // Returns true only when an existing file opened and its fields checked out. Otherwise the
  // dataset is new and empty with the given fields: bound to path when the file was absent, and
  // unbound when reading failed.
  dataSet.Close();
  dataSet.SetFileName(path);
  dataSet.SetFileMode(mode);
  if (fs::exists(path)) {
    try {
      dataSet.Open();
      CheckFields(dataSet, fields);
      return true;
    } catch (const plat::Exception& e) {
      // The file stays as it is: this run works on an empty, unbound dataset.
      Dialogs().ShowMessage(e.Message() + kDataFileLeftUnchanged, plat::TMsgDlgType::mtError);
      // The name is cleared before Close, so Close has no file to write.
      dataSet.SetFileName({});
      dataSet.Close();
    }
  }
  // Reached for a missing file and after a failed read.
  dataSet.FieldDefs() = fields;
  dataSet.CreateDataSet();
  return false;
}

void TDravix1::OpenFavoritesFile() {
  OpenDataFile(ClientDataSet1, DataFile(kFavoritesFile), FavoritesFields(), kDataFileMode);
  // Sorted by record type, then by name.
  ClientDataSet1.SetIndexFieldNames(u"RecordType;Name");
  ClientDataSet1.First();
}

void TDravix1::OpenMailAccounts() {
  OpenDataFile(ClientDataSet6, DataFile(kEMailCfgFile), EMailCfgFields(), kPrivateFileMode);
  ClientDataSet6.SetIndexFieldNames(u"AccountName");
  ClientDataSet6.First();
  // With no accounts, the account globals and the chooser stay as they were.
  if (ClientDataSet6.IsEmpty()) return;
  // Reset first, so a record with no known SMTPType gets user name and password.
  SMTP_AUTHTYPE = 1;
  // A hook may replace how the first account is loaded.
  if (Hooks.LoadFirstMailAccount) Hooks.LoadFirstMailAccount();
  else LoadMailAccount();
  std::vector<UString> names;
  // Walks every record for the chooser, then returns to the first one, the account just loaded.
  for (ClientDataSet6.First(); !ClientDataSet6.Eof(); ClientDataSet6.Next())
    names.push_back(ClientDataSet6.AsString(ClientDataSet6.FieldIndex(u"AccountName")));
  ClientDataSet6.First();
  if (MailPanel) MailPanel->SetAccountNames(names);
}

void TDravix1::LoadMailAccount() {
  // A missing field reads as empty rather than failing.
  auto text = [this](const char16_t* name) {
    const int32_t field = ClientDataSet6.FieldIndex(name);
    return field < 0 ? UString() : ClientDataSet6.AsString(field);
  };
  // An empty or non-numeric port keeps the current value. Example: " 587 " gives 587, while "abc"
  // keeps the old port.
  auto port = [&](const char16_t* field, int32_t current) {
    const UString t = plat::Trim(text(field));
    return t.empty() ? current : plat::StrToIntDef(t, current);
  };
  POP_SERVER = text(u"POPServer");
  POP_PORT = port(u"POPPort", POP_PORT);
  POP_ACCOUNT = text(u"POPAccount");
  SMTP_SERVER = text(u"SMTPServer");
  SMTP_PORT = port(u"SMTPPort", SMTP_PORT);
  SMTP_ACCOUNT = text(u"SMTPAccount");
  plat::ISecretStore* keyring = ProgramKeyring(ConfigFile(u"Settings.ini").parent_path());
  // ReadMailPassword gets the keyring, the scrambling tables, a name built from protocol, account
  // and server, and the record's stored field.
  POP_PASSWORD = ReadMailPassword(keyring, Passwords, MailPasswordName(u"POP", POP_ACCOUNT, POP_SERVER),
                                  text(u"POPPassword"));
  SMTP_PASSWORD = ReadMailPassword(keyring, Passwords, MailPasswordName(u"SMTP", SMTP_ACCOUNT, SMTP_SERVER),
                                   text(u"SMTPPassword"));
  const UString type = text(u"SMTPType");
  // Any other SMTPType value leaves SMTP_AUTHTYPE as it was.
  if (type == u"None") SMTP_AUTHTYPE = 0;
  else if (type == u"Simple Login") SMTP_AUTHTYPE = 1;
  FROM_EMAIL = text(u"EMailAddress");
}

void TDravix1::ShowHelp(UStringView page) {
  // HELP_FILE is set even when no help window exists.
  HELP_FILE = UString(page);
  if (!HelpWin1) return;
  // A window already visible reloads through FormShow, since show would not reload it.
  if (HelpWin1->isVisible()) HelpWin1->FormShow();
  else HelpWin1->show();
  HelpWin1->raise();
}

void TDravix1::OpenContactsFile() {
  // The ID index is set only when an existing file opened.
  if (OpenDataFile(ClientDataSet8, DataFile(kEMailAddrFile), EMailAddrFields(), kDataFileMode))
    ClientDataSet8.SetIndexFieldNames(u"ID");
}

void TDravix1::OpenDataFile3() {
  ReleaseGroupViews();  // what the views held goes before the file is read again
  OpenDataFile(ClientDataSet3, DataFile(kGroupsFile), GroupsFields(), kDataFileMode);
  ClientDataSet3.SetIndexFieldNames(u"Name");
  // The trees are rebuilt from what was just read.
  BuildGroupTrees();
}

}  // namespace app
