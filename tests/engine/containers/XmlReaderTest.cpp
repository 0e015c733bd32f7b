/*
 * Tests TXmlReader by feeding it bytes through memory or file streams and checking what it
 * reports, either against fixed expectations or against Python's ElementTree run on the same
 * files. Helpers at the top build UTF-8 and UTF-16 inputs and read the first element's text. The
 * tests cover encoding detection, entity and _xHHHH_ decoding, attribute normalisation, refused
 * markup, the depth limit, namespace scopes, raw inner and outer copies, and a fast path for a
 * child's text. Several inputs are sized so that characters, tags or line breaks fall across the
 * end of the first 33536-byte decoding block. Tests that use Python write files into a TempDir,
 * run a script there and read back the files it leaves beside them.
 */
#include "engine/containers/XmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ContainerTestTools.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using testing::MessageOf;
using plat::UString;

// Each call makes a new stream over its own copy of the bytes, so every reader in a test starts at
// the beginning of its input.
plat::TMemoryStream StreamOf(const std::string& bytes) { return plat::TMemoryStream(testing::ToBytes(bytes)); }

// Writes each UTF-16 code unit low byte first. A character outside the BMP is already two units in
// UString, so it comes out as a surrogate pair. For example, u"a" gives the bytes 61 00, or FF FE
// 61 00 with the mark.
std::string Utf16LE(const UString& s, bool bom) {
  std::string out = bom ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Same as Utf16LE but high byte first, and always with the byte-order mark, because big-endian
// input is only tested with one.
std::string Utf16BE(const UString& s) {
  std::string out("\xFE\xFF");
  for (char16_t c : s) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

// EXPECT_TRUE records a failure but does not stop, so ReadElementText still runs when no tag was
// found.
UString FirstText(const std::string& bytes) {
  auto stream = StreamOf(bytes);
  TXmlReader r(stream);
  EXPECT_TRUE(r.NextTag());
  return r.ReadElementText();
}

TEST(XmlReader, DetectsEncodingFromTheFirstBytes) {
  // The declaration names a single-byte code page, yet the expected text includes U+4E2D, which
  // that code page cannot hold. The reader must therefore take the encoding from the leading bytes
  // and mark, not from the declaration.
  const UString doc = u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00E9\u4E2D</a>";
  const std::pair<const char*, std::string> cases[] = {
      {"utf-8", plat::ToUtf8(doc)},
      {"utf-8 with mark", "\xEF\xBB\xBF" + plat::ToUtf8(doc)},
      {"utf-16le with mark", Utf16LE(doc, true)},
      {"utf-16le without mark", Utf16LE(doc, false)},
      {"utf-16be with mark", Utf16BE(doc)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FirstText(bytes), u"\u00E9\u4E2D");
  }
}

// An empty stream is no error: NextTag just returns false. A two-byte fragment already throws
// while the reader is being constructed, since the lambda does nothing but construct it.
TEST(XmlReader, EmptyAndTinyInput) {
  auto empty = StreamOf("");
  TXmlReader r(empty);
  EXPECT_FALSE(r.NextTag());
  auto tiny = StreamOf("<a");
  EXPECT_EQ(MessageOf([&] { TXmlReader t(tiny); }), u"Invalid XML file.");
}

// Standard entities, decimal and hex references and the _x0043_ form all become characters. A form
// with a non-hex digit, with too few digits or without its closing underscore stays literal.
// _x005F_ decodes to an underscore, so "_x005F_x0041_" yields the literal "_x0041_". CDATA is kept
// verbatim, comments and processing instructions are dropped, and CRLF and lone CR become LF.
TEST(XmlReader, DecodesTextAsXlsxWritersEncodeIt) {
  const std::pair<const char*, UString> cases[] = {
      {"<a>a&lt;b&#x41;&#66;_x0043_</a>", u"a<bABC"},
      {"<a>_x00G1_ _x12_ _x0041 x</a>", u"_x00G1_ _x12_ _x0041 x"},
      {"<a>_x005F_x0041_</a>", u"_x0041_"},
      {"<a>&#x1F600;&amp;&quot;&apos;&gt;</a>", u"\U0001F600&\"'>"},
      {"<a>one<![CDATA[ <b>&amp; ]]]>two</a>", u"one <b>&amp; ]two"},
      {"<a>one<!-- note -->two<?pi x?>three</a>", u"onetwothree"},
      {"<a>l1\r\nl2\rl3</a>", u"l1\nl2\nl3"},
      {"<a/>", u""},
  };
  for (const auto& [xml, text] : cases) {
    SCOPED_TRACE(xml);
    EXPECT_EQ(FirstText(xml), text);
  }
}

// Each attribute value as Python's ElementTree reads it: one line of
// hexadecimal UTF-8 per value, in document order.
constexpr const char* kAttributeValuesScript = R"PY(
import sys
import xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    with open(path + '.values', 'w') as out:
        for e in root.iter():
            for k, v in e.attrib.items():
                out.write(v.encode('utf-8').hex() + '\n')
)PY";

// Collects the attribute values of every tag NextTag stops at, in document order, so one vector
// can be compared with the script's lines for a whole document.
std::vector<UString> AttributeValues(const std::string& xml) {
  auto s = StreamOf(xml);
  TXmlReader r(s);
  std::vector<UString> values;
  while (r.NextTag())
    for (const TXmlAtt& a : r.GetAttributes()) values.push_back(a.Value);
  return values;
}

// The prefix "<a b=\"" is 6 bytes and the x run is 33536 - 7 bytes. This puts the CR at byte
// 33535, the last byte of the first block, and the LF at byte 33536, the first byte of the next
// one.
TEST(XmlReader, AttributeValuesAreNormalisedAsPythonReadsThem) {
  // A carriage return and line feed that straddle the first decoding buffer
  // (33536 bytes) read as one blank too.
  const std::string straddle = "<a b=\"" + std::string(33536 - 1 - 6, 'x') + "\r\ny\"/>";
  const std::vector<std::string> docs = {
      "<a b=\"x\ty\nz\"/>",
      "<a b='1\r\n2\r3\n\n4' c=\" lead  trail \"/>",
      "<a b=\"&#9;&#10;&#13;&#xD;&#xA;\" c='\t&#9;\t'/>",
      "<r><a b=\"one\r\ntwo\">t</a><a b=\"\r\r\n\n\"/></r>",
      straddle,
  };
  // Each document goes to its own i.xml, and all the quoted paths are passed to one Python run;
  // the script leaves i.xml.values beside each file.
  testing::TempDir dir;
  std::string args;
  for (size_t i = 0; i < docs.size(); ++i) {
    testing::WriteFile(dir / (std::to_string(i) + ".xml"), docs[i]);
    args += " " + testing::Quote(dir / (std::to_string(i) + ".xml"));
  }
  const auto py = testing::RunPython(dir, kAttributeValuesScript, args);
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<UString> expected;
    std::ifstream in(dir / (std::to_string(i) + ".xml.values"));
    // Each line is hex UTF-8, decoded two digits at a time. An empty attribute value gives an
    // empty line and so an empty string.
    for (std::string line; std::getline(in, line);) {
      std::string bytes;
      for (size_t k = 0; k + 1 < line.size(); k += 2) bytes += static_cast<char>(std::stoi(line.substr(k, 2), nullptr, 16));
      expected.push_back(plat::FromUtf8(bytes));
    }
    // Every document here has at least one attribute, so an empty list means the script wrote
    // nothing usable.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(AttributeValues(docs[i]), expected);
  }
  // A fixed check that holds without Python: a literal tab and LF inside an attribute each read as
  // one blank.
  EXPECT_EQ(AttributeValues("<a b=\"x\ty\nz\"/>"), std::vector<UString>{u"x y z"});
  // The escape form stays a character, as a reference does.
  EXPECT_EQ(AttributeValues("<a w=\"&lt;_x0041_\t_x000A_\"/>"), std::vector<UString>{u"<A \n"});
}

