// bench-libs: richedit Qt6::Gui
// The editor at book length, as a user meets it: RTF files whose
// paragraphs switch font, size or bold twice each, loaded at 2,000 and
// 8,000 paragraphs (time and peak memory, in child processes of their own,
// each bounded in time and address space); and on a 10,000-page book of
// long runs (about 0.74 M elements): the first key and Enter after the
// book is loaded, after an Undo, after a caret move that follows an
// Enter and after a caret move with no undo step kept; a paste of 100 KB through the clipboard and
// its Undo; a paste right after an Undo and one with an empty undo list;
// and ten pastes in a row (the slowest); what the Undo button asks after
// an edit. Each edit is followed by a paint of the 800 x 1000 view, as the
// window asks for one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "EditorBenchDocument.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Stream.h"
#include "platform/ui/ClipBoard.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorIO.h"

namespace {

using namespace richedit;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- RTF loads

enum TSpanKind { skBold, skFonts, skSizes };
const char* const kSpanNames[] = {"bold", "fonts", "sizes"};
const char* const kSpans[] = {"{\\b %s}", "{\\f1 %s}", "{\\fs16 %s}"};

// Paragraphs that switch twice each, as code spans in documentation do.
std::filesystem::path FontRunsFile(TSpanKind kind, int paragraphs) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("dravix_bench_" + std::string(kSpanNames[kind]) + "_" + std::to_string(paragraphs) + ".rtf");
  if (std::filesystem::exists(file)) return file;
  auto span = [&](const char* text) {
    std::string s = kSpans[kind];
    return s.replace(s.find("%s"), 2, text);
  };
  std::ofstream out(file, std::ios::binary);
  out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Mono;}}\n";
  for (int p = 0; p < paragraphs; ++p)
    out << (p > 0 ? "\n" : "") << "\\pard Call " << span("fs.read(fd)") << " to read and " << span("fs.close(fd)")
        << " to close; words words words.\\par";
  out << "\n}";
  return file;
}

// Work that may be quadratic runs in a child process: after kLimitSeconds
// or at kLimitMB of address space it is stopped (its time is then a lower
// bound, its memory -1, and *_stopped is 1): a quadratic load of 8,000
// paragraphs takes minutes and gigabytes that a shared machine does not
// have to give.
constexpr unsigned kLimitSeconds = 60;
constexpr rlim_t kLimitMB = 3072;

struct TLoadFigures {
  double Ms = -1, PeakMB = -1;
  bool Stopped = true;  // out of time or memory: Ms is a lower bound
  double Parts[3] = {-1, -1, -1};  // what the work reports besides
};

// Runs work in a child bounded as above; work fills up to three figures of
// its own. The time is that of the whole work, the memory its peak.
template <class TWork>
TLoadFigures RunInChild(TWork work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const auto t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(kLimitSeconds);
    const rlimit limit{kLimitMB << 20, kLimitMB << 20};
    setrlimit(RLIMIT_AS, &limit);
    const double start = bench::StatusMegabytes("VmHWM");
    const auto begin = Clock::now();
    double values[5] = {0, 0, -1, -1, -1};
    work(values + 2);
    values[0] = MsSince(begin);
    values[1] = bench::StatusMegabytes("VmHWM") - start;
    if (write(fds[1], values, sizeof values) != static_cast<ssize_t>(sizeof values)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  double values[5] = {-1, -1, -1, -1, -1};
  const bool got = read(fds[0], values, sizeof values) == static_cast<ssize_t>(sizeof values);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got) return {values[0], values[1], false, {values[2], values[3], values[4]}};
  // Stopped: the time it was given, or what it took to fail.
  return {MsSince(t0), -1, true};
}

