#pragma once
// What a shell command prints, for the benches that time a reference tool
// (which reports its own time on its output).

#include <cstdio>
#include <string>

namespace benchsupport {

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace benchsupport