// Each input must fail with the same message: a DOCTYPE even with an internal subset, an
// undeclared entity (short or long), "--" inside a comment, an attribute without a value, an
// unquoted value, and a blank between "/" and ">". The lambda also reads every open element's
// text, so errors inside content are reached too.
TEST(XmlReader, RefusesDocumentTypesAndUnknownEntities) {
  const char* cases[] = {
      "<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>",
      "<a>&e;</a>",
      "<a>&averyveryverylongname;</a>",
      "<a><!-- a -- b --></a>",
      "<a b></a>",
      "<a b=c></a>",
      "<a/ >",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    auto s = StreamOf(xml);
    EXPECT_EQ(MessageOf([&] {
                TXmlReader r(s);
                while (r.NextTag())
                  if (!r.IsEndTag() && !r.IsEmptyElement()) r.ReadElementText();
              }),
              u"Invalid XML file.");
  }
}

// kMaxDepth + 10 start tags are never closed, and NextTag is called until it throws.
TEST(XmlReader, BoundsNestingDepth) {
  std::string deep;
  for (int i = 0; i < TXmlReader::kMaxDepth + 10; ++i) deep += "<a>";
  auto s = StreamOf(deep);
  TXmlReader r(s);
  EXPECT_EQ(MessageOf([&] {
              while (r.NextTag()) {
              }
            }),
            u"Invalid XML file.");
  // Siblings do not add up.
  std::string wide = "<r>";
  // Each <c><v/></c> gives three stops: start c, empty v (reported once, with IsEmptyElement) and
  // end c. Adding start and end r gives 2 + kMaxDepth * 2 * 3, while the depth never goes beyond
  // three.
  for (int i = 0; i < TXmlReader::kMaxDepth * 2; ++i) wide += "<c><v/></c>";
  wide += "</r>";
  auto w = StreamOf(wide);
  TXmlReader rw(w);
  int tags = 0;
  while (rw.NextTag()) ++tags;
  EXPECT_EQ(tags, 2 + TXmlReader::kMaxDepth * 2 * 3);
}

