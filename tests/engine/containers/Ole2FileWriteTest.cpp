// Writing compound files, checked with python-olefile.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/containers/Ole2TestSupport.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace ole2_file_write_test {

using namespace ole2test;
using plat::TBytes;
using plat::TMemoryStream;
using plat::UString;

// Fills size bytes with i*31 + seed, plus i>>9 so that each 512-byte block is shifted by one.
// 512*31 is a multiple of 256, so without that term byte 512 would repeat byte 0 (both equal
// seed). With it, byte 512 is seed+1, so a block written at the wrong place changes the result.
TBytes Pattern(size_t size, uint8_t seed) {
  TBytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 9));
  return b;
}

// Rewrites a file with the stream replaced by data, written in pieces.
TBytes Rewrite(const TBytes& source, const UString& stream, const TBytes& data,
               const std::vector<UString>& deleteNames = {}) {
  // PrepareForWrite, the writes and FinishWrite must come in this order, and output's bytes are
  // taken only after FinishWrite.
  TMemoryStream input(source);
  TMemoryStream output;
  TOle2File ole(input);
  ole.PrepareForWrite(output, stream, deleteNames);
  // The data goes in as 7001-byte pieces, and 7001 is no multiple of 512 or 64, so piece ends fall
  // inside sectors. 7000000 bytes take 1000 calls, the last of 6001 bytes, while empty data makes
  // no call.
  for (size_t at = 0; at < data.size(); at += 7001) {
    const auto n = static_cast<int32_t>(std::min<size_t>(7001, data.size() - at));
    ole.WriteRawBytesRange(data, static_cast<int32_t>(at), n);
  }
  // The position counts the bytes written so far, so after all the pieces it equals the data size.
  EXPECT_EQ(ole.GetPosition(), static_cast<int64_t>(data.size()));
  ole.FinishWrite();
  return output.Bytes();
}

