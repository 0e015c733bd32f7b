// Data connections and XML maps of a package (connections.xlsx, made by
// make_connections.py with zipfile): kept through a save as read, handed out
// as models through the workbook API and written back from them; what we
// write is read with ElementTree.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/MicroCollections.h"
#include "engine/xlsx/XlsxDataConnections.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxXmlMaps.h"

namespace dzv {
namespace {
namespace xlsx_data_connections_test {

using biff8test::DataPath;
using biff8test::TempFolder;
using xlsxtest::PythonCode;
namespace fs = std::filesystem;

// Every test starts from the same connections.xlsx in the xlsx data folder.
void Open(TDzvSpreadsheet& book) { book.OpenFile(plat::FromUtf8(DataPath("xlsx", "connections.xlsx").string())); }

// Returns the written path so callers can inspect the zip with Python.
fs::path Save(TDzvSpreadsheet& book, const TempFolder& folder, const std::string& name) {
  const fs::path target = folder.File(name);
  book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
  return target;
}

// The canonical form of a part of the file given, or "missing".
std::string Canonical(const fs::path& file, const std::string& part) {
  // Canonicalising makes attribute order and quoting irrelevant to the comparison. The part name
  // is spliced into the script as a literal, and the printed result ends in a newline.
  return PythonCode(
      "import sys, zipfile, xml.etree.ElementTree as ET\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(ET.canonicalize(z.read('" + part + "').decode()) if '" + part +
          "' in z.namelist() else 'missing')\n",
      file);
}

// The workbook part's relationships of the connections and XML maps types.
constexpr const char* kRelationships = R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels')):
    kind = r.get('Type').rsplit('/', 1)[1]
    if kind in ('connections', 'xmlMaps'):
        print(kind, r.get('Id'), r.get('Target'))
)";

TEST(XlsxDataConnections, UntouchedPartsComeBackAsRead) {
  TDzvSpreadsheet book;
  Open(book);
  const TempFolder folder;
  const fs::path saved = Save(book, folder, "kept.xlsx");
  const fs::path source = DataPath("xlsx", "connections.xlsx");
  // The model is not touched, so the connections part must compare equal to the source after
  // canonicalisation.
  EXPECT_EQ(Canonical(source, "xl/connections.xml"), Canonical(saved, "xl/connections.xml"));
  // One sheet, no links or custom parts: connections S + 7, maps S + 8.
  EXPECT_EQ("connections flId8 connections.xml\nxmlMaps flId9 xmlMaps.xml\n", PythonCode(kRelationships, saved));
  // The lint script prints nothing for a package it accepts.
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", biff8test::Quote(saved)));
}

TEST(XlsxDataConnections, TheModelReadsEveryKindOfConnection) {
  TDzvSpreadsheet book;
  Open(book);
  // Each call builds a new model object; see the pointer check below.
  const std::shared_ptr<IDataConnections> list = book.GetDataConnections();
  ASSERT_TRUE(list);
  ASSERT_EQ(4, list->Count());
  const TDataConnection& db = list->Get(0);
  EXPECT_EQ(1, db.Id);
  EXPECT_TRUE(db.KeepAlive);
  EXPECT_EQ(u"Orders", db.Name);
  EXPECT_EQ(TDataConnectionCredentialMethod::Stored, db.Credentials);
  EXPECT_EQ(1, db.ReconnectionMethod);  // absent: the default
  ASSERT_TRUE(db.DbProperties && db.Parameters);
  EXPECT_EQ(u"DSN=Orders;", db.DbProperties->Connection);
  ASSERT_EQ(2, db.Parameters->Count());
  const TDataConnectionParameter& flag = db.Parameters->Get(0);
  EXPECT_EQ(TDataConnectionParameterType::Cell, flag.ParameterType);
  // The flag's boolean attribute was present with false, so HasBoolean separates it from an absent
  // one; its integer is absent.
  EXPECT_TRUE(flag.HasBoolean);
  EXPECT_FALSE(flag.BooleanValue);
  EXPECT_FALSE(flag.HasInteger);
  EXPECT_EQ(u"Sheet!$A$1", flag.CellReference);
  const TDataConnectionParameter& limit = db.Parameters->Get(1);
  // One parameter can carry an integer and a double at the same time.
  EXPECT_TRUE(limit.HasInteger && limit.HasDouble && !limit.HasBoolean);
  EXPECT_EQ(7, limit.IntegerValue);
  EXPECT_EQ(1.5, limit.DoubleValue);

  const TDataConnection& cube = list->Get(1);
  ASSERT_TRUE(cube.OlapProperties);
  EXPECT_TRUE(cube.OlapProperties->Local);
  EXPECT_FALSE(cube.OlapProperties->LocalRefresh);
  EXPECT_TRUE(cube.OlapProperties->ServerFill);
  EXPECT_FALSE(cube.OlapProperties->ServerFont);
  EXPECT_EQ(1000, cube.OlapProperties->RowDrillCount);

  const TDataConnection& web = list->Get(2);
  ASSERT_TRUE(web.WebQueryProperties);
  EXPECT_EQ(TDataConnectionHtmlFormat::All, web.WebQueryProperties->HtmlFormat);
  const TDataConnectionTables& tables = *web.WebQueryProperties->Tables;
  ASSERT_EQ(3, tables.Count());
  // The first entry has neither index nor text. HasIndex is what tells the third entry's index 0
  // apart from that empty one.
  EXPECT_TRUE(!tables.Get(0).HasIndex && tables.Get(0).Text.empty());
  EXPECT_EQ(u"Table 1", tables.Get(1).Text);
  EXPECT_TRUE(tables.Get(2).HasIndex);
  EXPECT_EQ(0, tables.Get(2).Index);

  const TDataConnection& text = list->Get(3);
  ASSERT_TRUE(text.TextImportProperties);
  const TDataConnectionTextImportProperties& import = *text.TextImportProperties;
  EXPECT_EQ(u".", import.Decimal);
  EXPECT_EQ(u",", import.Thousands);
  EXPECT_EQ(TDataConnectionFileType::Dos, import.FileType);
  EXPECT_EQ(TDataConnectionQualifier::SingleQuote, import.Qualifier);
  EXPECT_FALSE(import.Prompt);
  EXPECT_TRUE(import.Delimited);
  ASSERT_EQ(2, import.Fields->Count());
  // Only the second field has a position; here it is 3.
  EXPECT_EQ(TDataConnectionFieldType::Skip, import.Fields->Get(1).FieldType);
  EXPECT_EQ(3, import.Fields->Get(1).Position);
}

TEST(XlsxDataConnections, TwoLoadsAreEqualAndTheInequalitiesHold) {
  TDzvSpreadsheet book;
  Open(book);
  // Casting to the concrete type gives access to Equals and GetHashCode.
  const auto a = std::dynamic_pointer_cast<TDataConnections>(book.GetDataConnections());
  const auto b = std::dynamic_pointer_cast<TDataConnections>(book.GetDataConnections());
  ASSERT_TRUE(a && b);
  // Two separate calls give two distinct objects that compare equal and hash the same.
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());

