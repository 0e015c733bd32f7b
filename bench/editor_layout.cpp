// bench-libs: richedit Qt6::Gui
// Layout and paint of a 100-page document of mixed runs (about 6,000 lines)
// on the installed fonts. Every paint lays the document out from its first
// element, so one paint at the end of the document is one keystroke.
#include <benchmark/benchmark.h>

#include <QImage>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextMeasurer.h"
#include "EditorBenchDocument.h"
#include "richedit/DvxRichEditor.h"

namespace {

using namespace richedit;

class BenchEditor : public TDvxRichEditor {
 public:
  BenchEditor() : TDvxRichEditor(nullptr) {
    plat::EnsureGuiApplication();
    AlwaysFocus = true;
  }
  using TDvxRichEditor::CalcContentSize;
  using TDvxRichEditor::MeasureLine;
  int32_t CountLines() {
    int32_t lines = 0, index = 0, words = 0;
    while (index < ElementCount()) {
      const TLineResult line = MeasureLine(0, 0, index, words, AvailableWidth());
      index = line.NextIndex;
      words = line.NextWords;
      ++lines;
    }
    return lines;
  }
};

struct Fixture {
  BenchEditor ed;
  Fixture() {
    ed.SetSize(800, 1000);
    bench::FillDocument(ed, 100);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_FullLayout(benchmark::State& state) {
  Fixture& f = Shared();
  int32_t lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = f.ed.ContentHeight());
  state.counters["elements"] = f.ed.ElementCount();
  state.counters["lines"] = f.ed.CountLines();
  state.counters["height_px"] = lines;
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

void PaintAt(benchmark::State& state, bool atEnd) {
  Fixture& f = Shared();
  if (atEnd)
    f.ed.ScrollToEnd();
  else
    f.ed.ScrollToBegin();
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);  // as a window's backing store
  for (auto _ : state) {
    plat::TCanvas canvas(target);
    f.ed.Paint(canvas);
  }
}

void BM_PaintAtStart(benchmark::State& state) { PaintAt(state, false); }
void BM_PaintAtEnd(benchmark::State& state) { PaintAt(state, true); }
BENCHMARK(BM_PaintAtStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAtEnd)->Unit(benchmark::kMillisecond);

// One typed character at the end of the document: the edit relays out
// (the scroll range) and the control paints.
void BM_KeystrokeAtEnd(benchmark::State& state) {
  Fixture& f = Shared();
  f.ed.ScrollToEnd();
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    f.ed.InsertChar(u'x');
    plat::TCanvas canvas(target);
    f.ed.Paint(canvas);
  }
}
BENCHMARK(BM_KeystrokeAtEnd)->Unit(benchmark::kMillisecond);

}  // namespace
