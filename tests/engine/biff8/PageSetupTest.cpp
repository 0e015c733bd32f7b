// Page setup records and manual page breaks.

#include <gtest/gtest.h>

#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"

namespace dzv {
namespace {

using dzvtest::XlsErrorOf;

const TViewGuid kSheetView{};

// Writes a setup for the sheet view and checks that TotalSize predicted the byte count.
plat::TBytes Written(const TPageSetup& setup) {
  TCollectingStream out;
  setup.SaveToStream(out, nullptr, kSheetView);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), setup.TotalSize());
  return out.Bytes;
}

TEST(PageSetup, NewSheet) {
  TPageSetup setup;
  const plat::TBytes setupBody{0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x01,
                               0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x01, 0x00};
  // The records a fresh setup writes, in order, each with a 4-byte header of id and body size; the
  // last one carries the 34-byte setupBody.
  plat::TBytes expected{0x14, 0, 0, 0, 0x15, 0, 0, 0, 0x83, 0, 2, 0, 0, 0, 0x84, 0, 2, 0, 0, 0, 0xA1, 0, 34, 0};
  expected.insert(expected.end(), setupBody.begin(), setupBody.end());
  EXPECT_EQ(expected, Written(setup));
  // A fresh setup record has no printer data, prints at 100 and makes one copy.
  EXPECT_TRUE(setup.Setup->HasNoPrinterData());
  EXPECT_EQ(100, setup.Setup->GetPrintScale());
  EXPECT_EQ(1, setup.Setup->GetPrintCopies());
}

TEST(PageSetup, SettingTheScaleMakesThePrinterDataValid) {
  TSetupRecord s;
  // Setting the scale marks the printer data valid, so the other printer fields read back their
  // defaults.
  s.SetPrintScale(80);
  EXPECT_FALSE(s.HasNoPrinterData());
  EXPECT_EQ(80, s.GetPrintScale());
  EXPECT_EQ(1, s.GetPaperSize());
  EXPECT_FALSE(s.GetLandscape(true));
  EXPECT_EQ(600, s.GetPrintXResolution());
  EXPECT_EQ(600, s.GetPrintYResolution());
  EXPECT_EQ(1, s.GetPrintCopies());
  // Out-of-range values are refused with error 31: a scale of 70000 and a fit width of -1.
  EXPECT_EQ(31, XlsErrorOf([&] { s.SetPrintScale(70000); }));
  EXPECT_EQ(31, XlsErrorOf([&] { s.SetFitWidth(-1); }));
}

TEST(PageSetup, PageStartAndPrintOptions) {
  TSetupRecord s;
  EXPECT_TRUE(s.GetPageStart().IsNull());
  // The page start is signed: -3 keeps 0xFD as its low byte at Data[4], and clearing it to null
  // leaves the bytes alone.
  s.SetPageStart(-3);
  EXPECT_EQ(-3, s.GetPageStart().GetValue());
  s.SetPageStart(Nullable<int32_t>::Null());
  EXPECT_TRUE(s.GetPageStart().IsNull());
  EXPECT_EQ(0xFD, s.Data[4]);  // the value stays
  // 40000 is out of range: 31.
  EXPECT_EQ(31, XlsErrorOf([&] { s.SetPageStart(40000); }));
  TSetupRecord fresh;
  // The argument changes only the 0x0002 bit of the options a fresh record reports.
  EXPECT_EQ(0x0106, fresh.GetPrintOptions(true));
  EXPECT_EQ(0x0104, fresh.GetPrintOptions(false));
  EXPECT_TRUE(fresh.HasNoPrinterData());
}

