// The split of a drawing's record stream into BIFF records of at most 8,224
// data bytes, planned first and then written.

#include <gtest/gtest.h>

#include "engine/core/RecordTestHelpers.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {
namespace {

// One BIFF record as parsed back: its 16-bit id and its body.
struct TBiffRecord {
  int32_t Id;
  TBytes Body;
};

// Splits the bytes on 4-byte headers that hold a little-endian id and size. It flags a body that
// runs past the end, or trailing bytes that cannot form a header, yet still returns the cut body.
std::vector<TBiffRecord> Records(const TBytes& bytes) {
  std::vector<TBiffRecord> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const int32_t id = bytes[pos] | bytes[pos + 1] << 8;
    const size_t size = bytes[pos + 2] | bytes[pos + 3] << 8;
    EXPECT_LE(pos + 4 + size, bytes.size());
    out.push_back({id, TBytes(bytes.begin() + static_cast<long>(pos + 4),
                              bytes.begin() + static_cast<long>(std::min(bytes.size(), pos + 4 + size)))});
    pos += 4 + size;
  }
  EXPECT_EQ(pos, bytes.size());
  return out;
}

// A drawing stream of exactly total bytes: a container and one atom.
TBytes GroupOf(size_t total) { return Container(0xF000, 0, {Atom(0xF1FF, 0, Filler(total - 16))}); }

// Loads stream, saves it, and checks the plan against what was written.
TBytes LoadAndSave(int32_t recordId, bool drawingGroup, const TBytes& stream) {
  // The stream is loaded the way it arrives, behind the drawing's own header data in a first
  // record. The caller passes only the bare Escher bytes.
  TEscherDrawingStream drawing(recordId, drawingGroup);
  const TBytes prefix = drawing.HeaderData();
  TBytes first(prefix);
  first.insert(first.end(), stream.begin(), stream.end());
  TxBaseRecord record(recordId, first);
  drawing.Load({}, record);
  EXPECT_TRUE(drawing.Loaded());
  TCollectingStream out;
  out.Bytes = {0xAA, 0xBB};  // the writer is not at 0
  const int64_t written = drawing.SaveToStream(out, nullptr);
  // The returned count covers only what this call wrote, and it must match RealSize, the size
  // planned before writing.
  EXPECT_EQ(written + 2, static_cast<int64_t>(out.Bytes.size()));
  EXPECT_EQ(written, drawing.RealSize());
  return TBytes(out.Bytes.begin() + 2, out.Bytes.end());
}

// Each record carries at most 8,224 body bytes, and every later record uses the continue id. For
// example, 16,453 bytes become 8,224 + 8,224 + 5. Joining the bodies gives back the input, so a
// drawing group adds no bytes of its own.
TEST(BreakList, SplitTable) {
  struct Case {
    size_t EscherBytes;
    std::vector<size_t> Sizes;
  };
  const Case cases[] = {
      {16, {16}},
      {8224, {8224}},
      {8225, {8224, 1}},
      {8224 * 2, {8224, 8224}},
      {8224 * 2 + 5, {8224, 8224, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.EscherBytes);
    const TBytes stream = GroupOf(c.EscherBytes);
    const std::vector<TBiffRecord> records = Records(LoadAndSave(kDrawingGroupRecordId, true, stream));
    ASSERT_EQ(c.Sizes.size(), records.size());
    TBytes joined;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(i == 0 ? kDrawingGroupRecordId : kContinueRecordId, records[i].Id);
      EXPECT_EQ(c.Sizes[i], records[i].Body.size());
      joined.insert(joined.end(), records[i].Body.begin(), records[i].Body.end());
    }
    EXPECT_EQ(stream, joined);
  }
}

// The 8-byte container header, the 8-byte atom header and 8,205 filler bytes total 8,221. That
// leaves room for 3 bytes of the second atom's header; the next record holds the other 5 plus its
// 40 data bytes, 45 in all.
TEST(BreakList, HeaderStartingThreeBytesBeforeTheEndIsCutThreeAndFive) {
  // The second atom's header begins at byte 8,221 of the first record.
  const TBytes second = Atom(0xF1FE, 2, Filler(40, 3));
  const TBytes stream = Container(0xF000, 0, {Atom(0xF1FF, 0, Filler(8221 - 16)), second});
  const TBytes out = LoadAndSave(kDrawingGroupRecordId, true, stream);
  // end points just past the first record's 4-byte header and its 8,224-byte body.
  const size_t end = 4 + 8224;
  ASSERT_GT(out.size(), end + 4 + 5);
  EXPECT_EQ(TBytes(second.begin(), second.begin() + 3), TBytes(out.begin() + end - 3, out.begin() + end));
  EXPECT_EQ(0x3C, out[end]);
  EXPECT_EQ(0x00, out[end + 1]);
  EXPECT_EQ(5 + 40, out[end + 2] | out[end + 3] << 8);
  EXPECT_EQ(TBytes(second.begin() + 3, second.begin() + 8), TBytes(out.begin() + end + 4, out.begin() + end + 9));
}

