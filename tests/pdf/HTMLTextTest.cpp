/*
 * Checks how HTML-like markup is parsed into line items and drawn onto PDF pages, and how the
 * exporter base class pages content, copies its options and raises its page events. The parse
 * tests call ParseHTML directly and inspect the returned items. The drawing and export tests write
 * real files and read them back with external tools: mutool, pdftotext-style extraction through
 * PdfText, pdfinfo, pdfimages and qpdf. Those results are then compared with what the markup or
 * options asked for. TMarkupExporter is the small exporter that most export tests reuse. Its
 * DoExport starts one page and then lets DrawHTMLText continue onto further pages.
 */
#include <gtest/gtest.h>

#include <regex>

#include "pdf/BitmapContainer.h"
#include "pdf/HTMLEngine.h"
#include "pdf/PDFIO.h"
#include "pdf/PdfTools.h"

using namespace pdf;
using namespace pdftest;

namespace {

// Keeps only the text items by dropping line breaks and pictures. The pointers still belong to the
// unique pointers in items, so the list passed in must outlive the result.
std::vector<const TDvxPDFGraphicsLibHTMLLine*> Texts(const TDvxPDFGraphicsLibHTMLLines& items) {
  std::vector<const TDvxPDFGraphicsLibHTMLLine*> r;
  for (const auto& i : items)
    if (!i->LineBreak && !i->HasImage) r.push_back(i.get());
  return r;
}

// Builds a w by h bitmap filled with a single opaque colour, so tests can check picture sizes
// without depending on pixel content.
plat::TBitmap Picture(int w, int h) {
  plat::TBitmap b(w, h);
  b.Clear(0xFF3366CC);
  return b;
}

// Exports markup: one StartNewPage, then the markup with paging.
class TMarkupExporter : public TDvxCustomPDFIO {
 public:
  plat::UString Markup;
  // Counts DoExport calls.
  int Exports = 0;

 protected:
  // DrawHTMLText runs only when StartNewPage reports that a page was started. The rectangle it
  // receives is the content area the base class passes in.
  void DoExport(TDvxPDFLib& lib, TDvxExportObject, const plat::TRectF& rect) override {
    ++Exports;
    if (StartNewPage(lib, nullptr)) lib.Graphics()->DrawHTMLText(Markup, rect, true);
  }
};

}  // namespace

// The expectations show that styles do not accumulate: "both" sits inside both b and i but carries
// italic only.
TEST(HTMLParse, TagsApplyToTheNextChunkOnly) {
  auto items = TDvxPDFGraphicsLibHTMLEngine::ParseHTML(u"<b>bold <i>both</i></b> plain", nullptr);
  auto t = Texts(items);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0]->Text, u"bold ");
  EXPECT_TRUE(t[0]->FontStyle.Has(TFontStyle::fsBold));
  EXPECT_EQ(t[1]->Text, u"both");
  EXPECT_TRUE(t[1]->FontStyle.Has(TFontStyle::fsItalic));
  EXPECT_FALSE(t[1]->FontStyle.Has(TFontStyle::fsBold));
}

// The input contains "&amp;" followed by "quot;", which must come out as the literal text "&quot;"
// and not as a quote mark. This shows that decoding makes a single left-to-right pass. The named
// entities euro and nbsp become a character and a space, and the whole run stays one text item.
TEST(HTMLParse, EntitiesAreDecodedOnceLeftToRight) {
  auto items = TDvxPDFGraphicsLibHTMLEngine::ParseHTML(u"a &amp;quot; b &amp;lt; &lt;c&gt; &euro;&nbsp;5", nullptr);
  auto t = Texts(items);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]->Text, u"a &quot; b &lt; <c> \u20AC 5");
}