TEST(PageSetup, MarginsCentringPrintSizeAndTexts) {
  TPageSetup setup;
  // With the setup record dropped, the print size record ends the stream, as the last check shows.
  setup.Setup.reset();
  setup.LeftMargin = 60;
  setup.TopMargin = 0.75;
  setup.HCenter = true;
  setup.PrintSize = 3;
  setup.HeaderFooter.SetHeader(u"&LLeft&CPage &P");
  const plat::TBytes bytes = Written(setup);
  // HEADER: count 15, 8-bit characters.
  EXPECT_EQ((plat::TBytes{0x14, 0, 18, 0, 15, 0, 0, '&', 'L'}), plat::TBytes(bytes.begin(), bytes.begin() + 9));
  // Offset of the left margin record: the header record (4 + 18 bytes: 2-byte count, 1 flag byte
  // and the 15 characters of "&LLeft&CPage &P"), a 4-byte record with an empty body, and two
  // 6-byte records.
  const size_t left = 4 + 18 + 4 + 6 + 6;
  EXPECT_EQ((plat::TBytes{0x26, 0, 8, 0, 0, 0, 0, 0, 0, 0x80, 0x48, 0x40}),
            plat::TBytes(bytes.begin() + left, bytes.begin() + left + 12));  // 49.0
  EXPECT_EQ((plat::TBytes{0x28, 0, 8, 0}), plat::TBytes(bytes.begin() + left + 12, bytes.begin() + left + 16));
  // PrintSize 3 is written last, as a 2-byte body.
  EXPECT_EQ((plat::TBytes{0x33, 0, 2, 0, 3, 0}), plat::TBytes(bytes.end() - 6, bytes.end()));
  // A margin read as not a number is not set: not written, not counted.
  setup.RightMargin = ReadDoubleRecord({0, 0xCB, 0xFF, 0x63, 0xF7, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(bytes.size(), Written(setup).size());
}

TEST(PageSetup, HeaderLengthLimit) {
  TPageSetup setup;
  setup.HeaderFooter.SetHeader(plat::UString(255, u'x'));
  const plat::TBytes bytes = Written(setup);
  // Body length at bytes 2..3: a 2-byte count, 1 flag byte and 255 8-bit characters make 258.
  EXPECT_EQ(3 + 255, bytes[2] | (bytes[3] << 8));
  setup.HeaderFooter.SetFooter(plat::UString(256, u'y'));
  TCollectingStream out;
  // 256 characters is one too many for the footer: both writing and sizing raise 64.
  EXPECT_EQ(64, XlsErrorOf([&] { setup.SaveToStream(out, nullptr, kSheetView); }));
  EXPECT_EQ(64, XlsErrorOf([&] { setup.TotalSize(); }));
}

TEST(PageSetup, HeaderFooterRecordRoundTrip) {
  TPageSetup setup;
  setup.HeaderFooter.SetHeader(u"default");
  setup.HeaderFooter.DiffEvenPages = true;
  setup.HeaderFooter.DiffFirstPage = true;
  setup.HeaderFooter.EvenHeader = u"even \u4E2D";
  setup.HeaderFooter.FirstFooter = u"first";
  TViewGuid guid{};
  // A non-zero byte in the view id lets the test find it in the record, at body offset 12.
  guid[0] = 7;
  TCollectingStream out;
  setup.SaveToStream(out, nullptr, guid);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), setup.TotalSize());
  // The HEADERFOOTER record ends the page setup.
  const size_t at = out.Bytes.size() - (4 + 38 + (3 + 12) + (3 + 5));
  ASSERT_EQ(0x9C, out.Bytes[at]);
  const plat::TBytes body(out.Bytes.begin() + static_cast<ptrdiff_t>(at) + 4, out.Bytes.end());
  // The body starts with the record id repeated.
  EXPECT_EQ(0x089C, body[0] | (body[1] << 8));
  EXPECT_EQ(7, body[12]);
  EXPECT_EQ(0x07, body[28]);
  // Character counts of the texts, 16 bits each: 6 for the even header first and 5 for the first
  // footer last, the two empty texts between them.
  EXPECT_EQ((plat::TBytes{6, 0, 0, 0, 0, 0, 5, 0}), plat::TBytes(body.begin() + 30, body.begin() + 38));

  TViewGuid target;
  // HeaderFooterTarget reads the view id back from offset 12.
  ASSERT_TRUE(TPageSetup::HeaderFooterTarget(body, target));
  EXPECT_EQ(guid, target);
  TPageSetup read;
  read.HeaderFooter.SetHeader(u"kept");
  // Loading takes only what the record carries: the default header set before stays, and texts
  // missing from the record read as empty.
  read.LoadHeaderFooter(body);
  EXPECT_EQ(u"kept", read.HeaderFooter.DefaultHeader);
  EXPECT_EQ(u"even \u4E2D", read.HeaderFooter.EvenHeader);
  EXPECT_EQ(u"", read.HeaderFooter.EvenFooter);
  EXPECT_EQ(u"first", read.HeaderFooter.FirstFooter);
  EXPECT_TRUE(read.HeaderFooter.DiffFirstPage);
  EXPECT_TRUE(read.HeaderFooter.ScaleWithDoc);

  // 27 bytes or less: ignored.
  TPageSetup untouched;
  untouched.LoadHeaderFooter(plat::TBytes(body.begin(), body.begin() + 27));
  // No target is read from such a body, and untouched keeps its defaults, ScaleWithDoc on and
  // DiffFirstPage off.
  EXPECT_FALSE(TPageSetup::HeaderFooterTarget(plat::TBytes(body.begin(), body.begin() + 27), target));
  EXPECT_TRUE(untouched.HeaderFooter.ScaleWithDoc);
  EXPECT_FALSE(untouched.HeaderFooter.DiffFirstPage);
}

