/*
 * Tests TXmlWriter by writing small documents into a memory stream and checking the bytes against
 * literal expectations, xmllint, a Python read-back and TXmlReader. Written runs a body of writer
 * calls on a writer without byte-order mark and returns what it wrote as a string. The cases pin
 * down how text and attribute values are escaped, when xml:space is added, where namespaces are
 * declared, the error for ending a document with an element open, and the order of large text.
 */
#include "engine/containers/XmlWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "ContainerTestTools.h"
#include "engine/containers/XmlReader.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::UString;

// Runs body on a writer without byte-order mark and returns the bytes as text.
std::string Written(const std::function<void(TXmlWriter&)>& body) {
  // The inner block ends the writer's life before the stream's bytes are copied out.
  plat::TMemoryStream stream;
  {
    TXmlWriter w(stream, kCodePageUtf8, false);
    body(w);
  }
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// One input with the bytes expected for it as element text and as an attribute value, which differ
// for tab and line feed.
struct EscapeCase {
  const char* name;
  UString input;
  const char* asText;
  const char* asAttribute;
};

// Text keeps tab and LF literal, while attributes write them as references so a reader's
// normalisation does not turn them into blanks. CR, controls and U+FFFE/U+FFFF become _xHHHH_ in
// both. A literal "_x0041_" has its underscore written as _x005F_, while incomplete or non-hex
// forms pass through. The apostrophe is never escaped, and the empty attribute element closes as "
// />".
TEST(XmlWriter, EscapesTextAndAttributeValues) {
  const EscapeCase cases[] = {
      {"markup", u"\"<>&'", "&quot;&lt;&gt;&amp;'", "&quot;&lt;&gt;&amp;'"},
      {"line feed", u"a\nb", "a\nb", "a&#xA;b"},
      {"tab", u"a\tb", "a\tb", "a&#x9;b"},
      {"carriage return", u"a\rb", "a_x000D_b", "a_x000D_b"},
      {"control", u"\x01", "_x0001_", "_x0001_"},
      {"not a character", u"x\uFFFEy\uFFFF", "x_xFFFE_y_xFFFF_", "x_xFFFE_y_xFFFF_"},
      {"escape form", u"_x0041_", "_x005F_x0041_", "_x005F_x0041_"},
      {"not hexadecimal", u"_x00G1_", "_x00G1_", "_x00G1_"},
      {"cut short", u"_x004", "_x004", "_x004"},
      {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"plain", u"abc def", "abc def", "abc def"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written([&](TXmlWriter& w) {
                w.WriteStartElement(u"a");
                w.WriteString(c.input, false);
                w.WriteEndElement();
              }),
              std::string("<a>") + c.asText + "</a>");
    EXPECT_EQ(Written([&](TXmlWriter& w) {
                w.WriteStartElement(u"a");
                w.WriteAttributeString(u"v", c.input);
                w.WriteEndElement();
              }),
              std::string("<a v=\"") + c.asAttribute + "\" />");
  }
}

// With the flag set, xml:space="preserve" is added for a leading or trailing blank or tab, or for
// two blanks in a row, but not for a single inner blank. Without the flag it is never added.
TEST(XmlWriter, AddsXmlSpaceOnlyWhereBlanksWouldBeLost) {
  const std::pair<UString, bool> cases[] = {
      {u" lead", true}, {u"trail ", true}, {u"\ttab", true}, {u"two  blanks", true},
      {u"one blank", false}, {u"none", false},
  };
  for (const auto& [text, preserved] : cases) {
    SCOPED_TRACE(plat::ToUtf8(text));
    const std::string out = Written([&](TXmlWriter& w) {
      w.WriteStartElement(u"t");
      w.WriteString(text, true);
      w.WriteEndElement();
    });
    EXPECT_EQ(out.find("xml:space=\"preserve\"") != std::string::npos, preserved) << out;
    const std::string unflagged = Written([&](TXmlWriter& w) {
      w.WriteStartElement(u"t");
      w.WriteString(text, false);
      w.WriteEndElement();
    });
    EXPECT_EQ(unflagged.find("xml:space"), std::string::npos);
  }
}

// An empty string writes nothing, so the element still closes in its short form.
TEST(XmlWriter, EmptyTextLeavesAnEmptyElement) {
  EXPECT_EQ(Written([](TXmlWriter& w) {
              w.WriteStartElement(u"a");
              w.WriteString(u"", false);
              w.WriteEndElement();
            }),
            "<a />");
}

// The r prefix is declared once on Types and reused by Default below it. The s prefix is declared
// again on the sibling, and the writer chose s for urn:s there even though no prefix was passed.
TEST(XmlWriter, DeclaresNamespacesOnlyWhereNeeded) {
  const std::string out = Written([](TXmlWriter& w) {
    w.WriteStartDocument(true);
    w.WriteStartElement(u"Types", u"urn:t");
    w.WriteAttributeString(u"r", u"id", u"x", u"urn:r");
    w.WriteStartElement(u"Default", u"urn:t");
    w.WriteAttributeString(u"r", u"id", u"y", u"urn:r");
    w.WriteEndElement();
    w.WriteStartElement(u"s", u"child", u"urn:s");
    w.WriteEndElement();
    // A sibling: the s prefix of the element before is out of scope again.
    w.WriteStartElement(u"other", u"urn:s");
    w.WriteEndElement();
    w.WriteEndElement();
    w.WriteEndDocument();
  });
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"
            "<Types xmlns=\"urn:t\" xmlns:r=\"urn:r\" r:id=\"x\">"
            "<Default r:id=\"y\" />"
            "<s:child xmlns:s=\"urn:s\" />"
            "<s:other xmlns:s=\"urn:s\" />"
            "</Types>");
}