// A child loads the file as the Documents tab does (into a scratch editor,
// then into the control) and reports the time and its peak memory.
TLoadFigures LoadInChild(const std::filesystem::path& file) {
  return RunInChild([&](double*) {
    TDvxRichEditorBase scratch;
    scratch.Font = TFont{u"Liberation Serif", 12, TFontStyles::None};
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&scratch);
    io.Load(file);
    plat::TMemoryStream m;
    scratch.SaveToStream(m);
    m.SetPosition(0);
    TDvxRichEditorBase ed;
    ed.LoadFromStream(m);
  });
}

// args: paragraphs. One iteration loads the bold, the font and the size
// file, each in a child of its own; the time is that of the font file.
void BM_LoadFontRunsRTF(benchmark::State& state) {
  const int paragraphs = static_cast<int>(state.range(0));
  TLoadFigures figures[3];
  for (auto _ : state) {
    for (int k : {skBold, skFonts, skSizes}) figures[k] = LoadInChild(FontRunsFile(static_cast<TSpanKind>(k), paragraphs));
    state.SetIterationTime(figures[skFonts].Ms / 1000.0);
  }
  for (int k : {skBold, skFonts, skSizes}) {
    state.counters[std::string(kSpanNames[k]) + "_ms"] = figures[k].Ms;
    state.counters[std::string(kSpanNames[k]) + "_MB"] = figures[k].PeakMB;
    state.counters[std::string(kSpanNames[k]) + "_stopped"] = figures[k].Stopped;
  }
  state.counters["fonts_per_bold"] = figures[skFonts].Ms / figures[skBold].Ms;
  state.counters["sizes_per_bold"] = figures[skSizes].Ms / figures[skBold].Ms;
}
// First: a child forked after painting has started the graphics library's
// worker threads would wait for ever on threads it does not have.
BENCHMARK(BM_LoadFontRunsRTF)
    ->ArgName("paragraphs")
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- a 10,000-page book

class BenchEditor : public TDvxRichEditor {
 public:
  BenchEditor() : TDvxRichEditor(nullptr) {
    plat::EnsureGuiApplication();
    AlwaysFocus = true;
  }
  int32_t PlainLength() const {
    size_t n = 0;
    for (const auto& e : Elements()) n += ElementPlainText(*e).size();
    return static_cast<int32_t>(n);
  }
};

// ---- a document built through the editor's calls and saved

// A program's report: N paragraphs appended one by one through the control
// as a program fills it (a heading every 20 paragraphs, runs of plain, bold,
// italic and another font, a link now and then), then saved as RTF and in
// the native format. In a child, as the loads above: the build outgrows a
// shared machine where it is quadratic.
TLoadFigures BuildAndSaveInChild(int paragraphs) {
  return RunInChild([&](double* parts) {
    const auto dir = std::filesystem::temp_directory_path();
    auto begin = Clock::now();
    BenchEditor ed;
    ed.SetSize(800, 1000);
    const TFont plain{u"Liberation Serif", 12, TFontStyles::None};
    const TFont heading{u"Liberation Sans", 16, TFontStyles::fsBold};
    const TFont bold{u"Liberation Serif", 12, TFontStyles::fsBold};
    const TFont italic{u"Liberation Serif", 12, TFontStyles::fsItalic};
    const TFont mono{u"Liberation Mono", 10, TFontStyles::None};
    for (int p = 0; p < paragraphs; ++p) {
      const UString n = plat::IntToStr(p);
      if (p % 20 == 0) {
        ed.AddText(u"Section " + n, heading);
        ed.AddLineBreak();
      }
      ed.AddText(u"Paragraph " + n + u" of the report states ", plain);
      ed.AddText(u"what was measured", p % 3 == 0 ? bold : italic);
      ed.AddText(u" and calls ", plain);
      ed.AddText(u"read(" + n + u")", mono);
      if (p % 10 == 5) {
        ed.AddText(u"; see ", plain);
        ed.AddHyperlink(u"the appendix", u"https://example.org/appendix/" + n);
      }
      ed.AddText(u" before the figures are compared with the month before.", plain);
      ed.AddLineBreak();
    }
    parts[0] = MsSince(begin);
    begin = Clock::now();
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&ed);
    io.Save(dir / "dravix_bench_built.rtf");
    parts[1] = MsSince(begin);
    begin = Clock::now();
    ed.SaveToFile(dir / "dravix_bench_built.rte");
    parts[2] = MsSince(begin);
    std::filesystem::remove(dir / "dravix_bench_built.rtf");
    std::filesystem::remove(dir / "dravix_bench_built.rte");
  });
}

