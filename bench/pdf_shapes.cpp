// bench-libs: pdf
// Writes a 200-page document of drawn shapes (rectangles, lines, curves)
// through the content stream writer and reports the file size.
#include <benchmark/benchmark.h>

#include "pdf/GeneralPDFLib.h"

static void BM_Write200PagesOfShapes(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    pdf::TDvxGeneralPDFLib lib;
    lib.BeginDocument();
    for (int page = 0; page < 200; ++page) {
      lib.NewPage();
      pdf::TDvxPDFGraphicsLibOutputWriter& out = lib.Output();
      for (int i = 0; i < 100; ++i) {
        // Shape positions cycle with i and shift with the page, e.g. i = 20 on page 3 gives x =
        // 740 % 500 = 240 and y = 1063 % 700 = 363.
        float x = static_cast<float>((i * 37) % 500), y = static_cast<float>((i * 53 + page) % 700);
        // The unsigned multiply wraps modulo 2^32 and the shift keeps 24 bits of colour under an
        // opaque alpha byte.
        out.WriteFillColor(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
        out.WriteStrokeColor(0xFF202020);
        out.WriteStrokeWidth(0.5f + i % 3);
        // Cycles the stroke kind through the values 0 to 5.
        out.WriteStrokeKind(static_cast<pdf::TDvxGraphicsStrokeKind>(i % 6));
        out.WriteRectangle({x, y, x + 40.25f, y + 30.5f});
        // The PDF operator B fills and strokes the rectangle path; S below strokes the curve and
        // line path.
        out.WriteAscii("B\r\n");
        out.MoveTo({x, y});
        out.CurveTo(x + 10, y + 20, x + 30, y + 20, x + 40, y);
        out.LineTo({x + 60.125f, y + 7.75f});
        out.WriteAscii("S\r\n");
      }
    }
    auto stream = lib.EndDocument();
    size = stream->Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Write200PagesOfShapes)->Unit(benchmark::kMillisecond);
