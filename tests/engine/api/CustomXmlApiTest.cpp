// Custom XML items through the workbook object: an item added with a GUID,
// two schemas and a text is saved into an item part and an item properties
// part that ElementTree reads, handed back by position, and deleted.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/ApiTestSupport.h"
#include "engine/core/MiscRecords.h"
#include "engine/xlsx/XlsxCustomData.h"

namespace dzv {
namespace {
namespace custom_xml_api_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPythonOnSaved;
using testing::TempDir;

// Prints each item part with its text, then each item properties part with its itemID and its list
// of schema URIs. The first loop skips names holding 'Props' because 'customXml/itemProps' also
// starts with 'customXml/item'. Both loops sort by part name.
constexpr const char* kDumpItems = R"(
import sys, zipfile, xml.etree.ElementTree as ET
DS = '{http://schemas.openxmlformats.org/officeDocument/2006/customXml}'
z = zipfile.ZipFile(sys.argv[1])
for name in sorted(n for n in z.namelist() if n.startswith('customXml/item') and 'Props' not in n):
    print(name, z.read(name).decode('utf-8'))
for name in sorted(n for n in z.namelist() if n.startswith('customXml/itemProps')):
    item = ET.fromstring(z.read(name))
    print(name, item.get(DS + 'itemID'), [r.get(DS + 'uri') for r in item.iter(DS + 'schemaRef')])
)";

TEST(CustomXmlApi, AnAddedItemIsSavedAndHandedBack) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  EXPECT_EQ(0, book.GetCustomDataStorageCount());
  const TGUID guid = ParseBracedGuid(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  book.AddCustomXmlPart(TCustomXmlPart::Create(guid, u"<order xmlns=\"urn:orders\"><id>7</id></order>",
                                               {u"urn:orders", u"urn:extra"}));
  ASSERT_EQ(1, book.GetCustomDataStorageCount());
  // Positions start at 1, so position 1 is the only item added above.
  const TCustomXmlPart part = book.GetCustomXmlPart(1);
  // The GUID is compared byte for byte against the one that was passed in.
  EXPECT_EQ(0, std::memcmp(&guid, &part.ItemId, sizeof guid));
  EXPECT_EQ((std::vector<plat::UString>{u"urn:orders", u"urn:extra"}), part.GetSchemas());
  EXPECT_NE(plat::UString::npos, part.Xml.find(u"<id>7</id>"));

  TempDir dir;
  const std::string dump = RunPythonOnSaved(book, dir, "items.xlsx", TFileFormats::Xlsx, kDumpItems).Output;
  EXPECT_NE(std::string::npos, dump.find("customXml/item1.xml ")) << dump;
  EXPECT_NE(std::string::npos, dump.find("<order xmlns=\"urn:orders\"><id>7</id></order>")) << dump;
  // The GUID given in upper case comes back braced and in lower case, and the two schemas keep the
  // order they were added in.
  EXPECT_NE(std::string::npos,
            dump.find("customXml/itemProps1.xml {12345678-9abc-def0-1234-56789abcdef0} ['urn:orders', 'urn:extra']"))
      << dump;

  // Position 0 is below the range that starts at 1. It raises core error 5, and the message names
  // the position.
  EXPECT_EQ(5, CoreErrorOf([&] { book.DeleteCustomXmlPart(0); }));
  EXPECT_NE(plat::UString::npos, MessageOf([&] { book.DeleteCustomXmlPart(0); }).find(u"Position"));
  // One past the count also gives 5.
  EXPECT_EQ(5, CoreErrorOf([&] { book.GetCustomXmlPart(2); }));
  book.DeleteCustomXmlPart(1);
  EXPECT_EQ(0, book.GetCustomDataStorageCount());
  // Once the list is empty, position 1 gives 6 and not the 5 of an out-of-range position.
  EXPECT_EQ(6, CoreErrorOf([&] { book.GetCustomXmlPart(1); }));
}

}  // namespace custom_xml_api_test
}  // namespace
}  // namespace dzv
