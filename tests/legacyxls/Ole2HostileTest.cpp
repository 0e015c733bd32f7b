// Compound files that lie: looping chains, chains past the end, sizes beyond
// their chains, counts beyond the file. Each ends in a message of the
// engine's tables, never in a hang or a read outside the bytes.
#include <gtest/gtest.h>

#include <random>

#include "legacyxls/Ole2File.h"
#include "legacyxls/Ole2TestKit.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

// The hostile cases are checked against these exact texts, so the engine must raise one of them
// and not another message, a crash or an endless loop.
const std::string kInvalidFile = "The file \"\" is invalid";
const std::string kInvalidRecords = "Error reading Excel records. File invalid";

// The message of the first failure of opening the container, selecting the
// stream and reading it to its end, then of rewriting it with the storage
// list given; "" when everything succeeds.
std::string Failure(const plat::TBytes& bytes, plat::UStringView stream = u"Workbook",
                    const std::vector<plat::UString>& deleteStorages = {}) {
  // The steps run in the order a real save takes them: open, select, read to the end, then rewrite
  // with storages deleted. A lie in the header, a chain, the sector reads or the directory rewrite
  // therefore shows up as the text of the first exception.
  try {
    plat::TMemoryStream in(bytes);
    TOle2File file(in);
    file.SelectStream(stream);
    // GetLength is whatever size SelectStream accepted from the directory entry, and Read must
    // then fill all of it from the chain.
    plat::TBytes data(static_cast<size_t>(file.GetLength()));
    file.Read(data);
    plat::TMemoryStream out;
    file.PrepareForWrite(out, stream, deleteStorages);
    file.WriteMem(data.data(), static_cast<int64_t>(data.size()));
    file.FinishWrite();
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return "";
}

// The unbent container has to pass every path the lying cases use: the large stream, the mini
// stream, and a rewrite that drops "Sub". Olefile checks the Workbook bytes independently.
TEST(Ole2Hostile, TheHandMadeContainerIsSound) {
  kit::HandMadeCfb cfb;
  EXPECT_EQ(Failure(cfb.Bytes()), "");
  EXPECT_EQ(Failure(cfb.Bytes(), u"Small"), "");
  EXPECT_EQ(Failure(cfb.Bytes(), u"Workbook", {u"Sub"}), "");
  const kit::OlefileView view = kit::Olefile(cfb.Bytes());
  ASSERT_TRUE(view.Ok) << view.Error;
  EXPECT_EQ(view.Streams.at("Workbook"), kit::HandMadeCfb::Pattern(5000, 3));
}

TEST(Ole2Hostile, LyingContainers) {
  struct Case {
    const char* what;
    std::function<void(kit::HandMadeCfb&)> bend;
    plat::UString stream;
    std::string message;
  };
  // Each bend changes the default layout in one place. There the FAT is sector 0, the directory
  // sector 1, the mini FAT sector 2 and the mini stream sector 3, and Workbook's chain runs 4 -> 5
  // -> ... -> 13.
  const Case cases[] = {
      {"Workbook's FAT chain loops", [](kit::HandMadeCfb& c) { c.Fat[8] = 5; }, u"Workbook", kInvalidFile},
      {"Workbook's chain ends early", [](kit::HandMadeCfb& c) { c.Fat[8] = ENDOFCHAIN; }, u"Workbook",
       kInvalidFile},
      {"Workbook's size lies past its chain", [](kit::HandMadeCfb& c) { c.Entries[1].Size = 0xFFFFF000; },
       u"Workbook", kInvalidFile},
      {"Workbook's chain runs past the FAT", [](kit::HandMadeCfb& c) { c.Fat[8] = 5000; }, u"Workbook",
       "List index out of bounds (5000)"},
      {"the directory chain loops", [](kit::HandMadeCfb& c) { c.Fat[1] = 1; }, u"Workbook", kInvalidFile},
      {"the mini FAT loops", [](kit::HandMadeCfb& c) {
         // The mini chain becomes 0 -> 1 -> 0. A size of 200 needs four 64-byte mini sectors, so
         // reaching them means going round the loop.
         c.MiniFat[1] = 0;
         c.Entries[2].Size = 200;
       },
       u"Small", kInvalidFile},
      {"a mini stream beyond the root's chain", [](kit::HandMadeCfb& c) { c.MiniFat[0] = 9; }, u"Small",
       kInvalidFile},
      {"the mini FAT chain is shorter than its count", [](kit::HandMadeCfb& c) { c.MiniFatSectors = 2; },
       u"Small", kInvalidRecords},
      {"more mini FAT sectors than the file", [](kit::HandMadeCfb& c) { c.MiniFatSectors = 0xFFFFFFF0; },
       u"Small", kInvalidFile},
      {"more DIF sectors than the file", [](kit::HandMadeCfb& c) {
         // No extra sectors are added here, so sector 14 lies past the last sector of the file.
         c.DifStart = 14;
         c.DifSectors = 0x7FFFFFFF;
       },
       u"Workbook", kInvalidFile},
      {"a DIF sector missing", [](kit::HandMadeCfb& c) { c.DifSectors = 1; }, u"Workbook", kInvalidRecords},
      {"a DIF chain that loops", [](kit::HandMadeCfb& c) {
         plat::TBytes dif(512, 0xFF);
         // The last four bytes of a DIF sector name the next DIF sector. Pointing back at 14 makes
         // a chain declared three long revisit the same sector.
         dif[508] = 14;  // its own number
         dif[509] = dif[510] = dif[511] = 0;
         c.ExtraSectors.push_back(dif);
         c.DifStart = 14;
         c.DifSectors = 3;
       },
       u"Workbook", kInvalidFile},
      {"every DIF slot a FAT sector far past the file", [](kit::HandMadeCfb& c) {
         // Bytes counts all 109 used slots, so the header also claims 109 FAT sectors.
         c.HeaderDif.assign(109, 0x7FFFFFF0);
       },
       u"Workbook", kInvalidFile},
      {"the directory tree loops while a storage goes", [](kit::HandMadeCfb& c) {
         c.Entries[2].Right = 1;  // Small -> Workbook -> Small
       },
       u"Workbook", kInvalidFile},
      {"a mini stream cutoff of 2 GB", [](kit::HandMadeCfb& c) { c.MiniCutoff = 0x80000000; }, u"Workbook",
       kInvalidFile},
      {"a sector size of 1024", [](kit::HandMadeCfb& c) { c.SectorShift = 10; }, u"Workbook", kInvalidFile},
      {"a sector size of 2^40", [](kit::HandMadeCfb& c) { c.SectorShift = 40; }, u"Workbook", kInvalidFile},
  };
  // Each case builds a fresh container, so one bend never carries into the next case.
  for (const Case& c : cases) {
    kit::HandMadeCfb cfb;
    c.bend(cfb);
    // Only the case whose description names a storage rewrites with "Sub" deleted. All the other
    // cases pass an empty list.
    const std::vector<plat::UString> storages =
        std::string(c.what).find("storage") != std::string::npos ? std::vector<plat::UString>{u"Sub"}
                                                                   : std::vector<plat::UString>{};
    EXPECT_EQ(Failure(cfb.Bytes(), c.stream, storages), c.message) << c.what;
  }
}

// This seed file sits among the fuzz seeds, and it must end in the same message as the hand-made
// loops.
TEST(Ole2Hostile, TheFatCycleSeed) {
  // A Workbook chain 2 -> 3 -> 2 that declares nearly 4 GB.
  const plat::TBytes seed = kit::ReadBytes(kit::fs::path(DVX_SOURCE_DIR) / "fuzz/seeds/ole2/cycle.cfb");
  EXPECT_EQ(Failure(seed), kInvalidFile);
}

TEST(Ole2Hostile, ShortAndTruncatedFiles) {
  const plat::TBytes whole = kit::HandMadeCfb().Bytes();
  // A 75-byte cut stops inside the 512-byte header.
  EXPECT_EQ(Failure(plat::TBytes(whole.begin(), whole.begin() + 75)), kInvalidFile);
  // Cut inside the data: the missing bytes read as zeros, as a short
  // container is no error at this level.
  const plat::TBytes cut(whole.begin(), whole.begin() + 4000);
  plat::TMemoryStream in(cut);
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TBytes data(5000);
  file.Read(data);
  const plat::TBytes pattern = kit::HandMadeCfb::Pattern(5000, 3);
  // Workbook starts in sector 4, at file offset 512 + 4 * 512 = 2560. A 4000-byte cut keeps 4000 -
  // 2560 = 1440 of its bytes, and the other 3560 must read as zeros.
  const size_t kept = 4000 - 512 * 5;
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.begin() + static_cast<ptrdiff_t>(kept), data.begin()));
  EXPECT_TRUE(std::all_of(data.begin() + static_cast<ptrdiff_t>(kept), data.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Ole2Hostile, FlippedAndTruncatedFixturesEndInMessages) {
  // The fixed seed makes all 600 mutations the same on every run, so a failure can be replayed.
  std::mt19937 random(139);
  const plat::TBytes sources[] = {kit::ReadBytes(kit::Ole2Fixture("small.xls")),
                                  kit::ReadBytes(kit::Ole2Fixture("embedded.xls")), kit::HandMadeCfb().Bytes()};
  int failures = 0, successes = 0;
  for (int round = 0; round < 600; ++round) {
    plat::TBytes bytes = sources[round % 3];
    // Every fourth round truncates to a random length between 0 and the whole size, inclusive. The
    // other rounds flip one to five single bits.
    if (round % 4 == 0) {
      bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size())(random));
    } else {
      // Flips land in the header, the FAT and the directory more often than in data.
      const size_t limit = std::min<size_t>(bytes.size(), round % 2 ? 2048 : bytes.size());
      for (int k = 0; k < 1 + round % 5; ++k)
        bytes[std::uniform_int_distribution<size_t>(0, limit - 1)(random)] ^=
            static_cast<uint8_t>(1u << (random() % 8));
    }
    (Failure(bytes).empty() ? successes : failures)++;
  }
  // A hang or crash would never reach this point. Counts above zero on both sides show that some
  // mutations break the file and some leave it readable.
  EXPECT_GT(failures, 0);
  EXPECT_GT(successes, 0);
}

}  // namespace
}  // namespace legacyxls
