/*
 * Builds the cloud photo tabs (Google, flickr and a hidden Facebook page), each with its own
 * toolbar and list views, and runs their sign-in and transfers. Every button and selection handler
 * runs through TApplication::Guarded. Connect creates an OAuth session and the service client
 * bound to it, then either uses the stored tokens or opens a TAuthorizeWindow. List items store an
 * index into the vector filled with them: Albums, AlbumPhotos, Sets, SetPhotos, SocialAlbums,
 * SocialPictures or Feed. Pictures move between the main window's LanStage images: Image13 holds
 * the picture to send, Image14 the one received. CloudImage holds the last fetched picture.
 */
#include "app/CloudPhotos.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <random>

#include "app/AppSettings.h"
#include "app/CloudStorage.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/MailPanelView.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtText.h"

namespace app {

namespace fs = std::filesystem;
using plat::FromQString;
using plat::ToQString;
using plat::UString;

namespace {

// Column 0 of each item keeps the index into its vector under this role, and Selected reads it
// back.
constexpr int kIndexRole = Qt::UserRole;
constexpr char16_t kNoAppKey[] = u"Please provide a valid application ID for the client component";
// Google uploads always go to the album with this title, which is created on the first upload if
// it is missing.
constexpr char kUploadAlbum[] = "Dravix Album";

// A flat list with one selection at most, with no root decoration.
QTreeWidget* ListView(QWidget* parent, const QStringList& columns) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// The stored index is the caller's, not the row, so rows and vector stay matched only when the
// list is filled in vector order.
QTreeWidgetItem* AddItem(QTreeWidget* list, const QStringList& texts, size_t index) {
  auto* item = new QTreeWidgetItem(list, texts);
  item->setData(0, kIndexRole, static_cast<qulonglong>(index));
  return item;
}

// The index of the selected item's data, or -1.
int64_t Selected(const QTreeWidget* list) {
  // A current item that is no longer selected also counts as no selection.
  const QTreeWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected()) return -1;
  return static_cast<int64_t>(item->data(0, kIndexRole).toULongLong());
}

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

// A time that ServiceTime cannot parse gives an empty cell instead of a date.
QString ShortDate(const std::string& iso) {
  const QDateTime t = ServiceTime(iso);
  return t.isValid() ? QLocale().toString(t.date(), QLocale::ShortFormat) : QString();
}

// Fifteen significant digits keep coordinates whole, e.g. 2.3522219 stays "2.3522219" where six
// digits would give "2.35222".
QString Number(double d) { return QString::number(d, 'g', 15); }

// Seeded once per process. Picture file names differ only by this number, 0 to 999.
int RandomUpTo999() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 999)(generator);
}

}  // namespace

// Each service gets its defaults, the callback port 8888 and its own token file in configDir. All
// three keep their tokens in the "tokens" section.
TCloudPhotoSettings CloudPhotoSettings(const fs::path& settingsFile, const fs::path& configDir) {
  TCloudPhotoSettings s;
  s.Albums = ServiceSettings(settingsFile, u"PhotoAlbums", u"731590284617-kz3wq8vbn2hx5tdmf9yrc4pls6gja7eu",
                             u"Xa4TzL9wQbN2rVc7HsK3pJfE", u"8888", configDir / "googlephotos.ini");
  s.Sharing = ServiceSettings(settingsFile, u"PhotoSharing", u"c0e9d2a71f64b85e3d9a0c27f1b6e458", u"8d17e2b4a90c6f53",
                              u"8888", configDir / "flickr.ini");
  s.Social = ServiceSettings(settingsFile, u"Social", u"9081736452017364", u"b2c8f0a4d91e63572f0d8ab4c6e19a35",
                             u"8888", configDir / "facebook.ini");
  for (plat::TOAuthSettings* service : {&s.Albums, &s.Sharing, &s.Social}) service->TokenSection = "tokens";
  TAppSettings settings(settingsFile);
  // Value writes the default on first read. atoll gives 0 for non-numeric text, and a cap that is
  // not positive leaves the struct's default. Save then writes any recorded default.
  const long long cap = std::atoll(plat::ToUtf8(settings.Value(u"Cloud", u"MaxPictureBytes", u"67108864")).c_str());
  if (cap > 0) s.MaxPictureBytes = cap;
  settings.Save();
  return s;
}

