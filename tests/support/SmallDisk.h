#pragma once
// Runs a piece of a test on a tiny file system of its own: a child process
// enters a new user and mount namespace, mounts a tmpfs of the given size on
// a fresh folder and runs the body there; what the body returns comes back
// as text. Nothing outside the child sees the mount, and it goes with it.
// Empty optional when the kernel allows no user namespaces.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

namespace detail {
inline bool WriteProc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}
}  // namespace detail

inline std::optional<std::string> RunOnSmallDisk(const std::filesystem::path& mountPoint, int kibibytes,
                                                 const std::function<std::string(const std::filesystem::path&)>& body) {
  std::filesystem::create_directories(mountPoint);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string result;
    const bool ready = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && detail::WriteProc("/proc/self/setgroups", "deny") &&
                       detail::WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                       detail::WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
                       ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                               ("size=" + std::to_string(kibibytes) + "k").c_str()) == 0;
    if (!ready) {
      result = "\x01";
    } else {
      try {
        result = body(mountPoint);
      } catch (const std::exception& e) {
        result = std::string("exception: ") + e.what();
      }
    }
    size_t done = 0;
    while (done < result.size()) {
      const ssize_t n = ::write(pipeFds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (out == "\x01") return std::nullopt;
  return out;
}

// Fills the file system of folder up to the last byte with one file.
inline void FillDisk(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char block[4096] = {};
  for (size_t size = sizeof block; size > 0; size /= 2)
    while (::write(fd, block, size) == static_cast<ssize_t>(size)) {
    }
  ::close(fd);
}

}  // namespace testsupport
