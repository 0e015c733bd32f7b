/*
 * Tests the package layer. TPackageWriter builds a small workbook part by part, and the result is
 * read back by TZippyReader, TPackageReader and openpyxl and linted with xmllint. Readers are also
 * fed hand-made archives from testing::Package to check content type and relationship errors,
 * which arrive as messages through MessageOf. The part-name helpers are checked at the end.
 */
#include <gtest/gtest.h>

#include "ContainerTestTools.h"
#include "engine/containers/PackageReader.h"
#include "engine/containers/PackageWriter.h"
#include "engine/containers/XmlWriter.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace package_test {

using testing::MessageOf;
using testing::Package;
using plat::UString;

// Relationship type URIs and namespaces used by both the writer and the reader checks; kRelNs is
// the namespace of the r:id attribute.
constexpr char16_t kOfficeDocument[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr char16_t kWorksheetRel[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr char16_t kHyperlinkRel[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
constexpr char16_t kImageRel[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr char16_t kMain[] = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char16_t kRelNs[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Returns the stream's bytes unchanged as a std::string, so tests can compare or search them as
// text.
std::string ReadText(plat::TStream& s) {
  const plat::TBytes b = s.ReadBytes(0);
  return std::string(b.begin(), b.end());
}

// A small workbook written part by part, as the xlsx writer does.
plat::TBytes WriteWorkbook() {
  plat::TMemoryStream out;
  {
    TPackageWriter package(out);
    {
      auto part = package.CreatePart(u"/xl/workbook.xml",
                                     u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
      TXmlWriter xml(part->GetStream());
      xml.WriteStartDocument(true);
      xml.WriteStartElement(u"workbook", kMain);
      xml.WriteStartElement(u"sheets", kMain);
      xml.WriteStartElement(u"sheet", kMain);
      // The name holds a non-ASCII letter and an ampersand, so both escaping and UTF-8 encoding
      // reach openpyxl.
      xml.WriteAttributeString(u"name", u"Caf\u00E9 & Co");
      xml.WriteAttributeString(u"sheetId", u"1");
      xml.WriteAttributeString(u"r", u"id", u"rId1", kRelNs);
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndDocument();
    }
    {
      auto part = package.CreatePart(
          u"/xl/worksheets/sheet1.xml", u"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
      TXmlWriter xml(part->GetStream());
      xml.WriteStartDocument(true);
      xml.WriteStartElement(u"worksheet", kMain);
      xml.WriteStartElement(u"sheetData", kMain);
      xml.WriteStartElement(u"row", kMain);
      xml.WriteAttributeString(u"r", u"1");
      xml.WriteStartElement(u"c", kMain);
      xml.WriteAttributeString(u"r", u"A1");
      xml.WriteAttributeString(u"t", u"inlineStr");
      xml.WriteStartElement(u"is", kMain);
      xml.WriteStartElement(u"t", kMain);
      // Leading and trailing blanks and a tab must survive; openpyxl's repr below shows them
      // intact.
      xml.WriteString(u"  hello\tworld ", true);
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteStartElement(u"c", kMain);
      xml.WriteAttributeString(u"r", u"B1");
      xml.WriteElementString(u"", u"v", u"42.5", kMain);
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndElement();
      xml.WriteEndDocument();
    }
    // Each image gets the same four-byte body; only image1 is referenced by a relationship below.
    for (const char16_t* name : {u"/xl/media/image1.png", u"/xl/media/image2.png"}) {
      auto part = package.CreatePart(name, u"image/png");
      part->GetStream().WriteBuffer("\x89PNG", 4);
    }
    package.AddRelationship(u"", u"xl/workbook.xml", u"rId1", kOfficeDocument);
    package.AddRelationship(u"/xl/workbook.xml", u"worksheets/sheet1.xml", u"rId1", kWorksheetRel);
    package.AddRelationship(u"/xl/worksheets/sheet1.xml", u"https://example.com/?a=1&b=2", u"rId2", kHyperlinkRel, 1);
    package.AddRelationship(u"/xl/worksheets/sheet1.xml", u"../media/image1.png", u"rId1", kImageRel);
    package.Close();
  }
  return out.Bytes();
}

constexpr const char* kOpenpyxlLoadScript = R"PY(
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames[0])
print(repr(ws['A1'].value), ws['B1'].value)
)PY";

TEST(PackageWriter, WrittenPackageLoadsInOpenpyxl) {
  testing::TempDir dir;
  const auto file = dir / "book.xlsx";
  testing::WriteFile(file, WriteWorkbook());
  const auto py = testing::RunPython(dir, kOpenpyxlLoadScript, testing::Quote(file));
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  // The expected bytes are the UTF-8 sheet name, then repr of A1 with its blanks and tab, then B1
  // read as a number.
  EXPECT_EQ(py.Output, "Caf\xC3\xA9 & Co\n'  hello\\tworld ' 42.5\n");
  const auto lint = testing::RunCommand("cd " + testing::Quote(dir.Path()) +
                                        " && unzip -q book.xlsx -d x && xmllint --noout x/*.xml x/_rels/.rels "
                                        "x/xl/_rels/*.rels x/xl/*.xml x/xl/worksheets/*.xml x/xl/worksheets/_rels/*");
  EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
}

// Entries come in creation order: the parts first, then one relationship part per source in the
// order sources were first related (root, workbook, sheet), and the content types last. Each XML
// part starts with the UTF-8 byte order mark.
TEST(PackageWriter, ClosingPartsAndContentTypes) {
  plat::TMemoryStream stream(WriteWorkbook());
  TZippyReader zip(false);
  zip.Open(stream);
  const TZipFileList& files = zip.Files();
  std::vector<UString> names;
  for (int32_t i = 0; i < files.Count(); ++i) names.push_back(files[i].Name);
  EXPECT_EQ(names, (std::vector<UString>{u"xl/workbook.xml", u"xl/worksheets/sheet1.xml", u"xl/media/image1.png",
                                         u"xl/media/image2.png", u"_rels/.rels", u"xl/_rels/workbook.xml.rels",
                                         u"xl/worksheets/_rels/sheet1.xml.rels", u"[Content_Types].xml"}));
  const std::string types = ReadText(*zip.GetEntryStream(u"[Content_Types].xml"));
  // png gets a Default because image parts were created. The two XML parts with their own types
  // get Overrides.
  EXPECT_EQ(types,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />"
            "<Default Extension=\"xml\" ContentType=\"application/xml\" />"
            "<Default Extension=\"png\" ContentType=\"image/png\" />"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\" />"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" />"
            "</Types>");
  const std::string rels = ReadText(*zip.GetEntryStream(u"xl/worksheets/_rels/sheet1.xml.rels"));
  // rId2 comes before rId1: relationships are written in the order they were added, not sorted.
  EXPECT_EQ(rels,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "hyperlink\" Target=\"https://example.com/?a=1&amp;b=2\" TargetMode=\"External\" />"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "image\" Target=\"../media/image1.png\" />"
            "</Relationships>");
}

// GetRootTarget turns the written relative target into an absolute part name, and an unknown type
// gives an empty string. GetSortedRelationships puts rId1 first even though it was added after
// rId2.
TEST(PackageReader, ReadsOurPackageBack) {
  plat::TMemoryStream stream(WriteWorkbook());
  TPackageReader package(stream);
  EXPECT_EQ(package.GetRootTarget(kOfficeDocument), u"/xl/workbook.xml");
  EXPECT_EQ(package.GetRootTarget(u"urn:none"), u"");
  auto sheet = package.GetPart(u"/xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet->GetSortedRelationships().front().Id, u"rId1");
  const TRelationship& link = sheet->GetRelationship(u"rId2");
  EXPECT_EQ(link.TargetMode, 1);
  EXPECT_EQ(link.Target, u"https://example.com/?a=1&b=2");
  EXPECT_EQ(sheet->GetRelationshipsByType(kImageRel).size(), 1u);
  EXPECT_NE(ReadText(sheet->GetStream()).find("hello"), std::string::npos);
}

constexpr const char* kOpenpyxlWriteScript = R"PY(
import sys
from openpyxl import Workbook
wb = Workbook()
wb.active['A1'] = 'x'
wb.create_sheet('Second')['B2'] = 2
wb.save(sys.argv[1])
)PY";

// Reads a workbook made by another writer, with lookups that ignore case. A missing relationship
// part gives an empty table, while a missing id in it raises the dictionary error.
TEST(PackageReader, ReadsAnOpenpyxlWorkbook) {
  testing::TempDir dir;
  const auto made = testing::RunPython(dir, kOpenpyxlWriteScript, testing::Quote(dir / "book.xlsx"));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  plat::TFileStream file(dir / "book.xlsx", plat::TFileMode::fmOpenRead);
  TPackageReader package(file);
  const UString root = package.GetRootTarget(kOfficeDocument);
  EXPECT_EQ(root, u"/xl/workbook.xml");
  // Names are compared without regard to case, in the zip and the content types.
  EXPECT_TRUE(package.PartExists(u"/XL/Workbook.xml"));
  auto workbook = package.GetPart(u"/XL/Workbook.XML");
  EXPECT_EQ(workbook->ContentType(), u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  EXPECT_NE(ReadText(workbook->GetStream()).find("Second"), std::string::npos);
  const auto sheets = package.GetRelationshipsByType(root, kWorksheetRel);
  ASSERT_EQ(sheets.size(), 2u);
  // Targets come as written (this writer makes them absolute).
  const UString target = sheets[1].Target[0] == u'/' ? sheets[1].Target : u"/xl/" + sheets[1].Target;
  auto second = package.GetPart(target);
  EXPECT_NE(ReadText(second->GetStream()).find("B2"), std::string::npos);
  // No relationship part: an empty table.
  EXPECT_EQ(package.GetPartRelationships(u"/xl/styles.xml").Count(), 0);
  EXPECT_EQ(MessageOf([&] { package.GetRelationship(u"/xl/styles.xml", u"rId9"); }), u"Key not found in uDictionary");
}

// The Default extension XML matches a.xml ignoring case, and an Override PartName with no leading
// slash still matches /data/special.bin. bin has no Default, so other.bin has no content type. The
// constructor succeeds with bad content types; the error comes with GetPart.
TEST(PackageReader, ContentTypeErrors) {
  const std::string types =
      "<Types xmlns='urn:t'><Default Extension='XML' ContentType='application/xml'/>"
      "<Override PartName='data/special.bin' ContentType='app/special'/></Types>";
  plat::TMemoryStream s(Package({{u"[Content_Types].xml", types},
                                 {u"a.xml", "<a/>"},
                                 {u"data/special.bin", "x"},
                                 {u"data/other.bin", "y"}}));
  TPackageReader package(s);
  EXPECT_EQ(package.GetPart(u"/A.XML")->ContentType(), u"application/xml");
  EXPECT_EQ(package.GetPart(u"/data/special.bin")->ContentType(), u"app/special");
  EXPECT_EQ(MessageOf([&] { package.GetPart(u"/data/other.bin"); }), u"File doesn't have a valid content-type");
  EXPECT_EQ(MessageOf([&] { package.GetPart(u"/missing.xml"); }), u"Key not found in uDictionary");

  // These Types roots carry no namespace. The errors come only from the root name, an unknown
  // child or, below, a duplicate extension.
  const std::pair<const char*, std::string> bad[] = {
      {"root not Types", "<Other/>"},
      {"unknown child", "<Types><Default Extension='a' ContentType='b'/><Foo/></Types>"},
  };
  for (const auto& [name, text] : bad) {
    SCOPED_TRACE(name);
    plat::TMemoryStream bs(Package({{u"[Content_Types].xml", text}, {u"a.xml", "<a/>"}}));
    TPackageReader p(bs);
    EXPECT_EQ(MessageOf([&] { p.GetPart(u"/a.xml"); }), u"Invalid file.");
  }
  // xml and XML count as the same extension key, so the second Default is a duplicate.
  plat::TMemoryStream dup(Package({{u"[Content_Types].xml",
                                    "<Types><Default Extension='xml' ContentType='a'/>"
                                    "<Default Extension='XML' ContentType='b'/></Types>"},
                                   {u"a.xml", "<a/>"}}));
  TPackageReader p(dup);
  EXPECT_EQ(MessageOf([&] { p.GetPart(u"/a.xml"); }), u"Duplicated key in uDictionary");
}

// The first table mixes an empty Id, a missing Type and an unknown element, and reading it fails
// with Invalid file. Two entries sharing r1 give the duplicate error. Both errors come from
// GetRootTarget, not from the constructor.
TEST(PackageReader, RelationshipErrors) {
  plat::TMemoryStream s(Package({{u"_rels/.rels", "<Relationships><Relationship Id='' Target='x'/>"
                                                  "<Relationship Id='r1' Target='a.xml' Type='t'/>"
                                                  "<Bad/></Relationships>"}}));
  TPackageReader package(s);
  EXPECT_EQ(MessageOf([&] { package.GetRootTarget(u"t"); }), u"Invalid file.");
  plat::TMemoryStream d(Package({{u"_rels/.rels", "<Relationships><Relationship Id='r1' Target='a.xml' Type='t'/>"
                                                  "<Relationship Id='r1' Target='b.xml' Type='t'/></Relationships>"}}));
  TPackageReader dup(d);
  EXPECT_EQ(MessageOf([&] { dup.GetRootTarget(u"t"); }), u"Duplicated key in uDictionary");
  // Bytes that are not a zip archive fail already in the constructor.
  EXPECT_EQ(MessageOf([] {
              plat::TMemoryStream junk(testing::ToBytes("this is not a package at all....."));
              TPackageReader p(junk);
            }),
            u"Invalid zip file.");
}

// An empty name gives the package's own relationship part, and the leading slash is dropped. The
// extension is the text after the last dot; a name with no dot comes back whole.
TEST(PackageBase, PartNames) {
  EXPECT_EQ(GetRelsPartName(u""), u"_rels/.rels");
  EXPECT_EQ(GetRelsPartName(u"/xl/workbook.xml"), u"xl/_rels/workbook.xml.rels");
  EXPECT_EQ(GetRelsPartName(u"xl/worksheets/sheet1.xml"), u"xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_EQ(GetPartExtension(u"/a/b.c.png"), u"png");
  EXPECT_EQ(GetPartExtension(u"/a/noext"), u"/a/noext");
  EXPECT_EQ(EnsureLeadingSlash(u"a"), u"/a");
  EXPECT_EQ(StripLeadingSlash(u"/a"), u"a");
}

}  // namespace package_test
}  // namespace
}  // namespace dzv
