// Column information: COLINFO runs expanded to one entry per column and
// written back as runs, range saves, inserted and copied columns, outline
// levels; LibreOffice workbooks whose COLINFO records, loaded and written
// again, give xlrd the same colinfo_map.

#include <gtest/gtest.h>

#include <fstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsOtherRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Rec;

std::unique_ptr<TColInfoRecord> ColInfo(uint16_t first, uint16_t last, uint16_t width, uint16_t xf = 15,
                                        uint16_t options = 0) {
  plat::TBytes b(12);
  for (auto [pos, v] : {std::pair<size_t, uint16_t>{0, first}, {2, last}, {4, width}, {6, xf}, {8, options}})
    SetWord(b, pos, v);
  return std::make_unique<TColInfoRecord>(TColInfoRecord::kId, std::move(b));
}

// (first, last, width) of every COLINFO the list writes.
std::vector<std::array<int, 3>> Written(const std::function<void(TOle2File&)>& write) {
  std::vector<std::array<int, 3>> out;
  const plat::TBytes s = kit::SaveWith(write);
  for (size_t p = 0; p + 4 <= s.size(); p += 16) {
    EXPECT_EQ(GetWord(s, p), 0x7D);
    EXPECT_EQ(GetWord(s, p + 2), 12);
    EXPECT_EQ(GetWord(s, p + 14), 0);
    out.push_back({GetWord(s, p + 4), GetWord(s, p + 6), GetWord(s, p + 8)});
  }
  return out;
}

using Runs = std::vector<std::array<int, 3>>;

TEST(XlsColInfo, RunsExpandAndJoinAgain) {
  TColInfoList l;
  l.AddRecord(ColInfo(2, 5, 3000));
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.GetItems(3).Column, 5);
  EXPECT_EQ(Written([&](TOle2File& f) { l.SaveToStream(f); }), (Runs{{2, 5, 3000}}));
  EXPECT_EQ(l.TotalSize(), 16);

  // Equal but not neighbours; neighbours but not equal; a hidden one.
  TColInfoList m;
  m.AddRecord(ColInfo(4, 4, 3000));
  m.AddRecord(ColInfo(2, 2, 3000));
  m.AddRecord(ColInfo(7, 7, 3000));
  m.AddRecord(ColInfo(8, 8, 2000));
  m.AddRecord(ColInfo(9, 9, 2000, 15, 1));
  EXPECT_EQ(Written([&](TOle2File& f) { m.SaveToStream(f); }),
            (Runs{{2, 2, 3000}, {4, 4, 3000}, {7, 7, 3000}, {8, 8, 2000}, {9, 9, 2000}}));
  EXPECT_EQ(m.TotalSize(), 80);

  // A column given again keeps one entry with the later settings.
  m.AddRecord(ColInfo(3, 4, 1000));
  EXPECT_EQ(m.Count(), 6);
  int32_t i = 0;
  ASSERT_TRUE(m.Find(4, i));
  EXPECT_EQ(m.GetItems(i).Width, 1000);
  EXPECT_FALSE(m.Find(5, i));
  EXPECT_EQ(m.GetItems(i).Column, 7);
  m.Add(TColInfo(1, 100, 15, 0));
  EXPECT_FALSE(m.Sorted);
  EXPECT_TRUE(m.Find(1, i));  // sorts first
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(m.Sorted);
}

TEST(XlsColInfo, ColumnsPast255) {
  TColInfoList l;
  l.AddRecord(ColInfo(250, 0xFFFF, 500));  // reaches past the sheet: entries stop at 256
  EXPECT_EQ(l.Count(), 7);
  EXPECT_EQ(Written([&](TOle2File& f) { l.SaveToStream(f); }), (Runs{{250, 256, 500}}));
  // A run that starts at 256 ends the writing.
  l.GetItems(6).Width = 900;
  l.Add(TColInfo(300, 1, 15, 0));
  EXPECT_EQ(Written([&](TOle2File& f) { l.SaveToStream(f); }), (Runs{{250, 255, 500}}));
  EXPECT_EQ(l.TotalSize(), 16);
}

TEST(XlsColInfo, RangeSaveTakesItsColumnsOnly) {
  TColInfoList l;
  l.AddRecord(ColInfo(0, 30, 2000));
  l.GetItems(15).Width = 4000;
  const TXlsCellRange range{10, 0, 20, 65535};
  EXPECT_EQ(Written([&](TOle2File& f) { l.SaveRangeToStream(f, range); }),
            (Runs{{10, 14, 2000}, {15, 15, 4000}, {16, 20, 2000}}));
  EXPECT_EQ(l.TotalRangeSize(range), 48);
  const TXlsCellRange none{40, 0, 50, 10};
  EXPECT_EQ(l.TotalRangeSize(none), 0);
  EXPECT_TRUE(Written([&](TOle2File& f) { l.SaveRangeToStream(f, none); }).empty());
}

