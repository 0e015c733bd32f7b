/*
 * Tests the photo-album, photo-sharing and web-mail clients against the local storage server,
 * which serves canned contents from a state JSON file. TSignedIn writes that state, starts the
 * server so that it accepts the token "tok", saves the same token to a token file and loads it
 * into a session. Each client call can then reach the service at once, with no sign-in step. The
 * error cases check that malformed answers, oversized answers and lists over the cap throw typed
 * errors.
 */
#include <gtest/gtest.h>

#include "platform/net/PhotoServices.h"
#include "platform/net/TestServer.h"

namespace {

using nettest::TempDir;
using nettest::WriteFile;

// A service started with `state`, and a session signed in to it.
struct TSignedIn {
  // Members are built in declaration order: the comma expression writes state.json before the
  // server starts with dir as its root, and the settings lambda reads server.Base(), so server
  // must be declared before session.
  explicit TSignedIn(const std::string& name, const std::string& state)
      : dir(TempDir("dvx-photoservices", name)),
        server((WriteFile(dir / "state.json", state), dir), dir / "log.jsonl", "k", "s", "tok", "",
               dir / "state.json"),
        session([&] {
          plat::TOAuthSettings s;
          s.BaseURL = server.Base();
          s.Key = "k";
          s.Secret = "s";
          s.TokenFile = dir / "tokens.ini";
          plat::TOAuthTokens t;
          t.AccessToken = "tok";
          // The saved token is what LoadTokens in the body finds, and the server accepts it
          // because it was started with "tok".
          plat::SaveTokens(s, t);
          return s;
        }()) {
    session.LoadTokens();
  }
  std::filesystem::path dir;
  nettest::TStorageServer server;
  plat::TOAuthSession session;
};

TEST(PhotoServices, MalformedAnswersAreClearErrors) {
  TSignedIn service("malformed", R"({"malformed": "albums/list"})");
  ASSERT_GT(service.server.Port(), 0);
  plat::TJsonPhotoAlbumClient albums(service.session);
  EXPECT_THROW(albums.GetAlbums(), plat::EJsonError);
}

// A list of 10^6 albums is refused by its size before it is read.
TEST(PhotoServices, AMillionAlbumsAreRefused) {
  TSignedIn service("many", R"({"many_albums": 1000000})");
  ASSERT_GT(service.server.Port(), 0);
  plat::TJsonPhotoAlbumClient albums(service.session);
  EXPECT_THROW(albums.GetAlbums(), plat::EHttpError);
}

// Lists longer than the cap are refused even when the answer is small enough.
TEST(PhotoServices, ListsAreCapped) {
  plat::TJsonValue answer = plat::TJsonValue::Object();
  plat::TJsonValue list = plat::TJsonValue::Array();
  // The loop runs kMaxServiceItems + 1 times, one item past the cap; a cap of 1000, for example,
  // would give 1001 albums.
  for (size_t i = 0; i <= plat::kMaxServiceItems; ++i) list.Add(plat::TJsonValue::Object());
  answer.Set("albums", std::move(list));
  EXPECT_THROW(plat::ReadPhotoAlbums(answer), plat::EJsonError);
}

// The calls of each service reach the server and their answers are read.
TEST(PhotoServices, CallsAndAnswers) {
  TSignedIn service("calls", R"({"sets": [{"id": "s1", "title": "Trip"}],
      "photo_meta": {"p1": {"tags": ["x", "y"], "latitude": 1.5, "longitude": -2.25}},
      "mails": [{"date": "2024-01-01T00:00:00Z", "from": "a@x", "to": ["b@y", "c@z"], "cc": [], "subject": "Hi",
                 "body": "text", "file": "f.txt"}]})");
  ASSERT_GT(service.server.Port(), 0);
  plat::TJsonPhotoSharingClient sharing(service.session);
  ASSERT_EQ(sharing.GetSets().size(), 1u);
  EXPECT_EQ(sharing.GetSets()[0].Id, "s1");
  // Only the id is set; the other two fields stay empty.
  const plat::TSharedPhoto p1{"p1", "", ""};
  EXPECT_EQ(sharing.GetTags(p1), (std::vector<std::string>{"x", "y"}));
  EXPECT_DOUBLE_EQ(sharing.GetGeoLocation(p1).Longitude, -2.25);
  WriteFile(service.dir / "up.png", "png bytes");
  // AddAndUploadPhoto reports this failure by returning false, not by throwing.
  EXPECT_FALSE(sharing.AddAndUploadPhoto({"", "", ""}, service.dir / "up.png", "t", "d"));
  plat::TJsonWebMailClient mail(service.session);
  const std::vector<plat::TWebMail> mails = mail.GetMails("INBOX", 10);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].To, (std::vector<std::string>{"b@y", "c@z"}));
  EXPECT_EQ(mails[0].FileName, "f.txt");
  plat::TWebMail out;
  out.To = {"b@y"};
  EXPECT_TRUE(mail.SendMessage(out, {service.dir / "up.png"}));
  // The log must hold a data field with exactly this value, which shows the attachment's content
  // reached the server in the request body.
  EXPECT_NE(nettest::ReadFile(service.dir / "log.jsonl").find("\"data\": \"cG5nIGJ5dGVz\""), std::string::npos);
}

}  // namespace