  // A name differing in case only.
  b->Get(0).Name = u"ORDERS";
  // Names are compared case-sensitively.
  EXPECT_FALSE(a->Equals(b.get()));
  b->Get(0).Name = u"Orders";
  // No db properties against empty ones.
  TDataConnection bare, empty;
  empty.DbProperties = std::make_unique<TDataConnectionDbProperties>();
  // Equals checks whether a property block is present, not only its contents, and it fails in both
  // directions.
  EXPECT_FALSE(bare.Equals(&empty));
  EXPECT_FALSE(empty.Equals(&bare));
  // A table entry with index 0 against one with neither index nor text.
  TDataConnectionTable indexed, missing;
  indexed.HasIndex = true;
  // An index of 0 that is present differs from no index at all.
  EXPECT_FALSE(indexed.Equals(&missing));
  // An absent integer against 0.
  TDataConnectionParameter none, zero;
  zero.HasInteger = true;
  EXPECT_FALSE(none.Equals(&zero));
  // A connection is no list.
  EXPECT_FALSE(bare.Equals(a.get()));
  // Restoring the name makes the two lists equal again.
  EXPECT_TRUE(a->Equals(b.get()));

  const plat::UString outOfBounds = plat::FromUtf8(kIndexOutOfBounds);
  // Get and Set both reject -1 and Count() with the kIndexOutOfBounds message.
  for (int32_t index : {-1, a->Count()}) {
    EXPECT_EQ(outOfBounds, testing::MessageOf([&] { a->Get(index); }));
    EXPECT_EQ(outOfBounds, testing::MessageOf([&] { a->Set(index, std::make_unique<TDataConnection>()); }));
  }
  // Delete at Count() is out of range as well.
  EXPECT_EQ(outOfBounds, testing::MessageOf([&] { a->Delete(a->Count()); }));
}

TEST(XlsxDataConnections, ConnectionsSetThroughTheApiAreWrittenFromTheModel) {
  TDzvSpreadsheet book;
  Open(book);
  std::shared_ptr<IDataConnections> list = book.GetDataConnections();
  // The change reaches the workbook only through SetDataConnections.
  list->Get(0).Name = u"Orders 2";
  book.SetDataConnections(list.get());
  // Written and read again: the new name; the boolean "0" is gone.
  const std::shared_ptr<IDataConnections> again = book.GetDataConnections();
  EXPECT_EQ(u"Orders 2", again->Get(0).Name);
  // After the model is set, the flag parameter has no boolean, and the written XML below has no
  // boolean attribute for it either.
  EXPECT_FALSE(again->Get(0).Parameters->Get(0).HasBoolean);

  const TempFolder folder;
  const fs::path saved = Save(book, folder, "set.xlsx");
  // The script prints each connection's top attributes, with None when absent, then the attributes
  // of each property element. For the tables element it prints the count and, for each entry, its
  // tag and v: m for the empty entry, s for text and x for an index.
  EXPECT_EQ(
      "Orders 2 type 1 refreshedVersion 6 credentials stored keepAlive 1 background 1\n"
      "  dbPr {'connection': 'DSN=Orders;', 'command': 'SELECT * FROM o WHERE id = ?'}\n"
      "  parameter {'name': 'Flag', 'parameterType': 'cell', 'cell': 'Sheet!$A$1'}\n"
      "  parameter {'name': 'Limit', 'sqlType': '4', 'parameterType': 'value', 'refreshOnChange': '1', "
      "'double': '1.5', 'integer': '7', 'string': 'seven'}\n"
      "Cube type 5 refreshedVersion 6 credentials None keepAlive None background None\n"
      "  dbPr {'connection': 'Provider=MSOLAP;', 'command': 'Sales', 'commandType': '1'}\n"
      "  olapPr {'local': '1', 'localConnection': 'cube.cub', 'localRefresh': '0', 'rowDrillCount': '1000', "
      "'serverFont': '0'}\n"
      "Rates type 4 refreshedVersion 6 credentials None keepAlive None background None\n"
      "  webPr {'sourceData': '1', 'url': 'http://127.0.0.1/rates', 'htmlTables': '1', 'htmlFormat': 'all'}\n"
      "  tables 3 [('m', None), ('s', 'Table 1'), ('x', '0')]\n"
      "Import type 6 refreshedVersion 6 credentials None keepAlive None background None\n"
      "  textPr {'prompt': '0', 'fileType': 'dos', 'sourceFile': 'C:\\\\data\\\\in.csv', 'tab': '0', 'comma': '1', "
      "'qualifier': 'singleQuote'}\n"
      "  textField {'type': 'text'}\n"
      "  textField {'type': 'skip', 'position': '3'}\n",
      PythonCode(R"(
import sys, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/connections.xml'))
for c in root.findall(M + 'connection'):
    print(c.get('name'), 'type', c.get('type'), 'refreshedVersion', c.get('refreshedVersion'), 'credentials',
          c.get('credentials'), 'keepAlive', c.get('keepAlive'), 'background', c.get('background'))
    for child in c.iter():
        tag = child.tag.replace(M, '')
        if tag in ('dbPr', 'olapPr', 'webPr', 'textPr', 'parameter', 'textField'):
            print(' ', tag, child.attrib)
        elif tag == 'tables':
            print(' ', tag, child.get('count'), [(e.tag.replace(M, ''), e.get('v')) for e in child])
)",
                 saved));
  // Output written from the model must pass the lint script too.
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", biff8test::Quote(saved)));

