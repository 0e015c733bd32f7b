// bench-libs: richedit
// The HTML writer and reader over documents of 10^5 and 10^6 characters of
// mixed formatting (bold, italic, colours, fonts, links, line breaks, a
// list): write the page, read it into an empty editor. Peak memory is the
// process's high-water mark after the run (getrusage).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "richedit/DvxRichEditorBase.h"

namespace {

using namespace richedit;

void Build(TDvxRichEditorBase& ed, int64_t characters) {
  static const char16_t* kWords[] = {u"alpha ", u"b\u00E9ta ", u"gamma ", u"x<y & z ", u"\u4E2D\u6587 "};
  int64_t written = 0;
  for (int64_t i = 0; written < characters; ++i) {
    auto r = std::make_unique<TTextElement>();
    r->Text = kWords[i % 5];
    r->Font = ed.Font;
    if (i % 3 == 0) r->Font.Style = TFontStyles::fsBold;
    if (i % 7 == 0) r->Font.Style = r->Font.Style | TFontStyles::fsItalic;
    if (i % 11 == 0) r->Font.Family = u"Courier New";
    if (i % 5 == 0) r->TextColor = 0xFFFF0000u;
    if (i % 13 == 0) r->SetURL(u"https://example.org/" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    written += static_cast<int64_t>(r->Text.size());
    ed.AppendElement(std::move(r));
    if (i % 17 == 16) ed.AppendElement(std::make_unique<TLineBreakElement>());
  }
}

void Report(benchmark::State& state, int64_t characters) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(state.iterations() * characters);
}

void BM_WriteHTML(benchmark::State& state) {
  TDvxRichEditorBase ed;
  Build(ed, state.range(0));
  size_t bytes = 0;
  for (auto _ : state) bytes = ed.ContentAsHTML(u"").size();
  state.counters["html_chars"] = static_cast<double>(bytes);
  Report(state, state.range(0));
}

void BM_ReadHTML(benchmark::State& state) {
  TDvxRichEditorBase source;
  Build(source, state.range(0));
  const std::u16string html = source.ContentAsHTML(u"");
  for (auto _ : state) {
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(html);
    benchmark::DoNotOptimize(ed.ElementCount());
  }
  Report(state, state.range(0));
}

BENCHMARK(BM_WriteHTML)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHTML)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
