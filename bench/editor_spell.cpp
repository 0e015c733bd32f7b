// bench-libs: richedit
// Spell checking and replacing over the 100-page document of the editor benches.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>

#include "EditorBenchDocument.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/DvxRichEditorSpellCheck.h"

namespace {

// Queues every word, validates them on the worker and marks the misspelt
// ones; the time runs until OnRequestsProcessed. Arg 0 checks the document
// engine alone, 1 the editor control, which lays the document out.
template <class Editor>
void CheckDocument(benchmark::State& state) {
  richedit::TDvxRichEditorSpellCheck spell;
  for (auto _ : state) {
    state.PauseTiming();
    auto ed = std::make_unique<Editor>();
    bench::FillDocument(*ed, static_cast<int>(state.range(0)));
    spell.SetRichEditor(ed.get());
    bool processed = false;
    spell.OnRequestsProcessed = [&] { processed = true; };
    state.ResumeTiming();
    spell.CheckDocument();
    while (!processed) {
      spell.WaitIdle();
      spell.DeliverResults();
    }
    state.PauseTiming();
    state.counters["errors"] = ed->ErrorCount();
    state.counters["elements"] = ed->ElementCount();
    if constexpr (std::is_same_v<Editor, richedit::TDvxRichEditor>) state.counters["layouts"] = ed->IncrementalPasses();
    spell.SetRichEditor(nullptr);
    ed.reset();
    state.ResumeTiming();
  }
}

void BM_CheckDocument100Pages(benchmark::State& state) { CheckDocument<richedit::TDvxRichEditorBase>(state); }
BENCHMARK(BM_CheckDocument100Pages)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CheckDocument100PagesControl(benchmark::State& state) { CheckDocument<richedit::TDvxRichEditor>(state); }
BENCHMARK(BM_CheckDocument100PagesControl)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReplaceAllFrequentWord(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    richedit::TDvxRichEditorBase ed;
    bench::FillDocument(ed, 100);
    state.ResumeTiming();
    ed.ReplaceAll(u"the", u"THE", true);
  }
}
BENCHMARK(BM_ReplaceAllFrequentWord)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
