// RK numbers, cell slots, row lists and the cell records.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

#include "engine/biff8/CellSlot.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"
#include "engine/core/XlsMessages.h"

namespace dzv::biff8test {
namespace {

// RK numbers.

TEST(RKNumbers, KnownForms) {
  // Each case pairs a double with the RK word it must encode to. 1.0 becomes 0x3FF00000, the top
  // word of its IEEE double with both flag bits clear. 0x40240001 is the top word of 10.0 with the
  // divide-by-100 bit set, so it reads as 0.1. 200000003 needs more mantissa bits than a top word
  // holds, so it takes the integer form: 200000003 << 2 = 0x2FAF080C, plus the integer bit 2,
  // gives 0x2FAF080E. 536870912 is past the 30-bit signed integer range but still fits as a double
  // top word.
  const struct {
    double Number;
    uint32_t RK;
  } cases[] = {{1.0, 0x3FF00000}, {200000003, 0x2FAF080E}, {1.23, 0x405EC001}, {0.1, 0x40240001},
               {0.01, 0x3FF00001}, {0.5, 0x3FE00000},      {536870911, 0x7FFFFFFE}, {0, 0},
               {-0.0, 0},          {-536870912, 0xC1C00000}, {536870912, 0x41C00000}, {-1, 0xBFF00000}, {-200000003, 0xD050F7F6}};
  for (const auto& c : cases) {
    // rk starts at 1 rather than 0. A call that reports success without writing rk then fails the
    // comparison, even for the cases that expect 0.
    uint32_t rk = 1;
    ASSERT_TRUE(TryNumberToRK(c.Number, rk)) << c.Number;
    EXPECT_EQ(rk, c.RK) << c.Number;
  }
  // -0 reads back as +0.
  EXPECT_FALSE(std::signbit(RKToNumber(0)));
  // Decoding is checked against 10.0 / 100 exactly, not against a nearby value.
  EXPECT_EQ(RKToNumber(0x40240001), 10.0 / 100);
}

// Infinity and NaN have all-zero low words, yet they are refused too, so a non-finite value never
// takes the plain double form.
TEST(RKNumbers, NumbersWithoutForm) {
  for (const double n : {0.07, 3.14159, 1e301, 536870913.0, 1.5E-10, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), -1e301}) {
    EXPECT_FALSE(IsRKNumber(n)) << n;
  }
  // Building an RK record from a number with no RK form fails with core error 1 instead of storing
  // a rounded value.
  EXPECT_EQ(CoreErrorOf([] { TRKRecord::FromNumber(0.07); }), 1);
}

TEST(RKNumbers, HundredthsThatDoNotComeBackStayNumbers) {
  // 473.03999999999996 x 100 rounds to 47304, which reads back as 473.04.
  const double off = std::nextafter(473.04, 0.0);
  // off is the double just below 473.04. Its hundredths round to a form that would decode to a
  // different double.
  uint32_t rk;
  // The encoder must never hand back a form that reads back as a different number.
  EXPECT_FALSE(TryNumberToRK(off, rk) && RKToNumber(rk) != off);
  // It must decline the value altogether, leaving it to be written as a plain number.
  EXPECT_FALSE(TryNumberToRK(off, rk));
  // The exact 473.04 still has a form, and that form round-trips.
  ASSERT_TRUE(TryNumberToRK(473.04, rk));
  EXPECT_EQ(RKToNumber(rk), 473.04);
}

// Our encoding of random doubles, decoded by xlrd, gives the same doubles.
TEST(RKNumbers, XlrdDecodesOurForms) {
  // The fixed seed makes the 100000 inputs the same on every run, so a failure can be reproduced.
  std::mt19937_64 random(41);
  std::vector<double> numbers = {1.0, 200000003, 1.23, 0.1, 0.01, 0.5, 536870911, -0.0, 473.04, -536870912};
  std::uniform_int_distribution<int64_t> ints(-600000000, 600000000);
  std::uniform_int_distribution<int64_t> cents(-100000000000, 100000000000);
  std::uniform_real_distribution<double> reals(-1e6, 1e6);
  while (numbers.size() < 100000) {
    // Five kinds of input take turns by list size. The integers reach past the ±536870911 integer
    // range, the cent values test the hundredths forms, and reals are spread over ±1e6. Small
    // integers are scaled by powers of two with exponents from -59 to 59. Raw 64-bit patterns
    // supply NaNs, infinities and subnormals.
    switch (numbers.size() % 5) {
      case 0: numbers.push_back(static_cast<double>(ints(random))); break;
      case 1: numbers.push_back(static_cast<double>(cents(random)) / 100); break;
      case 2: numbers.push_back(reals(random)); break;
      case 3: numbers.push_back(std::ldexp(static_cast<double>(ints(random) % 1000), static_cast<int>(ints(random) % 60))); break;
      default: numbers.push_back(std::bit_cast<double>(random())); break;
    }
  }
  TempFolder dir;
  std::string text;
  std::vector<std::pair<double, uint32_t>> encoded;
  for (const double n : numbers) {
    uint32_t rk;
    // Numbers without a form are skipped. Each encoded one is first checked to round-trip through
    // our own decoder.
    if (!TryNumberToRK(n, rk)) continue;
    ASSERT_EQ(RKToNumber(rk), n) << n;
    encoded.emplace_back(n, rk);
    char line[16];
    // Each RK word is written as eight hex digits and a newline, which is the input format of the
    // xlrd tool.
    std::snprintf(line, sizeof line, "%08x\n", rk);
    text += line;
  }
  // At least 30000 of the inputs must have a form, so the comparison below cannot pass on an
  // almost empty file.
  ASSERT_GT(encoded.size(), 30000u);
  dzv::testing::WriteFile(dir.File("rk.txt"), text);
  RunXlrdTool("rk", dir.File("rk.txt"), dir.File("decoded.txt"));
  const plat::TBytes out = plat::ReadFileBytes(dir.File("decoded.txt"));
  const std::string decoded(out.begin(), out.end());
  // The tool writes each decoded double as 16 hex digits plus a newline: 17 bytes per line, in
  // input order. For example, 30000 numbers give 510000 bytes.
  ASSERT_EQ(decoded.size(), encoded.size() * 17);
  for (size_t i = 0; i < encoded.size(); ++i) {
    // The hex digits are the raw bits of xlrd's double. They are turned back into a double before
    // the comparison.
    const uint64_t bits = std::stoull(decoded.substr(i * 17, 16), nullptr, 16);
    ASSERT_EQ(std::bit_cast<double>(bits), encoded[i].first) << std::hex << encoded[i].second;
  }
}

// Slots.

TEST(CellSlot, FlagsAndInlineNumbers) {
  // Column 16383 and XF 0xFFFF are the largest values the inline slot stores.
  const TCell c = TCell::CreateInline(16383, 0xFFFF, 0x3FF00000);
  EXPECT_TRUE(c.IsInline());
  EXPECT_EQ(c.GetCol(), 16383);
  EXPECT_EQ(c.GetXF(), 0xFFFF);
  EXPECT_EQ(c.GetRecord(), nullptr);
  EXPECT_EQ(c.WithCol(16384).GetCol(), 0);  // masked to 14 bits
  EXPECT_TRUE(TCell().IsEmpty());
  // A null record makes a nil slot, which is a different state from the empty default slot.
  EXPECT_TRUE(TCell::Create(3, 0, nullptr).IsNil());

  // An RK record becomes an inline value and is freed.
  const TCell fromRecord = TCell::Create(2, 7, TRKRecord::FromNumber(1.5).release());
  ASSERT_TRUE(fromRecord.IsInline());
  TCellValue v;
  fromRecord.GetValue(nullptr, v);
  EXPECT_EQ(v.GetAsNumber(), 1.5);
  // 14 bytes is a 4-byte header plus a 10-byte body of row, column, XF and RK word.
  EXPECT_EQ(fromRecord.TotalSize(), 14);
  TCollectingStream out;
  TSaveData save;
  // The expected bytes show record id 0x027E, size 10, row 3 and column 2. With xfMode 1 the
  // stored XF 7 is written as 7 + 15. The last four bytes are the top word of 1.5.
  fromRecord.SaveToStream(out, &save, 1, 3);
  EXPECT_EQ(out.Bytes, (plat::TBytes{0x7E, 0x02, 10, 0, 3, 0, 2, 0, 7 + 15, 0, 0x00, 0x00, 0xF8, 0x3F}));
}

TEST(CellSlot, InfiniteNumberIsWrittenAsNumError) {
  // A NUMBER record cannot hold infinity. The slot writes a BOOLERR record (id 0x0205) instead,
  // with the error flag 1 and code 0x24, which the xlsx cases below show as #NUM!.
  const TCell c = TCell::Create(1, 0, new TNumberRecord(std::numeric_limits<double>::infinity()));
  TCollectingStream out;
  TSaveData save;
  c.SaveToStream(out, &save, 1, 0);
  EXPECT_EQ(out.Bytes, (plat::TBytes{0x05, 0x02, 8, 0, 0, 0, 1, 0, 15, 0, 0x24, 0x01}));
  // The predicted size must match the substituted 12-byte record, not the NUMBER record the slot
  // holds.
  EXPECT_EQ(c.TotalSize(), static_cast<int32_t>(out.Bytes.size()));
  // The slot owns its record, so it has to be freed by hand.
  c.Free();
}

TEST(CellSlot, WritingChecksTheBiff8Limits) {
  const TCell c = TCell::CreateInline(0, 0, 0);
  TCollectingStream out;
  try {
    // Row index 65536 is one past the last row. The message gives the row 1-based, as 65537, and
    // states the limit.
    c.SaveToStream(out, nullptr, 1, 65536);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(e.MessageId, 49);
    EXPECT_NE(e.Message().find(u"(65537)"), plat::UString::npos);
    EXPECT_NE(e.Message().find(u"is 65536."), plat::UString::npos);
  }
  // Column 256 is past the last column index 255, which gives message 50.
  EXPECT_EQ(XlsMessageOf([&] { TCell::CreateInline(256, 0, 0).SaveToStream(out, nullptr, 1, 0); }), 50);
  // 4000 is the largest XF index accepted; 4001 raises message 74.
  EXPECT_EQ(CheckBiff8XF(4000), 4000);
  EXPECT_EQ(XlsMessageOf([] { CheckBiff8XF(4001); }), 74);
  EXPECT_EQ(DzvGetXlsMessage(74), u"There are too many cell formats in this file. ");
  int32_t offset = 12;
  // An anchor inside 0..4000 keeps its offset. An anchor clamped at either end loses its offset,
  // which is set to 0.
  EXPECT_EQ(ClampAnchorCell(4000, offset), 4000);
  EXPECT_EQ(offset, 12);
  EXPECT_EQ(ClampAnchorCell(-3, offset), 0);
  EXPECT_EQ(offset, 0);
  offset = 5;
  EXPECT_EQ(ClampAnchorCell(4001, offset), 4000);
  EXPECT_EQ(offset, 0);
  plat::TBytes bytes(6, 0xAA);
  // Three bytes are zeroed from index 2, that is, indices 2 to 4.
  ClearBytes(bytes, 2, 3);
  EXPECT_EQ(bytes, (plat::TBytes{0xAA, 0xAA, 0, 0, 0, 0xAA}));
  // A start past the end is refused even with a zero count, and so is a span of 4 + 3 that runs
  // past 6 bytes.
  EXPECT_THROW(ClearBytes(bytes, 7, 0), plat::ERangeError);
  EXPECT_THROW(ClearBytes(bytes, 4, 3), plat::ERangeError);
}

TEST(CellSlot, ClonesShareSharedRecordsAndCopyOthers) {
  // Shared strings are counted by reference. Cloning a text slot adds a reference, and freeing the
  // clone drops it.
  TSST sst;
  TSSTEntry* entry = sst.AddString(nullptr, u"shared");
  const TCell text = TCell::Create(0, 0, entry);
  const TCell copy = text.CloneAtCol(nullptr, 4);
  EXPECT_EQ(copy.GetSSTEntry(), entry);
  EXPECT_EQ(copy.GetCol(), 4);
  EXPECT_EQ(entry->RefCount, 2);
  copy.Free();
  EXPECT_EQ(entry->RefCount, 1);

  // Every blank slot points at one shared record. A clone gets the same pointer, and freeing a
  // blank does not delete that record.
  const TCell blank = TCell::CreateBlank(1, 3);
  EXPECT_TRUE(blank.IsBlank());
  EXPECT_EQ(blank.Clone(nullptr).GetRecord(), TBlankRecord::Shared());
  blank.Free();  // the shared record survives

  // A number record is copied deeply, with the new column and XF placed on the copy.
  const TCell number = TCell::Create(2, 0, new TNumberRecord(0.07));
  const TCell numberCopy = number.CloneWithColXF(nullptr, 5, 9);
  EXPECT_NE(numberCopy.GetRecord(), number.GetRecord());
  EXPECT_EQ(numberCopy.GetXF(), 9);
  TCellValueKind kind;
  int32_t error;
  EXPECT_EQ(numberCopy.GetNumber(kind, error), 0.07);
  EXPECT_EQ(kind, TCellValueKind::Number);
  number.Free();
  numberCopy.Free();
}

// This declaration lets the tests above call XlsxOf before its definition. The default argument
// only appears at the definition, so the earlier calls pass 0 explicitly.
std::string XlsxOf(const TCell& cell, int32_t options);

// A NUMBER kept in the slot must read, measure and write exactly as the same
// NUMBER held by a record does.
TEST(CellSlot, InlineNumbersBehaveAsNumberRecords) {
  // -0.0, infinity and NaN are included because the values are compared bit by bit, so sign and
  // NaN bits must survive too.
  const double values[] = {1.5, 0.1, -0.0, 1e300, -7.25e-200, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double value : values) {
    SCOPED_TRACE(value);
    // CreateNumber keeps the whole double in the slot, not an RK word.
    const TCell inlined = TCell::CreateNumber(200, 21, value);
    const TCell held = TCell::Create(200, 21, new TNumberRecord(value));
    ASSERT_TRUE(inlined.IsInline());
    EXPECT_TRUE(inlined.IsInlineNumber());
    EXPECT_FALSE(inlined.IsInlineRK());
    EXPECT_EQ(inlined.GetRecord(), nullptr);
    EXPECT_EQ(inlined.GetCol(), 200);
    EXPECT_EQ(inlined.GetXF(), 21);
    EXPECT_TRUE(inlined.IsCellRecord());
    EXPECT_FALSE(inlined.IsBlank());

    TCellValueKind kind = TCellValueKind::Empty, heldKind = TCellValueKind::Empty;
    int32_t error = 0, heldError = 0;
    const double n = inlined.GetNumber(kind, error);
    const double h = held.GetNumber(heldKind, heldError);
    // The values are compared as bits, because NaN never compares equal as a double and -0.0
    // equals +0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(n), std::bit_cast<uint64_t>(h));
    EXPECT_EQ(kind, heldKind);
    EXPECT_EQ(error, heldError);
    TCellValue a, b;
    inlined.GetValue(nullptr, a);
    held.GetValue(nullptr, b);
    EXPECT_EQ(std::bit_cast<uint64_t>(a.GetAsNumber()), std::bit_cast<uint64_t>(b.GetAsNumber()));

    EXPECT_EQ(inlined.TotalSize(), held.TotalSize());
    EXPECT_EQ(inlined.TotalSizeNoHeaders(), held.TotalSizeNoHeaders());
    EXPECT_EQ(inlined.MulFirstSize(), held.MulFirstSize());
    EXPECT_EQ(inlined.MulMiddleSize(), held.MulMiddleSize());
    EXPECT_EQ(inlined.MulLastSize(), held.MulLastSize());
    // Each xfMode is written by both forms with the same save data and must give identical bytes.
    for (const int32_t xfMode : {1, 0, -1}) {
      TCollectingStream inlinedOut, heldOut;
      TSaveData save;
      inlined.SaveToStream(inlinedOut, &save, xfMode, 9);
      held.SaveToStream(heldOut, &save, xfMode, 9);
      EXPECT_EQ(inlinedOut.Bytes, heldOut.Bytes) << xfMode;
    }
    plat::TMemoryStream inlinedPxl, heldPxl;
    TPxlStream a1(inlinedPxl), b1(heldPxl);
    // The Pocket Excel form is written at row 4 from fresh slots of both kinds.
    TCell::CreateNumber(3, 2, value).SaveToPxl(a1, 4, 1, true, nullptr);
    const TCell smallHeld = TCell::Create(3, 2, new TNumberRecord(value));
    smallHeld.SaveToPxl(b1, 4, 1, true, nullptr);
    smallHeld.Free();
    EXPECT_EQ(inlinedPxl.Bytes(), heldPxl.Bytes());
    EXPECT_EQ(XlsxOf(inlined, 0), XlsxOf(held, 0));

    // A copy keeps the value; a number never joins an RK run.
    const TCell copy = inlined.CloneAtCol(nullptr, 201);
    EXPECT_TRUE(copy.IsInlineNumber());
    EXPECT_EQ(std::bit_cast<uint64_t>(copy.GetInlineNumber()), std::bit_cast<uint64_t>(value));
    // An inline number is a full double and never joins an RK run, whichever side it stands on.
    EXPECT_FALSE(TCell::CanJoinMul(TCell::CreateInline(199, 0, 0), inlined, 16383));
    EXPECT_FALSE(TCell::CanJoinMul(inlined, TCell::CreateInline(201, 0, 0), 16383));
    inlined.Free();
    held.Free();
  }
}

TEST(CellSlot, PocketExcelForms) {
  plat::TMemoryStream stream;
  TPxlStream pxl(stream);
  TBaseRowColRecordList row;
  row.Append(TCell::CreateInline(2, 7, 0x3FF00000));
  row.Append(TCell::Create(3, 1, new TBoolErrRecord(7, 1)));
  row.Append(TCell::CreateBlank(4, 0));
  row.SaveToPxl(pxl, 5, nullptr);
  TCell::CreateInline(0, 0, 0).SaveToPxl(pxl, 16384, 1, true, nullptr);  // past the Pocket Excel rows: skipped
  // Each item starts with an opcode, a two-byte row, a one-byte column and a two-byte XF, followed
  // by its value. The RK word is widened to a full eight-byte double, the error keeps its value
  // and flag bytes, and the blank has no value.
  EXPECT_EQ(stream.Bytes(), (plat::TBytes{3, 5, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,  // number
                                          5, 5, 0, 3, 1, 0, 7, 1,                          // error
                                          1, 5, 0, 4, 0, 0}));                             // blank
  // 254 + 1 reaches the limit 255 and is allowed. One more step past it gives the given message
  // 50, and a step below zero gives 49.
  int32_t value = 254;
  IncRowColChecked(value, 1, 255, 50);
  EXPECT_EQ(value, 255);
  EXPECT_EQ(XlsMessageOf([&] { IncRowColChecked(value, 1, 255, 50); }), 50);
  EXPECT_EQ(XlsMessageOf([&] { IncRowColChecked(value, -256, 255, 49); }), 49);
}

// Row lists.

class TTestRows final : public TBaseRowColList {
 public:
  // This subclass supplies plain row lists so the abstract row container can be tested.
  TBaseRowColRecordList* CreateRowList(int32_t capacity) const override { return new TBaseRowColRecordList(capacity); }
};

TEST(RowColList, FindStartsAtTheColumnGuess) {
  TBaseRowColRecordList row;
  int32_t index = -1;
  // On a miss, the index is the insertion point, the same as lower_bound. On an empty row that is
  // 0.
  EXPECT_FALSE(row.Find(3, index));
  EXPECT_EQ(index, 0);
  for (const int32_t col : {2, 5, 9}) row.Append(TCell::CreateInline(col, 0, 0));
  const struct {
    int32_t Col;
    bool Found;
    int32_t Index;
  } cases[] = {{6, false, 2}, {9, true, 2}, {0, false, 0}, {2, true, 0}, {5, true, 1}, {10, false, 3}, {3, false, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(row.Find(c.Col, index), c.Found) << c.Col;
    EXPECT_EQ(index, c.Index) << c.Col;
  }

  // Against a binary search over random rows.
  std::mt19937 random(7);
  // 200 random rows of up to 59 distinct columns in 0..299 are built. Every column from 0 to 309
  // is checked against lower_bound, including misses past the end.
  for (int round = 0; round < 200; ++round) {
    std::set<int32_t> cols;
    const int n = static_cast<int>(random() % 60);
    while (static_cast<int>(cols.size()) < n) cols.insert(static_cast<int32_t>(random() % 300));
    TBaseRowColRecordList r;
    for (const int32_t col : cols) r.Append(TCell::CreateInline(col, 0, 0));
    const std::vector<int32_t> sorted(cols.begin(), cols.end());
    for (int32_t col = 0; col < 310; ++col) {
      const auto it = std::lower_bound(sorted.begin(), sorted.end(), col);
      ASSERT_EQ(r.Find(col, index), it != sorted.end() && *it == col);
      ASSERT_EQ(index, it - sorted.begin());
    }
  }
}

TEST(RowColList, GrowthAddSortedAndCopy) {
  TBaseRowColRecordList row;
  row.Append(TCell::CreateInline(0, 0, 0));
  // 2024 after 1025 cells shows that growth is not plain doubling from 8, which would give 2048.
  EXPECT_EQ(row.Capacity(), 4);
  for (int32_t col = 1; col < 5; ++col) row.Append(TCell::CreateInline(col, 0, 0));
  EXPECT_EQ(row.Capacity(), 8);
  for (int32_t col = 5; col < 1025; ++col) row.Append(TCell::CreateInline(col, 0, 0));
  EXPECT_EQ(row.Capacity(), 2024);

  TSST sst;
  TBaseRowColRecordList cells;
  cells.AddSorted(TCell::Create(7, 0, sst.AddString(nullptr, u"a")));
  cells.AddSorted(TCell::CreateInline(3, 0, 0));
  // Adding at an occupied column replaces the old cell. The replaced text gives back its
  // shared-string reference, so its count falls to 0.
  cells.AddSorted(TCell::Create(7, 0, new TNumberRecord(2.5)));  // the text gives up its reference
  ASSERT_EQ(cells.Count(), 2);
  EXPECT_EQ(cells.GetItem(0).GetCol(), 3);
  EXPECT_EQ(cells.GetItem(1).GetRecord()->GetId(), TNumberRecord::kId);
  EXPECT_EQ(sst.Entry(0)->RefCount, 0);

  // Copying a list onto itself must leave its two cells in place.
  EXPECT_EQ(XlsMessageOf([&] { cells.CopyFrom(&cells, nullptr); }), 0);
  EXPECT_EQ(cells.Count(), 2);
  TBaseRowColRecordList copy;
  copy.CopyFrom(&cells, nullptr);
  ASSERT_EQ(copy.Count(), 2);
  // The copy holds its own number record, not the original's.
  EXPECT_NE(copy.GetItem(1).GetRecord(), cells.GetItem(1).GetRecord());

  TTestRows rows;
  // Setting row 2 grows the list to three rows; rows 0 and 1 stay without lists.
  rows.SetRowAt(new TBaseRowColRecordList(0), 2);
  rows.GetRow(2)->Append(TCell::CreateInline(1, 0, 0x3FF00000));
  EXPECT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.NewRowCapacity(3), 1);
  // The one RK cell counts 14 bytes with its 4-byte header and 10 without.
  EXPECT_EQ(rows.TotalSize(), 14);
  EXPECT_EQ(rows.TotalSizeNoHeaders(), 10);
  EXPECT_EQ(XlsMessageOf([&] { rows.CopyFrom(&rows, nullptr); }), 0);
  TTestRows rowsCopy;
  rowsCopy.CopyFrom(&rows, nullptr);
  EXPECT_EQ(rowsCopy.Count(), 3);
  // A range holding only that cell counts its 14 bytes; a range beside it counts none.
  EXPECT_EQ(rowsCopy.TotalSizeFor(TXlsCellRange::Create(2, 1, 2, 1)), 14);
  EXPECT_EQ(rowsCopy.TotalSizeFor(TXlsCellRange::Create(2, 2, 2, 5)), 0);
}

// Cell records.

TEST(CellRecords, MulRKGivesInlineSlotsWithMappedXFs) {
  TXFRecordList styles;
  TXFRecordList cellXFs;
  TBiff8XFMap map(styles, cellXFs);
  for (int i = 0; i < 20; ++i) {
    auto xf = std::make_unique<TXFRecord>();
    // The map numbers cell formats apart from styles. File XFs 16 to 19 become cell formats 0 to
    // 3.
    xf->IsStyle = i < 16;  // file XFs 0-15 styles, 16-19 cell formats 0-3
    map.AddXF(std::move(xf));
  }
  // CellHeader writes the row, the first column and the first XF. Each RK word is then followed by
  // the next item's XF, and the body ends with the last column, 4.
  plat::TBytes body = CellHeader(4, 2, 17);
  PutUInt32(body, 0x3FF00000);
  PutUInt16(body, 19);
  PutUInt32(body, 0x2FAF080E);
  PutUInt16(body, 3);  // a style format: 0
  PutUInt32(body, 0x40240001);
  PutUInt16(body, 4);
  std::unique_ptr<TContinueRecord> none;
  TMulRKRecord mul(TMulRKRecord::kId, body, none, &map);
  std::vector<TCell> cells;
  while (!mul.Eof()) cells.push_back(mul.ExtractOneRecord());
  ASSERT_EQ(cells.size(), 3u);
  const double values[] = {1.0, 200000003, 0.1};
  // File XFs 17 and 19 map to 1 and 3. File XF 3 is a style and maps to 0.
  const int32_t xfs[] = {1, 3, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(cells[i].IsInline());
    EXPECT_EQ(cells[i].GetCol(), 2 + i);
    EXPECT_EQ(cells[i].GetXF(), xfs[i]);
    TCellValue v;
    cells[i].GetValue(nullptr, v);
    EXPECT_EQ(v.GetAsNumber(), values[i]);
  }

  // A MULBLANK on row 0 covering columns 5 and 6, both with file XF 16, ending with last column 6.
  plat::TBytes blanks = CellHeader(0, 5, 16);
  PutUInt16(blanks, 16);
  PutUInt16(blanks, 6);
  TMulBlankRecord mulBlank(TMulBlankRecord::kId, blanks, none, &map);
  int n = 0;
  while (!mulBlank.Eof()) {
    const TCell c = mulBlank.ExtractOneRecord();
    EXPECT_TRUE(c.IsBlank());
    EXPECT_EQ(c.GetCol(), 5 + n++);
  }
  EXPECT_EQ(n, 2);
  // A body too short for its items has none; reading one anyway is a range
  // error, not a read past the body.
  TMulRKRecord cut(TMulRKRecord::kId, plat::TBytes{0, 0, 1, 0, 15, 0, 0}, none, &map);
  EXPECT_TRUE(cut.Eof());
  EXPECT_THROW(cut.ExtractOneRecord(), plat::ERangeError);
}

TEST(CellRecords, RunsWriteMulRKAndMulBlank) {
  TSaveData save;
  const TCell run[] = {TCell::CreateInline(2, 0, 0x3FF00000), TCell::CreateInline(3, 1, 0x2FAF080E),
                       TCell::CreateInline(4, 2, 0x40240001)};
  // Only adjacent cells of the same kind join a run. The third argument caps the column, so a cell
  // at column 4 cannot join when the cap is 3.
  EXPECT_TRUE(TCell::CanJoinMul(run[0], run[1], 255));
  EXPECT_FALSE(TCell::CanJoinMul(run[0], run[2], 255));
  EXPECT_FALSE(TCell::CanJoinMul(run[1], run[2], 3));
  EXPECT_FALSE(TCell::CanJoinMul(run[0], TCell::CreateBlank(3, 0), 255));
  const int32_t size = run[0].MulFirstSize() + run[1].MulMiddleSize() + run[2].MulLastSize();
  // 28 bytes is a 4-byte header, the row, the first column, three XF and RK pairs of 6 bytes each,
  // and the last column: 4 + 2 + 2 + 18 + 2.
  EXPECT_EQ(size, 28);
  TCollectingStream out;
  run[0].SaveMulFirst(out, &save, size, 9);
  run[1].SaveMulMiddle(out, &save);
  run[2].SaveMulLast(out, &save);
  // The written XFs are 15, 16 and 17, the stored 0, 1 and 2 plus 15.
  EXPECT_EQ(out.Bytes, (plat::TBytes{0xBD, 0, 24, 0, 9, 0, 2, 0, 15, 0, 0, 0, 0xF0, 0x3F, 16, 0, 0x0E, 0x08, 0xAF,
                                     0x2F, 17, 0, 0x01, 0, 0x24, 0x40, 4, 0}));

  const TCell blanks[] = {TCell::CreateBlank(0, 0), TCell::CreateBlank(1, 0)};
  EXPECT_TRUE(TCell::CanJoinMul(blanks[0], blanks[1], 255));
  TCollectingStream blankOut;
  // A blank run is 14 bytes: a header, the row, the first column, two XFs and the last column.
  blanks[0].SaveMulFirst(blankOut, &save, blanks[0].MulFirstSize() + blanks[1].MulLastSize(), 1);
  blanks[1].SaveMulLast(blankOut, &save);
  EXPECT_EQ(blankOut.Bytes, (plat::TBytes{0xBE, 0, 10, 0, 1, 0, 0, 0, 15, 0, 15, 0, 1, 0}));
  TCollectingStream wide;
  // A run ending at column 256 is refused with the same message as a single cell.
  EXPECT_EQ(XlsMessageOf([&] { TCell::CreateInline(256, 0, 0).SaveMulLast(wide, &save); }), 50);
}

TEST(CellRecords, ValuesOfBoolErrLabelAndRString) {
  const struct {
    uint8_t Value, Flag;
    TCellValueKind Kind;
    int32_t Error;
    double Number;
  } cases[] = {{1, 0, TCellValueKind::Boolean, 255, 1},
               {2, 0, TCellValueKind::Boolean, 255, 1},
               {0, 0, TCellValueKind::Boolean, 255, 0},
               {7, 1, TCellValueKind::Error, 7, 0},
               {99, 1, TCellValueKind::Error, 42, 0}};
  for (const auto& c : cases) {
    plat::TBytes body = CellHeader(0, 0, 0);
    body.push_back(c.Value);
    body.push_back(c.Flag);
    auto r = TBoolErrRecord::FromBody(body);
    TCellValueKind kind;
    int32_t error;
    EXPECT_EQ(r->GetNumberValue(kind, error), c.Number);
    EXPECT_EQ(kind, c.Kind);
    EXPECT_EQ(error, c.Error);
  }
  // A body with no value bytes is a range error.
  EXPECT_THROW(TBoolErrRecord::FromBody(CellHeader(0, 0, 0)), plat::ERangeError);

  plat::TBytes label = CellHeader(0, 0, 0);
  // A LABEL body holds the length 3, a flag byte of 0 for one-byte characters, and the text.
  PutUInt16(label, 3);
  label.push_back(0);
  for (const char c : std::string("abc")) label.push_back(static_cast<uint8_t>(c));
  TLabelRecord labelRecord(std::make_unique<TxBaseRecord>(TLabelRecord::kId, label));
  TCellValue v;
  labelRecord.GetValue(nullptr, v);
  EXPECT_EQ(v.GetAsString(), u"abc");
  // 16 bytes is the header, the 6-byte cell part, 2 bytes of length, the flag and three
  // characters.
  EXPECT_EQ(labelRecord.TotalSize(), 4 + 12);
  TCollectingStream out;
  labelRecord.SaveToStream(out, nullptr, 0);
  // The record writes only what follows the 6-byte row, column and XF part.
  EXPECT_EQ(out.Bytes, plat::TBytes(label.begin() + 6, label.end()));

  plat::TBytes rstring = label;
  // Two formatting runs are appended as (first character, font index) pairs: (0, 5) and (2, 9).
  PutUInt16(rstring, 2);
  PutUInt16(rstring, 0);
  PutUInt16(rstring, 5);
  PutUInt16(rstring, 2);
  PutUInt16(rstring, 9);
  TRStringRecord rich(std::make_unique<TxBaseRecord>(TRStringRecord::kId, rstring));
  TFontWorkbook fonts;
  rich.GetValue(&fonts, v);
  ASSERT_EQ(v.RichString.GetRunCount(), 2);
  EXPECT_EQ(v.RichString.GetRun(1).FirstChar, 2);
  EXPECT_EQ(v.RichString.GetRun(1).Font.Size20, 180);
  // Runs that the body does not hold.
  rstring.resize(rstring.size() - 2);
  TRStringRecord cut(std::make_unique<TxBaseRecord>(TRStringRecord::kId, rstring));
  EXPECT_EQ(XlsMessageOf([&] { cut.GetValue(&fonts, v); }), 14);

  TxLabelRecord transient(u"str");
  transient.GetValue(nullptr, v);
  EXPECT_EQ(v.GetAsString(), u"str");
  // A transient label gives its text but reports core error id 0 when it is saved.
  EXPECT_EQ(CoreErrorOf([&] { transient.SaveToStream(out, nullptr, 0); }), 0);
}

// The xlsx forms, inside a c element.
std::string XlsxOf(const TCell& cell, int32_t options = 0) {
  plat::TMemoryStream stream;
  TOpenXmlWriter writer(nullptr, false, true);
  writer.SetXmlStream(stream, false);
  writer.WriteStartElement(u"c");
  cell.SaveToXlsx(writer, TXlsxCellContext{options, nullptr, nullptr});
  writer.WriteEndElement();
  writer.Flush();
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

TEST(CellRecords, XlsxForms) {
  // Option bit 8 asks for ISO dates. 2958465.5 is written as noon on 9999-12-31, while 2958466,
  // one day later, stays a plain number.
  const int32_t isoDates = 1 << 8;
  const struct {
    TCell Cell;
    int32_t Options;
    std::string Xml;
  } cases[] = {
      {TCell::CreateInline(0, 0, 0x3FF00000), 0, "<c><v>1</v></c>"},
      {TCell::Create(0, 0, new TNumberRecord(2.5)), 0, "<c><v>2.5</v></c>"},
      {TCell::Create(0, 0, new TNumberRecord(-std::numeric_limits<double>::infinity())), 0,
       "<c t=\"e\"><v>#NUM!</v></c>"},
      {TCell::Create(0, 0, new TNumberRecord(2958465.5)), isoDates, "<c t=\"d\"><v>9999-12-31T12:00:00.000</v></c>"},
      {TCell::Create(0, 0, new TNumberRecord(2958466)), isoDates, "<c><v>2958466</v></c>"},
      {TCell::Create(0, 0, new TBoolErrRecord(2, 0)), 0, "<c t=\"b\"><v>1</v></c>"},
      {TCell::Create(0, 0, new TBoolErrRecord(0, 0)), 0, "<c t=\"b\"><v>0</v></c>"},
      {TCell::Create(0, 0, new TBoolErrRecord(99, 1)), 0, "<c t=\"e\"><v>#N/A</v></c>"},
      {TCell::CreateBlank(0, 0), 0, ""},  // nothing inside: the pending c vanishes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XlsxOf(c.Cell, c.Options), c.Xml);
    // Each case's record is freed after use. Blank slots share one record, which freeing leaves in
    // place.
    c.Cell.Free();
  }
}

}  // namespace
}  // namespace dzv::biff8test
