// ROW and DIMENSIONS records.
#include <gtest/gtest.h>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RowRecords.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

plat::TBytes RowBody(uint16_t height, uint8_t flags, uint16_t xfWord, uint16_t reserved = 0) {
  plat::TBytes b;
  PutUInt16(b, 7);
  PutUInt16(b, 0);
  PutUInt16(b, 3);
  PutUInt16(b, height);
  PutUInt16(b, 0);
  PutUInt16(b, reserved);
  b.push_back(flags);
  b.push_back(1);
  PutUInt16(b, xfWord);
  return b;
}

// A top bit set in the height word is dropped, so 0x8000 + 300 reads back as 300, while a plain
// 9000 is cut to 8192.
TEST(RowRecord, ReadFromBody) {
  EXPECT_EQ(TRowRecord::Create(RowBody(0x8000 + 300, 0, 15), nullptr)->Height, 300);
  EXPECT_EQ(TRowRecord::Create(RowBody(9000, 0, 15), nullptr)->Height, 8192);
  // Flags 0xA3 give outline level 3 in their low bits plus the hidden and format bits; the XF word
  // 0x7000 | 21 yields XF 21 from its low bits and turns on the three options of its high bits;
  // the reserved word is kept as read.
  const auto r = TRowRecord::Create(RowBody(255, 0xA3, 0x7000 | 21, 0x1234), nullptr);
  EXPECT_EQ(r->GetOutlineLevel(), 3);
  EXPECT_TRUE(r->IsHidden());
  EXPECT_TRUE(r->HasFormat());
  EXPECT_EQ(r->GetXF(), 21);
  EXPECT_TRUE(r->ThickTop() && r->ThickBottom() && r->Phonetic());
  EXPECT_EQ(r->Reserved, 0x1234);
  // The byte written after the flags by RowBody is always 1, which is why flags 0xA3 come back as
  // the flags word 0x1A3.
  EXPECT_EQ(r->GetFlagsWord(), 0x1A3);
  // A 15-byte body is one byte short of the 16 that RowBody builds, so Create throws a range
  // error.
  EXPECT_THROW(TRowRecord::Create(plat::TBytes(15), nullptr), plat::ERangeError);

  const auto v = TRowRecord::CreateFromValues(4001, false, true, false, 9, false, true, true, -5, true);
  // XF 4001 is kept only when the engine's XF limit reaches it, otherwise the record falls back to
  // 0; the height comes out 0 whatever the values.
  EXPECT_EQ(v->XF, TBaseRecord::MaxXFIndex() >= 4001 ? 4001 : 0);
  EXPECT_EQ(v->Height, 0);
  EXPECT_EQ(v->Flags, 0x10 | 0x40 | 0x80 | 1);
  EXPECT_TRUE(v->ThickTop());
  // A height given directly is cut to 8192 just as a loaded one is.
  EXPECT_EQ(TRowRecord::CreateWithHeight(10000)->Height, 8192);
}

TEST(RowRecord, DefaultsAndOutlineLevels) {
  TRowRecord r;
  r.Height = 255;
  r.SetFlags(0x20);
  // With height 255 and a true second argument, flags 0x20 alone count as default; adding outline
  // level 1 or clearing every flag makes the row differ, and so does height 300 with false.
  EXPECT_FALSE(r.DiffersFromDefault(255, true));
  r.SetFlags(0x21);
  EXPECT_TRUE(r.DiffersFromDefault(255, true));
  r.SetFlags(0);
  EXPECT_TRUE(r.DiffersFromDefault(255, true));
  EXPECT_TRUE(r.DiffersFromDefault(300, false));

  // Collapsing level 2 with marks: level 2 and above hidden, level 1 shown and
  // collapsed, level 0 untouched.
  const struct {
    int32_t Level;
    bool Hidden, Collapsed;
  } cases[] = {{3, true, true}, {2, true, true}, {1, false, true}};
  for (const auto& c : cases) {
    TRowRecord row;
    row.SetOutlineLevel(c.Level);
    row.ApplyOutlineLevel(2, 1, true);
    EXPECT_EQ(row.IsHidden(), c.Hidden) << c.Level;
    EXPECT_EQ(row.IsCollapsed(), c.Collapsed) << c.Level;
  }
  // A row at outline level 0 with only 0x20 set keeps its flags when level 2 is collapsed.
  TRowRecord plain;
  plain.SetFlags(0x20);
  plain.ApplyOutlineLevel(2, 1, true);
  EXPECT_EQ(plain.Flags, 0x20);
}

// Our ROW and DIMENSIONS records, read back by the record walker.
TEST(RowRecord, WrittenRecordsDecodedByTheWalker) {
  TSaveData save;
  TCollectingStream out;
  TDimensionsRecord::Write(out, 0, 10, 0, 3);           // A1:C10
  TDimensionsRecord::Write(out, -4, 70000, 300, 900);  // cut to what BIFF8 holds
  TRowRecord noFormat;
  noFormat.Height = 300;
  noFormat.SaveRangeToStream(out, &save, 10, 3, 0, 7, 5);  // cells 3-9 within columns 5-7
  TRowRecord formatZero;
  formatZero.SetXF(0);
  formatZero.SetOption(TRowRecord::kThickBottom, true);
  formatZero.Height = 0x8000 + 300;  // a height past the limit is written cut
  formatZero.SaveRangeToStream(out, &save, 4, 0, 65535, 255, 0);
  TRowRecord mapped;
  mapped.SetXF(5);
  mapped.SaveRangeToStream(out, &save, 1, 0, 2, 255, 0);

  TempFolder dir;
  dzv::testing::WriteFile(dir.File("rows.xls"), MakeXls(PadTo4096(out.Bytes, {})));
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --decode " +
                              Quote(dir.File("rows.xls")),
                          output));
  // The written values are clipped to what BIFF8 holds: the first row lands on row 0 with columns
  // 5 to 8, XF 0 and XF 5 come out as 15 and 20, and the height past the limit as 8192.
  EXPECT_EQ(output,
            "dimensions 0 10 0 3\n"
            "dimensions 0 65536 255 256\n"
            "row 0 5 8 300 0 15 0 0 0\n"
            "row 65535 0 4 8192 128 15 0 1 0\n"
            "row 2 0 1 0 128 20 0 0 0\n");

  // Row and XF limits, and the slot that rows never use.
  TCollectingStream limits;
  // Row 65536 lies past the last BIFF8 row and raises message 49; XF 4000 passes the XF limit and
  // raises 74, while saving the whole record raises core error 0 instead.
  EXPECT_EQ(XlsMessageOf([&] { noFormat.SaveRangeToStream(limits, &save, 1, 0, 65536, 255, 0); }), 49);
  TRowRecord big;
  big.SetXF(4000);
  EXPECT_EQ(XlsMessageOf([&] { big.SaveRangeToStream(limits, &save, 1, 0, 0, 255, 0); }), 74);
  EXPECT_EQ(CoreErrorOf([&] { big.SaveToStream(limits, &save, 0); }), 0);

  // Bytes 4 to 18 are the 14-byte body of the first DIMENSIONS record after its 4-byte header, so
  // it reads back the A1:C10 extent.
  TDimensionsRecord read(TDimensionsRecord::kId, plat::TBytes(out.Bytes.begin() + 4, out.Bytes.begin() + 18));
  EXPECT_EQ(read.LastRowPlus1(), 10u);
  EXPECT_EQ(read.LastColPlus1(), 3);
}

}  // namespace
}  // namespace dzv::biff8test
