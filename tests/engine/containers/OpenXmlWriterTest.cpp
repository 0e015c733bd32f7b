/*
 * Exercises TOpenXmlWriter by writing small fragments and comparing the exact text. It then builds
 * whole packages and checks them with unzip and xmllint. Most tests use Fragment, which attaches
 * the writer to a memory stream with no package, so only markup text comes out. The tests pin down
 * elements that stay pending and vanish when empty, namespace prefixes, number and attribute
 * formats, range text, kept extension records, part naming and the layout Close leaves in the
 * archive. Failure paths go through CoreErrorOf, XlsMessageOf and MessageOf, which run a lambda
 * and return what it reports.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/Zip.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberText.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace open_xml_writer_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::XlsMessageOf;
using testing::RunCommand;
using testing::TempDir;

// Turns writer output into UTF-8 std::string so gtest can compare and print it readably.
std::string U8(plat::UStringView s) { return plat::ToUtf8(plat::UString(s)); }

// A writer over a memory stream with no package; Text() ends the writing.
struct Fragment {
  // The third constructor argument is true, as in PartNames, where true gives rId relationship ids
  // and false gives flId. strict changes formats such as percentages (see StrictPercentages).
  explicit Fragment(bool strict = false) : Writer(nullptr, strict, true) { Writer.SetXmlStream(Stream, false); }
  // Flush runs before the bytes are copied, so the stream holds everything written so far; the
  // bytes are copied unchanged.
  std::string Text() {
    Writer.Flush();
    return std::string(Stream.Bytes().begin(), Stream.Bytes().end());
  }
  // Stream is declared before Writer, so it is built first, which lets the constructor body hand
  // it to Writer. It is also destroyed after Writer, so the writer never outlives the stream it
  // writes to.
  plat::TMemoryStream Stream;
  TOpenXmlWriter Writer;
};

// a and b get only start and end calls, so both vanish. c appears because d inside it got an
// attribute. e, started after d was written, still vanishes, so pending state belongs to each
// element rather than to its parent.
TEST(OpenXmlWriter, PendingElementsVanishUnlessSomethingIsWrittenInside) {
  Fragment f;
  f.Writer.WriteStartElement2(u"root", false);
  f.Writer.WriteStartElement(u"a");
  f.Writer.WriteStartElement(u"b");
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  f.Writer.WriteStartElement(u"c");
  f.Writer.WriteStartElement(u"d");
  f.Writer.WriteAttribute(u"x", u"1");
  f.Writer.WriteEndElement();
  f.Writer.WriteStartElement(u"e");  // a pending sibling after written content
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<root><c><d x=\"1\" /></c></root>");
}

// Empty values are skipped by WriteAttribute and WriteAttributeNS, so a stays pending and
// disappears. WriteAttributeOrEmpty with false writes y="" even though it is empty, and that
// brings b into the output.
TEST(OpenXmlWriter, EmptyAttributeValuesDoNotOpenPendingElements) {
  Fragment f;
  f.Writer.WriteStartElement2(u"root", false);
  f.Writer.WriteStartElement(u"a");
  f.Writer.WriteAttribute(u"x", u"");
  f.Writer.WriteAttributeNS(u"r", u"id", u"", u"urn:r");
  f.Writer.WriteEndElement();
  f.Writer.WriteStartElement(u"b");
  f.Writer.WriteAttributeOrEmpty(u"y", u"", false);
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<root><b y=\"\" /></root>");
}

// root's xmlns:x puts urn:x in scope, so id gets the x prefix with no new declaration. The
// relationship attribute declares xmlns:r on a itself and turns 2 into rId2. A namespace with no
// prefix in scope raises, and the output shows nothing of that attribute.
TEST(OpenXmlWriter, AttributesInANamespaceTakeThePrefixInScope) {
  Fragment f;
  f.Writer.WriteStartElementPrefixed(u"root", u"", u"urn:main", false);
  f.Writer.WriteAttributePrefixed(u"xmlns", u"x", u"urn:x", u"");
  f.Writer.WriteStartElement(u"a");
  f.Writer.WriteAttributeInNamespace(u"id", u"urn:x", u"rId1");
  f.Writer.WriteRelIdAttribute(u"embed", 2);
  EXPECT_EQ(CoreErrorOf([&] { f.Writer.WriteAttributeInNamespace(u"x", u"urn:unbound", u"1"); }), 0);
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<root xmlns=\"urn:main\" xmlns:x=\"urn:x\"><a x:id=\"rId1\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                      "r:embed=\"rId2\" /></root>");
}

// The three cases give the rule: the pair (false, false) writes nothing, (false, true) writes a
// bare element, and (true, false) writes val="0".
TEST(OpenXmlWriter, BoolValElements) {
  Fragment f;
  f.Writer.WriteStartElement2(u"font", false);
  f.Writer.WriteBoolValElement(u"b", false, true);
  f.Writer.WriteBoolValElement(u"i", true, false);
  f.Writer.WriteBoolValElement(u"strike", false, false);
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<font><b /><i val=\"0\" /></font>");
}

// Whole values print as plain integers. Fractions print in round-trip form, so 0.1 + 0.2 keeps all
// 17 digits. Large and tiny values take an E form with a sign and at least two exponent digits:
// 1e20 gives 1E+20 and 0.0001 gives 1E-04.
TEST(OpenXmlWriter, NumberForms) {
  struct Case {
    double Value;
    const char* Element;
  };
  const Case cases[] = {
      {3.0, "3"},
      {-2147483647.0, "-2147483647"},
      {2147483647.0, "2147483647"},  // no integer form: the range is open
      {-2147483648.0, "-2147483648"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1E+20"},
      {0.0001, "1E-04"},
  };
  for (const Case& c : cases) {
    Fragment f;
    f.Writer.WriteElementNumber(u"v", c.Value);
    EXPECT_EQ(f.Text(), std::string("<v>") + c.Element + "</v>") << c.Value;
  }
  // Attributes use shorter forms than the element text. d shows 0.1 + 0.2 as 0.3. argb with true
  // adds FF in front of a 24-bit value (0x00FF00 gives FF00FF00), but 0x1000000 needs more than 24
  // bits and prints as 01000000. rgb gives six digits, and HexDigits pads to at least 2 uppercase
  // digits, so 0xabc gives ABC. The percentage 0.125 becomes 12500. Angles are degrees times
  // 60000: -90 wraps to 270 (16200000), 765 wraps to 45 (2700000), 120 clamps to 90 (5400000).
  Fragment f;
  f.Writer.WriteStartElement(u"x");
  f.Writer.WriteAttributeDouble(u"d", 0.1 + 0.2);
  f.Writer.WriteAttributeDouble(u"z", 0);
  f.Writer.WriteAttributeHex(u"argb", true, 0x00FF00);
  f.Writer.WriteAttributeHex(u"argb7", true, 0x1000000);
  f.Writer.WriteAttributeHex(u"rgb", false, 0xFF);
  f.Writer.WriteAttributeHexDigits(u"h", 2, 0xabc);
  f.Writer.WritePercentAttribute(u"p", 0.125);
  f.Writer.WriteAngleAttributeWrapped(u"w", 0, -90);
  f.Writer.WriteAngleAttributeWrapped(u"w2", 0, 720 + 45);
  // 90 degrees is 5400000, equal to the default given, so nothing is written; AttributeBoolDef
  // below is skipped for the same reason.
  f.Writer.WriteAngleAttributeDef(u"skipped", 5400000, 90);
  f.Writer.WriteAngleAttributeClamped90(u"c", 0, 120);
  f.Writer.WriteAngleAttribute(u"half", 0.5 / 60000);  // halves go to even
  f.Writer.WriteAttributeBoolDef(u"same", true, true);
  f.Writer.WriteAttributeBoolText(u"t", false);
  f.Writer.WriteAttributeUInt32(u"u", 4294967295u);
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(),
            "<x d=\"0.3\" z=\"0\" argb=\"FF00FF00\" argb7=\"01000000\" rgb=\"0000FF\" h=\"ABC\" p=\"12500\" "
            "w=\"16200000\" w2=\"2700000\" c=\"5400000\" half=\"0\" t=\"false\" u=\"4294967295\" />");
}

// Checks NumberText against DoubleToStrRoundTrip for 200000 values from a fixed seed, so any
// failure reproduces. The exponent spans 1e-4 to 1e15. The edge list adds values at the ends of
// that span, such as 0.001 and 1e14, along with halfway digits like 0.0015 and 100.5, each with
// both signs.
TEST(OpenXmlWriter, NumberTextIsTheRoundTripText) {
  std::mt19937_64 random(36);
  std::uniform_real_distribution<double> exponent(-4, 15);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    // Short decimals, arbitrary doubles, and values at the ends of the fast range.
    double value = std::round(std::pow(10.0, exponent(random)) * 100) / 100;
    // Gives six random fraction digits: the factor 1 + k/1e6 lies in [1, 2).
    if (i % 3 == 1) value = std::pow(10.0, exponent(random)) * (1 + double(bits(random) % 1000000) / 1e6);
    // Puts a random 52-bit fraction under the IEEE 754 exponent of 1.0, which gives a
    // full-precision double in [1, 2). That double is then scaled by a whole power of ten.
    if (i % 3 == 2) value = std::bit_cast<double>((bits(random) & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull) *
                            std::pow(10.0, std::floor(exponent(random)));
    // 2 and 3 are coprime, so over each six iterations every shape is tested with both signs.
    if (i % 2) value = -value;
    ASSERT_EQ(U8(TOpenXmlWriter::NumberText(value)), U8(DoubleToStrRoundTrip(0, value))) << value;
  }
  for (double edge : {0.001, 0.0010000000000000002, 99999999999999.98, 1e14, 12345678901234.5, 0.1 + 0.2,
                      0.0015, 0.012, 1e13, 12345678901234.0, 100.5, 1.0 / 3, 5e-3})
    for (double value : {edge, -edge})
      EXPECT_EQ(U8(TOpenXmlWriter::NumberText(value)), U8(DoubleToStrRoundTrip(0, value))) << value;
}

// The text the sheet writer makes itself is the text of the v element.
TEST(OpenXmlWriter, AppendedNumberTextIsTheElementText) {
  // NumberChars is what the sheet writer appends on its own; here it must match WriteElementNumber
  // byte for byte. The fixed list adds -0.0, both ends of the int range, 2^32, the largest double
  // and the smallest subnormal.
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> exponent(-6, 17);
  std::uniform_int_distribution<uint64_t> bits;
  std::vector<double> values = {0, -0.0, 1, -1, 2147483646, 2147483647, -2147483648.0, -2147483647, 4294967296.0,
                                0.001, 1e14, 1e-300, 1.7976931348623157e308, 5e-324, 123456.25, 0.1 + 0.2};
  for (int i = 0; i < 100000; ++i) {
    double value = std::round(std::pow(10.0, exponent(random)) * 1000) / 1000;
    if (i % 3 == 1) value = std::pow(10.0, exponent(random)) * (1 + double(bits(random) % 1000000) / 1e6);
    // The mask clears the sign and keeps the exponent field below all ones, so the value is
    // finite, never inf or NaN. The value may be subnormal.
    if (i % 3 == 2) value = std::bit_cast<double>(bits(random) & 0x7FEFFFFFFFFFFFFFull);
    values.push_back(i % 2 ? -value : value);
  }
  for (double value : values) {
    Fragment f;
    f.Writer.WriteElementNumber(u"v", value);
    char text[32];
    // NumberChars fills the caller's buffer and returns a length; only those n chars are used,
    // since no terminator is read.
    const size_t n = TOpenXmlWriter::NumberChars(value, text);
    ASSERT_EQ("<v>" + std::string(text, n) + "</v>", f.Text()) << value;
  }
}

// In strict mode percentages become decimal text with a % sign: 0.125 gives 12.5% and 0.5 gives
// 50%, rather than 12500 as in NumberForms.
TEST(OpenXmlWriter, StrictPercentages) {
  Fragment f(true);
  f.Writer.WriteStartElement(u"x");
  f.Writer.WritePercentAttribute(u"p", 0.125);
  f.Writer.WritePercentAttribute(u"q", 0.5);
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<x p=\"12.5%\" q=\"50%\" />");
}

// Null ranges, a null list and an empty address write nothing. A null entry inside a list is
// skipped, and the other entries are joined by single spaces. A one-cell range prints as one cell,
// such as E5. TCellAddress::Create(3, 2) prints B3.
TEST(OpenXmlWriter, CellsAndRanges) {
  Fragment f;
  f.Writer.WriteStartElement(u"x");
  f.Writer.WriteRangeAttribute(u"one", TXlsCellRange::Create(0, 0, 0, 0), false);
  f.Writer.WriteRangeAttribute(u"two", TXlsCellRange::Create(1, 2, 3, 27), true);
  f.Writer.WriteRangeAttribute(u"null", TXlsCellRange::Null(), false);
  const std::vector<TXlsCellRange> list = {TXlsCellRange::Create(0, 0, 1, 1), TXlsCellRange::Null(),
                                           TXlsCellRange::Create(4, 4, 4, 4)};
  f.Writer.WriteRangeListAttribute(u"sqref", &list, false);
  f.Writer.WriteRangeListAttribute(u"none", nullptr, false);
  f.Writer.WriteCellAddressAttribute(u"ref", TCellAddress::Create(3, 2));
  f.Writer.WriteCellAddressAttribute(u"empty", TCellAddress());
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<x one=\"A1\" two=\"B1:AA3\" sqref=\"A1:B2 E5\" ref=\"B3\" />");
}

// The leading blank makes the writer add xml:space="preserve". The Ex form with false keeps "a  b"
// without it. An empty string self-closes. < and & become entities, and the control char U+0001
// becomes _x0001_.
TEST(OpenXmlWriter, ElementStringsKeepTheirBlanks) {
  Fragment f;
  f.Writer.WriteStartElement(u"si");
  f.Writer.WriteElementString(u"t", u" lead");
  f.Writer.WriteElementStringEx(u"t", u"a  b", false);
  f.Writer.WriteElementString(u"t", u"");
  f.Writer.WriteElementString(u"t", u"x<y & \x01");
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(), "<si><t xml:space=\"preserve\"> lead</t><t>a  b</t><t /><t>x&lt;y &amp; _x0001_</t></si>");
}

// With no rich string writer installed, plain text goes out as a bare t element, but a string with
// runs raises.
TEST(OpenXmlWriter, CellStringsGoThroughTheInstalledWriter) {
  {
    Fragment f;
    f.Writer.WriteStartElement(u"is");
    f.Writer.WriteExcelString(nullptr, u"plain");
    f.Writer.WriteEndElement();
    EXPECT_EQ(f.Text(), "<is><t>plain</t></is>");
    // Runs are never dropped for want of the writer.
    const TRichString rich = TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, TDzvFont::Default())});
    EXPECT_EQ(CoreErrorOf([&] { f.Writer.WriteRichString(nullptr, rich); }), 0);
  }
  // This installs a global hook, so it is reset to nullptr before the check. Later tests then run
  // without it.
  SetXlsxRichStringWriter([](IColorWorkbook*, TOpenXmlWriter& w, const TRichString& text) {
    w.WriteStartElement(u"r");
    w.WriteElementString(u"t", text.GetValue());
    w.WriteEndElement();
  });
  Fragment f;
  f.Writer.WriteStartElement(u"is");
  // Once a writer is installed, even plain text goes through it and gets its r wrapper.
  f.Writer.WriteExcelString(nullptr, u"x");
  f.Writer.WriteEndElement();
  SetXlsxRichStringWriter(nullptr);
  EXPECT_EQ(f.Text(), "<is><r><t>x</t></r></is>");
}

// With MainPrefix set, unprefixed WriteStartElement calls take x14:, so slicerList opens and
// closes as x14:slicerList. MainPrefix is cleared before ext and worksheet end, so they keep their
// own names. Raw text is copied otherwise unchanged, including "/>" with no space.
TEST(OpenXmlWriter, MainPrefixAndRawXml) {
  Fragment f;
  f.Writer.WriteStartElementPrefixed(u"worksheet", u"", u"urn:main", false);
  f.Writer.WriteStartElementPrefixed(u"ext", u"", u"", false);
  f.Writer.WriteAttributePrefixed(u"xmlns", u"x14", u"urn:x14", u"");
  f.Writer.MainPrefix = u"x14";
  f.Writer.WriteStartElement(u"slicerList");
  // The declaration duplicates the one in scope and goes; an unknown
  // namespace stays declared.
  f.Writer.WriteRaw(u"<x14:slicer xmlns:x14=\"urn:x14\" id=\"1\"/>");
  f.Writer.WriteRaw(u"<x14:other xmlns:x14=\"urn:else\"/>");
  f.Writer.WriteEndElement();
  f.Writer.MainPrefix.clear();
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(),
            "<worksheet xmlns=\"urn:main\"><ext xmlns:x14=\"urn:x14\"><x14:slicerList><x14:slicer id=\"1\"/>"
            "<x14:other xmlns:x14=\"urn:else\"/></x14:slicerList></ext></worksheet>");
}

// AlternateContent declares mc once on itself. A v2010 choice declares its x14 namespace and sets
// Requires="x14". true turns the block into Fallback, which has no attributes. Empty Choice and
// Fallback elements still appear instead of vanishing.
TEST(OpenXmlWriter, AlternateContentBlocks) {
  Fragment f;
  f.Writer.WriteStartElement2(u"r", false);
  f.Writer.WriteStartAlternateContent();
  f.Writer.WriteStartChoiceOrFallback(TSpreadsheetFormat::v2010, false);
  f.Writer.WriteEndElement();
  f.Writer.WriteStartChoiceOrFallback(TSpreadsheetFormat::v2007, true);
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  f.Writer.WriteEndElement();
  EXPECT_EQ(f.Text(),
            "<r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
            "<mc:Choice xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" Requires=\"x14\" />"
            "<mc:Fallback /></mc:AlternateContent></r>");
  Fragment g;
  // v2013 has no choice form and raises. It runs on a separate fragment, so f's output is not
  // affected.
  EXPECT_EQ(XlsMessageOf([&] { g.Writer.WriteStartChoiceOrFallback(TSpreadsheetFormat::v2013, false); }), 0);
}

// A kept record with a fixed key and the parent tag extLst n="1". The output of
// KeptElementsFilteredByKey shows each record wrapped in its own parent element.
class KeyedRecord : public TFutureStorageRecord {
 public:
  KeyedRecord(plat::UStringView xml, plat::UString key) : TFutureStorageRecord(xml), key_(std::move(key)) {}
  plat::UString GetKey() const override { return key_; }
  TParentTag GetParentTag() const override {
    TParentTag tag;
    tag.LocalName = u"extLst";
    tag.Attributes.push_back({u"", u"n", u"1", u""});
    return tag;
  }

 private:
  plat::UString key_;
};

// With key {BBB}, only B, the first record whose key matches ignoring case ({bbb}), is written;
// B2's exact match is not. With an empty key and an exclusion list, every record is written except
// those whose key matches an excluded one ignoring case: {AAA} drops {aaa}.
TEST(OpenXmlWriter, KeptElementsFilteredByKey) {
  TFutureStorage storage;
  storage.Add(std::make_unique<KeyedRecord>(u"<ext uri=\"A\"/>", u"{aaa}"));
  storage.Add(std::make_unique<KeyedRecord>(u"<ext uri=\"B\"/>", u"{bbb}"));
  storage.Add(std::make_unique<KeyedRecord>(u"<ext uri=\"B2\"/>", u"{BBB}"));
  {
    Fragment f;
    f.Writer.WriteStartElement(u"x");
    f.Writer.WriteFutureStorageFiltered(&storage, u"{BBB}", nullptr);
    f.Writer.WriteEndElement();
    EXPECT_EQ(f.Text(), "<x><extLst n=\"1\"><ext uri=\"B\"/></extLst></x>");
  }
  {
    Fragment f;
    const std::vector<plat::UString> excluded = {u"{AAA}"};
    f.Writer.WriteStartElement(u"x");
    f.Writer.WriteFutureStorageFiltered(&storage, u"", &excluded);
    f.Writer.WriteEndElement();
    EXPECT_EQ(f.Text(), "<x><extLst n=\"1\"><ext uri=\"B\"/></extLst><extLst n=\"1\"><ext uri=\"B2\"/></extLst></x>");
  }
  {
    Fragment f;
    f.Writer.WriteStartElement(u"x");
    f.Writer.WriteFutureStorage(nullptr);
    f.Writer.WriteEndElement();
    // Null storage writes nothing, so x stays pending and the whole text is empty.
    EXPECT_EQ(f.Text(), "");
  }
}

// NextPartName keeps a separate counter for each prefix, which gives sheet1, sheet2 and drawing1.
// NextSheetPart picks a folder, root element and content type from its kind argument: 1 gives a
// chartsheet, 3 with true gives an international macro sheet, and 4 raises.
TEST(OpenXmlWriter, PartNames) {
  plat::TMemoryStream stream;
  TOpenXmlWriter w(&stream, false, true);
  EXPECT_EQ(U8(w.NextPartName(u"/xl/worksheets/sheet")), "/xl/worksheets/sheet1.xml");
  EXPECT_EQ(U8(w.NextPartName(u"/xl/worksheets/sheet")), "/xl/worksheets/sheet2.xml");
  EXPECT_EQ(U8(w.NextPartName(u"/xl/drawings/drawing")), "/xl/drawings/drawing1.xml");
  TSheetRelationship sheet;
  w.NextSheetPart(1, false, sheet);
  EXPECT_EQ(U8(sheet.PartName), "/xl/chartsheets/sheet1.xml");
  EXPECT_EQ(U8(sheet.RootElement), "chartsheet");
  w.NextSheetPart(3, true, sheet);
  EXPECT_EQ(U8(sheet.PartName), "/xl/macrosheets/intlsheet1.xml");
  EXPECT_EQ(U8(sheet.ContentType), "application/vnd.ms-excel.intlmacrosheet+xml");
  EXPECT_EQ(CoreErrorOf([&] { w.NextSheetPart(4, false, sheet); }), 0);

  // Parts written here become taken names, which MakeUniquePartName checks against.
  w.WritePart(u"/xl/media/image1.png", u"image/png", plat::TBytes{1});
  w.WritePart(u"/xl/media/image2.png", u"image/png", plat::TBytes{2});
  w.WritePart(u"/xl/media/picture.png", u"image/png", plat::TBytes{3});
  w.WritePart(u"/xl/media/x1234567.png", u"image/png", plat::TBytes{4});
  // image1 and image2 both exist, so the counter moves on to image3. An unused name such as image9
  // comes back unchanged, and a name with no digits gets 1 added.
  EXPECT_EQ(U8(w.MakeUniquePartName(u"/xl/media/image1.png")), "/xl/media/image3.png");
  EXPECT_EQ(U8(w.MakeUniquePartName(u"/xl/media/image9.png")), "/xl/media/image9.png");
  EXPECT_EQ(U8(w.MakeUniquePartName(u"/xl/media/picture.png")), "/xl/media/picture1.png");
  // At most six digits are a counter.
  EXPECT_EQ(U8(w.MakeUniquePartName(u"/xl/media/x1234567.png")), "/xl/media/x1234568.png");
  // Creating a part under a name already written raises.
  EXPECT_EQ(CoreErrorOf([&] { w.CreatePart(u"/xl/media/image1.png", u"image/png"); }), 0);
  EXPECT_EQ(U8(w.GetRelId(3)), "rId3");
  TOpenXmlWriter fl(nullptr, false, false);
  EXPECT_EQ(U8(fl.GetRelId(1)), "flId1");
}

// Builds a two-part package, queues a pending part, and copies a kept part tree with a child. The
// archive is then unpacked and checked with unzip, xmllint and the text of the relationship files.
TEST(OpenXmlWriter, PackageWithQueuedAndStoredParts) {
  plat::TMemoryStream stream;
  {
    TOpenXmlWriter w(&stream, false, true);
    w.CreatePart(u"/xl/workbook.xml", u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    // The empty source stands for the package itself; its relationships are linted below as
    // _rels/.rels.
    w.AddPartRelationship(u"", w.Namespaces()[TOfficeNamespace::RelOfficeDocument], 1);
    w.AddPendingPart(u"/xl/queued.bin", u"application/octet-stream", plat::TBytes{'q'});
    w.WriteStartMainDocument(u"workbook", true);
    w.WriteStartElement(u"sheets");
    w.WriteEndElement();
    w.WriteEndDocument();

    TSheetRelationship sheet;
    // Kind 0 yields /xl/worksheets/sheet1.xml, the name the listing expects.
    w.NextSheetPart(0, false, sheet);
    w.CreatePart(sheet.PartName, sheet.ContentType);
    w.AddPartRelationship(u"/xl/workbook.xml", sheet.RelationshipType, 1);
    w.WriteStartMainDocument(sheet.RootElement, true);
    w.WriteEndDocument();

    TPartsAndRelationships kept;
    kept.Data = std::make_shared<const plat::TBytes>(plat::TBytes{'o', 'l', 'e'});
    kept.ContentType = u"application/vnd.openxmlformats-officedocument.oleObject";
    kept.Relationship = {u"rId7", u"../embeddings/oleObject1.bin", u"urn:ole", 0};
    auto child = std::make_unique<TPartsAndRelationships>();
    child->Data = std::make_shared<const plat::TBytes>(plat::TBytes{'c'});
    child->ContentType = u"image/png";
    child->Relationship = {u"rId1", u"../media/image1.png", u"urn:image", 0};
    kept.AddChild(std::move(child));
    w.WritePart(u"/xl/embeddings/oleObject1.bin", u"application/octet-stream", plat::TBytes{'x'});
    // oleObject1.bin is already taken by WritePart, so the stored part is written as
    // oleObject2.bin. Its relationship gets the id rId2 instead of the kept rId7, with the target
    // renamed to match. The child keeps rId1 and image1.png.
    w.WriteStoredPart(u"rId2", u"/xl/worksheets/sheet1.xml", kept);
    // Close runs inside the scope, so the writer is gone before the stream's bytes are read. The
    // listing then shows the queued part and the relationship parts.
    w.Close();
  }
  TempDir dir;
  testing::WriteFile(dir / "p.xlsx", stream.Bytes());
  // -o -q extracts over any old files without chatter; -Z1 then lists one entry name per line for
  // the find checks.
  const auto listing = RunCommand("cd " + testing::Quote(dir.Path()) + " && unzip -o -q p.xlsx && unzip -Z1 p.xlsx");
  ASSERT_EQ(listing.ExitCode, 0) << listing.Output;
  for (const char* name : {"xl/workbook.xml", "xl/queued.bin", "xl/worksheets/sheet1.xml",
                           "xl/embeddings/oleObject2.bin", "xl/media/image1.png"})
    EXPECT_NE(listing.Output.find(name), std::string::npos) << name;
  for (const char* part : {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/_rels/sheet1.xml.rels", "_rels/.rels", "[Content_Types].xml"}) {
    const auto lint = RunCommand("xmllint --noout " + testing::Quote(dir / part));
    EXPECT_EQ(lint.ExitCode, 0) << part << lint.Output;
  }
  const auto rels = RunCommand("cat " + testing::Quote(dir / "xl/worksheets/_rels/sheet1.xml.rels") + " " +
                               testing::Quote(dir / "xl/embeddings/_rels/oleObject2.bin.rels") + " " +
                               testing::Quote(dir / "xl/_rels/workbook.xml.rels"));
  EXPECT_NE(rels.Output.find("Id=\"rId2\" Type=\"urn:ole\" Target=\"../embeddings/oleObject2.bin\""),
            std::string::npos)
      << rels.Output;
  EXPECT_NE(rels.Output.find("Id=\"rId1\" Type=\"urn:image\" Target=\"../media/image1.png\""), std::string::npos);
  EXPECT_NE(rels.Output.find("Target=\"worksheets/sheet1.xml\""), std::string::npos);
  const auto sheet = RunCommand("cat " + testing::Quote(dir / "xl/worksheets/sheet1.xml"));
  // The sheet starts with a standalone declaration, followed by the main default namespace and the
  // r prefix declared on the root.
  EXPECT_NE(sheet.Output.find("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r="),
            std::string::npos)
      << sheet.Output;
}

TEST(OpenXmlWriter, EndDocumentWithAnOpenElementIsAnError) {
  Fragment f;
  f.Writer.WriteStartDocument(u"root", u"", u"urn:x");
  f.Writer.WriteStartElement2(u"open", false);
  // Ending the document while an element is still open raises the writer's internal error message.
  EXPECT_EQ(MessageOf([&] { f.Writer.WriteEndDocument(); }), u"Internal error in xml writer.");
}

}  // namespace open_xml_writer_test
}  // namespace
}  // namespace dzv