// args: paragraphs. The time is that of the whole child (build and both
// saves); build_ms, rtf_ms and native_ms are its parts.
void BM_BuildAndSave(benchmark::State& state) {
  TLoadFigures figures;
  for (auto _ : state) {
    figures = BuildAndSaveInChild(static_cast<int>(state.range(0)));
    state.SetIterationTime(figures.Ms / 1000.0);
  }
  state.counters["build_ms"] = figures.Parts[0];
  state.counters["rtf_ms"] = figures.Parts[1];
  state.counters["native_ms"] = figures.Parts[2];
  state.counters["peak_MB"] = figures.PeakMB;
  state.counters["stopped"] = figures.Stopped;
}
BENCHMARK(BM_BuildAndSave)
    ->ArgName("paragraphs")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- an office suite's RTF of a long manual page

// Made once by make_manual_rtf.py (LibreOffice converts a page of HTML):
// about 2.2 MB of RTF. Empty when LibreOffice or Python is missing.
std::filesystem::path ManualRTF() {
  const auto file = std::filesystem::temp_directory_path() / "dravix_bench_manual.rtf";
  if (std::filesystem::exists(file)) return file;
  const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/make_manual_rtf.py' '" + file.string() +
                              "' 95 > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) return {};
  return file;
}

// LibreOffice's load of the file without its start-up (office_load_ms.py:
// the fastest of three loads in one running office, less the fastest load
// of a one-line RTF there), and that least load; -1 on failure.
std::pair<double, double> OfficeLoadMs(const std::filesystem::path& file) {
  const std::string command =
      "/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/office_load_ms.py' '" + file.string() + "' 3 2> /dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return {-1, -1};
  double ms = -1, least = -1;
  if (std::fscanf(p, "%lf %lf", &ms, &least) != 2) ms = least = -1;
  return ::pclose(p) == 0 ? std::pair{ms, least} : std::pair{-1.0, -1.0};
}

// One iteration: our load of the manual (as the Documents tab loads it, in
// a child, with its peak memory) and LibreOffice's load of the same file.
// The time is ours.
void BM_LoadManualRTF(benchmark::State& state) {
  const auto file = ManualRTF();
  if (file.empty()) {
    state.SkipWithError("LibreOffice is missing: no manual page");
    return;
  }
  TLoadFigures ours;
  std::pair<double, double> office{-1, -1};
  for (auto _ : state) {
    ours = LoadInChild(file);
    office = OfficeLoadMs(file);
    state.SetIterationTime(ours.Ms / 1000.0);
  }
  state.counters["ours_ms"] = ours.Ms;
  state.counters["ours_MB"] = ours.PeakMB;
  state.counters["office_ms"] = office.first;
  state.counters["office_least_ms"] = office.second;
  state.counters["ours_per_office"] = ours.Ms / office.first;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_LoadManualRTF)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Where the editor keeps a copy of a document it took for the next undo
// step (editors before that have no such call).
template <class TEditor>
void KeepBaseStepOf(TEditor& ed) {
  if constexpr (requires { ed.KeepBaseStep(); }) ed.KeepBaseStep();
}

