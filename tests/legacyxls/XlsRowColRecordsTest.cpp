// Row and cell records: the length check, moving with inserted rows, the
// ROW record's fields, the joining writer and the ROW list's slots.

#include <gtest/gtest.h>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::OnSheet;
using kit::Rec;

// A cell that joins with the next column of its own id, saving a header
// (first), its column (every part) and a trailer (last), as the joined
// blank and number cells do.
class TJoinCell : public TCellRecord {
 public:
  using TCellRecord::TCellRecord;
  // A cell joins only a TJoinCell that sits in the next column and not past MaxCol. Cells 1, 2 and
  // 3 form a run, and 3 stops at the plain cell 4.
  bool CanJoinNext(const TCellRecord* next, int32_t MaxCol) const override {
    return dynamic_cast<const TJoinCell*>(next) && next->Column() == Column() + 1 && next->Column() <= MaxCol;
  }
  void SaveFirstMul(TOle2File& w, uint16_t size) const override {
    // size counts the 4-byte header, so the header's length field is size - 4.
    w.WriteHeader(Id, static_cast<uint16_t>(size - 4));
    w.Write16(Column());
  }
  void SaveMidMul(TOle2File& w) const override { w.Write16(Column()); }
  void SaveLastMul(TOle2File& w) const override {
    w.Write16(Column());
    w.Write16(0xEEEE);
  }
  // The first part is the 4-byte header plus a column word, the middle part is a column word, and
  // the last part is a column word plus a trailer word.
  int64_t TotalSizeFirst() const override { return 6; }
  int64_t TotalSizeMid() const override { return 2; }
  int64_t TotalSizeLast() const override { return 4; }
  LEGACYXLS_RECREATE(TJoinCell)
};

// The 6-byte body holds the row, the column and an XF word of 15.
std::unique_ptr<TCellRecord> Cell(uint16_t id, int row, int col, bool joins) {
  plat::TBytes b(6);
  SetWord(b, 0, uint16_t(row));
  SetWord(b, 2, uint16_t(col));
  SetWord(b, 4, 15);
  if (joins) return std::make_unique<TJoinCell>(id, b);
  return std::make_unique<TCellRecord>(id, b);
}

TEST(XlsRowColRecords, ShortBodiesRaiseTheRecordId) {
  // Each id given a 3-byte body is rejected, and the message carries the id in hex.
  for (uint16_t id : {0x0201, 0x0203, 0x0205, 0x027E, 0x0208}) {
    const std::string m = MessageOf([&] { CreateRecordOfId(id, {1, 2, 3}); });
    char want[64];
    std::snprintf(want, sizeof want, "Record with ID 0x%X is invalid", id);
    EXPECT_EQ(m, want);
  }
  // Through the stream: a 3-byte NUMBER ends the load with the same message.
  const plat::TBytes stream = kit::Cat({Rec(0x0203, {1, 2, 3}), Rec(0x000A, {})});
  EXPECT_EQ(MessageOf([&] { kit::LoadStream(stream); }), "Record with ID 0x203 is invalid");
}

TEST(XlsRowColRecords, InsertRowsMovesOnlyOnTheChangedSheet) {
  auto c = Cell(0x0203, 10, 5, false);
  // Row 10 is at or past the insert row 10, so it moves down 3 to 13. Column 5 is before column 6,
  // so it stays.
  c->ArrangeInsertRowsAndCols(10, 3, 6, 2, OnSheet(0));
  EXPECT_EQ(c->Row(), 13);
  EXPECT_EQ(c->Column(), 5);
  // With row 0 and -13 rows, row 13 goes back to 0. Column 5 is at the insert column 5, so it
  // moves to 6.
  c->ArrangeInsertRowsAndCols(0, -13, 5, 1, OnSheet(0));
  EXPECT_EQ(c->Row(), 0);
  EXPECT_EQ(c->Column(), 6);
  TSheetInfo other = OnSheet(1);
  other.FormulaSheet = 0;
  // The change is on another sheet, so the cell does not move.
  c->ArrangeInsertRowsAndCols(0, 5, 0, 5, other);
  EXPECT_EQ(c->Row(), 0);
  c->ArrangeInsertRowsAndCols(0, 5, 0, 5, OnSheet(-1));
  EXPECT_EQ(c->Row(), 0);

  auto far = Cell(0x0203, 65530, 1, false);
  // 65530 + 10 = 65540 is past 65535, so the move fails and the row stays at 65530.
  EXPECT_EQ(MessageOf([&] { far->ArrangeInsertRowsAndCols(65530, 10, 0, 0, OnSheet(0)); }),
            "Too many entries for this kind of record (65540 out of a maximum of 65535)");
  EXPECT_EQ(far->Row(), 65530);
  // Column 1 + 255 = 256 is past the column limit of 255.
  EXPECT_EQ(MessageOf([&] { far->ArrangeInsertRowsAndCols(0, 0, 0, 255, OnSheet(0)); }),
            "Too many entries for this kind of record (256 out of a maximum of 255)");
  far->ArrangeCopyRowsAndCols(10, 0);  // copies wrap, unchecked
  // The 16-bit row wraps: 65530 + 10 = 65540, which is 4 after subtracting 65536.
  EXPECT_EQ(far->Row(), 4);
}