// Eleven plain attributes plus p:a12 and q:x make 13. The two xmlns declarations are not counted.
// The prefix q is declared after q:x, so prefixes can only be resolved once the whole start tag
// has been read.
TEST(XmlReader, TwelveAttributesAreAllFound) {
  std::string xml = "<a xmlns:p='urn:p'";
  for (int i = 1; i <= 11; ++i) xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  xml += " p:a12='12' q:x='late' xmlns:q='urn:q'/>";
  auto s = StreamOf(xml);
  TXmlReader r(s);
  ASSERT_TRUE(r.NextTag());
  EXPECT_EQ(r.AttributeCount(), 13);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(r.GetAttribute(plat::FromAscii("a" + std::to_string(i))), plat::IntToStr(i));
  EXPECT_EQ(r.GetAttribute(u"a12", u"urn:p"), u"12");
  EXPECT_EQ(r.GetAttribute(u"x", u"urn:q"), u"late");  // declared after its use
  EXPECT_EQ(r.GetAttribute(u"a12"), u"");              // prefixed overflow needs its namespace
}

// The default namespace covers unprefixed b. The redeclaration of x on b holds only for c inside
// it, and d after b's end gets urn:x again. Element e is left out of the loop because its prefix u
// is unbound.
TEST(XmlReader, ResolvesNamespacesByScope) {
  auto s = StreamOf("<r xmlns='urn:d' xmlns:x='urn:x'><x:a><b xmlns:x='urn:y'><x:c/></b><x:d/></x:a><u:e/></r>");
  TXmlReader r(s);
  std::vector<std::pair<UString, UString>> seen;
  while (r.NextTag())
    if (!r.IsEndTag() && r.LocalName() != u"e") seen.emplace_back(r.LocalName(), r.GetNamespaceUri());
  const std::vector<std::pair<UString, UString>> expected = {
      {u"r", u"urn:d"}, {u"a", u"urn:x"}, {u"b", u"urn:d"}, {u"c", u"urn:y"}, {u"d", u"urn:x"}};
  EXPECT_EQ(seen, expected);
  // An unbound prefix does not stop NextTag; the error is raised only when GetNamespaceUri is
  // asked for the URI.
  auto s2 = StreamOf("<u:e/>");
  TXmlReader r2(s2);
  ASSERT_TRUE(r2.NextTag());
  EXPECT_EQ(MessageOf([&] { r2.GetNamespaceUri(); }), u"Namespace not found.");
}

