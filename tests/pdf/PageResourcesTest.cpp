/*
 * Tests the PDF writer component below the exporter. It covers the error raised for a document
 * without pages, page boxes, and the factory services that create writers, drawing libraries and
 * rich-text libraries without keeping them alive. It also covers header, footer and page number
 * placement, image reuse and the flattening of transparency, gradients, the filtering and escaping
 * of link targets, and the general rich-text library, whose attribute setters have no effect. Most
 * tests write the PDF to a temporary directory and check it with qpdf, pdfinfo, pdfimages, mutool
 * or pdftoppm. Pixel colours come from PixelAt, which renders a page at 72 dpi so that one pixel
 * is one point.
 */
#include <gtest/gtest.h>

#include <regex>

#include "pdf/BitmapContainer.h"
#include "pdf/GeneralPDFLib.h"
#include "pdf/PDFLib.h"
#include "pdf/PdfTools.h"
#include "pdf/ResourceObjects.h"
#include "pdf/RichTextLib.h"
#include "platform/graphics/Bitmap.h"

using namespace pdf;
using namespace pdftest;

namespace {

// 40 x 20: a red left half, a transparent right half.
plat::TBitmap HalfTransparent() {
  // The picture starts fully transparent and then its left 20 of 40 columns are painted opaque
  // red, giving one half of each kind.
  plat::TBitmap b(40, 20);
  b.Clear(0x00000000);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) b.SetPixel(x, y, 0xFFFF0000);
  return b;
}

// Renders the page at 72 dpi, so pixel x and y equal points measured from the top-left. It then
// reads the binary PPM: %n gives the header length, and the +1 skips the single whitespace byte
// after the maximum value. Pixels are 3 bytes in row-major order, so for example x = 120, y = 120
// on a 612-point-wide page is at n + 1 + 3 * (120 * 612 + 120). The result is 0xRRGGBB, which
// assumes a maximum value of 255.
uint32_t PixelAt(const TempDir& dir, const std::string& pdf, int page, int x, int y) {
  WriteFile(dir.File("p.pdf"), pdf);
  RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " +
          Quote(dir.File("p.pdf")) + " " + Quote(dir.File("p")));
  std::string ppm = ReadFile(dir.File("p.ppm"));
  int w = 0, h = 0, max = 0, n = 0;
  std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &n);
  size_t i = n + 1 + 3 * (static_cast<size_t>(y) * w + x);
  return (uint8_t(ppm[i]) << 16) | (uint8_t(ppm[i + 1]) << 8) | uint8_t(ppm[i + 2]);
}

}  // namespace

// A failed EndDocument must leave the document open, so a page can still be added and the document
// ended afterwards.
TEST(PdfLibComponent, NoPageMessageAndMediaBox) {
  TDvxPDFLib pdf;
  pdf.BeginDocument();
  try {
    pdf.EndDocument();
    FAIL() << "no exception";
  } catch (const EDvxPDFLibException& e) {
    EXPECT_STREQ(e.what(),
                 "There are no pages in this document, please add a minimum of one page to create a valid PDF "
                 "document. Pages can be added by using \"TDvxPDFLib.NewPage\".");
  }
  pdf.NewPage();  // the document is still open
  EXPECT_NE(pdf.EndDocument(), nullptr);
  // Setting the media box after the document has ended still updates the reported page width and
  // height.
  pdf.SetMediaBox({0, 0, 500, 700});
  EXPECT_EQ(pdf.PageWidth(), 500);
  EXPECT_EQ(pdf.PageHeight(), 700);
  EXPECT_STREQ(TDvxPDFLib::Version(), "1.0.2.0");
  TDvxPDFGraphicsLibFont font;
  font.SetName(u"X");
  // SetHeaderFont stores its own copy of the font: renaming the local font afterwards does not
  // change the stored one.
  pdf.PDFLib().SetHeaderFont(font);
  font.SetName(u"Y");
  EXPECT_EQ(pdf.PDFLib().GetHeaderFont().Name(), u"X");
}

