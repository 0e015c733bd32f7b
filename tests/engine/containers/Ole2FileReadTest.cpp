// Reading compound files, checked against python-olefile.

#include <gtest/gtest.h>

#include "engine/containers/Ole2TestSupport.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using namespace ole2test;
using plat::TBytes;
using plat::TMemoryStream;
using plat::UString;

// LibreOffice files with streams in the mini stream and in the FAT, a
// storage, a DIFAT (large.xls), and a file of 4096-byte sectors.
class Ole2ReadFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Ole2ReadFixture, StreamListAndBytesEqualOlefile) {
  const std::string name = GetParam();
  const OleDump expected = Olefile(name == "large.xls" ? LargeFixturePath() : FixturePath(name));
  ASSERT_TRUE(expected.Ok) << expected.Error;
  const auto ours = OurStreams(FixtureBytes(name));
  ASSERT_EQ(ours.size(), expected.Streams.size());
  for (const auto& [path, bytes] : expected.Streams) {
    ASSERT_TRUE(ours.count(path)) << path;
    EXPECT_TRUE(ours.at(path) == bytes) << name << ": " << path;
  }
  if (name == "large.xls") {
    EXPECT_GT(expected.DifatSectors, 0);
  }
  if (name == "v4.cfb") {
    EXPECT_EQ(expected.SectorSize, 4096);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Ole2ReadFixture,
                         ::testing::Values("embedded.xls", "small.xls", "large.xls", "v4.cfb"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

TEST(Ole2Read, SelectsByNameIgnoringCaseOrByPath) {
  TMemoryStream stream(FixtureBytes("embedded.xls"));
  TOle2File ole(stream);
  EXPECT_TRUE(ole.SelectStream(u"workbook", false));
  EXPECT_EQ(ole.GetStreamSize(), 20552);
  EXPECT_TRUE(ole.SelectStream(UString(u"\0Root Entry\0WORKBOOK", 20), false));
  EXPECT_EQ(ole.GetStreamSize(), 20552);
  // The first component must be the root's name.
  EXPECT_FALSE(ole.SelectStream(UString(u"\0Root\0Workbook", 14), true));
  EXPECT_EQ(XlsErrorOf([&] { ole.SelectStream(u"Book", false); }), 7);
  // A storage can be selected by name; its size reads as 0.
  const auto paths = ole.GetStreamPaths();
  const UString word = *std::find_if(paths.begin(), paths.end(), [](const UString& p) {
    return p.size() > 13 && p.substr(p.size() - 13) == UString(u"\0WordDocument", 13);
  });
  const UString storageName = word.substr(12, word.size() - 25);
  EXPECT_TRUE(ole.SelectStream(storageName, false));
  EXPECT_EQ(ole.GetStreamSize(), 0);
  EXPECT_TRUE(ole.SelectStream(word, false));
  EXPECT_EQ(ole.GetStreamSize(), 24111);
}

TEST(Ole2Read, PositionsAndTheEndOfTheStream) {
  for (const char* name : {"small.xls", "embedded.xls"}) {  // mini stream and FAT
    SCOPED_TRACE(name);
    TMemoryStream stream(FixtureBytes(name));
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    const int64_t size = ole.GetStreamSize();
    TBytes all(static_cast<size_t>(size));
    ole.Read(all, size);
    EXPECT_TRUE(ole.Eof(0));

    ole.SetPosition(size - 20);
    TBytes piece(30);
    try {
      ole.Read(piece, 30);
      ADD_FAILURE() << "read past the end";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(e.MessageId, 13);
      EXPECT_EQ(e.Message(), u"End of stream reached with 10 bytes left to read");
    }
    EXPECT_EQ(ole.GetPosition(), size - 20);

    // Skipping moves like reading; then the next bytes follow on.
    ole.Read(nullptr, 5);
    EXPECT_FALSE(ole.Eof(3) && ole.GetPosition() + 3 < size);
    ole.SeekForward(size - 3);
    EXPECT_TRUE(ole.Eof(3));
    EXPECT_FALSE(ole.Eof(2));
    ole.Read(piece, 3);
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + 3, all.end() - 3));
    EXPECT_EQ(XlsErrorOf([&] { ole.SeekForward(10); }), 4);
    EXPECT_EQ(XlsErrorOf([&] { ole.SetPosition(size + 1); }), 12);

    // Reads that cross sector and mini sector edges.
    ole.SetPosition(60);
    ole.Read(piece, 30);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 60));
    ole.SetPosition(500);
    ole.Read(piece, 30);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 500));
  }
}

