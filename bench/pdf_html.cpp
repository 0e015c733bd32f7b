// bench-libs: pdf plat_graphics
// Exports 1,000 paragraphs of mixed markup through a paged export and
// reports the page count (pages per second follow from the time).
#include <benchmark/benchmark.h>

#include "pdf/PDFIO.h"

namespace {
// Exporter whose export step draws the whole Markup string, set by the caller before Save, into
// the rectangle it is handed, in one DrawHTMLText call.
class TMarkupExporter : public pdf::TDvxCustomPDFIO {
 public:
  plat::UString Markup;

 protected:
  // Drawing happens only when StartNewPage returns true; the export object argument is ignored.
  void DoExport(pdf::TDvxPDFLib& lib, pdf::TDvxExportObject, const plat::TRectF& rect) override {
    if (StartNewPage(lib, nullptr)) lib.Graphics()->DrawHTMLText(Markup, rect, true);
  }
};
}  // namespace

static void BM_Export1000Paragraphs(benchmark::State& state) {
  TMarkupExporter exporter;
  // The markup is built once, outside the timed loop; IntToStr(i) makes each paragraph's label and
  // link target distinct, and the trailing <br/> ends each of the 1,000 paragraphs.
  for (int i = 0; i < 1000; ++i) {
    exporter.Markup += u"<font size=\"3\">Paragraph " + plat::IntToStr(i) + u": </font><b>bold words</b> and ";
    exporter.Markup += u"<i>italic ones</i>, <font color=\"#cc0000\" face=\"DejaVu Serif\">a red serif part</font>, ";
    exporter.Markup += u"<u>underlined</u> text with x<sup>2</sup> and H<sub>2</sub>O, then a ";
    exporter.Markup += u"<a href=\"https://example.org/p" + plat::IntToStr(i) + u"\">link</a> and more plain text ";
    exporter.Markup += u"that wraps over the line end of the page rectangle.<br/>";
  }
  // Options set here hold for every Save in the loop.
  exporter.Options().PageNumber = pdf::TDvxPDFLibPageNumber::pnFooter;
  exporter.Options().PageNumberFormat = u"Page %d";
  exporter.Options().Header = u"Report";
  int64_t pages = 0, bytes = 0;
  for (auto _ : state) {
    plat::TMemoryStream out;
    exporter.Save(out);
    bytes = out.Size();
    std::string pdf(out.Bytes().begin(), out.Bytes().end());
    // The page count is read from the first "/Count " in the output; the 7 skipped characters are
    // that token, so "/Count 42" gives 42, and 0 when it is absent.
    size_t at = pdf.find("/Count ");
    pages = at == std::string::npos ? 0 : std::stoll(pdf.substr(at + 7));
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
  // The iteration-invariant rate multiplies pages by the iteration count and divides by the total
  // time, giving pages per second.
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Export1000Paragraphs)->Unit(benchmark::kMillisecond);