// The factory returns a shared pointer but keeps no reference itself. The writer is freed as soon
// as the test's only pointer leaves scope.
TEST(PdfLibComponent, FactoryKeepsNoWriters) {
  InitializePDFServices();
  auto service = QueryInterface<IDvxPDFLibGeneralService>(
      TDvxPDFLibPlatformServices::Current()->GetPlatformService(IDvxPDFLibGeneralService::IID));
  ASSERT_NE(service, nullptr);
  std::weak_ptr<IDvxCustomPDFLib> weak;
  {
    std::shared_ptr<IDvxCustomPDFLib> writer = service->CreatePDFLib();
    weak = writer;
  }
  EXPECT_TRUE(weak.expired());
}

namespace {
// Factories of other implementations derive from the base services and
// supply only the creating step.
struct CountingWriterFactory : TDvxPDFLibFactoryService {
  int made = 0;
  // Derived factories override only the creating step. The counter shows that both interface
  // routes in the next test end up here.
  std::shared_ptr<IDvxCustomPDFLib> DoCreatePDFLib() override {
    ++made;
    return std::make_shared<TDvxGeneralPDFLib>();
  }
};
struct CountingDrawingFactory : TDvxPDFGraphicsLibFactoryService {
  int made = 0;
  std::shared_ptr<IInterface> DoCreatePDFGraphicsLib() override {
    ++made;
    return std::make_shared<TDvxGeneralPDFGraphicsLib>();
  }
};
struct CountingRichTextFactory : TDvxPDFRichTextLibFactoryService {
  int made = 0;
  std::shared_ptr<IDvxCustomPDFRichTextLib> DoCreatePDFRichTextLib() override {
    ++made;
    return std::make_shared<TDvxGeneralPDFRichTextLib>();
  }
};
}  // namespace

// The same factory object is reached through the general and the plain interface. Each call
// creates a new object, the count goes to 2, and neither object outlives the caller.
TEST(PdfLibComponent, FactoryBasesCreateThroughTheirCreatingStepAndKeepNothing) {
  auto writers = std::make_shared<CountingWriterFactory>();
  std::shared_ptr<IInterface> service = writers;
  std::weak_ptr<IDvxCustomPDFLib> first;
  {
    auto a = QueryInterface<IDvxPDFLibGeneralService>(service)->CreatePDFLib();
    auto b = QueryInterface<IDvxPDFLibService>(service)->CreatePDFLib();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    first = a;
  }
  EXPECT_EQ(writers->made, 2);
  EXPECT_TRUE(first.expired());

  auto drawing = std::make_shared<CountingDrawingFactory>();
  service = drawing;
  EXPECT_NE(QueryInterface<IDvxCustomPDFGraphicsLib>(
                QueryInterface<IDvxPDFGraphicsLibGeneralService>(service)->CreatePDFGraphicsLib()),
            nullptr);
  EXPECT_NE(QueryInterface<IDvxPDFGraphicsLibService>(service)->CreatePDFGraphicsLib(), nullptr);
  EXPECT_EQ(drawing->made, 2);

  auto rich = std::make_shared<CountingRichTextFactory>();
  service = rich;
  EXPECT_NE(QueryInterface<IDvxPDFRichTextLibService>(service)->CreatePDFRichTextLib(), nullptr);
  EXPECT_EQ(rich->made, 1);
  // A rich-text factory does not answer the writer's general interface identifier.
  EXPECT_FALSE(service->SupportsInterface(IDvxPDFLibGeneralService::IID));
}