// What the editor window does once it is idle (editors before that do
// nothing then): with the undo list empty and no copy kept, it keeps one
// for the next step, in slices where the editor takes it so. The time it
// took in all, and its longest slice, in ms.
struct TIdleTime {
  double Total = 0;
  double LongestSlice = 0;
};
template <class TEditor>
TIdleTime IdleWindowOf(TEditor& ed) {
  TIdleTime idle;
  auto slice = [&](auto&& take) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = take();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    idle.Total += ms;
    idle.LongestSlice = std::max(idle.LongestSlice, ms);
    return done;
  };
  if constexpr (requires { ed.KeepBaseStepFor(1.0); }) {
    while (ed.LacksBaseStep() && !slice([&] { return ed.KeepBaseStepFor(TEditor::BaseStepSliceMs); })) {
    }
  } else if constexpr (requires { ed.LacksBaseStep(); }) {
    if (ed.LacksBaseStep()) slice([&] {
        ed.KeepBaseStep();
        return true;
      });
  }
  return idle;
}

// The book saved once; each row loads it afresh as the Documents tab
// takes a loaded document (cleared, the undo list emptied, the stream read).
struct TBook {
  const std::filesystem::path File;
  plat::TMemoryStream Saved;
  BenchEditor Ed;
  plat::TBitmap Target;
  int32_t Length = 0;
  // With lists and pictures, as a book has them, or the same paragraphs
  // without (where no list mark lies before the caret).
  explicit TBook(bool lists)
      : File(std::filesystem::temp_directory_path() /
             (lists ? "dravix_bench_book.rte" : "dravix_bench_plain_book.rte")) {
    {
      BenchEditor maker;
      maker.SetSize(800, 1000);
      bench::FillDocument(maker, 10000, lists, true);
      maker.SaveToStream(Saved);
      maker.SaveToFile(File);
    }
    Ed.SetSize(800, 1000);
    Target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  }
  // LoadFromFile (which keeps the document read as the first undo step),
  // or as the Documents tab takes a document a scratch editor read (the
  // undo list left empty; a copy kept for the next step where the editor
  // keeps one, unless keepBase is false).
  void Load(bool fromFile, bool keepBase = true) {
    if (fromFile) {
      Ed.LoadFromFile(File);
    } else {
      Saved.SetPosition(0);
      Ed.Clear();
      Ed.ResetUndoRedo();
      Ed.LoadFromStream(Saved);
      if (keepBase) KeepBaseStepOf(Ed);
    }
    Ed.Modified = false;
    Length = Ed.PlainLength();
    Paint();
  }
  void Paint() {
    plat::TCanvas canvas(Target);
    Ed.Paint(canvas);
  }
  // A caret move with the arrow keys, as a user makes it.
  void MoveCaretTo(int32_t offset) {
    Ed.SetCaret(offset);
    Ed.CaretToSelection();
    Ed.KeyDown(vk::Right, 0, {});
    Ed.KeyDown(vk::Left, 0, {});
    Ed.ScrollToCaret();
    Paint();
  }
  void Key() { Ed.KeyDown(u'x', u'x', {}); }
  void Enter() { Ed.KeyDown(vk::Return, 0, {}); }
  void Delete() { Ed.KeyDown(vk::Delete, 0, {}); }
};

TBook& Book(bool lists = true) {
  static TBook* books[2] = {};
  TBook*& book = books[lists ? 1 : 0];
  if (!book) {
    book = new TBook(lists);  // lives until exit; its file goes then
    std::atexit([] {
      for (const char* name : {"dravix_bench_book.rte", "dravix_bench_plain_book.rte"})
        std::filesystem::remove(std::filesystem::temp_directory_path() / name);
    });
  }
  return *book;
}

UString PasteText() {
  UString text;
  for (int line = 0; text.size() < 100 * 1024; ++line)
    text += u"Pasted line " + plat::IntToStr(line) + u" with some words\tand a tab to fill it out\r\n";
  return text;
}

void PutPasteOnClipboard() {
  plat::TDvxClipBoard clipboard;
  clipboard.Clear();
  clipboard.SetText(PasteText());
  clipboard.Put();
}

enum TFirstEditWhen {
  fwAfterLoadFromFile,
  fwAfterTabLoad,
  fwAfterUndo,
  fwAfterCaretMove,
  fwAfterCaretMoveNoStep,
  fwAfterCaretMoveNoStepIdle
};
enum TFirstEdit { feKey, feEnter, feDelete };

