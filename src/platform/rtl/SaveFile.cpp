#include "platform/rtl/SaveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/rtl/Exception.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;

UString Reason(int errnoValue) { return FromUtf8(std::strerror(errnoValue)); }

UString PathText(const fs::path& path) { return FromUtf8(path.string()); }

[[noreturn]] void RaiseCreate(const fs::path& path, int errnoValue) {
  throw EFCreateError(u"Cannot create file \"" + PathText(path) + u"\". " + Reason(errnoValue));
}

// The file a save of path replaces: path with every symbolic link followed.
fs::path FollowLinks(const fs::path& path) {
  fs::path p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) RaiseCreate(path, ec.value());
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  RaiseCreate(path, ELOOP);
}

// Removes the temporaries of earlier saves of target that nobody holds.
void RemoveStaleTemporaries(const fs::path& dir, const std::string& base) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& candidate = it->path();
    if (!IsSaveTemporaryName(candidate.filename().string(), base)) continue;
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A save that is still writing holds its lock; a killed one held none.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(candidate.c_str());
    ::close(fd);
  }
}

}  // namespace

bool IsSaveTemporaryName(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".tmp";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

TSaveFile::TSaveFile(const fs::path& target, unsigned mode, TSaveLinks links) : requested_(target) {
  target_ = links == TSaveLinks::Follow ? FollowLinks(target) : target;
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  // lstat: with links replaced, a link at the name is no old file whose mode
  // and owner the new one takes (that would be its target's).
  const bool replaceLinks = links == TSaveLinks::Replace;
  struct stat old {};
  hadTarget_ = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const std::string base = target_.filename().string();
  RemoveStaleTemporaries(dir, base);

  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random() % 1000000));
    const fs::path candidate = dir / ("." + base + ".tmp" + digits);
    const mode_t createMode = hadTarget_ && !replaceLinks ? 0600 : static_cast<mode_t>(mode & (replaceLinks ? 0755 : 0777));
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      RaiseCreate(requested_, errno);
    }
    ::flock(fd, LOCK_EX);
    fd_ = fd;
    temporary_ = candidate;
  }
  if (fd_ < 0) RaiseCreate(requested_, EEXIST);
  if (hadTarget_ && replaceLinks) {
    // A folder others may write into: the old file may have been left there
    // by one of them. The new file is ours, with the bits a new file gets
    // (the requested ones less the umask; an old file's narrower mode is
    // kept): never set-id, never writable by group or others.
    struct stat made {};
    const mode_t own = ::fstat(fd_, &made) == 0 ? made.st_mode & 0755 : static_cast<mode_t>(mode & 0700);
    finalMode_ = static_cast<int>(own & (old.st_mode | 0700));
  } else if (hadTarget_) {
    // Owner and group first: changing them may clear set-id bits.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not allowed (another user's file): the file becomes ours.
    }
    // The mode is set at Commit: a read-only one now would stop the writer.
    finalMode_ = static_cast<int>(old.st_mode & 07777);
    if ((mode & 077) == 0) finalMode_ &= ~077;
  }
}

TSaveFile::~TSaveFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

UString TSaveFile::FailureText(const UString& reason) const {
  return u"Could not save \"" + PathText(requested_) + u"\": " + reason +
         (hadTarget_ ? u". The old file was kept." : u". No file was written.");
}

void TSaveFile::Fail(int errnoValue) const { throw EWriteError(FailureText(Reason(errnoValue))); }

void TSaveFile::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) Fail(ENOSPC);
    done += static_cast<size_t>(n);
  }
}

void TSaveFile::Commit(bool replace) {
  if (finalMode_ >= 0) ::fchmod(fd_, static_cast<mode_t>(finalMode_));
  if (::fsync(fd_) != 0) Fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) Fail(errno);
  if (replace) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) RaiseCreate(requested_, errno);
  } else {
    if (::link(temporary_.c_str(), target_.c_str()) != 0) RaiseCreate(requested_, errno);
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  // The new name on disk as well as the data.
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace plat
