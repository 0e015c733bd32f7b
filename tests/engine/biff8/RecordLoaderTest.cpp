/*
 * Tests the BIFF8 record loader on workbook streams built in memory with TStreamBuilder, opened
 * through MakeXls and TOpenedXls, and on real files. Each test first calls ReadHeader. From then
 * on, RecordId and RecordSize describe the record the next read takes, and every read moves them
 * on to the record after it. The tests cover the size limit, how CONTINUE records are gathered,
 * how a cell's row, column and XF are decoded, the synthetic EOF at the stream end, section depth,
 * forward-only seeking, decryption through an engine, and ReadMem across record chains. The last
 * test feeds damaged streams and accepts only a clean end or a reader message.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/FormatHolder.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/TestHelpers.h"

namespace dzv::biff8test {
namespace {
namespace record_loader_test {

plat::TBytes Bytes(std::initializer_list<int> v) {
  plat::TBytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

// Counts up from first, wrapping past 255: Body(3, 0x30) is 0x30, 0x31, 0x32, so every byte also
// shows its offset.
plat::TBytes Body(size_t size, uint8_t first = 1) {
  plat::TBytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

using dzvtest::XlsErrorOf;

const plat::TBytes kBof = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};

// An 8233-byte body is read and the header after it follows; a header announcing 8234 is refused
// by ReadHeader itself, before any body is read.
TEST(XlsRecordLoader, LargestRecordSizeIs8233) {
  TOpenedXls ok(MakeXls(TStreamBuilder().Record(0x00EB, Body(8233)).Record(0x000A, {}).Bytes));
  ok.Loader->ReadHeader();
  EXPECT_EQ(8233, ok.Loader->ReadRawRecord()->DataSize());
  EXPECT_EQ(0x000A, ok.Loader->RecordId());

  TOpenedXls bad(MakeXls(TStreamBuilder().Header(0x00EB, 8234).Raw(Body(8234)).Record(0x000A, {}).Bytes));
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsErrorOf([&] { bad.Loader->ReadHeader(); }));
  // The same for a size met after a body.
  TOpenedXls later(MakeXls(TStreamBuilder().Record(0x0809, kBof).Header(0x00EB, 0xFFFF).Bytes));
  // ReadHeader only meets the BOF header, so the oversized one is read inside ReadRawRecord as it
  // moves past the BOF body.
  later.Loader->ReadHeader();
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsErrorOf([&] { later.Loader->ReadRawRecord(); }));
}

TEST(XlsRecordLoader, GathersContinuationRecords) {
  TOpenedXls xls(MakeXls(TStreamBuilder()
                             .Record(0x00FC, Body(8224))
                             .Record(0x003C, Body(10))
                             .Record(0x003C, {})
                             .Record(0x0812, Body(3))
                             .Record(0x0203, Body(14))
                             .Bytes));
  xls.Loader->ReadHeader();
  // Every field starts at 9 so the checks show which ones ReadRecord overwrites.
  TRCX rcx{9, 9, 9};
  std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRecord(&rcx);
  // 0x0201 is the first two body bytes, 1 and 2, read little-endian; column and XF are set to 0.
  EXPECT_EQ(0x0201, rcx.Row);
  EXPECT_EQ(0, rcx.Col);
  EXPECT_EQ(0, rcx.XF);
  // Each record counts its 4-byte header: 8224 + 10 + 0 + 3 body bytes plus 16 gives 8253.
  EXPECT_EQ(8224 + 4 + 10 + 4 + 0 + 4 + 3 + 4, r->TotalSize());
  ASSERT_NE(nullptr, r->Continue);
  EXPECT_EQ(0x003C, r->Continue->Id);
  // The second link is the empty CONTINUE and the third is 0x0812, so 0x0812 is chained too.
  EXPECT_EQ(0x0812, r->Continue->Continue->Continue->Id);
  // The header now describes the record after the last continuation.
  EXPECT_EQ(0x0203, xls.Loader->RecordId());
  EXPECT_EQ(14, xls.Loader->RecordSize());
  // The 0x0203 body is 1..14, so row, column and XF are the little-endian pairs (1,2), (3,4) and
  // (5,6).
  std::unique_ptr<TxBaseRecord> cell = xls.Loader->LoadCellRecord(rcx);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(0x0201, rcx.Row);
  EXPECT_EQ(0x0403, rcx.Col);
  EXPECT_EQ(0x0605, rcx.XF);
  // Nothing was left: the synthetic EOF follows, again and again.
  EXPECT_TRUE(xls.Loader->AtStreamEnd());
  EXPECT_EQ(0x000A, xls.Loader->RecordId());
  // Reading the synthetic EOF gives an empty 0x000A record and leaves the header on 0x000A, so a
  // read loop cannot run past the end.
  std::unique_ptr<TxBaseRecord> eof = xls.Loader->ReadRawRecord();
  EXPECT_EQ(0x000A, eof->Id);
  EXPECT_EQ(0, eof->DataSize());
  EXPECT_EQ(0x000A, xls.Loader->RecordId());
}

// The XF of a cell record goes through the map from file XFs to cell XFs.
TEST(XlsRecordLoader, CellXFsGoThroughTheMap) {
  TFormatHolder h;
  TBiff8XFMap map(h.Styles, h.Cells);
  // Five 20-byte XF bodies whose only nonzero field is the word at offset 4: two with 0xFFF5, then
  // three with 0x0001. File XF 4, the last one, is expected to map to cell XF 2.
  for (uint16_t options : {0xFFF5, 0xFFF5, 0x0001, 0x0001, 0x0001}) {
    plat::TBytes body(20, 0);
    body[4] = static_cast<uint8_t>(options);
    body[5] = static_cast<uint8_t>(options >> 8);
    map.AddXF(TXFRecord::CreateFromBiff8(body, h.BorderPool, h.PatternPool, &map));
  }
  // The filler that PadTo4096 puts ahead of the three records is stepped over by SkipRecord below.
  TOpenedXls xls(MakeXls(PadTo4096({}, TStreamBuilder()
                                           .Record(0x0203, Bytes({7, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}))
                                           .Record(0x0201, Bytes({8, 0, 3, 0}))
                                           .Record(0x00FD, Body(10))
                                           .Bytes)));
  TXlsRecordLoader loader(xls.Ole(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &map);
  loader.ReadHeader();
  loader.SkipRecord();
  TRCX rcx;
  // Body 7,0 / 2,0 / 4,0 gives row 7, column 2 and file XF 4, which the map turns into 2.
  ASSERT_NE(nullptr, loader.LoadCellRecord(rcx));
  EXPECT_EQ(7, rcx.Row);
  EXPECT_EQ(2, rcx.Col);
  EXPECT_EQ(map.CellXF(4), rcx.XF);
  EXPECT_EQ(2, rcx.XF);
  // A cell record too short for its XF.
  EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { loader.LoadCellRecord(rcx); }));
  // Not one of the cells of virtual mode.
  EXPECT_EQ(nullptr, loader.LoadCellRecord(rcx));
  // The throw still consumed the 4-byte 0x0201 record, so the call above met 0x00FD, returned null
  // and reset the XF.
  EXPECT_EQ(0, rcx.XF);
}

TEST(XlsRecordLoader, FewerThanFourBytesLeftGiveTheSyntheticEof) {
  // After the filler only 0x0A 0x00 0x00 is left, one byte short of a record header.
  TOpenedXls xls(MakeXls(PadTo4096(TStreamBuilder().Record(0x0809, kBof).Bytes, {0x0A, 0x00, 0x00})));
  xls.Loader->ReadHeader();
  std::unique_ptr<TBOFRecord> bof = xls.Loader->ReadBOF();
  ASSERT_NE(nullptr, bof);
  EXPECT_EQ(kBof, bof->Data);
  xls.Loader->SkipRecord();
  // With fewer than 4 bytes left, the loader reports the end and presents a 0x000A record of size
  // 0 instead of reading the fragment.
  EXPECT_TRUE(xls.Loader->Eof());
  EXPECT_EQ(0x000A, xls.Loader->RecordId());
  EXPECT_EQ(0, xls.Loader->RecordSize());
  // A record that is not a BOF is read and dropped.
  EXPECT_EQ(nullptr, xls.Loader->ReadBOF());
}

TEST(XlsRecordLoader, RawRecordsCountSectionDepth) {
  TOpenedXls xls(MakeXls(PadTo4096({}, TStreamBuilder()
                                           .Record(0x0809, kBof)
                                           .Record(0x00FC, Body(5))
                                           .Record(0x003C, Body(2))
                                           .Record(0x0809, kBof)
                                           .Record(0x000A, {})
                                           .Record(0x000A, {})
                                           .Bytes)));
  xls.Loader->ReadHeader();
  TMiscRecordList list;
  int32_t depth = 0;
  // The first call loads the filler; deleting it leaves only the records whose depths are
  // collected.
  xls.Loader->LoadRawRecord(list, depth);
  list.Delete(0);
  std::vector<int32_t> depths;
  // BOF raises depth and EOF lowers it, as read after each record: 1, 1, 1 for BOF, 0x00FC and
  // CONTINUE, 2 for the nested BOF, then 1 and 0.
  while (!xls.Loader->AtStreamEnd()) {
    xls.Loader->LoadRawRecord(list, depth);
    depths.push_back(depth);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 1, 1, 2, 1, 0}), depths);
  ASSERT_EQ(6, list.Count());
  // A CONTINUE stays a record of its own here.
  EXPECT_EQ(0x003C, list[2]->GetId());
  // BOF and EOF bodies come back as typed records, while 0x00FC at index 1 does not become an EOF.
  EXPECT_NE(nullptr, dynamic_cast<TBOFRecord*>(list[3]));
  EXPECT_NE(nullptr, dynamic_cast<TEOFRecord*>(list[5]));
  EXPECT_EQ(nullptr, dynamic_cast<TEOFRecord*>(list[1]));
}

TEST(XlsRecordLoader, SkipsAndSeeksForwardOnly) {
  TStreamBuilder b;
  b.Record(0x0809, kBof).Record(0x0085, Body(12)).Record(0x000A, {});
  // sheetAt is the offset of the second BOF header, right after the first section's EOF.
  const auto sheetAt = static_cast<int64_t>(b.Bytes.size());
  b.Record(0x0809, kBof).Record(0x0200, Body(14)).Record(0x000A, {});
  TOpenedXls xls(MakeXls(b.Bytes));
  xls.Loader->ReadHeader();
  xls.Loader->SkipRecord();
  EXPECT_EQ(0x0085, xls.Loader->RecordId());
  // Seeking forward drops the rest of the first section and reads the header at sheetAt.
  xls.Loader->SeekToSheet(sheetAt);
  EXPECT_EQ(0x0809, xls.Loader->RecordId());
  // The record the header describes: nothing is read.
  const int64_t at = xls.Ole().GetPosition();
  xls.Loader->SeekToSheet(sheetAt);
  EXPECT_EQ(at, xls.Ole().GetPosition());
  EXPECT_EQ(0x0809, xls.Loader->RecordId());
  // sheetAt - 4 is the start of the preceding empty EOF, and sheetAt + 2 lies inside the header
  // already read; both are behind the loader.
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsErrorOf([&] { xls.Loader->SeekToSheet(sheetAt - 4); }));
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsErrorOf([&] { xls.Loader->SeekToSheet(sheetAt + 2); }));
}

TEST(XlsRecordLoader, WithoutGlobalsNothingIsFiled) {
  TOpenedXls xls(MakeXls(TStreamBuilder().Record(0x0809, kBof).Record(0x1020, {1, 2}).Bytes));
  xls.Loader->ReadHeader();
  TRCX rcx;
  // No globals, no dispatcher: a record read for filing is an internal error.
  EXPECT_EQ(XlsMsg::InternalError, XlsErrorOf([&] { xls.Loader->LoadRecord(rcx, 0); }));
  // A chart record is returned, not filed.
  std::unique_ptr<TxBaseRecord> chart = xls.Loader->LoadChartRecord(rcx);
  // Even though LoadRecord threw, the next record returned is 0x1020, not the BOF again.
  ASSERT_NE(nullptr, chart);
  EXPECT_EQ(0x1020, chart->Id);
  EXPECT_EQ((plat::TBytes{1, 2}), chart->Data);
  EXPECT_TRUE(xls.Loader->IsBiff8());
  EXPECT_TRUE(xls.Loader->HasGlobalsSection());
  EXPECT_EQ(-1, xls.Loader->SheetIndex);
}

// Xors every byte with a key taken from its stream position, so a body
// decrypted at the wrong place or twice comes out wrong.
class TXorEngine final : public TEncryptionEngine {
 public:
  // The key depends only on the position: 0xA5 xor the low byte of position * 7. Position 10 gives
  // 0xA5 ^ 0x46 = 0xE3.
  static uint8_t Key(int64_t position) { return static_cast<uint8_t>(0xA5 ^ (position * 7)); }
  bool CheckPassword(const plat::UString&) override { return true; }
  // Only bytes start to start + count - 1 are filled, the rest stay zero. Byte start + i uses the
  // key of position + i, so the test passes only when position is the stream offset of
  // data[start].
  plat::TBytes Decrypt(const plat::TBytes& data, int32_t start, int32_t, int32_t count, int64_t position) override {
    plat::TBytes out(data.size());
    for (int32_t i = 0; i < count; ++i)
      out[static_cast<size_t>(start + i)] = data[static_cast<size_t>(start + i)] ^ Key(position + i);
    return out;
  }
  // Xor undoes itself, so Encrypt reuses Decrypt.
  plat::TBytes Encrypt(const plat::TBytes& d, int32_t s, int32_t r, int32_t c, int64_t p) override {
    return Decrypt(d, s, r, c, p);
  }
  uint8_t EncryptByte(uint8_t v, int32_t, int64_t) override { return v; }
  uint16_t EncryptWord(uint16_t v, int32_t, int64_t) override { return v; }
  uint32_t EncryptDWord(uint32_t v, int32_t, int64_t) override { return v; }
  void EncryptInPlace(uint8_t*, int32_t, int32_t, int64_t) override {}
  plat::TBytes GetFilePassRecord() override { return {}; }
  int32_t GetFilePassRecordSize() override { return 0; }
};

TEST(XlsRecordLoader, DecryptsBodiesThroughTheEngine) {
  // Distinct count-up bodies, so a wrong key or offset shows in the comparisons below.
  const plat::TBytes boundSheet = Body(14, 0x40);
  const plat::TBytes interfaceHdr = {0xB0, 0x04};
  const plat::TBytes sst = Body(20, 0x60);
  const plat::TBytes more = Body(7, 0x80);
  // Offsets of the encrypted bytes inside tail.
  std::vector<std::pair<size_t, size_t>> ranges;
  TStreamBuilder tail;
  // Writes the header, records where the encrypted part of the body begins in tail and how long it
  // is, then the body; the first plainBytes bytes stay unencrypted.
  const auto encrypted = [&](uint16_t id, const plat::TBytes& body, size_t plainBytes) {
    tail.Header(id, body.size());
    ranges.emplace_back(tail.Bytes.size() + plainBytes, body.size() - plainBytes);
    tail.Raw(body);
  };
  // 0x00E1 has no entry in ranges, so its body is stored plain. In tail it takes 6 bytes, so the
  // 0x0085 body starts at 10 and its range is (14, 10). The 0x00FC and CONTINUE ranges are (28,
  // 20) and (52, 7).
  tail.Record(0x00E1, interfaceHdr);
  encrypted(0x0085, boundSheet, 4);
  encrypted(0x00FC, sst, 0);
  encrypted(0x003C, more, 0);
  tail.Raw({0x0A, 0x00, 0x00});
  plat::TBytes stream = PadTo4096(TStreamBuilder().Record(0x0809, kBof).Bytes, tail.Bytes);
  // PadTo4096 puts tail at the very end, so base + at is the absolute stream position that both
  // this loop and the engine key.
  const size_t base = stream.size() - tail.Bytes.size();
  for (const auto& [at, n] : ranges)
    for (size_t i = base + at; i < base + at + n; ++i) stream[i] ^= TXorEngine::Key(static_cast<int64_t>(i));

  auto encryption = std::make_unique<TEncryptionData>(u"secret");
  encryption->Engine = std::make_unique<TXorEngine>();
  TOpenedXls xls(MakeXls(stream), std::move(encryption));
  const std::vector<TListedRecord> listed = [&] {
    xls.Loader->ReadHeader();
    std::vector<plat::TBytes> bodies;
    std::vector<TListedRecord> out;
    EXPECT_EQ(kBof, xls.Loader->ReadRawRecord()->Data);
    // The padding between the BOF and tail is read as a kFillerId record.
    EXPECT_EQ(kFillerId, xls.Loader->ReadRawRecord()->Id);
    EXPECT_EQ(interfaceHdr, xls.Loader->ReadRawRecord()->Data);
    EXPECT_EQ(boundSheet, xls.Loader->ReadRawRecord()->Data);
    // The CONTINUE body comes back chained to 0x00FC, each decrypted with the keys of its own
    // positions.
    std::unique_ptr<TxBaseRecord> s = xls.Loader->ReadRawRecord();
    EXPECT_EQ(sst, s->Data);
    EXPECT_EQ(more, s->Continue->Data);
    return out;
  }();
  // Three bytes were left after the last record.
  EXPECT_TRUE(xls.Loader->AtStreamEnd());
  EXPECT_EQ(0x000A, xls.Loader->RecordId());
}

TEST(ReadMem, FollowsTheChainAndThenTheLoader) {
  // HFPICTURE continues with copies of itself after their 14-byte header.
  plat::TBytes second = Body(14, 0xE0);
  // second is 14 header-copy bytes, 0xE0..0xED, then 0x51..0x53, the only bytes ReadMem should
  // take from it.
  const plat::TBytes tail = {0x51, 0x52, 0x53};
  second.insert(second.end(), tail.begin(), tail.end());
  TOpenedXls xls(MakeXls(PadTo4096({}, TStreamBuilder()
                                           .Record(0x0866, Body(4))
                                           .Record(0x0866, Body(16, 0x30))
                                           .Record(0x0866, second)
                                           .Record(0x0867, Body(5))
                                           .Bytes)));
  xls.Loader->ReadHeader();
  xls.Loader->SkipRecord();
  // Only the first 0x0866 is read here; the later ones are fetched by ReadMem through the loader.
  std::unique_ptr<TxBaseRecord> head = xls.Loader->ReadRawRecord();
  TxBaseRecord* at = head.get();
  int32_t pos = 1;
  plat::TBytes out(8);
  // Three bytes from offset 1 are 2, 3, 4; pos ends at 4, the end of the body, and nothing more is
  // chained yet.
  ReadMem(at, pos, out.data(), xls.Loader.get(), 3);
  EXPECT_EQ(nullptr, head->Continue);
  // Five more bytes need two records. From the 16-byte one ReadMem skips 14 bytes and takes 0x3E
  // and 0x3F; from second it skips 14 and takes 0x51..0x53, ending with pos 17. Both records join
  // the chain.
  ReadMem(at, pos, out.data() + 3, xls.Loader.get(), 5);
  EXPECT_EQ((plat::TBytes{2, 3, 4, 0x30 + 14, 0x30 + 15, 0x51, 0x52, 0x53}), out);
  EXPECT_EQ(0x0866, at->Id);
  EXPECT_EQ(17, pos);
  EXPECT_EQ(3, [&] {
    int n = 0;
    for (TxBaseRecord* r = head.get(); r; r = r->Continue.get()) ++n;
    return n;
  }());
  // The next record has another id: the read fails.
  EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { ReadMem(at, pos, nullptr, xls.Loader.get(), 1); }));
  // Without a loader an exhausted chain fails too.
  TxBaseRecord lone(0x00FC, Body(3));
  TxBaseRecord* r = &lone;
  // From offset 2 of a 3-byte body only one byte is left, so reading 2 fails.
  pos = 2;
  EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { ReadMem(r, pos, nullptr, nullptr, 2); }));
  pos = 4;
  EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { ReadMem(r, pos, nullptr, nullptr, 1); }));
}

// Cut and changed copies of real workbook streams end cleanly or in messages
// 4, 13 or 14: records are read whole and their strings loaded.
TEST(XlsRecordLoader, DamagedStreamsEndInReaderMessages) {
  // Seeds: the workbook streams of two files whole, and the first 60000 bytes of a third.
  std::vector<plat::TBytes> streams;
  for (const char* name : {"small.xls", "embedded.xls"}) {
    TOpenedXls xls(plat::ReadFileBytes(DataPath("ole2", name)));
    plat::TBytes s(static_cast<size_t>(xls.Ole().GetStreamSize()));
    xls.Ole().Read(s, static_cast<int64_t>(s.size()));
    streams.push_back(std::move(s));
  }
  {
    TOpenedXls xls(plat::ReadFileBytes(DataPath("biff8", "cjk_strings.xls")));
    plat::TBytes s(static_cast<size_t>(std::min<int64_t>(xls.Ole().GetStreamSize(), 60000)));
    xls.Ole().Read(s, static_cast<int64_t>(s.size()));
    streams.push_back(std::move(s));
  }
  // A fixed seed makes the 1000 damaged streams the same on every run.
  std::mt19937 random(37);
  int outcomes[3] = {0, 0, 0};  // clean, message, other
  for (int round = 0; round < 1000; ++round) {
    plat::TBytes s = streams[static_cast<size_t>(round) % streams.size()];
    // Every third round cuts the stream to a random length from 0 to its size. The other rounds
    // overwrite 1 + round % 8 random bytes.
    if (round % 3 == 0) {
      s.resize(std::uniform_int_distribution<size_t>(0, s.size())(random));
    } else {
      const int changes = 1 + round % 8;
      for (int i = 0; i < changes; ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 1)(random);
        s[at] = static_cast<uint8_t>(random());
      }
    }
    TOpenedXls xls(MakeXls(s));
    try {
      xls.Loader->ReadHeader();
      // The 100000-record cap makes every round finish even if the end is never reached.
      for (int n = 0; n < 100000 && !xls.Loader->AtStreamEnd(); ++n) {
        std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
        // Strings of 0x00FC start at offset 8 and may cross CONTINUE records, so up to 50 are
        // loaded while body or chain remains; 0x0204 has one string at offset 6.
        if (r->Id == 0x00FC && r->DataSize() >= 8) {
          TxBaseRecord* at = r.get();
          int32_t pos = 8;
          for (int k = 0; k < 50 && (pos < at->DataSize() || at->Continue); ++k) TExcelString::Load(2, at, pos, true);
        } else if (r->Id == 0x0204 && r->DataSize() >= 8) {
          TxBaseRecord* at = r.get();
          int32_t pos = 6;
          TExcelString::Load(2, at, pos, true);
        }
      }
      ++outcomes[0];
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_TRUE(e.MessageId == 4 || e.MessageId == 13 || e.MessageId == 14) << e.MessageId;
      ++outcomes[1];
    }
  }
  EXPECT_GT(outcomes[1], 100);
}

}  // namespace record_loader_test
}  // namespace
}  // namespace dzv::biff8test
