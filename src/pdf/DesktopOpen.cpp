#include "pdf/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace pdf {

bool OpenWithDefaultApplication(const std::filesystem::path& file) {
  std::string opener = "xdg-open";
  std::string path = file.string();
  char* argv[] = {opener.data(), path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the file over and returns; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pdf