TEST(HTMLParse, LineEndsAndTextThatIsNotContent) {
  // Each item as text, "|" for a line break.
  auto shape = [](const plat::UString& markup) {
    plat::UString out;
    for (const auto& i : TDvxPDFGraphicsLibHTMLEngine::ParseHTML(markup, nullptr)) out += i->LineBreak ? u"|" : i->Text;
    return plat::ToUtf8(out);
  };
  // Covers three line ending forms, each of which gives exactly one break, including "\r\n"
  // counted once. It also covers content that is dropped: head, title, style and script. Tag names
  // match case-insensitively, "</style >" with a space still closes, a "<" inside script does not
  // end it, and an unclosed script swallows the rest. Content of an unknown tag such as s is kept.
  struct Case {
    const char16_t* markup;
    const char* shape;
  } cases[] = {
      {u"one\ntwo", "one|two"},
      {u"one\r\ntwo", "one|two"},
      {u"one\rtwo", "one|two"},
      {u"one\n\ntwo\r\n\r\n", "one||two||"},
      {u"<html><head><title>Title</title><style>p { color: red }</style></head><body>Body</body></html>", "Body"},
      {u"a<SCRIPT type=\"x\">if (a < b) x();</Script>b<style>s</style >c", "abc"},
      {u"<title>t</title><s>strike</s><h1>h</h1>", "strikeh"},
      {u"a<script>never closed", "a"},
  };
  // The markup is streamed after a failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(shape(c.markup), c.shape) << plat::ToUtf8(c.markup);
}

// Only pictures named in the container are resolved here, because no file access flag is passed.
TEST(HTMLParse, ListsFontsImagesAndColours) {
  TDvxBitmapContainer pictures;
  pictures.AddBitmap(u"pic", Picture(200, 50));
  auto items = TDvxPDFGraphicsLibHTMLEngine::ParseHTML(
      u"<li type=\"star\">word</li><font size=\"3\" color=\"#zz0000\" bgcolor=\"yellow\" face=\"DejaVu Serif\">x</font>"
      u"<img src=\"pic\" width=\"100\"><img src=\"file:///etc/hostname\"><img src=\"missing\">",
      &pictures);
  ASSERT_GE(items.size(), 5u);
  // A list item of type star gets its mark and a space prepended to its text, and the item is
  // followed by two line breaks.
  EXPECT_EQ(items[0]->Text, u"\u2605 word");
  EXPECT_TRUE(items[1]->LineBreak);
  EXPECT_TRUE(items[2]->LineBreak);
  const auto& font = *items[3];
  EXPECT_EQ(font.Text, u"x");
  // Font size 3 maps to 12 points. The colour "#zz0000" cannot be parsed, so the text colour falls
  // back to opaque black, while the named colour yellow is accepted.
  EXPECT_EQ(font.FontSize, 12);
  EXPECT_EQ(font.TextColor, 0xFF000000u);  // malformed colour: the default
  EXPECT_EQ(font.BackgroundColor, 0xFFFFFF00u);
  EXPECT_EQ(font.FontName, u"DejaVu Serif");
  ASSERT_TRUE(items[4]->HasImage);
  // The width is forced to 100 and the height follows the 200 x 50 aspect ratio: 50 * 100 / 200 =
  // 25.
  EXPECT_EQ(items[4]->BitmapWidth, 100);
  EXPECT_EQ(items[4]->BitmapHeight, 25);
  // The file URL and the unknown name add no items, so exactly five remain.
  EXPECT_EQ(items.size(), 5u);  // no picture from a file, none for a missing name
}

TEST(HTMLParse, FilePicturesOnlyWhenAllowed) {
  TempDir dir;
  Picture(10, 20).SaveToFile(dir.File("p.png"));
  plat::UString markup = u"<img src=\"file://" + plat::FromUtf8(dir.File("p.png").string()) + u"\">";
  // Without the third argument a file URL yields nothing at all, even for a readable picture. With
  // it set to true, the 10 x 20 file is loaded at its own height.
  EXPECT_TRUE(TDvxPDFGraphicsLibHTMLEngine::ParseHTML(markup, nullptr).empty());
  auto allowed = TDvxPDFGraphicsLibHTMLEngine::ParseHTML(markup, nullptr, true);
  ASSERT_EQ(allowed.size(), 1u);
  EXPECT_EQ(allowed[0]->BitmapHeight, 20);
}

