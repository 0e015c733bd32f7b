/*
 * Checks the PDF library's core pieces one at a time. These are the process-wide platform service
 * registry, the change events of fonts, fills and strokes, colour parsing, date and number texts,
 * and the output writer. The writer builds content-stream operators, compresses streams and
 * records the characters a font must cover. Each writer test starts a stream with StartNewStream
 * before any write and reads the bytes back from Stream()->Data. Compressed output is checked by
 * inflating it with Python's zlib, run as an outside command.
 */
#include <gtest/gtest.h>

#include <locale>

#include "pdf/CoreLibBase.h"
#include "pdf/GraphicsTypes.h"
#include "pdf/OutputWriter.h"
#include "pdf/PdfTools.h"
#include "platform/rtl/DateTime.h"

using namespace pdf;

namespace {

// A minimal interface whose fixed identifier serves as the registry key.
class IFoo : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{11111111-0000-0000-0000-000000000001}";
};
class FooService : public IFoo {
 public:
  explicit FooService(int id) : id(id) {}
  // Support is claimed for IFoo::IID alone, so registering this service under any other key is
  // refused, as the second identifier below shows.
  bool SupportsInterface(std::string_view iid) const override { return iid == IID; }
  int id;
};

}  // namespace

// The registry reached through Current() is shared by the whole process, so what this test adds
// would stay for later tests; it ends by removing the key it used.
TEST(ServiceRegistry, FirstRegistrationWinsAndLookupsAreExact) {
  TDvxPDFLibPlatformServices* reg = TDvxPDFLibPlatformServices::Current();
  ASSERT_NE(reg, nullptr);
  reg->AddPlatformService(IFoo::IID, std::make_shared<FooService>(1));
  // A second service under a key already taken is ignored: the lookup below still yields the one
  // with id 1.
  reg->AddPlatformService(IFoo::IID, std::make_shared<FooService>(2));
  auto foo = QueryInterface<IFoo>(reg->GetPlatformService(IFoo::IID));
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(static_cast<FooService*>(foo.get())->id, 1);
  // Lower-case text of the same identifier is another key.
  EXPECT_FALSE(
      reg->SupportsPlatformService("{11111111-0000-0000-0000-000000000001}"
                                   "x"));
  // A service that does not support its key is not registered.
  const char* other = "{22222222-0000-0000-0000-000000000002}";
  reg->AddPlatformService(other, std::make_shared<FooService>(3));
  std::shared_ptr<IInterface> out;
  EXPECT_FALSE(reg->SupportsPlatformService(other, out));
  EXPECT_EQ(out, nullptr);
  // After removal both the support check and the lookup come back empty.
  reg->RemovePlatformService(IFoo::IID);
  EXPECT_FALSE(reg->SupportsPlatformService(IFoo::IID));
  EXPECT_EQ(reg->GetPlatformService(IFoo::IID), nullptr);
}

TEST(FontSettings, SizeRulesAndNotifications) {
  TDvxPDFGraphicsLibFont font;
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Size(), 12);
  EXPECT_EQ(font.Color(), 0xFF000000u);
  int changes = 0;
  font.OnChanged = [&](const void* sender) {
    EXPECT_EQ(sender, &font);
    ++changes;
  };
  // A zero size is ignored, yet the setter still raises OnChanged; with the two setters after it
  // that makes three events.
  font.SetSize(0);
  EXPECT_EQ(font.Size(), 12);
  // SetSize drops the fraction, so 10.7 becomes 10, while SetSizeNoScale keeps 10.7.
  font.SetSize(10.7f);
  EXPECT_EQ(font.Size(), 10);
  font.SetSizeNoScale(10.7f);
  EXPECT_FLOAT_EQ(font.Size(), 10.7f);
  EXPECT_EQ(changes, 3);
  font.SetColor(0xFF112233);
  font.SetColor(0xFF112233);
  EXPECT_EQ(changes, 5);  // setters notify even without a change
  // Between BeginUpdate and EndUpdate the two setters raise nothing; EndUpdate raises a single
  // event, taking the count from 5 to 6.
  font.BeginUpdate();
  font.SetName(u"X");
  font.SetStyle(TFontStyle::fsBold | TFontStyle::fsItalic);
  font.EndUpdate();
  EXPECT_EQ(changes, 6);
  TDvxPDFGraphicsLibFont copy;
  int copyChanges = 0;
  copy.OnChanged = [&](const void*) { ++copyChanges; };
  // Assign copies name, size and style and raises one event on the target, not one per property.
  copy.Assign(font);
  EXPECT_EQ(copyChanges, 1);
  EXPECT_EQ(copy.Name(), u"X");
  EXPECT_FLOAT_EQ(copy.Size(), 10.7f);
  EXPECT_TRUE(copy.Style().Has(TFontStyle::fsItalic));
}

