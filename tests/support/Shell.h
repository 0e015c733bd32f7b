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

}  // namespace testsupport