TEST(PageSetup, ShortAndOddBodies) {
  // Only 1 in a two-byte body reads as true; 2, or a body of one byte, gives false.
  EXPECT_FALSE(ReadBoolRecord({2, 0}));
  EXPECT_TRUE(ReadBoolRecord({1, 0}));
  EXPECT_FALSE(ReadBoolRecord({1}));
  // A double needs all 8 bytes: seven give 0.
  EXPECT_EQ(0, ReadDoubleRecord({0, 0, 0, 0, 0, 0, 0xE0}));
  EXPECT_EQ(0.5, ReadDoubleRecord({0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  // One byte is too short for a 16-bit value and gives 0.
  EXPECT_EQ(0, ReadUInt16Record({9}));
  // Empty or too short bodies give empty text; {2, 0, 0, 'a', 'b'} is count 2, flag 0 and two
  // 8-bit characters; a count of 9 past the body raises 14.
  EXPECT_EQ(u"", ReadHeaderText({}));
  EXPECT_EQ(u"", ReadHeaderText({4}));
  EXPECT_EQ(u"ab", ReadHeaderText({2, 0, 0, 'a', 'b'}));
  EXPECT_EQ(14, XlsErrorOf([] { ReadHeaderText({9, 0, 0, 'a', 'b'}); }));
  // Getters on a short setup body give 0 instead of reading past it.
  TSetupRecord shortSetup(0xA1, plat::TBytes{9, 0});
  EXPECT_EQ(0, shortSetup.GetFitHeight());
  EXPECT_EQ(0, shortSetup.GetHeaderMargin());
}

TEST(PageSetup, PlsRecordsSplitIntoContinueRecords) {
  // 8224 * 2 + 10 bytes split into bodies of 8224, 8224 and 10 chained through Continue; TotalSize
  // adds a 4-byte header for each, 12 in all.
  plat::TBytes bytes(8224 * 2 + 10);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  auto pls = TPlsRecord::CreateFromBytes(bytes);
  EXPECT_EQ(8224, pls->DataSize());
  ASSERT_TRUE(pls->Continue);
  ASSERT_TRUE(pls->Continue->Continue);
  EXPECT_EQ(10, pls->Continue->Continue->DataSize());
  EXPECT_EQ(static_cast<int32_t>(bytes.size()) + 12, pls->TotalSize());
}

// ---- page breaks ----

class TraceCollector {
 public:
  // Turns tracing on and collects the type of each error reported; the destructor removes the
  // handler but leaves tracing enabled.
  TraceCollector() {
    DudoZovTrace::SetEnabled(true);
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& e) { Types.push_back(e.ErrorType); });
  }
  ~TraceCollector() { DudoZovTrace::SetHandler(nullptr); }
  std::vector<int32_t> Types;
};

TEST(PageBreaks, MoreThan1023) {
  THPageBreakList list;
  // 1024 breaks on the even rows 0 to 2046, one more than a record can hold.
  for (int32_t i = 0; i < 1024; ++i) list.InsertBreak(i * 2, false);
  EXPECT_TRUE(list.IsOverLimit());
  EXPECT_EQ(1023, list.CountLimited());
  {
    TraceCollector traces;
    TCollectingStream out;
    // A default save writes only the first 1023 and reports one too-many-breaks trace: a 4-byte
    // header, a 2-byte count and 6 bytes per break.
    list.SaveToStream(out, nullptr, nullptr);
    EXPECT_EQ(traces.Types, std::vector<int32_t>{TXlsTooManyPageBreaksError::kType});
    EXPECT_EQ(static_cast<size_t>(4 + 2 + 6 * 1023), out.Bytes.size());
    EXPECT_EQ(1023, out.Bytes[4] | (out.Bytes[5] << 8));
    EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), list.TotalSize(nullptr));
  }
  // With SaveOptions 1 the same list raises error 36 instead, before any byte is written.
  TSaveData raise;
  raise.SaveOptions = 1;
  TCollectingStream out;
  EXPECT_EQ(36, XlsErrorOf([&] { list.SaveToStream(out, &raise, nullptr); }));
  EXPECT_TRUE(out.Bytes.empty());
}

