/*
 * Works out where the program's settings, data and read-only share files live, and creates the
 * private folders. FromEnvironment takes a portable DRAVIX_HOME first. Otherwise it needs an
 * absolute HOME and takes each XDG folder from its variable or from the HOME fallback.
 * FindShareDir looks for share/dravix near the executable. CreateFolders creates the config and
 * data folders, each missing level with mode 0700.
 */
#include "app/AppPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Null, empty and relative values all give an empty path, which callers treat as unset. For
// example, XDG_CONFIG_HOME="cfg" falls back to $HOME/.config.
fs::path AbsoluteOrEmpty(const char* value) {
  if (!value || !*value) return {};
  fs::path p(value);
  return p.is_absolute() ? p : fs::path();
}

}  // namespace

TAppPaths TAppPaths::FromEnvironment(const std::function<const char*(const char*)>& getenv,
                                     const fs::path& executableDir) {
  fs::path share = FindShareDir(executableDir);
  // DRAVIX_HOME is made absolute against the current folder, unlike the XDG values, which are
  // dropped when relative. Both config and data then point to it.
  if (const char* home = getenv("DRAVIX_HOME"); home && *home) return Portable(fs::absolute(home), share);
  fs::path userHome = AbsoluteOrEmpty(getenv("HOME"));
  if (userHome.empty()) throw plat::Exception("HOME is not set to an absolute folder, and DRAVIX_HOME is not set");
  fs::path config = AbsoluteOrEmpty(getenv("XDG_CONFIG_HOME"));
  if (config.empty()) config = userHome / ".config";
  fs::path data = AbsoluteOrEmpty(getenv("XDG_DATA_HOME"));
  if (data.empty()) data = userHome / ".local" / "share";
  return TAppPaths{config / "dravix", data / "dravix", share};
}

TAppPaths TAppPaths::Portable(const fs::path& home, const fs::path& shareDir) {
  return TAppPaths{home, home, shareDir};
}

void TAppPaths::CreateFolders() const {
  CreatePrivateFolder(ConfigDir);
  CreatePrivateFolder(DataDir);
}

fs::path FindShareDir(const fs::path& executableDir) {
  // The error_code overload keeps an unreadable candidate from throwing. The first candidate that
  // exists is returned with its ".." parts resolved.
  for (const fs::path& candidate : {executableDir / "share" / "dravix", executableDir / ".." / "share" / "dravix",
                                    executableDir / ".." / ".." / "share" / "dravix"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate);
  }
  // When no candidate exists, the first one is returned as it stands, so later reads fail under a
  // predictable path.
  return executableDir / "share" / "dravix";
}

void CreatePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  // The recursion creates the parents first. It stops at the root, whose parent_path equals
  // itself.
  if (folder.has_parent_path() && folder.parent_path() != folder) CreatePrivateFolder(folder.parent_path());
  // EEXIST is accepted, so a folder that appears between the check above and mkdir does not throw.
  // The 0700 mode is still reduced by the process umask.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw plat::EInOutError(u"Cannot create the folder \"" + plat::FromUtf8(folder.string()) + u"\". " +
                            plat::FromUtf8(std::strerror(errno)));
}

}  // namespace app
