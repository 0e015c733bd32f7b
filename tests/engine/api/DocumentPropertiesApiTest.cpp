// The document properties and linked files slots: properties of an
// xlsxwriter package and of a LibreOffice .xls read, set and written back
// (openpyxl, ElementTree and olefile read what we save), custom properties
// with clashing ids, and the file names of external links (openpyxl reads
// the target we set).

#include <gtest/gtest.h>

#include <fstream>

#include "engine/api/ApiTestSupport.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/FileProps.h"
#include "engine/core/DocumentProperties.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"

namespace dzv {
namespace {
namespace document_properties_api_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;
using testing::XlsMessageOf;

// Writes to argv[1] a workbook with a visible 'Data' sheet and a hidden 'Secret' sheet. It also
// sets the core and app properties and five custom properties: text, float, integer, boolean and
// date-time, in that order.
constexpr const char* kMakeXlsxWriterBook = R"(
import sys, datetime, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
wb.add_worksheet('Data').write('A1', 1)
wb.add_worksheet('Secret').hide()
wb.set_properties({'title': 'Budget', 'subject': 'Money', 'author': 'Ann Author', 'manager': 'Max',
                   'company': 'Acme', 'category': 'Plans', 'keywords': 'a, b', 'comments': 'Notes',
                   'status': 'Draft'})
wb.set_custom_property('Text', 'hello')
wb.set_custom_property('Number', 1.5)
wb.set_custom_property('Int', 42)
wb.set_custom_property('Flag', True)
wb.set_custom_property('When', datetime.datetime(2024, 3, 1, 12, 0, 0))
wb.close()
)";

// The core properties as openpyxl reads them, then app.xml and custom.xml
// as ElementTree reads them.
constexpr const char* kDumpProperties = R"(
import sys, zipfile, xml.etree.ElementTree as ET, openpyxl
p = openpyxl.load_workbook(sys.argv[1]).properties
for name in ('title', 'subject', 'creator', 'keywords', 'description', 'category', 'lastModifiedBy',
             'contentStatus'):
    print(name, getattr(p, name), sep='=')
EP = '{http://schemas.openxmlformats.org/officeDocument/2006/extended-properties}'
CP = '{http://schemas.openxmlformats.org/officeDocument/2006/custom-properties}'
VT = '{http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes}'
with zipfile.ZipFile(sys.argv[1]) as z:
    app = ET.fromstring(z.read('docProps/app.xml'))
    for tag in ('Manager', 'Company', 'AppVersion'):
        element = app.find(EP + tag)
        print(tag, None if element is None else element.text, sep='=')
    print('i4', app.find('.//' + VT + 'i4').text)
    print('titles', [e.text for e in app.find(EP + 'TitlesOfParts').iter(VT + 'lpstr')])
    if 'docProps/custom.xml' in z.namelist():
        for prop in ET.fromstring(z.read('docProps/custom.xml')).findall(CP + 'property'):
            print('custom', prop.get('pid'), prop.get('name'), prop[0].tag.replace(VT, ''), prop[0].text)
)";

