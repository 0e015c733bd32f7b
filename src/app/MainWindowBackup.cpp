// Backup and restore of the five data files. File names in the backup folder
// match in any letter case.

#include <array>

#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;

namespace {

struct TDataFileEntry {
  const char16_t* name;  // as paths and messages show it
  plat::TClientDataSet* dataSet;
  fs::path livePath;
  const std::vector<plat::TFieldDef>* fields;
};

// The entry of folder whose name equals name in any letter case (the exact
// name first), or folder/name when there is none.
fs::path FindInFolder(const fs::path& folder, plat::UStringView name) {
  fs::path exact = folder / plat::ToUtf8(name);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (plat::SameText(plat::FromUtf8(it->path().filename().string()), name)) return it->path();
  }
  return exact;
}

// The five files, in the order they are always handled.
std::array<TDataFileEntry, 5> DataFileEntries(TDravix1& w) {
  return {{{u"Favorites.cds", &w.ClientDataSet1, w.DataFile(kFavoritesFile), &FavoritesFields()},
           {u"Options.CDS", &w.ClientDataSet7, w.ConfigFile(kOptionsFile), &OptionsFields()},
           {u"EMailCfg.CDS", &w.ClientDataSet6, w.DataFile(kEMailCfgFile), &EMailCfgFields()},
           {u"EMailAddr.CDS", &w.ClientDataSet8, w.DataFile(kEMailAddrFile), &EMailAddrFields()},
           {u"Groups.CDS", &w.ClientDataSet3, w.DataFile(kGroupsFile), &GroupsFields()}}};
}

UString ReplaceQuestion(const fs::path& path) {
  return u"File: " + plat::FromUtf8(path.string()) + u" AlreadyExists. Do you want to Replace the File ?";
}

}  // namespace

void TDravix1::BackupDatabase() {
  plat::IDialogService& dialogs = Dialogs();
  fs::path folder(plat::ToUtf8(WKFOLDER));
  for (const TDataFileEntry& entry : DataFileEntries(*this)) {
    fs::path target = FindInFolder(folder, entry.name);
    if (fs::exists(target) && !dialogs.AskYesNo(ReplaceQuestion(target))) continue;
    if (entry.dataSet == &ClientDataSet7) OpenOptionsDataSet();
    entry.dataSet->SaveToFile(target);
  }
}

void TDravix1::RestoreDatabase() {
  plat::IDialogService& dialogs = Dialogs();
  fs::path folder(plat::ToUtf8(WKFOLDER));
  for (const TDataFileEntry& entry : DataFileEntries(*this)) {
    fs::path source = FindInFolder(folder, entry.name);
    if (!fs::exists(source)) continue;
    const fs::path& dest = entry.livePath;
    if (fs::exists(dest)) {
      if (!dialogs.AskYesNo(ReplaceQuestion(dest))) continue;
    } else if (entry.dataSet != &ClientDataSet1) {
      continue;  // only an existing file is replaced
    }
    // Read the copy before anything is closed, so a bad copy changes nothing.
    ClientDataSet4.Close();
    ClientDataSet4.LoadFromFile(source);
    CheckFields(ClientDataSet4, *entry.fields);
    plat::TClientDataSet& live = *entry.dataSet;
    UString index = live.IndexFieldNames();
    live.Close();
    live.SetFileName(dest);
    live.SetFileMode(entry.dataSet == &ClientDataSet6 ? 0600 : 0644);
    ClientDataSet4.SetFileMode(entry.dataSet == &ClientDataSet6 ? 0600 : 0644);
    ClientDataSet4.SaveToFile(dest);
    ClientDataSet4.Close();
    live.Open();
    if (!index.empty()) live.SetIndexFieldNames(index);
    if (entry.dataSet == &ClientDataSet7) {
      live.Close();  // the options dataset is closed between uses
      optionsFileFaulty_ = false;
    }
  }
}

}  // namespace app
