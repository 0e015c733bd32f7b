#pragma once
// The cloud storage service: its calls as an interface, and the client that
// speaks them as JSON over HTTPS (plain http to this machine only), signed in
// through TOAuthSession (OAuth.h, where the sign-in and token calls are).
//
// Storage calls (Base is the service address; "path" is the item's path from
// the root, "/a/b.jpg", "" for the root; dates are "YYYY-MM-DDTHH:MM:SSZ" in
// UTF, absent or "" when the service has none):
//   POST Base/storage/drive          {}            -> {"name":..,"used":N,"total":N}
//   POST Base/storage/list           {"path":P}    -> {"entries":[ITEM,..]}
//   POST Base/storage/create_folder  {"path":P}    -> ITEM
//   PUT  Base/storage/upload?path=P  the file's bytes (application/octet-stream) -> ITEM
//   POST Base/storage/download       {"path":P}    -> the file's bytes
//   POST Base/storage/share_link     {"path":P}    -> {"url":..}
// where ITEM is {"name":..,"path":..,"folder":BOOL,"size":N,"modified":DATE,"created":DATE}.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/net/OAuth.h"

namespace plat {

struct TStorageItem {
  std::string FileName;
  std::string Path;
  bool Folder = false;
  int64_t Size = 0;
  std::string ModifiedDate;  // as the service sends it; empty when none
  std::string CreationDate;
};

struct TStorageDriveInfo {
  std::string Name;
  int64_t Used = 0;
  int64_t Total = 0;
};

class IStorageService {
 public:
  virtual ~IStorageService() = default;
  virtual TStorageDriveInfo GetDriveInfo() = 0;
  virtual std::vector<TStorageItem> List(const std::string& folderPath) = 0;
  // parentPath "" for the root.
  virtual TStorageItem CreateFolder(const std::string& parentPath, const std::string& name) = 0;
  virtual TStorageItem Upload(const std::string& folderPath, const std::filesystem::path& localFile) = 0;
  virtual void Download(const TStorageItem& item, const std::filesystem::path& localFile) = 0;
  virtual std::string ShareLink(const TStorageItem& item) = 0;
};

class TJsonStorageClient : public IStorageService {
 public:
  explicit TJsonStorageClient(TOAuthSession& session) : session_(session) {}

  TStorageDriveInfo GetDriveInfo() override;
  std::vector<TStorageItem> List(const std::string& folderPath) override;
  TStorageItem CreateFolder(const std::string& parentPath, const std::string& name) override;
  TStorageItem Upload(const std::string& folderPath, const std::filesystem::path& localFile) override;
  void Download(const TStorageItem& item, const std::filesystem::path& localFile) override;
  std::string ShareLink(const TStorageItem& item) override;

 private:
  TJsonValue Call(const std::string& call, const std::string& path);
  TOAuthSession& session_;
};

// One ITEM of an answer; throws EJsonError when it is not an object with a name.
TStorageItem ReadStorageItem(const TJsonValue& item);

}  // namespace plat
