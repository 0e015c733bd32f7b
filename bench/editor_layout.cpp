// bench-libs: richedit Qt6::Gui
// Layout and paint of a 100-page document of mixed runs (about 6,000 lines)
// on the installed fonts; and edits with their paint on 100-, 1,000- and
// 10,000-page books (runs, bullet lists, a picture every ten pages), laid
// out from the changed paragraph and painted from the line index, side by
// side with a layout of every line and a paint that walks from the first
// line. Paste of 100 KB of plain text into those books: element by element
// (how it was done before), in one step, and through the clipboard with its
// undo step; with the peak memory of the process. The undo step made by
// the first key, Enter or Delete after a caret move, a paste with its undo
// step, and the peak memory of a 10,000-page book that is edited, pasted
// into and undone, each with undo steps that share unchanged elements and
// with whole copies of the document (as before), side by side; the peak
// also of the same book in long runs (0.74 M elements instead of 1.68 M).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <QImage>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextMeasurer.h"
#include "EditorBenchDocument.h"
#include "platform/ui/ClipBoard.h"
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
  using TDvxRichEditor::SetCaret;
  using TDvxRichEditor::TakeElement;
  using TDvxRichEditor::PushUndo;
  // Keeps the newest undo step only: a bench that makes a step each time
  // would otherwise hold one whole copy of the book per step.
  void DropOldSteps() {
    if (undoList_.size() > 1) undoList_.erase(undoList_.begin(), undoList_.end() - 1);
    undoIndex_ = static_cast<int32_t>(undoList_.size()) - 1;
  }
  // PlainText().size() without making the text: the text of a 10,000-page
  // book is some 150 MB, more than a step of the edits measured holds.
  int32_t PlainLength() const {
    size_t n = 0;
    for (const auto& e : Elements()) n += ElementPlainText(*e).size();
    return static_cast<int32_t>(n);
  }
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
  explicit Fixture(int pages = 100, bool book = false, bool longRuns = false) {
    ed.SetSize(800, 1000);
    bench::FillDocument(ed, pages, book, longRuns);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

Fixture& Sized(int pages) {
  static std::map<int, std::unique_ptr<Fixture>> documents;
  auto& f = documents[pages];
  if (!f) {
    f = std::make_unique<Fixture>(pages, true);
    f->ed.RefreshAll();
    // The first edit after opening copies the document for undo; the
    // edits measured are the ones after it.
    f->ed.SetCaret(TCaretPos::cpEndDoc);
    f->ed.InsertChar(u'x');
  }
  return *f;
}

// The peak memory of a book, measured in child processes (below). It runs
// first: a child forked after painting has started the graphics library's
// worker threads would wait for ever on threads it does not have.
void BM_BookPeakMemory(benchmark::State& state);
BENCHMARK(BM_BookPeakMemory)
    ->ArgNames({"share", "long_runs"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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

namespace {

enum TEditKind { ekKeyAtEnd, ekKeyInMiddle, ekEnterInMiddle, ekPaintOnly };

// args: pages, edit, whether layout and paint reuse the last pass (1) or
// go over every line (0). One iteration is one edit and one paint.
void BM_Edit(benchmark::State& state) {
  Fixture& f = Sized(static_cast<int>(state.range(0)));
  const auto kind = static_cast<TEditKind>(state.range(1));
  const bool reuse = state.range(2) != 0;
  TDvxRichEditor::UseIncrementalLayout = reuse;
  TDvxRichEditor::UseLineIndex = reuse;
  BenchEditor& ed = f.ed;
  if (kind == ekKeyAtEnd || kind == ekPaintOnly)
    ed.SetCaret(TCaretPos::cpEndDoc);
  else
    ed.SetCaret(ed.PlainLength() / 2);
  ed.CaretToSelection();
  ed.ScrollToCaret();
  ed.UpdateScrollRange();
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  auto editAndPaint = [&] {
    if (kind == ekKeyAtEnd || kind == ekKeyInMiddle) ed.InsertChar(u'x');
    if (kind == ekEnterInMiddle) ed.BreakParagraph();
    plat::TCanvas canvas(target);
    ed.Paint(canvas);
  };
  // One edit before the measured ones: the benchmark before may have
  // painted every line, which the next layout pass undoes element by
  // element.
  editAndPaint();
  for (auto _ : state) editAndPaint();
  state.counters["elements"] = ed.ElementCount();
  TDvxRichEditor::UseIncrementalLayout = true;
  TDvxRichEditor::UseLineIndex = true;
}
BENCHMARK(BM_Edit)
    ->ArgNames({"pages", "edit", "reuse"})
    ->ArgsProduct({{100, 1000, 10000}, {ekKeyAtEnd, ekKeyInMiddle, ekEnterInMiddle, ekPaintOnly}, {0, 1}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// pwNone places the caret and paints only: what every way pays besides the paste.
enum TPasteWay { pwOneByOne, pwBatched, pwClipboard, pwNone };

// About 100 KB of text in 2,000 lines, cut into elements as a paste cuts it.
UString PasteText() {
  UString text;
  for (int line = 0; text.size() < 100 * 1024; ++line)
    text += u"Pasted line " + plat::IntToStr(line) + u" with some words\tand a tab to fill it out\r\n";
  return text;
}

// The former paste: every element put in place on its own.
void InsertOneByOne(BenchEditor& ed, UStringView value) {
  TREElement* placeholder = ed.InsertText(u"");
  int32_t i = ed.IndexOfElement(placeholder);
  ed.BeginUpdate();
  UString s;
  for (char16_t c : value) {
    if (c == u'\t' || c == u'\n') {
      if (!s.empty()) ed.InsertText(i++, s);
      s.clear();
      if (c == u'\t') ed.InsertElementAt(i++, std::make_unique<TTabElement>());
      else ed.InsertElementAt(i++, std::make_unique<TLineBreakElement>());
    } else if (c != u'\r') {
      s += c;
    }
  }
  TREElement* result = ed.InsertText(i, s);
  ed.TakeElement(placeholder);
  ed.SetCaret(result, static_cast<int32_t>(s.size()));
  ed.CaretToSelection();
  ed.EndUpdate();
}

// args: pages, way. One iteration is one paste in the middle of the book and one paint.
void BM_PasteText(benchmark::State& state) {
  Fixture& f = Sized(static_cast<int>(state.range(0)));
  const auto way = static_cast<TPasteWay>(state.range(1));
  BenchEditor& ed = f.ed;
  const UString text = PasteText();
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  if (way == pwClipboard) {
    plat::TDvxClipBoard clipboard;
    clipboard.Clear();
    clipboard.SetText(text);
    clipboard.Put();
  }
  const auto middle = ed.PlainLength() / 2;
  for (auto _ : state) {
    ed.SetCaret(middle);
    ed.CaretToSelection();
    if (way == pwOneByOne) InsertOneByOne(ed, text);
    else if (way == pwBatched) ed.InsertMultiLineText(text);
    else if (way == pwClipboard) ed.PasteFromClipboard();
    plat::TCanvas canvas(target);
    ed.Paint(canvas);
  }
  ed.ResetUndoRedo();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["elements"] = ed.ElementCount();
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PasteText)
    ->ArgNames({"pages", "way"})
    ->ArgsProduct({{100, 1000, 10000}, {pwOneByOne, pwBatched, pwClipboard, pwNone}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

enum TFirstEdit { feKey, feEnter, feDelete };

// args: pages, edit, whether undo steps share unchanged elements (1) or copy
// the whole document (0). One iteration is the edit that takes the undo
// step after a caret move (the move itself is not timed), and one paint.
void BM_FirstEditAfterCaretMove(benchmark::State& state) {
  Fixture& f = Sized(static_cast<int>(state.range(0)));
  const auto edit = static_cast<TFirstEdit>(state.range(1));
  const bool share = state.range(2) != 0;
  BenchEditor& ed = f.ed;
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  TDvxRichEditorBase::ShareUndoCopies = share;
  const auto length = ed.PlainLength();
  int32_t where = length / 3;
  // The step before the measured ones, so that both ways start from one;
  // and a paint, as a window shows the document before the first key: the
  // first paint makes the control's paint buffer, whose first pages cost
  // as much as the edit where the heap holds no free block for it.
  ed.ArmUndo();
  ed.InsertChar(u'x');
  {
    plat::TCanvas canvas(target);
    ed.Paint(canvas);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ed.DropOldSteps();
    where = (where + 7919) % (length - 10);
    ed.SetCaret(where);
    ed.CaretToSelection();
    state.ResumeTiming();
    ed.ArmUndo();  // what the caret keys and a click do
    if (edit == feKey) ed.InsertChar(u'x');
    else if (edit == feEnter) ed.BreakParagraph();
    else ed.DeleteCharAt(false);
    plat::TCanvas canvas(target);
    ed.Paint(canvas);
  }
  TDvxRichEditorBase::ShareUndoCopies = true;
  ed.DropOldSteps();
  state.counters["elements"] = ed.ElementCount();
  state.counters["undo_steps"] = ed.UndoCount();
}
BENCHMARK(BM_FirstEditAfterCaretMove)
    ->ArgNames({"pages", "edit", "share"})
    ->ArgsProduct({{100, 1000, 10000}, {feKey, feEnter, feDelete}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The minor page faults of the process so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// args: pages, share. One iteration is a paste of 100 KB of plain text
// through the clipboard in the middle of the book, with its undo step, and
// one paint.
void BM_PasteWithUndo(benchmark::State& state) {
  Fixture& f = Sized(static_cast<int>(state.range(0)));
  const bool share = state.range(1) != 0;
  BenchEditor& ed = f.ed;
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  plat::TDvxClipBoard clipboard;
  clipboard.Clear();
  clipboard.SetText(PasteText());
  clipboard.Put();
  TDvxRichEditorBase::ShareUndoCopies = share;
  ed.ArmUndo();
  ed.InsertChar(u'x');
  const auto middle = ed.PlainLength() / 2;
  // The pages first touched by the pastes: what they cost depends on
  // whether the heap has free memory left by earlier work, which differs
  // with the benchmarks that ran before on the same book.
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ed.DropOldSteps();
    const long before = MinorFaults();
    state.ResumeTiming();
    ed.SetCaret(middle);
    ed.CaretToSelection();
    ed.PasteFromClipboard();
    plat::TCanvas canvas(target);
    ed.Paint(canvas);
    state.PauseTiming();
    faults += MinorFaults() - before;
    state.ResumeTiming();
  }
  TDvxRichEditorBase::ShareUndoCopies = true;
  ed.DropOldSteps();
  state.counters["elements"] = ed.ElementCount();
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PasteWithUndo)
    ->ArgNames({"pages", "share"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A 10,000-page book opened, laid out and painted, then three caret moves
// each with a typed key, one paste of 100 KB with its undo step and one
// Undo: the peak memory of that, in a child process of its own so that the
// documents of the other benchmarks do not count; and what the heap holds
// after each stage (the document alone, laid out, with its first undo step,
// pasted into, after the Undo). args: share, and whether the book is made
// of long runs (about 0.74 M elements, as the document the peak was first
// measured on) or of the short runs of the other benchmarks (1.68 M).
void BM_BookPeakMemory(benchmark::State& state) {
  const bool share = state.range(0) != 0;
  const bool longRuns = state.range(1) != 0;
  plat::EnsureGuiApplication();
  const UString pasted = PasteText();
  constexpr int kStages = 5;
  static const char* const stageNames[kStages] = {"heap_doc_MB", "heap_laid_MB", "heap_step_MB", "heap_paste_MB",
                                                  "heap_undo_MB"};
  double peak = 0, grown = 0, elements = 0, stages[kStages] = {};
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      // The peak so far is the parent's: start it again from here.
      if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
      }
      const double start = bench::StatusMegabytes("VmRSS");
      const double heapStart = bench::HeapMegabytes();
      double heap[kStages] = {};
      auto stage = [&](int k) { heap[k] = bench::HeapMegabytes() - heapStart; };
      TDvxRichEditorBase::ShareUndoCopies = share;
      {
        Fixture book(10000, true, longRuns);
        BenchEditor& ed = book.ed;
        const double count = ed.ElementCount();
        stage(0);
        ed.RefreshAll();
        stage(1);
        plat::TBitmap target;
        target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
        const auto length = ed.PlainLength();
        for (int k = 0; k < 3; ++k) {
          ed.SetCaret(length / 4 * (k + 1));
          ed.CaretToSelection();
          ed.ArmUndo();
          ed.InsertChar(u'x');
          plat::TCanvas canvas(target);
          ed.Paint(canvas);
          if (k == 0) stage(2);
        }
        ed.SetCaret(length / 2);
        ed.CaretToSelection();
        ed.PushUndo();  // as a paste does
        ed.InsertMultiLineText(pasted);
        stage(3);
        ed.Undo();
        plat::TCanvas canvas(target);
        ed.Paint(canvas);
        stage(4);
        double values[3 + kStages] = {bench::StatusMegabytes("VmHWM"), bench::StatusMegabytes("VmHWM") - start, count};
        std::copy(heap, heap + kStages, values + 3);
        if (write(fds[1], values, sizeof values) != static_cast<ssize_t>(sizeof values)) _exit(2);
      }
      _exit(0);
    }
    close(fds[1]);
    double values[3 + kStages] = {};
    const bool got = read(fds[0], values, sizeof values) == static_cast<ssize_t>(sizeof values);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got) {
      state.SkipWithError("the child process gave no figures");
      break;
    }
    peak = values[0];
    grown = values[1];
    elements = values[2];
    std::copy(values + 3, values + 3 + kStages, stages);
  }
  state.counters["peak_MB"] = peak;
  state.counters["book_MB"] = grown;
  state.counters["elements"] = elements;
  for (int k = 0; k < kStages; ++k) state.counters[stageNames[k]] = stages[k];
}

}  // namespace