// Draws one block that uses every supported tag, then checks the output in four ways: the file is
// well formed according to qpdf, the fonts and sizes as reported by mutool, the link annotation's
// target and position, and that the picture is stored as JPEG.
TEST(HTMLText, MarkupReachesThePageAsMutoolSeesIt) {
  TDvxPDFLib pdf;
  TDvxBitmapContainer pictures;
  pictures.AddBitmap(u"logo", Picture(40, 20));
  pdf.SetBitmapContainer(&pictures);
  // Header and footer are cleared so that only the markup's text appears on the page.
  pdf.PDFLib().SetHeader(u"");
  pdf.PDFLib().SetFooter(u"");
  pdf.BeginDocument();
  pdf.NewPage();
  const plat::UString markup =
      u"<b>Bold</b> <i>Italic</i> <u>Under</u> <s>Struck</s> H<sub>2</sub>O x<sup>2</sup><br/>"
      u"<font size=\"5\" face=\"DejaVu Serif\" color=\"#ff0000\" bgcolor=\"#ffff00\">Large</font><br/>"
      u"<font indent=\"40\" align=\"right\">Indented</font><br/><hr color=\"blue\">"
      u"<font bullet=\"1\" indent=\"30\">\u2022 </font>Item<br/>"
      u"<li type=\"tick\">Ticked</li>"
      u"<a href=\"https://example.org/a?b=1&amp;c=2\">Linktext</a><br/>"
      u"<img src=\"logo\" width=\"80\">";
  plat::TRectF r = pdf.Graphics()->DrawHTMLText(markup, plat::TRectF{50, 50, 550, 750}, false);
  // The returned rectangle's bottom shows the block went past several lines, not just the first.
  EXPECT_GT(r.Bottom, 150);
  TempDir dir;
  auto out = pdf.EndDocument();
  WriteFile(dir.File("h.pdf"), std::string(out->Bytes().begin(), out->Bytes().end()));
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(dir.File("h.pdf"), &qpdf)) << qpdf;
  std::string stext = RunTool("mutool draw -q -F stext -o - " + Quote(dir.File("h.pdf")), false).output;
  // mutool's stext output writes each glyph as a char element with a c attribute, inside a font
  // element that names the font and size. A word is found by joining the c values of one font
  // element. The result has the form "name@size", or "?" when no font element holds the word.
  auto fontOf = [&](const std::string& word) {
    // the font of the <font> element whose characters hold the word
    std::regex chars("<font name=\"([^\"]+)\" size=\"([\\d.]+)\">((?:(?!</font>)[\\s\\S])*)</font>");
    for (std::sregex_iterator it(stext.begin(), stext.end(), chars), end; it != end; ++it) {
      std::string body = (*it)[3];
      std::string letters;
      static const std::regex charAttr("c=\"([^\"]*)\"");
      for (std::sregex_iterator c(body.begin(), body.end(), charAttr), e; c != e; ++c) letters += (*c)[1];
      if (letters.find(word) != std::string::npos) return (*it)[1].str() + "@" + (*it)[2].str();
    }
    return std::string("?");
  };
  EXPECT_EQ(fontOf("Bold"), "LiberationSans,Bold@12") << stext;
  EXPECT_EQ(fontOf("Italic"), "LiberationSans,Italic@12");
  // Size 5 comes out as 16 points in the face named by the markup.
  EXPECT_EQ(fontOf("Large"), "DejaVuSerif@16");
  // Only checks that the subscript and superscript digit reached the page in some font.
  EXPECT_NE(fontOf("2"), "?");
  std::string text = MutoolText(dir.File("h.pdf"));
  EXPECT_NE(text.find("\xE2\x80\xA2 Item"), std::string::npos) << text;  // the bullet before its item
  EXPECT_NE(text.find("\xE2\x9C\x93 Ticked"), std::string::npos) << text;
  // The link annotation lies over the link text.
  std::smatch m;
  std::string pdfBytes = ReadFile(dir.File("h.pdf"));
  // The raw file is searched, so the annotation dictionary must be written uncompressed and with
  // URI, BS and Rect in this order. The &amp; in href must appear as a plain & in the URI.
  ASSERT_TRUE(std::regex_search(pdfBytes, m,
                                std::regex(R"(/URI\(([^)]*)\)>>/BS<</W 0/S/S>>/Rect\[(\d+) (\d+) (\d+) (\d+)\])")));
  EXPECT_EQ(m[1].str(), "https://example.org/a?b=1&c=2");
  std::string bbox = PdfText(dir.File("h.pdf"), "-bbox");
  std::smatch w;
  ASSERT_TRUE(std::regex_search(
      bbox, w,
      std::regex(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Linktext</word>)re")));
  double left = std::stod(m[2]), bottom = std::stod(m[3]), right = std::stod(m[4]), top = std::stod(m[5]);
  // The extracted bounding box measures y downward from the top. It is flipped with the 792-point
  // page height so the word's centre can be compared with the annotation's Rect, which is in PDF's
  // bottom-up coordinates.
  double cx = (std::stod(w[1]) + std::stod(w[3])) / 2, cy = 792 - (std::stod(w[2]) + std::stod(w[4])) / 2;
  EXPECT_TRUE(cx > left && cx < right && cy > bottom && cy < top) << bbox;
  EXPECT_NE(RunTool("pdfimages -list " + Quote(dir.File("h.pdf")), false).output.find("jpeg"), std::string::npos);
}

// Three hundred paragraphs cannot fit on one page, so DrawHTMLText has to break pages itself. Each
// new page must still get its header and footer.
TEST(HTMLText, PagedExportOfManyParagraphs) {
  TMarkupExporter exporter;
  for (int i = 0; i < 300; ++i)
    exporter.Markup += u"<font size=\"3\">Paragraph " + plat::IntToStr(i) +
                       u" with some words that fill a line or two of the page.</font><br/>";
  exporter.Options().Header = u"Head";
  exporter.Options().Footer = u"Foot";
  exporter.Options().PageNumber = TDvxPDFLibPageNumber::pnNone;
  int started = 0;
  std::vector<int> headerPages;
  // Runs once per page with a zero-based page index. Appending page + 1 turns the first page's
  // header into "Head 1".
  exporter.OnGetHeader = [&](const void*, TDvxExportObject, int32_t page, plat::UString& header) {
    ++started;
    headerPages.push_back(page);
    header += u" " + plat::IntToStr(page + 1);
  };
  TempDir dir;
  exporter.Save(dir.File("many.pdf"));
  std::string info = RunTool("pdfinfo " + Quote(dir.File("many.pdf")), false).output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")));
  int pages = std::stoi(m[1]);
  EXPECT_GT(pages, 3);
  // One header request per page shows that every page, including those started by the paging code,
  // went through the same page start.
  EXPECT_EQ(pages, started);
  for (int p = 1; p <= pages; ++p) {
    std::string text = PdfText(dir.File("many.pdf"), "-f " + std::to_string(p) + " -l " + std::to_string(p));
    EXPECT_NE(text.find("Head " + std::to_string(p)), std::string::npos) << p;
    EXPECT_NE(text.find("Foot"), std::string::npos) << p;
  }
  // Page 2 starts at the content rectangle's top (margin 50).
  std::string bbox = PdfText(dir.File("many.pdf"), "-f 2 -l 2 -bbox");
  std::regex word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">Paragraph</word>)re");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(bbox, first, word));
  // The first paragraph on page 2 starts near y = 50, the top margin, rather than below a leftover
  // offset.
  EXPECT_NEAR(std::stod(first[1]), 50, 3.0);
  std::string all = PdfText(dir.File("many.pdf"));
  // The last paragraph is present, so no text was lost at any page break.
  EXPECT_NE(all.find("Paragraph 299 "), std::string::npos);
}