// args: when, edit. One iteration is the first key or Enter (with its
// paint) after the book was loaded (by LoadFromFile, or as the Documents
// tab does), after an Undo, after a caret move that follows an Enter, or
// after a caret move with no step kept (the undo list empty and no copy
// kept for the next step), and the same once the window was idle (what it
// does then is reported as idle_ms, the mean over the iterations); the
// preparation is not timed. Every row but the Undo's moves the caret with
// the arrow keys before the edit.
void BM_BookFirstEdit(benchmark::State& state) {
  TBook& b = Book();
  const auto when = static_cast<TFirstEditWhen>(state.range(0));
  const auto edit = static_cast<TFirstEdit>(state.range(1));
  int32_t where = 0;
  double idle = 0, longestSlice = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.Load(when == fwAfterLoadFromFile, when != fwAfterCaretMoveNoStep && when != fwAfterCaretMoveNoStepIdle);
    where = (where + b.Length / 3 + 7919) % (b.Length - 10);
    if (when == fwAfterUndo) {
      b.MoveCaretTo(where);
      b.Key();
      b.Key();
      b.Ed.Undo();
      b.Paint();
    } else if (when == fwAfterCaretMove) {
      b.MoveCaretTo(where);
      b.Enter();
    }
    if (when != fwAfterUndo) b.MoveCaretTo(where / 2);
    if (when == fwAfterCaretMoveNoStepIdle) {
      const TIdleTime t = IdleWindowOf(b.Ed);
      idle += t.Total;
      longestSlice = std::max(longestSlice, t.LongestSlice);
    }
    state.ResumeTiming();
    if (edit == feKey) b.Key();
    else if (edit == feEnter) b.Enter();
    else b.Delete();
    b.Paint();
  }
  state.counters["elements"] = b.Ed.ElementCount();
  state.counters["undo_steps"] = b.Ed.UndoCount();
  if (when == fwAfterCaretMoveNoStepIdle) {
    state.counters["idle_ms"] = idle / static_cast<double>(state.iterations());
    state.counters["idle_slice_max_ms"] = longestSlice;
  }
}