// The outer a holds an empty a and an a written with a blank before ">". SkipElement must count
// these same-named elements to find the right end tag, then stop on the tag after it.
TEST(XmlReader, SkipsNestedElementsOfTheSameName) {
  auto s = StreamOf("<r><a><a x='1'/><a >t</a><b/></a><next/></r>");
  TXmlReader r(s);
  r.NextTag();
  r.NextTag();
  ASSERT_EQ(r.Name(), u"a");
  EXPECT_TRUE(r.SkipElement());
  EXPECT_EQ(r.Name(), u"next");
}

// The outer copy rewrites the start tag: the element's own and inherited namespace declarations
// are written out, attributes use " = " and double quotes, and &#10; is re-escaped as &#xA;. The
// content inside is copied as written, single quotes included. Afterwards the reader stands on the
// next tag.
TEST(XmlReader, InnerAndOuterXml) {
  auto s = StreamOf(
      "<r xmlns:x='urn:x' xmlns:y='urn:y' xmlns:z='urn:z'>"
      "<x:a y:k='v&amp;&#10;' xml:space='preserve' xmlns:n='urn:n'><z:c n:q='1'>t</z:c></x:a><after/></r>");
  TXmlReader r(s);
  r.NextTag();
  r.NextTag();
  EXPECT_EQ(r.ReadOuterXml(),
            u"<x:a xmlns:n = \"urn:n\" xmlns:y=\"urn:y\" xmlns:x=\"urn:x\" xmlns:z=\"urn:z\""
            u" y:k = \"v&amp;&#xA;\" xml:space = \"preserve\"><z:c n:q='1'>t</z:c></x:a>");
  EXPECT_EQ(r.Name(), u"after");

  // Namespace URIs holding markup characters are written back escaped, so the
  // copied element is well-formed XML again.
  auto s3 = StreamOf("<r xmlns:u='urn:a&amp;b&quot;c'><u:a xmlns:v='x&lt;y'><v:b/></u:a></r>");
  TXmlReader r3(s3);
  r3.NextTag();
  r3.NextTag();
  EXPECT_EQ(r3.ReadOuterXml(), u"<u:a xmlns:v = \"x&lt;y\" xmlns:u=\"urn:a&amp;b&quot;c\"><v:b/></u:a>");

  // The inner copy keeps the comment and leaves the reader on a's end tag, so one more NextTag
  // reaches next.
  auto s2 = StreamOf("<r><a k='1'><b>x</b><!-- c --></a><next/></r>");
  TXmlReader r2(s2);
  r2.NextTag();
  r2.NextTag();
  EXPECT_EQ(r2.ReadInnerXml(), u"<b>x</b><!-- c -->");
  EXPECT_TRUE(r2.IsEndTag());
  r2.NextTag();
  EXPECT_EQ(r2.Name(), u"next");
}

// The unprefixed AlternateContent has no namespace and does not match, so it is part of the copied
// text. Copying stops before the prefixed one bound to urn:mc, even though the document never
// closes.
TEST(XmlReader, ReadRawUntilStopsAtThePrefixedName) {
  auto s = StreamOf("<r><c>1</c><AlternateContent/><mc:AlternateContent xmlns:mc='urn:mc'><mc:Choice/>");
  TXmlReader r(s);
  r.NextTag();
  EXPECT_EQ(r.ReadRawUntil(u"AlternateContent", u"urn:mc"), u"<c>1</c><AlternateContent/>");
  EXPECT_TRUE(r.IsEndTag());
}

