// bench-libs: richedit pdf plat_graphics
// Exports an editor document of about 100 pages to PDF (mixed runs, a list,
// links, pictures) and reports the pages and the file size; a second
// benchmark times only the document's markup.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/Bitmap.h"
#include "richedit/RichEditorPDFIO.h"

namespace {

// Builds 2,040 paragraphs, each a bold label, a Times run with < and & to escape, an italic run
// with non-ASCII letters, a link whose query holds &, and a run given only its text; a picture
// follows paragraphs 0, 200, up to 2,000, 11 in all.
void BuildDocument(richedit::TDvxRichEditorBase& ed) {
  using richedit::TFontStyles;
  // The same single-colour 120 x 80 bitmap is inserted each time.
  plat::TBitmap picture(120, 80);
  picture.Clear(0xFF3070C0u);
  for (int i = 0; i < 2040; ++i) {
    ed.AddText(u"Paragraph " + plat::IntToStr(i) + u": ", 11, u"Arial", TFontStyles::fsBold);
    ed.AddText(u"plain words in Times, x<y & AT&T, ", 11, u"Times New Roman", TFontStyles::None);
    ed.AddText(u"italic Grüße ", 11, u"Arial", TFontStyles::fsItalic);
    ed.AddHyperlink(u"a link", u"https://example.org/p?i=" + plat::IntToStr(i) + u"&x=1");
    ed.AddText(u" and the rest of a line that wraps over the page's width once or twice.");
    ed.AddLineBreak();
    if (i % 200 == 0) {
      ed.AddImage(picture);
      ed.AddLineBreak();
    }
  }
}

}  // namespace

static void BM_Export100PageDocument(benchmark::State& state) {
  richedit::TDvxRichEditorBase ed;
  BuildDocument(ed);
  // The exporter is bound to ed, and the options set below apply to every Save in the loop.
  richedit::TDvxRichEditorPDFIO io(&ed);
  io.Options().DefaultFont.SetName(u"Arial");
  io.Options().Header = u"PDF Header";
  io.Options().Footer = u"PDF Footer";
  // The footer page number is the bare number.
  io.Options().PageNumberFormat = u"%d";
  int64_t pages = 0, bytes = 0;
  for (auto _ : state) {
    plat::TMemoryStream out;
    io.Save(out);
    bytes = out.Size();
    const std::string pdf(out.Bytes().begin(), out.Bytes().end());
    // Same page count read: the digits after the first "/Count ", or 0 if none is found.
    const size_t at = pdf.find("/Count ");
    pages = at == std::string::npos ? 0 : std::stoll(pdf.substr(at + 7));
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Export100PageDocument)->Unit(benchmark::kMillisecond);

// Times only the conversion of the document to PDF markup, without the export that Save performs,
// and reports the markup length.
static void BM_MarkupOf100PageDocument(benchmark::State& state) {
  richedit::TDvxRichEditorBase ed;
  BuildDocument(ed);
  size_t length = 0;
  for (auto _ : state) length = richedit::DocumentAsPDFMarkup(ed, true).size();
  state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_MarkupOf100PageDocument)->Unit(benchmark::kMillisecond);
