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
  const std::string command = DVX_TEST_PYTHON " " DVX_SOURCE_DIR "/tests/gridbridge/tools/" + tool + " '" + path + "'";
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

// A 32-bit bitmap (BI_RGB, the fourth byte of each pixel 0) with a
// different colour in every pixel, rows bottom up.
inline plat::TBytes Bitmap32(int32_t width, int32_t height) {
  plat::TBytes pixels;
  for (int32_t y = height - 1; y >= 0; --y)
    for (int32_t x = 0; x < width; ++x)
      pixels.insert(pixels.end(), {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(50 * y),
                                   static_cast<uint8_t>(200 - 20 * x - 10 * y), 0});
  plat::TBytes b = {'B', 'M'};
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); };
  u32(static_cast<uint32_t>(14 + 40 + pixels.size()));
  u32(0);
  u32(14 + 40);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(32);
  u32(0);
  u32(static_cast<uint32_t>(pixels.size()));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// What follows the format line of tools/pilpixels.py: size, orientation, pixels.
inline std::string PilSizeAndPixels(const plat::TBytes& picture) {
  const std::string out = PilPixels(picture);
  const size_t eol = out.find('\n');
  return eol == std::string::npos ? out : out.substr(eol + 1);
}

}  // namespace dzvtest
