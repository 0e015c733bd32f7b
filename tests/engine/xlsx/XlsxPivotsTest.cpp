// Pivot caches, pivot tables, slicers and timelines of .xlsx packages kept
// through a round trip: a LibreOffice pivot (pivot_lo.xlsx, made by
// make_pivot_lo.py) and packages of make_pivot_packages.py, checked with
// dump_pivots.py (zipfile and ElementTree), openpyxl and LibreOffice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxPivots.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_pivots_test {

using biff8test::Quote;
namespace fs = std::filesystem;
using xlsxtest::Python;

class XlsxPivots : public xlsxtest::TPackageSuite {
 protected:
  // MakePackages runs the script only once per test run, so every test opens the same generated
  // files and has to save under a name of its own.
  static void SetUpTestSuite() { MakePackages("make_pivot_packages.py"); }

  static fs::path Source(const std::string& name) {
    // Only pivot_lo.xlsx comes from tests/data/xlsx; any other name is looked up among the
    // generated packages.
    return name == "pivot_lo.xlsx" ? biff8test::DataPath("xlsx", name) : folder_->File(name);
  }
  static void Open(TDzvSpreadsheet& book, const std::string& name) {
    book.OpenFile(plat::FromUtf8(Source(name).string()));
  }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
  // Rows inserted before row first (1-based) of the active sheet.
  static void InsertRows(TDzvSpreadsheet& book, int32_t first, int32_t count) {
    // The range handed over is the single cell at row first, column 1, and count goes in as the
    // number of rows; the remaining arguments are the same on every call.
    book.InsertAndCopyRange(TXlsCellRange::Create(first, 1, first, 1), first, 1, count, 2, 2, nullptr, 0, 0);
  }
  static std::vector<std::string> Dump(const fs::path& file) { return xlsxtest::Lines(Python("dump_pivots.py", Quote(file))); }
  // The lines of the dump that start with prefix.
  static std::vector<std::string> Lines(const fs::path& file, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : Dump(file))
      if (line.starts_with(prefix)) lines.push_back(line);
    return lines;
  }
  // Every line gets its own newline, the last one included, which is why each expected string
  // below ends in one.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// What openpyxl reads of the pivot tables of a sheet: name, location, and
// the cache's source.
std::string OpenpyxlPivots(const fs::path& file, const std::string& sheet) {
  // The sheet name is pasted into the snippet's source. Each pivot prints as name, location,
  // source sheet, source ref and source name; None marks a field openpyxl gives no value for.
  return xlsxtest::PythonCode(
      "import openpyxl, sys\n"
      "for p in openpyxl.load_workbook(sys.argv[1])['" + sheet + "']._pivots:\n"
      "    s = p.cache.cacheSource.worksheetSource\n"
      "    print(p.name, p.location.ref, s.sheet if s else None, s.ref if s else None, s.name if s else None)\n",
      file);
}

