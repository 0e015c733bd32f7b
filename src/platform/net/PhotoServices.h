#pragma once
// The photo, social and web mail services the "LAN / Cloud / EMail" tab
// reaches: each an interface with the calls the program makes, and a client
// speaking them as JSON over HTTPS (plain http to this machine only), signed
// in through TOAuthSession (OAuth.h holds the sign-in and token calls).
//
// Every call is "POST Base/CALL" with a JSON object body and
// "Authorization: Bearer TOKEN"; it answers 200 with a JSON object, any other
// status {"error":TEXT}. Files travel inside the body as {"file":NAME,
// "data":BASE64}. Lists hold at most kMaxServiceItems entries and answers at
// most kMaxServiceAnswerBytes bytes; larger ones are refused.
//
// Photo albums:
//   albums/list    {}                          -> {"albums":[ALBUM,..]}
//   albums/photos  {"album":ID}                -> {"photos":[{"id","filename","summary","url"},..]}
//   albums/create  {"title":T}                 -> ALBUM
//   albums/upload  {"album":ID,"description":D,"file","data"} -> {"id",..} (the photo)
//   where ALBUM is {"id","title","image"}.
// Photo sharing:
//   sharing/account    {}                      -> {"name"}
//   sharing/sets       {}                      -> {"sets":[{"id","title","description"},..]}
//   sharing/set_photos {"set":ID}              -> {"photos":[PHOTO,..]}
//   sharing/stream     {}                      -> {"photos":[PHOTO,..]}
//   sharing/geo        {"photo":ID}            -> {"latitude":N,"longitude":N}
//   sharing/info       {"photo":ID}            -> {"title","description"}
//   sharing/tags       {"photo":ID}            -> {"tags":[TEXT,..]}
//   sharing/sizes      {"photo":ID}            -> {"sizes":[{"label","url"},..]} (smallest first)
//   sharing/upload     {"set":ID,"title","description","file","data"} -> PHOTO, or {} when none was made
//   where PHOTO is {"id","title","description"}.
// Social network:
//   social/user      {}                        -> {"id","name"}
//   social/albums    {}                        -> {"albums":[{"id","title","updated","cover"},..]}
//   social/pictures  {"album":ID}              -> {"pictures":[{"id","caption","created"},..]}
//   social/image_url {"picture":ID}            -> {"url"}
//   social/feed      {"offset":N,"count":N}    -> {"entries":[{"id","likes":N,"author","message","story","created"},..]}
//   social/post      {"album":ID,"text","file","data"} -> {"id"}
// Web mail:
//   mail/list  {"label":L,"max":N}             -> {"mails":[{"date","from","to":[..],"cc":[..],"subject","body","file"},..]}
//   mail/send  {"subject","body","to":[..],"cc":[..],"files":[{"file","data"},..]} -> {"sent":BOOL}
//   mail/user  {}                              -> {"email","name"}
// Dates are "YYYY-MM-DDTHH:MM:SSZ" (UTC), "" when the service has none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/OAuth.h"

namespace plat {

inline constexpr size_t kMaxServiceItems = 100000;
inline constexpr int64_t kMaxServiceAnswerBytes = int64_t{16} << 20;

// One JSON call of a signed-in service (the protocol above).
class TServiceCaller {
 public:
  explicit TServiceCaller(TOAuthSession& session) : session_(session) {}
  TJsonValue Call(const std::string& call, const TJsonValue& body) const;
  // The array `name` of an answer; refused when longer than kMaxServiceItems.
  static const std::vector<TJsonValue>& List(const TJsonValue& answer, std::string_view name);
  // {"file":NAME,"data":BASE64} members of a body, from a local file.
  static void AddFile(TJsonValue& body, const std::filesystem::path& file);