// Fails the test if the script did not exit with 0, showing its output, and still returns that
// output so the caller can compare it.
std::string Output(const testing::CommandResult& result) {
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

TEST(DocumentPropertiesApi, AnXlsxWriterPackageGivesItsPropertiesAndWritesThemBack) {
  TempDir dir;
  const auto source = dir / "props.xlsx";
  Output(RunPython(dir, kMakeXlsxWriterBook, testing::Quote(source)));
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(source.string()));
  // Ids 2, 3, 4 and 6 give back what the script set as title, subject, author and comments. The
  // ids from 0x10001 up give category, manager, company and status.
  EXPECT_EQ(u"Budget", book.GetFilePropertyText(2));
  EXPECT_EQ(u"Money", book.GetFilePropertyText(3));
  EXPECT_EQ(u"Ann Author", book.GetFilePropertyText(4));
  EXPECT_EQ(u"Notes", book.GetFilePropertyText(6));
  EXPECT_EQ(u"Plans", book.GetFilePropertyText(0x10001));
  EXPECT_EQ(u"Max", book.GetFilePropertyText(0x1000D));
  EXPECT_EQ(u"Acme", book.GetFilePropertyText(0x1000E));
  EXPECT_EQ(u"Draft", book.GetFilePropertyText(0x1001A));

  // Each custom property by name, with the type number and text it should read back as. Types 0 to
  // 4 follow the script's order, and the date-time comes back as UTC ISO text.
  const struct {
    const char16_t* Name;
    int32_t Type;
    const char16_t* Value;
  } customs[] = {{u"Text", 0, u"hello"}, {u"Number", 1, u"1.5"}, {u"Int", 2, u"42"},
                 {u"Flag", 3, u"true"},  {u"When", 4, u"2024-03-01T12:00:00Z"}};
  for (const auto& expected : customs) {
    const TDocumentCustomProperty p = book.GetCustomProperty(expected.Name);
    EXPECT_EQ(expected.Type, p.PropertyType) << plat::ToUtf8(expected.Name);
    EXPECT_EQ(expected.Value, p.Text1) << plat::ToUtf8(expected.Name);
  }
  // A name that was never set gives type 5, outside the 0 to 4 used by the five stored properties.
  EXPECT_EQ(5, book.GetCustomProperty(u"Missing").PropertyType);
  EXPECT_EQ(5u, book.GetCustomPropertyNames().size());

  // The used ids in their fixed order; the usual ones leave out the
  // revision, the dates and the application.
  const std::vector<int32_t> used = book.GetUsedPropertyIds(false);
  // Only the first six ids are compared; any ids after them are not checked.
  EXPECT_EQ((std::vector<int32_t>{0x10001, 0x1001A, 4, 8, 6, 5}), std::vector<int32_t>(used.begin(), used.begin() + 6));
  // With true as well, none of ids 9, 11, 13 and 18 appears for this package.
  for (int32_t id : book.GetUsedPropertyIds(true)) EXPECT_TRUE(id != 9 && id != 11 && id != 13 && id != 18) << id;

  const std::string dump = Output(RunPythonOnSaved(book, dir, "saved.xlsx", TFileFormats::Xlsx, kDumpProperties));
  // lastModifiedBy repeats the author because id 8 was never set. The first i4 of app.xml is 2,
  // the sheet count, and the titles list the hidden sheet too. The custom pids run 2 to 6 in the
  // order the script added them, each with the variant type of its value.
  EXPECT_EQ(
      "title=Budget\nsubject=Money\ncreator=Ann Author\nkeywords=a, b\ndescription=Notes\ncategory=Plans\n"
      // Not set again: the author.
      "lastModifiedBy=Ann Author\ncontentStatus=Draft\n"
      "Manager=Max\nCompany=Acme\nAppVersion=07.0000\n"
      "i4 2\ntitles ['Data', 'Secret']\n"
      "custom 2 Text lpwstr hello\ncustom 3 Number r8 1.5\ncustom 4 Int i4 42\ncustom 5 Flag bool true\n"
      "custom 6 When filetime 2024-03-01T12:00:00Z\n",
      dump);
}