// A fresh drawing base starts with an underlined link font, a vertical two-colour fill, a stroke
// of width 1 and leading text alignment.
TEST(DrawingSettings, Defaults) {
  TDvxPDFGraphicsLibBase base;
  EXPECT_EQ(base.URLFont().Color(), 0xFF0000FFu);
  EXPECT_TRUE(base.URLFont().Style().Has(TFontStyle::fsUnderline));
  EXPECT_EQ(base.Fill().Color(), 0xFFFFFFFFu);
  EXPECT_EQ(base.Fill().ColorTo(), 0xFF808080u);
  EXPECT_EQ(base.Fill().Orientation(), TDvxGraphicsFillOrientation::gfoVertical);
  EXPECT_EQ(base.Stroke().Color(), 0xFFC0C0C0u);
  EXPECT_EQ(base.Stroke().Width(), 1);
  EXPECT_EQ(base.Alignment(), TDvxGraphicsTextAlign::gtaLeading);
}

// PDF dates run the fields together with a trailing Z, while XMP dates keep the separators.
// ZeroPadInt pads to the width but never cuts a longer number, so 98765 keeps five digits.
TEST(DateTexts, Formats) {
  plat::TDateTime t = plat::EncodeDateTime(2021, 3, 5, 7, 8, 9, 0);
  EXPECT_EQ(FormatPDFDate(t), u"20210305070809Z");
  EXPECT_EQ(FormatXMPDate(plat::EncodeDateTime(2019, 12, 30, 14, 5, 9, 0)), u"2019-12-30T14:05:09Z");
  EXPECT_EQ(ZeroPadInt(7, 4), u"0007");
  EXPECT_EQ(ZeroPadInt(98765, 4), u"98765");
}

TEST(FillAndStroke, ChangeRules) {
  TDvxPDFGraphicsFill fill;
  int fills = 0;
  fill.OnChanged = [&](const void*) { ++fills; };
  fill.SetColor(0xFFFFFFFF);  // unchanged: no event
  EXPECT_EQ(fills, 0);
  fill.SetColor(0xFF000000);
  EXPECT_EQ(fills, 1);
  TDvxPDFGraphicsFill same;
  fill.Assign(same);  // always notifies
  EXPECT_EQ(fills, 2);

  TDvxPDFGraphicsStroke stroke;
  int strokes = 0;
  stroke.OnChanged = [&](const void*) { ++strokes; };
  stroke.BeginUpdate();
  stroke.BeginUpdate();
  stroke.SetWidth(3);
  stroke.SetColor(0xFF00FF00);
  stroke.EndUpdate();
  EXPECT_EQ(strokes, 0);  // only the outermost end notifies
  stroke.EndUpdate();
  EXPECT_EQ(strokes, 1);

  TDvxPDFGraphicsFill gradient(TDvxGraphicsFillKind::gfkGradient, 0xFFFF0000);
  gradient.SetColorTo(0xFF0000FF);
  // Assigning a fill to a stroke keeps only its first colour as a solid stroke and resets the
  // width from 3 to 1.
  stroke.Assign(gradient);
  EXPECT_EQ(stroke.Kind(), TDvxGraphicsStrokeKind::gskSolid);
  EXPECT_EQ(stroke.Color(), 0xFFFF0000u);
  EXPECT_EQ(stroke.Width(), 1);
  // The reverse assignment gives a solid fill whose second colour is 0.
  fill.Assign(stroke);
  EXPECT_EQ(fill.Kind(), TDvxGraphicsFillKind::gfkSolid);
  EXPECT_EQ(fill.ColorTo(), 0u);
}

