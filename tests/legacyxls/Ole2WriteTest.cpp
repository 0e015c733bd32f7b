// Rewriting compound files with one stream replaced, checked with
// python-olefile.
#include <gtest/gtest.h>

#include "legacyxls/Ole2File.h"
#include "legacyxls/Ole2TestKit.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Olefile;

using kit::MessageOf;

// Opens source, selects "Workbook" and rewrites the whole container into a new memory stream, with
// that stream's bytes replaced by data and the storages in deleteStorages dropped. A nonzero
// outOffset writes that many 0x77 bytes before PrepareForWrite, so the container starts partway
// into the output. The returned bytes include that prefix.
plat::TBytes Rewrite(const plat::TBytes& source, const plat::TBytes& data,
                     const std::vector<plat::UString>& deleteStorages = {}, size_t outOffset = 0) {
  plat::TMemoryStream in(source);
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  if (outOffset > 0) out.WriteBytes(plat::TBytes(outOffset, 0x77));
  file.PrepareForWrite(out, u"Workbook", deleteStorages);
  // Written as records are: in pieces.
  for (size_t at = 0; at < data.size(); at += 8228)
    file.WriteMem(data.data() + at, static_cast<int64_t>(std::min<size_t>(8228, data.size() - at)));
  file.FinishWrite();
  return out.Bytes();
}

// Little-endian 32-bit value at pos; pos + 3 must lie inside b.
uint32_t U32(const plat::TBytes& b, size_t pos) {
  return static_cast<uint32_t>(b[pos]) | (static_cast<uint32_t>(b[pos + 1]) << 8) |
         (static_cast<uint32_t>(b[pos + 2]) << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}

// Equal stream counts plus a byte-for-byte match of every stream but "Workbook" show that the
// rewrite neither lost, added nor changed any other stream.
void ExpectOthersUnchanged(const kit::OlefileView& before, const kit::OlefileView& after) {
  EXPECT_EQ(before.Streams.size(), after.Streams.size());
  for (const auto& [path, data] : before.Streams) {
    if (path == "Workbook") continue;
    ASSERT_EQ(after.Streams.count(path), 1u) << path;
    EXPECT_EQ(after.Streams.at(path), data) << path;
  }
}

class ReplacedWorkbook : public testing::TestWithParam<size_t> {};

TEST_P(ReplacedWorkbook, OlefileReadsTheNewBytesAndTheRestUnchanged) {
  const size_t size = GetParam();
  const plat::TBytes source = kit::ReadBytes(kit::Ole2Fixture("embedded.xls"));
  const plat::TBytes data = kit::HandMadeCfb::Pattern(size, 9);
  const plat::TBytes written = Rewrite(source, data);
  const kit::OlefileView before = Olefile(source);
  const kit::OlefileView after = Olefile(written);
  ASSERT_TRUE(after.Ok) << after.Error;
  // Below the mini stream cutoff the stream is padded with zeros to 4096.
  plat::TBytes expected = data;
  // For size 100 this gives the 100 pattern bytes then 3996 zeros, and for 0 it gives 4096 zeros.
  // The 5000 and 8000000 cases stay as they are.
  if (expected.size() < 4096) expected.resize(4096, 0);
  EXPECT_EQ(after.Streams.at("Workbook"), expected);
  ExpectOthersUnchanged(before, after);
  EXPECT_EQ(kit::OurStream(written, u"Workbook"), expected);
  // Only the 8000000 case is above this 7,388,608-byte threshold. At 512-byte sectors that is
  // 15,625 sectors, and at 128 entries per FAT sector about 123 FAT sectors, more than the 109 the
  // header holds.
  if (size > 8 * 1024 * 1024 - 1000000) {
    // 16,000 sectors need more FAT sectors than the header lists.
    EXPECT_GE(after.DifatSectors, 1);
    plat::TMemoryStream stream(written);
    TOle2File file(stream);
    const uint32_t difStart = file.Header().sectDifStart(), difCount = file.Header().csectDif();
    ASSERT_EQ(difCount, static_cast<uint32_t>(after.DifatSectors));
    // Sector k begins at 512 + 512 * k, after the 512-byte header, and the DIF sectors are taken
    // as one run from difStart. The last four bytes of the last DIF sector, at 508, link to any
    // further DIF sector and must be ENDOFCHAIN.
    const size_t last = 512 + 512 * static_cast<size_t>(difStart + difCount - 1);
    EXPECT_EQ(U32(written, last + 508), ENDOFCHAIN);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReplacedWorkbook, testing::Values(0, 100, 5000, 8000000));

// 5000 bytes are above the 4096 cutoff, so they go into regular sectors: 5000 / 512 rounds up to
// 10, written as one contiguous run.
TEST(Ole2Write, FiveThousandBytesRunTenSectors) {
  const plat::TBytes written =
      Rewrite(kit::ReadBytes(kit::Ole2Fixture("small.xls")), kit::HandMadeCfb::Pattern(5000, 1));
  plat::TMemoryStream stream(written);
  TOle2File file(stream);
  file.SelectStream(u"Workbook");
  EXPECT_EQ(file.GetLength(), 5000);
  const std::vector<uint32_t> chain = file.FAT().Chain(file.DIR()->SectStart());
  EXPECT_EQ(chain.size(), 10u);
  EXPECT_EQ(file.FAT().GetNextSector(chain.back()), ENDOFCHAIN);
  for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i], chain[0] + i);
  const kit::OlefileView after = Olefile(written);
  ASSERT_TRUE(after.Ok) << after.Error;
  ExpectOthersUnchanged(Olefile(kit::Ole2Fixture("small.xls")), after);
}

