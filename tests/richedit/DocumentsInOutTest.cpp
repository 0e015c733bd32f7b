// Documents of other programs in and out again, with LibreOffice (private
// profile) as the reader to agree with: a shape's picture fill, nested lists
// with their labels, HTML character references, the cells of a table row,
// where a FONT's face ends, the lines after lists, item values and soft
// hyphens (tests/data/richedit/documents and tests/data/richedit/import).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "EditorViewSupport.h"
#include "pdf/PdfTools.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/Stream.h"
#include "DocumentFileSupport.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/ListLabels.h"
#include "richedit/REElement.h"
#include "richedit/RTFEngine.h"
#include "richedit/RichEditorPDFIO.h"
#include "support/Office.h"

// Everything in a namespace of this file's own: test sources of the folder
// share a compiler run.
namespace richedit::documents_in_out {

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

void LoadRTF(TDvxRichEditorBase& ed, const std::string& name) { ed.InsertAsRTF(plat::FromAnsi(test::ReadFileText(kData + name))); }

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// LibreOffice converts every source to `filter` (one office run); returns the
// output folder.
fs::path Convert(const pdftest::TempDir& dir, const std::vector<fs::path>& sources, const std::string& filter,
                 const std::string& outName) {
  const fs::path out = dir.File(outName);
  std::string command = testsupport::OfficeHeadless(dir.File("profile")) + " --convert-to '" + filter + "' --outdir " +
                        pdftest::Quote(out);
  for (const auto& s : sources) command += " " + pdftest::Quote(s);
  const pdftest::CommandResult r = pdftest::RunTool(command);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return out;
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Writes each named text to a file of the folder; returns the files.
std::vector<fs::path> WriteAll(const pdftest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& texts,
                               const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& [name, text] : texts) {
    files.push_back(dir.File(name + extension));
    Write(files.back(), text);
  }
  return files;
}

// One item of a list as LibreOffice's text export writes it: four spaces per
// level, the label, the item text.
struct TItem {
  int level;
  std::string label, text;
  bool operator==(const TItem&) const = default;
};

void PrintTo(const TItem& i, std::ostream* os) { *os << i.level << " [" << i.label << "] " << i.text; }

std::vector<TItem> TextItems(const std::string& txt) {
  std::vector<TItem> items;
  std::istringstream in(txt);
  static const std::regex kItem(R"(^((?:    )+)(\S+) (.*?)\s*$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kItem))
      items.push_back({static_cast<int>(m[1].length() / 4) - 1, m[2].str(),
                       std::regex_replace(m[3].str(), std::regex("\xC2\xA0"), " ")});
  }
  return items;
}

// What HTML lists can say of a label: its number, letters or roman numeral
// (HTML writes every one of them with a full stop), or that it is a bullet.
std::vector<TItem> HtmlCarried(std::vector<TItem> items) {
  for (TItem& i : items) {
    std::string core;
    for (char c : i.label)
      if (std::isalnum(static_cast<unsigned char>(c))) core += c;
    i.label = core.empty() ? "bullet" : core;
  }
  return items;
}

}  // namespace

