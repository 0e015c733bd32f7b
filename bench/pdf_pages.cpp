// bench-libs: pdf plat_graphics
// Writes 500 pages, each with a header, a footer, a page number and one
// picture (the same picture on every page), and reports the file size.
#include <benchmark/benchmark.h>

#include "pdf/PDFLib.h"
#include "platform/graphics/Bitmap.h"

static void BM_Write500PagesWithImage(benchmark::State& state) {
  plat::TBitmap picture(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      picture.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 255 / 320) << 16 | (y * 255 / 200) << 8 | 96));
  int64_t size = 0;
  for (auto _ : state) {
    pdf::TDvxPDFLib lib;
    lib.PDFLib().SetPageNumber(pdf::TDvxPDFLibPageNumber::pnFooter);
    lib.PDFLib().SetPageNumberFormat(u"Page %d");
    lib.PDFLib().SetHeader(u"Quarterly report");
    lib.PDFLib().SetFooter(u"Company confidential");
    lib.BeginDocument();
    for (int page = 0; page < 500; ++page) {
      lib.NewPage();
      lib.Graphics()->DrawImage(picture, 0, plat::TRectF{50, 100, 370, 300}, true, true,
                                pdf::TDvxPDFGraphicsLibImageType::itJPG, 0.9f, false);
    }
    size = lib.EndDocument()->Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Write500PagesWithImage)->Unit(benchmark::kMillisecond);