// Text mixed with a child element is an error, not a partial result.
TEST(XmlReader, ReadElementTextRefusesChildElements) {
  auto s = StreamOf("<a>x<b/></a>");
  TXmlReader r(s);
  r.NextTag();
  EXPECT_EQ(MessageOf([&] { r.ReadElementText(); }), u"Invalid XML file.");
}

// The pattern of 中, é and a uses 3, 2 and 1 UTF-8 bytes, so 40000 units take 13334*3 + 13333*2 +
// 13333 = 80001 bytes and cross at least two block edges at varying positions. The final surrogate
// pair checks the UTF-16 path too.
TEST(XmlReader, TextAcrossBlockBoundaries) {
  // Multi-byte characters straddle the 33536-byte blocks somewhere.
  UString text;
  for (int i = 0; i < 40000; ++i) text += (i % 3 == 0) ? u'\u4E2D' : (i % 3 == 1 ? u'\u00E9' : u'a');
  text += u"\U0001F600";
  EXPECT_EQ(FirstText(plat::ToUtf8(u"<a>" + text + u"</a>")), text);
  EXPECT_EQ(FirstText(Utf16LE(u"<a>" + text + u"</a>", true)), text);
}

// The text of the first element's child v, read straight from the run
// (fast) or tag by tag, then every tag after it with its namespace, to the
// end of the input; took tells whether the straight read was taken.
UString ChildTextAndRest(const std::string& xml, bool fast, bool& took) {
  auto s = StreamOf(xml);
  TXmlReader r(s);
  EXPECT_TRUE(r.NextTag());
  UString out;
  // The straight read is tried only when fast is set. If it declines, the reader is expected not
  // to have moved, and the tag-by-tag read steps onto v and appends its text.
  took = fast && r.TryAppendChildText(u'v', out);
  if (!took) {
    EXPECT_TRUE(r.NextTag());
    r.AppendElementText(out);
  }
  // The do-while starts from the tag the reader already stands on, so the string shows exactly
  // where each path left the reader. After "|" each tag is written as an optional "/" for an end
  // tag, the name, "/" for an empty element, and the namespace in braces.
  out += u'|';
  do {
    if (r.IsEndTag()) out += u'/';
    out += r.Name();
    if (r.IsEmptyElement()) out += u'/';
    out += u'{' + r.GetNamespaceUri() + u"} ";
  } while (r.NextTag());
  return out;
}