// args: lists, edit. Enter, Delete and a key after a caret move that
// follows an Enter, in the book with its lists and in the same book
// without any; the edit alone is timed (its paint apart, as paint_ms), at
// places through the book, and the time is the median of the iterations.
void BM_BookEditAfterMove(benchmark::State& state) {
  const bool lists = state.range(0) != 0;
  TBook& b = Book(lists);
  const auto edit = static_cast<TFirstEdit>(state.range(1));
  b.Load(false);
  int32_t where = 0;
  std::vector<double> edits, paints;
  for (auto _ : state) {
    where = (where + b.Length / 3 + 7919) % (b.Length - 10);
    b.MoveCaretTo(where);
    b.Enter();
    b.Paint();
    b.MoveCaretTo((where + b.Length / 2) % (b.Length - 10));
    auto t0 = Clock::now();
    if (edit == feKey) b.Key();
    else if (edit == feEnter) b.Enter();
    else b.Delete();
    edits.push_back(MsSince(t0));
    t0 = Clock::now();
    b.Paint();
    paints.push_back(MsSince(t0));
    state.SetIterationTime(edits.back() / 1000.0);
  }
  bench::EditCounters(state, std::move(edits), std::move(paints), b.Ed.ElementCount());
}
BENCHMARK(BM_BookEditAfterMove)
    ->ArgNames({"lists", "edit"})
    ->ArgsProduct({{1, 0}, {feKey, feEnter, feDelete}})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookFirstEdit)
    ->ArgNames({"when", "edit"})
    ->ArgsProduct({{fwAfterLoadFromFile, fwAfterTabLoad, fwAfterUndo, fwAfterCaretMove, fwAfterCaretMoveNoStep,
                    fwAfterCaretMoveNoStepIdle},
                   {feKey, feEnter, feDelete}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

enum TCanUndoAfter { cuKey, cuEnter, cuUndo, cuBold, cuBoldThenMove };

// args: after. What the edit bar's Undo button asks after each command
// (CanUndo), on the book as the Documents tab takes it: after a key, an
// Enter that follows it, an Undo of the key, a word made bold after the key
// (a step that compares every element, with no changes noted), and a caret
// move after that bold (asked once after the bold too). The question alone
// is timed.
void BM_BookCanUndo(benchmark::State& state) {
  TBook& b = Book();
  const auto after = static_cast<TCanUndoAfter>(state.range(0));
  int32_t where = 0;
  bool can = false;
  for (auto _ : state) {
    state.PauseTiming();
    b.Load(false);
    where = (where + b.Length / 3 + 7919) % (b.Length - 10);
    b.MoveCaretTo(where);
    b.Key();
    if (after == cuEnter) b.Enter();
    if (after == cuUndo) b.Ed.Undo();
    if (after == cuBold || after == cuBoldThenMove) {
      b.Ed.SetSelStart(where / 2);
      b.Ed.SetSelLength(5);
      b.Ed.SetSelectionBold(true);
    }
    if (after == cuBoldThenMove) {
      benchmark::DoNotOptimize(b.Ed.CanUndo());
      b.MoveCaretTo(where / 3);
    }
    state.ResumeTiming();
    can = b.Ed.CanUndo();
  }
  state.counters["can_undo"] = can;
}
BENCHMARK(BM_BookCanUndo)
    ->ArgNames({"after"})
    ->DenseRange(cuKey, cuBoldThenMove)
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

enum TPasteWhen { pwUndoOfPaste, pwPasteAfterUndo, pwPasteWithEmptyList };

// args: what. One iteration: the Undo of a 100 KB paste; a paste right
// after an Undo; a paste with an empty undo list. With the paint after it.
void BM_BookPaste(benchmark::State& state) {
  TBook& b = Book();
  const auto what = static_cast<TPasteWhen>(state.range(0));
  PutPasteOnClipboard();
  for (auto _ : state) {
    state.PauseTiming();
    b.Load(false);
    b.MoveCaretTo(b.Length / 2);
    if (what == pwUndoOfPaste) {
      b.Ed.PasteFromClipboard();
      b.Paint();
    } else if (what == pwPasteAfterUndo) {
      b.Key();
      b.Ed.Undo();
      b.Paint();
    }
    state.ResumeTiming();
    if (what == pwUndoOfPaste) b.Ed.Undo();
    else b.Ed.PasteFromClipboard();
    b.Paint();
  }
  state.counters["elements"] = b.Ed.ElementCount();
}
BENCHMARK(BM_BookPaste)
    ->ArgName("what")
    ->DenseRange(pwUndoOfPaste, pwPasteWithEmptyList)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Ten pastes of 100 KB in a row at places through the book, each with its
// paint: the time is the slowest, besides the mean.
void BM_BookPastesInARow(benchmark::State& state) {
  TBook& b = Book();
  PutPasteOnClipboard();
  double slowest = 0, total = 0;
  int pastes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.Load(false);
    state.ResumeTiming();
    for (int k = 0; k < 10; ++k) {
      state.PauseTiming();
      b.MoveCaretTo(b.Length / 11 * (k + 1));
      state.ResumeTiming();
      const auto t0 = Clock::now();
      b.Ed.PasteFromClipboard();
      b.Paint();
      const double ms = MsSince(t0);
      slowest = std::max(slowest, ms);
      total += ms;
      ++pastes;
    }
    state.SetIterationTime(slowest / 1000.0);
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["mean_ms"] = pastes ? total / pastes : 0;
  state.counters["elements"] = b.Ed.ElementCount();
}
BENCHMARK(BM_BookPastesInARow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
