#pragma once
// Pictures as independent decoders read them: PNG bytes through
// tools/pngpixels.py ("WIDTH HEIGHT", then one RRGGBBAA word per pixel, a row
// per line) and any picture through python3-pil (tools/pilpixels.py).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/rtl/Stream.h"

namespace dzvtest {

// The output of one of the decoders in tools/ run over bytes written to a file.
inline std::string ToolOutput(const std::string& tool, const plat::TBytes& bytes) {
  // Tests run as parallel processes: one file per process and call.
  static int calls = 0;
  const std::string path =
      ::testing::TempDir() + "/pixels_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".img";
  plat::WriteFileAtomically(path, bytes);
  const std::string command = "/usr/bin/python3 " DVX_SOURCE_DIR "/tests/gridbridge/tools/" + tool + " '" + path + "'";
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

inline std::string PngPixels(const plat::TBytes& png) { return ToolOutput("pngpixels.py", png); }

// Any picture python3-pil reads (tools/pilpixels.py): its format on the first
// line, then "WIDTH HEIGHT EXIF-ORIENTATION" and RRGGBBAA words, a row per line.
inline std::string PilPixels(const plat::TBytes& picture) { return ToolOutput("pilpixels.py", picture); }

}  // namespace dzvtest
