// bench-libs: richedit Qt6::Gui
// Large edits of long documents and their Undo, on the window thread as a
// user makes them: a selection of 10, 20 and 40 % of a 1,000- and a
// 4,000-page book, from 30 % of its text, deleted with the Delete key and
// brought back with Undo (each followed by a paint of the 800 x 1000 view);
// one typed key undone, and redone, at five places spread over a
// 10,000-page book, the caret set by the program; Numbering and Remove
// Bullets on a selection of 1, 2, 10 and 50 % of a 10,000-page book (its
// bullet lists among the paragraphs), and on 1,222 paragraphs of a 2,000-
// and a 10,000-page one, and their Undo. The books are taken as the
// Documents tab takes a loaded document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <QImage>

#include "EditorBenchDocument.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditor.h"

namespace {

using namespace richedit;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LargeEditEditor : public TDvxRichEditor {
 public:
  LargeEditEditor() : TDvxRichEditor(nullptr) {
    plat::EnsureGuiApplication();
    AlwaysFocus = true;
    SetSize(800, 1000);
  }
  int32_t PlainLength() const {
    size_t n = 0;
    for (const auto& e : Elements()) n += ElementPlainText(*e).size();
    return static_cast<int32_t>(n);
  }
};

// A book of `pages`, with lists and pictures, loaded into a fresh editor.
struct TLargeBook {
  std::unique_ptr<LargeEditEditor> Ed = std::make_unique<LargeEditEditor>();
  plat::TBitmap Target;
  int32_t Length = 0;
  explicit TLargeBook(int pages) {
    plat::TMemoryStream saved;
    {
      LargeEditEditor maker;
      bench::FillDocument(maker, pages, true, true);
      maker.SaveToStream(saved);
    }
    saved.SetPosition(0);
    Ed->Clear();
    Ed->ResetUndoRedo();
    Ed->LoadFromStream(saved);
    // Where the editor keeps a copy for the next step (editors before that
    // have no such call), the window's idle turn has kept it.
    if constexpr (requires { Ed->KeepBaseStep(); }) Ed->KeepBaseStep();
    Ed->Modified = false;
    Length = Ed->PlainLength();
    Target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
    Paint();
  }
  void Paint() {
    plat::TCanvas canvas(Target);
    Ed->Paint(canvas);
  }
  // One key typed at `percent` of the text, the caret set by the program,
  // with its paint.
  void KeyAt(int percent) {
    Ed->SetCaret(static_cast<int32_t>(static_cast<int64_t>(Length) * percent / 100));
    Ed->CaretToSelection();
    Ed->KeyDown(u'x', u'x', {});
    Paint();
  }
};

// args: pages, percent. Delete of the selection with its paint, then Undo
// with its paint; the time is the sum, delete_ms and undo_ms the parts.
void BM_DeleteLargeSelectionAndUndo(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int percent = static_cast<int>(state.range(1));
  double deleteMs = 0, undoMs = 0;
  int32_t elements = 0;
  for (auto _ : state) {
    TLargeBook book(pages);
    elements = book.Ed->ElementCount();
    const int32_t from = static_cast<int32_t>(static_cast<int64_t>(book.Length) * 30 / 100);
    const int32_t length = static_cast<int32_t>(static_cast<int64_t>(book.Length) * percent / 100);
    book.Ed->SetSelStart(from);
    book.Ed->SetSelLength(length);
    auto t0 = Clock::now();
    book.Ed->KeyDown(vk::Delete, 0, {});
    book.Paint();
    deleteMs = MsSince(t0);
    t0 = Clock::now();
    book.Ed->Undo();
    book.Paint();
    undoMs = MsSince(t0);
    state.SetIterationTime((deleteMs + undoMs) / 1000.0);
    if (book.Ed->PlainLength() != book.Length) state.SkipWithError("Undo did not bring the text back");
  }
  state.counters["delete_ms"] = deleteMs;
  state.counters["undo_ms"] = undoMs;
  state.counters["elements"] = elements;
}
BENCHMARK(BM_DeleteLargeSelectionAndUndo)
    ->ArgNames({"pages", "percent"})
    ->ArgsProduct({{1000, 4000}, {10, 20, 40}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One key typed at 10, 30, 50, 70 and 90 % of a 10,000-page book, the caret
// set by the program, and undone (with `redo`, undone and then redone, and
// undone again untimed); each Undo (Redo) with its paint is timed. The time
// is the slowest, undo_mean_ms (redo_mean_ms) the mean of the five.
void TimeOneKeyAtSpreadPlaces(benchmark::State& state, bool redo) {
  double slowest = 0, total = 0;
  int steps = 0;
  int32_t elements = 0;
  for (auto _ : state) {
    TLargeBook book(10000);
    elements = book.Ed->ElementCount();
    for (int place : {10, 30, 50, 70, 90}) {
      book.KeyAt(place);
      if (redo) {
        book.Ed->Undo();
        book.Paint();
      }
      const auto t0 = Clock::now();
      if (redo)
        book.Ed->Redo();
      else
        book.Ed->Undo();
      book.Paint();
      const double ms = MsSince(t0);
      slowest = std::max(slowest, ms);
      total += ms;
      ++steps;
      if (book.Ed->PlainLength() != book.Length + (redo ? 1 : 0))
        state.SkipWithError(redo ? "Redo did not bring the key back" : "Undo did not take the key back");
      if (redo) {
        book.Ed->Undo();
        book.Paint();
      }
    }
    state.SetIterationTime(slowest / 1000.0);
  }
  state.counters[redo ? "redo_mean_ms" : "undo_mean_ms"] = steps ? total / steps : 0;
  state.counters["elements"] = elements;
}

void BM_UndoOneKeyAtSpreadPlaces(benchmark::State& state) { TimeOneKeyAtSpreadPlaces(state, false); }
BENCHMARK(BM_UndoOneKeyAtSpreadPlaces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RedoOneKeyAtSpreadPlaces(benchmark::State& state) { TimeOneKeyAtSpreadPlaces(state, true); }
BENCHMARK(BM_RedoOneKeyAtSpreadPlaces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// args: pages, percent, paragraphs. Numbering on a selection from a third
// of the book's text, of that share of it (or, where paragraphs is not 0,
// of that many paragraphs), then Remove Bullets on it, then two Undos, each
// with its paint: the time is the sum; numbering_ms, remove_ms and undo_ms
// the parts, and heap_grown_MB what the heap holds after the Undos beyond
// what it held before the Numbering. The same paragraphs numbered in a
// shorter and a longer book cost alike where the commands cost by what
// they change.
void BM_ListCommandsOnABook(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int percent = static_cast<int>(state.range(1));
  const int paragraphs = static_cast<int>(state.range(2));
  double numberingMs = 0, removeMs = 0, undoMs = 0, grown = 0;
  int32_t elements = 0;
  for (auto _ : state) {
    TLargeBook book(pages);
    elements = book.Ed->ElementCount();
    const int32_t from = book.Length / 3;
    int32_t length = static_cast<int32_t>(static_cast<int64_t>(book.Length) * percent / 100);
    if (paragraphs > 0) {
      const UString text = book.Ed->PlainText();
      size_t at = static_cast<size_t>(from);
      for (int p = 0; p < paragraphs && at != UString::npos; ++p) at = text.find(u'\n', at + 1);
      length = static_cast<int32_t>((at == UString::npos ? text.size() : at) - static_cast<size_t>(from));
    }
    auto select = [&] {
      book.Ed->SetSelStart(from);
      book.Ed->SetSelLength(length);
    };
    const double heapBefore = bench::HeapMegabytes();
    select();
    auto t0 = Clock::now();
    book.Ed->SetSelectionBullets(TBulletType::btNumber);
    book.Paint();
    numberingMs = MsSince(t0);
    select();
    t0 = Clock::now();
    book.Ed->RemoveSelectionBullets();
    book.Paint();
    removeMs = MsSince(t0);
    t0 = Clock::now();
    book.Ed->Undo();
    book.Paint();
    book.Ed->Undo();
    book.Paint();
    undoMs = MsSince(t0);
    grown = bench::HeapMegabytes() - heapBefore;
    state.SetIterationTime((numberingMs + removeMs + undoMs) / 1000.0);
    if (book.Ed->PlainLength() != book.Length) state.SkipWithError("Undo did not bring the text back");
  }
  state.counters["numbering_ms"] = numberingMs;
  state.counters["remove_ms"] = removeMs;
  state.counters["undo_ms"] = undoMs;
  state.counters["heap_grown_MB"] = grown;
  state.counters["elements"] = elements;
}
BENCHMARK(BM_ListCommandsOnABook)
    ->ArgNames({"pages", "percent", "paragraphs"})
    ->Args({2000, 0, 1222})
    ->Args({10000, 0, 1222})
    ->Args({10000, 1, 0})
    ->Args({10000, 2, 0})
    ->Args({10000, 10, 0})
    ->Args({10000, 50, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
