// Backup and restore of the five data files. File names in the backup folder
// match in any letter case.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/rtl/SaveFile.h"
#include "platform/rtl/Stream.h"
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

// True when something stands at path: a file, or a link even one that leads nowhere.
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The entry of folder whose name equals name in any letter case (the exact
// name first), or folder/name when there is none.
fs::path FindInFolder(const fs::path& folder, plat::UStringView name) {
  fs::path exact = folder / plat::ToUtf8(name);
  std::error_code ec;
  if (Present(exact)) return exact;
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

// What stands at a name of the backup folder that is not a file to read.
UString KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return u"a named pipe";
  if (S_ISDIR(mode)) return u"a folder";
  if (S_ISSOCK(mode)) return u"a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return u"a device";
  return u"not a regular file";
}

// The largest copy a restore reads: far above any catalogue or settings
// file the program writes, and little enough to hold in memory.
constexpr int64_t kMaxCopyBytes = int64_t{64} << 20;
constexpr char16_t kTooLarge[] = u"larger than 64 MiB";

// The bytes of the copy at path when it is a regular file of at most
// kMaxCopyBytes. Whoever can write into the backup folder could leave
// anything at the name: what stands there is looked at before it is opened
// (opening a socket fails, a device may do anything), it is opened without
// following a link and without waiting for a writer (a named pipe would stop
// the window), and nothing past the bound is read. Otherwise nullopt, and
// skipped says why.
std::optional<std::string> ReadBackupCopy(const fs::path& path, UString& skipped) {
  struct stat st {};
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    throw plat::EFOpenError(u"Cannot open file \"" + plat::FromUtf8(path.string()) + u"\". " +
                            plat::FromUtf8(std::strerror(errno)));
  if (S_ISLNK(st.st_mode)) {
    skipped = u"a link";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    skipped = KindOf(st.st_mode);
    return std::nullopt;
  }
  if (st.st_size > kMaxCopyBytes) {
    skipped = kTooLarge;
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) {
      skipped = u"a link";
      return std::nullopt;
    }
    throw plat::EFOpenError(u"Cannot open file \"" + plat::FromUtf8(path.string()) + u"\". " +
                            plat::FromUtf8(std::strerror(errno)));
  }
  // Something else may have been put at the name meanwhile: what was opened counts.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCopyBytes) {
    skipped = S_ISREG(st.st_mode) ? UString(kTooLarge) : KindOf(st.st_mode);
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw plat::EReadError(u"Cannot read file \"" + plat::FromUtf8(path.string()) + u"\". " +
                             plat::FromUtf8(std::strerror(error)));
    }
    if (n == 0) break;
    if (static_cast<int64_t>(bytes.size()) + n > kMaxCopyBytes) {  // it grew while it was read
      ::close(fd);
      skipped = kTooLarge;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

UString ReplaceQuestion(const fs::path& path) {
  return u"File: " + plat::FromUtf8(path.string()) + u" AlreadyExists. Do you want to Replace the File ?";
}

}  // namespace

void TDravix1::BackupDatabase() {
  plat::IDialogService& dialogs = Dialogs();
  fs::path folder(plat::ToUtf8(WKFOLDER));
  // A file that could not be read holds what this run does not: its dataset
  // is empty, and its copy would put an empty file over a backup that holds
  // the data. It is left out, and its copy left as it is.
  std::vector<UString> unread;
  for (const TDataFileEntry& entry : DataFileEntries(*this)) {
    fs::path target = FindInFolder(folder, entry.name);
    if (entry.dataSet == &ClientDataSet7) {
      try {
        if (!optionsFileFaulty_) OpenOptionsDataSet();
      } catch (const plat::Exception&) {
        // optionsFileFaulty_ is set: left out below.
      }
    }
    if (entry.dataSet == &ClientDataSet7 ? optionsFileFaulty_ : entry.dataSet->FileName().empty()) {
      unread.push_back(UString(entry.name));
      continue;
    }
    if (Present(target) && !dialogs.AskYesNo(ReplaceQuestion(target))) continue;
    // Whoever can write into the backup folder could have left a link at the
    // name: the copy replaces the link and never writes where it points.
    entry.dataSet->SaveToFile(target, plat::TSaveLinks::Replace);
  }
  if (!unread.empty()) {
    UString list;
    for (const UString& name : unread) list += (list.empty() ? u"" : u", ") + name;
    dialogs.ShowMessage(u"These files could not be read when they were opened and were not backed up: " + list +
                            u". What the backup folder held under their names is left as it is.",
                        plat::TMsgDlgType::mtWarning);
  }
}