TEST(Ole2Read, PatchedBytesReachTheFile) {
  for (const char* name : {"small.xls", "embedded.xls"}) {
    SCOPED_TRACE(name);
    TMemoryStream stream(FixtureBytes(name));
    {
      TOle2File ole(stream);
      ole.OpenStreamByName(u"Workbook");
      ole.SetPosition(1000);
      TBytes piece(4);
      ole.Read(piece, 4);
      ole.PatchBytes(TBytes{0xAB, 0xCD});
    }
    const OleDump dump = Olefile(stream.Bytes());
    ASSERT_TRUE(dump.Ok) << dump.Error;
    const TBytes& workbook = dump.Streams.at("Workbook");
    EXPECT_EQ(workbook[1004], 0xAB);
    EXPECT_EQ(workbook[1005], 0xCD);
    const TBytes original = Olefile(FixturePath(name)).Streams.at("Workbook");
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 1004, workbook.begin()));
  }
}

// A memory stream that counts the reads asked of it.
class TCountingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int64_t Read(void* buffer, int64_t count) override {
    ++Reads;
    return TMemoryStream::Read(buffer, count);
  }
  int32_t Reads = 0;
};

// The sectors of the Workbook stream of a version 3 file, in chain order.
std::vector<uint32_t> WorkbookChain(const TBytes& file) {
  std::vector<uint32_t> chain;
  for (uint32_t s = GetU32(file, DirectoryEntryOffset(file, u"Workbook") + 116); s < 0xFFFFFFFA;
       s = GetU32(file, FatEntryOffset(file, s)))
    chain.push_back(s);
  return chain;
}

TEST(Ole2Read, SectorsInSequenceAreReadInRuns) {
  const TBytes file = FixtureBytes("embedded.xls");
  const TBytes expected = Olefile(file).Streams.at("Workbook");
  TCountingStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  const int32_t before = stream.Reads;
  TBytes all(expected.size());
  for (size_t at = 0; at < all.size(); at += 100) {
    TBytes piece(std::min<size_t>(100, all.size() - at));
    ole.Read(piece, static_cast<int64_t>(piece.size()));
    std::copy(piece.begin(), piece.end(), all.begin() + static_cast<std::ptrdiff_t>(at));
  }
  EXPECT_EQ(all, expected);
  // A read per run of up to 128 sectors in sequence, not one per sector.
  const std::vector<uint32_t> chain = WorkbookChain(file);
  int32_t runs = 1;
  for (size_t i = 1; i < chain.size(); ++i)
    if (chain[i] != chain[i - 1] + 1 || i % 128 == 0) ++runs;
  EXPECT_GT(chain.size(), 8u);
  EXPECT_LE(stream.Reads - before, runs);
}

TEST(Ole2Read, PatchedSectorReadBackFromItsRun) {
  const TBytes file = FixtureBytes("embedded.xls");
  TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  const int64_t size = ole.GetStreamSize();
  TBytes all(static_cast<size_t>(size));
  ole.Read(all, size);
  ole.SetPosition(1000);
  TBytes piece(4);
  ole.Read(piece, 4);
  ole.PatchBytes(TBytes{0xAB, 0xCD});
  // Away to another sector of the run and back.
  ole.SetPosition(3000);
  ole.Read(piece, 4);
  ole.SetPosition(1002);
  ole.Read(piece, 4);
  EXPECT_EQ(piece, (TBytes{all[1002], all[1003], 0xAB, 0xCD}));
}

// A memory stream with bytes it cannot give from a position on, up to
// another (as a file cut short, its directory kept).
class THoleStream : public TMemoryStream {
 public:
  THoleStream(const TBytes& bytes, int64_t from, int64_t to) : TMemoryStream(bytes), from_(from), to_(to) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t at = Position();
    if (at >= from_ && at < to_) return 0;
    if (at < from_) count = std::min(count, from_ - at);
    return TMemoryStream::Read(buffer, count);
  }

 private:
  int64_t from_, to_;
};