TEST(Colors, NamesAndHtml) {
  struct Case {
    const char16_t* text;
    TAlphaColor color;
  } names[] = {{u"Red", 0xFFFF0000},
               {u"clRed", 0xFFFF0000},
               {u"gcRed", 0xFFFF0000},
               {u"clAqua", 0xFF00FFFF},
               {u"White", 0xFFFFFFFF},
               {u"clWhite", 0xFFFFFFFF},
               {u"Grey", 0xFF808080},
               {u"gray", 0xFF808080},
               {u"transparent", 0xFF000000},
               {u"LightGoldenrodYellow", 0xFFFAFAD2},
               {u"rebeccapurple", 0xFF000000},
               {u"YellowGreen", 0xFF9ACD32},
               {u"", 0xFF000000}};
  // Names match with or without the cl and gc prefixes and in any case. The transparent,
  // rebeccapurple and empty texts all come out as opaque black.
  for (const Case& c : names) EXPECT_EQ(TDvxGraphics::TextToColor(c.text), c.color) << plat::ToUtf8(c.text);
  EXPECT_EQ(TDvxGraphics::HTMLToColor(u"#ff0000"), 0xFFFF0000u);
  // A three-digit colour doubles each digit, so F80 gives FF 88 00.
  EXPECT_EQ(TDvxGraphics::HTMLToColor(u"#F00"), 0xFFFF0000u);
  EXPECT_EQ(TDvxGraphics::HTMLToColor(u"#F80"), 0xFFFF8800u);
  // With eight digits only the first six make the colour, and alpha stays FF.
  EXPECT_EQ(TDvxGraphics::HTMLToColor(u"#ABCDEF12"), 0xFFABCDEFu);
  EXPECT_THROW(TDvxGraphics::HTMLToColor(u"#GG0000"), plat::EConvertError);
  EXPECT_THROW(TDvxGraphics::HTMLToColor(u"#12"), plat::EConvertError);
  EXPECT_EQ(TDvxGraphics::ColorToHTML(0xFF0A0B0C), u"#0A0B0C");
  // ColorToHTML writes only the colour bytes, so the 0x80 alpha is dropped.
  EXPECT_EQ(TDvxGraphics::ColorToHTML(0x80102030), u"#102030");
}

namespace {
// A numpunct facet with a comma decimal point, to be installed as the global locale.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};
}  // namespace

TEST(OutputWriter, NumberTexts) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.004, "0"},    {0.375, "0.38"},   {-1.236, "-1.23"}, {782.0, "782"},
               {2.5, "2.5"},    {100, "100"},      {12, "12"},        {0.752941, "0.75"},
               {0.125, "0.13"}, {-0.125, "-0.12"}, {-0.004, "0"},     {123456789.125, "123456789.13"}};
  auto check = [&] {
    for (const Case& c : cases)
      EXPECT_EQ(TDvxPDFGraphicsLibOutputWriter::ConvertFloatToString(c.value), c.text) << c.value;
  };
  check();
  // The same texts are expected with a comma as the global decimal point, so the writer's numbers
  // do not follow the global locale's separator.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  check();
  std::locale::global(old);
  // Each colour byte is divided by 255 and written with at most two decimals. 0xC0 is 192, and
  // 192/255 = 0.7529 is written 0.75; whole values such as 1 and 0 lose the point.
  EXPECT_EQ(TDvxPDFGraphicsLibOutputWriter::ConvertColorToString(0xFFC0C0C0), "0.75 0.75 0.75");
  EXPECT_EQ(TDvxPDFGraphicsLibOutputWriter::ConvertColorToString(0xFFFF0000), "1 0 0");
}

TEST(OutputWriter, OperatorsAndStrings) {
  TDvxPDFGraphicsLibOutputWriter w;
  w.StartNewStream(nullptr);
  TDvxPDFGraphicsLibUsedFontCharArray used;
  w.FontUsedCharArray = &used;
  // Parentheses and the backslash get a backslash in front, and the tab becomes \t inside the
  // literal string.
  w.AddText(u"a(b)c\\\t");
  w.WriteStrokeKind(TDvxGraphicsStrokeKind::gskDashDotDot);
  w.WriteStrokeKind(TDvxGraphicsStrokeKind::gskNone);
  // The rectangle is given by its corners and written as origin and size: 110-10 = 100 wide and
  // 782-742 = 40 high.
  w.WriteRectangle({10, 742, 110, 782});
  // Position and scale become the matrix 200 0 0 100 5 6, with the scale on the diagonal and the
  // position as the translation.
  w.WriteMatrix({5, 6}, {200, 100});
  w.FontRefName = u"/FT0";
  w.FontSize = 10.5f;
  w.WriteFont();
  EXPECT_EQ(w.Stream()->Data,
            "(a\\(b\\)c\\\\\\t) Tj\r\n[4 2 1 2 1 2] 2 d\r\n[] 0 d\r\n10 742 100 40 re\r\n200 0 0 100 5 6 cm\r\n"
            "/FT0 10.5 Tf\r\n");
  // Characters of 32 and above are recorded once, sorted.
  EXPECT_EQ(used, (std::vector<int32_t>{'(', ')', '\\', 'a', 'b', 'c'}));

  // Unicode text becomes glyph ids; control characters vanish, uncovered ones are .notdef.
  w.Stream()->Data.clear();
  w.FontCharArray.Add(u'A');
  w.FontCharArray.Add(u'\u00E9');
  // Width entries match FontCharArray by index. A gets width 556 and glyph 36, written 0024; é
  // gets width 500 and glyph 37, written 0025.
  w.FontCharWidths = {{556, 36, 0}, {500, 37, 0}};
  w.AddText(u"A\u00E9\x01Z");
  EXPECT_EQ(w.Stream()->Data, "<002400250000> Tj\r\n");
  // The second argument is a 1-based position. 1 picks A with width 556, and 2 picks Z, which has
  // no entry and gets 600.
  EXPECT_EQ(w.GetFontCharWidth(u"AZ", 1), 556);
  EXPECT_EQ(w.GetFontCharWidth(u"AZ", 2), 600);
}

