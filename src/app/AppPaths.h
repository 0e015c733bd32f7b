#pragma once
// Where the program keeps its files, in place of the one program folder:
//   settings (Options.cds, Settings.ini, the token INI files)  $XDG_CONFIG_HOME/dravix
//   data files, DownLoads, attachments (ROOTPATH)             $XDG_DATA_HOME/dravix
//   help pages and styles (read only)                         share/dravix beside the executable
// An XDG variable that is unset, empty or not absolute falls back to
// $HOME/.config or $HOME/.local/share. DRAVIX_HOME, when set, holds both
// settings and data (portable use, tests). Our folders get mode 0700.

#include <filesystem>
#include <functional>
#include <string>

namespace app {

struct TAppPaths {
  std::filesystem::path ConfigDir;
  std::filesystem::path DataDir;
  std::filesystem::path ShareDir;  // holds Help/ and Styles/

  // From the environment (getenv by default) and the executable's folder.
  static TAppPaths FromEnvironment(const std::function<const char*(const char*)>& getenv,
                                   const std::filesystem::path& executableDir);
  // Both folders in one, as DRAVIX_HOME gives.
  static TAppPaths Portable(const std::filesystem::path& home, const std::filesystem::path& shareDir);

  // Creates the config and data folders (and their parents) with mode 0700.
  void CreateFolders() const;
};

// The share/dravix folder for an executable: the first of <exe>/share/dravix,
// <exe>/../share/dravix and <exe>/../../share/dravix that exists.
std::filesystem::path FindShareDir(const std::filesystem::path& executableDir);

// Creates a folder and its missing parents, each new one with mode 0700.
void CreatePrivateFolder(const std::filesystem::path& folder);

}  // namespace app
