// Hostile containers: chains and entries that would serve the same bytes
// again and again are refused, checked against python's olefile and zipfile.

#include <gtest/gtest.h>

#include <string>

#include "ContainerTestTools.h"
#include "Ole2TestSupport.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/Zip.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

void Put16(plat::TBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(plat::TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A version 3 compound file of 512-byte sectors: FAT in sector 0, directory
// in sector 1, and one stream "Big" of `declared` bytes from sector 2, whose
// chain of 8 sectors is 2 -> 3 -> .. -> 9 -> end, or ends back at 2 when it
// cycles.
constexpr uint32_t kChainBytes = 8 * 512;

plat::TBytes CompoundFile(bool cycle, uint32_t declared) {
  plat::TBytes f(512 * 11, 0);
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), f.begin());
  Put16(f, 24, 0x3E);
  Put16(f, 26, 3);
  Put16(f, 28, 0xFFFE);
  Put16(f, 30, 9);
  Put16(f, 32, 6);
  Put32(f, 44, 1);           // FAT sectors
  Put32(f, 48, 1);           // first directory sector
  Put32(f, 56, 4096);        // mini stream cutoff
  Put32(f, 60, 0xFFFFFFFE);  // no mini FAT
  Put32(f, 68, 0xFFFFFFFE);  // no DIFAT sectors
  Put32(f, 76, 0);           // the FAT is sector 0
  for (size_t i = 1; i < 109; ++i) Put32(f, 76 + 4 * i, 0xFFFFFFFF);
  const size_t fat = 512;
  for (size_t i = 0; i < 128; ++i) Put32(f, fat + 4 * i, 0xFFFFFFFF);
  Put32(f, fat + 0, 0xFFFFFFFD);
  Put32(f, fat + 4, 0xFFFFFFFE);
  for (uint32_t sector = 2; sector < 9; ++sector) Put32(f, fat + 4 * sector, sector + 1);
  Put32(f, fat + 36, cycle ? 2 : 0xFFFFFFFE);
  auto entry = [&](size_t index, const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                   uint32_t size) {
    const size_t at = 1024 + 128 * index;
    for (size_t i = 0; i < name.size(); ++i) Put16(f, at + 2 * i, name[i]);
    Put16(f, at + 64, static_cast<uint16_t>(2 * (name.size() + 1)));
    f[at + 66] = type;
    f[at + 67] = 1;  // black
    Put32(f, at + 68, 0xFFFFFFFF);
    Put32(f, at + 72, 0xFFFFFFFF);
    Put32(f, at + 76, child);
    Put32(f, at + 116, start);
    Put32(f, at + 120, size);
  };
  entry(0, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry(1, u"Big", 2, 0xFFFFFFFF, 2, declared);
  for (size_t i = 0; i < kChainBytes; ++i) f[1536 + i] = static_cast<uint8_t>(i * 7);
  return f;
}

int32_t SelectAndReadAll(const plat::TBytes& file) {
  return ole2test::XlsErrorOf([&] {
    plat::TMemoryStream stream(file);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Big");
    // At most the file's size, however much the stream declares.
    uint8_t chunk[4096];
    const int64_t size = std::min<int64_t>(ole.GetStreamSize(), static_cast<int64_t>(file.size()));
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(sizeof chunk))
      ole.Read(chunk, std::min<int64_t>(size - done, sizeof chunk));
  });
}

TEST(HostileOle2, AStreamIsServedOnlyFromItsOwnChain) {
  // The honest file, read as olefile reads it.
  const plat::TBytes good = CompoundFile(false, kChainBytes);
  EXPECT_EQ(SelectAndReadAll(good), -1);
  EXPECT_EQ(ole2test::OurStreams(good), ole2test::Olefile(good).Streams);

  // A chain that comes back to its start, declaring 4 GB: refused when the
  // stream is selected, before a byte is served.
  const plat::TBytes cycling = CompoundFile(true, 0xFFFFF000u);
  EXPECT_EQ(SelectAndReadAll(cycling), static_cast<int32_t>(XlsMsg::ErrExcelInvalid));
  // A stream that declares more than its (acyclic) chain holds.
  EXPECT_EQ(SelectAndReadAll(CompoundFile(false, kChainBytes + 1)), static_cast<int32_t>(XlsMsg::ErrExcelInvalid));
  EXPECT_FALSE(ole2test::Olefile(CompoundFile(false, kChainBytes + 1)).Ok);
  // A cycle past the declared size is never followed: the stream reads.
  EXPECT_EQ(SelectAndReadAll(CompoundFile(true, kChainBytes)), -1);
}

