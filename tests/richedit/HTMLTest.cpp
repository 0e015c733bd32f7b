/*
 * Tests the editor's HTML writer and reader, and the HTML and RTF file components, on documents
 * built directly from elements. The helpers build styled runs with AddRun, build the shared
 * Example document, summarise runs with Runs and read HTML to plain text with Read; Python runs a
 * script in the configured interpreter over a temporary file, so an independent HTML parser can
 * check the written markup. Writer tests compare exact markup strings, reader tests compare plain
 * text, run summaries, fields and Describe tags, and IO tests save and load files in per-process
 * temporary folders that each test removes at its end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/HTMLText.h"
#include "richedit/RichEditorIO.h"

using namespace richedit;
using richedit::test::U8;
using richedit::test::Describe;
using richedit::test::PutCaret;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {


// Copies the editor's current font when called, so later changes to ed.Font do not reach runs
// already added; returns what AppendElement gives back, cast to a text run.
TTextElement* AddRun(TDvxRichEditorBase& ed, plat::UStringView text, TFontStyles style = TFontStyles::None) {
  auto r = std::make_unique<TTextElement>();
  r->Text = plat::UString(text);
  r->Font = ed.Font;
  r->Font.Style = style;
  return static_cast<TTextElement*>(ed.AppendElement(std::move(r)));
}

// The example document: Arial 10; bold "Hello ", "world", a line break, "x<y".
void Example(TDvxRichEditorBase& ed) {
  // The editor font is set first, because each AddRun copies it.
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  AddRun(ed, u"Hello ", TFontStyles::fsBold);
  AddRun(ed, u"world");
  auto br = std::make_unique<TLineBreakElement>();
  br->Font = ed.Font;
  ed.AppendElement(std::move(br));
  AddRun(ed, u"x<y");
}

// Writes input to a temporary file named after the process id, runs the script with the
// interpreter from DVX_TEST_PYTHON, passes the file path as its argument, and returns the output.
// The script sits inside single quotes for the shell, so it must not contain one.
std::string Python(const std::string& script, const std::string& input) {
  const fs::path in = fs::temp_directory_path() / ("dvx_html_in_" + std::to_string(::getpid()));
  std::ofstream(in, std::ios::binary) << input;
  const std::string out = test::RunCommand(DVX_TEST_PYTHON " -c '" + script + "' " + in.string());
  fs::remove(in);
  return out;
}

// Text runs with their styles, colours and links, line breaks and the rest
// by Describe.
std::string Runs(const TDvxRichEditorBase& ed) {
  std::string s;
  for (const auto& e : ed.Elements()) {
    // Elements are joined with "|", and a text run's text is followed by {b}, {i} and {u} for its
    // styles; for example, a bold "Hello " gives "Hello {b}".
    if (!s.empty()) s += "|";
    if (auto* t = dynamic_cast<const TTextElement*>(e.get())) {
      s += U8(t->Text);
      if (HasStyle(t->Font.Style, TFontStyles::fsBold)) s += "{b}";
      if (HasStyle(t->Font.Style, TFontStyles::fsItalic)) s += "{i}";
      if (HasStyle(t->Font.Style, TFontStyles::fsUnderline)) s += "{u}";
    } else {
      s += Describe(e.get());
    }
  }
  return s;
}

// Reads HTML into a fresh editor and returns only the resulting plain text.
plat::UString Read(plat::UStringView html) {
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(html);
  return ed.PlainText();
}

}  // namespace

// The bold "Hello " is written as B around a coloured FONT with its trailing space as &nbsp;, the
// "<" in "x<y" as &lt;, and the BODY style carries the editor font.
TEST(HTMLWriter, ExampleIsTheSixPieces) {
  TDvxRichEditorBase ed;
  Example(ed);
  const std::string expected =
      "<HTML><BODY style='font-family:\"Arial\";font-style:normal;font-weight:normal;font-size:10pt'>"
      "<B><FONT color=\"#000000\">Hello&nbsp;"
      "</FONT></B><FONT color=\"#000000\">world"
      "</FONT><BR>"
      "<FONT color=\"#000000\">x&lt;y"
      "</FONT></BODY></HTML>";
  // The first argument is the picture folder; this document has no pictures.
  const plat::UString html = ed.ContentAsHTML(u"");
  EXPECT_EQ(U8(html), expected);
  // An independent parser gets the same text back.
  const std::string text = Python(
      "import sys, html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "  out = []\n"
      "  def handle_data(self, d): self.out.append(d)\n"
      "  def handle_starttag(self, t, a):\n"
      "    if t == \"br\": self.out.append(\"\\n\")\n"
      "p = P(convert_charrefs=True); p.feed(open(sys.argv[1]).read()); p.close()\n"
      "sys.stdout.write(\"\".join(p.out))",
      U8(html));
  // With convert_charrefs the parser resolves &nbsp;, so the space between the words returns as a
  // no-break character rather than a plain space, and BR becomes a newline.
  EXPECT_EQ(text, "Hello\xC2\xA0world\nx<y");
}

// Each case builds a document on an Arial 10 editor; framed cases go through ContentAsHTML with
// HTML and BODY around the content, the others through ContentAsPlainHTML, which writes only the
// content.
TEST(HTMLWriter, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(TDvxRichEditorBase&)> build;
    bool framed;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty framed", [](TDvxRichEditorBase&) {}, true,
       "<HTML><BODY style='font-family:\"Arial\";font-style:normal;font-weight:normal;font-size:10pt'></BODY></HTML>"},
      {"two runs, one FONT each",
       [](TDvxRichEditorBase& ed) {
         AddRun(ed, u"a");
         static_cast<TTextElement*>(AddRun(ed, u"b"))->Error = true;  // not written
       },
       false, "<FONT color=\"#000000\">a</FONT><FONT color=\"#000000\">b</FONT>"},
      {"link over two runs, the target as it stands",
       [](TDvxRichEditorBase& ed) {
         // Both runs carry the same URL, so a single A wraps them; the target keeps its space,
         // while & and the quotes become entities.
         AddRun(ed, u"a")->SetURL(u"http://x/a b?q=1&r=\"2\"");
         AddRun(ed, u"b", TFontStyles::fsBold)->SetURL(u"http://x/a b?q=1&r=\"2\"");
       },
       false,
       "<A href=\"http://x/a b?q=1&amp;r=&quot;2&quot;\"><FONT color=\"#000000\">a</FONT><B><FONT "
       "color=\"#000000\">b</FONT></B></A>"},
      {"merge field without markers", [](TDvxRichEditorBase& ed) { AddRun(ed, u"Name")->SetMergeRef(u"Name"); }, false,
       "<FONT color=\"#000000\">Name</FONT>"},
      {"characters above 127",
       [](TDvxRichEditorBase& ed) { AddRun(ed, u"\u0100\u0101\u00FD\u00DD\u00E9$'\U0001F600"); }, false,
       "<FONT color=\"#000000\">&#256;&#257;&#253;&#221;&eacute;&#36;&#39;&#128512;</FONT>"},
      {"face escaped, size, colour",
       [](TDvxRichEditorBase& ed) {
         // A face or size that differs from the editor font adds face and style attributes, and
         // the colour is written without its alpha byte: 0xFF123456 gives #123456.
         TTextElement* t = AddRun(ed, u"x");
         t->Font.Family = u"A&B \u00C9";
         t->Font.Size = 14;
         t->TextColor = 0xFF123456u;
       },
       false, "<FONT face=\"A&amp;B &#201;\" style=\"font-size:14pt\" color=\"#123456\">x</FONT>"},
      {"background span, sub and sup",
       [](TDvxRichEditorBase& ed) {
         // Color is the background colour, written as a SPAN; Baseline chooses SUP or SUB around
         // the FONT.
         AddRun(ed, u"a")->Color = 0xFFFFFF00u;
         AddRun(ed, u"b")->Baseline = TTextBaseLine::tbSuperScript;
         AddRun(ed, u"c")->Baseline = TTextBaseLine::tbSubscript;
       },
       false,
       "<SPAN style=\"background-color:#FFFF00;display:inline-block\"><FONT color=\"#000000\">a</FONT></SPAN><SUP>"
       "<FONT color=\"#000000\">b</FONT></SUP><SUB><FONT color=\"#000000\">c</FONT></SUB>"},
      {"centred paragraph and square list",
       [](TDvxRichEditorBase& ed) {
         // The centred run becomes a P with align; the bullet element opens a UL whose LI carries
         // the square style, and TBulletEnd closes the list.
         AddRun(ed, u"t")->Alignment = TAlignment::taCenter;
         auto b = std::make_unique<TBulletElement>();
         b->Type = TBulletType::btSquare;
         ed.AppendElement(std::move(b));
         AddRun(ed, u"i");
         ed.AppendElement(std::make_unique<TBulletEnd>());
       },
       false,
       "<P align=\"center\"><FONT color=\"#000000\">t</FONT></P><UL><LI style=\"list-style-type:square\"><FONT "
       "color=\"#000000\">i</FONT></LI></UL>"},
  };
  // A fresh editor for each case keeps the cases independent; the case name is printed on failure.
  for (const Case& c : cases) {
    TDvxRichEditorBase ed;
    ed.Font = TFont{u"Arial", 10, TFontStyles::None};
    c.build(ed);
    const plat::UString html = c.framed ? ed.ContentAsHTML(u"") : ed.ContentAsPlainHTML(u"");
    EXPECT_EQ(U8(html), c.expected) << c.name;
  }
  TDvxRichEditorBase ed;
  AddRun(ed, u"a b");
  // With SpaceAsNbsp off, spaces are written as they are.
  ed.SpaceAsNbsp = false;
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(u"")), "<FONT color=\"#000000\">a b</FONT>");
}

// One 3x2 bitmap is written in each image mode: igFile saves a PNG named from the prefix into the
// folder and links it by file URL with its size, igInline embeds base64 data, igID refers to a
// content id and records the image in HTMLImageList, igNone writes nothing, and igReference gives
// the file name alone.
TEST(HTMLWriter, PictureModes) {
  const fs::path dir = fs::temp_directory_path() / ("dvx_html_pics_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TDvxRichEditorBase ed;
  plat::TBitmap bmp(3, 2);
  bmp.Clear(0xFFFF0000u);
  ed.AddImage(bmp);
  ed.HTMLImages = THTMLImageGeneration::igFile;
  const plat::UString folder = plat::FromUtf8(dir.string());
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(folder, u"page_")),
            "<IMG src=\"file://" + dir.string() + "/page_image0.PNG\" width=\"3\" height=\"2\" >");
  EXPECT_TRUE(fs::exists(dir / "page_image0.PNG"));
  ed.HTMLImages = THTMLImageGeneration::igInline;
  // Only the start of the inline data is compared; rfind at position 0 works as a starts-with
  // test.
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(u"")).rfind("<IMG src=\"data:image/png;base64,iVBORw0KGgo", 0), 0u);
  ed.HTMLImages = THTMLImageGeneration::igID;
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(u"")), "<IMG src=\"cid:image0\">");
  EXPECT_EQ(ed.HTMLImageList.size(), 1u);
  ed.HTMLImages = THTMLImageGeneration::igNone;
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(u"")), "");
  ed.HTMLImages = THTMLImageGeneration::igReference;
  EXPECT_EQ(U8(ed.ContentAsPlainHTML(u"")), "<IMG src=\"image0.PNG\" width=\"3\" height=\"2\" >");
  fs::remove_all(dir);
}

// The writer's markup reads back to the same runs and sets the editor font from the BODY style;
// the &nbsp; in "Hello " comes back as a plain space.
TEST(HTMLReader, ExampleReadsBack) {
  TDvxRichEditorBase writer;
  Example(writer);
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(writer.ContentAsHTML(u""));
  EXPECT_EQ(Runs(ed), "Hello {b}|world|LB|x<y");
  EXPECT_EQ(ed.Font.Family, u"Arial");
  EXPECT_EQ(ed.Font.Size, 10);
}

// Unknown or empty entities stay as written, numeric references accept decimal and hex with x or
// X, &#150; maps to U+2013, and zero or a lone surrogate becomes U+FFFD. White space collapses,
// leading space is dropped, comments and STYLE, TITLE and XML content are skipped, P ends with
// CRLF, and a tag cut off by the end of input is dropped together with the rest.
TEST(HTMLReader, EntitiesColoursAndWhiteSpace) {
  struct Case {
    const char* html;
    const char* text;
  };
  const Case cases[] = {
      {"AT&T", "AT&T"},
      {"&copy;", "\u00A9"},
      {"&Eacute;&eacute;", "\u00C9\u00E9"},
      {"<p>soft&shy;hyphen</p>", "soft\u00ADhyphen\r\n"},
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;&#x2019;&#8217;", "A\u2019\u2019"},
      {"&#;x", "&#;x"},
      {"&unknown;x", "&unknown;x"},
      {"&rsquo;&mdash;&hellip;&frac12;&fjlig;&Afr;", "\u2019\u2014\u2026\u00BD" "fj" "\U0001D504"},
      {"&szlig;&#253;&#128512;", "\u00DF\u00FD\U0001F600"},
      {"&#150;&#0;&#xD800;", "\u2013\uFFFD\uFFFD"},
      {"two  \r\n words", "two words"},
      {"  lead<BR>  next", "lead\r\nnext"},
      {"<P>a</P><P>b</P>", "a\r\nb\r\n"},
      {"a<!-- <B>x</B> -->b", "ab"},
      {"<STYLE>p{}</STYLE><TITLE>t</TITLE>text", "text"},
      {"<XML>x</XML>y", "y"},
      {"a<B", "a"},
      {"a<FONT face=\"x>b", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(Read(plat::FromUtf8(c.html))), c.text) << c.html;

  // Colours accept hex in either case, the names clRed and amethyst, and a CSS color inside a
  // SPAN; an unknown name gives opaque black. Each input must produce exactly one run.
  const struct {
    const char* html;
    plat::TAlphaColor color;
  } colours[] = {
      {"<FONT color=\"#ff0000\">x</FONT>", 0xFFFF0000u}, {"<FONT color=\"#FF0000\">x</FONT>", 0xFFFF0000u},
      {"<FONT color=\"clRed\">x</FONT>", 0xFFFF0000u},   {"<FONT color=amethyst>x</FONT>", 0xFF9966CCu},
      {"<FONT color=\"nosuch\">x</FONT>", 0xFF000000u},  {"<SPAN style=\"color:#00ff00\">x</SPAN>", 0xFF00FF00u},
  };
  for (const auto& c : colours) {
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(plat::FromUtf8(c.html));
    ASSERT_EQ(ed.ElementCount(), 1) << c.html;
    EXPECT_EQ(ed.ElementAt(0)->TextColor, c.color) << c.html;
  }
}

// P ends its paragraph with a line break, the href has its entities resolved, &#32; in the face
// becomes a space, 14px reads as size 14, and each LI gets a bullet and a line break between BS
// and BE. Element 3, the space after the link, has no URL; element 15 is the OL's bullet.
TEST(HTMLReader, AttributesLinksAndLists) {
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(
      u"<P align=\"center\">C</P><A HREF=\"http://e/?a=1&amp;b=&#50;\">link</A> <FONT face=\"Times&#32;New\" "
      u"style=\"font-size:14px\">f</FONT><UL><LI>one<LI>two</UL><OL><LI>n</OL>");
  EXPECT_EQ(Runs(ed), "C|LB|link| |f|LB|BS|B0|one|LB|B1|two|LB|BE|BS|B0|n|LB|BE");
  EXPECT_EQ(ed.ElementAt(0)->Alignment, TAlignment::taCenter);
  EXPECT_EQ(ed.ElementAt(2)->URL(), u"http://e/?a=1&b=2");
  EXPECT_EQ(ed.ElementAt(3)->URL(), u"");
  EXPECT_EQ(ed.ElementAt(4)->Font.Family, u"Times New");
  EXPECT_EQ(ed.ElementAt(4)->Font.Size, 14);
  EXPECT_EQ(static_cast<TBulletElement*>(ed.ElementAt(15))->Type, TBulletType::btNumber);
}

// The end of a FONT puts back the face, size and colour its start found,
// nested ones in turn; an end without a start changes no face.
TEST(HTMLReader, AFontsEndPutsBackWhatItsStartFound) {
  const struct {
    const char* html;
    std::vector<std::string> runs;  // text, face and size of each run
  } cases[] = {
      {"<FONT face=\"Mono\">m</FONT>p", {"m Mono 10", "p Arial 10"}},
      {"<FONT face=\"A1\">a<FONT face=\"B1\" style=\"font-size:20px\">b</FONT>c</FONT>d",
       {"a A1 10", "b B1 20", "c A1 10", "d Arial 10"}},
      {"<FONT face=\"Mono\">m<P>p</FONT>q", {"m Mono 10", "p Mono 10", "q Arial 10"}},
      {"</FONT>x<FONT style=\"font-size:30px\">y</FONT></FONT>z", {"x Arial 10", "y Arial 30", "z Arial 10"}},
  };
  // Each case lists text, face and size for every text run, starting from an Arial 10 editor font.
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    ed.Font = TFont{u"Arial", 10, TFontStyles::None};
    ed.InsertHTMLText(plat::FromUtf8(c.html));
    std::vector<std::string> runs;
    for (const auto& e : ed.Elements())
      if (Is<TTextElement>(e.get()))
        runs.push_back(U8(e->Text) + " " + U8(e->Font.Family) + " " + std::to_string(e->FontSize()));
    EXPECT_EQ(runs, c.runs) << c.html;
  }
  // Deeper than the reader follows: the ends of the deepest are counted off.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<FONT face=\"F" + std::to_string(i) + "\">";
  deep += "x";
  for (int i = 0; i < 300; ++i) deep += "</FONT>";
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  ed.InsertHTMLText(plat::FromUtf8(deep + "y"));
  // Only the trailing "y" run is checked; after all the ends, it must be back on the editor's
  // face.
  EXPECT_EQ(U8(ed.LastElement()->Text), "y");
  EXPECT_EQ(ed.LastElement()->Font.Family, u"Arial");
}

// With the caret at 2 of "abcd", the pasted runs and the line break go between "ab" and "cd" in
// source order, and a single Undo removes all of them.
TEST(HTMLReader, PastedInsideADocumentGoesAtTheCaretInOrderAsOneUndoStep) {
  test::TestEditor ed;
  TREElement* r = ed.AddText(u"abcd");
  PutCaret(ed, r, 2);
  const int32_t undo = ed.UndoCount();
  ed.InsertHTMLText(u"<B>XY</B>Z<BR>W");
  EXPECT_EQ(U8(ed.PlainText()), "abXYZ\r\nWcd");
  EXPECT_EQ(ed.UndoCount(), undo + 1);
  ed.Undo();
  EXPECT_EQ(U8(ed.PlainText()), "abcd");
}

// Pictures load only from inside the folder passed to InsertHTMLText: a relative name and a file
// URL inside it load, while a parent-relative path, a file URL outside it and a data URL are each
// reported to OnImageNotFound with their src as written.
TEST(HTMLReader, PicturesOnlyFromTheFolderOfThePage) {
  const fs::path dir = fs::temp_directory_path() / ("dvx_html_img_" + std::to_string(::getpid()));
  fs::create_directories(dir / "page");
  plat::TBitmap bmp(4, 4);
  bmp.Clear(0xFF00FF00u);
  bmp.SaveToFile(dir / "page" / "in.png");
  bmp.SaveToFile(dir / "out.png");
  const std::string inside = (dir / "page" / "in.png").string();
  const std::string outside = (dir / "out.png").string();
  const plat::UString html = plat::FromUtf8("<IMG src=\"in.png\"><IMG src=\"file://" + inside +
                                            "\" width=\"100000\" height=\"100000\"><IMG src=\"../out.png\"><IMG src=\"file://" +
                                            outside + "\"><IMG src=\"data:image/png;base64,AAAA\">");
  std::vector<std::string> missing;
  TDvxRichEditorBase ed;
  ed.OnImageNotFound = [&](const plat::UString& s) { missing.push_back(U8(s)); };
  ed.InsertHTMLText(html, nullptr, dir / "page");
  EXPECT_EQ(Describe(ed), (V{"PIC", "PIC"}));
  auto* big = static_cast<TPictureElement*>(ed.ElementAt(1));
  // The 100000 width asked for is limited to 20000.
  EXPECT_EQ(big->PictureWidth(), 20000);
  EXPECT_EQ(missing, (std::vector<std::string>{"../out.png", "file://" + outside, "data:image/png;base64,AAAA"}));
  // Pasted HTML has no folder: no file is read.
  missing.clear();
  TDvxRichEditorBase pasted;
  pasted.OnImageNotFound = [&](const plat::UString& s) { missing.push_back(U8(s)); };
  pasted.InsertHTMLText(html);
  EXPECT_TRUE(pasted.IsEmpty());
  // Without a folder, all five sources are reported, including the two that loaded before.
  EXPECT_EQ(missing.size(), 5u);
  fs::remove_all(dir);
}

TEST(HTMLReader, HostileInputsStayBounded) {
  using clock = std::chrono::steady_clock;
  const plat::UString nested = [] {
    plat::UString s;
    for (int i = 0; i < 100000; ++i) s += u"<FONT color=\"#112233\" face=\"F\">";
    return s + u"deep";
  }();
  const std::vector<plat::UString> inputs = {
      nested,
      u"<B unclosed=\"" + plat::UString(200000, u'x'),
      u"<" + plat::UString(200000, u'<'),
      plat::UString(100000, u'&') + u"#",
      u"<IMG width=\"100000\" height=\"100000\" src=\"x.png\">",
  };
  // Each input reads in about a second on a quiet machine; the bound only
  // catches a reader that grows faster than linearly (a square of 10^5 tags
  // takes hours), so a machine busy with other tests does not trip it.
  for (const auto& in : inputs) {
    const auto start = clock::now();
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(in);
    EXPECT_LT(clock::now() - start, std::chrono::seconds(60));
  }
  TDvxRichEditorBase ed;
  // 100000 nested FONT starts with no ends still give just the text.
  ed.InsertHTMLText(nested);
  EXPECT_EQ(U8(ed.PlainText()), "deep");
}

// Builds one element of each kind the writer handles, saves through TDvxRichEditorHTMLIO, loads
// the file into a second editor, and checks that each attribute comes back.
TEST(HTMLIO, SavedWithPicturesAndLoadedBackKeepsTheDocument) {
  const fs::path dir = fs::temp_directory_path() / ("dvx_html_io_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  AddRun(ed, u"bold ", TFontStyles::fsBold);
  AddRun(ed, u"italic ", TFontStyles::fsItalic);
  AddRun(ed, u"under ", TFontStyles::fsUnderline);
  AddRun(ed, u"strike ", TFontStyles::fsStrikeOut);
  TTextElement* red = AddRun(ed, u"red\u00E9\u0142 ");
  red->TextColor = 0xFFFF0000u;
  red->Color = 0xFFFFFF00u;
  TTextElement* face = AddRun(ed, u"face");
  face->Font.Family = u"Courier New";
  face->Font.Size = 16;
  AddRun(ed, u"sup")->Baseline = TTextBaseLine::tbSuperScript;
  AddRun(ed, u"link")->SetURL(u"https://example.org/a b");
  ed.AppendLineBreak();
  AddRun(ed, u"centre")->Alignment = TAlignment::taCenter;
  ed.AppendLineBreak();
  // The line break closing the centred paragraph is centred too; the last element is the break
  // just appended.
  ed.ElementAt(ed.ElementCount() - 1)->Alignment = TAlignment::taCenter;
  plat::TBitmap bmp(5, 3);
  bmp.Clear(0xFF0000FFu);
  // The picture is 5x3 pixels but added at 10 by 6; the reload checks the width 10 and the first
  // pixel.
  static_cast<TPictureElement*>(ed.AddImage(bmp, 10, 6))->Alignment = TAlignment::taLeftJustify;
  ed.AppendLineBreak();
  ed.ElementAt(ed.ElementCount() - 1)->Alignment = TAlignment::taLeftJustify;
  // The list is built by hand: start, numbered bullet and item, all at indent 24, then the end.
  ed.AppendElement(std::make_unique<TBulletStart>())->Indent = 24;
  auto bullet = std::make_unique<TBulletElement>();
  bullet->Type = TBulletType::btNumber;
  bullet->Indent = 24;
  ed.AppendElement(std::move(bullet));
  AddRun(ed, u"item")->Indent = 24;
  ed.AppendElement(std::make_unique<TBulletEnd>());

  TDvxRichEditorHTMLIO io;
  io.SetRichEditor(&ed);
  io.Save(dir / "doc.html");
  // Save writes the picture beside the page, named from the page's base name.
  ASSERT_TRUE(fs::exists(dir / "doc_image0.PNG"));
  const plat::TBytes bytes = plat::ReadFileBytes(dir / "doc.html");
  // Every byte of the saved page is below 128, so the non-ASCII letters in the red run must have
  // been written as references.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 128; }));

  TDvxRichEditorBase back;
  io.SetRichEditor(&back);
  io.Load(dir / "doc.html");
  // The list's end leaves a paragraph pending: the reader ends the page with a line break.
  EXPECT_EQ(U8(back.PlainText()), U8(ed.PlainText()) + "\r\n");
  // Returns the first reloaded element whose text contains the given piece, or null if none does.
  auto find = [&](plat::UStringView text) -> TREElement* {
    for (const auto& e : back.Elements())
      if (e->Text.find(text) != plat::UString::npos) return e.get();
    return nullptr;
  };
  ASSERT_TRUE(find(u"bold") && find(u"italic") && find(u"under") && find(u"red") && find(u"face"));
  EXPECT_TRUE(HasStyle(find(u"bold")->Font.Style, TFontStyles::fsBold));
  EXPECT_TRUE(HasStyle(find(u"italic")->Font.Style, TFontStyles::fsItalic));
  EXPECT_TRUE(HasStyle(find(u"under")->Font.Style, TFontStyles::fsUnderline));
  EXPECT_EQ(find(u"red")->TextColor, 0xFFFF0000u);
  EXPECT_EQ(find(u"red")->Color, 0xFFFFFF00u);
  EXPECT_EQ(find(u"face")->Font.Family, u"Courier New");
  EXPECT_EQ(find(u"face")->Font.Size, 16);
  EXPECT_EQ(find(u"sup")->Baseline, TTextBaseLine::tbSuperScript);
  // The space the writer wrote as %20 reads back as the space it was.
  EXPECT_EQ(find(u"link")->URL(), u"https://example.org/a b");
  EXPECT_EQ(find(u"centre")->Alignment, TAlignment::taCenter);
  // Exactly one picture and one bullet must come back.
  int pictures = 0, bullets = 0;
  for (const auto& e : back.Elements()) {
    if (auto* p = dynamic_cast<TPictureElement*>(e.get())) {
      ++pictures;
      EXPECT_EQ(p->PictureWidth(), 10);
      EXPECT_EQ(p->Picture().Pixel(0, 0), 0xFF0000FFu);
    }
    if (auto* b = dynamic_cast<TBulletElement*>(e.get())) {
      ++bullets;
      EXPECT_EQ(b->Type, TBulletType::btNumber);
    }
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(bullets, 1);
  fs::remove_all(dir);
}

TEST(HTMLIO, EdgeCases) {
  const fs::path dir = fs::temp_directory_path() / ("dvx_html_io2_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;  // null: the document stays as it was
  };
  const Case cases[] = {
      {"empty", "", nullptr},
      {"utf-8 without mark", "caf\xC3\xA9", "caf\u00E9"},
      {"windows-1252 without mark", "caf\xE9 \x80", "caf\u00E9 \u20AC"},
      {"utf-8 mark", "\xEF\xBB\xBF" "a\xC3\xA9", "a\u00E9"},
      {"utf-16 mark", std::string("\xFF\xFE" "a\0\xE9\0", 6), "a\u00E9"},
  };
  // Each byte sequence is loaded both from a file and from a memory stream into an editor holding
  // "old". An empty file leaves "old" in place; any other load replaces it, with a byte-order mark
  // choosing the encoding and unmarked UTF-8 and Windows-1252 bytes each reading correctly.
  for (const Case& c : cases) {
    TDvxRichEditorBase ed;
    ed.AddText(u"old");
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&ed);
    io.Load(write("page.html", c.bytes));
    EXPECT_EQ(U8(ed.PlainText()), c.text ? c.text : "old") << c.name;
    // The stream holds the same bytes, so the stream overload meets the same expectation as the
    // file.
    plat::TMemoryStream m(plat::TBytes(c.bytes.begin(), c.bytes.end()));
    TDvxRichEditorBase ed2;
    ed2.AddText(u"old");
    io.SetRichEditor(&ed2);
    io.Load(m);
    EXPECT_EQ(U8(ed2.PlainText()), c.text ? c.text : "old") << c.name << " (stream)";
  }
  // A freed editor leaves the components without one.
  TDvxRichEditorHTMLIO html;
  TDvxRichEditorRTFIO rtf;
  {
    TDvxRichEditorBase ed;
    html.SetRichEditor(&ed);
    rtf.SetRichEditor(&ed);
  }
  // Destroying the editor clears each component's editor pointer.
  EXPECT_EQ(html.RichEditor(), nullptr);
  EXPECT_EQ(rtf.RichEditor(), nullptr);
  // Saving without an editor writes nothing, while loading throws; the two components word their
  // messages differently, and each is matched exactly.
  plat::TMemoryStream m;
  rtf.Save(m);
  html.Save(m);
  EXPECT_EQ(m.Size(), 0);
  try {
    rtf.Load(write("x.rtf", "{\\rtf1 x}"));
    ADD_FAILURE();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.what(), "No richeditor assigned");
  }
  try {
    html.Load(write("x.html", "x"));
    ADD_FAILURE();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.what(), "No rich editor assigned");
  }
  // A backslash that ends an RTF line is a paragraph mark; the load goes in at
  // the caret and keeps the text.
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"keep");
  PutCaret(ed, r, 4);
  rtf.SetRichEditor(&ed);
  // In the file, the C++ escape "\\\r\n" is a backslash followed by CRLF.
  rtf.Load(write("lines.rtf", "{\\rtf1\\ansi\r\none\\\r\ntwo}"));
  EXPECT_EQ(U8(ed.PlainText()), "keepone\r\ntwo");  // the line end ends \\ansi
  // An HTML file saved with an empty picture folder puts its pictures beside it.
  TDvxRichEditorBase pic;
  plat::TBitmap bmp(2, 2);
  bmp.Clear(0xFF000000u);
  pic.AddImage(bmp);
  html.SetRichEditor(&pic);
  // The picture is expected as p_image0.PNG beside p.html.
  html.Save(dir / "p.html");
  EXPECT_TRUE(fs::exists(dir / "p_image0.PNG"));
  fs::remove_all(dir);
}

// LibreOffice's HTML export of a flat ODT (tests/data/richedit/html/make_fixtures.py).
TEST(HTMLReader, LibreOfficePageLoadsWithItsTextAndAttributes) {
  // The page and its text export are fixtures under DVX_TEST_DATA_DIR.
  const fs::path dir = fs::path(DVX_TEST_DATA_DIR) / "richedit" / "html";
  TDvxRichEditorBase ed;
  std::vector<std::string> missing;
  TDvxRichEditorHTMLIO io;
  io.SetRichEditor(&ed);
  // Every picture the page refers to must be found.
  io.OnImageNotFound = [&](TDvxRichEditorIO&, const plat::UString& s) { missing.push_back(U8(s)); };
  io.Load(dir / "page.html");
  EXPECT_TRUE(missing.empty());

  // LibreOffice's own text, without its list markers.
  std::ifstream in(dir / "page.txt", std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A leading UTF-8 byte-order mark is dropped before comparing.
  if (expected.starts_with("\xEF\xBB\xBF")) expected.erase(0, 3);
  std::string lines;
  for (size_t start = 0; start < expected.size();) {
    size_t end = expected.find('\n', start);
    if (end == std::string::npos) end = expected.size();
    std::string line = expected.substr(start, end - start);
    // Each line's leading list marker is removed, since the editor's plain text carries none.
    for (const char* marker : {"    \xE2\x80\xA2 ", "    1. ", "    2. "})
      if (line.starts_with(marker)) line.erase(0, std::strlen(marker));
    if (!lines.empty()) lines += "\n";
    lines += line;
    start = end + 1;
  }
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  std::string text = U8(ed.PlainText());
  std::erase(text, '\r');
  while (!text.empty() && text.back() == '\n') text.pop_back();
  EXPECT_EQ(text, lines);

  // Returns the run whose whole text equals s; a missing run records a failure and returns a
  // static empty run, so the checks that follow never dereference null.
  auto run = [&](plat::UStringView s) -> const TREElement* {
    for (const auto& e : ed.Elements())
      if (Is<TTextElement>(e.get()) && e->Text == s) return e.get();
    ADD_FAILURE() << U8(s);
    static TTextElement none;
    return &none;
  };
  EXPECT_TRUE(HasStyle(run(u"bold")->Font.Style, TFontStyles::fsBold));
  EXPECT_TRUE(HasStyle(run(u"italic")->Font.Style, TFontStyles::fsItalic));
  EXPECT_TRUE(HasStyle(run(u"under")->Font.Style, TFontStyles::fsUnderline));
  EXPECT_EQ(run(u"red")->TextColor, 0xFFFF0000u);
  EXPECT_EQ(run(u"Centred")->Alignment, TAlignment::taCenter);
  EXPECT_EQ(run(u"the site")->URL(), u"https://example.org/page");
  std::vector<TBulletType> bullets;
  int pictures = 0;
  // Bullets are collected in document order; the page has two circle items, then two numbered
  // ones, and one 19x14 picture.
  for (const auto& e : ed.Elements()) {
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get())) bullets.push_back(b->Type);
    if (auto* p = dynamic_cast<const TPictureElement*>(e.get())) {
      ++pictures;
      EXPECT_EQ(p->PictureWidth(), 19);
      EXPECT_EQ(p->PictureHeight(), 14);
      EXPECT_EQ(p->Picture().Pixel(0, 0), 0xFF0080FFu);
    }
  }
  EXPECT_EQ(bullets, (std::vector<TBulletType>{TBulletType::btCircle, TBulletType::btCircle,
                                               TBulletType::btNumber, TBulletType::btNumber}));
  EXPECT_EQ(pictures, 1);
}