// A header picture continues in records with its own id, and each record repeats the 14 header
// bytes. So 8,310 Escher bytes give a first body of 14 + 8,210 and a second of 14 + 100. The flag
// byte at offset 12 is 2 in the first record and 6 in the continuation.
TEST(BreakList, HeaderPictureGroupGoesOnInHeaderPictureRecords) {
  const TBytes stream = GroupOf(8210 + 100);
  const std::vector<TBiffRecord> records = Records(LoadAndSave(kHeaderPictureRecordId, true, stream));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(kHeaderPictureRecordId, records[0].Id);
  EXPECT_EQ(kHeaderPictureRecordId, records[1].Id);
  EXPECT_EQ(8224u, records[0].Body.size());
  EXPECT_EQ(14u + 100, records[1].Body.size());
  EXPECT_EQ(0x66, records[0].Body[0]);
  EXPECT_EQ(0x08, records[0].Body[1]);
  EXPECT_EQ(2, records[0].Body[12]);
  EXPECT_EQ(6, records[1].Body[12]);

  // And it loads back from those records, the second through the loader.
  TListReader more;
  more.Push(records[1].Id, records[1].Body);
  TxBaseRecord first(records[0].Id, records[0].Body);
  TEscherDrawingStream again(kHeaderPictureRecordId, true);
  TEscherLoadContext context;
  context.Loader = &more;
  again.Load(context, first);
  EXPECT_TRUE(again.Loaded());
  TCollectingStream out;
  again.SaveToStream(out, nullptr);
  const std::vector<TBiffRecord> twice = Records(out.Bytes);
  ASSERT_EQ(2u, twice.size());
  EXPECT_EQ(records[1].Body, twice[1].Body);
}

// For a sheet drawing the flag is 1 in the first record and 5 in continuations. With empty header
// data there is no continue header at all.
TEST(BreakList, SheetDrawingFlagIsFiveOnContinuation) {
  TBreakList sheet(HeaderPictureHeaderData(false), 0);
  EXPECT_EQ(1, sheet.HeaderData[12]);
  EXPECT_EQ(5, sheet.ContinueHeaderData[12]);
  TBreakList plain({}, 0);
  EXPECT_TRUE(plain.ContinueHeaderData.empty());
}

// The plan puts breaks at 0 and 10. A writer already at 1 does not match the plan, so
// CheckContinue throws. Setting Current beyond the two breaks makes AcumSize throw too.
TEST(BreakList, AStreamThatDisagreesWithThePlanIsAnInternalError) {
  TBreakList breaks({}, 0);
  breaks.Add(kDrawingGroupRecordId, 0);
  breaks.Add(0, 10);
  TCollectingStream out;
  out.Bytes.resize(1);  // past the first break
  EXPECT_THROW(CheckContinue(out, breaks), EDudoZovDirIvevideException);
  breaks.Current = 5;
  EXPECT_THROW(breaks.AcumSize(), EDudoZovDirIvevideException);
}

// The record declares 10 data bytes but only 4 were loaded. It can still be planned, but saving
// throws the internal exception with MessageId 19.
TEST(BreakList, ARecordNotFullyLoadedIsNotSaved) {
  TEscherDataRecord partial(TEscherRecordHeader::Make(0, 0, 0xF1FF, 10), nullptr, nullptr, nullptr);
  partial.LoadedDataSize = 4;
  TBreakList breaks({}, 0);
  TEscherSplitPass pass;
  pass.NextDwg = kDrawingGroupRecordId;
  partial.SplitRecords(pass, breaks);
  breaks.Add(0, pass.NextPos);
  TCollectingStream out;
  try {
    partial.SaveToStream(out, nullptr, breaks);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(19, e.MessageId);
  }
}

}  // namespace
}  // namespace dzv::escher_test