TEST(PageBreaks, RecordsReadAndWriteBack) {
  // Count 3, then three 6-byte entries of position, start and end: (5, 0, 0xFF), (9, 1, 10) and
  // (5, 0, 3).
  const plat::TBytes body{3, 0, 5, 0, 0, 0, 0xFF, 0, 9, 0, 1, 0, 10, 0, 5, 0, 0, 0, 3, 0};
  THPageBreakList list;
  list.LoadRecord(TxBaseRecord(0x1B, body));
  ASSERT_EQ(2, list.Count());  // row 5 repeated: the first entry stays
  // An end of 0xFF reads as the last column and is written back as 0xFF.
  EXPECT_EQ(DzvConsts::MaxColumn(), list.Items(0).End);
  EXPECT_EQ(5, list.Items(0).Position);
  TCollectingStream out;
  list.SaveToStream(out, nullptr, nullptr);
  // Count 2 and the two kept entries: 2 + 2 × 6 = 14 body bytes.
  EXPECT_EQ(out.Bytes, (plat::TBytes{0x1B, 0, 14, 0, 2, 0, 5, 0, 0, 0, 0xFF, 0, 9, 0, 1, 0, 10, 0}));

  TVPageBreakList cols;
  cols.LoadRecord(TxBaseRecord(0x1A, {1, 0, 4, 0, 0, 0, 0xFF, 0xFF}));
  // For column breaks an end of 0xFFFF reads as the last row.
  EXPECT_EQ(DzvConsts::MaxRow(), cols.Items(0).End);
  TCollectingStream colsOut;
  cols.SaveToStream(colsOut, nullptr, nullptr);
  EXPECT_EQ(colsOut.Bytes, (plat::TBytes{0x1A, 0, 8, 0, 1, 0, 4, 0, 0, 0, 0xFF, 0xFF}));

  // A count of 2 with only one entry raises 4.
  EXPECT_EQ(4, XlsErrorOf([] {
              THPageBreakList bad;
              bad.LoadRecord(TxBaseRecord(0x1B, {2, 0, 1, 0, 0, 0, 3, 0}));
            }));
  // An empty list writes nothing, not even a record with count 0.
  THPageBreakList empty;
  TCollectingStream none;
  empty.SaveToStream(none, nullptr, nullptr);
  EXPECT_TRUE(none.Bytes.empty());
  EXPECT_EQ(0, empty.TotalSize(nullptr));
}

TEST(PageBreaks, InsertingAndDeletingRows) {
  // A break at 10 added with KeepPosition stays where it is.
  for (bool keep : {false, true}) {
    THPageBreakList list;
    list.InsertBreak(10, keep);
    list.InsertBreak(15, false);
    // Inserting 2 rows at 10 moves 15 to 17; the break at 10 moves to 12 unless it was added with
    // keep.
    list.ArrangeInsert(10, 2);
    EXPECT_TRUE(list.HasBreak(keep ? 10 : 12));
    EXPECT_TRUE(list.HasBreak(17));
    EXPECT_EQ(2, list.Count());
  }

  THPageBreakList del;
  for (int32_t r : {10, 11, 15}) del.InsertBreak(r, false);
  // Deleting rows 10 and 11 removes the breaks on them and moves 15 up to 13.
  del.ArrangeDelete(10, 2);
  ASSERT_EQ(1, del.Count());
  EXPECT_EQ(13, del.Items(0).Position);

  THPageBreakList edge;
  edge.InsertBreak(DzvConsts::MaxRow(), false);
  // A break on the last row cannot move down: error 49, and the break stays where it is.
  EXPECT_EQ(49, XlsErrorOf([&] { edge.ArrangeInsert(0, 1); }));
  EXPECT_TRUE(edge.HasBreak(DzvConsts::MaxRow()));
}

TEST(PageBreaks, RangesAndSpans) {
  THPageBreakList list;
  for (int32_t r : {2, 5, 9, 20}) list.InsertBreak(r, false);
  int32_t first, count;
  // The breaks are rows 2, 5, 9 and 20 at indexes 0 to 3; rows 3 to 10 hold 5 and 9, so first is 1
  // and count is 2.
  list.GetRangeIndexes(TXlsCellRange::Create(3, 0, 10, 0), first, count);
  EXPECT_EQ(1, first);
  EXPECT_EQ(2, count);
  const TXlsCellRange range = TXlsCellRange::Create(3, 0, 10, 0);
  // Sized for that range only: 4 header bytes, a 2-byte count and 2 × 6.
  EXPECT_EQ(6 + 12, list.TotalSize(&range));
  list.GetRangeIndexes(TXlsCellRange::Create(30, 0, 40, 0), first, count);
  EXPECT_EQ(0, count);
  // A span over all xlsx columns is written as the last xls column.
  TCollectingStream out;
  THPageBreakList wide;
  wide.AddBreak(3, 0, false, 16383);
  wide.SaveToStream(out, nullptr, nullptr);
  // Byte 10 is the low byte of the end: a 4-byte header, the count, the position and the start
  // come before it.
  EXPECT_EQ(0xFF, out.Bytes[10]);
  // Copying a list onto itself throws.
  EXPECT_THROW(wide.CopyFrom(wide), EDudoZovDirIvevideException);
}

}  // namespace
}  // namespace dzv