// The open element makes WriteEndDocument throw instead of closing the element itself.
TEST(XmlWriter, EndDocumentWithAnOpenElementFails) {
  plat::TMemoryStream stream;
  TXmlWriter w(stream);
  w.WriteStartElement(u"a");
  try {
    w.WriteEndDocument();
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"Internal error in xml writer.");
  }
}

// The default arguments write the UTF-8 mark, whose first byte is 0xEF. The 10000 é take 20000
// bytes before the pair, so the rest must decode to the full text in order.
TEST(XmlWriter, WritesUtf8ByteOrderMarkAndLargeTextInOrder) {
  plat::TMemoryStream stream;
  UString big(10000, u'\u00E9');
  big += u"\U0001F600";  // a pair across the buffer's edge must not be split
  {
    TXmlWriter w(stream);
    w.WriteStartElement(u"a");
    w.WriteString(big, false);
    w.WriteEndElement();
  }
  const plat::TBytes& b = stream.Bytes();
  ASSERT_GE(b.size(), 3u);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(plat::FromUtf8(std::string(b.begin() + 3, b.end())), u"<a>" + big + u"</a>");
}

// The text a reader should give back for what we wrote: ElementTree leaves
// the _xHHHH_ form alone, so the script decodes it as the xlsx readers do.
constexpr const char* kReadBackScript = R"PY(
import re, sys
import xml.etree.ElementTree as ET
def dec(s):
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), s)
root = ET.parse(sys.argv[1]).getroot()
out = []
for e in root:
    out.append(dec(e.text or ''))
    out.append(dec(e.get('v')))
sys.stdout.buffer.write('\n--\n'.join(out).encode('utf-8', 'surrogatepass'))
)PY";

// Each input goes both into attribute v and, with the flag, into the element text, so one file
// checks both escapes. For example, "_x0041_ stays literal" is written as "_x005F_x0041_…". The
// script's decoder turns _x005F_ into "_" and finds no further match, giving back "_x0041_".
TEST(XmlWriter, TrickyTextSurvivesIndependentReadersAndOurOwn) {
  const std::vector<UString> inputs = {
      u"cr\rtab\tlf\nend", u"\uFFFE", u"_x0041_ stays literal", u"quote\" apos' lt< gt> amp&",
      u"pair \U0001F600 end", u"  lead and trail  ", u"\x01\x1F",
  };
  testing::TempDir dir;
  plat::TMemoryStream stream;
  {
    TXmlWriter w(stream);
    w.WriteStartDocument(true);
    w.WriteStartElement(u"root");
    for (const UString& s : inputs) {
      w.WriteStartElement(u"e");
      w.WriteAttributeString(u"v", s);
      w.WriteString(s, true);
      w.WriteEndElement();
    }
    w.WriteEndElement();
    w.WriteEndDocument();
  }
  const auto file = dir / "out.xml";
  testing::WriteFile(file, stream.Bytes());
  const auto lint = testing::RunCommand("xmllint --noout " + testing::Quote(file));
  EXPECT_EQ(lint.ExitCode, 0) << lint.Output;

  const auto py = testing::RunPython(dir, kReadBackScript, testing::Quote(file));
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  UString expected;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i) expected += u"\n--\n";
    // The script prints the text then the attribute for each element, all joined by "\n--\n", so
    // each input appears twice in that order.
    expected += inputs[i] + u"\n--\n" + inputs[i];
  }
  EXPECT_EQ(plat::FromUtf8(py.Output), expected);

  // The same bytes are read again from the start. The first NextTag reaches root and the second
  // reaches the first e.
  stream.SetPosition(0);
  TXmlReader r(stream);
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  for (const UString& s : inputs) {
    // Reading an element's text moves on to the tag after it.
    ASSERT_EQ(r.LocalName(), u"e");
    EXPECT_EQ(r.GetAttribute(u"v"), s);
    EXPECT_EQ(r.ReadElementText(), s);
  }
}

}  // namespace
}  // namespace dzv