TEST(DocumentPropertiesApi, ANewWorkbookSavesWhatTheSettersGive) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  book.SetFilePropertyText(2, u"Fresh title");
  // Id 8 is what the dump shows as lastModifiedBy.
  book.SetFilePropertyText(8, u"Lena Last");
  book.SetFilePropertyText(0x1000E, u"Globex");
  // An id outside the known ones must not throw; nothing else is checked for it.
  book.SetFilePropertyText(99, u"ignored");
  EXPECT_EQ(u"Fresh title", book.GetFilePropertyText(2));
  // Custom properties are written by id, whatever order they came in.
  book.SetCustomProperty(u"Later", 0, u"five", 5);
  book.SetCustomProperty(u"Sooner", 2, u"3", 3);
  book.SetCustomProperty(u"Gone", 0, u"x", 7);
  // An empty value with id 0 removes the property "Gone": the name matches although its case
  // differs, so "Gone" is missing from the names below.
  book.SetCustomProperty(u"GONE", 0, u"", 0);
  // An empty value for a name that does not exist changes nothing.
  book.SetCustomProperty(u"Nobody", 0, u"", 0);
  // Names come back in id order, 3 before 5, not in the order they were set.
  EXPECT_EQ((std::vector<plat::UString>{u"Sooner", u"Later"}), book.GetCustomPropertyNames());
  TempDir dir;
  const std::string dump = Output(RunPythonOnSaved(book, dir, "new.xlsx", TFileFormats::Xlsx, kDumpProperties));
  EXPECT_NE(std::string::npos, dump.find("title=Fresh title\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("lastModifiedBy=Lena Last\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("Company=Globex\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("custom 3 Sooner i4 3\ncustom 5 Later lpwstr five\n")) << dump;
}

// Two custom properties with one id were read: both are kept, and the save
// stops with message 94 instead of dropping one of them.
TEST(DocumentPropertiesApi, CustomPropertiesSharingAnIdAreKeptAndStopTheSave) {
  TempDir dir;
  // The fixture script, run with --same-pid, writes same-pid.xlsx into dir with custom properties
  // that share one pid.
  xlsxtest::Python("make_props_workbook.py", testing::Quote(dir / "") + " --same-pid");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((dir / "same-pid.xlsx").string()));
  EXPECT_EQ(u"true", book.GetCustomProperty(u"Checked").Text1);
  EXPECT_EQ(u"Acme & Co", book.GetCustomProperty(u"Client").Text1);
  EXPECT_EQ(7u, book.GetCustomPropertyNames().size());
  const auto saved = dir / "same-pid-saved.xlsx";
  // The save raises message 94 instead of writing the file.
  EXPECT_EQ(94, XlsMessageOf([&] {
              book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
            }));
  // Set through the API, the id names one property: it replaces both.
  book.SetCustomProperty(u"Client", 0, u"again", 5);
  EXPECT_EQ(6u, book.GetCustomPropertyNames().size());
  // With no pid shared any more, this save must now go through without throwing.
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
}

TEST(DocumentPropertiesApi, AnXlsKeepsItsSummaryUntilThePropertiesAreRemoved) {
  const auto path = biff8test::DataPath("properties", "lo_properties.xls");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(path.string()));
  // Right after opening, both getters give the title read from the summary stream.
  EXPECT_EQ(u"Dravix title", book.GetDocumentProperty(2));
  EXPECT_EQ(u"Dravix title", book.GetFilePropertyText(2));
  const std::vector<int32_t> kept = book.GetUsedPropertyIds(true);
  EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), 2));
  for (int32_t id : kept) EXPECT_TRUE(id != 9 && id != 11 && id != 13 && id != 18) << id;

  // The user-defined properties of the document summary stream, as the
  // fixture's script lists them.
  std::ifstream listed(biff8test::DataPath("properties", "custom.txt"));
  int32_t count = 0;
  // Each line is name, tab, type number, tab, text. The count goes up once per line, so it must
  // end equal to the number of names the book reports.
  for (std::string line; std::getline(listed, line); ++count) {
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    const TDocumentCustomProperty p = book.GetCustomProperty(plat::FromUtf8(line.substr(0, tab1)));
    EXPECT_EQ(std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1)), p.PropertyType) << line;
    EXPECT_EQ(plat::FromUtf8(line.substr(tab2 + 1)), p.Text1) << line;
  }
  EXPECT_EQ(5, count);
  EXPECT_EQ(static_cast<size_t>(count), book.GetCustomPropertyNames().size());

  // The setter changes what GetFilePropertyText gives, while GetDocumentProperty still gives the
  // title as read from the file. Other properties, such as the author, stay as they were.
  book.SetFilePropertyText(2, u"Another title");
  EXPECT_EQ(u"Another title", book.GetFilePropertyText(2));
  EXPECT_EQ(u"Dravix title", book.GetDocumentProperty(2));
  EXPECT_EQ(u"Ada Author", book.GetFilePropertyText(4));
  for (int32_t id : book.GetUsedPropertyIds(true)) EXPECT_TRUE(id != 9 && id != 11 && id != 13 && id != 18) << id;

  TempDir dir;
  // Lists every stream path of the saved compound file, sorted. olefile gives the leading control
  // character of the summary stream names as \x05 in the printed list.
  constexpr const char* kStreams = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print(sorted('/'.join(e) for e in ole.listdir(streams=True, storages=False)))
)";
  const std::string before = Output(RunPythonOnSaved(book, dir, "kept.xls", TFileFormats::Xls, kStreams));
  // While the properties are kept, the saved .xls still carries the summary stream.
  EXPECT_NE(std::string::npos, before.find("\\x05SummaryInformation")) << before;
  // Removing clears both getters and the used ids. The next save writes no stream whose name holds
  // SummaryInformation, but still writes the Workbook stream.
  book.RemoveDocumentProperties();
  EXPECT_EQ(u"", book.GetDocumentProperty(2));
  EXPECT_EQ(u"", book.GetFilePropertyText(2));
  EXPECT_TRUE(book.GetUsedPropertyIds(false).empty());
  const std::string after = Output(RunPythonOnSaved(book, dir, "removed.xls", TFileFormats::Xls, kStreams));
  EXPECT_EQ(std::string::npos, after.find("SummaryInformation")) << after;
  EXPECT_NE(std::string::npos, after.find("Workbook")) << after;
}