TEST(XlsRowColRecords, CreateFromDataAndBaseHooks) {
  auto c = TCellRecord::CreateFromData(0x0201, 6, 7, 3, 21);
  // The body is the row 7, the column 3 and the XF 21, each as a little-endian word.
  EXPECT_EQ(c->Data, plat::TBytes({7, 0, 3, 0, 21, 0}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(c->GetValue()));
  EXPECT_FALSE(c->CanJoinNext(c.get(), 255));
  // The base cell never joins, so every part is its whole record: a 4-byte header plus its 6-byte
  // body.
  EXPECT_EQ(c->TotalSizeFirst(), 10);
  EXPECT_EQ(c->TotalSizeMid(), 10);
  EXPECT_EQ(c->TotalSizeLast(), 10);
}

TEST(XlsRowColRecords, StandardRowAndItsFlags) {
  auto r = TRowRecord::CreateStandard(4);
  EXPECT_EQ(r->Data, plat::TBytes({4, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 1, 15, 0}));
  EXPECT_EQ(r->Height(), 255);
  EXPECT_EQ(r->XF(), 15);
  EXPECT_FALSE(r->IsHidden());
  EXPECT_TRUE(r->IsAutoHeight());
  EXPECT_FALSE(r->IsModified());
  EXPECT_FALSE(r->IsFormatted());
  // Setting the XF also sets the formatted and modified flags.
  r->SetXF(20);
  EXPECT_EQ(r->XF(), 20);
  EXPECT_TRUE(r->IsFormatted());
  EXPECT_TRUE(r->IsModified());

  r->ManualHeight();
  EXPECT_FALSE(r->IsAutoHeight());
  r->AutoHeight();
  EXPECT_TRUE(r->IsAutoHeight());
  r->Hide(true);
  EXPECT_TRUE(r->IsHidden());
  r->Hide(false);
  EXPECT_FALSE(r->IsHidden());
  r->SetRowOutlineLevel(9);  // 9 & 7
  EXPECT_EQ(r->Options() & 7, 1);
  EXPECT_TRUE(r->IsFormatted());

  // Formatted word with high bits: only the low 12 bits are the XF.
  plat::TBytes body = r->Data;
  // The XF is read from only the low 12 bits, so 0xF123 gives 0x123.
  SetWord(body, 14, 0xF123);
  SetWord(body, 8, 0x7777);
  TRowRecord loaded(0x0208, body);
  EXPECT_EQ(loaded.XF(), 0x123);
  EXPECT_EQ(GetWord(loaded.Data, 8), 0);  // cleared on load
}

TEST(XlsRowColRecords, RowSavedForAColumnRangeStaysUnchanged) {
  auto r = TRowRecord::CreateStandard(3);
  r->SetMinCol(2);
  r->SetMaxCol(10);
  // The saved copy is limited to columns 4 and 6, so it stores 4 and 7, an end one past the last
  // column. The record's own 2 and 10 stay unchanged.
  const plat::TBytes out = kit::SaveWith([&](TOle2File& f) { r->SaveRangeToStream(f, 4, 6); });
  // 20 bytes is the 4-byte header plus the 16-byte body.
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(GetWord(out, 0), 0x0208);
  EXPECT_EQ(GetWord(out, 2), 16);
  EXPECT_EQ(GetWord(out, 4 + 2), 4);
  EXPECT_EQ(GetWord(out, 4 + 4), 7);
  EXPECT_EQ(r->MinCol(), 2);
  EXPECT_EQ(r->MaxCol(), 10);
  // Inside the range nothing changes.
  const plat::TBytes whole = kit::SaveWith([&](TOle2File& f) { r->SaveRangeToStream(f, 0, 255); });
  EXPECT_EQ(plat::TBytes(whole.begin() + 4, whole.end()), r->Data);
}

TEST(XlsRowColRecords, JoiningWriterRunsAndRanges) {
  TCellRecordList row;
  row.Add(Cell(0x0203, 2, 1, true));
  row.Add(Cell(0x0203, 2, 2, true));
  row.Add(Cell(0x0203, 2, 3, true));
  row.Add(Cell(0x0203, 2, 4, false));  // a plain cell after the run
  row.Add(Cell(0x0203, 2, 9, true));   // alone: nothing follows in the next column
  const TXlsCellRange cols1to3{1, 0, 3, 100};
  // The run 1-3 saves as a first part of 6, a middle part of 2 and a last part of 4. The plain
  // cell 4 lies outside the range.
  EXPECT_EQ(row.TotalRangeSize(cols1to3, false), 6 + 2 + 4);
  const plat::TBytes out = kit::SaveWith([&](TOle2File& f) { row.SaveRangeToStream(f, cols1to3); });
  // one record of 8 body bytes: columns 1, 2, 3 and the trailer
  EXPECT_EQ(out, plat::TBytes({0x03, 0x02, 8, 0, 1, 0, 2, 0, 3, 0, 0xEE, 0xEE}));

  // The whole row: the run 1-3 stops at the plain cell 4 (cell 3 cannot
  // join it), 4 saves as itself, 9 joins nothing.
  EXPECT_EQ(row.GetTotalSize(), 12 + 10 + 10);
  // A run cut by the range's right edge.
  const TXlsCellRange cols1to2{1, 0, 2, 100};
  // The range stops at column 2, so cell 2 becomes the end of the run and is saved as its last
  // part.
  EXPECT_EQ(row.TotalRangeSize(cols1to2, false), 6 + 4);
  // A row outside the range.
  EXPECT_EQ(row.TotalRangeSize({0, 3, 255, 5}, false), 0);
  TCellRecordList empty;
  EXPECT_EQ(empty.GetTotalSize(), 0);
}

TEST(XlsRowColRecords, FindSortsByColumn) {
  TCellRecordList row;
  for (int c : {7, 2, 5}) row.Add(Cell(0x0203, 0, c, false));
  int32_t index = -1;
  // Find sorts the list to columns 2, 5 and 7, then returns the index of a match.
  EXPECT_TRUE(row.Find(5, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(row.Sorted);
  // When there is no match, index is where the column would be inserted: 2 for column 6, and 3 for
  // column 9 past the end.
  EXPECT_FALSE(row.Find(6, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(row.Find(9, index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(row.Find(2, index));
  EXPECT_EQ(index, 0);
}

TEST(XlsRowColRecords, RowListSlots) {
  TRowRecordList rows;
  // A null return means the record was placed. Count covers slots 0 to 4, and only slot 4 holds a
  // record.
  EXPECT_EQ(rows.AddRecord(TRowRecord::CreateStandard(4)), nullptr);
  EXPECT_EQ(rows.Count(), 5);
  EXPECT_FALSE(rows.HasRow(2));
  EXPECT_TRUE(rows.HasRow(4));
  EXPECT_EQ(MessageOf([&] { rows.Items(2); }), "Missing ROW Record for row 2");
  TRowRecord* first = rows.Items(4);
  auto second = TRowRecord::CreateStandard(4);
  second->SetHeight(999);
  // A row that is already held keeps its first record, and the duplicate is handed back.
  EXPECT_NE(rows.AddRecord(std::move(second)), nullptr);  // stays with the caller
  EXPECT_EQ(rows.Items(4), first);
  EXPECT_EQ(rows.AddRecord(TRowRecord::CreateStandard(1)), nullptr);
  EXPECT_TRUE(rows.HasRow(1));
  // There are two records, for rows 1 and 4, at 20 bytes each.
  EXPECT_EQ(rows.GetTotalSize(), 40);

  // A row with no record reads as height 0 and auto height. SetRowHeight creates the record for
  // row 7.
  EXPECT_EQ(rows.RowHeight(7), 0);
  EXPECT_TRUE(rows.IsAutoRowHeight(7));
  rows.SetRowHeight(7, 400);
  EXPECT_EQ(rows.RowHeight(7), 400);
  EXPECT_FALSE(rows.IsAutoRowHeight(7));
  rows.AutoRowHeight(7, true);
  EXPECT_TRUE(rows.IsAutoRowHeight(7));
  rows.AutoRowHeight(6, false);  // no record: nothing happens
  EXPECT_FALSE(rows.HasRow(6));

  // Counting rows 1 to 4 reaches the empty slot for row 2 and throws.
  EXPECT_EQ(MessageOf([&] { rows.TotalRangeSize({0, 1, 255, 4}, false); }), "Missing ROW Record for row 2");
  EXPECT_EQ(rows.TotalRangeSize({0, 4, 255, 4}, false), 20);

  rows.Items(7)->SetRowOutlineLevel(3);
  rows.Items(1)->SetRowOutlineLevel(2);
  TGutsRecord guts(0x0080, plat::TBytes(8));
  rows.CalcGuts(guts);
  // The highest outline level is 3, and RowLevel comes out one above it, at 4.
  EXPECT_EQ(guts.RowLevel(), 4);
}

TEST(XlsRowColRecords, InsertAndCopyRows) {
  TRowRecordList rows;
  rows.AddRecord(TRowRecord::CreateStandard(5));
  rows.AddRecord(TRowRecord::CreateStandard(6));
  rows.Items(5)->SetHeight(500);
  rows.Items(6)->SetHeight(600);
  // Rows 5 and 6 are copied to rows 2 and 3. The copies go in before the source, so the originals
  // move down 2 to rows 7 and 8, and each keeps its height.
  rows.InsertAndCopyRows(5, 6, 2, 1, OnSheet(0));
  for (int r : {2, 3, 7, 8}) {
    ASSERT_TRUE(rows.HasRow(r)) << r;
    EXPECT_EQ(rows.Items(r)->GetRow(), r);
  }
  for (int r : {0, 1, 4, 5, 6}) EXPECT_FALSE(rows.HasRow(r)) << r;
  EXPECT_EQ(rows.Items(2)->Height(), 500);
  EXPECT_EQ(rows.Items(3)->Height(), 600);
  EXPECT_EQ(rows.Items(7)->Height(), 500);
  EXPECT_EQ(rows.Items(8)->Height(), 600);

  // Copies after the source, twice.
  TRowRecordList down;
  down.AddRecord(TRowRecord::CreateStandard(1));
  // Row 1 is copied twice, to rows 3 and 4. The copies go in after the source, so row 1 stays
  // where it is.
  down.InsertAndCopyRows(1, 1, 3, 2, OnSheet(0));
  for (int r : {1, 3, 4}) {
    ASSERT_TRUE(down.HasRow(r)) << r;
    EXPECT_EQ(down.Items(r)->GetRow(), r);
  }
  EXPECT_FALSE(down.HasRow(2));
}

TEST(XlsRowColRecords, DeleteRowsMovesTheRest) {
  TRowRecordList rows;
  for (int r : {1, 3, 4, 8}) rows.AddRecord(TRowRecord::CreateStandard(r));
  // Deleting rows 2 to 4 removes rows 3 and 4 and moves row 8 up 3 to 5. Count falls to 6.
  rows.DeleteRows(2, 3, OnSheet(0));
  EXPECT_EQ(rows.Count(), 6);
  EXPECT_TRUE(rows.HasRow(1));
  ASSERT_TRUE(rows.HasRow(5));
  EXPECT_EQ(rows.Items(5)->GetRow(), 5);
  for (int r : {0, 2, 3, 4}) EXPECT_FALSE(rows.HasRow(r)) << r;
  // Deleting from row 4 on removes row 5, and Count falls to 4.
  rows.DeleteRows(4, 100, OnSheet(0));
  EXPECT_EQ(rows.Count(), 4);
}

}  // namespace
}  // namespace legacyxls