  // An empty list writes a part without connections; none writes no part.
  TDataConnections emptyList;
  // The part is still written, with a root element but no connection children.
  book.SetDataConnections(&emptyList);
  EXPECT_NE(std::string::npos,
            Canonical(Save(book, folder, "empty.xlsx"), "xl/connections.xml").find("<connections xmlns"));
  // An empty list reads back as a list with zero entries, not as null.
  EXPECT_EQ(0, book.GetDataConnections()->Count());
  book.SetDataConnections(nullptr);
  // After nullptr, the workbook has no connections model at all.
  EXPECT_EQ(nullptr, book.GetDataConnections());
  const fs::path none = Save(book, folder, "none.xlsx");
  EXPECT_EQ("missing\n", Canonical(none, "xl/connections.xml"));
  // The maps keep their number.
  EXPECT_EQ("xmlMaps flId9 xmlMaps.xml\n", PythonCode(kRelationships, none));

  TDzvSpreadsheet fresh;
  fresh.NewFile(1);
  // A new workbook has no connections.
  EXPECT_EQ(nullptr, fresh.GetDataConnections());
}

// ---- XML maps ----

constexpr const char* kDumpMaps = R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
root = ET.fromstring(z.read('xl/xmlMaps.xml'))
print(root.tag, root.attrib)
for e in root:
    print(e.tag.split('}')[1], e.attrib, [c.tag.split('}')[1] for c in e])
    for c in e:
        if c.tag.endswith('DataBinding'):
            print('  DataBinding', c.attrib)
