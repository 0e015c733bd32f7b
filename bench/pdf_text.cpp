// bench-libs: pdf
// Lays out and writes 100 pages of wrapped text in two fonts (DejaVu Sans and
// Liberation Serif), and reports the file size and the embedded font sizes.
#include <benchmark/benchmark.h>

#include <regex>

#include "pdf/GeneralPDFLib.h"
#include "pdf/GraphicsLib.h"

static void BM_Write100PagesOfWrappedText(benchmark::State& state) {
  const std::u16string paragraph =
      u"The quick brown fox jumps over the lazy dog while a patient writer lays out paragraph after paragraph "
      u"of plain text, wrapping at words, measuring every character with the widths of the embedded face. ";
  int64_t size = 0, fontBytes = 0;
  std::vector<int64_t> perFont;
  for (auto _ : state) {
    // The holder supplies the graphics and initialization libraries that the document lib is given
    // before BeginDocument; text drawn through g lands on the lib's current page.
    auto lib = std::make_shared<pdf::TDvxGeneralPDFLib>();
    pdf::TDvxPDFGraphicsLib holder;
    lib->SetPDFGraphicsLib(holder.GetPDFGraphicsLib());
    lib->SetPDFInitializationLib(holder.GetPDFInitializationLib());
    auto& g = *holder.GetPDFGraphicsLib();
    lib->BeginDocument();
    for (int page = 0; page < 100; ++page) {
      lib->NewPage();
      for (int block = 0; block < 6; ++block) {
        // Blocks alternate fonts, even ones DejaVu Sans at 10 and odd ones Liberation Serif at
        // 11.5, so both faces are embedded.
        g.GetFont().SetName(block % 2 ? u"Liberation Serif" : u"DejaVu Sans");
        g.GetFont().SetSizeNoScale(block % 2 ? 11.5f : 10.0f);
        // Each of the six blocks gets a 105-high rectangle on a 110 step from 60, so block 5 spans
        // 610 to 715.
        g.DrawText(paragraph + paragraph + paragraph,
                   plat::TRectF{50, 60.0f + block * 110, 560, 60.0f + block * 110 + 105});
      }
    }
    auto stream = lib->EndDocument();
    size = stream->Size();
    std::string pdf(stream->Bytes().begin(), stream->Bytes().end());
    // Matches stream dictionaries where /Length is followed directly by /Length1, as for embedded
    // font programs; group 1, the stored stream length, is what gets counted.
    std::regex program(R"(/Length (\d+)/Length1 (\d+))");
    // The totals are reset on each iteration, so the counters report the last document only.
    fontBytes = 0;
    perFont.clear();
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), program), end; it != end; ++it) {
      fontBytes += std::stoll((*it)[1].str());
      perFont.push_back(std::stoll((*it)[1].str()));
    }
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["font_bytes"] = static_cast<double>(fontBytes);
  // One counter per matched font stream, numbered in the order they appear in the file.
  for (size_t i = 0; i < perFont.size(); ++i)
    state.counters["font" + std::to_string(i) + "_bytes"] = static_cast<double>(perFont[i]);
}
BENCHMARK(BM_Write100PagesOfWrappedText)->Unit(benchmark::kMillisecond);