// A stored zip whose central directory names `names`, every entry pointing
// at the one local header, which is named "a" and holds "hello".
plat::TBytes SharedEntryZip(const std::vector<std::string>& names, std::vector<uint32_t> offsets) {
  const std::string data = "hello";
  const uint32_t crc = 0x3610A686;
  plat::TBytes z(30, 0);
  Put32(z, 0, 0x04034B50);
  Put16(z, 4, 10);
  Put32(z, 14, crc);
  Put32(z, 18, 5);
  Put32(z, 22, 5);
  Put16(z, 26, 1);
  z.push_back('a');
  z.insert(z.end(), data.begin(), data.end());
  const size_t directory = z.size();
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t at = z.size();
    z.resize(at + 46, 0);
    Put32(z, at, 0x02014B50);
    Put16(z, at + 4, 20);
    Put16(z, at + 6, 10);
    Put32(z, at + 16, crc);
    Put32(z, at + 20, 5);
    Put32(z, at + 24, 5);
    Put16(z, at + 28, static_cast<uint16_t>(names[i].size()));
    Put32(z, at + 42, offsets[i]);
    z.insert(z.end(), names[i].begin(), names[i].end());
  }
  const size_t end = z.size();
  z.resize(end + 22, 0);
  Put32(z, end, 0x06054B50);
  Put16(z, end + 8, static_cast<uint16_t>(names.size()));
  Put16(z, end + 10, static_cast<uint16_t>(names.size()));
  Put32(z, end + 12, static_cast<uint32_t>(end - directory));
  Put32(z, end + 16, static_cast<uint32_t>(directory));
  return z;
}

std::string ReadEntry(const plat::TBytes& zipBytes, const char16_t* name) {
  plat::TMemoryStream stream(zipBytes);
  TZippyReader zip(false);
  zip.Open(stream);
  try {
    auto entry = zip.GetEntryStream(name);
    const plat::TBytes b = entry->ReadBytes(0);
    return std::string(b.begin(), b.end());
  } catch (const plat::Exception& e) {
    return "error: " + plat::ToUtf8(e.Message());
  }
}

std::string PythonReads(const plat::TBytes& zipBytes, const std::string& name) {
  testing::TempDir dir;
  testing::WriteFile(dir / "z.zip", zipBytes);
  return testing::RunCommand(DVX_TEST_PYTHON " -c \"import zipfile,sys\ntry: print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())\nexcept Exception as e: print('error', e)\" " +
                             (dir / "z.zip").string() + " " + name)
      .Output;
}

TEST(HostileZip, EntriesSharingBytesOrMisnamedAreRefused) {
  const plat::TBytes single = SharedEntryZip({"a"}, {0});
  EXPECT_EQ(ReadEntry(single, u"a"), "hello");
  EXPECT_EQ(PythonReads(single, "a"), "hello\n");

  // Two directory entries over one local header: the first listed keeps the
  // bytes, the other overlaps it (as the name is found as its last entry).
  const plat::TBytes shared = SharedEntryZip({"a", "a"}, {0, 0});
  EXPECT_EQ(ReadEntry(shared, u"a"), "error: Overlapped entries in the zip file.");
  EXPECT_NE(PythonReads(shared, "a").find("Overlapped entries"), std::string::npos);
  const plat::TBytes two = SharedEntryZip({"a", "b"}, {0, 0});
  EXPECT_EQ(ReadEntry(two, u"a"), "hello");
  EXPECT_EQ(PythonReads(two, "a"), "hello\n");

  // One entry whose local header names another file.
  const plat::TBytes misnamed = SharedEntryZip({"b"}, {0});
  EXPECT_EQ(ReadEntry(misnamed, u"b"),
            "error: The name in the local header of \"b\" differs from the central directory's.");
  EXPECT_NE(PythonReads(misnamed, "b").find("differ"), std::string::npos);
}

// The entries one reader inflates share a budget: past it the read ends in an
// engine error that says so; another reader starts afresh.
TEST(HostileZip, InflatedBytesStayWithinTheBudget) {
  plat::TMemoryStream out;
  {
    TZippyWriter writer;
    writer.Open(out);
    const plat::TBytes zeros(600 * 1024, 0);
    for (const char16_t* name : {u"a", u"b"}) writer.AddEntry(name).WriteBuffer(zeros.data(), zeros.size());
    writer.Close();
  }
  const plat::TBytes zip = out.Bytes();
  ASSERT_LT(zip.size(), 10000u);
  plat::TMemoryStream stream(zip);
  TZippyReader reader(false);
  EXPECT_EQ(reader.DecompressedBudget(), int64_t{8} << 30);
  reader.SetDecompressedBudget(1024 * 1024);
  reader.Open(stream);
  EXPECT_EQ(reader.GetEntryStream(u"a")->ReadBytes(0).size(), 600u * 1024);
  try {
    reader.GetEntryStream(u"b")->ReadBytes(0);
    ADD_FAILURE() << "read past the budget";
  } catch (const EDudoZovException& e) {
    EXPECT_EQ(e.Message(), u"The file holds more than 1048576 bytes once decompressed, the most an open reads.");
  }
  EXPECT_EQ(ReadEntry(zip, u"b").size(), 600u * 1024);
}

}  // namespace
}  // namespace dzv