print(ET.fromstring(z.read('xl/workbook.xml')).tag.split('}')[0])
)";

TEST(XlsxXmlMaps, MapsAreReadKeptAndWrittenWithTextBooleans) {
  TDzvSpreadsheet book;
  Open(book);
  const std::shared_ptr<IXmlMap> maps = book.GetXmlMap();
  // The selection namespaces come back as the raw attribute text, single quotes included.
  EXPECT_EQ(u"xmlns:ns1='urn:orders'", maps->GetSelectionNamespaces());
  ASSERT_EQ(2, maps->SchemaCount());
  EXPECT_NE(plat::UString::npos, maps->GetSchema(0).Content.find(u"<xsd:element name=\"order\""))
      << plat::ToUtf8(maps->GetSchema(0).Content);
  // The second schema is only a reference: it has no content and a SchemaRef name.
  EXPECT_EQ(u"", maps->GetSchema(1).Content);
  EXPECT_EQ(u"orders.xsd", maps->GetSchema(1).SchemaRef);
  ASSERT_EQ(1, maps->MapCount());
  const TXmlMapMap& map = maps->GetMap(0);
  EXPECT_EQ(1, map.Id);
  EXPECT_TRUE(map.AutoFit && map.PreserveFormat && !map.Append);
  EXPECT_TRUE(map.DataBinding->FileBinding);
  EXPECT_EQ(u"C:\\in.xml", map.DataBinding->FileBindingName);
  // The file binding, its path and its load mode are all read from the DataBinding element.
  EXPECT_EQ(1, map.DataBinding->LoadMode);

  const TempFolder folder;
  // A strict package too: MapInfo stays in the transitional namespace.
  book.SetXlsxStrict(true);
  // Switching to strict before saving changes the namespace of the workbook part.
  const fs::path strict = Save(book, folder, "strict.xlsx");
  // Booleans are written as true and false text. The last line shows the workbook part in the purl
  // namespace, while MapInfo uses the openxmlformats one.
  EXPECT_EQ(
      "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}MapInfo "
      "{'SelectionNamespaces': \"xmlns:ns1='urn:orders'\"}\n"
      "Schema {'ID': 'Schema1', 'Namespace': 'urn:orders'} ['schema']\n"
      "Schema {'ID': 'Schema2', 'SchemaRef': 'orders.xsd', 'SchemaLanguage': 'xsd'} []\n"
      "Map {'ID': '1', 'Name': 'order_Map', 'RootElement': 'order', 'SchemaID': 'Schema1', "
      "'ShowImportExportValidationErrors': 'false', 'AutoFit': 'true', 'Append': 'false', "
      "'PreserveSortAFLayout': 'true', 'PreserveFormat': 'true'} ['DataBinding']\n"
      "  DataBinding {'FileBinding': 'true', 'ConnectionID': '1', 'FileBindingName': 'C:\\\\in.xml', "
      "'DataBindingLoadMode': '1'}\n"
      "{http://purl.oclc.org/ooxml/spreadsheetml/main\n",
      PythonCode(kDumpMaps, strict));

  // The strict package reads back with the same maps.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(strict.string()));
  // Reading the strict file back gives maps equal to the ones first read.
  EXPECT_TRUE(dynamic_cast<TXmlMap&>(*again.GetXmlMap()).Equals(dynamic_cast<TXmlMap*>(maps.get())));
}