TEST(PdfLibComponent, FactoryServicesAnswerBothOfTheirInterfaces) {
  InitializePDFServices();
  TDvxPDFLibPlatformServices& registry = *TDvxPDFLibPlatformServices::Current();
  auto writers = registry.GetPlatformService(IDvxPDFLibGeneralService::IID);
  auto writerService = QueryInterface<IDvxPDFLibService>(writers);
  ASSERT_NE(writerService, nullptr);
  std::shared_ptr<IDvxCustomPDFLib> writer = writerService->CreatePDFLib();
  ASSERT_NE(writer, nullptr);
  // A writer created through the plain interface can produce a full one-page document.
  writer->BeginDocument(u"");
  writer->NewPage();
  EXPECT_NE(writer->EndDocument(false), nullptr);

  auto drawing = registry.GetPlatformService(IDvxPDFGraphicsLibGeneralService::IID);
  auto drawingService = QueryInterface<IDvxPDFGraphicsLibService>(drawing);
  ASSERT_NE(drawingService, nullptr);
  EXPECT_NE(QueryInterface<IDvxCustomPDFGraphicsLib>(drawingService->CreatePDFGraphicsLib()), nullptr);
  // Only the general identifiers are registration keys.
  EXPECT_FALSE(registry.SupportsPlatformService(IDvxPDFLibService::IID));
  EXPECT_FALSE(registry.SupportsPlatformService(IDvxPDFGraphicsLibService::IID));
}

// Sets A4 landscape, 842 x 595, with page numbers in the footer and an empty footer text. It then
// counts the events over three pages and measures where the number is drawn.
TEST(PdfLibComponent, GeometryHeaderFooterAndPageNumbers) {
  TDvxPDFLib pdf;
  IDvxCustomPDFLib& w = pdf.PDFLib();
  w.SetPageSize(TDvxPDFLibPageSize::psA4);
  w.SetPageOrientation(TDvxPDFLibPageOrientation::poLandscape);
  w.SetPageNumber(TDvxPDFLibPageNumber::pnFooter);
  w.SetPageNumberFormat(u"Page %d");
  w.SetFooter(u"");
  int headers = 0, footers = 0, numbers = 0;
  std::vector<int> started;
  // Pages are reported with zero-based indices, while the page number text uses index + 1.
  w.SetOnNewPageStarted([&](const void*, int32_t index) { started.push_back(index); });
  w.SetOnAfterDrawHeader(
      [&](const void*, int32_t, const plat::UString& text, const plat::TRectF&, IDvxCustomPDFGraphicsLib* g) {
        // "Header" is the default header text, because SetHeader is never called in this test.
        EXPECT_EQ(text, u"Header");
        EXPECT_NE(g, nullptr);
        ++headers;
      });
  w.SetOnAfterDrawFooter(
      [&](const void*, int32_t, const plat::UString&, const plat::TRectF&, IDvxCustomPDFGraphicsLib*) { ++footers; });
  w.SetOnAfterDrawPageNumber(
      [&](const void*, int32_t index, const plat::UString& text, const plat::TRectF&, IDvxCustomPDFGraphicsLib*) {
        EXPECT_EQ(text, u"Page " + plat::IntToStr(index + 1));
        ++numbers;
      });
  pdf.BeginDocument();
  for (int i = 0; i < 3; ++i) pdf.NewPage();
  TempDir dir;
  WriteFile(dir.File("g.pdf"), Bytes(*pdf.EndDocument()));
  EXPECT_EQ(headers, 3);
  EXPECT_EQ(footers, 3);
  EXPECT_EQ(numbers, 3);
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(QpdfClean(dir.File("g.pdf")));

  std::string boxes = RunTool("pdfinfo -box " + Quote(dir.File("g.pdf")), false).output;
  // All five page boxes are written and each one equals the landscape media box.
  for (const char* box : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"})
    EXPECT_TRUE(std::regex_search(boxes, std::regex(std::string(box) + R"(: +0\.00 +0\.00 +842\.00 +595\.00)")))
        << box << "\n"
        << boxes;

  std::string bbox = PdfText(dir.File("g.pdf"), "-f 2 -l 2 -bbox");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      bbox, m, std::regex(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">2</word>)re")))
      << bbox;
  // The right edge of the number on page 2 lies about 5 points inside the page's right edge, so
  // the number is right-aligned within the footer band.
  EXPECT_NEAR(std::stod(m[3]), 842 - 5, 1.0);  // right-aligned at the footer band's right edge
  double yMin = std::stod(m[2]), yMax = std::stod(m[4]);
  EXPECT_GT(yMin, 595 - 35);  // inside the footer band (595 - 30 - 5 .. 595 - 5)
  EXPECT_LT(yMax, 595 - 5 + 0.5);
  EXPECT_NE(bbox.find(">Page</word>"), std::string::npos);
}

