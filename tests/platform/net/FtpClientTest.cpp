/*
 * Checks the FTP client in two layers. The first layer is pure parsing of listing lines and of
 * remote names turned into local file names. The second is whole sessions against a TFtpServer
 * that serves the fixture's temporary root folder, with the results checked directly on disk. Each
 * session test starts its own server, points a TFtpClient at server.Host() and connects. A login
 * goes out only over TLS or with AllowPlainText set, so the plain-text tests set that flag.
 * Refused calls must throw EFtpError and leave the files on both sides as they were.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/net/FtpClient.h"
#include "platform/net/TestServer.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& name) { return nettest::TempDir("dvx-ftp", name); }
using nettest::ReadFile;
using nettest::RunCommand;
using nettest::WriteFile;

using nettest::TFtpServer;

// Folder is judged by the name, not by the leading d: a name without a dot is a folder (notes is a
// plain file, v1.2 a directory). The name is the last blank-separated word, so my file.txt reads
// as file.txt. The extension is upper-cased with its dot, and a one-word or empty line still
// yields an entry.
TEST(FtpClient, ListLinesAsTheWindowReadsThem) {
  struct Case {
    const char* line;
    const char* name;
    const char* ext;
    bool folder;
  } cases[] = {
      {"drwxr-xr-x   2 owner    group        4096 Jan 01 10:00 photos", "photos", "", true},
      {"-rw-r--r--   1 owner    group        1234 Jan 01 10:00 a.jpg", "a.jpg", ".JPG", false},
      {"-rw-r--r--   1 owner    group          10 Jan 01 10:00 notes", "notes", "", true},
      {"-rw-r--r--   1 owner    group          10 Jan 01 10:00 my file.txt", "file.txt", ".TXT", false},
      {"drwxr-xr-x   2 owner    group        4096 Jan 01 10:00 v1.2", "v1.2", ".2", false},
      {"single", "single", "", true},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    const TFtpListEntry e = ParseFtpListLine(c.line);
    EXPECT_EQ(e.Name, c.name) << c.line;
    EXPECT_EQ(e.Extension, c.ext) << c.line;
    EXPECT_EQ(e.Folder, c.folder) << c.line;
  }
  const std::string line = "-rw-r--r--   1 owner    group        1234 Jan 01 10:00 a.jpg";
  // Permissions and Date are fixed columns, characters 0-39 and 40-59 of the line.
  EXPECT_EQ(ParseFtpListLine(line).Permissions, line.substr(0, 40));
  EXPECT_EQ(ParseFtpListLine(line).Date, line.substr(40, 20));
  // CR LF and LF both end a line, and empty lines are dropped.
  EXPECT_EQ(SplitFtpListing("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FtpClient, LocalNamesKeepOnlyTheBaseName) {
  struct Case {
    const char* remote;
    const char* local;
  } cases[] = {
      {"a.jpg", "a.jpg"}, {"../x", "x"},   {"..\\..\\x.txt", "x.txt"}, {"/etc/passwd", "passwd"},
      {".", ""},          {"..", ""},      {"a/..", ""},               {"dir/", ""},
      {"", ""},           {"a\nb", ""},    {"..x", "..x"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeLocalFileName(c.remote), c.local) << c.remote;
}

// Four entries in root (a folder, a 70000-byte file, a file without extension and a name with a
// blank), which the list counts below rely on.
class FtpSession : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TempDir("root");
    local = TempDir("local");
    fs::create_directory(root / "photos");
    WriteFile(root / "a.jpg", std::string(70000, 'j'));
    WriteFile(root / "notes", "no extension");
    WriteFile(root / "my file.txt", "blanks");
  }
  fs::path root, local;
};

TEST_F(FtpSession, ListTransferAndFolders) {
  TFtpServer server(root);
  ASSERT_GT(server.Port(), 0);
  TFtpClient ftp;
  ftp.Host = server.Host();
  ftp.Username = "tester";
  ftp.Password = "s3cret";
  ftp.AllowPlainText = true;  // this server speaks no TLS
  ftp.Connect();
  ASSERT_TRUE(ftp.Connected());
  EXPECT_EQ(ftp.RetrieveCurrentDir(), "/");

  std::map<std::string, TFtpListEntry> byName;
  for (const std::string& line : ftp.List()) {
    TFtpListEntry e = ParseFtpListLine(line);
    byName[e.Name] = e;
  }
  ASSERT_EQ(byName.size(), 4u);
  EXPECT_TRUE(byName.at("photos").Folder);
  EXPECT_EQ(byName.at("a.jpg").Extension, ".JPG");
  EXPECT_TRUE(byName.at("notes").Folder);
  EXPECT_TRUE(byName.count("file.txt"));

  // Download; a second download does not touch the local file.
  ftp.Get("a.jpg", (local / "a.jpg").string());
  // Both files are hashed with sha256sum, so equal output means a byte-for-byte download.
  EXPECT_EQ(RunCommand("sha256sum < '" + (local / "a.jpg").string() + "'"),
            RunCommand("sha256sum < '" + (root / "a.jpg").string() + "'"));
  WriteFile(local / "a.jpg", "mine");
  // Get refuses an existing target, so the content written just before must survive.
  EXPECT_THROW(ftp.Get("a.jpg", (local / "a.jpg").string()), EFtpError);
  EXPECT_EQ(ReadFile(local / "a.jpg"), "mine");
  // A failed download leaves nothing behind.
  EXPECT_THROW(ftp.Get("missing.jpg", (local / "missing.jpg").string()), EFtpError);
  EXPECT_FALSE(fs::exists(local / "missing.jpg"));
  // Names that would leave the folder or end the command are refused.
  EXPECT_THROW(ftp.Get("../x", (local / "x").string()), EFtpError);
  // The CR LF would add a second command; the call must throw and notes must stay on the server.
  EXPECT_THROW(ftp.Delete("a\r\nDELE notes"), EFtpError);
  EXPECT_TRUE(fs::exists(root / "notes"));

  // Upload into a new folder, seen through curl as well.
  std::string payload;
  for (int i = 0; i < 50000; ++i) payload += static_cast<char>(i * 7);
  WriteFile(local / "up.bin", payload);
  ftp.MakeDir("new folder");
  ASSERT_TRUE(fs::is_directory(root / "new folder"));
  ftp.ChangeDir("new folder");
  EXPECT_EQ(ftp.RetrieveCurrentDir(), "/new folder");
  ftp.Put((local / "up.bin").string(), "up.bin");
  EXPECT_EQ(ReadFile(root / "new folder" / "up.bin"), payload);
  EXPECT_EQ(ftp.List().size(), 1u);
  // curl, a separate client, must list only the upload; the blank in the folder name is written as
  // %20 in the URL.
  const std::string curlList =
      RunCommand("curl -s --user tester:s3cret 'ftp://" + server.Host() + "/new%20folder/' --list-only");
  EXPECT_EQ(curlList, "up.bin\n");
  // A failed ChangeDir leaves the current folder unchanged.
  EXPECT_THROW(ftp.ChangeDir("nowhere"), EFtpError);
  EXPECT_EQ(ftp.RetrieveCurrentDir(), "/new folder");

  ftp.Delete("up.bin");
  EXPECT_FALSE(fs::exists(root / "new folder" / "up.bin"));
  ftp.ChangeDirUp();
  EXPECT_EQ(ftp.RetrieveCurrentDir(), "/");
  ftp.RemoveDir("new folder");
  EXPECT_FALSE(fs::exists(root / "new folder"));
  ftp.Disconnect();
  EXPECT_FALSE(ftp.Connected());
}

// The server's refusal must reach the caller as an EFtpError naming the user name or password, and
// the client stays disconnected. The same client is then reused with a port that has no listener
// and with a host that carries a user part.
TEST_F(FtpSession, AWrongPasswordIsReported) {
  TFtpServer server(root);
  ASSERT_GT(server.Port(), 0);
  TFtpClient ftp;
  ftp.Host = server.Host();
  ftp.Username = "tester";
  ftp.Password = "wrong";
  ftp.AllowPlainText = true;
  try {
    ftp.Connect();
    FAIL() << "logged in with a wrong password";
  } catch (const EFtpError& e) {
    EXPECT_NE(std::string(e.what()).find("user name or password"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(ftp.Connected());
  ftp.Host = "127.0.0.1:1";  // nothing listens there
  ftp.Password = "s3cret";
  EXPECT_THROW(ftp.Connect(), EFtpError);
  ftp.Host = "user@127.0.0.1";
  EXPECT_THROW(ftp.Connect(), EFtpError);
}

// A server that offers no TLS never sees the user name or the password,
// unless plain text was allowed for it.
TEST_F(FtpSession, NoLoginInClearTextUnlessAllowed) {
  // The arguments are the served root, an empty TLS folder and a command log, so this server
  // offers no TLS.
  const fs::path log = TempDir("log") / "commands.log";
  TFtpServer server(root, {}, log);
  ASSERT_GT(server.Port(), 0);
  TFtpClient ftp;
  ftp.Host = server.Host();
  ftp.Username = "victim";
  ftp.Password = "S3cret-Pass";
  try {
    ftp.Connect();
    FAIL() << "logged in without TLS";
  } catch (const EFtpError& e) {
    EXPECT_NE(std::string(e.what()).find("clear text"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(ftp.Connected());
  const std::string refused = ReadFile(log);
  // The client asked for AUTH and, refused, stopped before USER, so neither credential reached the
  // log.
  EXPECT_NE(refused.find("AUTH"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("USER"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("S3cret-Pass"), std::string::npos) << refused;

  ftp.Username = "tester";
  ftp.Password = "s3cret";
  ftp.AllowPlainText = true;
  // The same client, now with plain text allowed, logs in, and the log shows USER.
  ftp.Connect();
  EXPECT_EQ(ftp.List().size(), 4u);
  EXPECT_NE(ReadFile(log).find("USER tester"), std::string::npos);
}

TEST_F(FtpSession, TlsIsUsedAndVerifiedWhenTheServerOffersIt) {
  const fs::path tls = TempDir("tls");
  TFtpServer server(root, tls);
  ASSERT_GT(server.Port(), 0);
  TFtpClient ftp;
  ftp.Host = server.Host();
  ftp.Username = "tester";
  ftp.Password = "s3cret";
  // The server's own certificate is not trusted by the system.
  EXPECT_THROW(ftp.Connect(), EFtpError);
  // Trusting the server's own certificate through CAFile makes the same Connect succeed.
  ftp.CAFile = (tls / "cert.pem").string();
  ftp.Connect();  // the server refuses a login in plain text
  EXPECT_EQ(ftp.List().size(), 4u);
  ftp.Get("my file.txt", (local / "my file.txt").string());
  EXPECT_EQ(ReadFile(local / "my file.txt"), "blanks");
}

}  // namespace
}  // namespace plat
