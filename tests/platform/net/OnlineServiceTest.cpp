/*
 * Tests the JSON reader, the OAuth helpers and a whole sign-in against a local storage server.
 * Each fixture test starts that server on a fresh temporary root, builds session settings that
 * point at it, and swaps the desktop opener for a recorder. The recorded authorization address is
 * then fetched by curl on a second thread while CompleteAuthorization listens on the main thread.
 * Tokens pass through a token file in the settings folder, and the server's request log is read
 * back to see which endpoints were reached.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/net/CloudStorage.h"
#include "platform/net/Json.h"
#include "platform/net/OAuth.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/net/TestServer.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each call wipes and recreates the folder, so files left by one test never reach the next test of
// the same process.
fs::path OnlineTempDir(const std::string& name) { return nettest::TempDir("dvx-online", name); }
using nettest::ReadFile;
using nettest::RunCommand;
using nettest::WriteFile;

// The same pair goes to the server, through the wrapper below, and to the client in Settings, so
// the service accepts the client.
const char* const kKey = "m7rtk2wz5fhqvbn";
const char* const kSecret = "q8gzn4tcj6pwexa";

// Wraps nettest::TStorageServer so the tests pass only root, log and optional starting tokens; the
// key pair is always kKey and kSecret.
class TStorageServer : public nettest::TStorageServer {
 public:
  TStorageServer(const fs::path& root, const fs::path& log, const std::string& token = {},
                 const std::string& refresh = {})
      : nettest::TStorageServer(root, log, kKey, kSecret, token, refresh) {}
};

// Records the addresses handed to the desktop instead of opening them.
class TRecordingOpener {
 public:
  TRecordingOpener() {
    // SetDesktopOpener's return value is put back by the destructor; the lambda captures this, so
    // the recorder must outlive any open made while it is installed, and returning true tells the
    // caller the open succeeded.
    old_ = SetDesktopOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  ~TRecordingOpener() { SetDesktopOpener(old_); }
  std::vector<std::string> opened;

 private:
  TDesktopOpener old_;
};

TEST(Json, ReadsAndWritesServiceAnswers) {
  const TJsonValue v = ParseJson(
      R"( {"entries":[{"name":"a \"b\"\u00e9\ud83d\ude00","size":12,"folder":false}],"n":-1.5e2,"ok":true,"x":null} )");
  ASSERT_EQ(v["entries"].Items().size(), 1u);
  EXPECT_EQ(v["entries"].Items()[0]["name"].AsString(), "a \"b\"\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(v["entries"].Items()[0]["size"].AsNumber(), 12);
  EXPECT_EQ(v["n"].AsNumber(), -150);
  EXPECT_TRUE(v["ok"].AsBool());
  EXPECT_TRUE(v["x"].IsNull());
  EXPECT_TRUE(v["missing"].IsNull());
  // Writing, reading and writing again must give the same text.
  EXPECT_EQ(ParseJson(v.ToText()).ToText(), v.ToText());
  // Each of these must throw: empty input, unclosed or trailing-comma containers, a raw control
  // character, a leading zero, trailing data, an unknown escape, a cut literal and a missing
  // colon.
  for (const char* bad : {"", "{", "[1,]", "{\"a\":}", "\"\x01\"", "01x", "[1] 2", "\"\\q\"", "tru", "{\"a\" 1}"})
    EXPECT_THROW(ParseJson(bad), EJsonError) << bad;
  // This text is otherwise valid, so the throw shows the reader limits nesting to fewer than 100
  // levels.
  EXPECT_THROW(ParseJson(std::string(100, '[') + std::string(100, ']')), EJsonError);
  EXPECT_EQ(JsonQuote("a\n\x01\\"), "\"a\\n\\u0001\\\\\"");
}

TEST(OAuth, PkceAndQueryPieces) {
  // RFC 7636, appendix B.
  EXPECT_EQ(CodeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string v1 = MakeCodeVerifier(), v2 = MakeCodeVerifier();
  EXPECT_EQ(v1.size(), 43u);
  EXPECT_NE(v1, v2);
  EXPECT_EQ(v1.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_NE(MakeOAuthState(), MakeOAuthState());
  // QueryValue percent-decodes (%2B gives '+', %20 a space) and matches whole names only, so
  // "codex" never answers for "code".
  EXPECT_EQ(QueryValue("code=a%20b&state=x%2By", "state"), "x+y");
  EXPECT_EQ(QueryValue("code=a%20b&state=x", "code"), "a b");
  EXPECT_FALSE(QueryValue("codex=1", "code"));
  EXPECT_EQ(UrlEncode("http://127.0.0.1:8887/"), "http%3A%2F%2F127.0.0.1%3A8887%2F");
}

class OnlineStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    root = OnlineTempDir("root");
    settingsDir = OnlineTempDir("settings");
    log = settingsDir / "server.jsonl";
    photo.resize(3000);
    // A pattern of 3000 bytes that the download must match byte for byte; for example, byte 9 is
    // 279, which wraps to 23.
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>(i * 31);
    WriteFile(root / "photo.JPG", photo);
    WriteFile(root / "notes.txt", "notes");
    WriteFile(root / "nodate.txt", "no creation date");
    fs::create_directory(root / "pics");
  }
  TOAuthSettings Settings(const TStorageServer& server) const {
    TOAuthSettings s;
    s.BaseURL = server.Base();
    s.Key = kKey;
    s.Secret = kSecret;
    // FreeLoopbackPort reports a port the system chose for a socket it then closes; the callback
    // listener binds it later.
    s.CallbackPort = nettest::FreeLoopbackPort();
    s.TokenFile = settingsDir / "dropbox.ini";
    return s;
  }
  fs::path root, settingsDir, log;
  std::string photo;
};

TEST_F(OnlineStorage, SignInThroughTheBrowserThenUseTheStorage) {
  TStorageServer server(root, log);
  ASSERT_GT(server.Port(), 0);
  TRecordingOpener opener;
  TOAuthSession session(Settings(server));
  // With no token file yet, both the token test and the refresh fail.
  session.LoadTokens();
  EXPECT_FALSE(session.TestTokens());
  EXPECT_FALSE(session.RefreshAccess());

  session.BeginAuthorization();
  ASSERT_EQ(opener.opened.size(), 1u);
  const std::string url = opener.opened[0];
  EXPECT_TRUE(url.starts_with(server.Base() + "/oauth/authorize?")) << url;
  EXPECT_NE(url.find("code_challenge_method=S256"), std::string::npos);
  // The browser: the service's page sends it on to the listener.
  std::string page;
  // curl follows one redirect, from the service's page to the callback listener, so
  // CompleteAuthorization must already be waiting; join comes before the asserts so the thread
  // never outlives page.
  std::thread browser([&] { page = RunCommand("curl -s -L --max-redirs 1 --max-time 20 '" + url + "'"); });
  const bool done = session.CompleteAuthorization(20s);
  browser.join();
  ASSERT_TRUE(done);
  EXPECT_NE(page.find("Sign-in complete"), std::string::npos) << page;
  EXPECT_TRUE(session.TestTokens());
  EXPECT_FALSE(session.Authorizing());

  // The token file is the user's alone and holds what the service gave.
  struct stat st {};
  ASSERT_EQ(::stat(session.Settings().TokenFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(LoadTokens(session.Settings()).AccessToken, session.Tokens().AccessToken);
  // The token endpoint got the verifier (the service checks it against the challenge).
  EXPECT_NE(ReadFile(log).find("\"code_verifier\""), std::string::npos);

  TJsonStorageClient storage(session);
  EXPECT_EQ(storage.GetDriveInfo().Name, "Test drive");
  std::map<std::string, TStorageItem> items;
  for (const TStorageItem& i : storage.List("")) items[i.FileName] = i;
  // Three files and the pics folder, all written in SetUp.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items.at("pics").Folder);
  EXPECT_EQ(items.at("photo.JPG").Size, 3000);
  EXPECT_EQ(items.at("photo.JPG").CreationDate, "2024-01-02T03:04:05Z");
  EXPECT_EQ(items.at("nodate.txt").CreationDate, "");
  EXPECT_FALSE(items.at("nodate.txt").ModifiedDate.empty());
  EXPECT_NE(storage.ShareLink(items.at("photo.JPG")).find("/shared/photo.JPG"), std::string::npos);

  storage.CreateFolder("", "made");
  EXPECT_TRUE(fs::is_directory(root / "made"));
  const fs::path up = OnlineTempDir("up");
  for (const char* name : {"one.png", "two.jpg", "three.jpg"}) {
    WriteFile(up / name, std::string("bytes of ") + name);
    storage.Upload("/pics", up / name);
    EXPECT_EQ(ReadFile(root / "pics" / name), std::string("bytes of ") + name);
  }
  EXPECT_EQ(storage.List("/pics").size(), 3u);

  const fs::path down = OnlineTempDir("down");
  storage.Download(items.at("photo.JPG"), down / "photo.JPG");
  EXPECT_EQ(ReadFile(down / "photo.JPG"), photo);
  // A folder cannot be downloaded: the call throws and leaves nothing at the target.
  EXPECT_THROW(storage.Download(items.at("pics"), down / "pics"), EOAuthError);
  EXPECT_FALSE(fs::exists(down / "pics"));
}

TEST_F(OnlineStorage, StoredTokensSignInWithoutTheBrowser) {
  TStorageServer server(root, log, "at-stored", "rt-stored");
  ASSERT_GT(server.Port(), 0);
  TRecordingOpener opener;
  TOAuthSettings s = Settings(server);
  // The server was started accepting these two tokens, so TestTokens passes without any browser.
  SaveTokens(s, {"at-stored", "rt-stored", 0});
  TOAuthSession session(s);
  session.LoadTokens();
  EXPECT_TRUE(session.TestTokens());
  // An access token the service no longer takes is refreshed.
  SaveTokens(s, {"at-old", "rt-stored", 0});
  session.LoadTokens();
  EXPECT_FALSE(session.TestTokens());
  EXPECT_TRUE(session.RefreshAccess());
  EXPECT_TRUE(session.TestTokens());
  EXPECT_NE(LoadTokens(s).AccessToken, "at-old");
  EXPECT_TRUE(opener.opened.empty());
  // ClearTokens also empties the stored file.
  session.ClearTokens();
  EXPECT_TRUE(LoadTokens(s).Empty());
}

TEST_F(OnlineStorage, AnAnswerWithAnotherStateIsRefused) {
  TStorageServer server(root, log);
  ASSERT_GT(server.Port(), 0);
  TRecordingOpener opener;
  TOAuthSession session(Settings(server));
  session.BeginAuthorization();
  const std::string callback = "http://127.0.0.1:" + std::to_string(session.Settings().CallbackPort);
  // The favicon request comes first and the forged state next; CompleteAuthorization must throw,
  // with no token request in the log and no token file written.
  std::thread browser([&] {
    RunCommand("curl -s --max-time 20 '" + callback + "/favicon.ico'");
    RunCommand("curl -s --max-time 20 '" + callback + "/?code=stolen&state=forged'");
  });
  EXPECT_THROW(session.CompleteAuthorization(20s), EOAuthError);
  browser.join();
  EXPECT_FALSE(session.Authorizing());
  EXPECT_TRUE(session.Tokens().Empty());
  EXPECT_FALSE(fs::exists(session.Settings().TokenFile));
  EXPECT_EQ(ReadFile(log).find("/oauth/token"), std::string::npos);

  // Without a key nothing starts.
  TOAuthSettings noKey = Settings(server);
  noKey.Key.clear();
  TOAuthSession blank(noKey);
  // An empty key throws before anything is opened, so the recorder still holds only the first
  // address.
  EXPECT_THROW(blank.BeginAuthorization(), EOAuthError);
  EXPECT_TRUE(opener.opened.size() == 1u);
}

}  // namespace
}  // namespace plat