TEST(PdfLibComponent, SuppressedFooterIsNotDrawn) {
  TDvxPDFLib pdf;
  int after = 0;
  pdf.PDFLib().SetOnBeforeDrawFooter([](const void*, int32_t, const plat::UString&, const plat::TRectF&,
                                        IDvxCustomPDFGraphicsLib*, bool& draw) { draw = false; });
  pdf.PDFLib().SetOnAfterDrawFooter(
      [&](const void*, int32_t, const plat::UString&, const plat::TRectF&, IDvxCustomPDFGraphicsLib*) { ++after; });
  pdf.BeginDocument();
  pdf.NewPage();
  TempDir dir;
  WriteFile(dir.File("s.pdf"), Bytes(*pdf.EndDocument()));
  EXPECT_EQ(after, 0);
  // The extracted text is exactly the default header: the suppressed footer left nothing on the
  // page.
  EXPECT_EQ(PdfText(dir.File("s.pdf")), "Header");
}

// Draws the same bitmap at the same quality on three pages and once more at quality 0.8. Four uses
// must share two image objects.
TEST(PdfImages, OneImageObjectOnThreePagesTransparentPartsWhite) {
  TDvxPDFLib pdf;
  pdf.BeginDocument();
  plat::TBitmap picture = HalfTransparent();
  for (int i = 0; i < 3; ++i) {
    pdf.NewPage();
    pdf.Graphics()->DrawImage(picture, 0, plat::TRectF{100, 100, 180, 140}, true, true,
                              TDvxPDFGraphicsLibImageType::itPNG, 1.0f, false);
  }
  // Another quality is another image.
  pdf.Graphics()->DrawImage(picture, 0, plat::TPointF{300, 300}, TDvxPDFGraphicsLibImageType::itPNG, 0.8f);
  std::string bytes = Bytes(*pdf.EndDocument());
  TempDir dir;
  WriteFile(dir.File("i.pdf"), bytes);
  EXPECT_TRUE(QpdfClean(dir.File("i.pdf")));
  std::string list = RunTool("pdfimages -list " + Quote(dir.File("i.pdf")), false).output;
  // Matches each pdfimages row: the image is 40 x 20, RGB, 8 bits and JPEG, with no soft mask
  // column set. The object number is captured so identical draws can be shown to share one object.
  std::regex row(R"(\n +(\d+) +\d+ +image +(\d+) +(\d+) +rgb +3 +8 +jpeg +no +(\d+) +0 )");
  std::set<int> objects;
  int rows = 0;
  for (std::sregex_iterator it(list.begin(), list.end(), row), end; it != end; ++it, ++rows) {
    EXPECT_EQ((*it)[2].str(), "40");
    EXPECT_EQ((*it)[3].str(), "20");
    objects.insert(std::stoi((*it)[4]));
  }
  EXPECT_EQ(rows, 4) << list;
  EXPECT_EQ(objects.size(), 2u) << list;
  // Drawn 80 x 40 at (100, 100): the left half red, the right half white.
  uint32_t red = PixelAt(dir, bytes, 2, 120, 120), white = PixelAt(dir, bytes, 2, 165, 120);
  EXPECT_GT(red >> 16, 0xE0u);
  EXPECT_LT(red & 0xFFFF, 0x2020u);
  EXPECT_GT(white >> 16, 0xF0u);
  EXPECT_GT((white >> 8) & 0xFF, 0xF0u);
  EXPECT_GT(white & 0xFF, 0xF0u);
}

