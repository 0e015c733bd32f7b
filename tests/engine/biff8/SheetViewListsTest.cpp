// The view lists of a sheet: a LibreOffice autofilter written back byte for
// byte, custom views found by their GUIDs after a sheet copy, AUTOFILTER12
// records of custom views, and the pivot view count.

#include <gtest/gtest.h>

#include "engine/biff8/XlsTestBook.h"

namespace dzv::biff8test {
namespace {

// The sort and filter records of the first sheet, whole, in file order.
std::string FilterRecords(const fs::path& xls) {
  std::string out;
  for (const TWalkerRecord& r : WalkerRecords(xls))
    if (r.Substream == 1 && (r.Id == 0x0090 || r.Id == 0x009B || r.Id == 0x009D || r.Id == 0x009E ||
                             r.Id == 0x087E || r.Id == 0x0874 || r.Id == 0x0895))
      out += r.Hex + "\n";
  return out;
}

TEST(SheetViewLists, LibreOfficeAutofilterSurvivesLoadAndSave) {
  const fs::path source = DataPath("biff8", "lo_features.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  EXPECT_EQ(4, book.Book.Sheet(0).SortAndFilter.AutoFilter.ArrowCount);
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  plat::TMemoryStream(book.Save()).SaveToFile(ours);
  const std::string expected = FilterRecords(source);
  EXPECT_NE(std::string::npos, expected.find("9d000200"));  // AUTOFILTERINFO is there
  EXPECT_EQ(expected, FilterRecords(ours));
}

std::unique_ptr<TUserSViewBeginRecord> ViewBegin(uint8_t tag) {
  plat::TBytes body(64, 0);
  for (int i = 0; i < 16; ++i) body[i] = static_cast<uint8_t>(tag + i);
  return std::make_unique<TUserSViewBeginRecord>(TUserSViewBeginRecord::kId, body);
}

// A damaged file's view record may be cut short, even to nothing: its GUID is
// what there is of it, the rest zero.
TEST(SheetViewLists, AShortViewRecordGivesThePartOfItsGuidItHolds) {
  const TViewGuid none = TUserSViewBeginRecord(TUserSViewBeginRecord::kId, plat::TBytes{}).GetGuid();
  EXPECT_EQ(TViewGuid{}, none);
  const TViewGuid part = TUserSViewBeginRecord(TUserSViewBeginRecord::kId, plat::TBytes{1, 2, 3}).GetGuid();
  TViewGuid expected{};
  expected[0] = 1;
  expected[1] = 2;
  expected[2] = 3;
  EXPECT_EQ(expected, part);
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
