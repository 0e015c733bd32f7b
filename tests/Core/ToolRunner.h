#pragma once
// Runs an independent tool for a test and returns what it printed.

#include <cstdio>
#include <stdexcept>
#include <string>

namespace dzvtest {

inline std::string RunTool(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (rc != 0) throw std::runtime_error("tool failed: " + command + "\n" + out);
  return out;
}

// Writes bytes to a temporary file and returns its path.
inline std::string WriteTempFile(const std::string& bytes, const std::string& tag) {
  char name[] = "/tmp/dzvtest_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  FILE* f = fdopen(fd, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  (void)tag;
  return name;
}

}  // namespace dzvtest
