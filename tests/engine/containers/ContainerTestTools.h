#pragma once
// Helpers for the container tests: temporary folders, files and running the
// independent tools (python3 with its libraries, xmllint, zip, unzip).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/containers/Zip.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv::testing {

struct CommandResult {
  int ExitCode = -1;
  std::string Output;  // stdout and stderr
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, n);
  const int status = pclose(pipe);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("dvx_containers_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const plat::TBytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline plat::TBytes ToBytes(const std::string& s) { return plat::TBytes(s.begin(), s.end()); }

inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs a Python script (text) with the system interpreter, which has the
// test libraries.
inline CommandResult RunPython(const TempDir& dir, const std::string& script, const std::string& args = "") {
  const auto path = dir / "script.py";
  WriteFile(path, script);
  return RunCommand(DVX_TEST_PYTHON " " + Quote(path) + " " + args);
}

// A zip package built entry by entry: (name, text) pairs.
inline plat::TBytes Package(const std::vector<std::pair<plat::UString, std::string>>& entries) {
  plat::TMemoryStream out;
  TZippyWriter zip;
  zip.Open(out);
  for (const auto& [name, text] : entries) zip.AddEntry(name).WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  zip.Close();
  return out.Bytes();
}

// The message of the exception f raises, or "(no exception)".
template <typename F>
plat::UString MessageOf(F f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return u"(no exception)";
}

// The message id of the reader error f raises, or -1.
template <typename F>
int32_t XlsMessageOf(F f) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

// The code of the engine error f raises, or -1.
template <typename F>
int32_t CoreErrorOf(F f) {
  try {
    f();
  } catch (const EDudoZovCoreException& e) {
    return e.ErrorCode;
  }
  return -1;
}

}  // namespace dzv::testing
