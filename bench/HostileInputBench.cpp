// bench-libs: richedit pdf dzv Qt6::Gui
// Inputs that once took quadratic time, at doubling sizes: each time should
// about double with the size (the complexity line reports the fit).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <QImage>

#include "engine/core/CellValue.h"
#include "engine/core/NumberFormat.h"
#include "pdf/HTMLEngine.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/UString.h"
#include "richedit/DvxRichEditor.h"

namespace {

using plat::UString;

// A format of n "0" placeholders.
void BM_NumberFormatZeros(benchmark::State& state) {
  const UString format(static_cast<size_t>(state.range(0)), u'0');
  for (auto _ : state)
    benchmark::DoNotOptimize(dzv::TDzvNumberFormat::FormatValueToString(dzv::TCellValue::FromNumber(1), format, nullptr));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NumberFormatZeros)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// A format of n characters: thousands separators before the one digit.
void BM_NumberFormatSeparators(benchmark::State& state) {
  UString format = u"#";
  format.append(static_cast<size_t>(state.range(0)) - 2, u',');
  format += u'0';
  for (auto _ : state)
    benchmark::DoNotOptimize(dzv::TDzvNumberFormat::FormatValueToString(dzv::TCellValue::FromNumber(1), format, nullptr));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NumberFormatSeparators)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// RTF of n paragraphs imported into an editor.
void BM_RtfParagraphs(benchmark::State& state) {
  UString rtf = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (int64_t i = 0; i < state.range(0); ++i) rtf += u"p\\par ";
  rtf += u"}";
  for (auto _ : state) {
    richedit::TDvxRichEditorBase editor;
    editor.InsertAsRTF(rtf);
    benchmark::DoNotOptimize(editor.ElementCount());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfParagraphs)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

// One paragraph of n short words laid out by the control.
void BM_LayoutLongParagraph(benchmark::State& state) {
  plat::EnsureGuiApplication();
  richedit::TDvxRichEditor editor(nullptr);
  editor.SetSize(800, 1000);
  UString text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"ab ";
  editor.AddText(text);
  int32_t height = 0;
  for (auto _ : state) benchmark::DoNotOptimize(height = editor.ContentHeight());
  state.counters["height_px"] = height;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutLongParagraph)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();

// One paragraph of n short words with the caret in it: every line positioned
// (as after loading), then the view painted.
void BM_PaintLongParagraph(benchmark::State& state) {
  plat::EnsureGuiApplication();
  UString text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"ab ";
  plat::TBitmap target;
  target.Image() = QImage(800, 1000, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    richedit::TDvxRichEditor editor(nullptr);
    editor.SetSize(800, 1000);
    editor.AddText(text);
    editor.SetCaret(richedit::TCaretPos::cpEndDoc);
    editor.RefreshAll();
    plat::TCanvas canvas(target);
    editor.Paint(canvas);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PaintLongParagraph)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A plain text file of n lines, each with a web address turned into a link.
void BM_LinkifyPlainText(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "dvx_bench_links.txt";
  {
    std::ofstream out(file, std::ios::binary);
    for (int64_t i = 0; i < state.range(0); ++i) out << "see http://example.org now\n";
  }
  for (auto _ : state) {
    richedit::TDvxRichEditorBase editor;
    editor.LoadFromTextFile(file);
    benchmark::DoNotOptimize(editor.ElementCount());
  }
  std::filesystem::remove(file);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinkifyPlainText)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// n nested bold tags through the PDF writer's HTML text engine.
void BM_PdfHtmlNestedTags(benchmark::State& state) {
  UString html;
  for (int64_t i = 0; i < state.range(0); ++i) html += u"<b>x";
  for (auto _ : state) benchmark::DoNotOptimize(pdf::TDvxPDFGraphicsLibHTMLEngine::ParseHTML(html, nullptr).size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PdfHtmlNestedTags)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
