#pragma once
// Helpers for checking written PDF files with independent tools (qpdf,
// poppler, mupdf, Python's zlib).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "platform/rtl/Stream.h"

namespace pdftest {

// What a memory stream holds, as bytes in a string.
inline std::string Bytes(const plat::TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

// A document with its creation and change dates masked, for comparisons.
inline std::string MaskDates(std::string s) {
  return std::regex_replace(s, std::regex(R"(\(D:\d{14}Z\))"), "(D:x)");
}

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// Runs a shell command (fixed text and quoted temporary paths only); with
// mergeStderr its error output is collected too, else discarded.
inline CommandResult RunTool(const std::string& command, bool mergeStderr = true) {
  CommandResult r;
  std::string full = command + (mergeStderr ? " 2>&1" : " 2>/dev/null");
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(full.c_str(), "r"), pclose);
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

// The text pdftotext finds, without the trailing line ends and form feeds.
inline std::string PdfText(const std::filesystem::path& p, const std::string& options = "") {
  std::string s = RunTool("pdftotext " + options + " " + Quote(p) + " -", false).output;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\f')) s.pop_back();
  return s;
}

// The text mutool finds, same trimming.
inline std::string MutoolText(const std::filesystem::path& p) {
  std::string s = RunTool("mutool draw -q -F txt -o - " + Quote(p), false).output;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\f')) s.pop_back();
  return s;
}

// qpdf --check passes without warnings.
inline bool QpdfClean(const std::filesystem::path& p, std::string* output = nullptr) {
  CommandResult r = RunTool("qpdf --check " + Quote(p));
  if (output) *output = r.output;
  return r.exitCode == 0 && r.output.find("WARNING") == std::string::npos &&
         r.output.find("No syntax or stream encoding errors") != std::string::npos;
}

}  // namespace pdftest
