/*
 * Opens files and addresses through one replaceable opener held in a function-local static. By
 * default it spawns xdg-open with the target as its only argument and waits for it, and
 * SetDesktopOpener swaps in another.
 */
#include "platform/rtl/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <utility>

extern char** environ;

namespace plat {

namespace {

bool RunXdgOpen(const std::string& target) {
  std::string opener = "xdg-open";
  std::string argument = target;
  // posix_spawnp takes mutable char pointers, hence the local copies of the program name and the
  // target.
  char* argv[] = {opener.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the target over and returns; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TDesktopOpener& Opener() {
  static TDesktopOpener opener = RunXdgOpen;
  return opener;
}

}  // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener opener) {
  if (!opener) opener = RunXdgOpen;
  // Hands back the opener that was installed before.
  return std::exchange(Opener(), std::move(opener));
}

bool OpenWithDefaultApplication(const std::filesystem::path& file) { return Opener()(file.string()); }

bool OpenUrl(std::string_view url) { return Opener()(std::string(url)); }

}  // namespace plat
