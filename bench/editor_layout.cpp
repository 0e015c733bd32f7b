// bench-libs: richedit Qt6::Gui
// Layout and paint of a 100-page document of mixed runs (about 6,000 lines)
// on the installed fonts; and edits with their paint on 100-, 1,000- and
// 10,000-page books (runs, bullet lists, a picture every ten pages), laid
// out from the changed paragraph and painted from the line index, side by
// side with a layout of every line and a paint that walks from the first
// line. Paste of 100 KB of plain text into those books: element by element
// (how it was done before), in one step, and through the clipboard with its
// undo step; with the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <memory>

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
  explicit Fixture(int pages = 100, bool book = false) {
    ed.SetSize(800, 1000);
    bench::FillDocument(ed, pages, book);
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
    ed.SetCaret(static_cast<int32_t>(ed.PlainText().size() / 2));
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
  const auto middle = static_cast<int32_t>(ed.PlainText().size() / 2);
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