// A shape with a picture frame and a picture fill of the same picture is one
// picture, in the editor and in everything written from it, as LibreOffice
// shows it.
TEST(DocumentsInOut, AShapesPictureFillIsNotASecondPicture) {
  TDvxRichEditorBase ed;
  LoadRTF(ed, "documents/shape_fill.rtf");
  EXPECT_EQ(test::CountElements<TPictureElement>(ed), 1);
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()).find("Before"), 0u);

  pdftest::TempDir dir;
  const fs::path ourRtf = dir.File("our_shape.rtf");
  Write(ourRtf, plat::ToAnsi(ed.ContentAsRTF()));
  TDvxRichEditorBase again;
  again.InsertAsRTF(plat::FromAnsi(test::ReadFileText(ourRtf)));
  EXPECT_EQ(test::CountElements<TPictureElement>(again), 1);

  ed.HTMLImages = THTMLImageGeneration::igInline;
  const std::string html = plat::ToUtf8(ed.ContentAsHTML(u""));
  EXPECT_EQ(Occurrences(html, "<IMG"), 1u) << html;

  TDvxRichEditorPDFIO io(&ed);
  io.Options().DefaultFont.SetName(u"Arial");
  const fs::path pdf = dir.File("shape.pdf");
  io.Save(pdf);
  const std::string images = pdftest::RunTool("pdfimages -list " + pdftest::Quote(pdf), false).output;
  EXPECT_EQ(Occurrences(images, " image "), 1u) << images;

  // LibreOffice's picture count of the original and of our RTF.
  const fs::path original = kData + "documents/shape_fill.rtf";
  const fs::path out = Convert(dir, {original, ourRtf}, "html:HTML (StarWriter)", "html");
  const size_t theirs = Occurrences(test::ReadFileText(out / "shape_fill.html"), "<img");
  EXPECT_EQ(theirs, 1u);
  EXPECT_EQ(Occurrences(test::ReadFileText(out / "our_shape.html"), "<img"), theirs);
}

// The nested lists of another program's document, saved by us as RTF and as
// HTML, reopen in LibreOffice with the levels and labels the original has
// there; nothing saved holds a NUL byte.
TEST(DocumentsInOut, SavedListsKeepTheirLevelsAndLabels) {
  TDvxRichEditorBase ed;
  LoadRTF(ed, "import/lists.rtf");
  const std::vector<TItem> expected = TextItems(test::ReadFileText(kData + "import/lists.txt"));
  ASSERT_EQ(expected.size(), 14u);

  pdftest::TempDir dir;
  const std::string rtf = plat::ToAnsi(ed.ContentAsRTF());
  const std::string html = plat::ToUtf8(ed.ContentAsHTML(u""));
  EXPECT_EQ(rtf.find('\0'), std::string::npos);
  EXPECT_EQ(html.find('\0'), std::string::npos);
  EXPECT_EQ(rtf.find("\\'00\\tab"), std::string::npos);
  Write(dir.File("lists_rtf.rtf"), rtf);
  Write(dir.File("lists_html.html"), html);
  const fs::path out =
      Convert(dir, {dir.File("lists_rtf.rtf"), dir.File("lists_html.html")}, "txt:Text (encoded):UTF8", "txt");
  EXPECT_EQ(TextItems(test::ReadFileText(out / "lists_rtf.txt")), expected);
  EXPECT_EQ(HtmlCarried(TextItems(test::ReadFileText(out / "lists_html.txt"))), HtmlCarried(expected));

  // Our own HTML reader takes the nested lists back as levels.
  TDvxRichEditorBase fromHtml;
  fromHtml.InsertHTMLText(plat::FromUtf8(html));
  std::vector<TItem> read;
  const TBulletElement* bullet = nullptr;
  for (const auto& e : fromHtml.Elements()) {
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get())) {
      bullet = b;
    } else if (Is<TTextElement>(e.get()) && bullet) {
      const std::string label = bullet->Type <= TBulletType::btStar ? "*" : plat::ToUtf8(BulletLabelText(*bullet));
      read.push_back({bullet->Indent / 24 - 1, label, plat::ToUtf8(e->Text)});
      bullet = nullptr;
    }
  }
  EXPECT_EQ(HtmlCarried(read), HtmlCarried(expected));

  // Our own reader gets the same items back from our RTF.
  TDvxRichEditorBase again;
  again.InsertAsRTF(plat::FromAnsi(rtf));
  std::vector<std::string> labels;
  for (const auto& e : again.Elements())
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get())) labels.push_back(plat::ToUtf8(b->Bullet));
  ASSERT_EQ(labels.size(), expected.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool numbered = std::isalnum(static_cast<unsigned char>(expected[i].label[0])) || expected[i].label[0] == '(';
    if (numbered) {
      EXPECT_EQ(labels[i], expected[i].label);
    }
  }
}

