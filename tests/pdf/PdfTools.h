#pragma once
// Helpers for checking written PDF files with independent tools (qpdf,
// poppler, mupdf, Python's zlib).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/Stream.h"

namespace pdftest {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

inline CommandResult RunTool(const std::string& command) {
  CommandResult r;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) r.output.append(buf, n);
  int status = pclose(pipe.release());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A file in a fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "dvxpdfXXXXXX").string();
    path_ = mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  plat::TBytes b = plat::ReadFileBytes(p);
  return std::string(b.begin(), b.end());
}

inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
  plat::WriteFileAtomically(p, data.data(), data.size());
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// qpdf --check passes without warnings.
inline bool QpdfClean(const std::filesystem::path& p, std::string* output = nullptr) {
  CommandResult r = RunTool("qpdf --check " + Quote(p));
  if (output) *output = r.output;
  return r.exitCode == 0 && r.output.find("WARNING") == std::string::npos &&
         r.output.find("No syntax or stream encoding errors") != std::string::npos;
}

}  // namespace pdftest