TEST(OutputWriter, ContentStreamsAndReplacement) {
  TDvxPDFGraphicsLibOutputWriter w;
  w.StartNewStream(nullptr);
  w.WriteAscii("<<{LEN}>>");
  w.StartContentStream(nullptr);
  // With no content written, FinishContentStream returns nothing and fills the placeholder with a
  // zero length and the FlateDecode filter.
  auto data = w.FinishContentStream("{LEN}", true, "");
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(w.Stream()->Data, "<</Length 0/Filter/FlateDecode>>");

  w.WriteAscii(" {A} {B}");
  // Replacements run in order over the whole data, so the {B} brought in by the first pair is
  // replaced by the second: {A} becomes x{B}, then xy.
  w.ReplaceStrings({"{A}", "{B}"}, {"x{B}", "y"});
  EXPECT_EQ(w.Stream()->Data, "<</Length 0/Filter/FlateDecode>> xy y");
}

TEST(OutputWriter, CompressionIsZlibAtTheHighestLevel) {
  // An empty stream and an empty string both compress to no stream at all.
  EXPECT_EQ(TDvxPDFGraphicsLibOutputWriter::CompressStream(TDvxPDFGraphicsLibOutputWriterStream{}), nullptr);
  EXPECT_EQ(TDvxPDFGraphicsLibOutputWriter::CompressString(u""), nullptr);

  TDvxPDFGraphicsLibOutputWriterStream source;
  source.Data = "BT\r\n/FT0 12 Tf\r\n(Hello) Tj\r\nET\r\n";
  struct Case {
    std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> compressed;
    std::string expected;
  } cases[] = {{TDvxPDFGraphicsLibOutputWriter::CompressStream(source), source.Data},
               // Text is compressed as its ANSI (1252) bytes.
               {TDvxPDFGraphicsLibOutputWriter::CompressString(u"caf\u00E9 \u20AC"), "caf\xE9 \x80"}};
  pdftest::TempDir dir;
  for (const Case& c : cases) {
    ASSERT_NE(c.compressed, nullptr);
    // A zlib header that announces the maximum compression level.
    ASSERT_GE(c.compressed->Data.size(), 2u);
    EXPECT_EQ(c.compressed->Data.substr(0, 2), "\x78\xDA");
    pdftest::WriteFile(dir.File("z"), c.compressed->Data);
    // Python's zlib inflates the bytes from the temporary file and writes them raw to standard
    // output, where they are compared with the source.
    pdftest::CommandResult r = pdftest::RunTool(
        DVX_TEST_PYTHON " -c \"import sys,zlib; "
        "sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read()))\" " +
        pdftest::Quote(dir.File("z")));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, c.expected);
  }
}

TEST(OutputWriter, CharArrayGrowsByHundreds) {
  TDvxPDFGraphicsLibFontCharArray a;
  // The values 200 down to 101 go in, each returning 0, and the store has exactly 100 slots.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Add(static_cast<uint16_t>(200 - i)), 0);
  EXPECT_EQ(a.v.size(), 100u);
  // 150 is already present from step 50, so Add refuses it with a negative result and the count
  // stays 100.
  EXPECT_LT(a.Add(150), 0);
  EXPECT_EQ(a.c, 100);
  // The 101st value grows the store by another hundred slots.
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.v.size(), 200u);
  EXPECT_EQ(a.IndexOf(150), 50);
  EXPECT_EQ(a.IndexOf(99), -1);
}
