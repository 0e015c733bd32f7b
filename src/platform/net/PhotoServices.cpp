/*
 * Implements JSON clients for photo album, photo sharing, social network and web mail services,
 * all built on one request helper. Each client method builds a JSON object body, using With for
 * string members and AddFile for base64 file content, then sends it through its TServiceCaller.
 * Call POSTs the body to the session's base URL plus the call name, with the session's access
 * token, and refuses any answer that is not an object. Answers are unpacked by List, which caps
 * array length, and by small readers that copy named members into plain structs. The caller keeps
 * only a reference to the session, so the session must outlive every client built on it.
 */
#include "platform/net/PhotoServices.h"

#include <fstream>
#include <iterator>

#include "platform/rtl/Base64.h"

namespace plat {

namespace {

// A fresh empty object, sent as the body of calls that take no arguments.
TJsonValue Object() { return TJsonValue::Object(); }

// Every member becomes a JSON string; e.g. With({{"album", "a1"}}) gives {"album":"a1"}. Number
// and array members are added by the caller afterwards with Set.
TJsonValue With(std::initializer_list<std::pair<const char*, std::string>> members) {
  TJsonValue body = Object();
  for (const auto& [name, value] : members) body.Set(name, TJsonValue::String(value));
  return body;
}

// What a missing or non-string member yields here is decided by TJsonValue's operator[] and
// AsString, not by this helper.
std::string Text(const TJsonValue& item, std::string_view name) { return item[name].AsString(); }

// AsNumber(0) makes a missing value 0, and anything outside about ±9e18 also becomes 0, so the
// cast never leaves int64 range; e.g. 42.7 gives 42 (truncated toward zero), while 1e19 gives 0.
int64_t Whole(const TJsonValue& v) {
  const double d = v.AsNumber(0);
  return d > -9e18 && d < 9e18 ? static_cast<int64_t>(d) : 0;
}

// Reads an array of strings, such as a mail's "to" list, under the same kMaxServiceItems cap as
// List.
std::vector<std::string> Strings(const TJsonValue& answer, std::string_view name) {
  std::vector<std::string> out;
  for (const TJsonValue& v : TServiceCaller::List(answer, name)) out.push_back(v.AsString());
  return out;
}

// Aggregate order must match TPhotoAlbum's fields: Id, Title, ImageURL.
TPhotoAlbum ReadAlbum(const TJsonValue& a) { return {Text(a, "id"), Text(a, "title"), Text(a, "image")}; }

// Aggregate order must match TSharedPhoto's fields: Id, Title, Description.
TSharedPhoto ReadSharedPhoto(const TJsonValue& p) { return {Text(p, "id"), Text(p, "title"), Text(p, "description")}; }

}  // namespace

TJsonValue TServiceCaller::Call(const std::string& call, const TJsonValue& body) const {
  // The URL is BaseURL + "/" + call, e.g. ".../albums/list". The answer is capped at
  // kMaxServiceAnswerBytes, and status handling happens inside SendServiceRequest.
  TJsonValue answer = SendServiceRequest("POST", session_.Settings().BaseURL + "/" + call,
                                         session_.Tokens().AccessToken, &body, {}, kMaxServiceAnswerBytes);
  // Readers index answers by member name, so any non-object answer, such as an array or a bare
  // string, is refused here before a reader sees it.
  if (answer.GetKind() != TJsonValue::Kind::Object)
    throw EJsonError(std::string_view("The service sent an answer that is not an object"));
  return answer;
}

const std::vector<TJsonValue>& TServiceCaller::List(const TJsonValue& answer, std::string_view name) {
  // The returned reference points into `answer`, so it must not be used after the answer is gone.
  const std::vector<TJsonValue>& items = answer[name].Items();
  if (items.size() > kMaxServiceItems)
    throw EJsonError("The service sent more than " + std::to_string(kMaxServiceItems) + " " + std::string(name));
  return items;
}

// The whole file is read into memory before it is base64-encoded, so the body grows to roughly 4/3
// of the file size.
void TServiceCaller::AddFile(TJsonValue& body, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened throws before any member is set, so the body is left unchanged.
  if (!in) throw EOAuthError("The file \"" + file.string() + "\" could not be opened");
  // The extra parentheses around the first iterator keep this a variable definition rather than a
  // function declaration.
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the last path component is sent; e.g. "/tmp/a.jpg" becomes "a.jpg".
  body.Set("file", TJsonValue::String(file.filename().string()));
  body.Set("data", TJsonValue::String(EncodeBase64(
                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()))));
}

std::vector<TPhotoAlbum> ReadPhotoAlbums(const TJsonValue& answer) {
  std::vector<TPhotoAlbum> out;
  for (const TJsonValue& a : TServiceCaller::List(answer, "albums")) out.push_back(ReadAlbum(a));
  return out;
}

std::vector<TSharedPhoto> ReadSharedPhotos(const TJsonValue& answer) {
  std::vector<TSharedPhoto> out;
  for (const TJsonValue& p : TServiceCaller::List(answer, "photos")) out.push_back(ReadSharedPhoto(p));
  return out;
}