TEST_F(XlsxPivots, ALibreOfficePivotIsWrittenInvalidAndToRefreshWithoutItsRecords) {
  TDzvSpreadsheet book;
  Open(book, "pivot_lo.xlsx");
  // Sheet 2 holds the one pivot table, Sales, and sheet 1 holds none; the next test treats sheet 2
  // as the report and sheet 1 as the source's sheet, Data.
  book.SetActiveSheet(2);
  EXPECT_EQ(1, book.GetPivotTableCount());
  book.SetActiveSheet(1);
  EXPECT_EQ(0, book.GetPivotTableCount());
  const fs::path saved = Save(book, "lo_round.xlsx");
  const std::string dump = Joined(Dump(saved));
  // The cache goes out marked invalid and to refresh on load, with no relationship, and the next
  // check finds no pivotCacheRecords part, so its records are not written.
  EXPECT_NE(std::string::npos,
            dump.find("cache xl/pivotCache/pivotCacheDefinition1.xml attrs=invalid,recordCount,createdVersion,"
                      "refreshOnLoad,upgradeOnRefresh rels=0 source=<cacheSource type=\"worksheet\">"
                      "<worksheetSource ref=\"A1:C20\" sheet=\"Data\" /></cacheSource>"))
      << dump;
  EXPECT_EQ(std::string::npos, dump.find("pivotCacheRecords")) << dump;
  // The pivot table part names its cache part by path and keeps cacheId 1, the same id the
  // workbook's pivotCache entry carries.
  EXPECT_NE(std::string::npos, dump.find("sheet Report pivot xl/pivotTables/pivotTable1.xml name=Sales cacheId=1 "
                                         "location=A5:B10 cache=xl/pivotCache/pivotCacheDefinition1.xml"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("wb pivotCache 1 xl/pivotCache/pivotCacheDefinition1.xml")) << dump;
  // A sheet without slicers or timelines writes none of their extensions.
  EXPECT_EQ(std::string::npos, dump.find("sheet Report ext")) << dump;
  // The trailing None is the source's name: a range source has a sheet and a ref but no name.
  EXPECT_EQ("Sales A5:B10 Data A1:C20 None\n", OpenpyxlPivots(saved, "Report"));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxPivots, LocationsFollowRowsOfTheirSheetAndSourcesRowsOfTheirs) {
  TDzvSpreadsheet book;
  Open(book, "pivot_lo.xlsx");
  book.SetActiveSheet(2);
  // Sheet 2 is the report: two rows above row 5 move the location A5:B10 down to A7:B12 and leave
  // the source as it is.
  InsertRows(book, 1, 2);
  // Rows inserted in the source's sheet grow the source, not the location.
  book.SetActiveSheet(1);
  // Sheet 1 is Data: three rows at row 5 fall inside A1:C20 and grow it to A1:C23, while the
  // location stays where it is.
  InsertRows(book, 5, 3);
  const fs::path saved = Save(book, "lo_rows.xlsx");
  EXPECT_EQ("Sales A7:B12 Data A1:C23 None\n", OpenpyxlPivots(saved, "Report"));
  // Deleted rows shrink the source again; a move of the location's block
  // takes it along.
  InsertRows(book, 30, 1);
  book.DeleteRangeOnActiveSheet(TXlsCellRange::Create(2, 1, 4, 1), 2);
  book.SetActiveSheet(2);
  // Moving the block A7:B12 to row 8, column 4 gives D8:E13, and the pivot location moves with it.
  book.MoveRange(TXlsCellRange::Create(7, 1, 12, 2), 8, 4, 0, 0);
  const fs::path moved = Save(book, "lo_moved.xlsx");
  EXPECT_EQ("Sales D8:E13 Data A1:C20 None\n", OpenpyxlPivots(moved, "Report"));
}

TEST_F(XlsxPivots, LibreOfficeConvertingOurFileKeepsThePivot) {
  TDzvSpreadsheet book;
  Open(book, "pivot_lo.xlsx");
  const fs::path saved = Save(book, "for-lo.xlsx");
  const fs::path out = folder_->File("lo");
  std::string output;
  // LibreOffice writes its own copy into the folder lo under the same file name. Only the source
  // and the location are checked, with spaces around each so that it matches a whole field.
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1",
                                     output))
      << output;
  const std::string theirs = OpenpyxlPivots(out / "for-lo.xlsx", "Report");
  EXPECT_NE(std::string::npos, theirs.find(" Data A1:C20 ")) << theirs;
  EXPECT_NE(std::string::npos, theirs.find(" A5:B10 ")) << theirs;
}

TEST_F(XlsxPivots, OnlyTheCachesOfPivotTablesAreWrittenUnderTheirIds) {
  TDzvSpreadsheet book;
  Open(book, "pivot_caches.xlsx");
  // Three caches are read, and nothing is kept as extension data of the workbook.
  EXPECT_EQ(3, book.Model().Globals->GetPivotCacheCount());
  EXPECT_FALSE(book.Model().Globals->HasExtensionData());
  const fs::path saved = Save(book, "caches.xlsx");
  // The count is taken again after the save, which shows that saving also drops the unused cache
  // from the model.
  EXPECT_EQ(2, book.Model().Globals->GetPivotCacheCount());
  // Cache 3, which no pivot table uses, is gone; 5 and 6 keep their ids
  // and the pivot tables name their parts.
  EXPECT_EQ("wb pivotCache 5 xl/pivotCache/pivotCacheDefinition1.xml\n"
            "wb pivotCache 6 xl/pivotCache/pivotCacheDefinition2.xml\n",
            Joined(Lines(saved, "wb pivotCache")));
  EXPECT_EQ("sheet Report pivot xl/pivotTables/pivotTable1.xml name=OnFive cacheId=5 location=B4:C8 "
            "cache=xl/pivotCache/pivotCacheDefinition1.xml\n"
            "sheet Report pivot xl/pivotTables/pivotTable2.xml name=OnSix cacheId=6 location=E4:F8 "
            "cache=xl/pivotCache/pivotCacheDefinition2.xml\n",
            Joined(Lines(saved, "sheet Report pivot")));
  // The marks read as "0" come back set, invalid first and the refresh
  // marks last; the relationship id goes; a source without content stays.
  const std::vector<std::string> caches = Lines(saved, "cache ");
  ASSERT_EQ(2u, caches.size());
  // The source names the table Sales instead of a sheet and range, and openpyxl reports that name
  // as the fifth field below.
  EXPECT_EQ("cache xl/pivotCache/pivotCacheDefinition1.xml attrs=invalid,Ignorable,refreshedBy,recordCount,"
            "createdVersion,refreshOnLoad,upgradeOnRefresh rels=0 source=<cacheSource type=\"worksheet\">"
            "<worksheetSource name=\"Sales\" /></cacheSource>",
            caches[0]);
  // A scenario source has no worksheetSource child, which is why OnSix prints None three times
  // below.
  EXPECT_NE(std::string::npos, caches[1].find("source=<cacheSource type=\"scenario\" />")) << caches[1];
  EXPECT_EQ("OnFive B4:C8 None None Sales\nOnSix E4:F8 None None None\n", OpenpyxlPivots(saved, "Report"));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxPivots, ACacheSourcedFromATableFollowsItsRename) {
  TDzvSpreadsheet book;
  Open(book, "pivot_caches.xlsx");
  // RenameTable returns the name it gave, here the one asked for; the cache's source then refers
  // to the table by that name.
  EXPECT_EQ(u"Sales2024", book.RenameTable(u"Sales", u"Sales2024"));
  const fs::path saved = Save(book, "renamed.xlsx");
  EXPECT_EQ("OnFive B4:C8 None None Sales2024\nOnSix E4:F8 None None None\n", OpenpyxlPivots(saved, "Report"));
}