// Saving to a file and to a stream must give the same bytes apart from dates, which MaskDates
// blanks because each save stamps its own time.
TEST(PDFIO, FileEqualsStreamAssignAndAtomicSave) {
  TMarkupExporter a;
  a.Markup = u"Hello <b>PDF</b>";
  a.Options().Header = u"H";
  a.Options().PageSize = TDvxPDFLibPageSize::psA4;
  a.Options().HeaderFont.SetName(u"DejaVu Serif");
  a.Information().Title = u"T";
  TempDir dir;
  a.Save(dir.File("f.pdf"));
  plat::TMemoryStream stream;
  a.Save(stream);
  EXPECT_EQ(MaskDates(ReadFile(dir.File("f.pdf"))),
            MaskDates(std::string(stream.Bytes().begin(), stream.Bytes().end())));

  TMarkupExporter b;
  b.Options().PageSize = TDvxPDFLibPageSize::psLegal;
  b.Options().ExportImages = false;
  b.Assign(a);
  EXPECT_EQ(b.Options().Header, u"H");
  EXPECT_EQ(b.Options().HeaderFont.Name(), u"DejaVu Serif");
  EXPECT_EQ(b.Information().Title, u"T");
  // Assign keeps the receiver's PageSize and its ExportImages setting, while header, font and
  // document information come from the source.
  EXPECT_EQ(b.Options().PageSize, TDvxPDFLibPageSize::psLegal);  // page geometry is kept
  EXPECT_FALSE(b.Options().ExportImages);

  // An export that fails leaves the old file untouched.
  class TNoPages : public TDvxCustomPDFIO {
    // Never starts a page, so the document ends with no pages and EndDocument throws.
    void DoExport(TDvxPDFLib&, TDvxExportObject, const plat::TRectF&) override {}
  } failing;
  std::string before = ReadFile(dir.File("f.pdf"));
  EXPECT_THROW(failing.Save(dir.File("f.pdf")), EDvxPDFLibException);
  // The existing file is byte-for-byte unchanged after the throw, so the target is written only
  // after a successful export.
  EXPECT_EQ(ReadFile(dir.File("f.pdf")), before);
}