std::vector<TFeedEntry> ReadFeed(const TJsonValue& answer) {
  std::vector<TFeedEntry> out;
  // "likes" is the only number member and goes through Whole; every other field is read as text.
  for (const TJsonValue& e : TServiceCaller::List(answer, "entries"))
    out.push_back({Text(e, "id"), Text(e, "author"), Text(e, "message"), Text(e, "story"), Text(e, "created"),
                   Whole(e["likes"])});
  return out;
}

std::vector<TWebMail> ReadWebMails(const TJsonValue& answer) {
  std::vector<TWebMail> out;
  for (const TJsonValue& m : TServiceCaller::List(answer, "mails"))
    out.push_back({Text(m, "date"), Text(m, "from"), Text(m, "subject"), Text(m, "body"), Text(m, "file"),
                   Strings(m, "to"), Strings(m, "cc")});
  return out;
}

// ---- photo albums ----

std::vector<TPhotoAlbum> TJsonPhotoAlbumClient::GetAlbums() { return ReadPhotoAlbums(api_.Call("albums/list", Object())); }

std::vector<TAlbumPhoto> TJsonPhotoAlbumClient::GetPhotos(const TPhotoAlbum& album) {
  std::vector<TAlbumPhoto> out;
  // The album is named only by its Id; the other fields of `album` are not sent.
  const TJsonValue answer = api_.Call("albums/photos", With({{"album", album.Id}}));
  for (const TJsonValue& p : TServiceCaller::List(answer, "photos"))
    out.push_back({Text(p, "id"), Text(p, "filename"), Text(p, "summary"), Text(p, "url")});
  return out;
}

TPhotoAlbum TJsonPhotoAlbumClient::CreateAlbum(const std::string& title) {
  // The answer is the new album object itself, not a wrapper around it.
  return ReadAlbum(api_.Call("albums/create", With({{"title", title}})));
}

TAlbumPhoto TJsonPhotoAlbumClient::UploadPhoto(const TPhotoAlbum& album, const std::filesystem::path& file,
                                               const std::string& description) {
  // The "file" and "data" members are added by AddFile right after this, in the same body.
  TJsonValue body = With({{"album", album.Id}, {"description", description}});
  TServiceCaller::AddFile(body, file);
  const TJsonValue p = api_.Call("albums/upload", body);
  // An answer without an id counts as a failed upload and throws, unlike AddAndUploadPhoto, which
  // returns nothing in that case.
  if (Text(p, "id").empty()) throw EOAuthError(std::string_view("The service did not confirm the upload"));
  return {Text(p, "id"), Text(p, "filename"), Text(p, "summary"), Text(p, "url")};
}

// ---- photo sharing ----

std::string TJsonPhotoSharingClient::GetAccountInfo() { return Text(api_.Call("sharing/account", Object()), "name"); }

std::vector<TPhotoSet> TJsonPhotoSharingClient::GetSets() {
  std::vector<TPhotoSet> out;
  const TJsonValue answer = api_.Call("sharing/sets", Object());
  for (const TJsonValue& s : TServiceCaller::List(answer, "sets"))
    out.push_back({Text(s, "id"), Text(s, "title"), Text(s, "description")});
  return out;
}

std::vector<TSharedPhoto> TJsonPhotoSharingClient::GetPhotos(const TPhotoSet& set) {
  return ReadSharedPhotos(api_.Call("sharing/set_photos", With({{"set", set.Id}})));
}

std::vector<TSharedPhoto> TJsonPhotoSharingClient::GetPhotoStream() {
  return ReadSharedPhotos(api_.Call("sharing/stream", Object()));
}

TGeoLocation TJsonPhotoSharingClient::GetGeoLocation(const TSharedPhoto& photo) {
  const TJsonValue a = api_.Call("sharing/geo", With({{"photo", photo.Id}}));
  // A missing coordinate reads as 0, so an answer without location data gives (0, 0).
  return {a["latitude"].AsNumber(0), a["longitude"].AsNumber(0)};
}

TSharedPhoto TJsonPhotoSharingClient::GetInfo(const TSharedPhoto& photo) {
  TSharedPhoto info = ReadSharedPhoto(api_.Call("sharing/info", With({{"photo", photo.Id}})));
  // The info answer carries no id, so the id of the photo that was asked about is copied in.
  info.Id = photo.Id;
  return info;
}

std::vector<std::string> TJsonPhotoSharingClient::GetTags(const TSharedPhoto& photo) {
  const TJsonValue answer = api_.Call("sharing/tags", With({{"photo", photo.Id}}));
  return Strings(answer, "tags");
}

std::vector<TPhotoSize> TJsonPhotoSharingClient::GetSizes(const TSharedPhoto& photo) {
  std::vector<TPhotoSize> out;
  const TJsonValue answer = api_.Call("sharing/sizes", With({{"photo", photo.Id}}));
  for (const TJsonValue& s : TServiceCaller::List(answer, "sizes"))
    out.push_back({Text(s, "label"), Text(s, "url")});
  return out;
}