 private:
  TOAuthSession& session_;
};

struct TPhotoAlbum {
  std::string Id, Title, ImageURL;
};
struct TAlbumPhoto {
  std::string Id, FileName, Summary, ImageURL;
};

class IPhotoAlbumService {
 public:
  virtual ~IPhotoAlbumService() = default;
  virtual std::vector<TPhotoAlbum> GetAlbums() = 0;
  virtual std::vector<TAlbumPhoto> GetPhotos(const TPhotoAlbum& album) = 0;
  virtual TPhotoAlbum CreateAlbum(const std::string& title) = 0;
  virtual TAlbumPhoto UploadPhoto(const TPhotoAlbum& album, const std::filesystem::path& file,
                                  const std::string& description) = 0;
};

struct TPhotoSet {
  std::string Id, Title, Description;
};
struct TSharedPhoto {
  std::string Id, Title, Description;
};
struct TPhotoSize {
  std::string Label, URL;
};
struct TGeoLocation {
  double Latitude = 0, Longitude = 0;
};

class IPhotoSharingService {
 public:
  virtual ~IPhotoSharingService() = default;
  virtual std::string GetAccountInfo() = 0;
  virtual std::vector<TPhotoSet> GetSets() = 0;
  virtual std::vector<TSharedPhoto> GetPhotos(const TPhotoSet& set) = 0;
  virtual std::vector<TSharedPhoto> GetPhotoStream() = 0;
  virtual TGeoLocation GetGeoLocation(const TSharedPhoto& photo) = 0;
  virtual TSharedPhoto GetInfo(const TSharedPhoto& photo) = 0;
  virtual std::vector<std::string> GetTags(const TSharedPhoto& photo) = 0;
  virtual std::vector<TPhotoSize> GetSizes(const TSharedPhoto& photo) = 0;
  // The new photo, or nothing when the service made none.
  virtual std::optional<TSharedPhoto> AddAndUploadPhoto(const TPhotoSet& set, const std::filesystem::path& file,
                                                        const std::string& title, const std::string& description) = 0;
};

struct TSocialAlbum {
  std::string Id, Title, Updated, CoverURL;
};
struct TSocialPicture {
  std::string Id, Caption, Created;
};
struct TFeedEntry {
  std::string Id, Author, Message, Story, Created;
  int64_t Likes = 0;
};

class ISocialService {
 public:
  virtual ~ISocialService() = default;
  virtual std::string GetUserInfo() = 0;
  virtual std::vector<TSocialAlbum> GetAlbums() = 0;
  virtual std::vector<TSocialPicture> GetPictures(const TSocialAlbum& album) = 0;
  virtual std::string GetImageURL(const std::string& pictureId) = 0;
  virtual std::vector<TFeedEntry> GetFeed(int64_t offset, int64_t count) = 0;
  virtual std::string PostImage(const std::string& text, const std::filesystem::path& file,
                                const TSocialAlbum& album) = 0;
};

struct TWebMail {
  std::string Date, From, Subject, Body, FileName;
  std::vector<std::string> To, Cc;
};

class IWebMailService {
 public:
  virtual ~IWebMailService() = default;
  virtual std::vector<TWebMail> GetMails(const std::string& label, int32_t maximum) = 0;
  // False when the service did not send it.
  virtual bool SendMessage(const TWebMail& mail, const std::vector<std::filesystem::path>& files) = 0;
  virtual std::string GetUserInfo() = 0;
};

class TJsonPhotoAlbumClient : public IPhotoAlbumService {
 public:
  explicit TJsonPhotoAlbumClient(TOAuthSession& session) : api_(session) {}
  std::vector<TPhotoAlbum> GetAlbums() override;
  std::vector<TAlbumPhoto> GetPhotos(const TPhotoAlbum& album) override;
  TPhotoAlbum CreateAlbum(const std::string& title) override;
  TAlbumPhoto UploadPhoto(const TPhotoAlbum& album, const std::filesystem::path& file,
                          const std::string& description) override;

 private:
  TServiceCaller api_;
};

class TJsonPhotoSharingClient : public IPhotoSharingService {
 public:
  explicit TJsonPhotoSharingClient(TOAuthSession& session) : api_(session) {}
  std::string GetAccountInfo() override;
  std::vector<TPhotoSet> GetSets() override;
  std::vector<TSharedPhoto> GetPhotos(const TPhotoSet& set) override;
  std::vector<TSharedPhoto> GetPhotoStream() override;
  TGeoLocation GetGeoLocation(const TSharedPhoto& photo) override;
  TSharedPhoto GetInfo(const TSharedPhoto& photo) override;
  std::vector<std::string> GetTags(const TSharedPhoto& photo) override;
  std::vector<TPhotoSize> GetSizes(const TSharedPhoto& photo) override;
  std::optional<TSharedPhoto> AddAndUploadPhoto(const TPhotoSet& set, const std::filesystem::path& file,
                                                const std::string& title, const std::string& description) override;

 private:
  TServiceCaller api_;
};

class TJsonSocialClient : public ISocialService {
 public:
  explicit TJsonSocialClient(TOAuthSession& session) : api_(session) {}
  std::string GetUserInfo() override;
  std::vector<TSocialAlbum> GetAlbums() override;
  std::vector<TSocialPicture> GetPictures(const TSocialAlbum& album) override;
  std::string GetImageURL(const std::string& pictureId) override;
  std::vector<TFeedEntry> GetFeed(int64_t offset, int64_t count) override;
  std::string PostImage(const std::string& text, const std::filesystem::path& file,
                        const TSocialAlbum& album) override;

 private:
  TServiceCaller api_;
};

class TJsonWebMailClient : public IWebMailService {
 public:
  explicit TJsonWebMailClient(TOAuthSession& session) : api_(session) {}
  std::vector<TWebMail> GetMails(const std::string& label, int32_t maximum) override;
  bool SendMessage(const TWebMail& mail, const std::vector<std::filesystem::path>& files) override;
  std::string GetUserInfo() override;

 private:
  TServiceCaller api_;
};

// Readers of one answer's items (tests and fuzzing call them on their own).
std::vector<TPhotoAlbum> ReadPhotoAlbums(const TJsonValue& answer);
std::vector<TSharedPhoto> ReadSharedPhotos(const TJsonValue& answer);
std::vector<TFeedEntry> ReadFeed(const TJsonValue& answer);
std::vector<TWebMail> ReadWebMails(const TJsonValue& answer);

// The bytes of the picture at `url` (http or https; plain http to this
// machine only); refused (EHttpError) when the answer exceeds maxBytes or its
// status is not 200.
TBytes FetchCloudImage(const std::string& url, int64_t maxBytes);

}  // namespace plat