// The bool says whether the straight read should be taken. Per these cases, it is taken only when
// an unprefixed v with no attributes is the first thing inside c and holds plain text ending in
// exactly "</v>". Text with an entity, CR, a complete _xHHHH_ form, CDATA or a comment sends it to
// the slow path. A lone underscore or "a>b" does not.
TEST(XmlReader, ChildTextReadStraightFromTheRunEndsWhereTheTagByTagReadEnds) {
  const std::pair<bool, std::string> cases[] = {
      {true, "<c r=\"A1\"><v>12.5</v></c><c><v>3</v></c>"},
      {true, "<c><v></v><f>x</f></c>"},
      {true, "<c><v>a_b x_y_</v></c>"},
      {true, "<m:c xmlns:m=\"urn:m\" xmlns=\"urn:d\"><v>1</v><m:d/><e/></m:c><f/>"},
      {true, "<c><v>a>b</v></c>"},
      {false, "<c><v>1 &gt; 2</v></c>"},
      {false, "<c><v>a&amp;b</v></c>"},
      {false, "<c><v>_x0041_b</v></c>"},
      {true, "<c><v>a_</v></c>"},
      {false, "<c><v>l1\r\nl2</v></c>"},
      {false, "<c><v><![CDATA[x<y]]></v></c>"},
      {false, "<c><v><!-- n -->1</v></c>"},
      {false, "<c><v a=\"1\">2</v></c>"},
      {false, "<c><v >2</v></c>"},
      {false, "<c><v>2</v ></c>"},
      {false, "<c><v>2</w></c>"},
      {false, "<c> <v>2</v></c>"},
      {false, "<c><x:v xmlns:x=\"u\">2</x:v></c>"},
      {false, "<c><w>2</w></c>"},
      {false, "<c/><v>1</v>"},
      {false, "<c><v>12"},
  };
  for (const auto& [straight, xml] : cases) {
    SCOPED_TRACE(xml);
    bool took = false, tookSlow = false;
    // Truncated input is only checked for throwing through the fast call; there is no complete
    // output to compare.
    if (xml == "<c><v>12") {
      EXPECT_THROW(ChildTextAndRest(xml, true, took), plat::Exception);
      continue;
    }
    UString fast;
    EXPECT_NO_THROW(fast = ChildTextAndRest(xml, true, took));
    EXPECT_EQ(took, straight);
    // Whether or not the straight read was taken, both calls must give the same text and the same
    // tags after it.
    EXPECT_EQ(fast, ChildTextAndRest(xml, false, tookSlow));
  }
  // The child meets the end of the first decoding block at every offset.
  const std::string chunk = "<c r=\"B7\"><v>1234.5</v></c>";
  for (size_t pad = 0; pad < chunk.size() + 2; ++pad) {
    SCOPED_TRACE(pad);
    // "<s><!--" and "-->" add 10 bytes, so the prefix is 33536 - 7 + pad - 27 bytes for this
    // 27-byte chunk. At pad 0 it is 33502 bytes, and the block ends 7 bytes into the second chunk.
    // Each further pad moves the edge one byte earlier, so the chunk.size() + 2 pads cover every
    // offset.
    std::string doc = "<s><!--" + std::string(33536 - 10 - 7 + pad - chunk.size(), 'x') + "-->";
    std::string all = doc;
    while (all.size() < 33536 + 4 * chunk.size()) all += chunk;
    all += "</s>";
    // Each c of the document read by both paths gives the same tags.
    auto dump = [&](bool fast) {
      auto s = StreamOf(all);
      TXmlReader r(s);
      UString out;
      while (r.NextTag()) {
        if (!r.IsEndTag() && r.Name() == u"c") {
          out += u"c:";
          if (!fast || !r.TryAppendChildText(u'v', out)) {
            r.NextTag();
            r.AppendElementText(out);
          }
          out += u' ';
        }
        if (r.IsEndTag()) out += u'/';
        out += r.Name();
        out += u' ';
      }
      return out;
    };
    EXPECT_EQ(dump(true), dump(false));
  }
}

// The UTF-8 mark makes the bytes C3 A9 read as é even though 1252 is passed. CRLF, CR and LF each
// end a line, and the last line is returned without a terminator.
TEST(XmlStreamReader, TextReaderReadsLinesInAGivenEncoding) {
  auto s = StreamOf("\xEF\xBB\xBFone\r\ntwo\rthree\n\xC3\xA9");
  TDudoZovStreamReader reader(s, true, 1252);
  UString line;
  std::vector<UString> lines;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<UString>{u"one", u"two", u"three", u"\u00E9"}));
  // Without a mark, the single byte E9 is decoded through the given code page. After the only
  // line, Read reports -1 at the end of the stream.
  auto ansi = StreamOf("caf\xE9");
  TDudoZovStreamReader r2(ansi, true, 1252);
  ASSERT_TRUE(r2.ReadLine(line));
  EXPECT_EQ(line, u"caf\u00E9");
  EXPECT_EQ(r2.Read(), -1);
}

