// Parts a package relates from its root and custom XML items, after a load
// and a save, as zipfile and ElementTree read them (dump_root_parts.py):
// kept names, relationship ids, item numbering, the ribbon and task panes
// under their own ids, a part named twice held once, the thumbnail and the
// package signature left out, kept bodies in the conformance class written.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "engine/xlsx/XlsxSheetParts.h"

namespace dzv {
namespace {

using biff8test::Quote;
using xlsxtest::Lines;
using xlsxtest::Python;
namespace fs = std::filesystem;

// Matches whole lines only, so a dump line that merely starts with the text does not count; "part
// customXml/itemProps4.xml" must be the entire line.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines that start with a text.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> found;
  // rfind(head, 0) only tries a match at position 0, so this is a prefix test that never scans the
  // rest of the line.
  for (const std::string& line : lines)
    if (line.rfind(head, 0) == 0) found.push_back(line);
  return found;
}

// A line without its last field (the digest).
std::string Head(const std::string& line) { return line.substr(0, line.rfind(' ')); }

// Packages are built once per suite by make_root_parts.py into the shared folder_, and every test
// saves its output beside them under a name of its own.
class XlsxRootParts : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_root_parts.py"); }

  static fs::path Source() { return folder_->File("root_parts.xlsx"); }
  // Each dump line ends with a space and then a digest; Head and digestOf both cut the line at
  // that last space.
  static std::vector<std::string> Dump(const fs::path& file) { return Lines(Python("dump_root_parts.py", Quote(file))); }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    // Every name passed here ends in .xlsx.
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Automatic, u'\t', nullptr);
    return target;
  }
};