std::optional<TSharedPhoto> TJsonPhotoSharingClient::AddAndUploadPhoto(const TPhotoSet& set,
                                                                       const std::filesystem::path& file,
                                                                       const std::string& title,
                                                                       const std::string& description) {
  TJsonValue body = With({{"set", set.Id}, {"title", title}, {"description", description}});
  TServiceCaller::AddFile(body, file);
  const TJsonValue p = api_.Call("sharing/upload", body);
  // An empty id means the service made no photo; this is reported as nullopt rather than thrown.
  if (Text(p, "id").empty()) return std::nullopt;
  return ReadSharedPhoto(p);
}

// ---- social network ----

std::string TJsonSocialClient::GetUserInfo() { return Text(api_.Call("social/user", Object()), "name"); }

std::vector<TSocialAlbum> TJsonSocialClient::GetAlbums() {
  std::vector<TSocialAlbum> out;
  const TJsonValue answer = api_.Call("social/albums", Object());
  for (const TJsonValue& a : TServiceCaller::List(answer, "albums"))
    out.push_back({Text(a, "id"), Text(a, "title"), Text(a, "updated"), Text(a, "cover")});
  return out;
}

std::vector<TSocialPicture> TJsonSocialClient::GetPictures(const TSocialAlbum& album) {
  std::vector<TSocialPicture> out;
  const TJsonValue answer = api_.Call("social/pictures", With({{"album", album.Id}}));
  for (const TJsonValue& p : TServiceCaller::List(answer, "pictures"))
    out.push_back({Text(p, "id"), Text(p, "caption"), Text(p, "created")});
  return out;
}

std::string TJsonSocialClient::GetImageURL(const std::string& pictureId) {
  // Returns an empty string or throws as Text does when the answer has no "url".
  return Text(api_.Call("social/image_url", With({{"picture", pictureId}})), "url");
}

std::vector<TFeedEntry> TJsonSocialClient::GetFeed(int64_t offset, int64_t count) {
  TJsonValue body = Object();
  // Offsets and counts are sent as JSON doubles, so values above 2^53 would lose precision.
  body.Set("offset", TJsonValue::Number(static_cast<double>(offset)));
  body.Set("count", TJsonValue::Number(static_cast<double>(count)));
  return ReadFeed(api_.Call("social/feed", body));
}

std::string TJsonSocialClient::PostImage(const std::string& text, const std::filesystem::path& file,
                                         const TSocialAlbum& album) {
  TJsonValue body = With({{"album", album.Id}, {"text", text}});
  TServiceCaller::AddFile(body, file);
  // The result is the id of the new post, taken from the answer's "id".
  return Text(api_.Call("social/post", body), "id");
}

// ---- web mail ----

std::vector<TWebMail> TJsonWebMailClient::GetMails(const std::string& label, int32_t maximum) {
  TJsonValue body = With({{"label", label}});
  // The limit goes out as a JSON number, not a string, so it is set after With.
  body.Set("max", TJsonValue::Number(maximum));
  return ReadWebMails(api_.Call("mail/list", body));
}

bool TJsonWebMailClient::SendMessage(const TWebMail& mail, const std::vector<std::filesystem::path>& files) {
  TJsonValue body = With({{"subject", mail.Subject}, {"body", mail.Body}});
  // Builds a JSON array of strings for the "to" and "cc" members.
  auto list = [](const std::vector<std::string>& texts) {
    TJsonValue a = TJsonValue::Array();
    for (const std::string& t : texts) a.Add(TJsonValue::String(t));
    return a;
  };
  body.Set("to", list(mail.To));
  body.Set("cc", list(mail.Cc));
  TJsonValue attached = TJsonValue::Array();
  // Each attachment becomes its own {"file","data"} object, and every file is read into memory
  // before the single send.
  for (const std::filesystem::path& f : files) {
    TJsonValue file = Object();
    TServiceCaller::AddFile(file, f);
    attached.Add(std::move(file));
  }
  body.Set("files", std::move(attached));
  // The result is the service's "sent" flag, not merely whether the call succeeded.
  return api_.Call("mail/send", body)["sent"].AsBool();
}

std::string TJsonWebMailClient::GetUserInfo() { return Text(api_.Call("mail/user", Object()), "email"); }

// ---- pictures ----

TBytes FetchCloudImage(const std::string& url, int64_t maxBytes) {
  THttpRequest r;
  r.Method = "GET";
  r.URL = url;
  r.MaxResponseBytes = maxBytes;
  THttpResponse a = SendHttpRequest(r);
  // Any status other than 200, including redirects, throws EHttpError carrying that status.
  if (a.Status != 200) throw EHttpError("The picture could not be fetched (status " + std::to_string(a.Status) + ")");
  // The body is moved out, so the response buffer is not copied.
  return std::move(a.Body);
}

}  // namespace plat