// Labels the editor makes itself: numbers, and custom labels after them
// one level down; an item text right after its label gets no space that is
// not in the document, and the paragraph before the list stays its own.
TEST(DocumentsInOut, EditorListsReopenWithTheirLabelsAndNoLeadingSpace) {
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  ed.AddText(u"Intro");
  ed.AddLineBreak();
  auto item = [&](TBulletType type, int32_t index, int32_t indent, const char16_t* label, const char16_t* text) {
    auto b = std::make_unique<TBulletElement>();
    b->Type = type;
    b->Index = index;
    b->Indent = indent;
    b->Bullet = label;
    b->Font = ed.Font;
    ed.AppendElement(std::move(b));
    TREElement* t = ed.AddText(text);
    t->Indent = indent;
    // A background of its own: no colour word stands between the label
    // and the text of the items after the first.
    static_cast<TTextElement*>(t)->Color = 0xFFFFFF00u;
    ed.AddLineBreak()->Indent = indent;
  };
  item(TBulletType::btNumber, 0, 24, u"", u"One");
  item(TBulletType::btNumber, 1, 24, u"", u"Two");
  item(TBulletType::btCustom, 2, 48, u"a)", u"Sub");
  item(TBulletType::btCustom, 3, 48, u"b)", u"Other");
  item(TBulletType::btNumber, 2, 24, u"", u"Three");
  ed.AppendElement(std::make_unique<TBulletEnd>());
  ed.AddText(u"End");

  const std::string rtf = plat::ToAnsi(ed.ContentAsRTF());
  EXPECT_EQ(rtf.find('\0'), std::string::npos);
  EXPECT_EQ(rtf.find("\\tab} "), std::string::npos) << rtf;
  TDvxRichEditorBase again;
  again.InsertAsRTF(plat::FromAnsi(rtf));
  std::vector<std::string> texts;
  for (const auto& e : again.Elements())
    if (auto* t = dynamic_cast<const TTextElement*>(e.get())) texts.push_back(plat::ToUtf8(t->Text));
  EXPECT_EQ(texts, (std::vector<std::string>{"Intro", "One", "Two", "Sub", "Other", "Three", "End"}));

  pdftest::TempDir dir;
  Write(dir.File("made.rtf"), rtf);
  const fs::path out = Convert(dir, {dir.File("made.rtf")}, "txt:Text (encoded):UTF8", "txt");
  const std::vector<TItem> expected = {{0, "1.", "One"}, {0, "2.", "Two"}, {1, "a)", "Sub"},
                                       {1, "b)", "Other"}, {0, "3.", "Three"}};
  std::vector<TItem> got = TextItems(test::ReadFileText(out / "made.txt"));
  EXPECT_EQ(got, expected);
}

// Every character reference of entities.html reads as LibreOffice reads it.
// Two readings differ on purpose: "&nbsp;" is a plain space in the editor
// (its HTML writer writes every space so), and "&#X3C;", which LibreOffice
// does not take as a reference, is "<" as HTML has it.
TEST(DocumentsInOut, HtmlCharacterReferencesReadAsLibreOfficeReadsThem) {
  const fs::path source = kData + "documents/entities.html";
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(plat::FromUtf8(test::ReadFileText(source)));
  std::string ours = plat::ToUtf8(ed.PlainText());
  EXPECT_EQ(ours.find("&rsquo;"), std::string::npos);

  pdftest::TempDir dir;
  const fs::path out = Convert(dir, {source}, "txt:Text (encoded):UTF8", "txt");
  std::string theirs = test::ReadFileText(out / "entities.txt");
  if (theirs.rfind("\xEF\xBB\xBF", 0) == 0) theirs.erase(0, 3);
  auto normalise = [](std::string s) {
    s = std::regex_replace(s, std::regex("\xC2\xA0"), " ");
    s = std::regex_replace(s, std::regex("\r\n"), "\n");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  };
  theirs = std::regex_replace(theirs, std::regex(R"(\?3C;)"), "<");
  EXPECT_EQ(normalise(ours), normalise(theirs));
}

