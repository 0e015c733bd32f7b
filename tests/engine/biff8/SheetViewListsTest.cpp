// The view lists of a sheet: a LibreOffice autofilter written back byte for
// byte, custom views found by their GUIDs after a sheet copy, AUTOFILTER12
// records of custom views, and the pivot view count.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

// The sort and filter records of the first sheet, whole, in file order.
std::string FilterRecords(const fs::path& xls) {
  std::string output;
  EXPECT_EQ(0, RunCommand("/usr/bin/python3 " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " +
                              Quote(xls),
                          output));
  std::istringstream lines(output);
  std::string line, out;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    int32_t substream = 0;
    std::string id, hex;
    f >> substream >> id >> hex;
    const int32_t rid = std::stoi(id, nullptr, 16);
    if (substream == 1 && (rid == 0x0090 || rid == 0x009B || rid == 0x009D || rid == 0x009E || rid == 0x087E ||
                           rid == 0x0874 || rid == 0x0895))
      out += hex + "\n";
  }
  return out;
}

TEST(SheetViewLists, LibreOfficeAutofilterSurvivesLoadAndSave) {
  const fs::path source = DataPath("biff8", "lo_features.xls");
  const plat::TBytes bytes = plat::ReadFileBytes(source);
  TFontWorkbook api;
  TWorkbook book(&api);
  {
    plat::TMemoryStream stream(bytes);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    book.LoadFromOle(ole);
  }
  EXPECT_EQ(4, book.Sheet(0).SortAndFilter.AutoFilter.ArrowCount);
  plat::TMemoryStream input(bytes);
  TOle2File ole(input);
  plat::TMemoryStream output;
  TSaveData save;
  book.SaveToOle(ole, output, &save);
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  output.SaveToFile(ours);
  const std::string expected = FilterRecords(source);
  EXPECT_NE(std::string::npos, expected.find("9d000200"));  // AUTOFILTERINFO is there
  EXPECT_EQ(expected, FilterRecords(ours));
}

std::unique_ptr<TUserSViewBeginRecord> ViewBegin(uint8_t tag) {
  plat::TBytes body(64, 0);
  for (int i = 0; i < 16; ++i) body[i] = static_cast<uint8_t>(tag + i);
  return std::make_unique<TUserSViewBeginRecord>(TUserSViewBeginRecord::kId, body);
}

TEST(SheetViewLists, CustomViewsAreFoundByGuidAfterASheetCopy) {
  TFontWorkbook api;
  TWorkbookGlobals globals(&api);
  TWorkSheet sheet(&globals);
  sheet.CompleteDefaults();
  TCustomView* first = sheet.CustomViews.Add(ViewBegin(0x10));
  TCustomView* second = sheet.CustomViews.Add(ViewBegin(0x40));
  first->PageSetup.LeftMargin = 1.5;
  second->PageSetup.LeftMargin = 2.5;
  // The same GUID again opens the view there is.
  EXPECT_EQ(first, sheet.CustomViews.Add(ViewBegin(0x10)));
  ASSERT_EQ(2u, sheet.CustomViews.size());

  std::unique_ptr<TSheet> copy = sheet.Clone(nullptr);
  ASSERT_EQ(2u, copy->CustomViews.size());
  for (const auto& [tag, margin] : {std::pair{0x10, 1.5}, std::pair{0x40, 2.5}}) {
    const TViewGuid guid = ViewBegin(static_cast<uint8_t>(tag))->GetGuid();
    TCustomView* found = copy->FindCustomView(guid);
    ASSERT_NE(nullptr, found);
    EXPECT_NE(sheet.FindCustomView(guid), found);
    EXPECT_EQ(margin, found->PageSetup.LeftMargin);
  }
  EXPECT_EQ(nullptr, copy->FindCustomView(ViewBegin(0x70)->GetGuid()));
}

TEST(SheetViewLists, AutoFilter12CustomViewTestAndPivotViewCount) {
  plat::TBytes body(60, 0);
  for (int i = 0; i < 16; ++i) body[44 + i] = static_cast<uint8_t>(i + 1);
  for (const auto& [listId, inView] : {std::pair{0xFFFFFFFFu, true}, std::pair{0xFFFFFFFEu, false}}) {
    for (int i = 0; i < 4; ++i) body[40 + i] = static_cast<uint8_t>(listId >> (8 * i));
    EXPECT_EQ(inView, AutoFilter12InCustomView(body)) << listId;
  }
  EXPECT_EQ(1, AutoFilter12ViewGuid(body)[0]);
  EXPECT_FALSE(AutoFilter12InCustomView(plat::TBytes(59, 0xFF)));

  TPivotViewList pivots;
  pivots.Add(std::make_unique<TSxViewRecord>(0x00B0, plat::TBytes(4, 0)));
  pivots.Add(std::make_unique<TxBaseRecord>(0x00B1, plat::TBytes(4, 0)));
  pivots.Add(std::make_unique<TSxViewRecord>(0x00B0, plat::TBytes(4, 0)));
  EXPECT_EQ(3, pivots.Count());
  EXPECT_EQ(2, pivots.PivotViewCount());
}

}  // namespace
}  // namespace dzv::biff8test
