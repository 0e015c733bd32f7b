/*
 * Tests the cloud storage page against a local storage test server that serves a temporary folder
 * holding a picture, two text files and a subfolder. The fixture records every URL the program
 * asks the desktop to open, and a curl process follows the first one to finish the sign-in. The
 * desktop opener is put back after each test. Settings writes an ini that points at the server and
 * a free loopback callback port. The first test runs connect, browse, folder creation, upload,
 * download and reconnect in order, and each step relies on the state the step before it left.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <thread>

#include "AppTestSupport.h"
#include "app/CloudStorage.h"
#include "app/LanStage.h"
#include "platform/net/TestServer.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/ui/ImageView.h"

namespace {
namespace cloud_storage_test {

using namespace apptest;
using Kind = plat::TScriptedDialogService::TShown::Kind;

void Write(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

// Matches whole names and searches recursively, so files inside pics are found too; gives nullptr
// when nothing matches and the first item when several do.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& name) {
  const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// Calls the click handler directly after setting the current item, so the page reacts as it would
// to a user's click; an unknown name selects nullptr.
void Select(app::TCloudStoragePage& page, const QString& name) {
  page.TreeView5->setCurrentItem(Find(page.TreeView5, name));
  page.TreeView5Click();
}

class CloudStoragePage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshDir("cloud");
    root = dir / "service";
    fs::create_directories(root / "pics");
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((root / "photo.JPG").string()), "JPEG"));
    Write(root / "notes.txt", "notes");
    Write(root / "nodate.txt", "no creation date");
    // Returning true reports the open as done; the kept URL is what the test's curl fetches in
    // place of a browser.
    old = plat::SetDesktopOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override { plat::SetDesktopOpener(old); }
  // With a null key the AppKey line is left out, so the key comes from whatever StorageSettings
  // falls back to; a given key is written as is.
  plat::TOAuthSettings Settings(const nettest::TStorageServer& server, const char* key = nullptr) {
    const fs::path ini = dir / "Settings.ini";
    Write(ini, "[Storage]\nAddress=" + server.Base() + "/\nCallbackPort=" +
                   std::to_string(nettest::FreeLoopbackPort()) + "\n" + (key ? std::string("AppKey=") + key + "\n" : ""));
    return app::StorageSettings(ini, dir / "dropbox.ini");
  }
  fs::path dir, root;
  std::vector<std::string> opened;
  plat::TDesktopOpener old;
};

TEST_F(CloudStoragePage, SignInBrowseUploadAndDownload) {
  nettest::TStorageServer server(root, dir / "log.jsonl", "m7rtk2wz5fhqvbn", "q8gzn4tcj6pwexa");
  ASSERT_GT(server.Port(), 0);
  TProgramRun run(Portable(dir / "home"));
  auto& dialogs = ScriptDialogs();
  const plat::TOAuthSettings settings = Settings(server);
  EXPECT_EQ(settings.Key, "m7rtk2wz5fhqvbn");
  EXPECT_EQ(settings.Secret, "q8gzn4tcj6pwexa");
  EXPECT_EQ(settings.BaseURL, server.Base());
  app::TCloudStoragePage page(run.Main(), settings);

  page.DBConnectBtnClick();
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(page.AuthorizeWindow);
  EXPECT_EQ(page.AuthorizeWindow->windowTitle(), "Authorize");
  // Poll blocks this thread for up to 20 seconds waiting for the callback, so curl must run on
  // another thread; one redirect lets it reach the callback port.
  std::thread browser([&] { Shell("curl -s -L --max-redirs 1 --max-time 20 '" + opened[0] + "'"); });
  page.AuthorizeWindow->Poll(std::chrono::seconds(20));
  browser.join();
  EXPECT_EQ(page.DBConnectBtn->text(), "DisConnect");
  EXPECT_TRUE(page.DBUploadBtn->isEnabled());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "dropbox.ini").c_str(), &st), 0);
  // The saved tokens file must be readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(Find(page.TreeView5, "photo.JPG"));

  // A picture shows in the received-photo box; a text file only its details.
  Select(page, "photo.JPG");
  EXPECT_EQ(page.FileName->text(), "photo.JPG");
  EXPECT_EQ(run.Main().LanStage->Edit14->text(), "photo.JPG");
  EXPECT_EQ(run.Main().LanStage->Image14->Bitmap().Width(), 8);
  Select(page, "notes.txt");
  EXPECT_EQ(page.FileName->text(), "notes.txt");
  EXPECT_EQ(page.Size->text(), "5");
  EXPECT_EQ(run.Main().LanStage->Edit14->text(), "photo.JPG");
  const QString created = page.Created->text();
  Select(page, "nodate.txt");
  EXPECT_FALSE(page.Created->text().isEmpty());
  EXPECT_NE(page.Created->text(), created);  // the modification date, not 2024

  // A folder made while a file is selected goes to the root.
  dialogs.Inputs = {plat::UString(u"made")};
  // The scripted input answers the folder-name prompt.
  page.DBCrtFolderBtnClick();
  EXPECT_TRUE(fs::is_directory(root / "made"));

  // Three files into the selected folder; the last is the picture to send.
  const fs::path up = dir / "up";
  fs::create_directories(up);
  Write(up / "one.txt", "1");
  Write(up / "two.txt", "2");
  QImage last(4, 4, QImage::Format_RGB32);
  last.fill(Qt::blue);
  last.save(QString::fromStdString((up / "three.png").string()), "PNG");
  Select(page, "pics");
  // The scripted paths answer the open-files dialog, in the order they are uploaded.
  dialogs.Paths = {up / "one.txt", up / "two.txt", up / "three.png"};
  page.DBUploadBtnClick();
  for (const char* name : {"one.txt", "two.txt", "three.png"}) EXPECT_TRUE(fs::exists(root / "pics" / name)) << name;
  EXPECT_EQ(run.Main().LanStage->Edit13C->text(), "three.png");
  EXPECT_EQ(run.Main().LanStage->Image13->Bitmap().Width(), 4);
  EXPECT_EQ(page.ProgressLabel->text(), "Uploading File - three.png");

  // A folder is not downloaded; a file equals the service's bytes.
  Select(page, "pics");
  // Counting before the click means only a save dialog opened by this download would change the
  // count.
  const size_t shownBefore = dialogs.Count(Kind::SaveFile);
  page.DBDownloadBtnClick();
  EXPECT_EQ(dialogs.Count(Kind::SaveFile), shownBefore);
  Select(page, "photo.JPG");
  dialogs.Paths = {dir / "got.jpg"};
  page.DBDownloadBtnClick();
  EXPECT_EQ(ReadAll(dir / "got.jpg"), ReadAll(root / "photo.JPG"));
  EXPECT_EQ(dialogs.Shown.back().text, u"File photo.JPG downloaded");
  EXPECT_EQ(dialogs.FileRequests.back().FilterIndex, 2);

  // Disconnect keeps the tokens: the next connect needs no browser.
  page.DBConnectBtnClick();
  EXPECT_EQ(page.DBConnectBtn->text(), "Connect");
  // A new page with the same settings finds the tokens kept in dropbox.ini, so it connects without
  // opening a URL, leaving opened at one entry.
  app::TCloudStoragePage again(run.Main(), settings);
  again.DBConnectBtnClick();
  EXPECT_EQ(again.DBConnectBtn->text(), "DisConnect");
  EXPECT_FALSE(again.DBUploadBtn->isEnabled());
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(CloudStoragePage, WithoutAKeyTheMessageShows) {
  nettest::TStorageServer server(root, dir / "log.jsonl", "k", "s");
  TProgramRun run(Portable(dir / "home"));
  auto& dialogs = ScriptDialogs();
  // An empty AppKey line is written, and connecting must stop at the message before any URL is
  // opened.
  app::TCloudStoragePage page(run.Main(), Settings(server, ""));
  page.DBConnectBtnClick();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].text, u"Please provide a valid application ID for the Storage component");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(page.DBConnectBtn->text(), "Connect");
}

}  // namespace cloud_storage_test
}  // namespace