// Bytes missing inside a run of sectors: every sector before them reads,
// and the first one missing gives the read error.
TEST(Ole2Read, MissingBytesInsideARunLeaveTheSectorsBefore) {
  const TBytes file = FixtureBytes("embedded.xls");
  const TBytes expected = Olefile(file).Streams.at("Workbook");
  const std::vector<uint32_t> chain = WorkbookChain(file);
  ASSERT_GT(chain.size(), 8u);
  const int64_t hole = 512 + static_cast<int64_t>(chain[6]) * 512 + 100;  // inside the 7th sector
  THoleStream stream(file, hole, 512 + static_cast<int64_t>(chain.back()) * 512 + 512);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  int64_t read = 0;
  TBytes piece(512);
  try {
    while (read < static_cast<int64_t>(expected.size())) {
      ole.Read(piece, 512);
      ASSERT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin() + read));
      read += 512;
    }
  } catch (const plat::EReadError&) {
  }
  int64_t held = 0;
  for (const uint32_t s : chain) {
    if (512 + static_cast<int64_t>(s) * 512 + 512 > hole) break;
    held += 512;
  }
  EXPECT_EQ(read, held);
  EXPECT_GE(held, 6 * 512);
}

TEST(Ole2Read, StreamWithoutCompoundFile) {
  const TBytes bytes = FixtureBytes("small.xls");
  // 75 bytes: too short for a header, even with the right signature.
  TMemoryStream shortStream(TBytes(bytes.begin(), bytes.begin() + 75));
  shortStream.SetPosition(0);
  TOle2File allowed(shortStream, true);
  EXPECT_TRUE(allowed.NotOle2());
  EXPECT_EQ(shortStream.Position(), 0);
  // Nothing else is there to use, and using it does no harm.
  EXPECT_FALSE(allowed.SelectStream(u"Workbook", true));
  EXPECT_TRUE(allowed.GetStreamPaths().empty());

  TMemoryStream text(TBytes(600, 'x'));
  text.SetPosition(7);
  TOle2File plain(text, true);
  EXPECT_TRUE(plain.NotOle2());
  EXPECT_EQ(text.Position(), 7);

  text.SetPosition(0);
  try {
    TOle2File refused(text);
    ADD_FAILURE() << "opened";
  } catch (const EDudoZovDirIvevideException&) {
    ADD_FAILURE() << "a plain exception is expected";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"The file format is not xls 2 or up.");
  }
}

// A free slot in the header's DIFAT keeps the table positions of the slots
// after it. In large.xls slot 1 covers only the FAT's own sectors, so with
// it freed every stream still reads right.
TEST(Ole2Read, FreeDifatSlotKeepsLaterPositions) {
  TBytes bytes = FixtureBytes("large.xls");
  SetU32(bytes, 76 + 4, 0xFFFFFFFF);
  const OleDump expected = Olefile(LargeFixturePath());
  ASSERT_TRUE(expected.Ok) << expected.Error;
  const auto ours = OurStreams(bytes);
  ASSERT_EQ(ours.size(), expected.Streams.size());
  for (const auto& [path, data] : expected.Streams) EXPECT_TRUE(ours.at(path) == data) << path;
}

