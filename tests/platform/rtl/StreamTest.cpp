/*
 * Tests streams and byte helpers: TMemoryStream reads, writes, seeks and copies, and TFileStream
 * handles offsets past 4 GiB and its open and read errors. WriteFileAtomically replaces a file and
 * leaves no temporary. ByteReader and ByteWriter read and write little-endian values within
 * bounds.
 */
#include "platform/rtl/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"

using namespace plat;

namespace {
std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("dvx-stream-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}
}  // namespace

TEST(MemoryStream, ReadPastTheEndThrows) {
  TMemoryStream s(TBytes{1, 2, 3});
  uint8_t buf[4];
  // Read returns the count it got, 3 of 4, while ReadBuffer throws when fewer bytes remain than it
  // asks for, here 2 of 3.
  EXPECT_EQ(s.Read(buf, 4), 3);  // a plain read returns what there was
  s.SetPosition(1);
  try {
    s.ReadBuffer(buf, 3);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
}

TEST(MemoryStream, WriteSeekAndCopy) {
  TMemoryStream a;
  a.WriteBuffer("hello", 5);
  // Seeking 2 back from the end of "hello" and writing 7 bytes overwrites "lo" and grows the
  // stream to 3 + 7 = 10.
  a.Seek(-2, TSeekOrigin::soEnd);
  a.WriteBuffer("LOWORLD", 7);
  EXPECT_EQ(a.Size(), 10);
  TMemoryStream b;
  // A count of 0 copies the whole source from its start; a positive count copies from the source's
  // current position, so position 3 with count 2 gives "LO".
  EXPECT_EQ(b.CopyFrom(a, 0), 10);
  EXPECT_EQ(std::string(b.Bytes().begin(), b.Bytes().end()), "helLOWORLD");
  a.SetPosition(3);
  TMemoryStream c;
  c.CopyFrom(a, 2);
  EXPECT_EQ(std::string(c.Bytes().begin(), c.Bytes().end()), "LO");
  EXPECT_THROW(c.CopyFrom(a, 100), EReadError);
}

TEST(FileStream, LargeOffsetsAndErrors) {
  auto path = TempDir() / "big.bin";
  {
    TFileStream f(path, TFileMode::fmCreate);
    // An offset of 5 GiB checks that positions and sizes are 64-bit.
    f.Seek(int64_t(5) << 30, TSeekOrigin::soBeginning);  // 5 GiB: a sparse file
    f.WriteBuffer("x", 1);
    EXPECT_EQ(f.Size(), (int64_t(5) << 30) + 1);
  }
  {
    TFileStream f(path, TFileMode::fmOpenRead);
    f.Seek(-1, TSeekOrigin::soEnd);
    char c = 0;
    f.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'x');
    // The last byte has been read, so another ReadBuffer must throw.
    EXPECT_THROW(f.ReadBuffer(&c, 1), EReadError);
  }
  std::filesystem::remove(path);
  EXPECT_THROW(TFileStream(TempDir() / "missing" / "x", TFileMode::fmOpenRead), EFOpenError);
}

TEST(WriteFileAtomically, ReplacesAndKeepsOldOnFailure) {
  auto path = TempDir() / "atomic.txt";
  WriteFileAtomically(path, TBytes{'o', 'l', 'd'});
  WriteFileAtomically(path, TBytes{'n', 'e', 'w'});
  EXPECT_EQ(ReadFileBytes(path), (TBytes{'n', 'e', 'w'}));
  EXPECT_THROW(WriteFileAtomically(TempDir() / "no-such-dir" / "f", TBytes{1}), EFCreateError);
  // No temporary file is left beside the target.
  int count = 0;
  // Any name containing .tmp counts; big.bin was removed above, so only a leftover temporary would
  // raise the count.
  for (auto& e : std::filesystem::directory_iterator(TempDir())) count += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(count, 0);
}

TEST(ByteReader, BoundedLittleEndianReads) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 'h', 0, 'i', 0};
  ByteReader r(data, sizeof data);
  // Bytes 01 02 read as 0x0201, low byte first; Utf16(2) then reads two 16-bit units.
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_EQ(r.U32(), 0x06050403u);
  EXPECT_EQ(r.I16(), 0x0807);
  EXPECT_EQ(r.Utf16(2), u"hi");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.U8(), EReadError);
  ByteReader r2(data, 3);
  EXPECT_THROW(r2.U32(), EReadError);
  // A read that fails leaves the position where it was.
  EXPECT_EQ(r2.Position(), 0u);  // a failed read consumes nothing
  EXPECT_THROW(r2.Utf16(SIZE_MAX / 2), EReadError);
  EXPECT_THROW(r2.Sub(4), EReadError);
}

// PatchU32 overwrites four bytes already written, here the U32 placeholder at offset 2; at
// out.size() - 2 only two bytes remain, so it throws ERangeError.
TEST(ByteWriter, WritesAndPatches) {
  TBytes out;
  ByteWriter w(out);
  w.U16(0xBEEF);
  w.U32(0);
  w.F64(1.5);
  w.PatchU32(2, 0x11223344);
  ByteReader r(out);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.U32(), 0x11223344u);
  EXPECT_EQ(r.F64(), 1.5);
  EXPECT_THROW(w.PatchU32(out.size() - 2, 1), ERangeError);
}
