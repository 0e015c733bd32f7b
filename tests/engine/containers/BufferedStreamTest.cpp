/*
 * Tests for TBufferedReadStream and TBufferedWriteStream, each wrapped around a CountingStream
 * that records every Seek and the size of every Write reaching it. The read test checks that
 * Position and Size are answered without seeking the inner stream, and that only an end-relative
 * Seek goes through. The write tests check overwriting in place, extending past the old end, and
 * gathering small writes until a large one arrives. They also check that reading from a write
 * stream raises "Internal error".
 */
#include "engine/containers/BufferedStream.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// A memory stream that counts what reaches it.
class CountingStream : public plat::TMemoryStream {
 public:
  // Number of Seek calls that reached the inner stream; tests compare it before and after an
  // operation to tell whether the wrapper went through.
  int seeks = 0;
  // Byte count of each Write that reached the inner stream, in call order, so a test can see how
  // writes were grouped.
  std::vector<int64_t> writes;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override {
    ++seeks;
    return TMemoryStream::Seek(offset, origin);
  }
  int64_t Write(const void* buffer, int64_t count) override {
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
};

// n bytes counting up from start; the uint8_t cast wraps past 255, so Sequence(3, 254) gives 254,
// 255, 0.
plat::TBytes Sequence(size_t n, uint8_t start) {
  plat::TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i);
  return b;
}

TEST(BufferedReadStream, AnswersPositionFromItsCache) {
  CountingStream inner;
  inner.WriteBytes(Sequence(100, 0));
  inner.SetPosition(10);
  TBufferedReadStream s(inner);
  // Baseline taken after construction, so seeks made while building the wrapper are not counted
  // against Position and Size.
  const int before = inner.seeks;
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(inner.seeks, before);
  uint8_t b[5];
  s.ReadBuffer(b, 5);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(s.Position(), 15);
  // 100 bytes minus 1 from the end gives 99, and this is the one call that reaches the inner
  // stream.
  EXPECT_EQ(s.Seek(-1, plat::TSeekOrigin::soEnd), 99);
  EXPECT_EQ(inner.seeks, before + 1);
}

TEST(BufferedWriteStream, OverwritesInPlaceAndExtends) {
  CountingStream inner;
  {
    TBufferedWriteStream s(inner);
    s.WriteBytes(Sequence(100, 0));
    s.Seek(50, plat::TSeekOrigin::soBeginning);
    // 80 bytes written at offset 50 overwrite bytes 50 to 99 and extend the stream to 50 + 80 =
    // 130.
    s.WriteBytes(Sequence(80, 200));
    EXPECT_EQ(s.Size(), 130);
    EXPECT_EQ(s.Position(), 130);
  }
  plat::TBytes expected = Sequence(50, 0);
  const plat::TBytes tail = Sequence(80, 200);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(inner.Bytes(), expected);
}

TEST(BufferedWriteStream, GathersSmallWritesAndPassesLargeOnes) {
  CountingStream inner;
  TBufferedWriteStream s(inner);
  // A hundred writes of 10 bytes make 1000 bytes, all still held by the wrapper.
  for (int i = 0; i < 100; ++i) s.WriteBuffer("abcdefghij", 10);
  EXPECT_TRUE(inner.writes.empty());
  s.WriteBytes(plat::TBytes(20000, 'x'));
  // The buffered thousand bytes first, then the large block in one piece.
  EXPECT_EQ(inner.writes, (std::vector<int64_t>{1000, 20000}));
  // After the flush the inner stream holds 1000 + 20000 = 21000 bytes.
  s.FlushBuffer();
  EXPECT_EQ(inner.Size(), 21000);
  uint8_t c;
  try {
    // A write stream must refuse Read with an exception; FAIL() runs only if none is raised.
    s.Read(&c, 1);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"Internal error");
  }
}

}  // namespace
}  // namespace dzv