TEST_F(XlsxRootParts, KeptPartsComeBackUnderTheirOwnIds) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  // The load must already hold the task panes, since the save is expected to relate them under
  // flId5000.
  EXPECT_TRUE(book.HasWebExtensionTaskPanes());
  std::vector<int32_t> traces;
  // Tracing is switched on only around the save, so the traces the load emits are not collected.
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { traces.push_back(info.ErrorType); });
  DudoZovTrace::SetEnabled(true);
  const fs::path saved = Save(book, "saved.xlsx");
  // The handler captures the local vector by reference, so it is cleared before any expectation
  // runs and nothing writes to the vector after this test ends.
  DudoZovTrace::SetEnabled(false);
  DudoZovTrace::SetHandler(nullptr);
  // Exactly one trace is expected from the save, and it must be of the dropped-part type; a second
  // trace of any kind fails the test.
  EXPECT_EQ(std::vector<int32_t>{kXlsxDroppedPartTrace}, traces);

  const std::vector<std::string> theirs = Dump(Source());
  const std::vector<std::string> ours = Dump(saved);
  // Returns the last field of the first line that names the part between spaces; a part absent
  // from the dump yields "missing " plus its name rather than a digest.
  const auto digestOf = [](const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
      if (line.find(" " + part + " ") != std::string::npos) return line.substr(line.rfind(' ') + 1);
    return std::string("missing ") + part;
  };
  // One sheet, no external links: items at 6 + i, the custom data part after them.
  for (const char* line :
       {"workbook flId7 customXml /customXml/item1.xml application/xml",
        "- flId1 customXmlProps /customXml/itemProps1.xml "
        "application/vnd.openxmlformats-officedocument.customXmlProperties+xml",
        "workbook flId8 customXml /customXml/item3.xml application/xml",
        "workbook flId9 customDataProps /xl/customData/customDataProps1.xml "
        "application/vnd.ms-excel.customDataProperties+xml",
        "- flId1 customData /xl/customData/customData1.bin application/vnd.ms-excel.customData",
        "root flId5 userCustomization /userCustomization/customUI.xml application/xml",
        "root flId5000 webextensiontaskpanes /xl/webextensions/taskpanes.xml "
        "application/vnd.ms-office.webextensiontaskpanes+xml",
        "- rId1 webextension /xl/webextensions/webextension1.xml application/vnd.ms-office.webextension+xml",
        "root flId10001 urn:example:notes /extra/notes.xml application/vnd.example.notes+xml",
        "root flId10002 urn:example:notes-again /extra/notes.xml application/vnd.example.notes+xml"}) {
    // Nested relationship lines are indented, so leading spaces are stripped and Head drops the
    // digest before the whole line is compared. For example, "  - flId1 customData ... <digest>"
    // becomes "- flId1 customData ...".
    const auto found = std::find_if(ours.begin(), ours.end(), [&](const std::string& l) {
      return Head(l.substr(l.find_first_not_of(' '))) == line;
    });
    // On failure, the whole dump is printed to show what was written instead.
    EXPECT_NE(found, ours.end()) << line << "\n" << Python("dump_root_parts.py", Quote(saved));
  }
  // Every kept part as it was (XML compared in canonical form).
  for (const std::string part : {"/customXml/item1.xml", "/customXml/item3.xml", "/customXml/itemProps1.xml",
                                 "/customXml/itemProps3.xml", "/xl/customData/customData1.bin",
                                 "/userCustomization/customUI.xml", "/xl/webextensions/webextension1.xml",
                                 "/extra/notes.xml"})
    EXPECT_EQ(digestOf(theirs, part), digestOf(ours, part)) << part;
  // An item two relationships name is one item.
  EXPECT_EQ(2, std::count_if(ours.begin(), ours.end(), [](const std::string& l) {
              // The space after "customXml" keeps customXmlProps lines out of the count, leaving
              // item1 and item3.
              return l.find(" customXml /customXml/") != std::string::npos;
            }));
  // The part two relationships name is written once; the thumbnail and the
  // signature are gone with their relationships.
  EXPECT_EQ(1u, Starting(ours, "part extra/").size());
  EXPECT_TRUE(Starting(ours, "part docProps/thumbnail").empty());
  EXPECT_TRUE(Starting(ours, "part _xmlsignatures").empty());
  // Beyond the zip entries, no relationship or content-type line may mention the dropped parts
  // either.
  for (const std::string& line : ours) {
    EXPECT_EQ(std::string::npos, line.find("thumbnail")) << line;
    EXPECT_EQ(std::string::npos, line.find("digital-signature")) << line;
  }
  // lint_xlsx.py prints nothing for a package it accepts.
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxRootParts, ANewItemIsNumberedAfterTheKeptOnes) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  // This is a reference into the loaded globals, so the Add below changes what the save writes.
  TXlsxPackageParts& parts = XlsxPackageParts(*book.Model().Globals);
  // The kept numbering survives the load: index 1 is item3, not item2.
  ASSERT_EQ(2, parts.CustomXmlItems.Count());
  EXPECT_EQ(u"/customXml/item3.xml", parts.CustomXmlItems[1].PartName);
  // The text comes back with its byte-order mark and its UTF-16 declaration as read.
  EXPECT_EQ(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><third xmlns=\"urn:example:three\">\u00E9t\u00E9</third>",
            parts.CustomXmlItems[1].GetText());
  const TCustomDataInfo info = parts.CustomXmlItems[1].GetInfo();
  EXPECT_EQ((std::vector<plat::UString>{u"urn:example:three", u"urn:example:other"}), info.SchemaUris);
  const TGUID guid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The new item follows item3, the highest kept number, so it is saved as item4 with itemProps4.
  // By items at 6 + i, i = 1..3 gives flId7, flId8 and flId9, which moves the custom data part
  // past flId9.
  parts.CustomXmlItems.Add(TCustomDataStorage::CreateFromText(guid, false, {u"urn:example:new"}, u"<new/>"));
  const fs::path saved = Save(book, "added.xlsx");
  const std::vector<std::string> ours = Dump(saved);
  EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const std::string& l) {
    // The prefix match ignores the trailing digest.
    return l.rfind("workbook flId9 customXml /customXml/item4.xml application/xml", 0) == 0;
  })) << Python("dump_root_parts.py", Quote(saved));
  EXPECT_TRUE(Has(ours, "part customXml/itemProps4.xml"));
  // The properties part as another reader sees it.
  const std::string props = xlsxtest::PythonCode(
      "import sys, zipfile, xml.etree.ElementTree as ET\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "data = z.read('customXml/itemProps4.xml')\n"
      "print(data[:54].decode())\n"
      "ds = '{http://schemas.openxmlformats.org/officeDocument/2006/customXml}'\n"
      "root = ET.fromstring(data)\n"
      "print(root.tag == ds + 'datastoreItem', root.get(ds + 'itemID'))\n"
      "print([r.get(ds + 'uri') for r in root.iter(ds + 'schemaRef')])\n"
      "print(z.read('customXml/item4.xml'))\n",
      saved);
  // The itemID is the GUID in lower-case braces form: 12345678, 9abc, def0, then the eight bytes
  // split into 0102 and 030405060708. The item body is printed as bytes, hence b'<new/>'.
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "True {12345678-9abc-def0-0102-030405060708}\n"
            "['urn:example:new']\n"
            "b'<new/>'\n",
            props);
}