TCloudPhotos::TCloudPhotos(TDravix1& main, QTabWidget* tabs) : QObject(tabs), main_(main), tabs_(tabs) {
  // Re-read at every Connect, so edits to Settings.ini apply on the next sign-in without a
  // restart.
  Settings = [this] { return CloudPhotoSettings(main_.ConfigFile(u"Settings.ini"), main_.ConfigFile(u"")); };
  // The shared toolbar belongs to the tabs' parent, not to any page.
  ToolBar14 = new QWidget(tabs->parentWidget());
  auto* bar = new QHBoxLayout(ToolBar14);
  bar->setContentsMargins(0, 0, 0, 0);
  CldOpenBtn = new QPushButton("Open", ToolBar14);
  CldOpenBtn->setToolTip("Open Photo or Multimedia File");
  CAddAlbBtn = new QPushButton("Add", ToolBar14);
  CAddAlbBtn->setToolTip("Add Received Photo to Selected Photo Album");
  CldMovBtn = new QPushButton("<<", ToolBar14);
  CldMovBtn->setToolTip("Move Received Photo to Send Image");
  for (QPushButton* b : {CldOpenBtn, CAddAlbBtn, CldMovBtn}) bar->addWidget(b);
  bar->addStretch(1);

  // Buttons are paired with texts in order, so each call passes as many texts as buttons. The
  // page's layout comes back through the reference so the lists can be added to it.
  auto page = [tabs](const char* name, const char* caption, std::initializer_list<QPushButton**> buttons,
                     std::initializer_list<const char*> texts, QVBoxLayout*& layout) {
    auto* w = new QWidget(tabs);
    w->setObjectName(name);
    layout = new QVBoxLayout(w);
    auto* tools = new QHBoxLayout();
    auto text = texts.begin();
    for (QPushButton** b : buttons) {
      *b = new QPushButton(*text++, w);
      tools->addWidget(*b);
    }
    tools->addStretch(1);
    layout->addLayout(tools);
    tabs->addTab(w, caption);
    return w;
  };
  // One layout pointer is reused: each page call overwrites it before that page's lists are added.
  QVBoxLayout* l = nullptr;
  TabGoogle = page("TabGoogle", "Google", {&GConnectBtn, &GUploadBtn, &GDownloadBtn, &CldHelpBtn},
                   {"Connect", "Upload", "Download", "Help"}, l);
  ListVewAlbs = ListView(TabGoogle, {"Title", "Description"});
  ListVewPhots = ListView(TabGoogle, {"FileName", "Description"});
  l->addWidget(ListVewAlbs, 1);
  l->addWidget(ListVewPhots, 1);
  TabFaceBook = page("TabFaceBook", "flickr", {&flickrConnectBtn, &flUploadBtn, &flDownloadBtn, &CldFlHelpBtn},
                     {"Connect", "Upload", "Download", "Help"}, l);
  ListVewSets = ListView(TabFaceBook, {"Title", "Description"});
  ListVewPhots2 = ListView(TabFaceBook, {"FileName", "Description", "Location", "Tags"});
  l->addWidget(ListVewSets, 1);
  l->addWidget(ListVewPhots2, 1);
  TabFlickr = page("TabFlickr", "Facebook", {&FBConnectBtn, &FBUploadBtn, &FBDownloadBtn, &FBFeedBtn},
                   {"Connect", "Upload", "Download", "Feed"}, l);
  CloudListView3 = ListView(TabFlickr, {"Title", "Date"});
  CloudListView4 = ListView(TabFlickr, {"FileName", "Date"});
  CloudListView1 = ListView(TabFlickr, {"Like", "User", "Notes", "Date (dd/mm/yy)"});
  // The feed list replaces the album list only when FBFeedBtnClick switches to it.
  CloudListView1->hide();
  l->addWidget(CloudListView3, 1);
  l->addWidget(CloudListView1, 1);
  l->addWidget(CloudListView4, 1);
  // The social page is neither shown nor enabled.
  tabs->setTabVisible(tabs->indexOf(TabFlickr), false);
  tabs->setTabEnabled(tabs->indexOf(TabFlickr), false);
  // These stay disabled until a Connect succeeds (EnableService, SocialConnected).
  for (QPushButton* b : {GUploadBtn, GDownloadBtn, flUploadBtn, flDownloadBtn, FBUploadBtn, FBDownloadBtn, FBFeedBtn})
    b->setEnabled(false);

  auto* application = plat::TApplication::Instance();
  // Each handler runs inside application->Guarded, for clicks here and for selection changes
  // below.
  auto bind = [this, application](QPushButton* b, void (TCloudPhotos::*handler)()) {
    connect(b, &QPushButton::clicked, this,
            [this, application, handler] { application->Guarded([this, handler] { (this->*handler)(); }); });
  };
  auto selection = [this, application](QTreeWidget* list, void (TCloudPhotos::*handler)()) {
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this, application, handler] { application->Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(CldOpenBtn, &TCloudPhotos::CldOpenBtnClick);
  bind(CAddAlbBtn, &TCloudPhotos::CAddAlbBtnClick);
  bind(CldMovBtn, &TCloudPhotos::CldMovBtnClick);
  bind(CldHelpBtn, &TCloudPhotos::CldHelpBtnClick);
  bind(GConnectBtn, &TCloudPhotos::GConnectBtnClick);
  bind(GUploadBtn, &TCloudPhotos::GUploadBtnClick);
  bind(flickrConnectBtn, &TCloudPhotos::flickrConnectBtnClick);
  bind(flUploadBtn, &TCloudPhotos::flUploadBtnClick);
  bind(FBConnectBtn, &TCloudPhotos::FBConnectBtnClick);
  bind(FBUploadBtn, &TCloudPhotos::FBUploadBtnClick);
  bind(FBFeedBtn, &TCloudPhotos::FBFeedBtnClick);
  // All three download buttons share one handler, which saves whatever Image14 shows.
  for (QPushButton* b : {GDownloadBtn, flDownloadBtn, FBDownloadBtn}) bind(b, &TCloudPhotos::DownloadBtnClick);
  selection(ListVewAlbs, &TCloudPhotos::ListVewAlbsClick);
  selection(ListVewPhots, &TCloudPhotos::ListVewPhotsClick);
  selection(ListVewSets, &TCloudPhotos::ListVewSetsClick);
  selection(ListVewPhots2, &TCloudPhotos::ListVewPhots2Click);
  selection(CloudListView3, &TCloudPhotos::CloudListView3Click);
  selection(CloudListView4, &TCloudPhotos::CloudListView4Click);
  // Resizes of the tab widget reach eventFilter, which resizes the wide columns.
  tabs->installEventFilter(this);
}

TCloudPhotos::~TCloudPhotos() = default;

// Refreshes maxPictureBytes_, which LoadCloudImage uses, so a changed cap applies after the next
// Connect.
TCloudPhotoSettings TCloudPhotos::CurrentSettings() {
  TCloudPhotoSettings s = Settings();
  maxPictureBytes_ = s.MaxPictureBytes;
  return s;
}

void TCloudPhotos::ShowMessage(plat::UStringView text) const {
  plat::TApplication::Instance()->Dialogs().ShowMessage(text, plat::TMsgDlgType::mtWarning);
}

// ---- staging ----

void TCloudPhotos::CldOpenBtnClick() {
  plat::TFileDialogRequest request;
  request.Title = u"Open Pictures To Send or Add Received To Organizer";
  request.Filter =
      u"Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | *.gif;|Tif | *.tif;|Wmf | "
      u"*.wmf;|All Files | *.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf";
  request.FilterIndex = 3;
  const auto file = plat::TApplication::Instance()->Dialogs().OpenFile(request);
  if (!file) return;
  plat::TBitmap picture;
  // The opened picture becomes the picture to send, and its file name goes into Edit13C, which
  // later uploads send as the caption or text.
  picture.LoadFromFile(*file);
  main_.LanStage->Image13->SetBitmap(picture);
  main_.LanStage->Edit13C->setText(ToQString(plat::Trim(plat::FromUtf8(file->filename().string()))));
  // The tab's file, shown on the status bar while the tab is in front.
  main_.CURR_DOCUMENT = plat::Trim(plat::FromUtf8(file->string()));
  main_.Label1->setText(ToQString(main_.CURR_DOCUMENT));
}

void TCloudPhotos::CldMovBtnClick() {
  // Copies the received picture and its text onto the sending side.
  main_.LanStage->Image13->SetBitmap(main_.LanStage->Image14->Bitmap());
  main_.LanStage->Edit13C->setText(main_.LanStage->Edit14->text());
}

void TCloudPhotos::CAddAlbBtnClick() {
  // Image14 is written to a.jpg in ROOTPATH, replacing any earlier one. It is reloaded from there
  // and inserted into the document at the size of DrawingsTab's Image1, before the documents tab
  // is shown.
  const UString path = main_.ROOTPATH + main_.FILE_DELIM + u"a.jpg";
  main_.LanStage->Image14->Bitmap().SaveToFile(plat::ToUtf8(path));
  main_.Label1->setText(ToQString(path));
  plat::TBitmap picture;
  picture.LoadFromFile(plat::ToUtf8(path));
  const plat::TBitmap& drawing = main_.DrawingsTab->Image1->Bitmap();
  main_.RichEditor1().InsertPicture(picture, drawing.Width(), drawing.Height());
  main_.RichEditor1().AddText(u"\n\r");
  main_.TabControl1->setCurrentWidget(main_.TabDocuments);
}

void TCloudPhotos::CldHelpBtnClick() { main_.ShowHelp(u"sharing_photos_and_text_in_socia.htm"); }

// ---- sign-in ----

void TCloudPhotos::EnableService(QPushButton* up, QPushButton* down) {
  up->setEnabled(true);
  down->setEnabled(true);
}

void TCloudPhotos::Connect(std::unique_ptr<plat::TOAuthSession>& session, const plat::TOAuthSettings& settings,
                           QPushButton* button, bool& connected, QPushButton* up, QPushButton* down,
                           const std::function<void()>& bindClient, const std::function<void()>& onValid,
                           const std::function<void()>& onToken) {
  // Any caption but "Connect" ("DisConnect" or "Disconnect") makes this click a disconnect.
  if (button->text() != "Connect") {
    if (!session) {
      // A session is created when none exists so ClearTokens has one to work on. bindClient keeps
      // the client on that session.
      session = std::make_unique<plat::TOAuthSession>(settings);
      bindClient();
    }
    session->ClearTokens();
    connected = false;
    button->setText("Connect");
    return;
  }
  // A sign-in still waiting ends first: the services share the callback
  // port, and its window works on a session that may go below.
  if (AuthorizeWindow) {
    // The pointer is copied because the window's destroyed handler resets AuthorizeWindow.
    // Deleting it here ends it before the session it uses may be replaced below.
    TAuthorizeWindow* waiting = AuthorizeWindow;
    waiting->CloseBtn->click();
    delete waiting;
  }
  // The caption says "Connect" until the service is reached: a missing key,
  // a refused token or a sign-in that fails or is given up leave it so.
  if (settings.Key.empty()) {
    ShowMessage(kNoAppKey);
    return;
  }
  // The old session is destroyed here. Its client is replaced by bindClient on the next line,
  // before any further use.
  session = std::make_unique<plat::TOAuthSession>(settings);
  bindClient();  // the client never outlives the session it works on
  session->LoadTokens();
  // Stored tokens are tried first, then a refresh. Only when both fail does the browser sign-in
  // start.
  bool valid = session->TestTokens();
  if (!valid) valid = session->RefreshAccess();
  if (valid) {
    connected = true;
    EnableService(up, down);
    // The caption changes even if onValid throws, since the service was reached. The next click
    // then disconnects.
    struct Finally {
      QPushButton* b;
      ~Finally() { b->setText("DisConnect"); }
    } finally{button};
    if (onValid) onValid();
    return;
  }
  // The window calls onToken when it receives an access token. It deletes itself on close.
  session->BeginAuthorization();
  auto* window = new TAuthorizeWindow(*session, tabs_);
  AuthorizeWindow = window;
  window->setAttribute(Qt::WA_DeleteOnClose);
  // AuthorizeWindow is cleared only if it still points at this window, so a newer window is not
  // forgotten.
  connect(window, &QObject::destroyed, this, [this, window] {
    if (AuthorizeWindow == window) AuthorizeWindow = nullptr;
  });
  window->OnReceivedAccessToken = onToken;
  window->show();
}

// ---- photo albums ----

void TCloudPhotos::GConnectBtnClick() {
  // No onValid is given: with valid stored tokens the albums are not listed. They are listed only
  // after a fresh sign-in.
  const TCloudPhotoSettings s = CurrentSettings();
  Connect(albumsSession_, s.Albums, GConnectBtn, GCONNECTED_FLG, GUploadBtn, GDownloadBtn,
          [this] { albums_ = std::make_unique<plat::TJsonPhotoAlbumClient>(*albumsSession_); }, {},
          [this] { GooglePhotosReceivedAccessToken(); });
}

void TCloudPhotos::GooglePhotosReceivedAccessToken() {
  // Saving the tokens lets the next Connect succeed through LoadTokens without a browser sign-in.
  albumsSession_->SaveTokens();
  GCONNECTED_FLG = true;
  EnableService(GUploadBtn, GDownloadBtn);
  GConnectBtn->setText("Disconnect");
  ListPhotoAlbums();
}

void TCloudPhotos::ListPhotoAlbums() {
  // Both are cleared first, so a GetAlbums that throws leaves an empty list rather than rows
  // pointing into a different vector.
  Albums.clear();
  ListVewAlbs->clear();
  Albums = albums_->GetAlbums();
  for (size_t i = 0; i < Albums.size(); ++i) AddItem(ListVewAlbs, {Utf8(Albums[i].Title), Utf8(Albums[i].ImageURL)}, i);
}

void TCloudPhotos::ListVewAlbsClick() {
  if (Selected(ListVewAlbs) >= 0) ListAlbumPhotos();
}

void TCloudPhotos::ListAlbumPhotos() {
  const int64_t i = Selected(ListVewAlbs);
  // The index is checked again because the selection can outlive a refill of Albums.
  if (i < 0 || static_cast<size_t>(i) >= Albums.size()) return;
  AlbumPhotos.clear();
  AlbumPhotos = albums_->GetPhotos(Albums[static_cast<size_t>(i)]);
  FillAlbumPhotoList();
}

void TCloudPhotos::FillAlbumPhotoList() {
  ListVewPhots->clear();
  for (size_t i = 0; i < AlbumPhotos.size(); ++i)
    AddItem(ListVewPhots, {Utf8(AlbumPhotos[i].FileName), Utf8(AlbumPhotos[i].Summary)}, i);
}

// Shows the chosen photo on the received side: picture in Image14 (stretched), summary in Edit14,
// file name in the mail panel's Label24.
void TCloudPhotos::ListVewPhotsClick() {
  const int64_t i = Selected(ListVewPhots);
  if (i < 0 || static_cast<size_t>(i) >= AlbumPhotos.size()) return;
  const plat::TAlbumPhoto& photo = AlbumPhotos[static_cast<size_t>(i)];
  LoadCloudImage(photo.ImageURL);
  main_.LanStage->Edit14->setText(Utf8(photo.Summary));
  main_.MailPanel->Label24->setText(Utf8(photo.FileName));
  main_.LanStage->Image14->SetBitmap(CloudImage);
  main_.LanStage->Image14->SetWrapMode(plat::TImageWrapMode::Stretch);
  main_.LanStage->Image14->show();
}

// Exact, case-sensitive title match. -1 when no album has the title.
int TCloudPhotos::FindAlbumByTitle(const std::string& title) const {
  // Every album held, the ones made by earlier uploads included.
  for (size_t i = 0; i < Albums.size(); ++i)
    if (Albums[i].Title == title) return static_cast<int>(i);
  return -1;
}

// Plain concatenation, so DWNLDPICTPATH must end with a separator. E.g. prefix "Sndtoflickr" and
// number 42 give DWNLDPICTPATH + "Sndtoflickr42.jpg".
fs::path TCloudPhotos::PictureToSend(const char* prefix) const {
  const fs::path file =
      plat::ToUtf8(main_.DWNLDPICTPATH) + prefix + std::to_string(RandomUpTo999()) + ".jpg";
  main_.LanStage->Image13->Bitmap().SaveToFile(file);
  return file;
}

void TCloudPhotos::GUploadBtnClick() {
  // An album must be selected, though the photo always goes to kUploadAlbum.
  if (ListVewAlbs->topLevelItemCount() == 0 || Selected(ListVewAlbs) < 0 || !albums_) return;
  const fs::path file = PictureToSend("SndtoGooglePls");
  int album = FindAlbumByTitle(kUploadAlbum);
  if (album < 0) {
    // The new album is added to Albums, not to the list view. FindAlbumByTitle still finds it on
    // later uploads.
    Albums.push_back(albums_->CreateAlbum(kUploadAlbum));
    album = static_cast<int>(Albums.size()) - 1;
  }
  // Throws with the service's error when the upload is refused.
  albums_->UploadPhoto(Albums[static_cast<size_t>(album)], file, plat::ToUtf8(FromQString(main_.LanStage->Edit13C->text())));
  // Label43's text names the picture in the message.
  ShowMessage(FromQString(main_.LanStage->Label43->text()) + u" successfully uploaded to Google Plus Photos.");
}

// ---- photo sharing ----

void TCloudPhotos::flickrConnectBtnClick() {
  const TCloudPhotoSettings s = CurrentSettings();
  // Here onValid loads the sets and photo stream at once when the stored tokens still work.
  Connect(sharingSession_, s.Sharing, flickrConnectBtn, YCONNECTED_FLG, flUploadBtn, flDownloadBtn,
          [this] { sharing_ = std::make_unique<plat::TJsonPhotoSharingClient>(*sharingSession_); },
          [this] { LoadPhotoSharingLists(); }, [this] { FlickrReceivedAccessToken(); });
}

void TCloudPhotos::FlickrReceivedAccessToken() {
  sharingSession_->SaveTokens();
  // The client is rebuilt on the session that now holds the new tokens before the account info is
  // fetched.
  sharing_ = std::make_unique<plat::TJsonPhotoSharingClient>(*sharingSession_);
  sharing_->GetAccountInfo();
  YCONNECTED_FLG = true;
  EnableService(flUploadBtn, flDownloadBtn);
  flickrConnectBtn->setText("Disconnect");
  LoadPhotoSharingLists();
}

void TCloudPhotos::LoadPhotoSharingLists() {
  ListPhotoSets();
  LoadPhotoStream();
}

void TCloudPhotos::ListPhotoSets() {
  ListVewSets->clear();
  // Sets is replaced before rows are added, so the row indices match it.
  Sets = sharing_->GetSets();
  for (size_t i = 0; i < Sets.size(); ++i) AddItem(ListVewSets, {Utf8(Sets[i].Title), Utf8(Sets[i].Description)}, i);
}

void TCloudPhotos::LoadPhotoStream() { sharing_->GetPhotoStream(); }

void TCloudPhotos::ListVewSetsClick() {
  // Cleared before the index check, so losing the selection empties the photo list.
  ListVewPhots2->clear();
  SetPhotos.clear();
  const int64_t i = Selected(ListVewSets);
  if (i < 0 || static_cast<size_t>(i) >= Sets.size()) return;
  // Each listed photo costs three more service calls: location, info and tags. Info fields the
  // service leaves empty are filled from the listing.
  for (const plat::TSharedPhoto& listed : sharing_->GetPhotos(Sets[static_cast<size_t>(i)])) {
    const plat::TGeoLocation where = sharing_->GetGeoLocation(listed);
    plat::TSharedPhoto photo = sharing_->GetInfo(listed);
    if (photo.Title.empty()) photo.Title = listed.Title;
    if (photo.Description.empty()) photo.Description = listed.Description;
    QStringList tags;
    for (const std::string& t : sharing_->GetTags(listed)) tags << Utf8(t);
    SetPhotos.push_back(photo);
    AddItem(ListVewPhots2,
            {Utf8(photo.Title), Utf8(photo.Description), Number(where.Latitude) + " " + Number(where.Longitude),
             tags.join(';')},
            SetPhotos.size() - 1);
  }
}

void TCloudPhotos::ListVewPhots2Click() {
  // Reset first, so a photo with no sizes shows an empty picture rather than the previous one.
  CloudImage = plat::TBitmap();
  const int64_t i = Selected(ListVewPhots2);
  if (i < 0 || static_cast<size_t>(i) >= SetPhotos.size()) return;
  const plat::TSharedPhoto& photo = SetPhotos[static_cast<size_t>(i)];
  const std::vector<plat::TPhotoSize> sizes = sharing_->GetSizes(photo);
  // The last entry of the sizes list is fetched.
  if (!sizes.empty()) LoadCloudImage(sizes.back().URL);
  main_.LanStage->Image14->SetBitmap(CloudImage);
  main_.LanStage->Label44->setText(Utf8(photo.Title));
  main_.LanStage->Edit14->setText(Utf8(photo.Description));
}

void TCloudPhotos::flUploadBtnClick() {
  const int64_t i = Selected(ListVewSets);
  // Without a set there is nothing to upload into.
  if (i < 0 || static_cast<size_t>(i) >= Sets.size() || !sharing_) return;
  const fs::path file = PictureToSend("Sndtoflickr");
  const std::string title = plat::ToUtf8(FromQString(main_.LanStage->Label43->text()));
  const std::optional<plat::TSharedPhoto> photo = sharing_->AddAndUploadPhoto(
      Sets[static_cast<size_t>(i)], file, title, plat::ToUtf8(FromQString(main_.LanStage->Edit13C->text())));
  // No photo back means the service did not take the upload, so nothing is added to the list.
  if (!photo) {
    ShowMessage(FromQString(main_.LanStage->Label43->text()) + u" was not uploaded to flickr.");
    return;
  }
  ShowMessage(FromQString(main_.LanStage->Label43->text()) + u" successfully uploaded to flickr.");
  SetPhotos.push_back(*photo);
  // The new row gets only title and description. Location and tags stay empty until the set is
  // listed again.
  AddItem(ListVewPhots2, {Utf8(photo->Title), Utf8(photo->Description)}, SetPhotos.size() - 1);
}

// ---- social network ----

void TCloudPhotos::FBConnectBtnClick() {
  const TCloudPhotoSettings s = CurrentSettings();
  Connect(socialSession_, s.Social, FBConnectBtn, FCONNECTED_FLG, FBUploadBtn, FBDownloadBtn,
          [this] { social_ = std::make_unique<plat::TJsonSocialClient>(*socialSession_); },
          [this] { SocialConnected(); }, [this] { FaceBookReceivedAccessToken(); });
}

// The client is rebuilt on the session that now holds the tokens, then the pages are filled as for
// valid stored tokens.
void TCloudPhotos::FaceBookReceivedAccessToken() {
  socialSession_->SaveTokens();
  social_ = std::make_unique<plat::TJsonSocialClient>(*socialSession_);
  FCONNECTED_FLG = true;
  SocialConnected();
}

void TCloudPhotos::SocialConnected() {
  // The feed button is enabled only here, not by EnableService.
  for (QPushButton* b : {FBUploadBtn, FBDownloadBtn, FBFeedBtn}) b->setEnabled(true);
  FBConnectBtn->setText("Disconnect");
  social_->GetUserInfo();
  try {
    ListSocialAlbums();
    if (CloudListView3->topLevelItemCount() > 0) CloudListView3->setCurrentItem(CloudListView3->topLevelItem(0));
    LoadSocialFeed();
  } catch (const std::exception&) {
    // The lists stay as far as they came.
  }
}

void TCloudPhotos::ListSocialAlbums() {
  // While the album list is refilled, its selection changes must not load pictures. Reset clears
  // the flag on return or throw.
  FBSKIP_FLG = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FBSKIP_FLG};
  SocialAlbums = social_->GetAlbums();
  CloudListView3->clear();
  for (size_t i = 0; i < SocialAlbums.size(); ++i)
    AddItem(CloudListView3, {Utf8(SocialAlbums[i].Title), ShortDate(SocialAlbums[i].Updated)}, i);
}

