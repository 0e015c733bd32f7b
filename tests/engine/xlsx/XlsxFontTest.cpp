/*
 * Tests the font reader and writer and the rich-text items of the shared strings on single
 * fragments. Fragments for the reader carry the spreadsheetml main namespace through Ns, and fonts
 * are read over TDzvFont::Default(). The tests cover every property and its defaults, the full
 * cell form, and the differential form where only flagged parts are written. They also run a
 * writer-to-reader round trip, and read si items into TxSSTRecord, directly and through the hook
 * that InitializeXlsx installs.
 */
#include <gtest/gtest.h>

#include <string>

#include "XlsxTestSupport.h"
#include "engine/core/RichString.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxModule.h"

namespace dzv {
namespace {

using testing::FragmentReader;
using testing::FragmentWriter;
using testing::U8;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Builds the opening tag with the namespace; rest either closes the tag and adds children plus an
// end tag, or is "/>" for an empty element.
std::string Ns(const std::string& tag, const std::string& rest) {
  return "<" + tag + " xmlns=\"" + kMain + "\"" + rest;
}

// Reading starts from the default font, so any property absent from the fragment keeps its default
// value.
TDzvFont ReadFont(const std::string& children, TDzvApplyFont& apply) {
  FragmentReader r(Ns("font", ">" + children + "</font>"));
  TDzvFont font = TDzvFont::Default();
  TXlsxFontReaderWriter::ReadFont(*r.Reader, font, apply);
  EXPECT_TRUE(r.Reader->Eof());
  return font;
}

TDzvFont ReadFont(const std::string& children) {
  TDzvApplyFont apply;
  return ReadFont(children, apply);
}

std::string WriteFont(const TDzvFont& font, const TDzvApplyFont& apply, bool nameElement = true) {
  FragmentWriter w;
  w.Writer.WriteStartElement(u"font");
  TXlsxFontReaderWriter::WriteFont(nullptr, w.Writer, font, false, apply, nameElement);
  w.Writer.WriteEndElement();
  return w.Text();
}

// The unknown element and its child are skipped whole, and the reader still ends at Eof.
TEST(XlsxFont, ReadsEveryProperty) {
  TDzvApplyFont apply = TDzvApplyFont::CreateTracking();
  const TDzvFont f = ReadFont(
      "<b/><i val=\"1\"/><strike/><outline/><shadow val=\"true\"/><condense/><extend/><sz val=\"11\"/>"
      "<color rgb=\"FF112233\"/><name val=\"Calibri\"/><family val=\"2\"/><charset val=\"204\"/>"
      "<scheme val=\"minor\"/><u val=\"doubleAccounting\"/><vertAlign val=\"superscript\"/><unknown><x/></unknown>",
      apply);
  EXPECT_EQ(f.Style, 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80 | 0x100);
  // Sizes are held in twentieths of a point: sz 11 gives 11 × 20 = 220.
  EXPECT_EQ(f.Size20, 220);
  EXPECT_EQ(f.Color.RGB.Argb, 0xFF112233u);
  EXPECT_EQ(U8(f.Name), "Calibri");
  EXPECT_EQ(f.Family, 2);
  EXPECT_EQ(f.CharSet, 204);
  EXPECT_EQ(f.Scheme, TFontScheme::Minor);
  EXPECT_EQ(f.Underline, TDzvUnderline::DoubleAccounting);
  EXPECT_TRUE(apply.Name && apply.Size && apply.Color && apply.Underline && apply.Family && apply.CharSet &&
              apply.Scheme);
  // StyleMask 0x1FF has all nine low bits set, one more than the font's own Style above.
  EXPECT_EQ(apply.StyleMask, 0x1FF);
}

TEST(XlsxFont, ValuesAndDefaults) {
  // A u with no val or an unknown val means single underline, and only "none" clears it.
  EXPECT_EQ(ReadFont("<u/>").Underline, TDzvUnderline::Single);
  EXPECT_EQ(ReadFont("<u val=\"bogus\"/>").Underline, TDzvUnderline::Single);
  EXPECT_EQ(ReadFont("<u val=\"none\"/>").Underline, TDzvUnderline::None);
  EXPECT_EQ(ReadFont("<b val=\"0\"/>").Style, 0);
  // 10.5 × 20 = 210; a missing val gives 200, and a size too large for int32 is clamped to
  // 2147483647.
  EXPECT_EQ(ReadFont("<sz val=\"10.5\"/>").Size20, 210);
  EXPECT_EQ(ReadFont("<sz/>").Size20, 200);
  EXPECT_EQ(ReadFont("<sz val=\"1e300\"/>").Size20, 2147483647);
  // Of two vertAlign elements the later wins, so baseline clears the subscript bit.
  EXPECT_EQ(ReadFont("<vertAlign val=\"subscript\"/><vertAlign val=\"baseline\"/>").Style, 0);
  EXPECT_EQ(ReadFont("<vertAlign val=\"subscript\"/>").Style, FsSubscript);
  EXPECT_TRUE(ReadFont("<color/>").Color.IsAutomatic());
  // An empty color element is automatic, of kind 8.
  EXPECT_EQ(ReadFont("<color/>").Color.AutomaticKind, 8);
  EXPECT_EQ(ParseFontScheme(u"major"), TFontScheme::Major);
  EXPECT_EQ(ParseFontScheme(u"Major"), TFontScheme::None);
  TDzvApplyFont off;
  // A default-constructed apply is not tracking, so reading leaves it empty.
  ReadFont("<b/><sz val=\"9\"/>", off);
  EXPECT_TRUE(off.IsEmpty());
  FragmentReader empty(Ns("font", "/>"));
  TDzvFont font = TDzvFont::Default();
  TXlsxFontReaderWriter::ReadFont(*empty.Reader, font, off);
  EXPECT_TRUE(font.Equal(TDzvFont::Default()));
}

TEST(XlsxFont, WritesAllPartsOfACellFont) {
  // 230 twentieths is written as sz 11.5.
  TDzvFont f = TDzvFont::Create(u"Calibri", 230, TExcelColor::FromTheme(1, 0), TFontScheme::Minor, 204, 2,
                                TDzvUnderline::Double, 0x01 | 0x10 | 0x100);
  // CreateNone writes every part of a cell font in the writer's fixed order: style elements, u,
  // vertAlign, sz, color, name, family, charset, scheme.
  EXPECT_EQ(WriteFont(f, TDzvApplyFont::CreateNone()),
            "<font><b /><extend /><u val=\"double\" /><vertAlign val=\"subscript\" /><sz val=\"11.5\" />"
            "<color theme=\"1\" /><name val=\"Calibri\" /><family val=\"2\" /><charset val=\"204\" />"
            "<scheme val=\"minor\" /></font>");
  f = TDzvFont::Default();
  // With nameElement false, the name is written as rFont, and the default font's automatic colour
  // as auto="1".
  EXPECT_EQ(WriteFont(f, TDzvApplyFont::CreateNone(), false),
            "<font><sz val=\"10\" /><color auto=\"1\" /><rFont val=\"Arial\" /></font>");
}

TEST(XlsxFont, DifferentialFontsWriteOnlyFlaggedParts) {
  TDzvFont f = TDzvFont::Default();
  TDzvApplyFont apply = TDzvApplyFont::CreateTracking();
  // A tracking apply with nothing flagged writes nothing at all.
  EXPECT_EQ(WriteFont(f, apply), "");
  apply.StyleMask = FsBold | FsSuperscript | FsSubscript;
  apply.Underline = true;
  apply.Scheme = true;
  apply.Family = true;
  // Flagged parts are written even at their default values, as explicit "off" forms such as b
  // val="0", u none and vertAlign baseline.
  EXPECT_EQ(WriteFont(f, apply),
            "<font><b val=\"0\" /><u val=\"none\" /><vertAlign val=\"baseline\" /><family val=\"0\" />"
            "<scheme val=\"none\" /></font>");
  f.Style = FsItalic;  // set but not flagged
  apply = TDzvApplyFont::CreateTracking();
  apply.Color = true;
  EXPECT_EQ(WriteFont(f, apply), "<font><color auto=\"1\" /></font>");
}

TEST(XlsxFont, RoundTripThroughWriterAndReader) {
  const TDzvFont f = TDzvFont::Create(u"Times New Roman", 310, TExcelColor::FromArgb(0xFF00FF00u),
                                      TFontScheme::Major, 0, 1, TDzvUnderline::SingleAccounting,
                                      0x02 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80);
  std::string xml = WriteFont(f, TDzvApplyFont::CreateNone());
  // Position 5 is just after "<font", so the namespace lands in the root tag that the reader
  // requires.
  xml.insert(5, std::string(" xmlns=\"") + kMain + "\"");
  FragmentReader r(xml);
  TDzvFont back = TDzvFont::Default();
  TDzvApplyFont apply;
  TXlsxFontReaderWriter::ReadFont(*r.Reader, back, apply);
  EXPECT_TRUE(back.Equal(f)) << xml;
}

// Wraps the runs in a namespaced si element and reads it as one shared-string item.
std::unique_ptr<TxSSTRecord> ReadItem(const std::string& xml) {
  FragmentReader r(Ns("si", ">" + xml + "</si>"));
  auto record = TxSSTRecord::ReadItem(*r.Reader);
  EXPECT_TRUE(r.Reader->Eof());
  return record;
}

TEST(XlsxRichText, RunsWithAndWithoutProperties) {
  auto item = ReadItem(
      "<r><t>plain </t></r><r><rPr><b/><sz val=\"12\"/><rFont val=\"Arial\"/></rPr><t>bold</t></r>"
      "<r><t xml:space=\"preserve\"> more</t></r><r><rPr><i/></rPr><t></t></r>");
  // Runs are concatenated; the leading space of " more" is kept.
  EXPECT_EQ(U8(item->Text), "plain bold more");
  ASSERT_EQ(item->Runs.size(), 1u);
  // Only the bold run is recorded, starting at 6, the length of "plain ". Runs without rPr add no
  // run, and neither does the italic run with empty text.
  EXPECT_EQ(item->Runs[0].FirstChar, 6);
  EXPECT_EQ(item->Runs[0].Font.Style, FsBold);
  // sz 12 gives 240.
  EXPECT_EQ(item->Runs[0].Font.Size20, 240);
  // A run without rPr has no format of its own.
  auto unformatted = ReadItem("<r><t>a</t></r><r><t>b</t></r>");
  EXPECT_EQ(U8(unformatted->Text), "ab");
  EXPECT_TRUE(unformatted->Runs.empty());
  // An rPr without a font name takes the default font's.
  auto defaulted = ReadItem("<r><rPr><b/></rPr><t>x</t></r>");
  ASSERT_EQ(defaulted->Runs.size(), 1u);
  EXPECT_EQ(U8(defaulted->Runs[0].Font.Name), "Arial");
  EXPECT_EQ(defaulted->Runs[0].Font.Size20, 200);
}

// Text inside rPh is not appended to the item's text, and phoneticPr is skipped.
TEST(XlsxRichText, PhoneticChildrenLeaveOnlyTheText) {
  auto item = ReadItem(
      "<t>\xE6\x9D\xB1\xE4\xBA\xAC</t><rPh sb=\"0\" eb=\"2\"><t>\xE3\x83\x88\xE3\x82\xA6</t></rPh>"
      "<phoneticPr fontId=\"1\"/>");
  EXPECT_EQ(item->Text, u"\u6771\u4EAC");
  EXPECT_TRUE(item->Runs.empty());
  FragmentReader empty(Ns("si", "/>"));
  EXPECT_TRUE(TxSSTRecord::ReadItem(*empty.Reader)->Text.empty());
}

TEST(XlsxRichText, TheReaderReachesItemsThroughTheModuleHook) {
  FragmentReader r(Ns("is", "><r><t>a</t></r><r><rPr><u/></rPr><t>b</t></r></is>"));
  // With the module finalized, ReadRichString fails with core error code 0. The same reader then
  // reads normally once InitializeXlsx runs, so the failed call did not advance it.
  FinalizeXlsx();
  EXPECT_EQ(testing::CoreErrorOf([&] { r.Reader->ReadRichString(nullptr); }), 0);
  InitializeXlsx();
  const TRichString s = r.Reader->ReadRichString(nullptr);
  EXPECT_EQ(U8(s.GetValue()), "ab");
  ASSERT_EQ(s.GetRunCount(), 1);
  // The underlined run starts at 1, the "b".
  EXPECT_EQ(s.GetRun(0).FirstChar, 1);
  EXPECT_EQ(s.GetRun(0).Font.Underline, TDzvUnderline::Single);
  const auto clone = TxSSTRecord::ReadItem(*FragmentReader(Ns("si", "><t>z</t></si>")).Reader)->ShallowClone();
  EXPECT_EQ(U8(static_cast<const TxSSTRecord&>(*clone).Text), "z");
}

}  // namespace
}  // namespace dzv