// Every option field is set to a value that differs from its default, so a field that Assign
// skipped would show up as a default value.
TEST(PDFIO, AssignCopiesEveryOptionButPageGeometry) {
  TMarkupExporter a, b;
  TDvxPDFIOOptions& o = a.Options();
  o.OpenInPDFReader = true;
  o.DefaultFont.SetName(u"D");
  o.Header = u"h";
  o.Footer = u"f";
  o.Margins = {1, 2, 3, 4};
  o.HeaderFont.SetSizeNoScale(7.5f);
  o.FooterFont.SetColor(0xFF010203);
  o.HeaderSize = 11;
  o.FooterSize = 12;
  o.HeaderMargins = {5, 6, 7, 8};
  o.FooterMargins = {9, 10, 11, 12};
  o.HeaderAlignment = TDvxGraphicsTextAlign::gtaLeading;
  o.FooterAlignment = TDvxGraphicsTextAlign::gtaTrailing;
  o.FontFallBackList = {u"X", u"Y"};
  o.EmbedFonts = false;
  o.PageNumber = TDvxPDFLibPageNumber::pnFooter;
  o.PageNumberMargins = {13, 14, 15, 16};
  o.PageNumberFormat = u"p%d";
  o.PageNumberAlignment = TDvxGraphicsTextAlign::gtaCenter;
  o.PageNumberFont.SetStyle(TFontStyle::fsBold);
  o.PageNumberSize = 17;
  o.PageWidth = 100;
  o.PageHeight = 200;
  o.PageOrientation = TDvxPDFLibPageOrientation::poLandscape;
  a.Information() = {u"au", u"ti", u"su", u"cr", {u"k1", u"k2"}};
  b.Assign(a);
  const TDvxPDFIOOptions& c = b.Options();
  EXPECT_TRUE(c.OpenInPDFReader);
  EXPECT_EQ(c.DefaultFont.Name(), u"D");
  EXPECT_EQ(c.Header, u"h");
  EXPECT_EQ(c.Footer, u"f");
  EXPECT_EQ(c.Margins, (TDvxMargins{1, 2, 3, 4}));
  EXPECT_EQ(c.HeaderFont.Size(), 7.5f);
  EXPECT_EQ(c.FooterFont.Color(), 0xFF010203u);
  EXPECT_EQ(c.HeaderSize, 11);
  EXPECT_EQ(c.FooterSize, 12);
  EXPECT_EQ(c.HeaderMargins, (TDvxMargins{5, 6, 7, 8}));
  EXPECT_EQ(c.FooterMargins, (TDvxMargins{9, 10, 11, 12}));
  EXPECT_EQ(c.HeaderAlignment, TDvxGraphicsTextAlign::gtaLeading);
  EXPECT_EQ(c.FooterAlignment, TDvxGraphicsTextAlign::gtaTrailing);
  EXPECT_EQ(c.FontFallBackList, (std::vector<plat::UString>{u"X", u"Y"}));
  EXPECT_FALSE(c.EmbedFonts);
  EXPECT_EQ(c.PageNumber, TDvxPDFLibPageNumber::pnFooter);
  EXPECT_EQ(c.PageNumberMargins, (TDvxMargins{13, 14, 15, 16}));
  EXPECT_EQ(c.PageNumberFormat, u"p%d");
  EXPECT_EQ(c.PageNumberAlignment, TDvxGraphicsTextAlign::gtaCenter);
  EXPECT_TRUE(c.PageNumberFont.Style().Has(TFontStyle::fsBold));
  EXPECT_EQ(c.PageNumberSize, 17);
  // The receiver b was never configured, so 0, 0 and portrait are its defaults. The source's 100,
  // 200 and landscape must not carry over.
  EXPECT_EQ(c.PageWidth, 0);  // page geometry stays the receiver's
  EXPECT_EQ(c.PageHeight, 0);
  EXPECT_EQ(c.PageOrientation, TDvxPDFLibPageOrientation::poPortrait);
  EXPECT_EQ(b.Information().Author, u"au");
  EXPECT_EQ(b.Information().Title, u"ti");
  EXPECT_EQ(b.Information().Subject, u"su");
  EXPECT_EQ(b.Information().Creator, u"cr");
  EXPECT_EQ(b.Information().Keywords, (std::vector<plat::UString>{u"k1", u"k2"}));
}