void TCloudPhotos::CloudListView3Click() {
  if (!FBSKIP_FLG) ListSocialAlbumPictures();
}

void TCloudPhotos::ListSocialAlbumPictures() {
  const int64_t i = Selected(CloudListView3);
  if (i < 0 || static_cast<size_t>(i) >= SocialAlbums.size()) return;
  // Also keeps CloudListView4Click idle while the picture list is cleared and refilled.
  FBSKIP_FLG = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FBSKIP_FLG};
  const plat::TSocialAlbum& album = SocialAlbums[static_cast<size_t>(i)];
  // The cover is fetched into CloudImage but not shown here.
  if (!album.CoverURL.empty()) LoadCloudImage(album.CoverURL);
  CloudListView4->clear();
  SocialPictures = social_->GetPictures(album);
  for (size_t k = 0; k < SocialPictures.size(); ++k) {
    const plat::TSocialPicture& p = SocialPictures[k];
    AddItem(CloudListView4, {p.Caption.empty() ? QString("No Description") : Utf8(p.Caption), ShortDate(p.Created)}, k);
  }
}

void TCloudPhotos::CloudListView4Click() {
  const int64_t i = Selected(CloudListView4);
  // Selections made while FBSKIP_FLG is set are ignored.
  if (FBSKIP_FLG || i < 0 || static_cast<size_t>(i) >= SocialPictures.size()) return;
  const plat::TSocialPicture& p = SocialPictures[static_cast<size_t>(i)];
  LoadCloudImage(social_->GetImageURL(p.Id));
  main_.LanStage->Image14->SetBitmap(CloudImage);
  main_.LanStage->Edit14->setText(Utf8(p.Caption));
  main_.MailPanel->Label24->setText(Utf8(p.Id));
}