TEST_F(XlsxPivots, ACopiedSheetTakesItsPivotTablesOnTheSameCaches) {
  TDzvSpreadsheet book;
  Open(book, "pivot_caches.xlsx");
  // Sheet 3 then holds the copy of Report and counts the same two pivot tables.
  book.InsertAndCopySheets(2, 3, 1);
  book.SetActiveSheet(3);
  EXPECT_EQ(2, book.GetPivotTableCount());
  const fs::path saved = Save(book, "copied_pivots.xlsx");
  const std::string pivots = Joined(Lines(saved, "sheet "));
  // The copied tables get new parts, pivotTable3 onward, but keep cacheIds 5 and 6, so the next
  // check still finds only two caches.
  EXPECT_NE(std::string::npos, pivots.find("pivot xl/pivotTables/pivotTable3.xml name=OnFive cacheId=5 location=B4:C8 "
                                           "cache=xl/pivotCache/pivotCacheDefinition1.xml"))
      << pivots;
  EXPECT_EQ(2u, Lines(saved, "wb pivotCache").size());
}

TEST_F(XlsxPivots, SlicersAndTimelinesComeBackUnchangedUnderConsecutiveParts) {
  TDzvSpreadsheet book;
  Open(book, "slicers.xlsx");
  // The timelines keep their pivot cache though no pivot table uses it.
  InsertRows(book, 1, 2);
  const fs::path saved = Save(book, "slicers_round.xlsx");
  // Data's three extension items keep their order; the slicer parts are numbered 1 to 3 across
  // both slicer lists, and the timeline part follows.
  EXPECT_EQ("sheet Data ext {A8765BA9-456A-4dab-B4F3-ACF838C121DE} xl/slicers/slicer1.xml xl/slicers/slicer2.xml\n"
            "sheet Data ext {3A4CF648-6AED-40f4-86FF-DC5316D8AED3} xl/slicers/slicer3.xml\n"
            "sheet Data ext {7E03D99C-DC04-49d9-9315-930204A7B6E9} xl/timelines/timeline1.xml\n",
            Joined(Lines(saved, "sheet Data ext")));
  // There are four workbook extension items, and the second names the one pivot cache part
  // written.
  EXPECT_EQ("wbext {BBE1A952-AA13-448e-AADC-164F8A28A991} xl/slicerCaches/slicerCache1.xml "
            "xl/slicerCaches/slicerCache2.xml\n"
            "wbext {A2CB5862-8E78-49c6-8D9D-AF26E26ADB89} xl/pivotCache/pivotCacheDefinition1.xml\n"
            "wbext {D0CA8CA8-9F24-4464-BF8E-62219DCF47F9} xl/timelineCaches/timelineCache1.xml\n"
            "wbext {46BE6895-7355-4a93-B00E-2C351335B9C9} xl/slicerCaches/slicerCache3.xml\n",
            Joined(Lines(saved, "wbext")));
  // Each part's root element is as it was read, whatever rows came in.
  EXPECT_EQ("same\n", xlsxtest::PythonCode(
                          "import re, sys, zipfile\n"
                          "a, b = zipfile.ZipFile('" + Source("slicers.xlsx").string() + "'), zipfile.ZipFile(sys.argv[1])\n"
                          "root = lambda t: re.sub(r'^<\\?xml[^>]*\\?>\\s*', '', t.decode()).strip()\n"
                          "names = [n for n in a.namelist() if re.search('slicer|timeline', n) and '_rels' not in n]\n"
                          "bad = [n for n in names if root(a.read(n)) != root(b.read(n))]\n"
                          "print('same' if len(names) == 8 and not bad else bad)\n",
                          saved));
  // lint_xlsx.py must print nothing, and Python folds the script's stderr into what it returns.
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxPivots, ACopiedSheetHasNoSlicersOrTimelines) {
  TDzvSpreadsheet book;
  Open(book, "slicers.xlsx");
  // The copy of Data takes no slicer or timeline: every sheet extension line still belongs to
  // Data, and the parts stay at three slicers and one timeline.
  book.InsertAndCopySheets(1, 2, 1);
  const fs::path saved = Save(book, "slicers_copied.xlsx");
  const std::vector<std::string> exts = Lines(saved, "sheet ");
  ASSERT_EQ(3u, exts.size()) << Joined(exts);
  for (const std::string& line : exts) EXPECT_TRUE(line.starts_with("sheet Data ext ")) << line;
  EXPECT_EQ(3u, Lines(saved, "part xl/slicers/").size());
  EXPECT_EQ(1u, Lines(saved, "part xl/timelines/").size());
}

}  // namespace xlsx_pivots_test
}  // namespace
}  // namespace dzv
