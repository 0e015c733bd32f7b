// The document's markup for the PDF library, and the export through it
// checked with poppler and qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdf/BitmapContainer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "richedit/RichEditorPDFIO.h"
#include "pdf/PdfTools.h"
#include "richedit/EditorTestSupport.h"

namespace richedit {
namespace {

namespace fs = std::filesystem;
using plat::FromUtf8;
using plat::ToUtf8;

// Appends a TTextElement directly and fixes its face to Arial and its size to 10, so every
// expected string has the same font attributes whatever the editor's Font is.
TTextElement* AddRun(TDvxRichEditorBase& ed, UStringView text) {
  auto* e = static_cast<TTextElement*>(ed.AppendElement(std::make_unique<TTextElement>()));
  e->Text = UString(text);
  e->Font.Family = u"Arial";
  e->Font.Size = 10;
  return e;
}

// Turns the document into the library's markup as UTF-8; images says whether pictures are written,
// and c receives their bitmaps.
std::string Markup(const TDvxRichEditorBase& ed, bool images = true, pdf::TDvxBitmapContainer* c = nullptr) {
  return ToUtf8(DocumentAsPDFMarkup(ed, images, c));
}

plat::TBitmap Picture(int w, int h, uint32_t color) {
  plat::TBitmap b(w, h);
  b.Clear(color);
  return b;
}

// Each run gets its own font tag with indent, alignment, face, size and colour; bold wraps the
// text inside the tag, and a line break becomes <br/>.
TEST(PDFMarkup, TheWorkedExample) {
  TDvxRichEditorBase ed;
  AddRun(ed, u"Hello ")->Font.Style = TFontStyles::fsBold;
  AddRun(ed, u"world");
  ed.AppendElement(std::make_unique<TLineBreakElement>());
  EXPECT_EQ(Markup(ed),
            "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\"><b>Hello </b></font>"
            "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">world</font>"
            "<br/>");
}

// One run "t": setup changes it, expected is the whole markup and name labels a failure.
struct TextCase {
  const char* name;
  void (*setup)(TTextElement&);
  const char* expected;
};

TEST(PDFMarkup, TextElementCases) {
  const TextCase cases[] = {
      {"plain", [](TTextElement&) {},
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">t</font>"},
      {"link and bold: the link is innermost",
       [](TTextElement& e) {
         // In an href, & becomes &amp; while a quote, a space, < and > are percent-encoded, as the
         // address case shows.
         e.SetURL(u"https://example.org/a");
         e.Font.Style = TFontStyles::fsBold;
       },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">"
       "<b><a href=\"https://example.org/a\">t</a></b></font>"},
      {"every style: sup is outermost",
       [](TTextElement& e) {
         // All four styles plus superscript fix the nesting from b innermost through i, u and s to
         // sup outermost.
         e.Font.Style = TFontStyles::fsBold | TFontStyles::fsItalic | TFontStyles::fsUnderline | TFontStyles::fsStrikeOut;
         e.Baseline = TTextBaseLine::tbSuperScript;
       },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">"
       "<sup><s><u><i><b>t</b></i></u></s></sup></font>"},
      {"subscript", [](TTextElement& e) { e.Baseline = TTextBaseLine::tbSubscript; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\"><sub>t</sub></font>"},
      {"white text has no colour", [](TTextElement& e) { e.TextColor = 0xFFFFFFFFu; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\">t</font>"},
      {"colour 0 has no colour", [](TTextElement& e) { e.TextColor = 0; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\">t</font>"},
      {"background, alpha dropped", [](TTextElement& e) { e.Color = 0x80FFEE00u; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\" bgcolor=\"#FFEE00\">t</font>"},
      {"white background is none", [](TTextElement& e) { e.Color = 0xFFFFFFFFu; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">t</font>"},
      {"no face, no size",
       [](TTextElement& e) {
         // An empty family and size 0 each drop their attribute. Likewise, white or 0 text colour
         // drops color and a white background drops bgcolor, while other backgrounds lose their
         // alpha, so 0x80FFEE00 gives #FFEE00.
         e.Font.Family.clear();
         e.Font.Size = 0;
       },
       "<font indent=\"0\" align=\"left\" color=\"#000000\">t</font>"},
      {"centred and indented",
       [](TTextElement& e) {
         // Indent 40 goes straight into the indent attribute and taCenter becomes align="center".
         e.Alignment = TAlignment::taCenter;
         e.Indent = 40;
       },
       "<font indent=\"40\" align=\"center\" face=\"Arial\" size=\"10\" color=\"#000000\">t</font>"},
      {"right", [](TTextElement& e) { e.Alignment = TAlignment::taRightJustify; },
       "<font indent=\"0\" align=\"right\" face=\"Arial\" size=\"10\" color=\"#000000\">t</font>"},
      // The text is markup-escaped, so it shows as typed.
      {"x<y & AT&T", [](TTextElement& e) { e.Text = u"x<y & AT&T"; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">x&lt;y &amp; AT&amp;T</font>"},
      // The library breaks no line at a soft hyphen, so it is never shown.
      {"soft hyphens", [](TTextElement& e) { e.Text = u"co\u00ADop\u00AD"; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">coop</font>"},
      {"a literal tag", [](TTextElement& e) { e.Text = u"<b>not bold</b>"; },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">"
       "&lt;b&gt;not bold&lt;/b&gt;</font>"},
      {"an address with & \" < > and a space",
       [](TTextElement& e) { e.SetURL(u"https://h.example/q?a=1&b=\"x y\"<z>"); },
       "<font indent=\"0\" align=\"left\" face=\"Arial\" size=\"10\" color=\"#000000\">"
       "<a href=\"https://h.example/q?a=1&amp;b=%22x%20y%22%3Cz%3E\">t</a></font>"},
  };
  // Each case gets a fresh editor, so no setting carries over to the next.
  for (const TextCase& c : cases) {
    TDvxRichEditorBase ed;
    TTextElement* e = AddRun(ed, u"t");
    c.setup(*e);
    EXPECT_EQ(Markup(ed), c.expected) << c.name;
  }
}

// Each type maps to a glyph plus a space. btNumber shows Index + 1, so 2 gives "3.", and btChar
// counts from a, so 2 gives "c". btCustom writes its escaped Bullet text, and btNone writes only
// the space.
TEST(PDFMarkup, BulletCases) {
  struct BulletCase {
    TBulletType type;
    int32_t index;
    const char* glyph;
  } cases[] = {
      {TBulletType::btCircle, 0, "\u2022 "}, {TBulletType::btSquare, 0, "\u25AA "}, {TBulletType::btArrow, 0, "\u2192 "},
      {TBulletType::btTick, 0, "\u2713 "},   {TBulletType::btStar, 0, "\u2605 "},   {TBulletType::btNumber, 2, "3. "},
      {TBulletType::btChar, 2, "c "},        {TBulletType::btCustom, 0, "&gt;&gt; "}, {TBulletType::btNone, 0, " "},
  };
  for (const BulletCase& c : cases) {
    TDvxRichEditorBase ed;
    auto* b = static_cast<TBulletElement*>(ed.AppendElement(std::make_unique<TBulletElement>()));
    b->Type = c.type;
    b->Index = c.index;
    b->Bullet = u">>";
    b->Indent = 20;
    b->Font.Size = 12;
    // Bullets carry an empty bullet attribute and no face, since only AddRun sets Arial.
    EXPECT_EQ(Markup(ed), std::string("<font bullet=\"\" indent=\"20\" align=\"left\" size=\"12\" color=\"#000000\">") +
                              c.glyph + "</font>")
        << static_cast<int>(c.type);
  }
  // A default bullet shows the circle glyph; text colour 0 and size 0 drop color and size, and
  // Color becomes bgcolor.
  TDvxRichEditorBase ed;
  auto* b = static_cast<TBulletElement*>(ed.AppendElement(std::make_unique<TBulletElement>()));
  b->TextColor = 0;
  b->Color = 0xFF112233u;
  b->Font.Size = 0;
  EXPECT_EQ(Markup(ed), "<font bullet=\"\" indent=\"0\" align=\"left\" bgcolor=\"#112233\">\u2022 </font>");
}

TEST(PDFMarkup, RulesPicturesAndSkippedElements) {
  TDvxRichEditorBase ed;
  ed.AppendElement(std::make_unique<TLineElement>());  // black
  // A white rule gets a bare <hr>, the way white text gets no colour.
  auto* white = ed.AppendElement(std::make_unique<TLineElement>());
  white->Color = 0xFFFFFFFFu;
  auto* red = ed.AppendElement(std::make_unique<TLineElement>());
  red->Color = 0xFFFF0000u;
  ed.AppendElement(std::make_unique<TTabElement>());
  ed.AppendElement(std::make_unique<TBulletStart>());
  ed.AppendElement(std::make_unique<TBulletEnd>());
  // Named, emoticon and graphic pictures write nothing; only the two images holding bitmaps
  // appear.
  ed.AddNamedPicture(10, 10, u"x");
  ed.AddEmoticonPicture(10, 10, u"y");
  ed.AddGraphic(10, 10, u"z");
  ed.AddImage(Picture(30, 20, 0xFF00FF00u), 60, 40);
  auto* second = static_cast<TPictureElement*>(ed.AddImage(Picture(8, 6, 0xFF0000FFu)));
  second->Alignment = TAlignment::taCenter;

  pdf::TDvxBitmapContainer container;
  // The list end ends the tab's line: the pictures stand on the next.
  EXPECT_EQ(Markup(ed, true, &container),
            "<hr color=\"#000000\"><hr><hr color=\"#FF0000\"><tab stop=\"75\"><br/>"
            "<img src=\"0\" width=\"60\" height=\"40\" align=\"left\"</img>"
            "<img src=\"1\" width=\"8\" height=\"6\" align=\"center\"</img>");
  // Images are numbered "0" and "1" in order. The container keeps each bitmap at its own size, the
  // first 30 wide, while the img tag gives the display size, 60 by 40, or, for the second, the
  // bitmap's 8 by 6.
  ASSERT_NE(container.FindBitmap(u"0"), nullptr);
  EXPECT_EQ(container.FindBitmap(u"0")->Width(), 30);
  ASSERT_NE(container.FindBitmap(u"1"), nullptr);
  EXPECT_EQ(container.FindBitmap(u"1")->Height(), 6);

  pdf::TDvxBitmapContainer none;
  // Without images the markup stops after the tab, with neither the break nor any img, and the
  // container gets nothing.
  EXPECT_EQ(Markup(ed, false, &none), "<hr color=\"#000000\"><hr><hr color=\"#FF0000\"><tab stop=\"75\">");
  EXPECT_EQ(none.FindBitmap(u"0"), nullptr);
}

// Save without an editor throws "RichEditor Not Assigned" and leaves no file behind.
TEST(PDFExport, WithoutAnEditorNothingIsWritten) {
  pdftest::TempDir dir;
  TDvxRichEditorPDFIO io;
  try {
    io.Save(dir.File("none.pdf"));
    FAIL() << "no error";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"RichEditor Not Assigned");
  }
  EXPECT_FALSE(fs::exists(dir.File("none.pdf")));

  // An editor that goes away unlinks itself.
  auto ed = std::make_unique<TDvxRichEditorBase>();
  // Destroying the editor clears io's link, so RichEditor() gives nullptr and Save throws again.
  io.SetRichEditor(ed.get());
  ed.reset();
  EXPECT_EQ(io.RichEditor(), nullptr);
  EXPECT_THROW(io.Save(dir.File("none.pdf")), plat::Exception);
}

TEST(PDFExport, PagesTextPicturesAndLinkThroughPoppler) {
  // The tools are required: a missing one fails the test instead of skipping it.
  if (!fs::exists("/usr/bin/pdftotext") || !fs::exists("/usr/bin/qpdf")) FAIL() << "poppler or qpdf missing (scripts/install-deps installs it)";
  pdftest::TempDir dir;
  TDvxRichEditorBase ed;
  // 120 lines whose text needs escaping make at least three pages; header, footer and page numbers
  // are set below.
  for (int i = 1; i <= 120; ++i) {
    AddRun(ed, u"Line " + plat::IntToStr(i) + u" x<y & AT&T");
    ed.AppendElement(std::make_unique<TLineBreakElement>());
  }
  TTextElement* link = AddRun(ed, u"the site");
  link->SetURL(u"https://example.org/p?a=1&b=2");
  ed.AppendElement(std::make_unique<TLineBreakElement>());
  ed.AddImage(Picture(40, 30, 0xFF00AA00u));
  ed.AddImage(Picture(20, 50, 0xFFAA0000u));

  TDvxRichEditorPDFIO io(&ed);
  io.Options().DefaultFont.SetName(u"Arial");
  io.Options().Header = u"PDF Header";
  io.Options().Footer = u"PDF Footer";
  io.Options().PageNumberFormat = u"%d";
  const fs::path out = dir.File("doc.pdf");
  io.Save(out);

  // qpdf --check must pass, then pdftotext must find the first and last lines, in that order, with
  // x<y & AT&T as typed.
  EXPECT_EQ(pdftest::RunTool("qpdf --check " + pdftest::Quote(out)).exitCode, 0);
  std::string text = pdftest::RunTool("pdftotext -layout " + pdftest::Quote(out) + " -", false).output;
  size_t first = text.find("Line 1 x<y & AT&T"), last = text.find("Line 120 x<y & AT&T");
  EXPECT_NE(first, std::string::npos) << text.substr(0, 400);
  EXPECT_NE(last, std::string::npos);
  EXPECT_LT(first, last);
  std::string info = pdftest::RunTool("pdfinfo " + pdftest::Quote(out), false).output;
  const size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos);
  // pagesAt + 6 skips "Pages:", and stoi skips the spaces before the count.
  EXPECT_GE(std::stoi(info.substr(pagesAt + 6)), 3) << info;
  std::string images = pdftest::RunTool("pdfimages -list " + pdftest::Quote(out), false).output;
  // pdfimages -list prints width and height in aligned columns, so each image is found by its
  // pixel size.
  EXPECT_NE(images.find("   40    30"), std::string::npos) << images;
  EXPECT_NE(images.find("   20    50"), std::string::npos) << images;
  // The uncompressed qdf form without object streams shows the link's URI as plain text, with &
  // unescaped.
  std::string qdf = pdftest::RunTool("qpdf --qdf --object-streams=disable " + pdftest::Quote(out) + " -", false).output;
  EXPECT_NE(qdf.find("/URI (https://example.org/p?a=1&b=2)"), std::string::npos);
}

}  // namespace
}  // namespace richedit