void TCloudPhotos::FBFeedBtnClick() {
  // Toggles between the album list and the feed. The feed is reloaded each time it is shown.
  if (!CloudListView3->isHidden()) {
    LoadSocialFeed();
    CloudListView1->show();
    CloudListView3->hide();
    FBFeedBtn->setText("Albums");
  } else {
    CloudListView3->show();
    CloudListView1->hide();
    FBFeedBtn->setText("Load Feed");
  }
}

void TCloudPhotos::LoadSocialFeed() {
  // An offset of 0 starts over. Otherwise the new entries are appended and only rows from the
  // offset on are added. E.g. offset 10 with 20 entries held adds rows 10 to 19. std::max guards a
  // negative offset.
  if (FEEDOFFSET == 0) {
    CloudListView1->clear();
    Feed.clear();
  }
  for (plat::TFeedEntry& e : social_->GetFeed(FEEDOFFSET, 10)) Feed.push_back(std::move(e));
  for (size_t i = static_cast<size_t>(std::max<int64_t>(FEEDOFFSET, 0)); i < Feed.size(); ++i) {
    const plat::TFeedEntry& e = Feed[i];
    const QDateTime t = ServiceTime(e.Created);
    AddItem(CloudListView1,
            {QString::number(e.Likes), Utf8(e.Author), Utf8(e.Message.empty() ? e.Story : e.Message),
             t.isValid() ? t.toString("dd/MM/yyyy hh:mm") : QString()},
            i);
  }
}