TEST(PdfImages, NamedPicturesFromTheContainer) {
  TDvxPDFLib pdf;
  TDvxBitmapContainer pictures;
  pictures.AddBitmap(u"Logo", HalfTransparent());
  pdf.SetBitmapContainer(&pictures);
  EXPECT_EQ(pdf.BitmapContainer(), &pictures);
  pdf.BeginDocument();
  pdf.NewPage();
  // The name is looked up case-insensitively ("logo" finds "Logo"). The 40 x 20 picture is fitted
  // into 100 x 100 at scale 2.5, giving 100 x 50, and centred vertically: top 25, bottom 75.
  plat::TRectF r = pdf.Graphics()->DrawImageWithName(u"logo", plat::TRectF{0, 0, 100, 100}, true, true,
                                                     TDvxPDFGraphicsLibImageType::itOriginal, 1, true);
  EXPECT_EQ(r, plat::TRectF(0, 25, 100, 75));
  // An unknown name draws nothing and returns an empty rectangle.
  EXPECT_EQ(pdf.Graphics()->DrawImageWithName(u"missing", 0, plat::TRectF{0, 0, 10, 10}, true, true,
                                              TDvxPDFGraphicsLibImageType::itOriginal, 1, true),
            plat::TRectF());
  std::string bytes = Bytes(*pdf.EndDocument());
  EXPECT_NE(bytes.find("/XObject<</IM0 "), std::string::npos);
}

TEST(PdfGradients, RedToBlue) {
  TDvxPDFLib pdf;
  pdf.PDFLib().SetHeader(u"");
  pdf.PDFLib().SetFooter(u"");
  pdf.BeginDocument();
  pdf.NewPage();
  IDvxCustomPDFGraphicsLib& g = *pdf.Graphics();
  g.GetFill().SetKind(TDvxGraphicsFillKind::gfkGradient);
  g.GetFill().SetColor(0xFFFF0000);
  g.GetFill().SetColorTo(0xFF0000FF);
  g.GetFill().SetOrientation(TDvxGraphicsFillOrientation::gfoHorizontal);
  g.GetStroke().SetKind(TDvxGraphicsStrokeKind::gskNone);
  // Drawing coordinates measure y downward on the 792-point page, so y 722 to 772 becomes PDF y 20
  // to 70. The horizontal gradient runs along the bottom edge, from x 10 to x 110.
  g.DrawRectangle({10, 722, 110, 772});  // PDF rectangle 10 20 110 70
  g.GetFill().SetOrientation(TDvxGraphicsFillOrientation::gfoVertical);
  g.DrawRectangle({200, 100, 300, 200});
  std::string bytes = Bytes(*pdf.EndDocument());
  EXPECT_NE(bytes.find("/Coords[10 20 110 20]"), std::string::npos);
  // The vertical gradient on y 100 to 200 runs from PDF y 692 down to 592. Its start colour, red,
  // is therefore at the visual top.
  EXPECT_NE(bytes.find("/Coords[200 692 200 592]"), std::string::npos);
  EXPECT_NE(bytes.find("/Pattern<</PT0 "), std::string::npos);
  EXPECT_NE(bytes.find("/PT1 "), std::string::npos);
  TempDir dir;
  WriteFile(dir.File("gr.pdf"), bytes);
  EXPECT_TRUE(QpdfClean(dir.File("gr.pdf")));
  std::string info = RunTool("mutool info -P " + Quote(dir.File("gr.pdf")), false).output;
  // mutool must list two patterns, each backed by a shading object.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Patterns \(2\):\s+1\s+\(4 0 R\):\s+Shading \d+ 0 R)"))) << info;
  // Allows up to 12 per channel because rendering and anti-aliasing shift the gradient's end
  // colours slightly.
  auto near = [](uint32_t pixel, uint32_t expected) {
    for (int shift : {16, 8, 0})
      if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  EXPECT_TRUE(near(PixelAt(dir, bytes, 1, 11, 750), 0xFF0000u));   // left edge: red
  EXPECT_TRUE(near(PixelAt(dir, bytes, 1, 108, 750), 0x0000FFu));  // right edge: blue
  EXPECT_TRUE(near(PixelAt(dir, bytes, 1, 250, 101), 0xFF0000u));  // vertical: red on top
  EXPECT_TRUE(near(PixelAt(dir, bytes, 1, 250, 198), 0x0000FFu));
}

TEST(PdfLinks, UriActionsAreEscapedAndLimitedToWebAndMail) {
  // Parentheses and backslashes are escaped for a PDF literal string. Non-ASCII characters and
  // spaces are percent-encoded from UTF-8, as in é giving %C3%A9. The scheme's case is kept. Any
  // scheme other than web or mail addresses gives an empty string.
  EXPECT_EQ(URIActionString(u"http://x.org/a(b)\\c"), "http://x.org/a\\(b\\)\\\\c");
  EXPECT_EQ(URIActionString(u"https://x.org/\u00E9 d"), "https://x.org/%C3%A9%20d");
  EXPECT_EQ(URIActionString(u"MAILTO:a@b.c"), "MAILTO:a@b.c");
  EXPECT_EQ(URIActionString(u"javascript:alert(1)"), "");
  EXPECT_EQ(URIActionString(u"file:///etc/passwd"), "");

  TDvxPDFLib pdf;
  pdf.BeginDocument();
  pdf.NewPage();
  pdf.Graphics()->AddURL(u"a link", u"http://example.org/x)y", plat::TRectF{50, 100, 300, 130});
  // The rejected URL produces no annotation at all: the file never contains the word javascript,
  // and Annots holds a single reference.
  pdf.Graphics()->AddURL(u"not a link", u"javascript:evil()", plat::TRectF{50, 200, 300, 230});
  std::string bytes = Bytes(*pdf.EndDocument());
  TempDir dir;
  WriteFile(dir.File("l.pdf"), bytes);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(dir.File("l.pdf"), &qpdf)) << qpdf;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bytes, m, std::regex(R"(/Annots\[(\d+) 0 R\])")));
  std::string annot = RunTool("qpdf --show-object=" + m[1].str() + " " + Quote(dir.File("l.pdf")), false).output;
  // qpdf prints the stored URI with the closing parenthesis still escaped.
  EXPECT_NE(annot.find("/URI (http://example.org/x\\)y)"), std::string::npos) << annot;
  EXPECT_EQ(bytes.find("javascript"), std::string::npos);
}

