// WINDOW2, PLV, SCL, PANE, SELECTION, the sheet window and WINDOW1.

#include <gtest/gtest.h>

#include "engine/biff8/WindowRecords.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {
namespace {

using dzvtest::XlsErrorOf;

TEST(WindowRecords, NewWorksheetWindow2) {
  TWindow2Record w(false);
  EXPECT_EQ(WrittenBody(w), (plat::TBytes{0xB6, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TWindow2Record chart(true);
  EXPECT_EQ(WrittenBody(chart), (plat::TBytes{0xB6, 0, 0, 0, 0, 0, 0x40, 0, 0, 0}));
}

TEST(WindowRecords, Window2BodiesReadAndWriteBack) {
  const plat::TBytes body{0xBE, 0x06, 3, 0, 2, 0, 0x40, 0, 0, 0, 0, 0, 0x96, 0, 0, 0, 0, 0};
  auto w = TWindow2Record::CreateFromBody(TWindow2Record::kId, body);
  EXPECT_TRUE(w->GetIsFrozen());
  EXPECT_TRUE(w->GetSelected());
  EXPECT_EQ(150, w->NormalZoom);
  EXPECT_EQ(3, w->TopRow);
  EXPECT_EQ(body, WrittenBody(*w));
  // A copy is neither selected nor shown.
  auto copy = CloneRecordAs(*w, nullptr);
  EXPECT_EQ(0x00BE, copy->Options);
  for (size_t size : {0, 9, 14, 19}) {
    EXPECT_EQ(4, XlsErrorOf([&] { TWindow2Record::CreateFromBody(TWindow2Record::kId, plat::TBytes(size, 0)); }))
        << size;
  }
}

TEST(WindowRecords, Window2OptionsAndZoom) {
  TWindow2Record w(false);
  w.SetHideZeroValues(true);
  EXPECT_EQ(0x00A6, w.Options);
  w.SetSheetOptions(0xFFFF);
  EXPECT_EQ(0x08F7 | 0x00A6, w.Options);
  w.SetNormalZoom(5);
  EXPECT_EQ(10, w.NormalZoom);
  w.SetNormalZoom(0);
  EXPECT_EQ(0, w.NormalZoom);
  w.SetPageBreakZoom(1000);
  EXPECT_EQ(400, w.PageBreakZoom);
  w.SetGridColor(TExcelColor::FromIndex(3));
  EXPECT_FALSE(w.GetOption(Window2Options::AutomaticGridColor));
  EXPECT_EQ(10, WrittenBody(w)[6]);  // palette entry 3 is BIFF8 index 10
}

TEST(WindowRecords, SclAndPlv) {
  TSCLRecord read(TSCLRecord::kId, {3, 0, 2, 0});
  EXPECT_EQ(150, read.GetZoom());
  TSCLRecord zero(TSCLRecord::kId, {3, 0, 0, 0});
  EXPECT_EQ(100, zero.GetZoom());
  TSCLRecord made(5);
  EXPECT_EQ(WrittenBody(made), (plat::TBytes{10, 0, 100, 0}));
  made.SetZoom(1000);
  EXPECT_EQ(400, made.GetZoom());

  auto plv = TPlvRecord::Create(75, true, false, true);
  EXPECT_EQ(WrittenBody(*plv), (plat::TBytes{0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 75, 0, 0x05, 0}));
  EXPECT_FALSE(plv->GetWhitespaceShown());
  plv->SetWhitespaceShown(true);
  EXPECT_TRUE(plv->GetWhitespaceShown());
}

TEST(WindowRecords, PaneRules) {
  TPaneRecord p;
  struct Case {
    int32_t SplitRow, SplitCol, Active, Normalized, Expected;
  };
  const Case cases[] = {{0, 0, 0, 3, 3}, {2, 0, 0, 2, 2}, {0, 2, 0, 1, 1}, {2, 2, 0, 0, 0},
                        {2, 0, 1, 3, 2}, {0, 2, 2, 3, 1}, {2, 2, 3, 3, 0}};
  for (const Case& c : cases) {
    p.SplitRow = c.SplitRow;
    p.SplitCol = c.SplitCol;
    p.ActivePane = c.Active;
    p.NormalizeActivePane();
    EXPECT_EQ(c.Normalized, p.ActivePane);
    EXPECT_EQ(c.Expected, p.GetExpectedPane());
    EXPECT_TRUE(p.IsValidPane(3));
    EXPECT_EQ(c.SplitRow > 0 && c.SplitCol > 0, p.IsValidPane(0));
  }
  auto read = TPaneRecord::CreateFromBody(TPaneRecord::kId, {0, 0, 3, 0, 3, 0, 0, 0, 2, 0});
  EXPECT_EQ(3, read->SplitRow);
  EXPECT_EQ(2, read->ActivePane);
  EXPECT_EQ(WrittenBody(*read), (plat::TBytes{0, 0, 3, 0, 3, 0, 0, 0, 2, 0}));
  auto shortBody = TPaneRecord::CreateFromBody(TPaneRecord::kId, {1});
  EXPECT_EQ(0, shortBody->SplitCol);
}

TEST(WindowRecords, FrozenPanesFollowInsertedRows) {
  TPaneRecord p;
  p.SplitRow = p.TopRow = 3;
  p.ArrangeInsert(TXlsCellRange::Create(1, 0, 2, DzvConsts::MaxColumn()), 1, 0, true);
  EXPECT_EQ(5, p.SplitRow);
  EXPECT_EQ(5, p.TopRow);
  p.ArrangeInsert(TXlsCellRange::Create(1, 0, 8, DzvConsts::MaxColumn()), -1, 0, true);
  EXPECT_EQ(1, p.SplitRow);
  p.ArrangeInsert(TXlsCellRange::Create(0, 0, 8, DzvConsts::MaxColumn()), 1, 0, false);
  EXPECT_EQ(1, p.SplitRow);
}

std::vector<TXlsCellRange> ManyRanges(int32_t n) {
  std::vector<TXlsCellRange> r;
  for (int32_t i = 0; i < n; ++i) r.push_back(TXlsCellRange::Create(i, i % 200, i, i % 200 + 1));
  return r;
}

TEST(WindowRecords, ManyRangesSplitIntoRecordsOf1367) {
  TWindow window;
  window.EnsureWindow2(0);
  window.Selection->SetPaneSelection(3, ManyRanges(2000), 4, 7, 9);
  TCollectingStream out;
  window.SaveToStream(out, nullptr, false);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), window.TotalSize(nullptr, false));
  // WINDOW2 (22 bytes), then two SELECTION records.
  const uint8_t* first = out.Bytes.data() + 22;
  EXPECT_EQ(0x1D, first[0]);
  EXPECT_EQ(9 + 6 * 1367, first[2] | (first[3] << 8));
  EXPECT_EQ(1367, first[11] | (first[12] << 8));
  const uint8_t* second = first + 4 + 9 + 6 * 1367;
  EXPECT_EQ(9 + 6 * 633, second[2] | (second[3] << 8));
  EXPECT_EQ(633, second[11] | (second[12] << 8));
  // Both repeat the active cell and the active range.
  EXPECT_TRUE(std::equal(first + 4, first + 11, second + 4));
  EXPECT_EQ((plat::TBytes{3, 9, 0, 7, 0, 4, 0}), plat::TBytes(second + 4, second + 11));

  // Read back, the two records give one selection.
  TSheetSelection read;
  read.LoadRecord(TBiff8SelectionRecord(0x1D, plat::TBytes(first + 4, first + 4 + 9 + 6 * 1367)));
  read.LoadRecord(TBiff8SelectionRecord(0x1D, plat::TBytes(second + 4, second + 4 + 9 + 6 * 633)));
  const std::vector<TXlsCellRange> ranges = read.GetPaneSelection(3);
  ASSERT_EQ(2000u, ranges.size());
  EXPECT_EQ(1999, ranges[1999].Top);
  EXPECT_EQ(1999 % 200 + 1, ranges[1999].Right);
  EXPECT_EQ(10, read.GetActiveCell(3).Row);
  EXPECT_EQ(8, read.GetActiveCell(3).Col);
}

TEST(WindowRecords, WhichPanesWriteTheirSelection) {
  TWindow window;
  window.EnsureWindow2(0);
  for (int32_t pane = 0; pane < 4; ++pane)
    window.Selection->SetPaneSelection(pane, {TXlsCellRange::Create(pane, 0, pane, 0)}, 0, -1, -1);
  auto panes = [&](const TSaveData* save) {
    TCollectingStream out;
    window.SaveToStream(out, const_cast<TSaveData*>(save), false);
    std::vector<int32_t> r;
    for (size_t at = 0; at + 4 <= out.Bytes.size();) {
      const int32_t id = out.Bytes[at] | (out.Bytes[at + 1] << 8);
      const size_t size = out.Bytes[at + 2] | (out.Bytes[at + 3] << 8);
      if (id == 0x1D) r.push_back(out.Bytes[at + 4]);
      at += 4 + size;
    }
    EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), window.TotalSize(save, false));
    return r;
  };
  EXPECT_EQ(panes(nullptr), std::vector<int32_t>{3});
  // Frozen without a PANE record: nothing.
  window.Window2->SetIsFrozen(true);
  EXPECT_TRUE(panes(nullptr).empty());
  window.Pane = std::make_unique<TPaneRecord>();
  window.Pane->SplitRow = 2;
  EXPECT_EQ(panes(nullptr), std::vector<int32_t>{2});
  window.Window2->SetIsFrozen(false);
  window.Pane->SplitCol = 1;
  EXPECT_EQ(panes(nullptr), (std::vector<int32_t>{3, 1, 2, 0}));
  TSaveData noSelection;
  noSelection.SaveOptions = 2;
  EXPECT_TRUE(panes(&noSelection).empty());
}

