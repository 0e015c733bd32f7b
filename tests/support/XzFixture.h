#pragma once
// A fixture kept packed with xz, unpacked once per test program into a
// temporary folder that is removed when the program ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Shell.h"

namespace testsupport {

// The unpacked file (named `name`); empty when unpacking failed, with the
// tool's complaint in error.
inline std::filesystem::path UnpackXz(const std::filesystem::path& packed, const std::string& name,
                                      std::string& error) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("dvx-xz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::temp_directory_path() / ("dvx-xz-" + std::to_string(::getpid())), ignored);
    });
    return d;
  }();
  const fs::path target = dir / name;
  if (fs::exists(target)) return target;
  const int status = ShellStatus(DVX_TEST_PYTHON " -c \"import lzma,shutil,sys; "
                                 "shutil.copyfileobj(lzma.open(sys.argv[1]), open(sys.argv[2], 'wb'))\" '" +
                                     packed.string() + "' '" + target.string() + "'",
                                 error);
  if (status != 0) return {};
  return target;
}

}  // namespace testsupport