// A workbook stream written back as it was read opens in xlrd, which refuses
// a chain longer than the stream's size asks for.
TEST(Ole2Write, RewrittenWorkbookOpensInXlrd) {
  const plat::TBytes source = kit::ReadBytes(kit::Ole2Fixture("embedded.xls"));
  // The stream written back is the source's own Workbook as our reader returns it, so only the
  // writer's chain and size handling differ from the source.
  const plat::TBytes written = Rewrite(source, kit::OurStream(source, u"Workbook"));
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "rewritten_for_xlrd.xls";
  plat::WriteFileAtomically(file, written);
  std::string out;
  const int status = kit::RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); print(b.nsheets)\" '" +
          file.string() + "' 2>&1",
      out);
  EXPECT_EQ(status, 0) << out;
  // A digit from 1 to 9 must appear somewhere in the output, so a bare "0" sheet count fails.
  EXPECT_NE(out.find_first_of("123456789"), std::string::npos) << out;
}

TEST(Ole2Write, FourKilobyteSectorsAndAnOffsetOutput) {
  const plat::TBytes source = kit::ReadBytes(kit::Ole2Fixture("v4.cfb"));
  const plat::TBytes data = kit::HandMadeCfb::Pattern(20000, 4);
  const plat::TBytes written = Rewrite(source, data, {}, 1000);
  ASSERT_TRUE(std::all_of(written.begin(), written.begin() + 1000, [](uint8_t b) { return b == 0x77; }));
  const plat::TBytes container(written.begin() + 1000, written.end());
  // A version 4 container is made of whole 4096-byte sectors, header included.
  EXPECT_EQ(container.size() % 4096, 0u);
  const kit::OlefileView after = Olefile(container);
  ASSERT_TRUE(after.Ok) << after.Error;
  EXPECT_EQ(after.SectorSize, 4096);
  EXPECT_EQ(after.Streams.at("Workbook"), data);
  ExpectOthersUnchanged(Olefile(source), after);
}

