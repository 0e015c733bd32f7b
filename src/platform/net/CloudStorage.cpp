/*
 * Implements the storage client over the service's JSON calls. Call is the common path for the
 * POST calls: it puts the path in a JSON body, adds the session's base address and access token,
 * and returns the parsed answer for GetDriveInfo, List, CreateFolder and ShareLink to read. Upload
 * and Download build their own HTTP requests, because their bodies are raw file bytes.
 * ReadStorageItem turns each ITEM object into a TStorageItem.
 */
#include "platform/net/CloudStorage.h"

#include <fstream>
#include <iterator>

namespace plat {

namespace {

// Joins with exactly one slash: "" and "a" give "/a", and "/x/" and "a" give "/x/a".
std::string ChildPath(const std::string& parent, const std::string& name) {
  std::string path = parent;
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

int64_t Count(const TJsonValue& v) {
  const double d = v.AsNumber(0);
  // Anything not above 0 or not below 9e18 becomes 0, which keeps the cast inside int64_t.
  // Fractions are cut, so 12.7 gives 12.
  return d > 0 && d < 9e18 ? static_cast<int64_t>(d) : 0;
}

}  // namespace

TStorageItem ReadStorageItem(const TJsonValue& item) {
  if (item.GetKind() != TJsonValue::Kind::Object || item["name"].AsString().empty())
    throw EJsonError(std::string_view("The storage service sent an item without a name"));
  TStorageItem s;
  s.FileName = item["name"].AsString();
  s.Path = item["path"].AsString();
  s.Folder = item["folder"].AsBool();
  s.Size = Count(item["size"]);
  s.ModifiedDate = item["modified"].AsString();
  s.CreationDate = item["created"].AsString();
  return s;
}

TJsonValue TJsonStorageClient::Call(const std::string& call, const std::string& path) {
  TJsonValue body = TJsonValue::Object();
  // The drive call takes no path and sends an empty object.
  if (call != "drive") body.Set("path", TJsonValue::String(path));
  return SendServiceRequest("POST", session_.Settings().BaseURL + "/storage/" + call,
                            session_.Tokens().AccessToken, &body);
}

TStorageDriveInfo TJsonStorageClient::GetDriveInfo() {
  const TJsonValue a = Call("drive", {});
  return {a["name"].AsString(), Count(a["used"]), Count(a["total"])};
}

std::vector<TStorageItem> TJsonStorageClient::List(const std::string& folderPath) {
  std::vector<TStorageItem> items;
  const TJsonValue answer = Call("list", folderPath);
  // A single item without a name makes the whole listing throw.
  for (const TJsonValue& item : answer["entries"].Items()) items.push_back(ReadStorageItem(item));
  return items;
}

TStorageItem TJsonStorageClient::CreateFolder(const std::string& parentPath, const std::string& name) {
  return ReadStorageItem(Call("create_folder", ChildPath(parentPath, name)));
}

TStorageItem TJsonStorageClient::Upload(const std::string& folderPath, const std::filesystem::path& localFile) {
  // The file is opened before any request, so a missing file fails without network traffic.
  std::ifstream in(localFile, std::ios::binary);
  if (!in) throw EOAuthError("The file \"" + localFile.string() + "\" could not be opened");
  THttpRequest r;
  r.Method = "PUT";
  r.URL = session_.Settings().BaseURL + "/storage/upload?path=" +
          UrlEncode(ChildPath(folderPath, localFile.filename().string()));
  r.CarriesSecret = true;
  r.Headers = {{"Authorization", "Bearer " + session_.Tokens().AccessToken},
               {"Content-Type", "application/octet-stream"},
               {"Accept", "application/json"}};
  // The whole file is read into memory as the request body.
  r.Body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const THttpResponse a = SendHttpRequest(r);
  const std::string_view text(reinterpret_cast<const char*>(a.Body.data()), a.Body.size());
  // Only a 200 answer is parsed; any other status throws with its code, whatever the body holds.
  if (a.Status != 200) throw EOAuthError("The upload was refused (status " + std::to_string(a.Status) + ")");
  return ReadStorageItem(ParseJson(text));
}

void TJsonStorageClient::Download(const TStorageItem& item, const std::filesystem::path& localFile) {
  if (item.Folder) throw EOAuthError(std::string_view("A folder cannot be downloaded"));
  THttpRequest r;
  r.URL = session_.Settings().BaseURL + "/storage/download";
  r.CarriesSecret = true;
  r.Headers = {{"Authorization", "Bearer " + session_.Tokens().AccessToken}, {"Content-Type", "application/json"}};
  TJsonValue body = TJsonValue::Object();
  body.Set("path", TJsonValue::String(item.Path));
  const std::string text = body.ToText();
  r.Body.assign(text.begin(), text.end());
  const THttpResponse a = SendHttpRequest(r);
  if (a.Status != 200) throw EOAuthError("The download was refused (status " + std::to_string(a.Status) + ")");
  // Written beside the target first, so a failure leaves any old file whole.
  const std::filesystem::path temp = localFile.string() + ".part";
  {
    // trunc empties any .part file already there before the new bytes go in.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(a.Body.data()), static_cast<std::streamsize>(a.Body.size()));
    // flush also reports an earlier failed write, so one check covers both. The partial file is
    // then removed, with removal errors ignored.
    if (!out.flush()) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw EOAuthError("The file \"" + localFile.string() + "\" could not be written");
    }
  }
  // This rename replaces an existing target. When it fails it throws
  // std::filesystem::filesystem_error and leaves the .part file.
  std::filesystem::rename(temp, localFile);
}

std::string TJsonStorageClient::ShareLink(const TStorageItem& item) { return Call("share_link", item.Path)["url"].AsString(); }

}  // namespace plat