TEST(XlsColInfo, OutlineLevelsAndGuts) {
  TColInfo c(1, 100, 15, 0x1001);
  c.SetColOutlineLevel(9);
  EXPECT_EQ(c.GetColOutlineLevel(), 1);
  EXPECT_EQ(c.Options, 0x1101);
  c.SetColOutlineLevel(5);
  EXPECT_EQ(c.Options, 0x1501);

  TColInfoList l;
  TGutsRecord guts(0x80, plat::TBytes(8, 0));
  l.CalcGuts(guts);
  EXPECT_EQ(guts.ColLevel(), 0);
  l.Add(c);
  l.Add(TColInfo(2, 100, 15, 0x0200));
  l.CalcGuts(guts);
  EXPECT_EQ(guts.ColLevel(), 6);  // level 5, stored plus one
}

TEST(XlsColInfo, InsertedAndCopiedColumns) {
  TColInfoList l;
  for (uint16_t col : {1, 3, 5, 8}) l.Add(TColInfo(col, uint16_t(1000 + col), 15, 0));
  TSheetInfo other;
  other.InsSheet = 1;
  other.FormulaSheet = 2;
  l.ArrangeInsertCols(3, 2, other);  // another sheet: nothing moves
  EXPECT_EQ(l.GetItems(1).Column, 3);
  TSheetInfo here;
  l.ArrangeInsertCols(3, 2, here);
  std::vector<int> cols;
  for (int32_t i = 0; i < l.Count(); ++i) cols.push_back(l.GetItems(i).Column);
  EXPECT_EQ(cols, (std::vector<int>{1, 5, 7, 10}));

  // Columns 5-7 copied twice to 20: targets 20-22 and 23-25.
  l.CopyCols(5, 7, 20, 2, here);
  cols.clear();
  std::vector<int> widths;
  for (int32_t i = 0; i < l.Count(); ++i) {
    cols.push_back(l.GetItems(i).Column);
    widths.push_back(l.GetItems(i).Width);
  }
  EXPECT_EQ(cols, (std::vector<int>{1, 5, 7, 10, 20, 22, 23, 25}));
  EXPECT_EQ(widths, (std::vector<int>{1001, 1003, 1005, 1008, 1003, 1005, 1003, 1005}));

  // Copying onto an existing entry replaces it; a copy onto itself is skipped.
  l.CopyCols(1, 1, 5, 1, here);
  l.CopyCols(7, 7, 7, 1, here);
  cols.clear();
  widths.clear();
  for (int32_t i = 0; i < l.Count(); ++i) {
    cols.push_back(l.GetItems(i).Column);
    widths.push_back(l.GetItems(i).Width);
  }
  EXPECT_EQ(cols, (std::vector<int>{1, 5, 7, 10, 20, 22, 23, 25}));
  EXPECT_EQ(widths, (std::vector<int>{1001, 1001, 1005, 1008, 1003, 1005, 1003, 1005}));
}

std::vector<std::string> XlrdColInfo(const std::string& file) {
  const std::string out = file + ".colinfo.txt";
  std::string log;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" DVX_TEST_DATA_DIR "/legacyxls/xlrd_legacy.py' colinfo '" + file +
                                "' '" + out + "'",
                            log),
            0)
      << log;
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class ColInfoFixture : public testing::TestWithParam<const char*> {};

// Every sheet's COLINFO records go through the list and are written in
// their place; xlrd reads the same widths, formats, hidden flags, levels.
TEST_P(ColInfoFixture, XlrdReadsTheSameColumns) {
  const std::string file = std::string(DVX_TEST_DATA_DIR) + "/" + GetParam();
  const plat::TBytes bytes = kit::ReadBytes(file);
  plat::TMemoryStream in(bytes);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  std::vector<std::unique_ptr<TColInfoList>> sheets;
  for (auto& r : records) {
    if (r->Id == 0x0809) sheets.push_back(std::make_unique<TColInfoList>());
    if (dynamic_cast<TColInfoRecord*>(r.get()))
      sheets.back()->AddRecord(std::unique_ptr<TColInfoRecord>(static_cast<TColInfoRecord*>(r.release())));
  }
  // The globals have no COLINFO: blocks are numbered from the first sheet.
  std::vector<TColInfoList*> withColumns;
  for (auto& s : sheets)
    if (s->Count() > 0) withColumns.push_back(s.get());
  ASSERT_FALSE(withColumns.empty());
  const plat::TBytes stream =
      kit::ReplaceRecords(kit::OurStream(bytes, u"Workbook"), [](uint16_t id) { return id == 0x7D; }, [&](int k) {
        TColInfoList* l = withColumns.at(static_cast<size_t>(k));
        const plat::TBytes out = kit::SaveWith([&](TOle2File& f) { l->SaveToStream(f); });
        EXPECT_EQ(static_cast<int64_t>(out.size()), l->TotalSize());
        return out;
      });
  kit::Scratch dir;
  const std::string saved = (dir / "columns.xls").string();
  kit::WriteBytes(saved, kit::WrapWorkbook(stream));
  const std::vector<std::string> before = XlrdColInfo(file);
  EXPECT_GT(before.size(), 256u);
  EXPECT_EQ(XlrdColInfo(saved), before);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ColInfoFixture,
                         testing::Values("legacyxls/lo_columns.xls", "biff8/gnumeric.xls", "biff8/lo_workbook.xls"));

}  // namespace
}  // namespace legacyxls
