/*
 * Drives the cloud photo panel of the main window against a local storage test server. Each test
 * writes the server's state as JSON, points three sections of Settings.ini at the server, starts
 * the program in a fresh folder, and calls the connect, list, select, upload and download handlers
 * directly or presses buttons as a user would. SetUp swaps the desktop opener for one that records
 * URLs; where a browser sign-in is needed, a thread fetches the recorded URL with curl while the
 * authorize window polls. Results are read from widgets, from the scripted dialogs, and from the
 * server's request log through Calls.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <regex>
#include <thread>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/CloudPhotos.h"
#include "app/CloudStorage.h"
#include "app/DocumentEditor.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/MailPanelView.h"
#include "platform/net/TestServer.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/ui/ImageView.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/REElement.h"
#include "richedit/RichEditorWidget.h"

namespace {

using namespace apptest;
using Kind = plat::TScriptedDialogService::TShown::Kind;
using nettest::ReadFile;
using nettest::WriteFile;

// The token the server accepts; StoreToken saves the same value, so stored tokens pass.
constexpr char kToken[] = "valid-token";

// A solid PNG of the given size; widths tell the pictures apart later (small is 3 wide, large 12).
void Picture(const fs::path& p, int w, int h, Qt::GlobalColor color = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdString(p.string()), "PNG"));
}

// Sets both the current item and the selection, as a click does.
void Select(QTreeWidget* list, int row) {
  list->setCurrentItem(list->topLevelItem(row));
  list->topLevelItem(row)->setSelected(true);
}

// The calls of the server's log named `call` ("albums/upload", ...).
size_t Calls(const fs::path& log, const std::string& call) {
  const std::string text = ReadFile(log);
  size_t n = 0;
  // Counts the quoted call path, "/albums/upload" with its quotes, so a path that merely contains
  // it does not match. Each search starts one past the last hit: a log with two upload requests
  // gives 2.
  for (size_t at = text.find("\"/" + call + "\""); at != std::string::npos; at = text.find("\"/" + call + "\"", at + 1))
    ++n;
  return n;
}

class CloudPhotos : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshDir("photos");
    root = dir / "service";
    home = dir / "home";
    fs::create_directories(root);
    fs::create_directories(home);
    // The service folder serves these two pictures under /pictures/.
    Picture(root / "small.png", 3, 2);
    Picture(root / "large.png", 12, 8, Qt::green);
    // The opener records the URL and reports success; TearDown puts back the previous one.
    old = plat::SetDesktopOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override { plat::SetDesktopOpener(old); }

  // Starts the service with `state` (JSON) and points the three services at it.
  void Start(const std::string& state, const char* token = kToken) {
    WriteFile(dir / "state.json", state);
    // "k" and "s" match the AppKey and AppSecret written to Settings.ini below.
    server = std::make_unique<nettest::TStorageServer>(root, dir / "log.jsonl", "k", "s", token, "", dir / "state.json");
    ASSERT_GT(server->Port(), 0);
    std::string ini;
    // Each section gets its own free callback port.
    for (const char* section : {"PhotoAlbums", "PhotoSharing", "Social"})
      ini += std::string("[") + section + "]\nAddress=" + server->Base() + "\nAppKey=k\nAppSecret=s\nCallbackPort=" +
             std::to_string(nettest::FreeLoopbackPort()) + "\n";
    WriteFile(home / "Settings.ini", ini);
  }
  // Stores a valid token for a service's token file.
  void StoreToken(const plat::TOAuthSettings& settings) {
    plat::TOAuthTokens t;
    t.AccessToken = kToken;
    plat::SaveTokens(settings, t);
  }
  app::TCloudPhotoSettings Settings(app::TDravix1& main) { return main.CloudPhotos->Settings(); }

  fs::path dir, root, home;
  std::unique_ptr<nettest::TStorageServer> server;
  std::vector<std::string> opened;
  plat::TDesktopOpener old;
};

// Sign-in through the browser lists the albums; two uploads without a
// "Dravix Album" make it once; Disconnect clears the tokens; stored tokens
// connect without the browser and leave the list as it was.
TEST_F(CloudPhotos, PhotoAlbums) {
  Start(R"({"albums": [{"id": "a1", "title": "Holidays", "image": "BASE/pictures/small.png"}],
            "album_photos": {"a1": [{"id": "p1", "filename": "sea.png", "summary": "The sea",
                                     "url": "BASE/pictures/large.png"}]}})");
  // The dialogs are scripted after the start, so only messages from the handlers below are
  // recorded.
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  EXPECT_EQ(run.Main().TabControl3->tabText(0), "Google");
  EXPECT_EQ(run.Main().TabControl3->tabText(1), "flickr");
  EXPECT_FALSE(run.Main().TabControl3->isTabVisible(2));
  EXPECT_FALSE(photos.GUploadBtn->isEnabled());

  // With no stored token the connect opens the browser once, and the caption stays Connect until
  // the sign-in answer arrives.
  photos.GConnectBtnClick();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(photos.GConnectBtn->text(), "Connect");  // not yet signed in
  ASSERT_TRUE(photos.AuthorizeWindow);
  // curl follows at most one redirect while Poll waits up to 20 seconds for the answer; join
  // before checking, so the request has finished.
  std::thread browser([&] { Shell("curl -s -L --max-redirs 1 --max-time 20 '" + opened[0] + "'"); });
  photos.AuthorizeWindow->Poll(std::chrono::seconds(20));
  browser.join();
  EXPECT_EQ(photos.GConnectBtn->text(), "Disconnect");
  EXPECT_TRUE(photos.GCONNECTED_FLG);
  EXPECT_TRUE(photos.GUploadBtn->isEnabled());
  ASSERT_EQ(photos.ListVewAlbs->topLevelItemCount(), 1);
  EXPECT_EQ(photos.ListVewAlbs->topLevelItem(0)->text(0), "Holidays");

  Select(photos.ListVewAlbs, 0);
  ASSERT_EQ(photos.ListVewPhots->topLevelItemCount(), 1);
  EXPECT_EQ(photos.ListVewPhots->topLevelItem(0)->text(1), "The sea");
  Select(photos.ListVewPhots, 0);
  EXPECT_EQ(run.Main().LanStage->Image14->Bitmap().Width(), 12);
  EXPECT_EQ(run.Main().LanStage->Edit14->text(), "The sea");
  EXPECT_EQ(run.Main().MailPanel->Label24->text(), "sea.png");

  // The received picture and a description go to the sending side.
  run.Main().LanStage->Image13->SetBitmap(run.Main().LanStage->Image14->Bitmap());
  run.Main().LanStage->Edit13C->setText("my photo");
  photos.GUploadBtnClick();
  photos.GUploadBtnClick();
  // Two uploads with no album of that name: it is created on the first and reused on the second.
  EXPECT_EQ(Calls(dir / "log.jsonl", "albums/create"), 1u);
  EXPECT_EQ(Calls(dir / "log.jsonl", "albums/upload"), 2u);
  EXPECT_EQ(dialogs.Shown.back().text, u"Photo to Send successfully uploaded to Google Plus Photos.");
  EXPECT_TRUE(ReadFile(dir / "log.jsonl").find("\"description\": \"my photo\"") != std::string::npos);

  // Disconnect empties the token file's entries.
  photos.GConnectBtnClick();
  EXPECT_EQ(photos.GConnectBtn->text(), "Connect");
  EXPECT_FALSE(photos.GCONNECTED_FLG);
  EXPECT_TRUE(plat::LoadTokens(Settings(run.Main()).Albums).Empty());

  // Stored valid tokens: no browser, the list as it was.
  StoreToken(Settings(run.Main()).Albums);
  photos.ListVewAlbs->clear();
  photos.GConnectBtnClick();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(photos.GCONNECTED_FLG);
  // A connect with stored tokens does not list the albums again, so the list stays as cleared.
  EXPECT_EQ(photos.ListVewAlbs->topLevelItemCount(), 0);
  EXPECT_EQ(photos.GConnectBtn->text(), "DisConnect");
}

// With the album listed, uploads reuse it; a refused upload shows the
// service's error, never the success text.
TEST_F(CloudPhotos, PhotoAlbumUploadsReuseTheAlbumAndReportErrors) {
  // fail_upload makes the server refuse every upload.
  Start(R"({"albums": [{"id": "d1", "title": "Dravix Album"}], "fail_upload": true})");
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  StoreToken(Settings(run.Main()).Albums);
  photos.GConnectBtnClick();
  // Listed by hand, since a connect with stored tokens does not list.
  photos.ListPhotoAlbums();
  Select(photos.ListVewAlbs, 0);
  plat::TBitmap picture(5, 5);
  picture.Clear(plat::TAlphaColors::Blue);
  run.Main().LanStage->Image13->SetBitmap(picture);
  // The refusal comes out of the handler as a plat::Exception carrying the server's text.
  try {
    photos.GUploadBtnClick();
    ADD_FAILURE() << "the refused upload was taken for a success";
  } catch (const plat::Exception& e) {
    EXPECT_NE(plat::ToUtf8(e.Message()).find("storage quota exceeded"), std::string::npos);
  }
  // The album was listed, so none is created.
  EXPECT_EQ(Calls(dir / "log.jsonl", "albums/create"), 0u);
  for (const auto& shown : dialogs.Shown) EXPECT_EQ(shown.text.find(u"successfully"), plat::UString::npos);
}

// Sets, a photo's place and tags, the last size's picture, an upload that
// adds the photo returned; without a set nothing is sent.
TEST_F(CloudPhotos, PhotoSharing) {
  Start(R"({"sets": [{"id": "s1", "title": "Trip", "description": "Summer"}],
            "set_photos": {"s1": [{"id": "p1", "title": "Tower", "description": ""}]},
            "photo_meta": {"p1": {"title": "Tower", "description": "Paris", "tags": ["a", "b", "c"],
                                  "latitude": 48.8584, "longitude": 2.2945,
                                  "sizes": [{"label": "small", "url": "BASE/pictures/small.png"},
                                            {"label": "large", "url": "BASE/pictures/large.png"}]}}})");
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  StoreToken(Settings(run.Main()).Sharing);
  // A stored token: no browser, and the sets are listed at once.
  photos.flickrConnectBtnClick();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(photos.YCONNECTED_FLG);
  ASSERT_EQ(photos.ListVewSets->topLevelItemCount(), 1);
  EXPECT_EQ(photos.ListVewSets->topLevelItem(0)->text(1), "Summer");
  ASSERT_EQ(photos.Sets.size(), 1u);
  EXPECT_EQ(photos.Sets[0].Id, "s1");

  const size_t uploadsBefore = Calls(dir / "log.jsonl", "sharing/upload");
  photos.flUploadBtnClick();  // no set selected
  EXPECT_EQ(Calls(dir / "log.jsonl", "sharing/upload"), uploadsBefore);

  Select(photos.ListVewSets, 0);
  ASSERT_EQ(photos.ListVewPhots2->topLevelItemCount(), 1);
  QTreeWidgetItem* item = photos.ListVewPhots2->topLevelItem(0);
  EXPECT_EQ(item->text(0), "Tower");
  EXPECT_EQ(item->text(1), "Paris");
  // Coordinates are joined by a space, tags by semicolons.
  EXPECT_EQ(item->text(2), "48.8584 2.2945");
  EXPECT_EQ(item->text(3), "a;b;c");
  Select(photos.ListVewPhots2, 0);
  EXPECT_EQ(run.Main().LanStage->Image14->Bitmap().Width(), 12);
  EXPECT_EQ(run.Main().LanStage->Label44->text(), "Tower");
  EXPECT_EQ(run.Main().LanStage->Edit14->text(), "Paris");

  run.Main().LanStage->Image13->SetBitmap(run.Main().LanStage->Image14->Bitmap());
  run.Main().LanStage->Edit13C->setText("new one");
  // The set is selected again before the upload; the photo the server returns is added as the
  // second row.
  Select(photos.ListVewSets, 0);
  photos.flUploadBtnClick();
  EXPECT_EQ(dialogs.Shown.back().text, u"Photo to Send successfully uploaded to flickr.");
  ASSERT_EQ(photos.ListVewPhots2->topLevelItemCount(), 2);
  EXPECT_EQ(photos.ListVewPhots2->topLevelItem(1)->text(1), "new one");
}

// The hidden social page through its handlers.
TEST_F(CloudPhotos, SocialNetwork) {
  std::string feed;
  // Twelve feed items, each with as many likes as its index; the list keeps ten.
  for (int i = 0; i < 12; ++i)
    feed += std::string(i ? "," : "") + R"({"id": "f)" + std::to_string(i) + R"(", "likes": )" + std::to_string(i) +
            R"(, "author": "Ann", "message": "", "story": "story )" + std::to_string(i) +
            R"(", "created": "2024-05-06T07:08:00Z"})";
  Start(R"({"social_albums": [{"id": "b1", "title": "Family", "updated": "2024-01-02T00:00:00Z", "cover": ""}],
            "pictures": {"b1": [{"id": "large.png", "caption": "", "created": "2024-01-03T00:00:00Z"},
                                {"id": "small.png", "caption": "Dog", "created": ""}]},
            "feed": [)" + feed + "]}");
  TProgramRun run(Portable(home));
  ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  StoreToken(Settings(run.Main()).Social);
  photos.FBConnectBtnClick();
  EXPECT_TRUE(photos.FCONNECTED_FLG);
  // Enabled with respect to the page, though the page itself is disabled.
  EXPECT_TRUE(photos.FBFeedBtn->isEnabledTo(photos.TabFlickr));  // the page itself stays disabled
  ASSERT_EQ(photos.CloudListView3->topLevelItemCount(), 1);
  ASSERT_EQ(photos.CloudListView4->topLevelItemCount(), 2);
  // An empty caption shows as "No Description".
  EXPECT_EQ(photos.CloudListView4->topLevelItem(0)->text(0), "No Description");
  EXPECT_EQ(photos.CloudListView4->topLevelItem(1)->text(0), "Dog");
  ASSERT_EQ(photos.CloudListView1->topLevelItemCount(), 10);
  EXPECT_EQ(photos.CloudListView1->topLevelItem(0)->text(2), "story 0");
  // Column 0 holds the likes, so row 9 shows 9.
  EXPECT_EQ(photos.CloudListView1->topLevelItem(9)->text(0), "9");
  Select(photos.CloudListView4, 0);
  EXPECT_EQ(run.Main().LanStage->Image14->Bitmap().Width(), 12);

  // The button toggles between the feed and the albums, and hides or shows the albums list.
  photos.FBFeedBtnClick();
  EXPECT_EQ(photos.FBFeedBtn->text(), "Albums");
  EXPECT_TRUE(photos.CloudListView3->isHidden());
  photos.FBFeedBtnClick();
  EXPECT_EQ(photos.FBFeedBtn->text(), "Load Feed");
  EXPECT_FALSE(photos.CloudListView3->isHidden());
}

// Open names the picture by its file; Move copies; Add puts a.jpg into the
// document; a cancelled download saves nothing, a confirmed "x" saves x.jpg.
TEST_F(CloudPhotos, StagingAndDownloads) {
  Start("{}");
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  app::TLanStage& stage = *run.Main().LanStage;
  fs::create_directories(dir / "any folder");
  Picture(dir / "any folder" / "beach.jpg", 6, 4);
  // The queued path answers the open chooser, which asks with filter index 3.
  dialogs.Paths = {dir / "any folder" / "beach.jpg"};
  photos.CldOpenBtnClick();
  EXPECT_EQ(stage.Edit13C->text(), "beach.jpg");
  EXPECT_EQ(stage.Image13->Bitmap().Width(), 6);
  EXPECT_EQ(dialogs.FileRequests.back().FilterIndex, 3);

  plat::TBitmap received(9, 7);
  received.Clear(plat::TAlphaColors::Yellow);
  stage.Image14->SetBitmap(received);
  stage.Edit14->setText("sunset");
  // Move copies the received picture and its text to the sending side.
  photos.CldMovBtnClick();
  EXPECT_EQ(stage.Image13->Bitmap().Width(), 9);
  EXPECT_EQ(stage.Edit13C->text(), "sunset");

  plat::TBitmap drawing(33, 21);
  drawing.Clear(plat::TAlphaColors::White);
  run.Main().DrawingsTab->Image1->SetBitmap(drawing);
  // Writes a.jpg in the home folder, puts it into the document and switches to the documents tab.
  photos.CAddAlbBtnClick();
  EXPECT_TRUE(fs::exists(home / "a.jpg"));
  // The picture goes in sized like the drawings tab's picture.
  auto* editor = dynamic_cast<richedit::TRichEditorWidget*>(run.Main().RichEditor1().Widget());
  ASSERT_NE(editor, nullptr);
  const richedit::TPictureElement* inserted = nullptr;
  // The last picture element found is the one checked.
  for (int32_t i = 0; i < editor->Editor().ElementCount(); ++i)
    if (auto* p = dynamic_cast<const richedit::TPictureElement*>(editor->Editor().ElementAt(i))) inserted = p;
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->PictureWidth(), 33);
  EXPECT_EQ(inserted->PictureHeight(), 21);
  EXPECT_EQ(run.Main().TabControl1->currentWidget(), run.Main().TabDocuments);

  const fs::path saved = dir / "saves";
  fs::create_directories(saved);
  // A cancelled chooser saves nothing, so the folder stays empty.
  dialogs.Paths = {std::nullopt};
  photos.DownloadBtnClick();
  EXPECT_TRUE(fs::is_empty(saved));
  // ".jpg" is appended to "x", and WKDWNLD_PATH keeps the folder with a trailing separator.
  dialogs.Paths = {saved / "x"};
  photos.DownloadBtnClick();
  EXPECT_TRUE(fs::exists(saved / "x.jpg"));
  EXPECT_EQ(run.Main().WKDWNLD_PATH, plat::FromUtf8((saved / "").string()));
  EXPECT_EQ(dialogs.FileRequests.back().Title, u"Save Photo from Social Network");

  // The wide columns follow the tab control's width.
  photos.TabControl3Resize(500);
  EXPECT_EQ(photos.ListVewAlbs->columnWidth(1), 355);
  EXPECT_EQ(photos.CloudListView4->columnWidth(0), 355);
}

// Without a key the service says so and opens no browser.
TEST_F(CloudPhotos, WithoutAKeyTheServiceSaysSo) {
  Start("{}");
  // Settings.ini is rewritten with an empty AppKey, and only this one section.
  WriteFile(home / "Settings.ini", "[PhotoSharing]\nAddress=" + server->Base() + "\nAppKey=\n");
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  run.Main().CloudPhotos->flickrConnectBtnClick();
  ASSERT_FALSE(dialogs.Shown.empty());
  EXPECT_EQ(dialogs.Shown.back().text, u"Please provide a valid application ID for the client component");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(run.Main().CloudPhotos->YCONNECTED_FLG);
}

// Connect pressed as a user does, failing every way it can: without a key,
// with a sign-in given up in the "Authorize" window, with a sign-in answer
// the program refuses, and with a service that cannot be reached. The
// caption stays "Connect" and the service is not marked connected.
TEST_F(CloudPhotos, ConnectThatFailsKeepsConnect) {
  Start("{}");
  TProgramRun run(Portable(home));
  auto& dialogs = ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  run.Main().TabControl1->setCurrentWidget(run.Main().TabShare);
  run.Main().TabControl3->setCurrentWidget(photos.TabGoogle);
  QPushButton* connect = photos.GConnectBtn;
  // Flushes deferred deletions, so a window closed with deleteLater is gone and AuthorizeWindow
  // reads empty.
  auto deleted = [] {
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  auto expectSignedOut = [&] {
    EXPECT_EQ(connect->text(), "Connect");
    EXPECT_FALSE(photos.GCONNECTED_FLG);
  };

  // Given up: the window's Close button.
  ASSERT_TRUE(PressAsUser(connect));
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(photos.AuthorizeWindow);
  expectSignedOut();
  photos.AuthorizeWindow->CloseBtn->click();
  deleted();
  EXPECT_FALSE(photos.AuthorizeWindow);
  expectSignedOut();

  // Refused: an answer whose state is not the one sent. A press while the
  // sign-in waits starts it again, once.
  ASSERT_TRUE(PressAsUser(connect));
  ASSERT_TRUE(PressAsUser(connect));
  ASSERT_EQ(opened.size(), 3u);
  std::smatch port;
  // The callback port is taken from the URL-encoded address in the last URL, where %3A is the
  // colon; ...127.0.0.1%3A53123... gives 53123.
  ASSERT_TRUE(std::regex_search(opened.back(), port, std::regex("127\\.0\\.0\\.1%3A([0-9]+)"))) << opened.back();
  std::thread browser(
      [&] { Shell("curl -s --max-time 20 'http://127.0.0.1:" + port[1].str() + "/?code=abc&state=forged'"); });
  const size_t shown = dialogs.Shown.size();
  ASSERT_TRUE(photos.AuthorizeWindow);
  try {
    photos.AuthorizeWindow->Poll(std::chrono::seconds(20));
    ADD_FAILURE() << "the forged answer was taken";
  } catch (const plat::Exception& e) {
    EXPECT_NE(plat::ToUtf8(e.Message()).find("refused"), std::string::npos) << plat::ToUtf8(e.Message());
  }
  browser.join();
  deleted();
  EXPECT_FALSE(photos.AuthorizeWindow);
  EXPECT_EQ(dialogs.Shown.size(), shown);
  expectSignedOut();

  // Unreachable: a stored token for a service address where nothing listens.
  run.Main().CloudPhotos->Settings = [&] {
    app::TCloudPhotoSettings s = app::CloudPhotoSettings(home / "Settings.ini", home);
    s.Albums.BaseURL = "http://127.0.0.1:" + std::to_string(nettest::FreeLoopbackPort());
    return s;
  };
  StoreToken(Settings(run.Main()).Albums);
  ASSERT_TRUE(PressAsUser(connect));
  expectSignedOut();
  // Closes the sign-in window if the press opened one.
  if (photos.AuthorizeWindow) photos.AuthorizeWindow->CloseBtn->click();

  // No key: the message, no browser.
  const size_t browsed = opened.size();
  // A key left empty must stop the connect before any browser opens.
  run.Main().CloudPhotos->Settings = [&] {
    app::TCloudPhotoSettings s = app::CloudPhotoSettings(home / "Settings.ini", home);
    s.Albums.Key.clear();
    return s;
  };
  ASSERT_TRUE(PressAsUser(connect));
  ASSERT_FALSE(dialogs.Shown.empty());
  EXPECT_EQ(dialogs.Shown.back().text, u"Please provide a valid application ID for the client component");
  EXPECT_EQ(opened.size(), browsed);
  expectSignedOut();
}

// A picture too large to fetch and one declaring too many pixels are refused.
TEST_F(CloudPhotos, OversizedPicturesAreRefused) {
  Start("{}");
  // A PNG whose header declares 100000 x 100000 pixels.
  Shell(DVX_TEST_PYTHON " -c \"import struct,zlib,sys;h=struct.pack('>IIBBBBB',100000,100000,8,2,0,0,0);"
        "c=lambda t,d:struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d));"
        "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',h)+c(b'IDAT',zlib.compress(b'\\0'*64))+"
        "c(b'IEND',b''))\" '" + (root / "bomb.png").string() + "'");
  ASSERT_TRUE(fs::exists(root / "bomb.png"));
  TProgramRun run(Portable(home));
  ScriptDialogs();
  app::TCloudPhotos& photos = *run.Main().CloudPhotos;
  photos.Settings();
  // A picture too large to fetch and one declaring too many pixels both throw.
  EXPECT_ANY_THROW(photos.LoadCloudImage(server->Base() + "/pictures/huge"));
  EXPECT_ANY_THROW(photos.LoadCloudImage(server->Base() + "/pictures/bomb.png"));
  // A normal picture still loads after the refusals.
  photos.LoadCloudImage(server->Base() + "/pictures/small.png");
  EXPECT_EQ(photos.CloudImage.Width(), 3);
}

}  // namespace
