/*
 * Writes whole PDF documents with TDvxGeneralPDFLib and checks them from outside. The header,
 * cross-reference table and trailer bytes are parsed here, and qpdf, pdfinfo, xmllint and Python's
 * zlib check that the file is well formed. A document is built by BeginDocument, then NewPage
 * calls with content written through Output(), then EndDocument. EndDocument returns the bytes as
 * a stream only when BeginDocument got no file name. Page geometry, paper sizes and the escaping
 * of PDF strings and names are checked without writing a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "pdf/GeneralPDFLib.h"
#include "pdf/PDFText.h"
#include "pdf/PdfTools.h"

using namespace pdf;
using namespace pdftest;

namespace {

// Builds a document of blank pages in memory and returns its bytes, or empty text if EndDocument
// gave no stream.
std::string WriteEmpty(TDvxGeneralPDFLib& lib, int pages = 1) {
  lib.BeginDocument();
  for (int i = 0; i < pages; ++i) lib.NewPage();
  auto stream = lib.EndDocument();
  return stream ? Bytes(*stream) : std::string();
}

std::string PdfInfo(const std::filesystem::path& p) { return RunTool("pdfinfo " + Quote(p)).output; }

}  // namespace

TEST(DocumentWriter, EmptyPageIsValidForQpdfAndPdfinfo) {
  TDvxGeneralPDFLib lib;
  lib.SetTitle(u"a(b)\\c \u00E9");
  lib.SetAuthor(u"Ann (x)");
  TempDir dir;
  WriteFile(dir.File("e.pdf"), WriteEmpty(lib));
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(dir.File("e.pdf"), &qpdf)) << qpdf;
  std::string info = PdfInfo(dir.File("e.pdf"));
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("PDF version:     1.7"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           a(b)\\c \xC3\xA9\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Ann (x)\n"), std::string::npos) << info;
}

TEST(DocumentWriter, HeaderXrefAndOffsets) {
  TDvxGeneralPDFLib lib;
  lib.BeginDocument();
  lib.NewPage();
  lib.Output().WriteAscii("0 0 m\r\n100 100 l\r\nS\r\n");
  lib.NewPage();
  std::string pdf = Bytes(*lib.EndDocument());
  const std::string header = "%PDF-1.7\r\n%\xF9\xFA\xFB\xFC\r\n";
  ASSERT_EQ(pdf.substr(0, header.size()), header);

  size_t startxref = pdf.rfind("startxref\r\n");
  ASSERT_NE(startxref, std::string::npos);
  // The startxref line is 11 bytes with its line end, so the offset number starts right after it.
  size_t xref = std::stoul(pdf.substr(startxref + 11));
  ASSERT_EQ(pdf.compare(xref, 6, "xref\r\n"), 0);
  size_t lineStart = pdf.find("\r\n", xref + 6) + 2;
  // After xref and its line end comes the subsection header "0 N". Skipping the 0 and its space, 8
  // bytes in, reads N, the number of entries.
  int count = std::stoi(pdf.substr(xref + 8));
  // Entries are exactly 20 bytes each, and entry 0 is the head of the free list.
  EXPECT_EQ(pdf.substr(lineStart, 20), "0000000000 65535 f\r\n");
  for (int i = 1; i < count; ++i) {
    std::string line = pdf.substr(lineStart + 20 * i, 20);
    ASSERT_EQ(line.substr(10), " 00000 n\r\n") << i;
    size_t offset = std::stoul(line.substr(0, 10));
    std::string expected = std::to_string(i) + " 0 obj";
    // Each in-use entry's offset must land on the start of the object with its own number.
    EXPECT_EQ(pdf.substr(offset, expected.size()), expected) << "object " << i;
  }
  EXPECT_EQ(pdf.compare(lineStart + 20 * count, 9, "trailer\r\n"), 0);
  EXPECT_NE(pdf.find("/Size " + std::to_string(count)), std::string::npos);
  EXPECT_NE(pdf.find("/Info 3 0 R"), std::string::npos);

  // qpdf agrees on every offset.
  TempDir dir;
  WriteFile(dir.File("x.pdf"), pdf);
  std::string out = RunTool("qpdf --show-xref " + Quote(dir.File("x.pdf"))).output;
  std::regex entry(R"((\d+)/0: uncompressed; offset = (\d+))");
  int seen = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), entry), end; it != end; ++it, ++seen) {
    std::string expected = (*it)[1].str() + " 0 obj";
    EXPECT_EQ(pdf.substr(std::stoul((*it)[2].str()), expected.size()), expected);
  }
  // qpdf lists only in-use objects, one fewer than the table's count.
  EXPECT_EQ(seen, count - 1) << out;
  EXPECT_TRUE(QpdfClean(dir.File("x.pdf")));
}

TEST(DocumentWriter, StreamResultEqualsFileAndSecondEndReturnsNothing) {
  TempDir dir;
  TDvxGeneralPDFLib lib;
  lib.SetTitle(u"Same");
  std::string fromStream = WriteEmpty(lib, 2);
  lib.BeginDocument(plat::FromUtf8(dir.File("f.pdf").string()));
  lib.NewPage();
  lib.NewPage();
  EXPECT_EQ(lib.EndDocument(), nullptr);
  // Creation dates differ between the two writes, so they are masked before the file and the
  // stream are compared.
  EXPECT_EQ(MaskDates(ReadFile(dir.File("f.pdf"))), MaskDates(fromStream));
  // A second EndDocument with no document begun yields nothing.
  EXPECT_EQ(lib.EndDocument(), nullptr);

  // The returned stream is positioned at its end.
  lib.BeginDocument();
  lib.NewPage();
  auto s = lib.EndDocument();
  EXPECT_EQ(s->Position(), s->Size());
}

TEST(DocumentWriter, PdfA1) {
  TDvxGeneralPDFLib lib;
  lib.SetPDFStandard(TDvxPDFLibStandard::pdfA1);
  lib.SetTitle(u"Tom & <Jerry> \u00FC");
  lib.SetKeywords({u"a", u"b"});
  std::string pdf = WriteEmpty(lib);
  // PDF/A-1 lowers the header to version 1.4; the 17 bytes are the version line and the line after
  // it.
  ASSERT_EQ(pdf.substr(0, 17), "%PDF-1.4\r\n%\xE4\xE5\xE6\xF0\r\n");
  EXPECT_NE(pdf.find("/OutputIntents[3 0 R]"), std::string::npos);
  EXPECT_NE(pdf.find("/Metadata 5 0 R"), std::string::npos);
  EXPECT_EQ(pdf.find("StructTreeRoot"), std::string::npos);
  EXPECT_EQ(pdf.find("MarkInfo"), std::string::npos);
  EXPECT_NE(pdf.find("/Info 6 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("/Keywords (a b)"), std::string::npos);

  std::smatch m;
  // Both halves of the file identifier must be the same 32 hex digits.
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/ID\[<([0-9A-F]{32})> <([0-9A-F]{32})>\])")));
  EXPECT_EQ(m[1].str(), m[2].str());

  // The XMP packet: its /Length is its byte length, and it parses as XML.
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/Length (\d+)/Subtype/XML/Type/Metadata>>\r\nstream\r\n)")));
  size_t length = std::stoul(m[1].str());
  // The packet is cut out by its declared length, and endstream must follow right after it, so a
  // wrong length fails here.
  std::string packet = pdf.substr(m.position(0) + m.length(0), length);
  EXPECT_EQ(pdf.substr(m.position(0) + m.length(0) + length, 11), "\r\nendstream");
  TempDir dir;
  WriteFile(dir.File("x.xml"), packet);
  CommandResult lint = RunTool("xmllint --noout " + Quote(dir.File("x.xml")));
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  std::string title =
      RunTool("xmllint --xpath 'string(//*[local-name()=\"title\"])' " + Quote(dir.File("x.xml"))).output;
  // The XPath reads the title back unescaped, showing that the ampersand and angle brackets were
  // escaped in the XML.
  EXPECT_EQ(title, "Tom & <Jerry> \xC3\xBC\n");
  EXPECT_NE(packet.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  EXPECT_NE(packet.find("<pdf:Keywords>a b</pdf:Keywords>"), std::string::npos);

  WriteFile(dir.File("a.pdf"), pdf);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(dir.File("a.pdf"), &qpdf)) << qpdf;
  EXPECT_NE(PdfInfo(dir.File("a.pdf")).find("Title:           Tom & <Jerry> \xC3\xBC"), std::string::npos);
  // The colour profile inflates to an ICC profile of the stated size.
  CommandResult icc =
      RunTool("qpdf --show-object=4 --filtered-stream-data " + Quote(dir.File("a.pdf")) + " | head -c 40 | tail -c 4");
  EXPECT_EQ(icc.output, "acsp");
}

TEST(DocumentWriter, PageTreeOrderAndBoxRounding) {
  TDvxGeneralPDFLib lib;
  lib.BeginDocument();
  lib.NewPage();  // object 4 (content 5)
  lib.NewPage();  // object 6 (content 7)
  lib.SetMediaBox({0, 0, 595.5f, 841.5f});
  lib.SetCropBox({0, 0, 594.5f, 842.5f});
  // InsertPage(-1) adds object 8, which comes first in /Kids, ahead of the two earlier pages.
  lib.InsertPage(-1);  // object 8
  EXPECT_EQ(lib.GetPageIndex(), 2);
  EXPECT_EQ(lib.GetPageCount(), 3);
  std::string pdf = Bytes(*lib.EndDocument());
  EXPECT_NE(pdf.find("/Kids[8 0 R 4 0 R 6 0 R]/Count 3"), std::string::npos);
  // Box edges round halves to the even whole number: 595.5 to 596, 841.5 to 842, 594.5 to 594 and
  // 842.5 to 842.
  EXPECT_NE(pdf.find("/MediaBox[0 0 596 842]"), std::string::npos);
  EXPECT_NE(pdf.find("/CropBox[0 0 594 842]"), std::string::npos);
}

TEST(DocumentWriter, NoPagesGivesEmptyKids) {
  TDvxGeneralPDFLib lib;
  std::string pdf = WriteEmpty(lib, 0);
  // A document with no pages still gets a page tree, with an empty kids array.
  EXPECT_NE(pdf.find("/Kids[]/Count 0"), std::string::npos);
}

TEST(DocumentWriter, ContentStreamsInflateWithPythonZlib) {
  TDvxGeneralPDFLib lib;
  lib.BeginDocument();
  lib.NewPage();
  lib.Output().MoveTo({10, 20});
  lib.Output().LineTo({30.375f, 40});
  lib.Output().WriteAscii("S\r\n");
  std::string pdf = Bytes(*lib.EndDocument());
  TempDir dir;
  WriteFile(dir.File("c.pdf"), pdf);
  // The script finds the first FlateDecode stream, inflates exactly /Length bytes and asserts that
  // endstream follows, so a wrong length makes the tool fail.
  std::string script =
      "import re,zlib,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "m=re.search(rb'/Length (\\d+)/Filter/FlateDecode>>\\r\\nstream\\r\\n',d)\n"
      "n=int(m.group(1));s=m.end()\n"
      "sys.stdout.write(zlib.decompress(d[s:s+n]).decode('latin-1'))\n"
      "assert d[s+n:s+n+11]==b'\\r\\nendstream'\n";
  WriteFile(dir.File("inflate.py"), script);
  CommandResult r = RunTool(DVX_TEST_PYTHON " " + Quote(dir.File("inflate.py")) + " " + Quote(dir.File("c.pdf")));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // 30.375 is written with two decimals as 30.38.
  EXPECT_EQ(r.output, "10 20 m\r\n30.38 40 l\r\nS\r\n");
}

TEST(DocumentWriter, PasswordsAreRefused) {
  TDvxGeneralPDFLib lib;
  EXPECT_THROW(lib.SetUserPassword(u"secret"), EDvxPDFLibException);
  EXPECT_THROW(lib.SetOwnerPassword(u"owner"), EDvxPDFLibException);
  // Non-empty passwords throw, while an empty one is accepted and the password stays empty.
  EXPECT_NO_THROW(lib.SetUserPassword(u""));
  EXPECT_TRUE(lib.GetUserPassword().empty());
}

TEST(DocumentWriter, PageGeometry) {
  TDvxGeneralPDFLib lib;
  lib.SetPageSize(TDvxPDFLibPageSize::psA4);
  lib.SetPageOrientation(TDvxPDFLibPageOrientation::poLandscape);
  // Landscape A4 swaps the sides to 842 by 595.
  EXPECT_EQ(lib.GetMediaBox(), plat::TRectF(0, 0, 842, 595));
  EXPECT_EQ(lib.GetTrimBox(), plat::TRectF(0, 0, 842, 595));
  lib.SetMediaBox({0, 0, 500, 500});
  // Changing the orientation rebuilds the box from the page size, so the 500 by 500 box set just
  // before is replaced by portrait A4.
  lib.SetPageOrientation(TDvxPDFLibPageOrientation::poPortrait);
  EXPECT_EQ(lib.GetMediaBox(), plat::TRectF(0, 0, 595, 842));
  lib.SetPageSize(TDvxPDFLibPageSize::psCustom);
  // A custom size gives an empty box until a width and height are set.
  EXPECT_EQ(lib.GetMediaBox(), plat::TRectF(0, 0, 0, 0));
  lib.SetPageWidth(400);
  lib.SetPageHeight(300);
  EXPECT_EQ(lib.GetArtBox(), plat::TRectF(0, 0, 400, 300));

  TDvxGeneralPDFLib letter;
  // The default page is 612 by 792. The header and footer bands are 30 high and inset 5 from the
  // edges: 612-5 = 607 and 792-5 = 787.
  EXPECT_EQ(letter.GetHeaderRect(), plat::TRectF(5, 5, 607, 35));
  EXPECT_EQ(letter.GetFooterRect(), plat::TRectF(5, 757, 607, 787));
  EXPECT_EQ(letter.GetPageNumberRect(), plat::TRectF(0, 0, 0, 0));
  letter.SetPageNumber(TDvxPDFLibPageNumber::pnFooter);
  // Once page numbers go in the footer, their rectangle is the footer band.
  EXPECT_EQ(letter.GetPageNumberRect(), plat::TRectF(5, 757, 607, 787));
}

TEST(DocumentWriter, PaperSizesArePortraitStandardSizes) {
  // Portrait sizes in points of ISO 216/269/217 and ANSI sheets, from their
  // millimetre or inch definitions.
  auto mm = [](double v) { return static_cast<float>(std::lround(v / 25.4 * 72)); };
  struct Case {
    TDvxPDFLibPageSize size;
    float w, h;
  } cases[] = {
      {TDvxPDFLibPageSize::psC2, mm(458), mm(648)},
      {TDvxPDFLibPageSize::psC3, mm(324), mm(458)},
      {TDvxPDFLibPageSize::psC4, mm(229), mm(324)},
      {TDvxPDFLibPageSize::psC5, mm(162), mm(229)},
      {TDvxPDFLibPageSize::psC6, mm(114), mm(162)},
      {TDvxPDFLibPageSize::psSRA0, mm(900), mm(1280)},
      {TDvxPDFLibPageSize::psSRA4, mm(225), mm(320)},
      {TDvxPDFLibPageSize::psRA0, mm(860), mm(1220)},
      {TDvxPDFLibPageSize::psRA2, mm(430), mm(610)},
      {TDvxPDFLibPageSize::psTabloid, 11 * 72, 17 * 72},
      {TDvxPDFLibPageSize::psLedger, 17 * 72, 11 * 72},
      {TDvxPDFLibPageSize::psANSIC, 17 * 72, 22 * 72},
      {TDvxPDFLibPageSize::psANSID, 22 * 72, 34 * 72},
      {TDvxPDFLibPageSize::psANSIE, 34 * 72, 44 * 72},
      {TDvxPDFLibPageSize::psMetricRoyalOctavo, mm(156), mm(234)},
      {TDvxPDFLibPageSize::psA4, mm(210), mm(297)},
      {TDvxPDFLibPageSize::psB5, mm(176), mm(250)},
  };
  for (const Case& c : cases) {
    TDvxGeneralPDFLib lib;
    lib.SetPageSize(c.size);
    EXPECT_EQ(lib.GetMediaBox(), plat::TRectF(0, 0, c.w, c.h)) << static_cast<int>(c.size);
  }
}

TEST(PDFText, TextStrings) {
  EXPECT_EQ(PDFTextString(u"a(b)\\c"), "(a\\(b\\)\\\\c)");
  // Text outside ASCII is written as UTF-16BE hex after the FEFF byte order mark: é is 00E9 and x
  // is 0078.
  EXPECT_EQ(PDFTextString(u"\u00E9x"), "<FEFF00E90078>");
  EXPECT_EQ(PDFTextString(u""), "()");
  EXPECT_EQ(XmlEscape("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
}

TEST(PDFText, NamesEscapeDelimitersAndBytesOutsidePrintableAscii) {
  struct Case {
    const char* utf8;
    const char* name;
  } cases[] = {{"DejaVuSans,BoldItalic", "DejaVuSans,BoldItalic"},
               {"Font(Bold)", "Font#28Bold#29"},
               {"A/B#1%c<d>[e]{f}", "A#2FB#231#25c#3Cd#3E#5Be#5D#7Bf#7D"},
               {"Caf\xC3\xA9", "Caf#C3#A9"},
               {"tab\tx", "tab#09x"}};
  // Each UTF-8 byte of é becomes its own #xx escape, while the comma passes unchanged.
  for (const Case& c : cases) EXPECT_EQ(PDFNameText(c.utf8), c.name) << c.utf8;
}