// Reads the whole named stream with our reader, sized by GetStreamSize, so a short stream comes
// back with the zero fill it was written with.
TBytes StreamOf(const TBytes& file, const UString& name) {
  TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(name);
  TBytes data(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(data, static_cast<int64_t>(data.size()));
  return data;
}

// Every stream of expected but the one named equals the same stream of actual.
void ExpectOtherStreamsEqual(const OleDump& expected, const OleDump& actual, const std::string& except) {
  // Only paths present in expected are checked, and extra streams in actual are caught by the
  // callers' comparisons of stream counts.
  for (const auto& [path, bytes] : expected.Streams) {
    if (path == except) continue;
    ASSERT_TRUE(actual.Streams.count(path)) << path;
    EXPECT_TRUE(actual.Streams.at(path) == bytes) << path;
  }
}

class Ole2ReplaceWorkbook : public ::testing::TestWithParam<size_t> {};

TEST_P(Ole2ReplaceWorkbook, OlefileOpensTheOutput) {
  const size_t size = GetParam();
  const TBytes data = Pattern(size, 9);
  // embedded.xls is rewritten with its Workbook replaced, and olefile then reads both the fixture
  // and the output.
  const TBytes output = Rewrite(FixtureBytes("embedded.xls"), u"Workbook", data);
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  const OleDump written = Olefile(output);
  ASSERT_TRUE(written.Ok) << written.Error;
  // Replacing a stream keeps the number of streams, and every other stream must come through byte
  // for byte.
  EXPECT_EQ(written.Streams.size(), source.Streams.size());
  ExpectOtherStreamsEqual(source, written, "Workbook");
  // Below the mini stream cutoff the stream is filled with zeros up to it.
  TBytes expected = data;
  // For size 100 the expected stream is the 100 pattern bytes followed by 3996 zeros, while 5000
  // and 7000000 stay as they are.
  if (expected.size() < 4096) expected.resize(4096, 0);
  EXPECT_TRUE(written.Streams.at("Workbook") == expected);
  EXPECT_TRUE(StreamOf(output, u"Workbook") == expected);
}

// The sizes put the new Workbook below the 4096-byte cutoff, just above it, and far above it.
INSTANTIATE_TEST_SUITE_P(Sizes, Ole2ReplaceWorkbook, ::testing::Values(100, 5000, 7000000));

// Each fixture with its own "Workbook" written back: the file keeps every
// stream (a short one is padded to the cutoff). Run with DVX_OLE2_KEEP set,
// the outputs stay for opening in LibreOffice.
class Ole2WriteBack : public ::testing::TestWithParam<std::string> {};

TEST_P(Ole2WriteBack, FileKeepsEveryStream) {
  const std::string name = GetParam();
  const TBytes source = FixtureBytes(name);
  // The fixture's own Workbook is written back, so the file should differ only by the padding of a
  // short Workbook.
  const TBytes workbook = StreamOf(source, u"Workbook");
  const TBytes output = Rewrite(source, u"Workbook", workbook);
  TempFolder keep;
  // The output is saved into the folder, which is removed at the end of the test unless
  // DVX_OLE2_KEEP is set.
  plat::TMemoryStream(output).SaveToFile(keep.File(name));

  // large.xls exists only packed, so olefile reads the unpacked copy from LargeFixturePath.
  const OleDump before = Olefile(name == "large.xls" ? LargeFixturePath() : FixturePath(name));
  const OleDump after = Olefile(output);
  ASSERT_TRUE(after.Ok) << after.Error;
  EXPECT_EQ(after.Streams.size(), before.Streams.size());
  ExpectOtherStreamsEqual(before, after, "Workbook");
  TBytes padded = workbook;
  if (padded.size() < 4096) padded.resize(4096, 0);
  EXPECT_TRUE(after.Streams.at("Workbook") == padded);
  if (name == "large.xls") {
    // The rewritten large.xls must still have DIFAT sectors, that is, more FAT sectors than the
    // header's own list holds.
    EXPECT_GT(after.DifatSectors, 0);
  }
  // The writer keeps the source's sector size rather than choosing its own.
  EXPECT_EQ(after.SectorSize, before.SectorSize);
  // Our reader agrees.
  const auto ours = OurStreams(output);
  // olefile's streams are compared with our reader's, both keyed through DumpKey; ours.at throws
  // if our reader lacks a path.
  for (const auto& [path, bytes] : after.Streams) EXPECT_TRUE(ours.at(path) == bytes) << path;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Ole2WriteBack, ::testing::Values("embedded.xls", "small.xls", "large.xls", "v4.cfb"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

// Returns the first part of the first path that has a '/', which is a storage holding streams; it
// returns empty when every stream is top-level.
std::string StorageName(const OleDump& dump) {
  for (const auto& [path, bytes] : dump.Streams)
    if (path.find('/') != std::string::npos) return path.substr(0, path.find('/'));
  return {};
}

TEST(Ole2Delete, DeletedEntriesAreGone) {
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  const std::string storage = StorageName(source);
  ASSERT_FALSE(storage.empty());
  const TBytes workbook = StreamOf(FixtureBytes("embedded.xls"), u"Workbook");
  // Names match exactly: "workbook" deletes nothing.
  const TBytes output = Rewrite(FixtureBytes("embedded.xls"), u"Workbook", workbook,
                                {u"\x05SummaryInformation", plat::FromUtf8(storage), u"workbook"});
  const OleDump written = Olefile(output);
  ASSERT_TRUE(written.Ok) << written.Error;
  for (const auto& [path, bytes] : source.Streams) {
    // olefile's keys spell the control character as the text \x05, so the comparison uses that
    // form.
    const bool gone = path == "\\x05SummaryInformation" || path.rfind(storage + "/", 0) == 0;
    EXPECT_EQ(written.Streams.count(path), gone ? 0u : 1u) << path;
    if (!gone) {
      EXPECT_TRUE(written.Streams.at(path) == bytes) << path;
    }
  }
}

// Deleting each top-level entry in turn takes it out of whatever place it
// has in its tree (leaf, one subtree, two subtrees) and keeps the rest.
TEST(Ole2Delete, EachTopLevelEntry) {
  const TBytes fixture = FixtureBytes("embedded.xls");
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  std::vector<std::string> names;
  // Collects each distinct first path part, both top-level streams and storages, in the map's
  // sorted order.
  for (const auto& [path, bytes] : source.Streams) {
    const std::string top = path.substr(0, path.find('/'));
    if (std::find(names.begin(), names.end(), top) == names.end()) names.push_back(top);
  }
  ASSERT_GE(names.size(), 5u);
  for (const std::string& top : names) {
    SCOPED_TRACE(top);
    // "Workbook" (the root's child, with two subtrees) goes while another stream is written.
    const std::string target = top == "Workbook" ? "\\x05SummaryInformation" : "Workbook";
    const OleDump written =
        Olefile(Rewrite(fixture, NameFromKey(target), StreamOf(fixture, NameFromKey(target)), {NameFromKey(top)}));
    ASSERT_TRUE(written.Ok) << written.Error;
    for (const auto& [path, bytes] : source.Streams) {
      // A name deletes its entries at every level.
      const bool gone = path.rfind(top + "/", 0) == 0 || path.substr(path.rfind('/') + 1) == top;
      EXPECT_EQ(written.Streams.count(path), gone ? 0u : 1u) << path;
      // The target is left out of the byte comparison because a short target comes back padded to
      // 4096 bytes.
      if (!gone && path != target) {
        EXPECT_TRUE(written.Streams.at(path) == bytes) << path;
      }
    }
    // Only red entries were deleted: the colours stay.
    EXPECT_EQ(written.Colours.find('1'), std::string::npos);
  }
}

// Deleting a black entry makes every entry of the output black.
TEST(Ole2Delete, BlackEntryMakesTheOutputBlack) {
  TBytes fixture = FixtureBytes("embedded.xls");
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  const std::string storage = StorageName(source);
  // Byte 67 of a directory entry is its colour flag in the compound file format, and setting it to
  // 1 makes the storage black before it is deleted.
  fixture[DirectoryEntryOffset(fixture, NameFromKey(storage)) + 67] = 1;
  const OleDump written =
      Olefile(Rewrite(fixture, u"Workbook", StreamOf(fixture, u"Workbook"), {NameFromKey(storage)}));
  ASSERT_TRUE(written.Ok) << written.Error;
  EXPECT_EQ(written.Streams.size(), 5u);
  EXPECT_EQ(written.Colours, std::string(written.Colours.size(), '1'));
}

TEST(Ole2Extract, StorageOpensInOlefile) {
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  const std::string storage = StorageName(source);
  TMemoryStream input(FixtureBytes("embedded.xls"));
  TOle2File ole(input);
  TMemoryStream output;
  // The UString is built with an explicit length of 12 because the literal holds character 0, at
  // which a plain literal would end. The result names the storage under the root.
  ole.ExtractStorage(UString(u"\0Root Entry\0", 12) + plat::FromUtf8(storage), output);
  const OleDump extracted = Olefile(output.Bytes());
  ASSERT_TRUE(extracted.Ok) << extracted.Error;
  size_t inside = 0;
  for (const auto& [path, bytes] : source.Streams) {
    if (path.rfind(storage + "/", 0) != 0) continue;
    ++inside;
    // In the extracted file the storage's streams sit at the root, so each key loses the storage
    // name and its slash.
    const std::string inner = path.substr(storage.size() + 1);
    ASSERT_TRUE(extracted.Streams.count(inner)) << inner;
    EXPECT_TRUE(extracted.Streams.at(inner) == bytes) << inner;
  }
  // The extracted file holds exactly the storage's streams and nothing more.
  EXPECT_EQ(extracted.Streams.size(), inside);
  EXPECT_GE(inside, 5u);
  // The object stays in read mode.
  EXPECT_TRUE(ole.SelectStream(u"Workbook", false));
}

TEST(Ole2Extract, StorageWithoutSmallStreamsOrWithoutEntries) {
  const OleDump source = Olefile(FixturePath("embedded.xls"));
  const std::string storage = StorageName(source);
  const TBytes fixture = FixtureBytes("embedded.xls");
  const TBytes workbook = StreamOf(fixture, u"Workbook");
  const UString path = UString(u"\0Root Entry\0", 12) + plat::FromUtf8(storage);
  // Leave only the large "WordDocument" in the storage, then nothing.
  std::vector<UString> small = {
      u"\x01"
      "CompObj",
      u"\x01Ole", u"\x05SummaryInformation",
      u"\x05"
      "DocumentSummaryInformation",
      u"1Table"};
  // The literals in small are split after \x01 and \x05 because C and D are hex digits that would
  // otherwise join the escape. The first pass leaves only WordDocument in the storage, and the
  // second deletes that too.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "no entries" : "no small streams");
    std::vector<UString> names = small;
    if (empty) names.push_back(u"WordDocument");
    // The rewrite with deletions builds the reduced source that ExtractStorage then reads.
    TMemoryStream reduced(Rewrite(fixture, u"Workbook", workbook, names));
    TOle2File ole(reduced);
    TMemoryStream output;
    ole.ExtractStorage(path, output);
    const OleDump extracted = Olefile(output.Bytes());
    ASSERT_TRUE(extracted.Ok) << extracted.Error;
    if (empty) {
      EXPECT_TRUE(extracted.Streams.empty());
    } else {
      ASSERT_EQ(extracted.Streams.size(), 1u);
      EXPECT_TRUE(extracted.Streams.at("WordDocument") == source.Streams.at(storage + "/WordDocument"));
    }
    // Our reader must find as many streams in the extracted file as olefile does.
    EXPECT_EQ(OurStreams(output.Bytes()).size(), extracted.Streams.size());
  }
}

TEST(Ole2Extract, PathsThatNameNoStorage) {
  TMemoryStream input(FixtureBytes("embedded.xls"));
  TOle2File ole(input);
  TMemoryStream output;
  // The lengths 19 and 20 count the two characters 0. A path that names no entry writes nothing
  // and raises nothing, while one that names a stream instead of a storage raises.
  ole.ExtractStorage(UString(u"\0Root Entry\0Nothing", 19), output);
  EXPECT_EQ(output.Size(), 0);
  EXPECT_THROW(ole.ExtractStorage(UString(u"\0Root Entry\0Workbook", 20), output), EDudoZovException);
}

TEST(Ole2Write, StreamToWriteMustBeATopLevelStream) {
  TMemoryStream input(FixtureBytes("embedded.xls"));
  TMemoryStream output;
  TMemoryStream output2;  // destinations outlive the object that writes them
  TOle2File ole(input);
  // WordDocument lies inside a storage rather than at the top, so, like a missing name, it raises
  // 12.
  EXPECT_EQ(XlsErrorOf([&] { ole.PrepareForWrite(output, u"WordDocument", {}); }), 12);
  EXPECT_EQ(XlsErrorOf([&] { ole.PrepareForWrite(output, u"Missing", {}); }), 12);
  // The stream to write is found ignoring case.
  ole.PrepareForWrite(output2, u"WORKBOOK", {});
  EXPECT_EQ(XlsErrorOf([&] { ole.PrepareForWrite(output2, u"Workbook", {}); }), 12);
  try {
    ole.SelectStream(u"Workbook", false);
    // Reaching this line means that SelectStream did not throw.
    ADD_FAILURE();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(e.Message(), u"Invalid OLE Stream operation on stream: \"Workbook\"");
  }
  EXPECT_EQ(XlsErrorOf([&] { ole.Read(nullptr, 4); }), 12);
}

// Encrypts by xor with the low byte of the stream position and logs calls.
class FakeEngine : public TEncryptionEngine {
 public:
  // One pair is recorded per encryption call, in call order, so the test can check the record size
  // and stream position passed first.
  std::vector<std::pair<int32_t, int64_t>> Calls;  // record size, position
  // The key depends only on the position's low byte: position 4 gives 0x5A ^ 0x04 = 0x5E.
  static uint8_t Key(int64_t position) { return static_cast<uint8_t>(0x5A ^ position); }

  bool CheckPassword(const UString&) override { return true; }
  TBytes Decrypt(const TBytes& data, int32_t start, int32_t recordSize, int32_t count, int64_t position) override {
    // Xor is its own inverse, so decryption reuses Encrypt.
    return Encrypt(data, start, recordSize, count, position);
  }
  TBytes Encrypt(const TBytes& data, int32_t start, int32_t recordSize, int32_t count, int64_t position) override {
    Calls.emplace_back(recordSize, position);
    // The result has data's full size, but only bytes start to start+count-1 are filled and the
    // rest stay zero.
    TBytes out(data.size());
    for (int32_t i = 0; i < count; ++i) out[start + i] = data[start + i] ^ Key(position + i);
    return out;
  }
  uint8_t EncryptByte(uint8_t v, int32_t recordSize, int64_t position) override {
    Calls.emplace_back(recordSize, position);
    return v ^ Key(position);
  }
  uint16_t EncryptWord(uint16_t v, int32_t recordSize, int64_t position) override {
    Calls.emplace_back(recordSize, position);
    // The word's low byte is xored with Key(position) and its high byte with Key(position+1),
    // matching the little-endian order in the stream.
    return static_cast<uint16_t>(v ^ (Key(position) | Key(position + 1) << 8));
  }
  uint32_t EncryptDWord(uint32_t v, int32_t recordSize, int64_t position) override {
    Calls.emplace_back(recordSize, position);
    uint32_t k = 0;
    for (int i = 0; i < 4; ++i) k |= static_cast<uint32_t>(Key(position + i)) << (8 * i);
    return v ^ k;
  }
  void EncryptInPlace(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t position) override {
    Calls.emplace_back(recordSize, position);
    for (int32_t i = 0; i < count; ++i) buffer[i] ^= Key(position + i);
  }
  TBytes GetFilePassRecord() override { return {}; }
  int32_t GetFilePassRecordSize() override { return 0; }
};

TEST(Ole2Write, RecordWriterEncryptsBodiesAtTheirStreamPositions) {
  TMemoryStream input(FixtureBytes("small.xls"));
  TMemoryStream output;
  FakeEngine* engine;
  {
    TOle2File ole(input);
    // ole takes ownership of the engine, so the raw pointer is valid only inside this block, which
    // is why Calls is read before the block ends.
    auto owned = std::make_unique<FakeEngine>();
    engine = owned.get();
    ole.GetEncryptionData().Engine = std::move(owned);
    // Nothing selected yet: writes do nothing; after selecting in read mode they fail.
    ole.WriteUInt16(1);
    ole.OpenStreamByName(u"Workbook");
    EXPECT_EQ(XlsErrorOf([&] { ole.WriteUInt16(1); }), 12);

    ole.PrepareForWrite(output, u"Workbook", {});
    // The header announces 16 body bytes, and the engine receives this record size with each body
    // write.
    ole.WriteRecordHeader(0x0809, 16);
    EXPECT_EQ(ole.GetEncryptionData().RecordSize, 16);
    ole.WriteUInt16(0x0600);
    ole.WriteRow(65535);
    ole.WriteCol(255);
    ole.WriteColByte(7);
    ole.WriteByte(0x11);
    ole.WriteInt32(-2);
    const uint8_t buf[3] = {1, 2, 3};
    ole.WriteBuffer(buf, 3);
    ole.WriteBytesRange(TBytes{9, 8, 7, 6}, 1, 2);
    ole.WriteRawBytes(TBytes{0xEE}, 1);
    // Four header bytes plus 18 body bytes make 22, with the raw byte included.
    EXPECT_EQ(ole.GetPosition(), 4 + 2 + 2 + 2 + 1 + 1 + 4 + 3 + 2 + 1);
    EXPECT_EQ(XlsErrorOf([&] { ole.WriteRow(65536); }), 49);
    EXPECT_EQ(XlsErrorOf([&] { ole.WriteColByte(256); }), 50);
    try {
      // The message counts rows from one, so row 65536 is reported as 65537.
      ole.WriteRow(-1 + 65537);
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(e.Message(),
                u"Too many rows (65537): The maximum number of rows supported by this file format is 65536.");
    }
    EXPECT_EQ(XlsErrorOf([&] { ole.WriteBuffer(TBytes(22).data(), 22); }), 4);
    ole.FinishWrite();
    // The first encrypted write is the first body byte at position 4, right after the header, with
    // record size 16.
    EXPECT_EQ(engine->Calls.front(), std::make_pair(16, int64_t{4}));
  }
  const TBytes stream = Olefile(output.Bytes()).Streams.at("Workbook");
  // 21 bytes plus the raw 0xEE are written, so the stream is padded up to the 4096-byte cutoff.
  ASSERT_EQ(stream.size(), 4096u);
  // These are the expected plain bytes, little-endian: header 0x0809 with size 16, then 0x0600,
  // row 65535, col 255 as two bytes, col byte 7, 0x11, -2 as four bytes, the buffer 1 2 3, and 8 7
  // taken from index 1 of the range.
  const TBytes clear = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0x00, 7,
                        0x11, 0xFE, 0xFF, 0xFF, 0xFF, 1,    2,    3,    8,    7};
  EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 4, clear.begin()));  // the header stays clear
  for (size_t i = 4; i < clear.size(); ++i)
    EXPECT_EQ(stream[i] ^ FakeEngine::Key(static_cast<int64_t>(i)), clear[i]) << i;
  EXPECT_EQ(stream[clear.size()], 0xEE);   // raw bytes are never encrypted
  EXPECT_EQ(stream[clear.size() + 1], 0);  // the fill up to the cutoff neither
}

}  // namespace ole2_file_write_test
}  // namespace
}  // namespace dzv