TEST(DocumentPropertiesApi, LinkedFileNamesAreReadAndSet) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(biff8test::DataPath("xlsx", "links.xlsx").string()));
  ASSERT_GE(book.GetLinkedFileCount(), 1);
  // Linked files are counted from 1, like custom XML positions.
  EXPECT_EQ(u"C:\\Data\\Book 1.xlsx", book.GetLinkedFileName(1));
  EXPECT_EQ(5, CoreErrorOf([&] { book.GetLinkedFileName(0); }));
  // One past the count is out of range, as 0 is.
  EXPECT_EQ(5, CoreErrorOf([&] { book.SetLinkedFileName(book.GetLinkedFileCount() + 1, u"x.xlsx"); }));
  book.SetLinkedFileName(1, u"D:\\Other\\Prices.xlsx");
  EXPECT_EQ(u"D:\\Other\\Prices.xlsx", book.GetLinkedFileName(1));
  TempDir dir;
  // openpyxl refuses the DDE link of this package: the relationship of the
  // first link part is read with ElementTree.
  constexpr const char* kTargets = R"(
import sys, zipfile, xml.etree.ElementTree as ET
with zipfile.ZipFile(sys.argv[1]) as z:
    rels = ET.fromstring(z.read('xl/externalLinks/_rels/externalLink1.xml.rels'))
    print([r.get('Target') for r in rels])
)";
  const std::string targets = Output(RunPythonOnSaved(book, dir, "links.xlsx", TFileFormats::Xlsx, kTargets));
  EXPECT_NE(std::string::npos, targets.find("Prices.xlsx")) << targets;

  TDzvSpreadsheet plain;
  plain.NewFile(1);
  // A book with no links gives 6 for position 1, with a message naming the index.
  EXPECT_EQ(6, CoreErrorOf([&] { plain.GetLinkedFileName(1); }));
  EXPECT_TRUE(MessageOf([&] { plain.GetLinkedFileName(1); }).find(u"Index") != plat::UString::npos);
}

}  // namespace document_properties_api_test
}  // namespace
}  // namespace dzv