// The general rich-text library ignores style setters and returns the defaults, Roboto at 12
// points. It draws nothing (0), but it keeps and clears its plain text.
TEST(PdfRichText, GeneralLibraryKeepsOnlyItsText) {
  auto lib = CreatePDFRichTextLib();
  ASSERT_NE(lib, nullptr);
  lib->SetBold(0, 3, true);
  EXPECT_FALSE(lib->GetBold(0, 3));
  EXPECT_EQ(lib->GetFontName(0, 1), u"Roboto");
  EXPECT_EQ(lib->GetFontSize(0, 1), 12);
  EXPECT_EQ(lib->Draw(plat::TRectF{0, 0, 10, 10}, 2, 0), 0);
  lib->SetText(u"abc");
  EXPECT_EQ(lib->GetText(), u"abc");
  lib->Clear();
  EXPECT_EQ(lib->GetText(), u"");
  TDvxPDFGraphicsLib holder;
  // A drawing library holder starts with a rich-text library already attached.
  EXPECT_NE(holder.GetPDFGraphicsExLib()->GetPDFRichTextLib(), nullptr);

  // Each holder has a library of its own, released with the holder.
  std::weak_ptr<IDvxCustomPDFRichTextLib> weak;
  {
    TDvxPDFRichTextLib a, b;
    ASSERT_NE(a.GetPDFRichTextLib(), nullptr);
    EXPECT_NE(a.GetPDFRichTextLib(), b.GetPDFRichTextLib());
    a.GetPDFRichTextLib()->SetText(u"kept");
    EXPECT_EQ(a.GetPDFRichTextLib()->GetText(), u"kept");
    EXPECT_EQ(b.GetPDFRichTextLib()->GetText(), u"");
    weak = a.GetPDFRichTextLib();
  }
  EXPECT_TRUE(weak.expired());
}