TEST(WindowRecords, FreezingMovesTheSelection) {
  TSheetSelection s;
  s.SetPaneSelection(3, {TXlsCellRange::Create(4, 5, 6, 7)}, 0, -1, -1);
  s.SetPaneSelection(1, {TXlsCellRange::Create(1, 1, 1, 1)}, 0, -1, -1);
  s.MoveForFreeze(true);
  EXPECT_TRUE(s.GetPaneSelection(3).empty());
  EXPECT_TRUE(s.GetPaneSelection(1).empty());
  ASSERT_EQ(1u, s.GetPaneSelection(0).size());
  EXPECT_EQ(5, s.GetActiveCell(0).Row);
  EXPECT_EQ(6, s.GetActiveCell(0).Col);
  s.MoveForFreeze(false);
  EXPECT_EQ(1u, s.GetPaneSelection(3).size());
}

TEST(WindowRecords, SelectionBodiesThatLieAreMessage4) {
  TSheetSelection s;
  EXPECT_EQ(4, XlsErrorOf([&] { s.LoadRecord(TBiff8SelectionRecord(0x1D, {3, 0, 0, 0, 0, 0, 0, 2, 0})); }));
  EXPECT_EQ(4, XlsErrorOf([&] { s.LoadRecord(TBiff8SelectionRecord(0x1D, {3, 0})); }));
  // A pane outside 0..3 is ignored.
  s.LoadRecord(TBiff8SelectionRecord(0x1D, {7, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(s.GetPaneSelection(p).empty());
}

TEST(WindowRecords, SelectionLimitsWhileWriting) {
  TWindow window;
  window.EnsureWindow2(0);
  window.Selection->SetPaneSelection(3, {TXlsCellRange::Create(70000, 0, 70000, 0)}, 0, -1, -1);
  TCollectingStream out;
  EXPECT_EQ(49, XlsErrorOf([&] { window.SaveToStream(out, nullptr, false); }));
  window.Selection->SetPaneSelection(3, {TXlsCellRange::Create(0, 300, 0, 300)}, 0, -1, -1);
  EXPECT_EQ(50, XlsErrorOf([&] { window.SaveToStream(out, nullptr, false); }));
}

TEST(WindowRecords, Window1) {
  TWindow1Record w;
  EXPECT_EQ(WrittenBody(w), (plat::TBytes{0, 0, 0, 0, 0xF9, 0x51, 0x47, 0x31, 0x38, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02}));
  w.SetWindowWidth(0);
  w.SetOptions(0x1238);
  w.SetActiveSheet(2);
  EXPECT_EQ(1, w.GetWindowWidth());
  const plat::TBytes body = WrittenBody(w);
  EXPECT_EQ(1, body[4]);
  EXPECT_EQ(0, body[9]);
  EXPECT_EQ(2, body[10]);
  TSaveData asIs;
  asIs.SaveOptions = 4;
  TCollectingStream out;
  w.SaveToStream(out, &asIs, 0);
  EXPECT_EQ(0, out.Bytes[8]);
  EXPECT_EQ(0x12, out.Bytes[13]);
}

TEST(WindowRecords, NotStorableRecordsCannotBeWritten) {
  TNotStorableRecord r;
  EXPECT_EQ(-1, r.GetRecordId());
  TCollectingStream out;
  EXPECT_THROW(r.SaveToStream(out, nullptr, 0), EDudoZovCoreException);
  EXPECT_THROW(r.Clone(nullptr), EDudoZovCoreException);
  EXPECT_THROW((void)r.TotalSize(), EDudoZovCoreException);
}

}  // namespace
}  // namespace dzv