// A dump of the tags and attributes, in the form the Python script prints.
std::string Dump(plat::TStream& stream) {
  // Each start tag gives "S name" with its sorted attributes, and each end gives "E name". An
  // empty element gives both, as iterparse reports a start and an end event for it.
  TXmlReader r(stream);
  std::string out;
  // The reader binds the prefix xml to the URI "xml"; ElementTree names the
  // XML namespace in full.
  auto full = [](const UString& uri) { return uri == u"xml" ? UString(u"http://www.w3.org/XML/1998/namespace") : uri; };
  auto tag = [&](const TXmlReader& x, const UString& uri) {
    return uri.empty() ? plat::ToUtf8(x.LocalName()) : "{" + plat::ToUtf8(uri) + "}" + plat::ToUtf8(x.LocalName());
  };
  while (r.NextTag()) {
    const std::string name = tag(r, r.GetNamespaceUri());
    if (r.IsEndTag()) {
      out += "E " + name + "\n";
      continue;
    }
    std::vector<std::string> atts;
    for (const TXmlAtt& a : r.GetAttributes()) {
      // Only prefixed attributes get a namespace; an unprefixed attribute has none, even under a
      // default namespace.
      const UString uri = a.Prefix().empty() ? UString() : full(r.LookupNamespace(a.Prefix()));
      const std::string key = uri.empty() ? plat::ToUtf8(a.LocalName())
                                          : "{" + plat::ToUtf8(uri) + "}" + plat::ToUtf8(a.LocalName());
      atts.push_back(key + "=" + plat::ToUtf8(a.Value));
    }
    // Sorting the "key=value" strings stands in for the script's sorted attribute items, so the
    // order the reader keeps attributes in does not matter.
    std::sort(atts.begin(), atts.end());
    out += "S " + name;
    for (const auto& a : atts) out += " " + a;
    out += "\n";
    if (r.IsEmptyElement()) out += "E " + name + "\n";
  }
  return out;
}

// Builds a workbook with openpyxl and a shared-string table from its text objects. It writes each
// part plain, with a UTF-8 mark and as UTF-16LE with a mark, and leaves one iterparse dump per
// part, taken from the plain file.
constexpr const char* kOpenpyxlScript = R"PY(
import sys, zipfile, os
import xml.etree.ElementTree as ET
from openpyxl import Workbook
out = sys.argv[1]
wb = Workbook()
ws = wb.active
ws.title = 'Data'
ws['A1'] = 'caf\u00e9 \u4e2d\U0001F600'
ws['B2'] = 3.25
ws['C3'] = '=SUM(B2:B3)'
ws['D4'] = '  spaced  '
ws['E5'] = 'line\nbreak & <markup>'
from openpyxl.styles import Font
ws['A1'].font = Font(bold=True)
ws.merge_cells('F6:G7')
ws.column_dimensions['B'].width = 30
for r in range(10, 60):
    for c in range(1, 8):
        ws.cell(r, c, r * c if c % 2 else 'text %d-%d' % (r, c))
wb.save(os.path.join(out, 'book.xlsx'))
# This openpyxl writes strings inline; its own text objects make the table.
from openpyxl.cell.text import Text, RichText, InlineFont
from openpyxl.xml.functions import Element, tostring
from openpyxl.xml.constants import SHEET_MAIN_NS
sst = Element('{%s}sst' % SHEET_MAIN_NS, count='4', uniqueCount='4')
for s in ['plain', ' spaced ', 'caf\u00e9 & <b>']:
    sst.append(Text(t=s).to_tree('si'))
sst.append(Text(r=[RichText(t='bold', rPr=InlineFont(b=True, sz=12, rFont='Arial')), RichText(t=' rest')]).to_tree('si'))
z = zipfile.ZipFile(os.path.join(out, 'book.xlsx'))
for part, name in (('xl/worksheets/sheet1.xml', 'sheet'), (None, 'strings')):
    data = z.read(part) if part else tostring(sst)
    open(os.path.join(out, name + '.xml'), 'wb').write(data)
    open(os.path.join(out, name + '-bom.xml'), 'wb').write(b'\xef\xbb\xbf' + data)
    open(os.path.join(out, name + '-utf16.xml'), 'wb').write(b'\xff\xfe' + data.decode('utf-8').encode('utf-16-le'))
    lines = []
    for ev, e in ET.iterparse(os.path.join(out, name + '.xml'), events=('start', 'end')):
        if ev == 'start':
            lines.append(' '.join(['S ' + e.tag] + ['%s=%s' % kv for kv in sorted(e.attrib.items())]))
        else:
            lines.append('E ' + e.tag)
    open(os.path.join(out, name + '.dump'), 'wb').write(('\n'.join(lines) + '\n').encode('utf-8'))
)PY";