TEST_F(XlsxRootParts, KeptBodiesAndTypesFollowTheConformanceClass) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  // Strict is set before the save, so the kept parts are written with strict namespaces and
  // relationship types as well.
  book.SetXlsxStrict(true);
  const fs::path saved = Save(book, "strict.xlsx");
  const std::string out = xlsxtest::PythonCode(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(b'http://purl.oclc.org/ooxml/officeDocument/relationships' in z.read('extra/notes.xml'))\n"
      "print(b'schemas.openxmlformats.org/officeDocument/2006/relationships' in z.read('extra/notes.xml'))\n"
      "print(b'http://purl.oclc.org/ooxml/officeDocument/customXml' in z.read('customXml/itemProps1.xml'))\n"
      "print(b'http://purl.oclc.org/ooxml/officeDocument/relationships/customXmlProps' in "
      "z.read('customXml/_rels/item1.xml.rels'))\n"
      "print(z.read('customXml/item1.xml') == b'<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<first xmlns=\"urn:example:one\"><v>1</v></first>')\n",
      saved);
  // notes.xml carries only the strict relationships namespace, and itemProps1 and item1's
  // relationships turn strict, while item1's body stays byte for byte as in the source.
  EXPECT_EQ("True\nFalse\nTrue\nTrue\nTrue\n", out);
  // And back: a strict package read and saved transitional.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  // A package saved strict is read back as strict.
  EXPECT_TRUE(again.GetXlsxStrict());
  again.SetXlsxStrict(false);
  const fs::path back = Save(again, "back.xlsx");
  const std::vector<std::string> theirs = Dump(Source());
  const std::vector<std::string> ours = Dump(back);
  // After strict and back to transitional, these parts must match the source's digests.
  for (const std::string part : {"/extra/notes.xml", "/customXml/itemProps3.xml", "/xl/webextensions/taskpanes.xml"}) {
    const auto line = [&](const std::vector<std::string>& lines) {
      for (const std::string& l : lines)
        if (l.find(" " + part + " ") != std::string::npos) return l.substr(l.rfind(' ') + 1);
      // A part missing from both dumps compares equal here.
      return std::string();
    };
    EXPECT_EQ(line(theirs), line(ours)) << part;
  }
}

TEST_F(XlsxRootParts, TaskPanesCanBeRemovedAndTheListsGoWithTheGlobals) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  ASSERT_TRUE(book.HasWebExtensionTaskPanes());
  // This is a value copy taken before the removal, so it must still show one task pane afterwards.
  const TXlsxPackageParts copy = XlsxPackageParts(*book.Model().Globals);
  book.RemoveWebExtensionTaskPanes();
  EXPECT_FALSE(book.HasWebExtensionTaskPanes());
  EXPECT_EQ(1u, copy.WebExtensionTaskPanes.size());
  EXPECT_EQ(2, copy.CustomXmlItems.Count());
  const std::vector<std::string> ours = Dump(Save(book, "no-panes.xlsx"));
  // Removing the panes drops taskpanes.xml and webextension1.xml while the other root parts stay.
  EXPECT_TRUE(Starting(ours, "part xl/webextensions").empty());
  EXPECT_TRUE(Has(ours, "part userCustomization/customUI.xml"));

  // Without task panes the other root parts number from 10000.
  EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const std::string& l) {
    // Compare flId10001 in the first test, where the panes hold flId5000.
    return l.rfind("root flId10000 urn:example:notes /extra/notes.xml", 0) == 0;
  }));

  // Taking over another workbook's globals takes its kept parts.
  TDzvSpreadsheet target;
  target.NewFile(1);
  TDzvSpreadsheet other;
  other.NewFile(1);
  // Other's globals hold the copied kept parts, so the takeover below has something to move.
  other.Model().Globals->XlsxKeptPackage = std::make_shared<TXlsxPackageParts>(copy);
  target.Model().Globals->TakeOverFrom(*other.Model().Globals);
  // The target receives the pane from the copy.
  EXPECT_EQ(1u, XlsxPackageParts(*target.Model().Globals).WebExtensionTaskPanes.size());
  // After the takeover, the source globals hold no kept items.
  EXPECT_EQ(0, XlsxPackageParts(*other.Model().Globals).CustomXmlItems.Count());
}

}  // namespace
}  // namespace dzv