void TDravix1::RestoreDatabase() {
  plat::IDialogService& dialogs = Dialogs();
  fs::path folder(plat::ToUtf8(WKFOLDER));
  struct TRestore {
    const TDataFileEntry* entry;
    fs::path source;
    // The copy as the dataset it holds writes it: the datasets of all five
    // are not held at once.
    std::string data;
    std::optional<plat::TBytes> old;  // the live file as it was, to put back
  };
  const std::array<TDataFileEntry, 5> entries = DataFileEntries(*this);

  // Every copy is read and checked before anything is asked or replaced: a
  // damaged one stops the restore with no file changed. Its fields are
  // checked before its rows are read, and the rows may take only a few times
  // the copy's size (see ParseDataPacket).
  std::vector<TRestore> found;
  std::vector<UString> skipped;
  for (const TDataFileEntry& entry : entries) {
    fs::path source = FindInFolder(folder, entry.name);
    if (!Present(source)) continue;
    std::string data;
    try {
      UString what;
      std::optional<std::string> bytes = ReadBackupCopy(source, what);
      if (!bytes) {
        skipped.push_back(plat::FromUtf8(source.filename().string()) + u" (" + what + u")");
        continue;
      }
      const UString name = plat::FromUtf8(source.string());
      plat::TClientDataSet copy;
      copy.LoadFromBytes(*bytes, name, [&](const std::vector<plat::TFieldDef>& fields) {
        CheckFieldDefs(fields, *entry.fields, name);
      });
      bytes.reset();
      data = copy.DataPacketText();
    } catch (const plat::Exception& e) {
      throw plat::EDataFileError(u"The backup file \"" + plat::FromUtf8(source.string()) + u"\" is damaged: " +
                                 e.Message() + u" Nothing was restored; no file was changed.");
    }
    found.push_back({&entry, std::move(source), std::move(data), std::nullopt});
  }

  // What was not read is said before anything is asked.
  if (!skipped.empty()) {
    UString list;
    for (const UString& s : skipped) list += (list.empty() ? u"" : u", ") + s;
    dialogs.ShowMessage(u"These entries of the backup folder " + plat::FromUtf8(folder.string()) +
                        u" were not restored: " + list + u".");
  }

  std::vector<TRestore*> chosen;
  for (TRestore& r : found) {
    const fs::path& dest = r.entry->livePath;
    if (fs::exists(dest)) {
      if (!dialogs.AskYesNo(ReplaceQuestion(dest))) continue;
      r.old = plat::ReadFileBytes(dest);
    } else if (r.entry->dataSet != &ClientDataSet1) {
      continue;  // only an existing file is replaced
    }
    chosen.push_back(&r);
  }

  // All the chosen files are replaced, or, when one cannot be written, those
  // already written are put back.
  auto modeOf = [this](const TDataFileEntry& entry) { return entry.dataSet == &ClientDataSet6 ? 0600u : 0644u; };
  for (size_t i = 0; i < chosen.size(); ++i) {
    TRestore& r = *chosen[i];
    try {
      plat::TSaveFile file(r.entry->livePath, modeOf(*r.entry));
      file.Write(r.data.data(), r.data.size());
      file.Commit();
      std::string().swap(r.data);
    } catch (const plat::Exception& e) {
      for (size_t j = 0; j < i; ++j) {
        const TRestore& done = *chosen[j];
        std::error_code ec;
        if (done.old) plat::WriteFileAtomically(done.entry->livePath, *done.old, modeOf(*done.entry));
        else fs::remove(done.entry->livePath, ec);
      }
      throw plat::EDataFileError(e.Message() + u" Nothing was restored; no file was changed.");
    }
  }

  for (TRestore* r : chosen) {
    plat::TClientDataSet& live = *r->entry->dataSet;
    UString index = live.IndexFieldNames();
    // Unbound first: closing must not write the old data over the restored file.
    live.SetFileName({});
    live.Close();
    live.SetFileName(r->entry->livePath);
    live.SetFileMode(modeOf(*r->entry));
    live.Open();
    if (!index.empty()) live.SetIndexFieldNames(index);
    if (r->entry->dataSet == &ClientDataSet7) {
      live.Close();  // the options dataset is closed between uses
      optionsFileFaulty_ = false;
    }
  }
}

}  // namespace app