// All three encodings of a part must give the one dump made from its plain file. The size check
// guards against comparing two near-empty dumps.
TEST(XmlReader, TagStreamOfOpenpyxlPartsMatchesPythonIterparse) {
  testing::TempDir dir;
  const auto py = testing::RunPython(dir, kOpenpyxlScript, testing::Quote(dir.Path()));
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  for (const char* part : {"sheet", "strings"}) {
    const plat::TBytes expected = plat::ReadFileBytes(dir / (std::string(part) + ".dump"));
    const std::string expectedText(expected.begin(), expected.end());
    ASSERT_GT(expectedText.size(), 100u);
    for (const char* variant : {"", "-bom", "-utf16"}) {
      SCOPED_TRACE(std::string(part) + variant);
      plat::TFileStream f(dir / (std::string(part) + variant + ".xml"), plat::TFileMode::fmOpenRead);
      EXPECT_EQ(Dump(f), expectedText);
    }
  }
}

constexpr const char* kIterparseScript = R"PY(
import sys
import xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    lines = []
    for ev, e in ET.iterparse(path, events=('start', 'end')):
        if ev == 'start':
            lines.append(' '.join(['S ' + e.tag] + ['%s=%s' % kv for kv in sorted(e.attrib.items())]))
        else:
            lines.append('E ' + e.tag)
    open(path + '.dump', 'wb').write(('\n'.join(lines) + '\n').encode('utf-8'))
)PY";

TEST(XmlReader, TagsAcrossBlockBoundariesMatchPythonIterparse) {
  // The chunk's tags meet the end of the first decoding block (33536 bytes)
  // at every offset in turn: plain tags, end tags with blanks, empty tags,
  // references, tabs, quotes, namespace declarations and more attributes
  // than the reader keeps in place.
  std::string chunk =
      "<row r=\"12\" spans=\"1:3\"><c r=\"A12\" s=\"3\" t=\"inlineStr\"><is><t>caf\xC3\xA9 a_b</t></is></c >"
      "<p:c xmlns:p=\"urn:p\" p:k='v\"q' plain=\"x&amp;y&#65;\ttab\"/><d a=\"\xE4\xB8\xAD\" /><e";
  // Adds attributes aa to am with values 0 to 12, making thirteen on e. Together with the text,
  // references and namespace declarations before it, every kind of tag boundary moves across the
  // block edge as pad grows.
  for (char i = 0; i < 13; ++i) chunk += std::string(" a") + static_cast<char>('a' + i) + "=\"" + std::to_string(i) + "\"";
  chunk += "></e></row>";
  testing::TempDir dir;
  std::string args;
  std::vector<std::filesystem::path> files;
  // Pad lengthens the leading comment by one byte per file, so over chunk.size() files the
  // 33536-byte edge falls at each offset of the chunk once.
  for (size_t pad = 0; pad < chunk.size(); ++pad) {
    std::string doc = "<?xml version=\"1.0\"?><sheet xmlns=\"urn:main\"><!--" + std::string(pad, 'x') + "-->";
    while (doc.size() < 33536 + 2 * chunk.size()) doc += chunk;
    doc += "</sheet>";
    files.push_back(dir / ("pad" + std::to_string(pad) + ".xml"));
    testing::WriteFile(files.back(), doc);
    args += " " + testing::Quote(files.back());
  }
  const auto py = testing::RunPython(dir, kIterparseScript, args);
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const plat::TBytes expected = plat::ReadFileBytes(file.string() + ".dump");
    plat::TFileStream f(file, plat::TFileMode::fmOpenRead);
    ASSERT_EQ(Dump(f), std::string(expected.begin(), expected.end()));
  }
}

}  // namespace
}  // namespace dzv