TEST(Ole2Write, StoragesRemoved) {
  const plat::TBytes source = kit::ReadBytes(kit::Ole2Fixture("embedded.xls"));
  const kit::OlefileView before = Olefile(source);
  std::string storage;
  // The storage is the first path component of a stream whose path starts with "MBD"; with several
  // matches the last in map order wins.
  for (const auto& [path, data] : before.Streams)
    if (path.rfind("MBD", 0) == 0) storage = path.substr(0, path.find('/'));
  ASSERT_FALSE(storage.empty());
  const plat::TBytes written = Rewrite(source, kit::HandMadeCfb::Pattern(6000, 2), {plat::FromUtf8(storage)});
  const kit::OlefileView after = Olefile(written);
  ASSERT_TRUE(after.Ok) << after.Error;
  size_t kept = 0;
  for (const auto& [path, data] : before.Streams) {
    if (path == "Workbook") continue;
    if (path.rfind(storage + "/", 0) == 0) {
      EXPECT_EQ(after.Streams.count(path), 0u) << path;
    } else {
      ASSERT_EQ(after.Streams.count(path), 1u) << path;
      EXPECT_EQ(after.Streams.at(path), data) << path;
      ++kept;
    }
  }
  // At least one stream outside the storage must survive, and nothing besides those and Workbook
  // may remain.
  EXPECT_GE(kept, 1u);
  EXPECT_EQ(after.Streams.size(), kept + 1);

  // A storage with a sibling on each side: its place in the tree is taken by
  // the leftmost entry of its right subtree.
  kit::HandMadeCfb cfb;
  // Root points to "Sub", whose left is "Small" and whose right is "Workbook". Workbook loses its
  // own children, so its right subtree is Workbook alone.
  cfb.Entries[0].Child = 3;
  cfb.Entries[3].Left = 2;
  cfb.Entries[3].Right = 1;
  cfb.Entries[1].Left = -1;
  cfb.Entries[1].Right = -1;
  // Three data bytes, padded to 4096, replace Workbook while Sub is deleted; only Workbook and
  // Small may be left.
  const kit::OlefileView pruned = Olefile(Rewrite(cfb.Bytes(), {1, 2, 3}, {u"Sub"}));
  ASSERT_TRUE(pruned.Ok) << pruned.Error;
  EXPECT_EQ(pruned.Streams.size(), 2u);
  EXPECT_EQ(pruned.Streams.at("Small"), kit::HandMadeCfb::Pattern(100, 1));
}

TEST(Ole2Write, CallingOrder) {
  const plat::TBytes source = kit::HandMadeCfb().Bytes();
  plat::TMemoryStream in(source);
  TOle2File file(in);
  file.SelectStream(u"Small");
  // Writing before PrepareForWrite raises, and the message names no stream.
  EXPECT_EQ(MessageOf([&] { file.Write16(1); }), "Invalid OLE Stream operation on stream: \"\"");
  plat::TMemoryStream out;
  // No such stream: the object goes on reading the source.
  EXPECT_EQ(MessageOf([&] { file.PrepareForWrite(out, u"Missing", {}); }),
            "Invalid OLE Stream operation on stream: \"\"");
  // A failed PrepareForWrite leaves the object reading, as the full read of Workbook below shows.
  EXPECT_FALSE(file.PreparedForWrite());
  file.SelectStream(u"Workbook");
  uint8_t b[5000];
  file.ReadMem(b, 5000);
  EXPECT_EQ(plat::TBytes(b, b + 5000), kit::HandMadeCfb::Pattern(5000, 3));

  plat::TMemoryStream out2;
  // The lowercase name is accepted, so this lookup of the stream ignores case.
  file.PrepareForWrite(out2, u"workbook", {});
  // Once the object is prepared for writing, selecting, reading, asking for EOF and preparing
  // again all raise.
  EXPECT_EQ(MessageOf([&] { file.SelectStream(u"Small"); }), "Invalid OLE Stream operation on stream: \"Small\"");
  EXPECT_EQ(MessageOf([&] { file.ReadMem(b, 1); }), "Invalid OLE Stream operation on stream: \"\"");
  EXPECT_EQ(MessageOf([&] { file.GetEof(); }), "Invalid OLE Stream operation on stream: \"\"");
  EXPECT_EQ(MessageOf([&] { file.PrepareForWrite(out2, u"Workbook", {}); }),
            "Invalid OLE Stream operation on stream: \"\"");
  file.WriteHeader(0x0809, 2);
  file.Write16(0x0600);
  file.Write32(0x01020304);
  // WriteHeader puts 4 bytes (id and size), Write16 puts 2 and Write32 puts 4, giving position 10.
  EXPECT_EQ(file.GetPosition(), 10);
  file.FinishWrite();
  EXPECT_EQ(MessageOf([&] { file.Write16(1); }), "Invalid OLE Stream operation on stream: \"\"");
  // Little-endian: 0x0809 and size 2 as 09 08 02 00, then 00 06, then 04 03 02 01, padded to 4096
  // like any short stream.
  plat::TBytes expected = {0x09, 0x08, 0x02, 0x00, 0x00, 0x06, 0x04, 0x03, 0x02, 0x01};
  expected.resize(4096, 0);
  EXPECT_EQ(Olefile(out2.Bytes()).Streams.at("Workbook"), expected);
}

}  // namespace
}  // namespace legacyxls
