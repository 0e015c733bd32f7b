#pragma once
// Saving a file through a temporary one: the new contents go into
// ".<name>.tmpNNNNNN" beside the file and are renamed over it only once they
// are complete on disk, so a failed or killed save never harms the old file.
//
// - A symbolic link is followed: the file it points to is replaced, in that
//   file's folder, and the link stays a link. Where nobody should be able to
//   choose what a save overwrites (a folder others may write into), a save
//   that replaces links instead puts the new file in the link's place and
//   leaves what the link pointed to alone.
// - The new file keeps the old one's permission bits, and its owner and group
//   where the system allows; a new file gets the requested mode less the umask.
//   A private mode (no bits for group and others) also clears those bits of
//   an old file. A save that replaces links takes neither owner nor extra
//   bits from the old file (someone else may have left it there): no more
//   than the requested mode, never set-id or writable by group or others.
// - Temporaries of this pattern left beside the file by a save that was
//   killed are removed; one that a running save still holds is left alone
//   (every save keeps a lock on its temporary while it writes).
// - A failure names the file and says whether the old one was kept.
#include <filesystem>
#include <string>

#include "platform/rtl/UString.h"

namespace plat {

// What a save does with a symbolic link at the name it writes.
enum class TSaveLinks : int { Follow, Replace };

class TSaveFile {
 public:
  // Resolves links (or, with Replace, leaves them to be replaced), clears
  // stale temporaries and creates the temporary. Throws EFCreateError naming
  // the file when it cannot be made.
  explicit TSaveFile(const std::filesystem::path& target, unsigned mode = 0644,
                     TSaveLinks links = TSaveLinks::Follow);
  // Removes the temporary unless Commit succeeded.
  ~TSaveFile();
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;

  // The file that is replaced: the target with its links followed (or the
  // target itself when links are replaced).
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  // The temporary's descriptor, open for writing (owned by this object).
  int Descriptor() const { return fd_; }

  // Writes all of data; throws EWriteError naming the file on failure.
  void Write(const void* data, size_t size);
  // Flushes the temporary and puts it in the target's place. Without
  // replace, an existing target is left alone and the save fails.
  void Commit(bool replace = true);
  // Throws the error of a save that could not be completed: the file's name,
  // the system's reason for errnoValue and whether the old file was kept.
  [[noreturn]] void Fail(int errnoValue) const;
  // The same text for a failure reported by a stream writing the temporary.
  UString FailureText(const UString& reason) const;

 private:
  std::filesystem::path requested_, target_, temporary_;
  int fd_ = -1;
  int finalMode_ = -1;  // the old file's mode, set at Commit
  bool hadTarget_ = false;
};

// True when name is one of our save temporaries of the file named base
// (".<base>.tmp" followed by digits).
bool IsSaveTemporaryName(const std::string& name, const std::string& base);

}  // namespace plat