// A5 must give 420 x 595 points. The accented title must come back as UTF-8 through pdfinfo. The
// page number format "p%d" must give "p1" on the first, one-based page.
TEST(PDFIO, OptionsAndInformationReachTheFile) {
  TMarkupExporter e;
  e.Markup = u"Body";
  e.Options().PageSize = TDvxPDFLibPageSize::psA5;
  e.Options().PageNumber = TDvxPDFLibPageNumber::pnFooter;
  e.Options().PageNumberFormat = u"p%d";
  e.Options().Footer = u"";
  e.Options().Header = u"Top";
  e.Information().Title = u"Report \u00E9";
  e.Information().Keywords = {u"alpha", u"beta"};
  TempDir dir;
  e.Save(dir.File("o.pdf"));
  std::string info = RunTool("pdfinfo " + Quote(dir.File("o.pdf")), false).output;
  EXPECT_NE(info.find("Title:           Report \xC3\xA9"), std::string::npos) << info;
  EXPECT_NE(info.find("Keywords:        alpha beta"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       420 x 595 pts"), std::string::npos) << info;
  std::string text = PdfText(dir.File("o.pdf"));
  EXPECT_NE(text.find("Top"), std::string::npos);
  EXPECT_NE(text.find("Body"), std::string::npos);
  EXPECT_NE(text.find("p1"), std::string::npos) << text;
}

TEST(PDFIO, ContentEventsAndRectangles) {
  class TRecorder : public TDvxCustomPDFIO {
   public:
    std::vector<plat::TRectF> Rects;
    std::vector<TDvxExportObject> Objects;

   protected:
    // Records the object and rectangle handed in for each export object, and starts a page tagged
    // with that object so page events can report it.
    void DoExport(TDvxPDFLib& lib, TDvxExportObject o, const plat::TRectF& r) override {
      Objects.push_back(o);
      Rects.push_back(r);
      StartNewPage(lib, o);
    }
  } exporter;
  int before = 0, after = 0;
  exporter.OnBeforeDrawContent = [&](const void*, TDvxExportObject, int32_t, const plat::TRectF&,
                                     IDvxCustomPDFGraphicsLib*, bool& draw) {
    ++before;
    // The handler is called for every page, but draw is cleared on its second call. The after
    // event therefore fires once only.
    draw = before != 2;  // the second page's content is suppressed
  };
  exporter.OnAfterDrawContent = [&](const void*, TDvxExportObject, int32_t, const plat::TRectF&,
                                    IDvxCustomPDFGraphicsLib*) { ++after; };
  std::vector<TDvxExportObject> footerObjects;
  int headersDrawn = 0;
  exporter.OnAfterDrawFooter = [&](const void* sender, TDvxExportObject o, int32_t, const plat::UString&,
                                   const plat::TRectF&, IDvxCustomPDFGraphicsLib* g) {
    EXPECT_EQ(sender, &exporter);
    EXPECT_NE(g, nullptr);
    footerObjects.push_back(o);
  };
  exporter.OnBeforeDrawHeader = [&](const void*, TDvxExportObject, int32_t, const plat::UString&, const plat::TRectF&,
                                    IDvxCustomPDFGraphicsLib*, bool& draw) { draw = false; };
  exporter.OnAfterDrawHeader = [&](const void*, TDvxExportObject, int32_t, const plat::UString&, const plat::TRectF&,
                                   IDvxCustomPDFGraphicsLib*) { ++headersDrawn; };
  int one = 1, two = 2;
  plat::TMemoryStream s;
  // Two objects get only one rectangle: the first object uses it, and the second falls back to the
  // default content area.
  exporter.Save(s, std::vector<TDvxExportObject>{&one, &two}, {plat::TRectF{1, 2, 3, 4}});
  EXPECT_EQ(footerObjects, (std::vector<TDvxExportObject>{&one, &two}));
  EXPECT_EQ(headersDrawn, 0);  // suppressed by the exporter's handler
  EXPECT_EQ(exporter.Objects, (std::vector<TDvxExportObject>{&one, &two}));
  EXPECT_EQ(exporter.Rects[0], plat::TRectF(1, 2, 3, 4));
  // The default content area is the 612 x 792 page less 20 points on each side and 50 points at
  // top and bottom.
  EXPECT_EQ(exporter.Rects[1], plat::TRectF(20, 50, 612 - 20, 792 - 50));
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
}

TEST(PDFIO, DerivedExportersCanTakeOverThePageDecorations) {
  // An exporter that draws its own footer in place of the library's.
  class TOwnFooter : public TDvxCustomPDFIO {
   public:
    std::vector<int32_t> FooterPages;

   protected:
    void DoExport(TDvxPDFLib& lib, TDvxExportObject, const plat::TRectF& r) override {
      if (StartNewPage(lib, nullptr)) lib.Graphics()->DrawText(u"Body", r);
    }
    // Calls the base first, because the base is what raises the exporter's OnBeforeDrawFooter
    // event. It then draws its own text and clears draw, so the library skips its footer and its
    // after event.
    void DoBeforeDrawFooter(const void* sender, int32_t page, const plat::UString& footer, const plat::TRectF& rect,
                            IDvxCustomPDFGraphicsLib* g, bool& draw) override {
      TDvxCustomPDFIO::DoBeforeDrawFooter(sender, page, footer, rect, g, draw);
      FooterPages.push_back(page);
      g->DrawText(u"Own footer", plat::TPointF{rect.Left, rect.Top});
      draw = false;
    }
  } exporter;
  exporter.Options().Header = u"Top";
  exporter.Options().Footer = u"Library footer";
  exporter.Options().PageNumber = TDvxPDFLibPageNumber::pnNone;
  int footerEvents = 0, afterFooter = 0;
  exporter.OnBeforeDrawFooter = [&](const void*, TDvxExportObject, int32_t, const plat::UString& text,
                                    const plat::TRectF&, IDvxCustomPDFGraphicsLib*, bool&) {
    EXPECT_EQ(text, u"Library footer");
    ++footerEvents;
  };
  exporter.OnAfterDrawFooter = [&](const void*, TDvxExportObject, int32_t, const plat::UString&, const plat::TRectF&,
                                   IDvxCustomPDFGraphicsLib*) { ++afterFooter; };
  TempDir dir;
  exporter.Save(dir.File("f.pdf"));
  std::string text = PdfText(dir.File("f.pdf"));
  EXPECT_NE(text.find("Top"), std::string::npos) << text;
  EXPECT_NE(text.find("Own footer"), std::string::npos) << text;
  EXPECT_EQ(text.find("Library footer"), std::string::npos) << text;
  // The document has a single page, so the override ran once, with zero-based index 0.
  EXPECT_EQ(exporter.FooterPages, (std::vector<int32_t>{0}));
  EXPECT_EQ(footerEvents, 1);  // the base still fires the exporter's event
  EXPECT_EQ(afterFooter, 0);   // the library's drawing was suppressed
}
