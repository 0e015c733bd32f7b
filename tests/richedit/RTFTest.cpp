/*
 * Tests the RTF writer and the RTF reader. The writer side uses the editor's ContentAsRTF and
 * TRTFEngine directly, checking exact output, escaping, picture sizes, lists, table resets and
 * saving. The reader side uses InsertAsRTF and TDvxRTFDocument::Parse, checking characters,
 * tables, group state, pictures and metafiles, fields, lists, pasting at the caret, and that
 * damaged input causes no failure. Prepared gives every editor the same defaults so output does
 * not depend on the editor's own. Imported runs one import into a prepared editor and finds its
 * text runs by index. HexOf and Wmf build the hex picture data that \pict groups hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "richedit/DocumentFileSupport.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/ListLabels.h"
#include "richedit/RTFReader.h"
#include "richedit/RTFSample.h"

using namespace richedit;
using richedit::test::U8;
using richedit::test::Describe;
using richedit::test::PutCaret;
using V = std::vector<std::string>;

namespace {


TDvxRichEditorBase& Prepared(TDvxRichEditorBase& ed) {
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  ed.FontColor = 0xFF000000u;
  ed.Color = 0xFFFFFFFFu;
  // Returning the editor allows chaining, as in Prepared(ed).Font.Size = 10.
  return ed;
}

// The document an RTF text imports into a fresh editor.
struct Imported {
  TDvxRichEditorBase ed;
  explicit Imported(std::u16string_view rtf) {
    // Prepared runs before the import, so runs the RTF leaves unformatted take these defaults.
    Prepared(ed);
    ed.InsertAsRTF(rtf);
  }
  const TTextElement* Run(size_t i) const {
    size_t n = 0;
    for (const auto& e : ed.Elements())
      if (auto* t = dynamic_cast<const TTextElement*>(e.get()); t && n++ == i) return t;
    return nullptr;
  }
};

std::string HexOf(const plat::TBytes& b) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    // Lower-case hex, high nibble first: the byte 0xAB becomes "ab".
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s;
}

plat::UString Ascii(const std::string& s) { return plat::FromAscii(s); }

// RTF texts and the plain text each imports into a fresh editor.
struct TextCase {
  const char16_t* rtf;
  const char16_t* text;
};
void ExpectPlainTexts(std::initializer_list<TextCase> cases) {
  for (const auto& c : cases) {
    Imported im(c.rtf);
    // The RTF is printed as UTF-8 when a case fails.
    EXPECT_EQ(im.ed.PlainText(), c.text) << U8(c.rtf);
  }
}

// A Windows metafile holding one StretchDIB record; the pixel bytes follow.
plat::TBytes Wmf(int32_t width, int32_t height, uint16_t bits, uint32_t used, size_t pixelBytes) {
  // Lays out 18 zero bytes in place of the metafile header, then the record size in 16-bit words,
  // the record function, 22 zero parameter bytes, and a 40-byte bitmap info header with the given
  // width, height, bit count and colours used. The pixel bytes are counted in the size but are
  // appended by the caller. For Wmf(2, 2, 24, 0, 16) the size is (6 + 2 + 20 + 40 + 0 + 16) / 2 =
  // 42 words.
  plat::TBytes b;
  plat::ByteWriter w(b);
  w.Zeros(18);
  const size_t words = (6 + 2 + 20 + 40 + used * 4 + pixelBytes) / 2;
  w.U32(static_cast<uint32_t>(words));
  w.U16(0x0F43);
  w.Zeros(2 + 20);
  w.U32(40);
  w.I32(width);
  w.I32(height);
  // One plane, then the 16 zero bytes that fill compression, image size and both resolutions.
  w.U16(1);
  w.U16(bits);
  w.Zeros(16);
  w.U32(used);
  w.U32(0);
  return b;
}

}  // namespace

TEST(RTFWriter, WorkedExample) {
  TDvxRichEditorBase ed;
  // A size of 10 pt is written as \fs20, because RTF sizes are in half-points.
  Prepared(ed).Font.Size = 10;
  ed.AddText(u"Hello ");
  ed.AddText(u"world")->Font.Style = TFontStyles::fsBold;
  ed.AddLineBreak();
  ed.AddText(u"Next");
  // Each run writes \chshdng0\chcbpat1, colour table entry 1 being the white background. After the
  // line break the run is not bold, so it opens with \b0.
  EXPECT_EQ(U8(ed.ContentAsRTF()),
            R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fnil Arial;}}{\colortbl \red0\green0\blue0;)"
            R"(\red255\green255\blue255;}\viewkind4\uc1\f0\cf0\f0\fs20\chshdng0\chcbpat1 Hello \b\chshdng0\chcbpat1 )"
            R"(world\par\b0\chshdng0\chcbpat1 Next\par})");

  TDvxRichEditorBase list;
  Prepared(list).Font.Size = 10;
  list.AddLineBreak();
  // Only bullet elements and a final TBulletEnd are appended, with no TBulletStart. The Symbol
  // font is still added as \f1 for the labels.
  auto bullet = [&](int32_t index) {
    auto b = std::make_unique<TBulletElement>();
    b->Index = index;
    b->Font = list.Font;
    list.AppendElement(std::move(b));
  };
  bullet(0);
  list.AddText(u"One");
  list.AddLineBreak();
  bullet(1);
  list.AddText(u"Two");
  list.AddLineBreak();
  auto end = std::make_unique<TBulletEnd>();
  end->Font = list.Font;
  list.AppendElement(std::move(end));
  list.AddText(u"End");
  const std::string rtf = U8(list.ContentAsRTF());
  EXPECT_NE(rtf.find(R"({\f1\fnil Symbol;})"), std::string::npos);
  EXPECT_NE(rtf.find(R"(\leveltext\leveltemplateid1\'01\'BA;})"), std::string::npos);
  // Within the list, a line break is written as a backslash at a line end. The last item ends with
  // \par, and the list end writes \pard\ltrpar.
  EXPECT_NE(rtf.find("\\chshdng0\\chcbpat1\\ls1\\ilvl0\\cf0{\\listtext\\f1 \\'BA\\tab}\\chshdng0\\chcbpat1 One"
                     "\\chshdng0\\chcbpat1\\\r\n{\\listtext\\f1 \\'BA\\tab}\\chshdng0\\chcbpat1 Two"
                     "\\par\\pard\\ltrpar\\chshdng0\\chcbpat1 End\\par}"),
            std::string::npos)
      << rtf;
}

TEST(RTFWriter, EmptyDocumentAndTextConversion) {
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  // An empty document still writes the font table with the editor's font and a colour table
  // holding black, and its body is only \f0\cf0\par.
  EXPECT_EQ(U8(ed.ContentAsRTF()),
            R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fnil Arial;}}{\colortbl \red0\green0\blue0;})"
            R"(\viewkind4\uc1\f0\cf0\par})");
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a\\b{c}", u"a\\\\b\\{c\\}"},
      {u"\u20AC", u"\\u8364G"},
      {u"\u00E9", u"\u00E9"},
      {u"a\r\nb", u"a\\par b"},
  };
  for (const auto& c : cases) EXPECT_EQ(TRTFEngine::TextToRTF(c.in), c.out) << U8(c.in);

  // U+00E9 goes out as the single byte E9.
  TDvxRichEditorBase one;
  one.Font = ed.Font;
  one.AddText(u"\u00E9");
  one.ContentAsRTF();
  plat::TMemoryStream m;
  one.RTFEngine().SaveToStream(&m);
  const plat::TBytes& b = m.Bytes();
  // The saved bytes hold 0xE9 for U+00E9.
  EXPECT_NE(std::find(b.begin(), b.end(), 0xE9), b.end());
  // A null stream must not throw.
  one.RTFEngine().SaveToStream(nullptr);
}

TEST(RTFWriter, AFreshEditorWritesTheWhitePageBehindEveryRun) {
  // The editor's background starts white, so every run without a background
  // of its own writes the white entry again.
  TDvxRichEditorBase ed;
  // Size 10 writes \fs20 right after the table header.
  ed.Font = TFont{u"Arial", 10, TFontStyles::None};
  ed.AddText(u"a");
  ed.AddText(u"b")->Font.Style = TFontStyles::fsBold;
  EXPECT_EQ(U8(ed.ContentAsRTF()),
            R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fnil Arial;}})"
            R"({\colortbl \red0\green0\blue0;\red255\green255\blue255;}\viewkind4\uc1\f0\cf0\f0\fs20)"
            R"(\chshdng0\chcbpat1 a\b\chshdng0\chcbpat1 b\par})");
}

TEST(RTFWriter, PictureSizesKeepTheirProportions) {
  struct Case {
    int w, h;
    const char* sizes;
  } cases[] = {
      {2, 1, "\\picw51\\pich25\r\n"},
      {600, 300, "\\picw12650\\pich6325\r\n"},
      {300, 1000, "\\picw3795\\pich12650\r\n"},
  };
  for (const auto& c : cases) {
    TRTFEngine rtf;
    // The sizes are proportional and the longest side stops at 12650. A 2 x 1 picture gives 51 x
    // 25; for 600 x 300 the width is capped and the height halves to 6325; for 300 x 1000 the
    // height is capped and the width is 0.3 of it, 3795.
    const std::string group = U8(rtf.AddBitmap(plat::TBitmap(c.w, c.h), 0xFFFFFFFFu));
    EXPECT_EQ(group.rfind("{\\sb0\\li0\\sl0\\slmult0 {\\pict\\pngblip", 0), 0u);
    EXPECT_NE(group.find(c.sizes), std::string::npos) << group.substr(0, 80);
    EXPECT_EQ(group.substr(group.size() - 16), "030000000000}}\r\n");
  }
  TRTFEngine rtf;
  // An empty bitmap yields an empty group text.
  EXPECT_TRUE(rtf.AddBitmap(plat::TBitmap(), 0).empty());
}

TEST(RTFWriter, HyperlinkTargetsAndTextsAreEscaped) {
  TDvxRichEditorBase ed;
  Prepared(ed);
  ed.AddHyperlink(u"a {b} c\\d", u"file://x/{y}\\z");
  const plat::UString rtf = ed.ContentAsRTF();
  // Inside the HYPERLINK quotes the target's braces and backslash are escaped. The import below
  // must give both text and target back unchanged.
  EXPECT_NE(U8(rtf).find(R"(HYPERLINK "file://x/\{y\}\\z" }})"), std::string::npos) << U8(rtf);
  Imported back(rtf);
  ASSERT_NE(back.Run(0), nullptr);
  EXPECT_EQ(back.Run(0)->Text, u"a {b} c\\d");
  EXPECT_EQ(back.Run(0)->URL(), u"file://x/{y}\\z");
}

// A link whose runs change their alignment is in two paragraphs, as the
// editor shows it (a line starts where the alignment changes): each
// paragraph keeps its part of the link's text, linked.
TEST(RTFWriter, ALinkAcrossAnAlignmentChangeKeepsItsTextInEachParagraph) {
  TDvxRichEditorBase ed;
  Prepared(ed);
  ed.AddText(u"Visit ", TAlignment::taCenter);
  ed.AddText(u"t", TAlignment::taCenter)->SetURL(u"https://example.org/page");
  ed.AddText(u"he site", TAlignment::taLeftJustify)->SetURL(u"https://example.org/page");
  ed.AddText(u" now.", TAlignment::taLeftJustify);
  ed.AddLineBreak();
  using richedit::test::ParagraphsOf;
  const auto shown = ParagraphsOf(ed);
  // The change of alignment inside the link splits the text into two shown paragraphs.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Visit t");
  EXPECT_EQ(shown[1].text, "he site now.");
  Imported im(ed.ContentAsRTF());
  // The written RTF must read back into the same paragraphs, texts and links.
  EXPECT_EQ(ParagraphsOf(im.ed), shown);
}

TEST(RTFWriter, EachOutputStartsWithFreshTables) {
  TDvxRichEditorBase ed;
  Prepared(ed);
  ed.AddText(u"x")->Font.Family = u"Times New Roman";
  ed.AddLineBreak();
  auto b = std::make_unique<TBulletElement>();
  b->Font = ed.Font;
  // The bullet is left without a TBulletEnd, so the list is still open when the first output ends.
  ed.AppendElement(std::move(b));  // a list left open at the end
  ed.ContentAsRTF();
  ed.Clear();
  ed.AddBullet(TBulletType::btCircle);
  ed.AddText(u"y");
  const std::string second = U8(ed.ContentAsRTF());
  // The font table is rebuilt for each output, so the earlier run's font is gone once Clear has
  // removed it.
  EXPECT_EQ(second.find("Times New Roman"), std::string::npos);
  EXPECT_NE(second.find("\\ls1\\ilvl0"), std::string::npos);
  // List numbering starts again at \ls1, so no \ls2 appears for the second output's only list.
  EXPECT_EQ(second.find("\\ls2"), std::string::npos);
}

TEST(RTFWriter, SaveToFileEndsWithALineEnd) {
  TDvxRichEditorBase ed;
  Prepared(ed).AddText(u"x");
  ed.ContentAsRTF();
  const std::string path = ::testing::TempDir() + "/saved.rtf";
  ed.RTFEngine().SaveToFile(path);
  plat::TBytes b = plat::ReadFileBytes(path);
  ASSERT_GE(b.size(), 3u);
  // The saved file ends with the closing brace and CRLF.
  EXPECT_EQ(std::string(b.end() - 3, b.end()), "}\r\n");
  try {
    ed.RTFEngine().SaveToFile("/nonexistent-dir/x.rtf");
    FAIL();
  } catch (const plat::Exception& e) {
    // A path that cannot be created throws plat::Exception, and its message names the path.
    EXPECT_EQ(std::string(e.what()), "Cannot Create /nonexistent-dir/x.rtf");
  }
}

TEST(RTFReader, TextColourAndFontCases) {
  {
    Imported im(u"{\\rtf1 Hello}");
    EXPECT_EQ(Describe(im.ed), V{"T:Hello"});
    // With no font or colour table, the run takes the editor's own font.
    EXPECT_EQ(im.Run(0)->Font, im.ed.Font);
  }
  for (const char16_t* rtf :
       {u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs24\\cf1 Red\\par}",
        u"{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24\\cf1 Red\\par "
        u"x}"}) {
    Imported im(rtf);
    ASSERT_NE(im.Run(0), nullptr) << U8(rtf);
    EXPECT_EQ(im.Run(0)->Text, u"Red");
    EXPECT_EQ(im.Run(0)->TextColor, 0xFFFF0000u) << U8(rtf);
    EXPECT_EQ(im.Run(0)->FontSize(), 12);
    EXPECT_EQ(im.Run(0)->Font.Family, u"Arial");
    // \par becomes a line break element right after the run.
    EXPECT_TRUE(Is<TLineBreakElement>(im.ed.ElementAt(1)));
  }
  struct Case {
    const char16_t* rtf;
    int32_t size;
    const char16_t* family;
  } sizes[] = {
      {u"{\\rtf1{\\fonttbl{\\f1 Courier New;}}\\f1\\fs23 x}", 11, u"Courier New"},
      {u"{\\rtf1{\\fonttbl{\\f1 Courier New;}}\\f1\\fi-360\\fs20 x}", 10, u"Courier New"},
  };
  for (const auto& c : sizes) {
    Imported im(c.rtf);
    EXPECT_EQ(im.Run(0)->FontSize(), c.size);
    EXPECT_EQ(im.Run(0)->Font.Family, c.family);
  }
}

TEST(RTFReader, EscapesAndUnicode) {
  ExpectPlainTexts({
      {u"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9}", u"caf\u00E9"},
      {u"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'e9\\'f2}", u"\u0439\u0442"},
      {u"{\\rtf1 a\\u8364?b}", u"a\u20ACb"},
      {u"{\\rtf1 a\\u8364Gb}", u"a\u20ACb"},
      {u"{\\rtf1 a\\u8364\\'80b}", u"a\u20ACb"},
      {u"{\\rtf1\\uc2 a\\u8364\\'80\\'80b}", u"a\u20ACb"},
      {u"{\\rtf1 \\u-26085?}", u"\u9A1B"},
      {u"{\\rtf1 \\ldblquote q\\rdblquote  \\lquote s\\rquote}", u"\u201Cq\u201D \u2018s\u2019"},
      {u"{\\rtf1 a\\\\b \\{c\\}}", u"a\\b {c}"},
  });
}

TEST(RTFReader, WordProcessorCharacters) {
  ExpectPlainTexts({
      // Charset 0 is the ANSI code page, Windows-1252, not Latin-1.
      {u"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'80 \\'93x\\'94}", u"\u20AC \u201Cx\u201D"},
      {u"{\\rtf1 \\'85\\'e9}", u"\u2026\u00E9"},
      {u"{\\rtf1 a\\emdash b\\endash c\\bullet d\\~e\\_f}", u"a\u2014b\u2013c\u2022d\u00A0e\u2011f"},
      {u"{\\rtf1 co\\-op}", u"co\u00ADop"},  // an optional hyphen, as &shy; in HTML
      {u"{\\rtf1 a\\emspace b\\enspace c\\qmspace d}", u"a\u2003b\u2002c\u2005d"},
      {u"{\\rtf1 a\\zwj b\\zwnj c\\zwbo d\\ltrmark e\\rtlmark f}", u"a\u200Db\u200Cc\u200Bd\u200Ee\u200Ff"},
      {u"{\\rtf1 {\\*\\bkmkstart x\\emdash}a}", u"a"},  // nothing of a skipped group
  });
}

TEST(RTFReader, TableCellsAndTabsStaySeparated) {
  ExpectPlainTexts({
      {u"{\\rtf1 a\\tab b}", u"a\tb"},
      {u"{\\rtf1\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row After\\par}", u"A\tB\r\nAfter\r\n"},
      // As a word processor writes it: cells and rows in groups, an empty cell.
      {u"{\\rtf1\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl{A\\cell}{\\cell}{C\\cell}{\\trowd\\cellx1000\\row}"
       u"\\pard\\intbl{D\\cell}{E\\cell}{F\\cell}{\\row}\\pard After}",
       u"A\t\tC\r\nD\tE\tF\r\nAfter"},
  });
  // Plain text files keep the tab.
  Imported im(u"{\\rtf1 a\\tab b}");
  const auto file = std::filesystem::temp_directory_path() / "dravix_rtf_tab.txt";
  // A UTF-8 save writes a BOM and ends the text with CRLF.
  im.ed.SaveToText(file, TTextEncoding::UTF8);
  plat::TBytes b = plat::ReadFileBytes(file);
  std::filesystem::remove(file);
  EXPECT_EQ(std::string(b.begin(), b.end()), "\xEF\xBB\xBF" "a\tb\r\n");
}

TEST(RTFReader, GroupsKeepTheirOwnCharacterState) {
  Imported im(
      u"{\\rtf1{\\colortbl;\\red0\\green0\\blue0;\\red0\\green128\\blue0;}a{\\ul under}b{\\cf2 green}c{\\b bold}d"
      u"\\cf-1\\cf99 e}");
  // d and e have the same formatting, since neither \cf-1 nor \cf99 changed anything, so they join
  // into one run.
  ASSERT_EQ(Describe(im.ed), (V{"T:a", "T:under", "T:b", "T:green", "T:c", "T:bold", "T:de"}));
  EXPECT_EQ(im.Run(1)->Font.Style, TFontStyles::fsUnderline);
  EXPECT_EQ(im.Run(2)->Font.Style, TFontStyles::None);
  EXPECT_EQ(im.Run(3)->TextColor, 0xFF008000u);
  EXPECT_EQ(im.Run(4)->TextColor, 0xFF000000u);
  EXPECT_EQ(im.Run(5)->Font.Style, TFontStyles::fsBold);
  EXPECT_EQ(im.Run(6)->Font.Style, TFontStyles::None);
  EXPECT_EQ(im.Run(6)->TextColor, 0xFF000000u);  // a negative or unknown index changes nothing
}

TEST(RTFReader, PicturesAndTheirSizes) {
  plat::TBitmap src(40, 20);
  src.Clear(0xFF336699u);
  const std::string png = HexOf(src.SaveToBytes(plat::TImageFormat::Png));
  const std::string jpeg = HexOf(src.SaveToBytes(plat::TImageFormat::Jpeg));
  {
    // \picscalex50 and \picscaley50 halve 40 x 20 to 20 x 10, and \picwgoal9999 does not change
    // that. Only the \shppict picture is taken, not the \nonshppict fallback.
    Imported im(Ascii("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picscalex50\\picscaley50\\picwgoal9999 " + png +
                      "}}{\\nonshppict{\\pict\\wmetafile8 0100}}b}"));
    ASSERT_EQ(Describe(im.ed), (V{"T:a", "PIC", "T:b"}));
    auto* p = static_cast<TPictureElement*>(im.ed.ElementAt(1));
    EXPECT_EQ(p->Picture().Width(), 20);
    EXPECT_EQ(p->Picture().Height(), 10);
  }
  {
    // Goals are in twips at 1440 to the inch, so 1440 and 720 become 96 and 48 pixels.
    Imported im(Ascii("{\\rtf1 {\\pict\\jpegblip\\picwgoal1440\\pichgoal720 " + jpeg + "}}"));
    ASSERT_EQ(Describe(im.ed), V{"PIC"});
    auto* p = static_cast<TPictureElement*>(im.ed.ElementAt(0));
    EXPECT_EQ(p->Picture().Width(), 96);
    EXPECT_EQ(p->Picture().Height(), 48);
  }
  {
    Imported im(Ascii("{\\rtf1 a{\\pict\\pngblip 0badc0de}b}"));  // not a picture: dropped
    // Hex that does not decode as a picture is dropped, and the text on both sides joins into one
    // run.
    EXPECT_EQ(Describe(im.ed), V{"T:ab"});
  }
}

TEST(RTFReader, OnePictureInTheFileIsOnePictureInTheDocument) {
  plat::TBitmap src(40, 20);
  src.Clear(0xFF336699u);
  const std::string png = HexOf(src.SaveToBytes(plat::TImageFormat::Png));
  // A fallback metafile the reader can decode, so a second import would show.
  plat::TBytes meta = Wmf(2, 2, 24, 0, 16);
  // 16 pixel bytes complete the 2 x 2, 24-bit bitmap: 6 bytes per row padded to 8.
  meta.resize(meta.size() + 16, 0x80);
  const std::string wmf = HexOf(meta);
  const std::string pair = "{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}";
  // The shape's own picture is scaled by half, so a width of 20 shows it was chosen over the
  // pair's 40.
  const std::string pib = "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picscalex50\\picscaley50 " + png + "}}}";
  struct Case {
    std::string body;
    int32_t width;  // of the one picture
  } cases[] = {
      {pair, 40},
      // A floating picture: the shape's own picture, and its result holds the pair.
      {"{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}" + pib + "}{\\shprslt " + pair + "}}", 20},
      {"{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + png + "}}}}{\\shprslt{\\pict\\wmetafile8 " +
           wmf + "}}}",
       40},
      // The pair written beside the shape's own picture, or in a starred result.
      {"{\\shp{\\*\\shpinst" + pib + "}" + pair + "}", 20},
      {"{\\shp{\\*\\shpinst" + pib + "}{\\*\\shprslt " + pair + "}}", 20},
      // A shape without a picture of its own: its result is read.
      {"{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt " + pair + "}}", 40},
      {"{\\nonshppict{\\pict\\wmetafile8 " + wmf + "}}" + "{\\*\\shppict{\\pict\\pngblip " + png + "}}", 40},
  };
  for (const auto& c : cases) {
    Imported im(Ascii("{\\rtf1 a" + c.body + "b}"));
    // Each case must give exactly one picture between a and b, and its width tells which copy was
    // kept.
    ASSERT_EQ(Describe(im.ed), (V{"T:a", "PIC", "T:b"})) << c.body.substr(0, 60);
    EXPECT_EQ(static_cast<TPictureElement*>(im.ed.ElementAt(1))->Picture().Width(), c.width);
  }
  // The metafile alone is a picture.
  Imported im(Ascii("{\\rtf1 {\\pict\\wmetafile8 " + wmf + "}}"));
  EXPECT_EQ(Describe(im.ed), V{"PIC"});
}

TEST(RTFReader, MetafileBitmapIsBoundedByItsBytes) {
  // A 2 x 2, 24-bit bitmap stored bottom-up.
  plat::TBytes good = Wmf(2, 2, 24, 0, 16);
  // Each stored row holds two pixels as blue, green, red bytes, then 2 padding bytes to reach 8.
  const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0};
  good.insert(good.end(), rows, rows + 16);
  auto bmp = TDvxRTFDocument::DecodeMetafileBitmap(std::string_view(reinterpret_cast<char*>(good.data()), good.size()));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->Pixel(0, 1), 0xFFFF0000u);  // first stored row is the bottom row
  EXPECT_EQ(bmp->Pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(bmp->Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(bmp->Pixel(1, 0), 0xFFFFFF00u);
  // A palette larger than 256, a header that promises more pixels than are
  // there, and every truncation: no picture, no read past the end.
  // Bit counts other than 1, 4, 8, 16, 24 and 32 need no pixel data at all
  // (0 made a 20,000 x 20,000 picture of 226 bytes), and past 16 megapixels
  // nothing is decoded.
  for (const plat::TBytes& bad : {Wmf(2, 2, 24, 100000, 0), Wmf(5000, 5000, 24, 0, 16), Wmf(20000, 20000, 0, 0, 0),
                                  Wmf(4, 4, 2, 0, 64), [&] {
                                    // 5000 pixels at 1 bit take 625 bytes, padded to 628 per row.
                                    // The 8 extra bytes are the two-entry palette. At 20 million
                                    // pixels this is above the 16-megapixel limit even though
                                    // every byte is present.
                                    plat::TBytes huge = Wmf(5000, 4000, 1, 0, 628 * 4000);
                                    huge.resize(huge.size() + 8 + 628 * 4000);  // palette and pixels are there
                                    return huge;
                                  }()}) {
    EXPECT_EQ(TDvxRTFDocument::DecodeMetafileBitmap(std::string_view(reinterpret_cast<const char*>(bad.data()), bad.size())),
              nullptr);
  }
  // Every prefix of the good metafile, from empty to one byte short, must give no bitmap.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(TDvxRTFDocument::DecodeMetafileBitmap(std::string_view(reinterpret_cast<char*>(good.data()), n)), nullptr);
}

TEST(RTFReader, HyperlinkFieldsFootersAndHeaders) {
  Imported im(
      u"{\\rtf1 {\\field{\\*\\fldinst {\\rtlch HYPERLINK \"http://a.b/\" }}{\\fldrslt {\\ul one}}} "
      u"{\\field{\\*\\fldinst HYPERLINK \"http://c.d/\"}{\\fldrslt two}}{\\header head}{\\footerl foot}}");
  // The field results carry their targets, the header's text is dropped, and the \footerl text
  // arrives as an unlinked run.
  ASSERT_EQ(Describe(im.ed), (V{"T:one", "T: ", "T:two", "T:foot"}));
  EXPECT_EQ(im.Run(0)->URL(), u"http://a.b/");
  EXPECT_EQ(im.Run(2)->URL(), u"http://c.d/");
  EXPECT_TRUE(im.Run(3)->URL().empty());
}

TEST(RTFReader, WordProcessorListItems) {
  Imported im(
      u"{\\rtf1{\\fonttbl{\\f1 Symbol;}}{\\pntext\\f1\\'B7\\tab}one\\par\\pard{\\pntext\\f1\\'B7\\tab}two\\par\\pard after}");
  // Paragraphs that begin with a \pntext label form one list. It closes with BE before the first
  // paragraph that has no label.
  EXPECT_EQ(Describe(im.ed), (V{"BS", "B0", "T:one", "LB", "B1", "T:two", "LB", "BE", "T:after"}));
  auto* b = static_cast<TBulletElement*>(im.ed.ElementAt(1));
  // The label character and its font come from the \pntext group.
  EXPECT_EQ(b->Bullet, u"\u00B7");
  EXPECT_EQ(b->BulletFont, u"Symbol");
  EXPECT_EQ(b->Type, TBulletType::btCircle);
}

// A picture in the paragraph after a list's last \pard stands after the
// list, as text there does (our writer writes a picture paragraph so after
// a list); a picture inside an item stays in it.
TEST(RTFReader, APictureAfterAListsLastParagraphStandsAfterTheList) {
  plat::TBitmap src(8, 6);
  src.Clear(0xFF336699u);
  const std::string pict = "{\\pict\\pngblip " + HexOf(src.SaveToBytes(plat::TImageFormat::Png)) + "}";
  const std::string item = "{\\rtf1{\\fonttbl{\\f1 Symbol;}}{\\pntext\\f1\\'B7\\tab}one\\par\\pard";
  {
    // A picture in its own group after the last \pard comes after BE, as text there would.
    Imported im(Ascii(item + "{\\sb0 " + pict + "}\r\n\\par after\\par}"));
    EXPECT_EQ(Describe(im.ed), (V{"BS", "B0", "T:one", "LB", "BE", "PIC", "LB", "T:after", "LB"}));
  }
  {
    Imported im(Ascii(item + pict + "\\par}"));
    EXPECT_EQ(Describe(im.ed), (V{"BS", "B0", "T:one", "LB", "BE", "PIC", "LB"}));
  }
  {
    Imported im(Ascii("{\\rtf1{\\fonttbl{\\f1 Symbol;}}{\\pntext\\f1\\'B7\\tab}one " + pict + "\\par\\pard after}"));
    // A picture before the item's \par stays inside the item, ahead of its line break.
    EXPECT_EQ(Describe(im.ed), (V{"BS", "B0", "T:one ", "PIC", "LB", "BE", "T:after"}));
  }
}

// The marks of nested levels keep their shape, in what is drawn and printed:
// a white bullet and a small square are not the bullet of the first level.
TEST(RTFReader, NestedListMarksKeepTheirShape) {
  Imported im(
      u"{\\rtf1{\\pntext\\u8226?\\tab}one\\par\\pard{\\pntext\\u9702?\\tab}two\\par\\pard"
      u"{\\pntext\\u9642?\\tab}three\\par\\pard after}");
  std::vector<plat::UString> labels;
  for (const auto& e : im.ed.Elements())
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get())) labels.push_back(BulletLabelText(*b));
  // Each label keeps the character it was read with.
  EXPECT_EQ(labels, (std::vector<plat::UString>{u"\u2022", u"\u25E6", u"\u25AA"}));
}

TEST(RTFReader, PastingInsertsEverythingAtTheCaretInOrder) {
  TDvxRichEditorBase ed;
  Prepared(ed);
  TREElement* run = ed.AddText(u"abcd");
  ed.AddLineBreak();
  ed.AddText(u"tail");
  // The caret goes after "ab", so the run is split and everything pasted lands between "ab" and
  // "cd".
  PutCaret(ed, run, 2);
  plat::TBitmap pic(3, 3);
  pic.Clear(0xFF000000u);
  ed.InsertAsRTF(Ascii("{\\rtf1 X\\par Y{\\pict\\pngblip " + HexOf(pic.SaveToBytes(plat::TImageFormat::Png)) +
                       "}Z}"));
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:X", "LB", "T:Y", "PIC", "T:Z", "T:cd", "LB", "T:tail"}));
  EXPECT_TRUE(ed.CanUndo());
  // One undo removes the whole paste and joins the run again.
  ed.Undo();
  EXPECT_EQ(Describe(ed), (V{"T:abcd", "LB", "T:tail"}));
}

TEST(RTFReader, DamagedInputEndsQuietly) {
  TDvxRichEditorBase src;
  test::BuildWriterSample(src);
  const std::string rtf = U8(src.ContentAsRTF());
  // A fixed seed makes the 150 damaged inputs the same on every run. Each is a random prefix with
  // up to 5 bytes overwritten.
  std::mt19937 rng(5);
  for (int round = 0; round < 150; ++round) {
    std::string b = rtf.substr(0, rng() % rtf.size());
    for (int k = 0; k < 5 && !b.empty(); ++k) b[rng() % b.size()] = static_cast<char>(rng());
    TDvxRTFDocument doc;
    // The only expectation is that Parse returns.
    doc.Parse(b);
  }
  TDvxRTFDocument deep;
  // 100000 nested opening braces, followed by text without a group.
  deep.Parse(std::string(100000, '{') + "x");
  deep.Parse("no group at all");
  // The table is checked after both parses, the last of which has no group at all.
  EXPECT_TRUE(deep.ElementTable.empty());
}

TEST(RTFWriter, SelectionOnly) {
  TDvxRichEditorBase ed;
  Prepared(ed);
  TREElement* r = ed.AddText(u"hello world");
  test::Select(ed, r, 3, r, 8);
  // Characters 3 to 8 of "hello world" are "lo wo", written without the text before them.
  const std::string rtf = U8(ed.SelectionAsRTF());
  EXPECT_NE(rtf.find(" lo wo\\par}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("hel"), std::string::npos);

  plat::TMemoryStream m;
  // The earlier selection left "lo wo" as element 1 of its own, so 0 to 5 selects all of it.
  test::Select(ed, ed.ElementAt(1), 0, ed.ElementAt(1), 5);
  ed.SaveSelectionToStream(m);
  m.SetPosition(0);
  TDvxRichEditorBase other;
  other.LoadFromStream(m);
  // Saving a selection to a stream and loading it gives back just that text.
  EXPECT_EQ(Describe(other), V{"T:lo wo"});
}

TEST(RTFReader, HugeScaleFactorsStayBounded) {
  plat::TBitmap src(4, 4);
  src.Clear(0xFF000000u);
  TDvxRTFDocument doc;
  doc.Parse("{\\rtf1 {\\pict\\pngblip\\picscalex999999\\picscaley999999 " +
            HexOf(src.SaveToBytes(plat::TImageFormat::Png)) + "}}");
  ASSERT_EQ(doc.ElementTable.size(), 1u);
  const plat::TBitmap& b = *doc.ElementTable[0].Bitmap;
  // A scale of 999999 would be enormous; the picture must stay within 16 Mi pixels.
  EXPECT_LE(static_cast<int64_t>(b.Width()) * b.Height(), 16ll * 1024 * 1024);
}

TEST(RTFReader, AnImportLeavesTheSelectionTypeAtDefaultEvenWhenNothingCame) {
  // After an import, formatting with the caret inside a word no longer
  // widens to the word, also when the RTF held nothing to import.
  for (const char16_t* rtf : {u"", u"no group", u"{\\rtf1 }"}) {
    TDvxRichEditorBase ed;
    Prepared(ed);
    TREElement* run = ed.AddText(u"hello");
    ed.InsertAsRTF(rtf);
    EXPECT_EQ(ed.SelectionType, TSelectionType::stDefault) << U8(rtf);
    PutCaret(ed, ed.FirstElement(), 2);
    // With the default selection type, bold applies only at the caret, so no run that has text
    // turns bold.
    ed.SetSelectionBold(true);
    // The word is cut at the caret and only the empty piece there is bold.
    for (const auto& e : ed.Elements()) {
      if (!e->Text.empty()) {
        EXPECT_FALSE(HasStyle(e->Font.Style, TFontStyles::fsBold)) << U8(rtf);
      }
    }
    EXPECT_FALSE(HasStyle(run->Font.Style, TFontStyles::fsBold));
    EXPECT_EQ(ed.PlainText(), u"hello");
  }
}

TEST(RTFWriter, TextAlignmentsAndTheBufferPieces) {
  struct Case {
    plat::TTextAlign align;
    const char* word;
  } cases[] = {{plat::TTextAlign::Center, "\\qc"}, {plat::TTextAlign::Leading, "\\ql"}, {plat::TTextAlign::Trailing, "\\qr"}};
  for (const auto& c : cases) {
    TRTFEngine engine;
    // An alignment at the start writes \pard before its word: Leading gives \ql and Trailing gives
    // \qr.
    engine.AddHAlignment(c.align);  // the first token follows a line end
    engine.AddText(u"x");
    UString body, fonts, colours;
    // GetBuffer returns the body, font table and colour table separately.
    engine.GetBuffer(body, fonts, colours);
    EXPECT_EQ(U8(body), std::string("\\pard") + c.word + " x");
  }
  TRTFEngine engine;
  engine.AddFontName(u"Arial");
  engine.AddForeColor(0xFF102030u);
  engine.AddText(u"y");
  UString body, fonts, colours;
  engine.GetBuffer(body, fonts, colours);
  EXPECT_EQ(U8(body), "\\f0\\cf0 y");
  EXPECT_EQ(U8(fonts), "{\\fonttbl{\\f0\\fnil Arial;}}");
  // 0x10, 0x20 and 0x30 are 16, 32 and 48.
  EXPECT_EQ(U8(colours), "{\\colortbl \\red16\\green32\\blue48;}");
  EXPECT_EQ(U8(engine.GetText()), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033" + U8(fonts) + U8(colours) +
                                      "\\viewkind4\\uc1" + U8(body) + "\\par}");
}

// Readers count a list level's items on from its start: an item whose number
// is not the next one starts a list of its own that starts at it, so that
// other readers number every item as its label says. A level's count starts
// again under each item of the level above.
TEST(RTFWriter, AnItemNumberedOutOfCountStartsAListThere) {
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, const char16_t*>> items;  // level, label
    // "a jump" numbers 1, 5, 6: the 5 does not follow 1, so a second list starts at 5 and the 6
    // continues it.
    std::vector<std::string> starts;                         // each list's start words, level by level
  } cases[] = {
      {"counted", {{0, u"1."}, {0, u"2."}, {0, u"3."}}, {"1"}},
      {"a jump", {{0, u"1."}, {0, u"5."}, {0, u"6."}}, {"1", "5"}},
      {"a repeat", {{0, u"2."}, {0, u"2."}, {0, u"3."}}, {"2", "2"}},
      {"from zero", {{0, u"0."}, {0, u"1."}}, {"0"}},
      {"roman", {{0, u"I."}, {0, u"IX."}, {0, u"X."}}, {"1", "9"}},
      {"letters", {{0, u"d."}, {0, u"e."}}, {"4"}},
      {"a level again under its parent", {{0, u"1."}, {1, u"a."}, {1, u"b."}, {0, u"2."}, {1, u"a."}}, {"1 1"}},
      {"a level counted on under its parent", {{0, u"1."}, {1, u"a."}, {0, u"2."}, {1, u"b."}}, {"1 1", "2"}},
      {"bullets are not counted: one list", {{0, u"\u2022"}, {0, u"\u2022"}}, {""}},
  };
  for (const auto& c : cases) {
    TRTFEngine rtf;
    for (const auto& [level, label] : c.items) rtf.AddListItem(label, u"", level, u"Arial", 0xFF000000u);
    const std::string text = U8(rtf.GetText());
    // The starts of the numbered levels of each list, in level order.
    std::vector<std::string> starts;
    // Each list definition runs from its \list\listtemplateid to its \listid.
    for (size_t at = text.find("{\\list\\listtemplateid"); at != std::string::npos;
         at = text.find("{\\list\\listtemplateid", at + 1)) {
      const std::string list = text.substr(at, text.find("\\listid", at) - at);
      std::string words;
      for (size_t l = list.find("{\\listlevel"); l != std::string::npos; l = list.find("{\\listlevel", l + 1)) {
        // A level runs from its {\listlevel to the next " }".
        const std::string level = list.substr(l, list.find(" }", l) - l);
        // Levels with \levelnfc23 are skipped, so bullet levels add no start word.
        if (level.find("\\levelnfc23") != std::string::npos) continue;
        // 13 is the length of "\levelstartat", so s points at the number.
        const size_t s = level.find("\\levelstartat") + 13;
        if (!words.empty()) words += ' ';
        words += level.substr(s, level.find('\\', s) - s);
      }
      starts.push_back(words);
    }
    EXPECT_EQ(starts, c.starts) << c.name << "\n" << text;
  }
}

// The RTF open of the documents tab (TDvxRichEditorRTFIO::Load, from a file)
// reads line ends as RTF does: a backslash that ends a line is a paragraph
// mark (our writer ends list items so), any other line end is no text.
TEST(RTFFileOpen, LineEndsReadAsRTFReadsThem) {
  using richedit::test::TParagraph;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<TParagraph> paragraphs;
  };
  auto items = [](const char* end) {
    // Each of the first two items ends with a backslash followed by the given line end, which the
    // reader must take as a paragraph mark.
    return std::string("{\\rtf1\\ansi\\ls1\\ilvl0{\\listtext 1.\\tab}one\\") + end +
           "\\ilvl1{\\listtext a)\\tab}two\\" + end + "\\ilvl0{\\listtext 2.\\tab}three\\par\\pard after\\par}";
  };
  const std::vector<TParagraph> listed = {
      {0, "1.", "one", {}}, {1, "a)", "two", {}}, {0, "2.", "three", {}}, {-1, "", "after", {}}};
  const Case cases[] = {
      {"items ended by a backslash and CR LF", items("\r\n"), listed},
      {"items ended by a backslash and LF", items("\n"), listed},
      {"items ended by a backslash and CR", items("\r"), listed},
      {"a paragraph ended by a backslash", "{\\rtf1 one\\\r\ntwo\\par}", {{-1, "", "one", {}}, {-1, "", "two", {}}}},
      {"an escaped backslash at a line end", "{\\rtf1 C:\\\\\r\ndir\\par}", {{-1, "", "C:\\dir", {}}}},
      {"text across lines", "{\\rtf1 Hel\r\nlo\\par}", {{-1, "", "Hello", {}}}},
      {"a control word at a line end", "{\\rtf1 \\b\r\nbold\\b0\\par}", {{-1, "", "bold", {}}}},
      {"a line break inside a paragraph", "{\\rtf1 one\\line\r\ntwo\\par}", {{-1, "", "one", {}}, {-1, "", "two", {}}}},
      {"a field across lines", "{\\rtf1 {\\field{\\*\\fldinst {HYPERLINK\r\n\"http://a.b/c\" }}{\\fldrslt {\\ul\r\nlink}}}\\par}",
       {{-1, "", "link", {"http://a.b/c"}}}},
  };
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "line_ends.rtf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bytes are read through the file open first.
    plat::WriteFileAtomically(file, c.bytes.data(), c.bytes.size());
    TDvxRichEditorBase ed;
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&ed);
    io.Load(file);
    EXPECT_EQ(richedit::test::ParagraphsOf(ed), c.paragraphs);
    // The same as the text read from memory (copy and paste).
    Imported memory(plat::FromLatin1(c.bytes));
    // Then FromLatin1 maps each byte to one character for the import from memory, and both paths
    // must agree.
    EXPECT_EQ(richedit::test::ParagraphsOf(ed), richedit::test::ParagraphsOf(memory.ed));
  }
  std::filesystem::remove(file);
}
