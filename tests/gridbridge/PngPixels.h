#pragma once
// The pixels of PNG bytes as the independent decoder tools/pngpixels.py reads
// them: "WIDTH HEIGHT", then one RRGGBBAA word per pixel, a row per line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/rtl/Stream.h"

namespace dzvtest {

inline std::string PngPixels(const plat::TBytes& png) {
  // Tests run as parallel processes: one file per process and call.
  static int calls = 0;
  const std::string path =
      ::testing::TempDir() + "/pixels_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".png";
  plat::WriteFileAtomically(path, png);
  const std::string command =
      "/usr/bin/python3 " DVX_SOURCE_DIR "/tests/gridbridge/tools/pngpixels.py '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  pipe.reset();
  std::remove(path.c_str());
  return out;
}

}  // namespace dzvtest
