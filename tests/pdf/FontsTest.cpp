/*
 * Tests how text is turned into embedded PDF fonts. ASCII text uses a simple TrueType font with
 * WinAnsi encoding and a Widths array. Other text uses a Type0 CID font with Identity-H, glyph-id
 * strings and a ToUnicode CMap. The tests also cover fall-back faces, subset tags, escaped names,
 * glyphs past the long horizontal metrics, and right-to-left shaping. Each test builds a document
 * through TestDoc, writes the PDF to a temporary directory, and checks it with pdffonts, qpdf,
 * pdftotext, mutool and a Python script. That script reads glyph ids and widths straight from the
 * font file, so the expected values come independently of the library.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "pdf/FontObjects.h"
#include "pdf/PdfTestDoc.h"
#include "pdf/PdfTools.h"
#include "platform/fonts/SystemFonts.h"

using namespace pdf;
using namespace pdftest;

namespace {

// The Python helper, found relative to the source tree, that reports font facts.
const std::string kFontFacts = std::string(DVX_SOURCE_DIR) + "/tests/pdf/tools/fontfacts.py";

// One character code with the glyph id and advance width the font file gives for it.
struct Glyph {
  int code, glyph, width;
};

// Glyph ids and widths of characters, read from the font file by Python.
std::vector<Glyph> FontFacts(const plat::TFontFaceLocation& loc, const std::string& args) {
  // The arguments after the face index are either hex character codes or --beyond, as the tests
  // use them.
  CommandResult r =
      RunTool(DVX_TEST_PYTHON " " + kFontFacts + " " + Quote(loc.File) + " " + std::to_string(loc.Index) + " " + args);
  std::istringstream in(r.output);
  std::string line;
  // The first line carries whole-face values and is skipped.
  std::getline(in, line);  // upem, hmetrics
  std::vector<Glyph> result;
  // Each row is a hex character code, then a decimal glyph id and width. std::hex is sticky, so
  // std::dec is restored after the code, and each iteration sets hex again. Reading stops at the
  // first row that fails to parse.
  for (Glyph g; in >> std::hex >> g.code >> std::dec >> g.glyph >> g.width;) result.push_back(g);
  return result;
}

std::string WritePdf(const TempDir& dir, const std::string& name, const std::string& pdf) {
  WriteFile(dir.File(name), pdf);
  return dir.File(name).string();
}

// Returns pdffonts' table: two header lines, then one row per font with name, type, encoding and
// the embedded, subset and ToUnicode flags.
std::string FontsOf(const std::string& path) { return RunTool("pdffonts '" + path + "'").output; }

// Draws one line on a first page; returns the page's content so far.
std::string DrawLine(TestDoc& doc, const std::u16string& text) {
  // Starts the document and first page itself, so it is meant for a fresh TestDoc.
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(text, plat::TPointF{50, 100});
  return doc.lib->Output().ContentStream()->Data;
}

}  // namespace

TEST(PdfFonts, SimpleTrueTypeFontForAsciiText) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(u"Hello", plat::TPointF{50, 100});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "hello.pdf", pdf);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
  // The six capital letters and "+" form the subset tag. The row requires a simple TrueType
  // WinAnsi font that is embedded and subset, with no ToUnicode map.
  EXPECT_TRUE(std::regex_search(FontsOf(path), std::regex(R"([A-Z]{6}\+DejaVuSans +TrueType +WinAnsi +yes +yes +no)"))) << FontsOf(path);
  EXPECT_EQ(PdfText(path), "Hello");

  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/FirstChar (\d+)/LastChar (\d+)/Widths\[([0-9 ]+)\])")));
  // 72 and 111 are the codes of 'H' and 'o', the lowest and highest characters in "Hello", so
  // Widths has 111 - 72 + 1 = 40 entries.
  EXPECT_EQ(m[1].str(), "72");
  EXPECT_EQ(m[2].str(), "111");
  std::vector<int> widths;
  std::istringstream in(m[3].str());
  for (int w; in >> w;) widths.push_back(w);
  ASSERT_EQ(widths.size(), 40u);
  // The hex codes are the four distinct characters of "Hello"; their widths come from the font
  // file for comparison.
  auto facts = FontFacts(*plat::LocateFontFace(u"DejaVu Sans", false, false), "48 65 6C 6F");
  ASSERT_EQ(facts.size(), 4u);
  // Widths is indexed from FirstChar, so code 72 is entry 0.
  for (const Glyph& g : facts) EXPECT_EQ(widths[g.code - 72], g.width) << g.code;
  int nonZero = 0;
  for (int w : widths) nonZero += w != 0;
  // Unused codes inside the range are written as width 0, leaving exactly the four used characters
  // non-zero.
  EXPECT_EQ(nonZero, 4);
}

TEST(PdfFonts, UnicodeTextFallsBackAndMapsToUnicode) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  const std::u16string text = u"Gr\u00FC\u00DFe \u65E5\u672C\u8A9E";
  doc.g.DrawText(text, plat::TPointF{50, 100});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "u.pdf", pdf);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
  std::string fonts = FontsOf(path);
  // Non-ASCII text needs a face holding the CJK characters, embedded as a subset Type0 font with a
  // ToUnicode map.
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+WenQuanYiMicroHei +CID TrueType +Identity-H +yes +yes +yes)")))
      << fonts;
  // The simple font made for the page start was never used: it is left out.
  EXPECT_EQ(fonts.find("DejaVuSans "), std::string::npos) << fonts;
  std::string utf8 = plat::ToUtf8(text);
  EXPECT_EQ(PdfText(path), utf8);
  EXPECT_EQ(MutoolText(path), utf8);

  // The embedded program is one TrueType face, far smaller than the collection.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/FontFile2 (\d+) 0 R)")));
  // Dumps the decoded FontFile2 stream so its header and size can be checked.
  CommandResult program = RunTool("qpdf --show-object=" + m[1].str() + " --filtered-stream-data '" + path + "'");
  ASSERT_GE(program.output.size(), 4u);
  // The stream starts with the four bytes of a single face's header.
  EXPECT_EQ(program.output.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
  auto loc = plat::LocateFontFace(u"WenQuanYi Micro Hei", false, false);
  // The embedded subset must be under a fifth of the source font file's size.
  EXPECT_LT(program.output.size() * 5, std::filesystem::file_size(loc->File));
  // Never-written objects are free entries; qpdf found the xref clean above.
  EXPECT_NE(pdf.find(" 00000 f\r\n"), std::string::npos);
}

// Font names with bytes outside ASCII must be written as PDF name escapes, never as raw UTF-8.
TEST(PdfFonts, FaceNamesOutsideAsciiAreWrittenAsEscapedNames) {
  // The collection also installs the family under its Chinese name.
  const std::u16string face = u"\u6587\u6CC9\u9A7F\u5FAE\u7C73\u9ED1";
  if (!plat::IsFontFamilyInstalled(face)) GTEST_SKIP() << "no font family named in Chinese";
  TestDoc doc(face.c_str());
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(u"Hello \u65E5\u672C", plat::TPointF{50, 100});
  std::string pdf = doc.End();
  // Each UTF-8 byte of the face name appears as # plus two hex digits after the subset tag.
  EXPECT_NE(pdf.find("+#E6#96#87#E6#B3#89#E9#A9#BF#E5#BE#AE#E7#B1#B3#E9#BB#91"), std::string::npos);
  EXPECT_EQ(pdf.find(plat::ToUtf8(face)), std::string::npos);
  TempDir dir;
  std::string path = WritePdf(dir, "n.pdf", pdf);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
  // Readers decode the name back to the face name.
  EXPECT_NE(FontsOf(path).find(plat::ToUtf8(face) + " "), std::string::npos) << FontsOf(path);
  EXPECT_EQ(PdfText(path), "Hello \xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(PdfFonts, ToUnicodeBlocksAndCodespace) {
  // 150 distinct CJK characters: more than one bfchar block.
  std::u16string text;
  // 150 consecutive characters, each with a distinct code.
  for (char16_t c = 0x4E00; c < 0x4E00 + 150; ++c) text += c;
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(text, plat::TRectF{20, 20, 580, 700});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "cjk.pdf", pdf);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/ToUnicode (\d+) 0 R)")));
  std::string cmap = RunTool("qpdf --show-object=" + m[1].str() + " --filtered-stream-data '" + path + "'").output;
  // A single two-byte codespace covering every glyph id.
  EXPECT_NE(cmap.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"), std::string::npos);
  // Captures each bfchar block's count and its body of <gid><unicode> pairs.
  std::regex block(R"((\d+) beginbfchar\n((?:<[0-9A-F]{4}><[0-9A-F]{4}>\n)*)endbfchar)");
  int total = 0;
  for (std::sregex_iterator it(cmap.begin(), cmap.end(), block), end; it != end; ++it) {
    int count = std::stoi((*it)[1].str());
    EXPECT_LE(count, 100);
    // Each entry "<XXXX><XXXX>\n" is 13 characters, so the body length confirms the stated count;
    // blocks hold at most 100 entries, so 150 splits across blocks.
    EXPECT_EQ(static_cast<size_t>(count) * 13, (*it)[2].length());
    total += count;
  }
  EXPECT_EQ(total, 150);
  std::string extracted = MutoolText(path);
  std::string compact;
  for (char c : extracted)
    if (c != '\n' && c != '\f') compact += c;
  // mutool separates lines and pages with "\n" and "\f"; without them the text must round-trip
  // exactly.
  EXPECT_EQ(compact, plat::ToUtf8(text));
}

TEST(PdfFonts, GlyphsPastTheLongMetricsTakeTheLastWidth) {
  auto loc = plat::LocateFontFace(u"DejaVu Math TeX Gyre", false, false);
  ASSERT_TRUE(loc);
  // --beyond asks for a character whose glyph id is at or past numberOfHMetrics; such glyphs have
  // no own advance and use the last long metric's width.
  auto facts = FontFacts(*loc, "--beyond");
  ASSERT_EQ(facts.size(), 1u) << "the face maps a character to a glyph past numberOfHMetrics";
  TestDoc doc(u"DejaVu Math TeX Gyre");
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(std::u16string(1, static_cast<char16_t>(facts[0].code)) + u"\u00E9", plat::TPointF{50, 100});
  std::string pdf = doc.End();
  // The expected string is the glyph id followed by its width in brackets, as a CID W array entry
  // would show it.
  std::string expected = std::to_string(facts[0].glyph) + "[" + std::to_string(facts[0].width) + "]";
  EXPECT_NE(pdf.find(expected), std::string::npos) << expected;
}

TEST(PdfFonts, CharacterNoFaceHoldsIsGlyphZeroWithAMapping) {
  TestDoc doc;
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  // A character no face holds is drawn as glyph 0, but ToUnicode still maps it, so extraction
  // returns it between A and B.
  doc.g.DrawText(u"A\u0378B", plat::TPointF{50, 100});  // U+0378 is unassigned
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "missing.pdf", pdf);
  EXPECT_TRUE(QpdfClean(path));
  EXPECT_EQ(PdfText(path),
            "A\xCD\xB8"
            "B");
}

TEST(PdfFonts, EmbedFontsOffKeepsType0FontsEmbeddedAndMapped) {
  TestDoc doc;
  // Turning embedding off affects only simple fonts. Type0 fonts stay embedded and subset, since
  // their Identity-H glyph ids mean nothing without the program.
  doc.lib->SetEmbedFonts(false);
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(u"Hello", plat::TPointF{50, 100});
  doc.g.DrawText(u"\u00FCber", plat::TPointF{50, 130});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "noembed.pdf", pdf);
  std::string fonts = FontsOf(path);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(DejaVuSans +TrueType +WinAnsi +no)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes)"))) << fonts;
  EXPECT_EQ(PdfText(path),
            "Hello\n\xC3\xBC"
            "ber");
}

TEST(PdfFonts, NamesAndFallbacks) {
  // Spaces are removed from the family, and the style follows a comma as Bold, Italic or
  // BoldItalic.
  EXPECT_EQ(PDFFontName(u"Times New Roman", TFontStyle::fsBold | TFontStyle::fsItalic), u"TimesNewRoman,BoldItalic");
  EXPECT_EQ(PDFFontName(u"Arial", TFontStyle::fsItalic), u"Arial,Italic");
  TestDoc doc(u"Some Face Not Installed");
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(u"x", plat::TPointF{50, 100});
  // A face that is not installed is replaced by the first installed fall-back, and the font object
  // reports the replacement's name.
  EXPECT_EQ(doc.g.GetFont().Name(), u"DejaVu Sans");  // first installed fall-back
  doc.g.GetFont().SetName(u"Arial");
  doc.g.GetFont().SetSizeNoScale(10.5f);
  doc.g.DrawText(u"y", plat::TPointF{50, 130});
  // A family name set after drawing has started is also resolved to an installed face.
  EXPECT_EQ(doc.g.GetFont().Name(), u"Liberation Sans");
  // A fractional size is written as given in the Tf operator.
  EXPECT_NE(doc.lib->Output().ContentStream()->Data.find(" 10.5 Tf"), std::string::npos);
  std::string pdf = doc.End();
  EXPECT_TRUE(std::regex_search(pdf, std::regex(R"(/BaseFont/[A-Z]{6}\+LiberationSans/)")));
}

TEST(PdfFonts, CharactersTheListLacksFallBackOneByOne) {
  TestDoc doc;
  // With only one face in the fall-back list, characters that face lacks must be found elsewhere
  // one by one, not by moving the whole run.
  doc.lib->SetFontFallBackList({u"DejaVu Sans"});
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  const std::u16string text = u"Gr\u00FC\u00DFe \u65E5\u672C\u8A9E ok";
  plat::TRectF r = doc.g.DrawText(text, plat::TPointF{50, 100});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "mixed.pdf", pdf);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
  std::string fonts = FontsOf(path);
  // The Latin text stays in DejaVu Sans; only the CJK characters come from another face.
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes)"))) << fonts;
  // pdffonts prints two header lines, so four newlines means exactly two fonts: the Latin face and
  // one face for the CJK characters.
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 4) << fonts;  // two header lines, two fonts
  std::string utf8 = plat::ToUtf8(text);
  EXPECT_EQ(PdfText(path), utf8);
  EXPECT_EQ(MutoolText(path), utf8);
  // The measured width matches the text as drawn: "ok" ends where the layout said.
  std::string bbox = PdfText(path, "-bbox");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bbox, m, std::regex(R"re(xMax="([\d.]+)" yMax="[\d.]+">ok</word>)re"))) << bbox;
  // The right edge DrawText returns for the whole run must match where pdftotext places the last
  // word, within half a point. This checks that widths from both faces are summed as drawn.
  EXPECT_NEAR(std::stod(m[1]), r.Right, 0.5);
}

TEST(PdfFonts, SimpleAndUnicodeVariantsOfOneFace) {
  TestDoc doc(u"Arial");
  doc.lib->BeginDocument();
  doc.lib->NewPage();
  doc.g.DrawText(u"AC", plat::TPointF{50, 100});
  doc.g.DrawText(u"\u00FC", plat::TPointF{50, 130});
  std::string pdf = doc.End();
  TempDir dir;
  std::string path = WritePdf(dir, "variants.pdf", pdf);
  std::string fonts = FontsOf(path);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationSans +TrueType +WinAnsi +yes +yes +no)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationSans +CID TrueType +Identity-H +yes +yes +yes)")))
      << fonts;
  std::smatch m;
  // 'A' is 65 and 'C' is 67. The unused 'B' between them gets width 0, while the Type0 variant of
  // the same face carries the ü.
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/FirstChar 65/LastChar 67/Widths\[(\d+) 0 (\d+)\])")));
  EXPECT_EQ(PdfText(path), "AC\n\xC3\xBC");
}

TEST(PdfFonts, EmbeddedSubsetsCarryAStableTag) {
  // Builds a fresh document for the text and collects the subset tag from every BaseFont and
  // FontName entry of the default face.
  auto tagsOf = [](const std::u16string& text) {
    TestDoc doc;
    DrawLine(doc, text);
    const std::string pdf = doc.End();
    std::vector<std::string> names;
    static const std::regex name(R"(/(?:BaseFont|FontName)/([A-Z]{6})\+DejaVuSans\b)");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), name), end; it != end; ++it) names.push_back((*it)[1].str());
    return names;
  };
  for (const std::u16string text : {u"Hello", u"\u00FCber"}) {  // a simple font and a Type0 font
    const auto names = tagsOf(text);
    ASSERT_GE(names.size(), 2u);  // the font and its descriptor (and a descendant font)
    for (const std::string& n : names) EXPECT_EQ(n, names.front());
    // Tags are derived from the subset, not chosen at random: the same text in a new document
    // gives the same tags.
    EXPECT_EQ(tagsOf(text), names);  // the same subset, the same tag
  }
  // "Hello" and "Help" use different character sets, so their subsets and tags differ.
  EXPECT_NE(tagsOf(u"Hello").front(), tagsOf(u"Help").front());
}

TEST(PdfFonts, CharactersBeyondTheBmpAreLookedUpByCodePoint) {
  TestDoc doc;
  // The emoji takes a surrogate pair in UTF-16; the content must show it as one glyph, not two.
  const std::u16string text = u"a\U0001F600b";
  const std::string content = DrawLine(doc, text);
  std::string pdf = doc.End();
  // The glyphs FreeType finds for the three characters, as one string.
  auto face = plat::TFontFace::Open(*plat::LocateFontFace(u"DejaVu Sans", false, false));
  std::string glyphs;
  for (char32_t c : {U'a', U'\U0001F600', U'b'}) {
    const uint32_t g = face->GlyphIndex(c);
    ASSERT_NE(g, 0u);
    char hex[8];
    // Glyph ids are written as four hex digits each, matching the hex string the Type0 font shows
    // with Tj.
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(g));
    glyphs += hex;
  }
  EXPECT_NE(content.find("<" + glyphs + "> Tj"), std::string::npos) << content;
  TempDir dir;
  std::string path = WritePdf(dir, "smiley.pdf", pdf);
  EXPECT_TRUE(QpdfClean(path));
  EXPECT_EQ(PdfText(path), plat::ToUtf8(text));
  EXPECT_EQ(MutoolText(path), plat::ToUtf8(text));
  const std::string fonts = FontsOf(path);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+DejaVuSans +CID TrueType)"))) << fonts;
  // The default face holds all three characters, so no other face is embedded.
  EXPECT_EQ(fonts.find("Noto"), std::string::npos) << fonts;  // no fall-back face was needed
}

TEST(PdfFonts, RightToLeftTextIsReorderedAndShaped) {
  auto face = plat::TFontFace::Open(*plat::LocateFontFace(u"DejaVu Sans", false, false));
  auto hexOf = [&](char32_t c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(face->GlyphIndex(c)));
    return std::string(hex);
  };
  // pdftotext wraps right-to-left text in embedding marks and moves blanks
  // around them: compare the letters only.
  auto letters = [](std::string s) {
    // Removes the embedding and override marks U+202A to U+202E, and every space, before
    // comparing.
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", " "})
      for (size_t at; (at = s.find(mark)) != std::string::npos;) s.erase(at, std::strlen(mark));
    return s;
  };
  // Glyphs in display order: the logical word reversed, last letter first.
  const std::string hebrewGlyphs = hexOf(0x05DD) + hexOf(0x05D5) + hexOf(0x05DC) + hexOf(0x05E9);
  struct Case {
    std::u16string line;
    std::u16string displayed;  // as mutool reads the page: in display order
    bool arabic;
  } cases[] = {
      {u"\u05E9\u05DC\u05D5\u05DD", u"\u05DD\u05D5\u05DC\u05E9", false},
      {u"The word \u05E9\u05DC\u05D5\u05DD means peace", u"The word \u05DD\u05D5\u05DC\u05E9 means peace", false},
      // The lam-alef ligature is one glyph that stands for both letters.
      {u"\u0633\u0644\u0627\u0645", u"\u0645\u0627\u0644\u0633", true},
      {u"The word \u0633\u0644\u0627\u0645 means peace", u"The word \u0645\u0627\u0644\u0633 means peace", true},
  };
  for (const auto& c : cases) {
    TestDoc doc;
    const std::string content = DrawLine(doc, c.line);
    std::string pdf = doc.End();
    if (!c.arabic) {
      // Hebrew does not join: its own glyphs in display order, last letter first.
      EXPECT_NE(content.find("<" + hebrewGlyphs + "> Tj"), std::string::npos) << content;
    } else {
      // Isolated meem, the lam-alef ligature, initial seen: three glyphs, the
      // last two none of the letters' own (isolated) glyphs.
      std::smatch m;
      // Takes the first hex string of exactly three glyph ids, the shaped Arabic word.
      ASSERT_TRUE(std::regex_search(content, m, std::regex(R"(<((?:[0-9A-F]{4}){3})> Tj)"))) << content;
      const std::string run = m[1].str();
      EXPECT_EQ(run.substr(0, 4), hexOf(0x0645));
      // The middle glyph is the ligature, so it must differ from both lam's and alef's own glyph.
      for (char32_t letter : {0x0644, 0x0627}) EXPECT_NE(run.substr(4, 4), hexOf(letter));
      EXPECT_NE(run.substr(8, 4), hexOf(0x0633));
    }
    TempDir dir;
    std::string path = WritePdf(dir, "rtl.pdf", pdf);
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
    // pdftotext returns logical order, and mutool returns display order; both are checked against
    // the matching string.
    EXPECT_EQ(letters(PdfText(path)), letters(plat::ToUtf8(c.line)));  // logical order
    EXPECT_EQ(MutoolText(path), plat::ToUtf8(c.displayed));
  }
}