void TCloudPhotos::FBUploadBtnClick() {
  // The text in Edit13C goes with the picture. An empty id from PostImage means the post failed.
  const int64_t i = Selected(CloudListView3);
  // Without an album there is nothing to post into.
  if (i < 0 || static_cast<size_t>(i) >= SocialAlbums.size() || !social_) return;
  const fs::path file = PictureToSend("Sndtofacebook");
  const std::string id = social_->PostImage(plat::ToUtf8(FromQString(main_.LanStage->Edit13C->text())), file,
                                            SocialAlbums[static_cast<size_t>(i)]);
  if (id.empty()) {
    ShowMessage(FromQString(main_.LanStage->Label43->text()) + u" was not uploaded to facebook.");
    return;
  }
  ShowMessage(FromQString(main_.LanStage->Label43->text()) + u" successfully uploaded to facebook.");
}

// ---- pictures ----

void TCloudPhotos::LoadCloudImage(const std::string& url) {
  // CloudImage is replaced only after the capped fetch and the load both complete.
  plat::TBitmap picture;
  picture.LoadFromBytes(plat::FetchCloudImage(url, maxPictureBytes_));
  CloudImage = std::move(picture);
}

void TCloudPhotos::DownloadBtnClick() {
  plat::TFileDialogRequest request;
  request.Title = u"Save Photo from Social Network";
  request.Filter = main_.DrawingsTab->WKFILTER;
  request.FilterIndex = 3;
  // Proposes the last download folder plus the received picture's text as the file name.
  request.FileName = main_.WKDWNLD_PATH + FromQString(main_.LanStage->Edit14->text()) + u".jpg";
  const auto chosen = plat::TApplication::Instance()->Dialogs().SaveFile(request);
  // Cancelled: nothing is saved.
  if (!chosen) return;
  UString name = plat::Trim(plat::FromUtf8(chosen->string()));
  // Splits only at the last '/'. E.g. "/tmp/pic" has no dot in "pic", so it becomes
  // "/tmp/pic.jpg", and WKDWNLD_PATH becomes "/tmp/" for the next save.
  const size_t slash = name.rfind(u'/');
  const UString base = slash == UString::npos ? name : name.substr(slash + 1);
  if (base.find(u'.') == UString::npos) name += u".jpg";
  if (slash != UString::npos) main_.WKDWNLD_PATH = name.substr(0, slash + 1);
  main_.LanStage->Image14->Bitmap().SaveToFile(plat::ToUtf8(name));
  main_.MailPanel->Label24->setText(ToQString(name));
}

void TCloudPhotos::TabControl3Resize(int width) {
  // The lists fill the page through its layout; their wide columns follow it.
  const int list = width - 15, wide = std::max(list - 130, 20);
  ListVewAlbs->setColumnWidth(1, wide);
  ListVewSets->setColumnWidth(1, wide);
  CloudListView3->setColumnWidth(0, wide);
  ListVewPhots->setColumnWidth(1, wide);
  ListVewPhots2->setColumnWidth(1, wide);
  CloudListView4->setColumnWidth(0, wide);
}

bool TCloudPhotos::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabs_ && event->type() == QEvent::Resize) TabControl3Resize(tabs_->width());
  // The base result is returned, so the resize is not consumed and the tabs still handle it.
  return QObject::eventFilter(watched, event);
}

}  // namespace app
