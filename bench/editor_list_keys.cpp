// bench-libs: richedit Qt6::Gui
// Keys after a click, in one numbered list of 10,000 items (each item a
// line of words, made a list by the Numbering command) and in a 10,000-page
// book of long runs without any list: a key, typing on (the keys after the
// first, as a user types a word), Enter, Delete and Backspace. A click in
// the middle of the view at a place through the document comes before each
// edit (not timed); the edit is timed alone, its paint of the 800 x 1000
// view apart (paint_ms). In the list, Enter, Delete and Backspace change
// the numbers of every item after the caret, a key and typing on change
// none. The same keys at the end of the list's last item (a paragraph
// follows the list), where an edit changes no number but the new item's,
// and in a bullet list of as many items, whose labels no edit changes.
// Delete of a letter, Enter and Backspace after a click inside the first,
// the middle and the last item of each list: Delete and Backspace of a
// letter change no number. The undo list starts from a kept copy of the
// document, as the Documents tab keeps one after a load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include <QImage>

#include "EditorBenchDocument.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "richedit/DvxRichEditor.h"

namespace {

using namespace richedit;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class BenchEditor : public TDvxRichEditor {
 public:
  BenchEditor() : TDvxRichEditor(nullptr) {
    plat::EnsureGuiApplication();
    AlwaysFocus = true;
  }
  using TDvxRichEditor::SetCaret;
};

enum TDocumentKind { dkNumberedList, dkPlainBook, dkBulletList };
enum TEditPlace { epClick, epListEnd, epFirstItem, epMiddleItem, epLastItem };
enum TListEdit { leKey, leTypingOn, leEnter, leDelete, leBackspace };

struct TKeysDocument {
  BenchEditor Ed;
  plat::TBitmap Target;
  explicit TKeysDocument(TDocumentKind kind) {
    Ed.SetSize(800, 1000);
    Target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
    if (kind == dkPlainBook) {
      bench::FillDocument(Ed, 10000, false, true);
    } else {
      Ed.BeginUpdate();
      for (int i = 0; i < 10000; ++i) {
        Ed.AddText(u"item " + plat::IntToStr(i) + u" of the long numbered list, a line of a few words");
        Ed.AddLineBreak();
      }
      Ed.EndUpdate();
      Ed.SelectAll();
      Ed.SetSelectionBullets(kind == dkBulletList ? TBulletType::btCircle : TBulletType::btNumber);
      Ed.AddText(u"A paragraph after the list.");
    }
    Ed.ResetUndoRedo();
    // As the Documents tab keeps it after a load.
    if constexpr (requires { Ed.KeepBaseStep(); }) Ed.KeepBaseStep();
    Ed.RefreshAll();
    Ed.SetCaret(TCaretPos::cpBeginDoc);
    Ed.CaretToSelection();
    Paint();
  }
  void Paint() {
    plat::TCanvas canvas(Target);
    Ed.Paint(canvas);
  }
  // A click in the middle of the view, scrolled to the given share of the
  // document's height.
  void ClickAt(double share) {
    Ed.SetScrollTop(share * Ed.ContentHeight());
    Paint();
    TShiftState left;
    left.Left = true;
    Ed.MouseDown(left, 300, 500);
    Ed.MouseUp(300, 500);
    Paint();
  }
  // The caret at the end of the last line before the document's last
  // paragraph (in a list document, the end of the list's last item), as
  // the keys take it there.
  void ToListEnd() {
    TShiftState ctrl;
    ctrl.Ctrl = true;
    Ed.KeyDown(vk::End, 0, ctrl);
    Ed.KeyDown(vk::Up, 0, {});
    Ed.KeyDown(vk::End, 0, {});
    Paint();
  }
  // A click on the text of the first, middle or last list item, scrolled
  // into view and drawn.
  void ToItem(TEditPlace place) {
    std::vector<int32_t> items;
    for (int32_t i = 0; i < Ed.ElementCount(); ++i)
      if (Is<TBulletElement>(Ed.ElementAt(i))) items.push_back(i);
    if (items.empty()) return;
    const size_t k = place == epFirstItem ? 0 : place == epMiddleItem ? items.size() / 2 : items.size() - 1;
    int32_t i = items[k] + 1;
    while (i < Ed.ElementCount() && !Is<TTextElement>(Ed.ElementAt(i))) ++i;
    if (i >= Ed.ElementCount()) return;
    TREElement* target = Ed.ElementAt(i);
    Ed.SetCaret(target, 2);
    Ed.CaretToSelection();
    Ed.ScrollToCaret();
    Paint();
    // A click on the item's text, found down the view.
    TShiftState left;
    left.Left = true;
    for (int y = 2; y < 1000; y += 4) {
      Ed.MouseDown(left, 60, static_cast<float>(y));
      Ed.MouseUp(60, static_cast<float>(y));
      if (Ed.Caret.Element == target) break;
    }
    Paint();
  }
};

TKeysDocument& DocumentOf(TDocumentKind kind) {
  static TKeysDocument* documents[3] = {};
  TKeysDocument*& d = documents[kind];
  if (!d) d = new TKeysDocument(kind);  // lives until exit
  return *d;
}

// args: document, edit, place. One iteration: a click at a place through
// the document (not timed), and where the place asks, the caret taken to
// the end of the list (not timed); then the edit; typing on is the mean of the nine
// keys after the first. The time is the median of the iterations.
void BM_KeysAfterClick(benchmark::State& state) {
  const auto kind = static_cast<TDocumentKind>(state.range(0));
  const auto edit = static_cast<TListEdit>(state.range(1));
  const auto place = static_cast<TEditPlace>(state.range(2));
  TKeysDocument& d = DocumentOf(kind);
  BenchEditor& ed = d.Ed;
  std::vector<double> edits, paints;
  double share = 0.13;
  for (auto _ : state) {
    share = share + 0.29 > 0.9 ? share + 0.29 - 0.8 : share + 0.29;
    if (place >= epFirstItem) {
      d.ToItem(place);
    } else {
      d.ClickAt(share);
      if (place == epListEnd) d.ToListEnd();
    }
    double ms = 0;
    if (edit == leTypingOn) {
      ed.KeyDown(u'x', u'x', {});
      d.Paint();
      for (int k = 0; k < 9; ++k) {
        const auto t0 = Clock::now();
        ed.KeyDown(u'y', u'y', {});
        ms += MsSince(t0) / 9;
        d.Paint();
      }
    } else {
      const auto t0 = Clock::now();
      if (edit == leKey) ed.KeyDown(u'x', u'x', {});
      else if (edit == leEnter) ed.KeyDown(vk::Return, 0, {});
      else if (edit == leDelete) ed.KeyDown(vk::Delete, 0, {});
      else ed.KeyDown(vk::Back, 0, {});
      ms = MsSince(t0);
    }
    edits.push_back(ms);
    const auto t0 = Clock::now();
    d.Paint();
    paints.push_back(MsSince(t0));
    state.SetIterationTime(ms / 1000.0);
  }
  bench::EditCounters(state, std::move(edits), std::move(paints), ed.ElementCount());
}
BENCHMARK(BM_KeysAfterClick)
    ->ArgNames({"doc", "edit", "at"})
    ->ArgsProduct({{dkNumberedList, dkPlainBook, dkBulletList},
                   {leKey, leTypingOn, leEnter, leDelete, leBackspace},
                   {epClick, epListEnd}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysAfterClick)
    ->Name("BM_KeysInAnItem")
    ->ArgNames({"doc", "edit", "at"})
    ->ArgsProduct({{dkNumberedList, dkBulletList},
                   {leDelete, leEnter, leBackspace},
                   {epFirstItem, epMiddleItem, epLastItem}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The key after Numbering or Remove Bullets over the whole list and a Down
// (which, as any caret key, lets the key take an undo step of its own): the
// step holds every element the command changed. With the window idle
// between the Down and the key (idle:1) it prepares that step, where the
// build can; the command and the Down are not timed.
void BM_KeyAfterListCommand(benchmark::State& state) {
  const bool idle = state.range(0) != 0;
  TKeysDocument& d = DocumentOf(dkNumberedList);
  BenchEditor& ed = d.Ed;
  std::vector<double> edits, paints;
  for (auto _ : state) {
    ed.SelectAll();
    // Numbering a list that has it takes it away; the next turn puts it back.
    ed.SetSelectionBullets(TBulletType::btNumber);
    ed.SetSelLength(0);
    d.Paint();
    d.ClickAt(0.5);
    ed.KeyDown(vk::Down, 0, {});
    d.Paint();
    // (A generic lambda, so that a build without the call compiles.)
    [idle](auto& e) {
      if constexpr (requires { e.PrepareUndoStep(); })
        if (idle) e.PrepareUndoStep();
    }(ed);
    const auto t0 = Clock::now();
    ed.KeyDown(u'x', u'x', {});
    const double ms = MsSince(t0);
    edits.push_back(ms);
    const auto t1 = Clock::now();
    d.Paint();
    paints.push_back(MsSince(t1));
    state.SetIterationTime(ms / 1000.0);
  }
  bench::EditCounters(state, std::move(edits), std::move(paints), ed.ElementCount());
}
BENCHMARK(BM_KeyAfterListCommand)->ArgName("idle")->Arg(0)->Arg(1)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
