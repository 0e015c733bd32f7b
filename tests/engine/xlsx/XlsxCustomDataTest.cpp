// Custom XML items: the encoding found from the bytes and the declaration,
// items made from text for the API and read back, the numbering of new item
// parts, and kept XML moved between conformance classes.

#include <gtest/gtest.h>

#include <string>

#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/xlsx/XlsxCustomData.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Bytes copies each char of s as one byte with no encoding step, so an escape such as \xE9 lands
// in the data as the single raw byte 0xE9.
plat::TBytes Bytes(const std::string& s) { return plat::TBytes(s.begin(), s.end()); }

// Utf16Le writes each UTF-16 unit low byte first, optionally after the FF FE mark; for example 'a'
// (0x61) becomes 61 00.
plat::TBytes Utf16Le(const std::u16string& s, bool mark) {
  plat::TBytes out;
  if (mark) out = {0xFF, 0xFE};
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// Wide puts each UTF-16 unit in a zero-filled slot of width bytes, and the mark is added as the
// character U+FEFF. With bigEndian the low byte goes last and the high byte just before it;
// otherwise the low byte goes first. So U+FEFF at width 4 gives 00 00 FE FF big-endian and FF FE
// 00 00 little-endian; the latter starts like the UTF-16LE mark.
plat::TBytes Wide(const std::u16string& s, int width, bool bigEndian, bool mark) {
  plat::TBytes out;
  std::u16string text = mark ? u"\uFEFF" + s : s;
  for (char16_t c : text) {
    plat::TBytes unit(static_cast<size_t>(width), 0);
    unit[bigEndian ? static_cast<size_t>(width) - 1 : 0] = static_cast<uint8_t>(c & 0xFF);
    unit[bigEndian ? static_cast<size_t>(width) - 2 : 1] = static_cast<uint8_t>(c >> 8);
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

// The declaration names no encoding, so in the wide forms below the code page can only come from
// the mark or the byte pattern.
constexpr char16_t kDeclared[] = u"<?xml version=\"1.0\"?><a>x</a>";

// One detection input and its expected code page; Name labels the failing case in the test output.
struct TDetectCase {
  const char* Name;
  plat::TBytes Data;
  uint32_t CodePage;
};

TEST(XlsxCustomData, TheEncodingComesFromTheMarkThePatternOrTheDeclaration) {
  // The raw byte 0xE9 is not valid UTF-8 on its own, so only the declared name makes this text
  // readable.
  const std::string declared1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>";
  const TDetectCase cases[] = {
      {"UTF-16LE with mark", Utf16Le(kDeclared, true), kCodePageUtf16LE},
      {"UTF-16LE without mark", Utf16Le(kDeclared, false), kCodePageUtf16LE},
      {"UTF-16BE with mark", Wide(kDeclared, 2, true, true), kCodePageUtf16BE},
      {"UTF-16BE without mark", Wide(kDeclared, 2, true, false), kCodePageUtf16BE},
      {"UTF-32LE with mark (FF FE 00 00)", Wide(kDeclared, 4, false, true), kCodePageUtf32LE},
      {"UTF-32LE without mark", Wide(kDeclared, 4, false, false), kCodePageUtf32LE},
      {"UTF-32BE with mark (00 00 FE FF)", Wide(kDeclared, 4, true, true), kCodePageUtf32BE},
      {"UTF-32BE without mark", Wide(kDeclared, 4, true, false), kCodePageUtf32BE},
      {"the UTF-8 mark wins over windows-1252", Bytes("\xEF\xBB\xBF" + declared1252), kCodePageUtf8},
      {"windows-1252 declared", Bytes(declared1252), 1252},
      {"an ISO name declared", Bytes("<?xml version='1.0' encoding = 'ISO-8859-5' ?><a/>"), 28595},
      {"no declaration", Bytes("<a>text</a>"), kCodePageUtf8},
      {"an unknown name", Bytes("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>"), kCodePageUtf8},
      {"an unterminated name", Bytes("<?xml version=\"1.0\" encoding=\"utf-16 ?><a/>"), kCodePageUtf8},
      {"four bytes", Bytes("<a/>"), 1250},
  };
  for (const TDetectCase& c : cases) {
    // Only the four-byte "<a/>" case gets 1250 as its fallback, and its expected value is 1250.
    // Every other case passes UTF-8 as the fallback, so the no-declaration, unknown-name and
    // unterminated-name cases expect the fallback they pass.
    const uint32_t fallback = c.Data.size() <= 4 ? 1250 : kCodePageUtf8;
    EXPECT_EQ(c.CodePage, DetectXmlEncodingFromBytes(c.Data, fallback)) << c.Name;
  }
}

TEST(XlsxCustomData, TextIsDecodedWithTheMarkAsItsFirstCharacter) {
  // The second constructor argument is the part name, left empty here. The decoded text keeps the
  // mark as U+FEFF in its first position.
  EXPECT_EQ(plat::UString(u"\uFEFF") + kDeclared, TCustomDataStorage(Utf16Le(kDeclared, true), u"").GetText());
  EXPECT_EQ(kDeclared, TCustomDataStorage(Utf16Le(kDeclared, false), u"").GetText());
  EXPECT_EQ(plat::UString(u"\uFEFF") + kDeclared, TCustomDataStorage(Wide(kDeclared, 4, false, true), u"").GetText());
  // Big-endian UTF-32 without a mark must be recognised from its zero-byte pattern alone.
  EXPECT_EQ(kDeclared, TCustomDataStorage(Wide(kDeclared, 4, true, false), u"").GetText());
  // Under the declared windows-1252, byte 0xE9 decodes to U+00E9.
  EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00E9</a>",
            TCustomDataStorage(Bytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>"), u"").GetText());
  // Bytes that are no UTF-8 decode as far as they go.
  EXPECT_EQ(u"<a>\uFFFD</a>", TCustomDataStorage(Bytes("<a>\xFF</a>"), u"").GetText());
}

TEST(XlsxCustomData, ADeclarationNamingAnUnknownEncodingIsRewritten) {
  plat::UString text = u"<?xml version=\"1.0\" encoding='x-no-such'?><a/>";
  // The text is taken by reference. The unknown name is replaced by utf-8, the default passed in,
  // and the original single quotes stay.
  EXPECT_EQ(kCodePageUtf8, DetectXmlEncodingFromDeclaration(text, kCodePageUtf8));
  EXPECT_EQ(u"<?xml version=\"1.0\" encoding='utf-8'?><a/>", text);
  // Without a default nothing is found and the text stays.
  plat::UString kept = u"<?xml version=\"1.0\" encoding='x-no-such'?><a/>";
  // A default of 0 comes back unchanged as the result.
  EXPECT_EQ(0u, DetectXmlEncodingFromDeclaration(kept, 0));
  EXPECT_EQ(u"<?xml version=\"1.0\" encoding='x-no-such'?><a/>", kept);
  // The declaration ends before an encoding.
  plat::UString ended = u"<?xml version=\"1.0\"?><a encoding=\"x-no-such\"/>";
  // Only the declaration is searched, and it ends at "?>". The encoding attribute on <a> is after
  // that point, so the default 1250 is returned and the text is left unchanged.
  EXPECT_EQ(1250u, DetectXmlEncodingFromDeclaration(ended, 1250));
  EXPECT_EQ(u"<?xml version=\"1.0\"?><a encoding=\"x-no-such\"/>", ended);
}

TEST(XlsxCustomData, AnItemMadeFromTextIsStoredInTheEncodingItDeclares) {
  // A fixed GUID makes the itemID string below predictable; it is written in lower case inside
  // braces.
  const TGUID guid{0x6A3C1F2E, 0x0B1D, 0x4C55, {0x9E, 0x77, 0x2F, 0x1A, 0x4B, 0x9C, 0x8D, 0x01}};
  // With no declaration, the text is stored as UTF-8, so é becomes C3 A9.
  const auto plain = TCustomDataStorage::CreateFromText(guid, false, {}, u"<a>\u00E9</a>");
  EXPECT_EQ(Bytes("<a>\xC3\xA9</a>"), plain->Data);
  const auto cp1252 = TCustomDataStorage::CreateFromText(
      guid, false, {}, u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00E9</a>");
  // A declared windows-1252 stores é as the single byte E9.
  EXPECT_EQ(Bytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>"), cp1252->Data);
  const auto unknown = TCustomDataStorage::CreateFromText(
      guid, false, {}, u"<?xml version=\"1.0\" encoding=\"x-no-such\"?><a>\u00E9</a>");
  // The unknown name is rewritten to utf-8 in the stored bytes, and the text is then encoded as
  // UTF-8.
  EXPECT_EQ(Bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9</a>"), unknown->Data);
  // An item made from text has no part name.
  EXPECT_EQ(plat::UString(), unknown->PartName);

  // Both schema URIs go into one properties entry, each written as its own ds:schemaRef in the
  // order given.
  const auto item = TCustomDataStorage::CreateFromText(guid, true, {u"urn:a", u"urn:b"}, u"<a/>");
  ASSERT_EQ(1u, item->Props.size());
  // The namespace expected on ds comes from the same table, selected with the same flag passed to
  // CreateFromText above.
  const plat::UString& ns = GetOpenXmlNamespaces(true)[TOfficeNamespace::CustomXml];
  EXPECT_EQ(u"<ds:datastoreItem xmlns:ds=\"" + ns +
                u"\" ds:itemID=\"{6a3c1f2e-0b1d-4c55-9e77-2f1a4b9c8d01}\"><ds:schemaRefs><ds:schemaRef ds:uri=\"urn:a\" />"
                u"<ds:schemaRef ds:uri=\"urn:b\" /></ds:schemaRefs></ds:datastoreItem>",
            item->Props[0]->Xml);
  // GetInfo parses the properties XML back into a GUID and a list of URIs, and gives Text as the
  // decoded item data.
  const TCustomDataInfo info = item->GetInfo();
  ASSERT_TRUE(info.HasGuid);
  EXPECT_TRUE(GuidEquals(guid, info.Guid));
  EXPECT_EQ((std::vector<plat::UString>{u"urn:a", u"urn:b"}), info.SchemaUris);
  EXPECT_EQ(u"<a/>", info.Text);
}

TEST(XlsxCustomData, TheInfoOfPropertiesReadFromAPackage) {
  TCustomDataStorage item(Bytes("<a/>"), u"/customXml/item1.xml");
  auto prop = std::make_unique<TCustomDataStorageProp>();
  // Root element: a default namespace x, with ds bound to the customXml namespace. Only schemaRef
  // elements directly under ds:schemaRefs count: the one inside <other> is skipped, and so is the
  // one with no uri.
  prop->Xml = u"<datastoreItem xmlns=\"x\" xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\" "
              u"ds:itemID=\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\"><other><ds:schemaRef ds:uri=\"urn:skipped\"/></other>"
              u"<ds:schemaRefs><ds:schemaRef ds:uri=\"urn:one\"/><ds:schemaRef/><ds:schemaRef ds:uri=\"urn:two\"/>"
              u"</ds:schemaRefs></datastoreItem>";
  item.Props.push_back(std::move(prop));
  TCustomDataInfo info = item.GetInfo();
  ASSERT_TRUE(info.HasGuid);
  // D1 holds the first group of the GUID; D4[7] is its last byte, F0.
  EXPECT_EQ(0x0F1E2D3Cu, info.Guid.D1);
  EXPECT_EQ(0xF0, info.Guid.D4[7]);
  EXPECT_EQ((std::vector<plat::UString>{u"urn:one", u"urn:two"}), info.SchemaUris);

  // The ds prefix is bound to urn:x and the root is not a datastoreItem. The result is no GUID and
  // no URIs, and no error is raised.
  item.Props[0]->Xml = u"<other ds:itemID=\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\" xmlns:ds=\"urn:x\"/>";
  info = item.GetInfo();
  EXPECT_FALSE(info.HasGuid);
  EXPECT_TRUE(info.SchemaUris.empty());

  // The purl namespace is accepted as well. An itemID without braces then raises EConvertError
  // instead of leaving HasGuid false.
  item.Props[0]->Xml = u"<ds:datastoreItem xmlns:ds=\"http://purl.oclc.org/ooxml/officeDocument/customXml\" "
                       u"ds:itemID=\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"/>";
  try {
    item.GetInfo();
    FAIL() << "no error";
  } catch (const plat::EConvertError& e) {
    EXPECT_EQ(u"'0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0' is not a valid GUID value", e.Message());
  }
}

TEST(XlsxCustomData, NewItemsAreNumberedAfterTheKeptNames) {
  TCustomDataStorageList list;
  // An empty list reports 0.
  EXPECT_EQ(0, list.MaxItemNumber());
  list.Add(std::make_unique<TCustomDataStorage>(plat::TBytes{}, u"/customXml/item1.xml"));
  // Add returns a reference to the stored item, so the properties part can still be attached after
  // ownership moves into the list.
  TCustomDataStorage& third = list.Add(std::make_unique<TCustomDataStorage>(plat::TBytes{}, u"/customXml/ITEM3.xml"));
  auto prop = std::make_unique<TCustomDataStorageProp>();
  prop->PartName = u"/customXml/itemProps2.xml";
  third.Props.push_back(std::move(prop));
  list.Add(std::make_unique<TCustomDataStorage>(plat::TBytes{}, u"/customXml/itemX7.xml"));
  list.Add(std::make_unique<TCustomDataStorage>(plat::TBytes{}, u"/customXml/item99999999999.xml"));
  list.Add();
  // 3 comes from ITEM3: the upper-case name counts. itemX7 and the number too large to read do not
  // count, and neither does itemProps2.
  EXPECT_EQ(3, list.MaxItemNumber());
  // Copies are deep.
  const TCustomDataStorageList copy = list;
  // Deleting index 1 removes ITEM3 from the list only. The copy keeps all five items and ITEM3's
  // properties, and the list's maximum falls to item1's 1.
  list.Delete(1);
  EXPECT_EQ(5, copy.Count());
  EXPECT_EQ(u"/customXml/itemProps2.xml", copy[1].Props[0]->PartName);
  EXPECT_EQ(1, list.MaxItemNumber());
}

TEST(XlsxCustomData, KeptXmlFollowsTheConformanceClass) {
  // Only known namespace URIs are mapped: urn:own, the spaces around =, the single quotes and the
  // element text that looks like an attribute all come through unchanged.
  const plat::UString transitional =
      u"<a xmlns=\"urn:own\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      u"xmlns:x = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'>xmlns:r=\"keep\"</a>";
  const plat::UString strict =
      u"<a xmlns=\"urn:own\" xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" "
      u"xmlns:x = 'http://purl.oclc.org/ooxml/spreadsheetml/main'>xmlns:r=\"keep\"</a>";
  // true maps to the purl URIs and false back to the openxmlformats ones; text already in the
  // target class is returned unchanged.
  EXPECT_EQ(strict, XlsxKeptXmlTextInClass(transitional, true));
  EXPECT_EQ(transitional, XlsxKeptXmlTextInClass(strict, false));
  EXPECT_EQ(transitional, XlsxKeptXmlTextInClass(transitional, false));
  // Bytes keep their encoding and mark.
  const plat::TBytes wide = Utf16Le(transitional, true);
  // The bytes are decoded, mapped and encoded again as UTF-16LE with the FF FE mark.
  EXPECT_EQ(Utf16Le(strict, true), XlsxKeptXmlInClass(wide, true));
  EXPECT_EQ(wide, XlsxKeptXmlInClass(wide, false));
}

}  // namespace
}  // namespace dzv