TEST(PdfRichText, AttributesOfTheGeneralLibraryAreTheDefaults) {
  auto lib = CreatePDFRichTextLib();
  ASSERT_NE(lib, nullptr);
  lib->SetText(u"Some rich text");
  // Every setter is accepted and has no effect: the getters give the defaults.
  lib->SetURL(0, 4, u"https://example.com");
  lib->SetBaselineOffset(0, 4, 3);
  lib->SetStrokeColor(0, 4, 0xFFFF0000);
  lib->SetStrokeWidth(0, 4, 2);
  lib->SetUnderline(0, 4, 1 << static_cast<int>(TDvxPDFRichTextLibUnderlineStyle::usUnderlineStyleDouble));
  lib->SetUnderlineColor(0, 4, 0xFF00FF00);
  lib->SetStrikethrough(0, 4, 1 << static_cast<int>(TDvxPDFRichTextLibUnderlineStyle::usUnderlineStyleSingle));
  lib->SetStrikethroughColor(0, 4, 0xFF0000FF);
  lib->SetFont(0, 4, u"DejaVu Serif", 20);
  lib->SetToolTip(0, 4, u"tip");
  lib->SetFontSize(0, 4, 30);
  lib->SetBackgroundColor(0, 4, 0xFF123456);
  lib->SetForegroundColor(0, 4, 0xFF654321);
  lib->SetBold(0, 4, true);
  lib->SetItalic(0, 4, true);
  TDvxPDFRichTextLibParagraphStyle centred;
  centred.Alignment = TDvxGraphicsTextAlign::gtaCenter;
  centred.LineSpacing = 4;
  lib->SetParagraphStyle(0, 4, centred);
  lib->SetBitmap(0, 1, HalfTransparent());

  EXPECT_EQ(lib->GetURL(0, 4), u"");
  EXPECT_EQ(lib->GetBaselineOffset(0, 4), 0);
  EXPECT_EQ(lib->GetStrokeColor(0, 4), 0u);
  EXPECT_EQ(lib->GetStrokeWidth(0, 4), 0);
  EXPECT_EQ(lib->GetUnderline(0, 4), 0);
  EXPECT_EQ(lib->GetUnderlineColor(0, 4), 0u);
  EXPECT_EQ(lib->GetStrikethrough(0, 4), 0);
  EXPECT_EQ(lib->GetStrikethroughColor(0, 4), 0u);
  // family starts as "x" so that the test can show GetFont overwrites it with an empty string.
  plat::UString family = u"x", name, tip;
  float size = 0;
  lib->GetFont(0, 4, family, name, size);
  EXPECT_EQ(family, u"");
  EXPECT_EQ(name, u"Roboto");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(lib->GetToolTip(0, 4), u"");
  EXPECT_EQ(lib->GetFontSize(0, 4), 12);
  EXPECT_EQ(lib->GetBackgroundColor(0, 4), 0u);
  EXPECT_EQ(lib->GetForegroundColor(0, 4), 0u);
  EXPECT_FALSE(lib->GetBold(0, 4));
  EXPECT_FALSE(lib->GetItalic(0, 4));
  TDvxPDFRichTextLibParagraphStyle style = lib->GetParagraphStyle(0, 4);
  EXPECT_EQ(style.Alignment, TDvxGraphicsTextAlign::gtaLeading);
  EXPECT_EQ(style.LineSpacing, 0);
  EXPECT_EQ(style.LineBreakMode, TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeWordWrap);
  EXPECT_EQ(lib->GetText(), u"Some rich text");

  TDvxPDFRichTextLibAttributeValue values;
  values.Bold = true;
  values.FontName = u"Other";
  values.FontSize = 3;
  values.URL = u"u";
  // InitializeValues overwrites every field with the defaults, whatever the caller put in them.
  lib->InitializeValues(values);
  EXPECT_FALSE(values.Bold);
  EXPECT_EQ(values.FontName, u"Roboto");
  EXPECT_EQ(values.FontSize, 12);
  EXPECT_EQ(values.URL, u"");
  EXPECT_EQ(values.Bitmap, nullptr);

  // A picture file is loaded first: a missing one fails, a readable one is accepted.
  TempDir dir;
  // The file is read as soon as SetBitmapFile is called, so a missing file throws at once. A
  // readable one is accepted, even though it has no effect afterwards.
  EXPECT_THROW(lib->SetBitmapFile(0, 1, plat::FromUtf8(dir.File("missing.png").string())), plat::Exception);
  HalfTransparent().SaveToFile(dir.File("p.png"));
  EXPECT_NO_THROW(lib->SetBitmapFile(0, 1, plat::FromUtf8(dir.File("p.png").string())));
}