TEST(Ole2Read, ContainerInsideALargerStream) {
  TBytes bytes(1000, 0x55);
  const TBytes file = FixtureBytes("embedded.xls");
  bytes.insert(bytes.end(), file.begin(), file.end());
  TMemoryStream stream(bytes);
  stream.SetPosition(1000);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  TBytes data(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(data, static_cast<int64_t>(data.size()));
  EXPECT_TRUE(data == Olefile(FixturePath("embedded.xls")).Streams.at("Workbook"));
}

// Damaged files: each gives its error, without hanging or reading outside
// the data (the suite also runs under AddressSanitizer).
struct DamageCase {
  const char* Name;
  const char* Fixture;
  void (*Damage)(TBytes&);
  // What fails: opening, or reading every stream, listing paths, and copying.
  enum { kXls4, kPlain4, kReadError, kNotOle2 } Expect;
};

void ReadEverything(TOle2File& ole) {
  for (const UString& path : ole.GetStreamPaths()) {
    ole.SelectStream(path, false);
    TBytes data(static_cast<size_t>(ole.GetStreamSize()));
    ole.Read(data, static_cast<int64_t>(data.size()));
  }
}

void OpenAndUse(const TBytes& bytes) {
  TMemoryStream stream(bytes);
  TOle2File ole(stream);
  ole.SelectStream(u"Workbook", false);
  TBytes data(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(data, static_cast<int64_t>(data.size()));
  ReadEverything(ole);
  TMemoryStream copy;
  ole.PrepareForWrite(copy, u"Workbook", {u"\x05SummaryInformation"});
  ole.FinishWrite();
}

const DamageCase kDamage[] = {
    {"FatEntryPointsAtItself", "embedded.xls",
     [](TBytes& b) {
       const uint32_t start = GetU32(b, DirectoryEntryOffset(b, u"Workbook") + 116);
       SetU32(b, FatEntryOffset(b, start + 3), start + 3);
     },
     DamageCase::kXls4},
    {"TwoEntriesNameOneSuccessor", "embedded.xls",
     [](TBytes& b) {
       const uint32_t start = GetU32(b, DirectoryEntryOffset(b, u"Workbook") + 116);
       SetU32(b, FatEntryOffset(b, start + 5), start + 2);
     },
     DamageCase::kXls4},
    {"DifatCountPastTheChain", "small.xls", [](TBytes& b) { SetU32(b, 72, 1); }, DamageCase::kXls4},
    {"MiniFatCountPastTheChain", "small.xls", [](TBytes& b) { SetU32(b, 64, 2); }, DamageCase::kPlain4},
    {"SiblingCycle", "embedded.xls",
     [](TBytes& b) {
       // The root's child names itself as its left sibling.
       const uint32_t child = GetU32(b, DirectoryEntryOffset(b, u"Root Entry") + 76);
       SetU32(b, DirectoryEntryOffsetByIndex(b, child) + 68, child);
     },
     DamageCase::kXls4},
    {"ChildLinkPastTheDirectory", "embedded.xls",
     [](TBytes& b) { SetU32(b, DirectoryEntryOffset(b, u"Root Entry") + 76, 5000); }, DamageCase::kXls4},
    {"TruncatedLastSector", "embedded.xls", [](TBytes& b) { b.erase(b.end() - 300, b.end()); }, DamageCase::kReadError},
    {"SeventyFiveBytes", "small.xls", [](TBytes& b) { b.erase(b.begin() + 75, b.end()); }, DamageCase::kNotOle2},
    {"FatSectorCountPastTheFile", "small.xls", [](TBytes& b) { SetU32(b, 44, 0x10000000); }, DamageCase::kXls4},
    {"SectorShiftOfNeither512Nor4096", "small.xls", [](TBytes& b) { b[30] = 10; }, DamageCase::kXls4},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.Name; }

class Ole2Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Ole2Damage, GivesItsError) {
  const DamageCase& c = GetParam();
  TBytes bytes = FixtureBytes(c.Fixture);
  c.Damage(bytes);
  try {
    OpenAndUse(bytes);
    ADD_FAILURE() << "no error";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(c.Expect, DamageCase::kXls4) << plat::ToUtf8(e.Message());
    EXPECT_EQ(e.MessageId, 4);
  } catch (const plat::EReadError& e) {
    EXPECT_EQ(c.Expect, DamageCase::kReadError) << plat::ToUtf8(e.Message());
    EXPECT_NE(plat::ToUtf8(e.Message()).find("End of stream reached with"), std::string::npos);
  } catch (const plat::Exception& e) {
    if (c.Expect == DamageCase::kPlain4)
      EXPECT_EQ(e.Message(), u"Error reading Excel records. File invalid");
    else
      EXPECT_EQ(c.Expect, DamageCase::kNotOle2) << plat::ToUtf8(e.Message());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Ole2Damage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace dzv
