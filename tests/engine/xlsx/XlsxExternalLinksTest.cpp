// External link parts both ways: a package with two linked workbooks and a
// DDE link (links.xlsx, openpyxl's workbook with the link parts added by
// zipfile) opens with the links in the workbook's references, its formulas
// keep their "[n]" references, and our copy holds the same links (read back
// with zipfile and ElementTree) and formulas (read by openpyxl).

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellRecords.h"
#include "engine/biff8/ExternNames.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/xlsx/XlsxExternalLinks.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"

namespace dzv {
namespace {

using biff8test::Quote;
namespace fs = std::filesystem;

using xlsxtest::Python;

class XlsxExternalLinks : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_external_links.py"); }
};

TEST_F(XlsxExternalLinks, TheLinksOpenIntoTheReferences) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("links.xlsx").string()));
  TReferences& references = book.Model().Globals->References;
  std::vector<const TSupBookRecord*> links;
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i)
    if (IsWrittenExternalLink(references, i)) links.push_back(references.SupBooks[i]);
  ASSERT_EQ(3u, links.size());
  EXPECT_EQ(u"C:\\Data\\Book 1.xlsx", links[0]->GetFileName());
  ASSERT_EQ(2, links[0]->GetSheetCount());
  EXPECT_EQ(u"Costs", links[0]->GetSheetName(1, nullptr));
  ASSERT_EQ(2, links[0]->ExternNames.Count());
  EXPECT_EQ(u"Rate", links[0]->ExternNames[0]->GetName());
  EXPECT_EQ(0, links[0]->ExternNames[0]->GetSheetScope());
  EXPECT_EQ(2, links[0]->ExternNames[1]->GetSheetScope());  // sheetId 1 is the second sheet
  EXPECT_EQ(u"Prices\x03" u"Feed", links[1]->GetDdeOleLink());
  ASSERT_EQ(2, links[1]->ExternNames.Count());
  EXPECT_TRUE(links[1]->ExternNames[0]->IsDdeItem());
  // The cached values of the first book's two sheets, by type.
  ASSERT_TRUE(links[0]->SheetData);
  ASSERT_EQ(2, links[0]->SheetData->Count());
  TExternalSheetData& sales = *links[0]->SheetData->Item(0);
  EXPECT_EQ(5, sales.Count());
  const auto value = [&](int32_t row, int32_t col) {
    TCellValue v;
    if (TCellRecord* record = sales.GetCell(row, col)) record->GetValue(nullptr, v);
    return v;
  };
  EXPECT_EQ(42.0, value(1, 1).GetAsNumber());
  EXPECT_EQ(u"North", value(1, 2).GetAsString());  // no reference: after B2
  EXPECT_TRUE(value(1, 4).GetAsBoolean());
  EXPECT_EQ(ErrNA, value(2, 0).GetAsError());
  EXPECT_EQ(0.1, value(2, 1).GetAsNumber());
  EXPECT_TRUE(value(2, 2).IsEmpty());  // a shared string index is no value
  EXPECT_EQ(2, links[0]->SheetData->Item(1)->Count());
  // The extension list after the book is kept with it.
  EXPECT_EQ(1, links[0]->KeptParts.Count());
  // The model's path form separates folders with "\\".
  EXPECT_EQ(u"Sub\\Other#.xlsx", links[2]->GetFileName());
}

TEST_F(XlsxExternalLinks, OurCopyHoldsTheSameLinksAndFormulas) {
  const fs::path source = folder_->File("links.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(source.string()));
  const fs::path saved = folder_->File("links-saved.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  // An absolute path is written with its backslashes after "file:///". Of
  // the cached values, a shared string and a sheet the book does not have
  // are not kept; a cell without reference gets its own.
  std::string expected = Python("dump_links.py", Quote(source));
  expected.replace(expected.find("C:/Data/"), 8, "C:\\Data\\");
  for (const std::string line : {"  cached 0 3 C3 s 0\n", "  cached 7 1 A1 n 9\n"})
    expected.erase(expected.find(line), line.size());
  expected.replace(expected.find("None str North"), 4, "C2");
  EXPECT_EQ(expected, Python("dump_links.py", Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // Read again by us, the links are all there.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  int32_t links = 0;
  TReferences& references = again.Model().Globals->References;
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i) links += IsWrittenExternalLink(references, i);
  EXPECT_EQ(3, links);
}

TEST(XlsxExternalLinkPaths, TargetsAndPathsConvertBothWays) {
  struct Case {
    const char16_t* Target;
    const char16_t* Path;
  };
  for (const Case& c : {Case{u"file:///C:/Data/Book%201.xlsx", u"C:/Data/Book 1.xlsx"},
                        Case{u"FILE:///x.xlsx", u"FILE:///x.xlsx"}, Case{u"a%2", u"a%2"},
                        Case{u"Sub/Book%231.xlsx", u"Sub/Book#1.xlsx"}})
    EXPECT_EQ(plat::UString(c.Path), ExternalLinkTargetToPath(c.Target)) << plat::ToUtf8(c.Target);
  for (const Case& c : {Case{u"file:///C:\\Data\\Book%201.xlsx", u"C:\\Data\\Book 1.xlsx"},
                        Case{u"Sub/Book%231.xlsx", u"Sub\\Book#1.xlsx"},
                        Case{u"file:///\\\\server\\share\\a%20b.xlsx", u"\\\\server\\share\\a b.xlsx"},
                        Case{u"x%25%5e%60%7b%7d.xlsx", u"x%^`{}.xlsx"}})
    EXPECT_EQ(plat::UString(c.Target), ExternalLinkPathToTarget(c.Path)) << plat::ToUtf8(c.Path);
}

}  // namespace
}  // namespace dzv