namespace {
// Records what the drawing library hands over and answers with fixed values.
class RecordingRichTextLib : public TDvxGeneralPDFRichTextLib {
 public:
  plat::TRectF GetPlainTextRect(const plat::TRectF& r) override {
    calls.push_back("rect");
    lastRect = r;
    return {1, 2, 3, 4};
  }
  int32_t Draw(const plat::TRectF& r, int32_t columns, float padding) override {
    calls.push_back("columns " + std::to_string(columns) + " " + std::to_string(static_cast<int>(padding)));
    lastRect = r;
    return 7;
  }
  int32_t Draw(const std::vector<plat::TRectF>& rects, float padding) override {
    calls.push_back("rects " + std::to_string(rects.size()) + " " + std::to_string(static_cast<int>(padding)));
    return 9;
  }
  std::vector<std::string> calls;
  plat::TRectF lastRect;
};
}  // namespace

// With the general library in place, drawing returns 0 and measuring returns an empty rectangle.
// With the recording library set, each call passes its arguments through unchanged and returns
// that library's answer.
TEST(PdfRichText, ExtendedDrawingInterfaceForwardsLayoutToTheRichTextLibrary) {
  TDvxPDFGraphicsLib holder;
  IDvxCustomPDFGraphicsExLib& ex = *holder.GetPDFGraphicsExLib();
  // The general library lays nothing out: everything "fits", nothing is measured.
  EXPECT_EQ(ex.DrawRichText(plat::TRectF{0, 0, 100, 100}, 2, 5), 0);
  EXPECT_EQ(ex.DrawRichText(std::vector<plat::TRectF>{{0, 0, 10, 10}}, 0), 0);
  EXPECT_EQ(ex.GetRichTextRect(plat::TRectF{5, 5, 50, 50}), plat::TRectF());

  auto rich = std::make_shared<RecordingRichTextLib>();
  ex.SetPDFRichTextLib(rich);
  EXPECT_EQ(ex.DrawRichText(plat::TRectF{10, 20, 110, 220}, 3, 4), 7);
  EXPECT_EQ(rich->lastRect, plat::TRectF(10, 20, 110, 220));
  EXPECT_EQ(ex.DrawRichText(std::vector<plat::TRectF>{{0, 0, 10, 10}, {10, 0, 20, 10}}, 2), 9);
  EXPECT_EQ(ex.GetRichTextRect(plat::TRectF{5, 6, 50, 60}), plat::TRectF(1, 2, 3, 4));
  EXPECT_EQ(rich->lastRect, plat::TRectF(5, 6, 50, 60));
  // The order matches the three calls above: the column draw with 3 columns and padding 4, the
  // draw with 2 rectangles and padding 2, then the measurement.
  EXPECT_EQ(rich->calls, (std::vector<std::string>{"columns 3 4", "rects 2 2", "rect"}));

  // After the library is cleared, DrawRichText returns 0 again.
  ex.SetPDFRichTextLib(nullptr);
  EXPECT_EQ(ex.DrawRichText(plat::TRectF{0, 0, 100, 100}, 1, 0), 0);
}