namespace {

// The words of a PDF with their left edges and lines (pdftotext -bbox).
struct TPdfWord {
  std::string text;
  double x, y;
};

std::vector<TPdfWord> PdfWords(TDvxRichEditorBase& ed, const pdftest::TempDir& dir) {
  TDvxRichEditorPDFIO io(&ed);
  const fs::path pdf = dir.File("row.pdf");
  io.Save(pdf);
  const std::string xhtml = pdftest::RunTool("pdftotext -bbox " + pdftest::Quote(pdf) + " -", false).output;
  std::vector<TPdfWord> words;
  static const std::regex kWord(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  for (std::sregex_iterator it(xhtml.begin(), xhtml.end(), kWord), end; it != end; ++it)
    words.push_back({(*it)[3].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  return words;
}

}  // namespace

// The cells of a table row stand on one line, each at its tab stop, and all
// of them are painted, at any width; the PDF puts them at the same stops.
TEST(DocumentsInOut, EveryCellOfATableRowIsPaintedWhereThePdfHasIt) {
  for (const float width : {800.0f, 1400.0f}) {
    plat::TQtTextMeasurer measurer;
    test::ViewEditor ed(&measurer, width, 300);
    LoadRTF(ed, "documents/table_row.rtf");
    const plat::TBitmap painted = ed.PaintImage();

    std::map<std::string, const TREElement*> cells;
    for (const auto& e : ed.Elements())
      if (Is<TTextElement>(e.get())) cells[plat::ToUtf8(e->Text)] = e.get();
    for (const char* row : {"Apples 3 1.20", "Cherries 250 g 4.99"}) {
      std::vector<const TREElement*> line;
      for (const char* name : {"Apples", "3", "1.20", "Cherries", "250 g", "4.99"})
        if (std::string(row).find(name) != std::string::npos && cells.count(name)) line.push_back(cells[name]);
      ASSERT_EQ(line.size(), 3u) << row;
      for (const TREElement* cell : line) {
        const plat::TPoint at = ed.ElementXY(cell);
        EXPECT_EQ(at.Y, ed.ElementXY(line[0]).Y) << plat::ToUtf8(cell->Text) << " at " << width;
        const int right = cell->XYE.X;
        EXPECT_GT(right, at.X) << plat::ToUtf8(cell->Text) << " at " << width;
        EXPECT_LE(right, static_cast<int>(width));
        const int ink = test::CountPixels(painted, at.X, at.Y, right, at.Y + cell->LH, [](plat::TAlphaColor c) {
          return plat::RedOf(c) < 128 && plat::GreenOf(c) < 128 && plat::BlueOf(c) < 128;
        });
        EXPECT_GT(ink, 10) << plat::ToUtf8(cell->Text) << " at " << width;
      }
    }

    // The PDF (left margin 20 points, 0.75 points a pixel) agrees.
    pdftest::TempDir dir;
    const std::vector<TPdfWord> words = PdfWords(ed, dir);
    auto word = [&](const std::string& text) -> const TPdfWord* {
      for (const auto& w : words)
        if (w.text == text) return &w;
      return nullptr;
    };
    for (const char* name : {"Apples", "3", "1.20", "Cherries", "250", "4.99"}) {
      const TPdfWord* w = word(name);
      ASSERT_NE(w, nullptr) << name;
      const TREElement* cell = cells[std::string(name) == "250" ? "250 g" : name];
      EXPECT_NEAR(w->x, 20 + ed.ElementXY(cell).X * 0.75, 2.0) << name;
    }
    EXPECT_NEAR(word("Cherries")->y, word("4.99")->y, 0.5);
    EXPECT_NEAR(word("Apples")->y, word("1.20")->y, 0.5);
  }
}

// A tab in a right-aligned line advances to the stop the line was measured
// with, so the text after it stays inside the margin.
TEST(DocumentsInOut, TextAfterATabInARightAlignedLineIsPainted) {
  plat::TQtTextMeasurer measurer;
  test::ViewEditor ed(&measurer, 600, 120);
  ed.InsertAsRTF(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24\\pard\\qr left\\tab right\\par}");
  ed.PaintImage();
  const TREElement* right = nullptr;
  for (const auto& e : ed.Elements())
    if (e->Text == u"right") right = e.get();
  ASSERT_NE(right, nullptr);
  EXPECT_GT(right->XYE.X, ed.ElementXY(right).X);
  EXPECT_LE(right->XYE.X, 600);
}

namespace {

// A list label as HTML can carry it: its digits or letters, or "*" for a
// bullet of any shape.
std::string LabelCore(const std::string& label) {
  std::string core;
  for (char c : label)
    if (std::isalnum(static_cast<unsigned char>(c))) core += c;
  return core.empty() ? "*" : core;
}

// The paragraphs of the document as lines, an item's with its label first.
std::vector<std::string> OurLines(const TDvxRichEditorBase& ed) {
  std::vector<std::string> lines(1);
  for (const auto& e : ed.Elements()) {
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get()))
      lines.back() += LabelCore(b->Type <= TBulletType::btStar ? "" : plat::ToUtf8(BulletLabelText(*b))) + " ";
    else if (Is<TLineBreakElement>(e.get()))
      lines.emplace_back();
    else if (Is<TTextElement>(e.get()))
      lines.back() += plat::ToUtf8(e->Text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The same of LibreOffice's text export: an item is indented by four spaces
// a level and starts with its label.
std::vector<std::string> OfficeLines(std::string txt) {
  if (txt.rfind("\xEF\xBB\xBF", 0) == 0) txt.erase(0, 3);
  txt = std::regex_replace(txt, std::regex("\xC2\xA0"), " ");
  std::vector<std::string> lines;
  std::istringstream in(txt);
  static const std::regex kItem(R"(^(?:    )+(\S+) (.*?)\s*$)");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (std::regex_match(line, m, kItem)) line = LabelCore(m[1].str()) + " " + m[2].str();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Our HTML of a document: a paragraph, a list and a paragraph after it.
std::string OurListHtml() {
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  ed.AddText(u"Before");
  ed.AddLineBreak();
  ed.AddText(u"one");
  ed.AddLineBreak();
  ed.AddText(u"two");
  ed.AddLineBreak();
  ed.SelectAll();
  ed.Selection.SetToElement(ed.ElementAt(4));
  ed.Selection.SetToChar(3);
  ed.Selection.SetFromElement(ed.ElementAt(2));
  ed.Selection.SetFromChar(0);
  ed.SetSelectionBullets(TBulletType::btNumber);
  ed.AddText(u"After", TFont{u"Arial", 10, TFontStyles::fsBold});
  return plat::ToUtf8(ed.ContentAsHTML(u""));
}

}  // namespace

// HTML that other programs write, and our own, reads as LibreOffice reads
// it: a "<" that starts no tag is text, an item's value numbers it and the
// items after it, and a list of our own is followed by no empty paragraph.
TEST(DocumentsInOut, HtmlReadsAsLibreOfficeReadsIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lone_lt", "<html><body><p>a < b and c > d</p><p>the file foo.txt</p></body></html>"},
      {"lt_digit", "<html><body><p>x <3 y and 1<2</p><p>z</p></body></html>"},
      {"li_value", "<html><body><ol><li>one</li><li value=\"10\">ten</li><li>eleven</li></ol><p>end</p></body></html>"},
      {"our_list", OurListHtml()},
  };
  pdftest::TempDir dir;
  const fs::path out = Convert(dir, WriteAll(dir, cases, ".html"), "txt:Text (encoded):UTF8", "txt");
  for (const auto& [name, html] : cases) {
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(plat::FromUtf8(html));
    EXPECT_EQ(OurLines(ed), OfficeLines(test::ReadFileText(out / (name + ".txt")))) << name << ": " << html;
  }
}

// Our HTML of lists nests its elements as HTML has them: xmllint finds no
// nesting error in it.
TEST(DocumentsInOut, OurHtmlOfListsNestsItsElements) {
  pdftest::TempDir dir;
  TDvxRichEditorBase imported;
  LoadRTF(imported, "import/lists.rtf");
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"imported", plat::ToUtf8(imported.ContentAsHTML(u""))}, {"made", OurListHtml()}};
  for (const auto& [name, html] : documents) {
    const fs::path file = dir.File(name + ".html");
    Write(file, html);
    const pdftest::CommandResult r = pdftest::RunTool("xmllint --html --noout " + pdftest::Quote(file));
    EXPECT_EQ(r.output.find("Unexpected end tag"), std::string::npos) << name << ":\n" << r.output;
    EXPECT_EQ(r.output.find("Opening and ending tag mismatch"), std::string::npos) << name << ":\n" << r.output;
  }
}

}  // namespace richedit::documents_in_out

namespace richedit::documents_in_out {

namespace {

// The lines the editor shows, top to bottom, an item's with its label first.
std::vector<std::string> ShownLines(const fs::path& html) {
  plat::TQtTextMeasurer measurer;
  test::ViewEditor ed(&measurer, 800, 2000);
  ed.InsertHTMLText(plat::FromUtf8(test::ReadFileText(html)));
  ed.PaintImage();
  std::vector<std::string> lines;
  int32_t top = -1;
  for (const auto& e : ed.Elements()) {
    const int32_t y = ed.ElementXY(e.get()).Y;
    if (lines.empty() || y != top) lines.emplace_back();
    top = y;
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get()))
      lines.back() += LabelCore(b->Type <= TBulletType::btStar ? "" : plat::ToUtf8(BulletLabelText(*b))) + " ";
    else if (Is<TTextElement>(e.get()))
      lines.back() += plat::ToUtf8(e->Text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Lines without the blanks that end them (LibreOffice keeps those of a line
// that is no list item).
std::vector<std::string> Trimmed(std::vector<std::string> lines) {
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return lines;
}

// The texts of a page that stand in a FONT of the face, as xmllint finds them
// in LibreOffice's HTML of it.
std::vector<std::string> TextsInFace(const fs::path& html, const std::string& face) {
  const std::string xpath = "//font[contains(@face,'" + face + "')]//text()";
  std::istringstream in(pdftest::RunTool("xmllint --html --xpath \"" + xpath + "\" " + pdftest::Quote(html), false).output);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    line = std::regex_replace(line, std::regex(R"(^\s+|\s+$)"), "");
    if (!line.empty()) texts.push_back(line);
  }
  return texts;
}

}  // namespace

// Pages read by the editor, and our RTF and HTML of them, read as LibreOffice
// reads the pages: where a FONT's face ends, the lines after a list (none
// empty that the page does not have) and the numbers of items with values.
// One reading differs on purpose: an item value that is no number ("x7") is
// ignored, as HTML has it; LibreOffice numbers that item 0.
TEST(DocumentsInOut, PagesAndOurRtfAndHtmlOfThemReadAsLibreOfficeReadsThem) {
  struct TPage {
    const char* name;
    std::vector<std::pair<std::string, std::string>> htmlRule;  // LibreOffice's line, HTML's
  };
  const std::vector<TPage> pages = {
      {"fontclose", {}},
      {"afterlist", {}},
      {"livalue", {{"0 bad", "1 bad"}, {"1 next", "2 next"}}},
  };
  pdftest::TempDir dir;
  std::vector<fs::path> sources;
  for (const TPage& page : pages) {
    const fs::path original = kData + "documents/" + page.name + ".html";
    sources.push_back(original);
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(plat::FromUtf8(test::ReadFileText(original)));
    sources.push_back(dir.File(std::string(page.name) + "_ours_rtf.rtf"));
    Write(sources.back(), plat::ToAnsi(ed.ContentAsRTF()));
    sources.push_back(dir.File(std::string(page.name) + "_ours_html.html"));
    Write(sources.back(), plat::ToUtf8(ed.ContentAsHTML(u"")));
  }
  const fs::path txt = Convert(dir, sources, "txt:Text (encoded):UTF8", "txt");
  const fs::path html = Convert(dir, sources, "html:HTML (StarWriter)", "html");

  for (const TPage& page : pages) {
    const std::string name = page.name;
    std::vector<std::string> expected = Trimmed(OfficeLines(test::ReadFileText(txt / (name + ".txt"))));
    for (const auto& [theirs, ours] : page.htmlRule) std::replace(expected.begin(), expected.end(), theirs, ours);
    const fs::path original = kData + "documents/" + name + ".html";
    EXPECT_EQ(Trimmed(ShownLines(original)), expected) << name << " in the editor";
    for (const char* saved : {"_ours_rtf", "_ours_html"})
      EXPECT_EQ(Trimmed(OfficeLines(test::ReadFileText(txt / (name + saved + ".txt")))), expected) << name << saved;

    const std::vector<std::string> mono = TextsInFace(html / (name + ".html"), "Mono");
    TDvxRichEditorBase ed;
    ed.InsertHTMLText(plat::FromUtf8(test::ReadFileText(original)));
    std::vector<std::string> ours;
    for (const auto& e : ed.Elements())
      if (Is<TTextElement>(e.get()) && e->Font.Family == u"Liberation Mono")
        ours.push_back(std::regex_replace(plat::ToUtf8(e->Text), std::regex(R"(^\s+|\s+$)"), ""));
    EXPECT_EQ(ours, mono) << name << " in the editor";
    for (const char* saved : {"_ours_rtf", "_ours_html"})
      EXPECT_EQ(TextsInFace(html / (name + saved + ".html"), "Mono"), mono) << name << saved;
  }
}

// A list read from another program's RTF, through our HTML and back to our
// RTF, has the paragraphs LibreOffice reads in the original: none empty
// after a list.
TEST(DocumentsInOut, ListsThroughOurHtmlAndBackAddNoEmptyParagraph) {
  TDvxRichEditorBase ed;
  LoadRTF(ed, "import/lists.rtf");
  TDvxRichEditorBase fromHtml;
  fromHtml.InsertHTMLText(ed.ContentAsHTML(u""));
  pdftest::TempDir dir;
  Write(dir.File("through_html.rtf"), plat::ToAnsi(fromHtml.ContentAsRTF()));
  const fs::path out = Convert(dir, {kData + "import/lists.rtf", dir.File("through_html.rtf")},
                               "txt:Text (encoded):UTF8", "txt");
  std::vector<std::string> expected = OfficeLines(test::ReadFileText(out / "lists.txt"));
  EXPECT_EQ(OfficeLines(test::ReadFileText(out / "through_html.txt")), expected);
}

// Soft hyphens (written \-, \'ad or \u173) are drawn in the PDF only where a
// line breaks at them, as in LibreOffice's PDF of the same document; our PDF
// breaks no line inside a word, so none is drawn.
TEST(DocumentsInOut, SoftHyphensAreNotDrawnInsideALine) {
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"soft", test::ReadFileText(kData + "documents/soft.rtf")},
      {"soft_hex", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n"
                   "\\pard Hyphen\\'adation and co\\'adoperation\\par\n}"},
      {"soft_unicode", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n"
                       "\\pard\\uc1 Hyphen\\u173?ation and co\\u173?operation\\par\n}"},
  };
  pdftest::TempDir dir;
  const fs::path out = Convert(dir, WriteAll(dir, documents, ".rtf"), "pdf", "pdf");
  // pdftotext's words: a no-break space is a space, a no-break hyphen a hyphen.
  auto words = [](std::string text) {
    text = std::regex_replace(text, std::regex("\xC2\xA0"), " ");
    text = std::regex_replace(text, std::regex("\xE2\x80\x91"), "-");
    return std::regex_replace(std::regex_replace(text, std::regex(R"(\s+)"), " "), std::regex(R"(^ | $)"), "");
  };
  for (const auto& [name, rtf] : documents) {
    TDvxRichEditorBase ed;
    ed.InsertAsRTF(plat::FromAnsi(rtf));
    TDvxRichEditorPDFIO io(&ed);
    const fs::path ours = dir.File(name + "_ours.pdf");
    io.Save(ours);
    const std::string text = pdftest::PdfText(ours);
    EXPECT_EQ(text.find("\xC2\xAD"), std::string::npos) << name << ": " << text;
    EXPECT_EQ(words(text), words(pdftest::PdfText(out / (name + ".pdf")))) << name;
  }
}

}  // namespace richedit::documents_in_out
