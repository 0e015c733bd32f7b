/*
 * Tests the FTP window against a local test FTP server whose root is a fresh folder. SetUp builds
 * the server's files: a photos folder, a 40000-byte a.jpg, "notes" with no extension and "my
 * file.txt" with a blank in its name. The tests cover plain-text login allowed per host and stored
 * in the settings, listing, download, upload, folder create, enter and delete, and the remembered
 * host list. They also cover a failed login, a TLS login trusting the server's certificate, and
 * download names that would leave the download folder. Connect fills the host, user and password
 * fields, then presses Connect.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "app/FTPFm.h"
#include "platform/net/FtpClient.h"
#include "platform/net/TestServer.h"

namespace {
namespace ftp_window_test {

using namespace apptest;

// Writes the content in binary mode, replacing any file of that name.
void Write(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

// Searches top-level items only; returns null when no item has that text.
QTreeWidgetItem* Node(app::TFTPFM1& ftp, const QString& name) {
  for (int i = 0; i < ftp.TreeView1->topLevelItemCount(); ++i)
    if (ftp.TreeView1->topLevelItem(i)->text(0) == name) return ftp.TreeView1->topLevelItem(i);
  return nullptr;
}

// Sets the current item and then calls the click handler, as a user's click would.
void Select(app::TFTPFM1& ftp, const QString& name) {
  ftp.TreeView1->setCurrentItem(Node(ftp, name));
  ftp.TreeView1Click();
}

// The file is fed on stdin, so the output has no file name and equal contents give equal strings.
std::string Sha256(const fs::path& p) { return Shell("sha256sum < '" + p.string() + "'"); }

class FtpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshDir("ftp");
    root = dir / "server";
    fs::create_directories(root / "photos");
    Write(root / "a.jpg", std::string(40000, 'j'));
    Write(root / "notes", "no extension");
    Write(root / "my file.txt", "blanks");
  }
  void Connect(app::TFTPFM1& ftp, const std::string& host, const char* password = "s3cret") {
    ftp.CMBIPLIST->setEditText(QString::fromStdString(host));
    ftp.EdtUserID->setText("tester");
    ftp.EdtPasswrd->setText(password);
    ftp.ConnectBtnClick();
  }
  fs::path dir, root;
};

TEST_F(FtpWindow, ListsTransfersAndRemembersHosts) {
  nettest::TFtpServer server(root);
  ASSERT_GT(server.Port(), 0);
  TProgramRun run(Portable(dir / "home"));
  auto& dialogs = ScriptDialogs();
  app::TFTPFM1& ftp = app::ShowFtpWindow(run.Main());
  // A second call returns the same window.
  EXPECT_EQ(&ftp, &app::ShowFtpWindow(run.Main()));
  EXPECT_FALSE(ftp.UpLoadBtn->isEnabled());

  // The server offers no TLS: no login until plain text is allowed for it.
  EXPECT_FALSE(ftp.PlainTextBox->isChecked());
  Connect(ftp, server.Host());
  EXPECT_EQ(ftp.ConnectBtn->text(), "Connect");
  EXPECT_TRUE(ftp.Label1->text().contains("clear text")) << ftp.Label1->text().toStdString();
  ftp.PlainTextBox->click();
  // Allowing plain text stores the host under PlainTextHosts in Settings.ini.
  EXPECT_NE(ReadAll(run.Main().ConfigFile(u"Settings.ini")).find("PlainTextHosts=" + server.Host()),
            std::string::npos);
  ftp.CMBIPLIST->setEditText("elsewhere.example");
  EXPECT_FALSE(ftp.PlainTextBox->isChecked());  // per host
  Connect(ftp, server.Host());
  EXPECT_TRUE(ftp.PlainTextBox->isChecked());
  ASSERT_EQ(ftp.ConnectBtn->text(), "DisConnect") << ftp.Label1->text().toStdString();
  EXPECT_TRUE(ftp.UpLoadBtn->isEnabled());
  // Four entries are listed: photos, a.jpg, notes and "my file.txt".
  ASSERT_EQ(ftp.TreeView1->topLevelItemCount(), 4);
  ASSERT_TRUE(Node(ftp, "photos"));
  EXPECT_EQ(Node(ftp, "photos")->data(0, Qt::UserRole).toInt(), 1);
  EXPECT_EQ(Node(ftp, "a.jpg")->data(0, Qt::UserRole).toInt(), 0);
  EXPECT_EQ(Node(ftp, "a.jpg")->data(0, Qt::UserRole + 1).toInt(), 2);  // picture icon
  // "notes", with no extension, is listed with the same kind value, 1, as the photos folder.
  EXPECT_EQ(Node(ftp, "notes")->data(0, Qt::UserRole).toInt(), 1);
  // "my file.txt" is expected to appear as "file.txt".
  EXPECT_TRUE(Node(ftp, "file.txt"));

  // The first click after showing selects nothing; Delete then does nothing.
  Select(ftp, "a.jpg");
  EXPECT_TRUE(ftp.SELECTED_FILE.empty());
  ftp.DeleteBtnClick();
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 0u);

  // Download into the download folder, equal to the server's file.
  Select(ftp, "a.jpg");
  fs::create_directories(plat::ToUtf8(run.Main().DWNLDPICTPATH));
  ftp.DownLoadBtnClick();
  const fs::path got = plat::ToUtf8(run.Main().DWNLDPICTPATH) + "a.jpg";
  EXPECT_EQ(Sha256(got), Sha256(root / "a.jpg"));

  // Upload the file the main window shows.
  const fs::path shown = dir / "shown.txt";
  Write(shown, "the shown file");
  run.Main().Label1->setText(QString::fromStdString(shown.string()));
  ftp.UpLoadBtnClick();
  EXPECT_EQ(ReadAll(root / "shown.txt"), "the shown file");
  EXPECT_EQ(Shell("curl -s --user tester:s3cret 'ftp://" + server.Host() + "/shown.txt'"), "the shown file");

  // New folder, into it and up again, then both deletes.
  ftp.MakFldrBtnClick();
  EXPECT_TRUE(ftp.Panel1->isVisible());
  ftp.Edit1->setText("made");
  ftp.OKBtnClick();
  EXPECT_TRUE(fs::is_directory(root / "made"));
  ftp.TreeView1->setCurrentItem(Node(ftp, "made"));
  ftp.TreeView1DblClick();
  EXPECT_EQ(ftp.Client().RetrieveCurrentDir(), "/made");
  ftp.UPFldrBtnClick();
  // Two yes answers are queued, one for each delete's confirmation question.
  dialogs.Answers = {true, true};
  Select(ftp, "made");
  ftp.DeleteBtnClick();
  EXPECT_FALSE(fs::exists(root / "made"));
  Select(ftp, "shown.txt");
  ftp.DeleteBtnClick();
  EXPECT_FALSE(fs::exists(root / "shown.txt"));

  // The host is kept once, in the settings folder.
  ftp.ConnectBtnClick();
  EXPECT_EQ(ftp.ConnectBtn->text(), "Connect");
  Connect(ftp, server.Host());
  ftp.close();
  // After two connections to the same host, the host file holds it once.
  EXPECT_EQ(ReadAll(ftp.HostFile()), server.Host() + "\n");
  EXPECT_EQ(ftp.HostFile().parent_path(), run.Main().ConfigFile(u"x").parent_path());
}

TEST_F(FtpWindow, AFailedLoginIsSaidAndKeepsConnect) {
  nettest::TFtpServer server(root);
  ASSERT_GT(server.Port(), 0);
  TProgramRun run(Portable(dir / "home"));
  auto& dialogs = ScriptDialogs();
  app::TFTPFM1& ftp = app::ShowFtpWindow(run.Main());
  ftp.CMBIPLIST->setEditText("");
  ftp.ConnectBtnClick();
  // An empty host gives exactly one message and no connection attempt.
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].text, u"You must Enter a URL or IP Address.");
  ftp.CMBIPLIST->setEditText(QString::fromStdString(server.Host()));
  ftp.PlainTextBox->click();
  Connect(ftp, server.Host(), "wrong");
  EXPECT_EQ(ftp.ConnectBtn->text(), "Connect");
  EXPECT_FALSE(ftp.UpLoadBtn->isEnabled());
  EXPECT_TRUE(ftp.Label1->text().contains("user name or password")) << ftp.Label1->text().toStdString();
  // A failed login does not add the host to the known hosts.
  EXPECT_FALSE(ftp.IsKnownHost(plat::FromUtf8(server.Host())));
}

TEST_F(FtpWindow, ALoginOverTlsWithTheTrustedAuthority) {
  const fs::path tls = dir / "tls";
  fs::create_directories(tls);
  nettest::TFtpServer server(root, tls);
  ASSERT_GT(server.Port(), 0);
  TProgramRun run(Portable(dir / "home"));
  ScriptDialogs();
  app::TFTPFM1& ftp = app::ShowFtpWindow(run.Main());
  // Points the window at the certificate the TLS server was started with, so the server is
  // trusted.
  ftp.CAFile = (tls / "cert.pem").string();
  Connect(ftp, server.Host());
  EXPECT_EQ(ftp.ConnectBtn->text(), "DisConnect") << ftp.Label1->text().toStdString();
  EXPECT_EQ(ftp.TreeView1->topLevelItemCount(), 4);
}

TEST_F(FtpWindow, AListingNameCannotLeaveTheDownloadFolder) {
  TProgramRun run(Portable(dir / "home"));
  ScriptDialogs();
  app::TFTPFM1& ftp = app::ShowFtpWindow(run.Main());
  const fs::path downloads = dir / "downloads";
  fs::create_directories(downloads);
  run.Main().DWNLDPICTPATH = plat::FromUtf8(downloads.string() + "/");
  // "../x", ".." and "." must each throw, and nothing may be written outside or inside the
  // download folder.
  for (const char* name : {"../x", "..", "."}) {
    ftp.SELECTED_FILE = plat::FromUtf8(name);
    EXPECT_THROW(ftp.DownLoadBtnClick(), plat::Exception) << name;  // not connected, or refused
  }
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_TRUE(fs::is_empty(downloads));
}

}  // namespace ftp_window_test
}  // namespace