TEST(XlsxXmlMaps, ACopyChangesNothingUntilItIsSetBack) {
  TDzvSpreadsheet book;
  Open(book);
  const std::shared_ptr<IXmlMap> copy = book.GetXmlMap();
  copy->GetMap(0).Name = u"renamed";
  copy->AddSchema().Id = u"Schema3";
  // The model is a copy: its edits do not reach the workbook until SetXmlMap.
  EXPECT_EQ(u"order_Map", book.GetXmlMap()->GetMap(0).Name);
  EXPECT_EQ(2, book.GetXmlMap()->SchemaCount());
  book.SetXmlMap(copy.get());
  copy->GetMap(0).Name = u"changed after";
  // Setting copies the model, so the edit made after SetXmlMap does not reach the workbook.
  EXPECT_EQ(u"renamed", book.GetXmlMap()->GetMap(0).Name);
  EXPECT_EQ(3, book.GetXmlMap()->SchemaCount());

  // Equality follows the order of the schemas.
  TXmlMap a, b;
  a.AddSchema().Id = u"1";
  a.AddSchema().Id = u"2";
  b.AddSchema().Id = u"2";
  b.AddSchema().Id = u"1";
  // The same schemas in a different order are not equal.
  EXPECT_FALSE(a.Equals(&b));
  const std::shared_ptr<IXmlMap> clone = a.Clone();
  // A clone compares equal to its source and has the same hash.
  EXPECT_TRUE(a.Equals(dynamic_cast<TXmlMap*>(clone.get())));
  EXPECT_EQ(a.GetHashCode(), dynamic_cast<TXmlMap&>(*clone).GetHashCode());
  // Index SchemaCount() is one past the end, so the out-of-bounds message comes back.
  EXPECT_EQ(plat::FromUtf8(kIndexOutOfBounds), testing::MessageOf([&] { a.GetSchema(a.SchemaCount()); }));

  // None empties the map: no part, no relationship.
  book.SetXmlMap(nullptr);
  // Unlike connections, passing nullptr leaves an empty map object rather than null.
  EXPECT_TRUE(book.GetXmlMap()->IsEmpty());
  const TempFolder folder;
  const fs::path saved = Save(book, folder, "no-maps.xlsx");
  EXPECT_EQ("missing\n", Canonical(saved, "xl/xmlMaps.xml"));
  // Only the connections relationship remains, and it keeps flId8.
  EXPECT_EQ("connections flId8 connections.xml\n", PythonCode(kRelationships, saved));
}

}  // namespace xlsx_data_connections_test
}  // namespace
}  // namespace dzv
