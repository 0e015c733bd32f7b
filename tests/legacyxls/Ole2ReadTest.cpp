// Reading streams of compound files, checked against python-olefile.
#include <gtest/gtest.h>

#include "legacyxls/Ole2File.h"
#include "legacyxls/Ole2TestKit.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Olefile;

using kit::MessageOf;

// Reads the whole current stream in pieces of the given size, as the record
// reader does (4-byte headers, then bodies).
plat::TBytes ReadInPieces(TOle2File& file, int64_t piece) {
  // Each piece is capped at what is left of the stream, so the last read is short and never asks
  // past the end, which ReadMem would refuse with an exception.
  plat::TBytes out;
  // A piece larger than 9000 bytes would overrun this buffer. The callers here pass 4 and 8228.
  uint8_t buffer[9000];
  while (!file.GetEof()) {
    const int64_t n = std::min<int64_t>(piece, file.GetLength() - file.GetPosition());
    file.ReadMem(buffer, n);
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

// The suite is parameterized over fixture names. large.xls is the exception: it comes from
// LargeXls, which unpacks it from its xz archive once.
class FixtureWorkbook : public testing::TestWithParam<const char*> {};

TEST_P(FixtureWorkbook, WorkbookBytesAreOlefiles) {
  const std::string name = GetParam();
  const kit::fs::path path = name == "large.xls" ? kit::LargeXls() : kit::Ole2Fixture(name);
  const kit::OlefileView reference = Olefile(path);
  ASSERT_TRUE(reference.Ok) << reference.Error;
  ASSERT_EQ(reference.Streams.count("Workbook"), 1u);
  plat::TMemoryStream stream(kit::ReadBytes(path));
  TOle2File file(stream);
  file.SelectStream(u"Workbook");
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(reference.Streams.at("Workbook").size()));
  // The length is compared first, so a wrong directory size shows plainly and not only as a
  // content mismatch.
  EXPECT_EQ(ReadInPieces(file, 8224 + 4), reference.Streams.at("Workbook"));
  // Upper-case A-Z select the same stream, from its start again.
  file.SelectStream(u"WORKBOOK");
  EXPECT_EQ(file.GetPosition(), 0);
  // Four-byte pieces make thousands of small reads, each one resuming where the last stopped,
  // across every sector of Workbook's chain.
  EXPECT_EQ(ReadInPieces(file, 4), reference.Streams.at("Workbook"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureWorkbook, testing::Values("small.xls", "embedded.xls", "large.xls"));

TEST(Ole2Read, XlwtWorkbook) {
  kit::Scratch dir;
  std::string out;
  // With 3000 rows of a number and a text, Workbook is far larger than the usual 4096-byte mini
  // stream cutoff, so it is read from regular sectors.
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlwt\n"
                            "wb = xlwt.Workbook()\n"
                            "ws = wb.add_sheet('Data')\n"
                            "for r in range(3000): ws.write(r, 0, r); ws.write(r, 1, 'row %d' % r)\n"
                            "wb.add_sheet('Second').write(0, 0, 'x')\n"
                            "wb.save(sys.argv[1])\" '" +
                                (dir / "xlwt.xls").string() + "'",
                            out),
            0)
      << out;
  const kit::OlefileView reference = Olefile(dir / "xlwt.xls");
  ASSERT_TRUE(reference.Ok) << reference.Error;
  // Asking for the lower-case "workbook" shows that the lookup folds case.
  EXPECT_EQ(kit::OurStream(kit::ReadBytes(dir / "xlwt.xls"), u"workbook"), reference.Streams.at("Workbook"));
}

TEST(Ole2Read, EveryStreamOfTheEmbeddedFixture) {
  // Streams inside the embedded storage, small and large, by their own names.
  const kit::OlefileView reference = Olefile(kit::Ole2Fixture("embedded.xls"));
  ASSERT_TRUE(reference.Ok) << reference.Error;
  const plat::TBytes bytes = kit::ReadBytes(kit::Ole2Fixture("embedded.xls"));
  // Counting the streams checked guards against the filters below skipping every stream and
  // passing vacuously.
  int checked = 0;
  for (const auto& [path, data] : reference.Streams) {
    const std::string leaf = path.substr(path.rfind('/') + 1);
    if (leaf.find('\\') != std::string::npos) continue;  // names with control characters
    size_t sameLeaf = 0;
    for (const auto& other : reference.Streams)
      if (other.first.substr(other.first.rfind('/') + 1) == leaf) ++sameLeaf;
    if (sameLeaf != 1) continue;  // the first of equal names is found
    EXPECT_EQ(kit::OurStream(bytes, plat::FromUtf8(leaf)), data) << path;
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

TEST(Ole2Read, FourKilobyteSectors) {
  const plat::TBytes bytes = kit::ReadBytes(kit::Ole2Fixture("v4.cfb"));
  const kit::OlefileView reference = Olefile(kit::Ole2Fixture("v4.cfb"));
  ASSERT_TRUE(reference.Ok) << reference.Error;
  // olefile first confirms that the file really uses 4096-byte sectors, so the comparisons below
  // exercise that size.
  EXPECT_EQ(reference.SectorSize, 4096);
  EXPECT_EQ(kit::OurStream(bytes, u"Small"), reference.Streams.at("Small"));
  // "Inner" sits inside storage "Sub" but is selected by its leaf name alone.
  EXPECT_EQ(kit::OurStream(bytes, u"Inner"), reference.Streams.at("Sub/Inner"));
  EXPECT_EQ(kit::OurStream(bytes, u"Workbook"), reference.Streams.at("Workbook"));
}

TEST(Ole2Read, ContainerAfterOtherBytes) {
  plat::TBytes bytes(300, 0x55);
  const plat::TBytes cfb = kit::ReadBytes(kit::Ole2Fixture("small.xls"));
  bytes.insert(bytes.end(), cfb.begin(), cfb.end());
  plat::TMemoryStream stream(bytes);
  // The reader takes the stream position at construction as the start of the container, so the 300
  // leading bytes are never parsed.
  stream.SetPosition(300);
  TOle2File file(stream);
  file.SelectStream(u"Workbook");
  plat::TBytes ours(static_cast<size_t>(file.GetLength()));
  file.Read(ours);
  EXPECT_EQ(ours, Olefile(kit::Ole2Fixture("small.xls")).Streams.at("Workbook"));
}

TEST(Ole2Read, EndOfStream) {
  plat::TMemoryStream stream(kit::HandMadeCfb().Bytes());
  TOle2File file(stream);
  file.SelectStream(u"Small");
  EXPECT_EQ(file.GetLength(), 100);
  file.SeekForward(100);
  EXPECT_TRUE(file.GetEof());
  uint8_t b[4];
  // A zero-byte read at the end is allowed; one byte more is refused.
  file.ReadMem(b, 0);
  EXPECT_EQ(MessageOf([&] { file.ReadMem(b, 1); }), "End of stream reached with 1 bytes left to read");
  // Seeking past the end raises a different message from reading past it.
  EXPECT_EQ(MessageOf([&] { file.SeekForward(10); }), "DudoZov can't read the properties of this file.");
  file.SelectStream(u"Workbook");
  // NextEof(n) is true when n bytes from the current position reach the end. At position 0 of the
  // 5000-byte Workbook, 5000 does and 4999 does not.
  EXPECT_TRUE(file.NextEof(5000));
  EXPECT_FALSE(file.NextEof(4999));
  uint8_t big[5000];
  EXPECT_EQ(MessageOf([&] { file.ReadMem(big, 5003); }), "End of stream reached with 3 bytes left to read");
  EXPECT_EQ(file.GetPosition(), 0);  // nothing was read
  file.ReadMem(big, 5000);
  EXPECT_EQ(plat::TBytes(big, big + 5000), kit::HandMadeCfb::Pattern(5000, 3));
}

TEST(Ole2Read, NamesAndNonContainers) {
  plat::TMemoryStream stream(kit::HandMadeCfb().Bytes());
  TOle2File file(stream);
  EXPECT_EQ(MessageOf([&] { file.SelectStream(u"Missing"); }), "The file \"\" is invalid");
  // After a failed select no stream stays selected, so the length reads 0.
  EXPECT_EQ(file.GetLength(), 0);
  // Only A to Z fold: "small" finds "Small", but a differently cased non-ASCII letter does not.
  file.SelectStream(u"sMALL");
  EXPECT_EQ(file.GetLength(), 100);

  // These bytes begin with a ZIP local header signature, not a compound file one.
  plat::TMemoryStream zip(plat::TBytes{'P', 'K', 3, 4, 0, 0});
  EXPECT_EQ(MessageOf([&] { TOle2File f(zip); }), "The file \"\" is invalid");
  plat::TBytes text(600, 'a');
  plat::TMemoryStream notCfb(text);
  notCfb.SetPosition(7);
  // The second argument silences the failure: nothing is thrown, NotXls97 reports it, and the
  // source stream is put back at position 7.
  TOle2File quiet(notCfb, true);
  EXPECT_TRUE(quiet.NotXls97());
  EXPECT_EQ(notCfb.Position(), 7);
}

TEST(Ole2Read, DirectoryEntryNameFields) {
  TOle2Directory entry(std::vector<uint8_t>(128, 0));
  entry.SetName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  // The size field counts 31 UTF-16 units plus the terminator, 2 * 32 = 64 bytes.
  EXPECT_EQ(entry.Data[64], 64);
  EXPECT_EQ(entry.Name(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  // 32 characters and more are cut to 32, whose 64 bytes the size field refuses.
  EXPECT_EQ(MessageOf([&] { entry.SetName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"); }),
            "Too many entries for this kind of record (64 out of a maximum of 62)");
  EXPECT_EQ(MessageOf([&] { entry.SetNameSize(63); }),
            "Too many entries for this kind of record (63 out of a maximum of 62)");
  entry.Data[64] = 1;
  EXPECT_EQ(entry.NameSize(), 0u);
  // Clear resets the entry at offset 0: the sibling and child SIDs become NOSTREAM, and byte 80,
  // just past the child field, reads 0.
  TOle2Directory::Clear(entry.Data, 0);
  EXPECT_EQ(TOle2Directory::GetLeftSid(entry.Data, 0), NOSTREAM);
  EXPECT_EQ(TOle2Directory::GetChildSid(entry.Data, 0), NOSTREAM);
  EXPECT_EQ(entry.Data[80], 0);
}

}  // namespace
}  // namespace legacyxls
