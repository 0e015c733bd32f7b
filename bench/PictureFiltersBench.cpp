// bench-libs: plat_graphics Qt6::Gui
// The picture filters on a 12-megapixel picture (4000 x 3000). Invert runs
// beside ImageMagick's `convert -negate` on the same pixels as raw RGBA
// (no compression on either side; convert's time includes its start and its
// file input and output), where /usr/bin/convert is installed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QImage>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageFilters.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Built once on first call and shared by every benchmark, with the first caller paying for it
// before its timing loop; each pixel is opaque, with red (x*7+y)&0xFF, green (y*3)&0xFF and blue
// x^y masked to a byte, so pixel (1, 2) has red 9, green 6, blue 3.
const plat::TBitmap& Photo() {
  static const plat::TBitmap photo = [] {
    plat::TBitmap b(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        b.SetPixel(x, y, 0xFF000000u | ((x * 7 + y) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF));
      }
    }
    return b;
  }();
  return photo;
}

void Filter(benchmark::State& state, const char16_t* name) {
  const plat::TBitmap& in = Photo();
  // Looked up once, outside the loop, so only Apply and the destruction of its output bitmap are
  // timed.
  auto filter = plat::TFilterManager::FilterByName(name);
  for (auto _ : state) {
    plat::TBitmap out = filter->Apply(in);
    benchmark::DoNotOptimize(out.Width());
  }
  // Items are pixels, 12,000,000 per run, so the rate compares across filters and with convert.
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Contrast(benchmark::State& s) { Filter(s, u"Contrast"); }
void BM_HueAdjust(benchmark::State& s) { Filter(s, u"HueAdjust"); }
void BM_Invert(benchmark::State& s) { Filter(s, u"Invert"); }
void BM_EmBoss(benchmark::State& s) { Filter(s, u"EmBoss"); }
void BM_PaperSketch(benchmark::State& s) { Filter(s, u"PaperSketch"); }
void BM_PencilStroke(benchmark::State& s) { Filter(s, u"PencilStroke"); }
void BM_Toon(benchmark::State& s) { Filter(s, u"Toon"); }

void BM_ConvertNegate(benchmark::State& state) {
  if (!std::filesystem::exists("/usr/bin/convert")) {
    state.SkipWithError("ImageMagick is not installed");
    return;
  }
  // The process id keeps the scratch directories of concurrent runs apart; the directory is
  // removed after the last iteration.
  const auto dir = std::filesystem::temp_directory_path() / ("dvx-bench-negate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream raw(dir / "in.rgba", std::ios::binary);
    const QImage& image = Photo().Image();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // QRgb packs alpha, red, green and blue from the high byte down; the shifts and casts
        // write them in the R, G, B, A order that convert's rgba: input expects.
        const uint32_t p = image.pixel(x, y);
        const char px[4] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p),
                            static_cast<char>(p >> 24)};
        raw.write(px, 4);
      }
    }
  }
  const std::string command = "/usr/bin/convert -size 4000x3000 -depth 8 rgba:" + (dir / "in.rgba").string() +
                              " -negate rgba:" + (dir / "out.rgba").string();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  std::filesystem::remove_all(dir);
}

}  // namespace

// Registration order is run order, which places convert -negate right after Invert.
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HueAdjust)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertNegate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmBoss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaperSketch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PencilStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Toon)->Unit(benchmark::kMillisecond);
