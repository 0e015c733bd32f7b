// bench-libs: richedit Qt6::Widgets Qt6::Test
// Typing through the editor widget at the end of a 100-page document: each
// key goes through Qt's key event to the control, which edits, lays out and
// paints the visible part of the 800 x 1000 view (the paint is forced, as the
// window system would ask for it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "EditorBenchDocument.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorWidget.h"

namespace {

QApplication& Application() {
  static int argc = 1;
  static char name[] = "bench_editor_typing";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until exit
  return *app;
}

void BM_TypeThroughWidgetAtEnd(benchmark::State& state) {
  Application();
  richedit::TRichEditorWidget widget;
  widget.resize(800, 1000);
  widget.show();
  richedit::TDvxRichEditor& ed = widget.Editor();
  bench::FillDocument(ed, 100);
  ed.RefreshAll();
  ed.SetCaret(richedit::TCaretPos::cpEndDoc);
  ed.ScrollToEnd();
  widget.viewport()->repaint();
  const char letters[] = "lorem ipsum dolor sit amet ";
  size_t i = 0;
  int64_t keys = 0;
  for (auto _ : state) {
    const char c = letters[i++ % (sizeof letters - 1)];
    QTest::keyClick(&widget, c);
    widget.viewport()->repaint();
    ++keys;
  }
  state.counters["ms_per_key"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["elements"] = ed.ElementCount();
  state.counters["scroll_y"] = ed.Scroller().TopLeft().Y;  // the view stays at the end
}
BENCHMARK(BM_TypeThroughWidgetAtEnd)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
