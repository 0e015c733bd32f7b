#pragma once
// The standard output of a shell command the tests run (independent tools
// that read what the code under test wrote).

#include <cstdio>
#include <memory>
#include <string>

namespace testsupport {

inline std::string Shell(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

// The command's exit status (as pclose gives it, -1 when it could not start),
// with its standard output and error in out.
inline int ShellStatus(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  return ::pclose(pipe);
}

}  // namespace testsupport
