/*
 * Tests the byte helpers: little-endian getters and setters that refuse to touch bytes past the
 * end, copies and array builders with range checks, ordering and hashing of byte arrays, bit
 * packing, clamped adds, and stream helpers that must loop over short reads and writes.
 * TrickleStream feeds those loops limited chunks and then runs dry. The last test reads back a
 * resource registered by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/core/ByteRoutines.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {
namespace {

// A stream that hands out at most `chunk` bytes a call and then stalls.
class TrickleStream : public plat::TStream {
 public:
  // Each Read or Write moves at most chunk bytes and never more than available_ still holds. Once
  // that reaches zero, every call returns 0, which is how the tests make a stream stall. Read
  // fills with 0xAB so a test can see that bytes arrived.
  TrickleStream(size_t available, int64_t chunk) : available_(available), chunk_(chunk) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>({count, chunk_, static_cast<int64_t>(available_)});
    std::memset(buffer, 0xAB, static_cast<size_t>(n));
    available_ -= static_cast<size_t>(n);
    return n;
  }
  int64_t Write(const void*, int64_t count) override {
    const int64_t n = std::min<int64_t>({count, chunk_, static_cast<int64_t>(available_)});
    available_ -= static_cast<size_t>(n);
    return n;
  }
  int64_t Seek(int64_t, plat::TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}

 private:
  // Bytes still to hand out or accept, counted down by both reads and writes.
  size_t available_;
  int64_t chunk_;
};

// Values are little-endian: bytes 34 12 read as 0x1234, and the four bytes from index 1 (12 78 56
// FF) read as the negative 0xFF567812. Any access needing even one byte past the end throws
// ERangeError, as do negative offsets and empty arrays.
TEST(ByteRoutines, AccessorsCheckTheWholeValue) {
  TBytes b{0x34, 0x12, 0x78, 0x56, 0xFF};
  EXPECT_EQ(BytesGetUInt16(b, 0), 0x1234);
  EXPECT_EQ(BytesGetUInt32(b, 0), 0x56781234u);
  EXPECT_EQ(BytesGetInt32(b, 1), static_cast<int32_t>(0xFF567812));
  EXPECT_THROW(BytesGetUInt16(b, 5), plat::ERangeError);
  EXPECT_THROW(BytesGetUInt16(b, 4), plat::ERangeError);  // one byte short
  EXPECT_THROW(BytesGetUInt32(b, 2), plat::ERangeError);
  EXPECT_THROW(BytesGetUInt16(TBytes{}, 0), plat::ERangeError);
  EXPECT_THROW(BytesGetUInt16(b, -1), plat::ERangeError);
  EXPECT_THROW(BytesSetInt64(b, 0, 1), plat::ERangeError);
  // The low byte goes first, so 0xBEEF becomes EF, BE in the array's last two bytes.
  BytesSetUInt16(b, 3, 0xBEEF);
  EXPECT_EQ(b[3], 0xEF);
  EXPECT_EQ(b[4], 0xBE);
  TBytes eight(8);
  BytesSetInt64(eight, 0, -2);
  EXPECT_EQ(BytesToInt64(eight.data()), -2);
  EXPECT_EQ(BytesToDouble(DoubleToBytes(1.5).data()), 1.5);
  EXPECT_EQ(Int16ToBytes(-1), (TBytes{0xFF, 0xFF}));
}

TEST(ByteRoutines, Copies) {
  const TBytes src{1, 2, 3, 4};
  TBytes dst(3);
  // Arguments are source, source index, target, count and target index, as the next call shows: 3
  // bytes from index 1 land at index 0.
  BytesCopy(src, 99, dst, 0, -5);  // count 0: nothing, not even a check
  BytesCopy(src, 1, dst, 3, 0);
  EXPECT_EQ(dst, (TBytes{2, 3, 4}));
  // Source index 2 with count 3 needs 5 bytes of a 4-byte source. Count 2 at target index 2 needs
  // 4 bytes of a 3-byte target.
  EXPECT_THROW(BytesCopy(src, 2, dst, 3, 0), plat::ERangeError);
  EXPECT_THROW(BytesCopy(src, 0, dst, 2, 2), plat::ERangeError);
  EXPECT_THROW(BytesCopyAll(src, dst), plat::ERangeError);
}

TEST(ByteRoutines, ArraysFromMemory) {
  const int32_t ints[] = {7, -8, 9};
  // The count argument is the last index, not a length: 1 yields two ints, -1 yields none, and 3
  // would need a fourth int. StringsFromArray and BytesFromMemory follow the same rule.
  EXPECT_EQ(IntsFromMemory(ints, 1), (std::vector<int32_t>{7, -8}));
  EXPECT_TRUE(IntsFromMemory(ints, -1).empty());
  EXPECT_THROW(IntsFromMemory(ints, 3), plat::ERangeError);
  const std::vector<plat::UString> strings{u"a", u"b"};
  EXPECT_EQ(StringsFromArray(strings, 1), strings);
  EXPECT_THROW(StringsFromArray(strings, 2), plat::ERangeError);
  EXPECT_EQ(BytesFromMemory(reinterpret_cast<const uint8_t*>("xyz"), 1), (TBytes{'x', 'y'}));
}

TEST(ByteRoutines, ComparisonsAndBits) {
  const TBytes a{0x00, 0xFF}, b{0x00, 0x00, 0x00};
  // Length decides first, so a 2-byte array is less than a 3-byte one whatever its bytes, and null
  // with length 0 is less than 2 bytes. Equal lengths compare byte by byte as unsigned, so 0x80 <
  // 0xFF.
  EXPECT_EQ(CompareByteArraysByLength(a.data(), 2, b.data(), 3), -1);
  EXPECT_EQ(CompareByteArraysByLength(nullptr, 0, a.data(), 2), -1);
  EXPECT_EQ(CompareByteArraysByLength(b.data(), 3, b.data(), 3), 0);
  const TBytes c{0x00, 0x80};
  EXPECT_EQ(CompareByteArraysByLength(c.data(), 2, a.data(), 2), -1);  // bytes unsigned
  EXPECT_EQ(CompareByteArrays(nullptr, &a), -1);
  EXPECT_EQ(CompareByteArrays(&a, &b), -1);
  EXPECT_TRUE(ByteArraysEqual(TBytes{}, TBytes{}));
  // The first array is matched at the offset in the second. A match running past the end gives
  // false, but an offset past the end throws.
  EXPECT_TRUE(ByteArrayEqualsAt(TBytes{3, 4}, TBytes{1, 2, 3, 4}, 2));
  EXPECT_FALSE(ByteArrayEqualsAt(TBytes{3, 4, 5}, TBytes{1, 2, 3, 4}, 2));
  EXPECT_THROW(ByteArrayEqualsAt(TBytes{}, TBytes{1}, 2), plat::ERangeError);
  EXPECT_FALSE(BytesEqualAt(a, 1, b, 0, 2));
  EXPECT_TRUE(BytesEqualAt(b, 1, b, 0, 2));
  const bool flags[] = {true, false, true};
  // Element i sets bit i: true, false, true gives 1 + 4 = 5. BoolToBit(true, 33) gives 2, which is
  // bit 1, and 33 modulo 32 is 1.
  EXPECT_EQ(BooleansToBitMask(flags), 5u);
  EXPECT_EQ(BoolToBit(true, 33), 2u);
  // The bounds come as maximum then minimum: 15 becomes 12, -5 becomes 0, and INT32_MAX + 1 stays
  // at INT32_MAX instead of wrapping.
  EXPECT_EQ(AddClamped(5, 10, 12, 0), 12);
  EXPECT_EQ(AddClamped(5, -10, 12, 0), 0);
  EXPECT_EQ(AddClamped(2147483647, 1, 2147483647, 0), 2147483647);
  const std::vector<plat::UString> s1{u"a", u"b"}, s2{u"a", u"c"};
  EXPECT_EQ(CompareStringArrays(&s1, &s2), -1);

  TuDictionary<TBytes, int32_t> byBytes(ByteArrayComparer());
  byBytes.Add(TBytes{1, 2}, 1);
  EXPECT_TRUE(byBytes.ContainsKey(TBytes{1, 2}));
  // For {1, 2} the hash is 1 × 31 XOR 2.
  EXPECT_EQ(ByteArrayHash(TBytes{1, 2}), (1 * 31) ^ 2);
}

TEST(ByteRoutines, Streams) {
  TrickleStream slow(10, 3);
  TBytes buf(10);
  // Chunks of 3 mean reads of 3, 3, 3 and 1 bytes; StreamReadExact keeps calling until all 10 have
  // arrived.
  StreamReadExact(slow, buf.data(), 10);  // four reads of at most 3
  EXPECT_EQ(buf[9], 0xAB);
  TrickleStream stalled(4, 3);
  try {
    // Only 4 of the 5 bytes ever come, so EReadError is raised once the stream runs dry.
    // StreamWriteAll throws EWriteError the same way when 3 bytes meet room for 2.
    StreamReadExact(stalled, buf.data(), 5);
    FAIL();
  } catch (const plat::EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  TrickleStream full(2, 1);
  try {
    StreamWriteAll(full, buf.data(), 3);
    FAIL();
  } catch (const plat::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write Error");
  }
  plat::TMemoryStream m(TBytes{1, 2, 3, 4, 5});
  TBytes target(4);
  // The target offset comes before the count, so three stream bytes go to indexes 1 to 3. Offset 2
  // with count 3 would run past the 4-byte target.
  ReadStreamBytes(m, target, 1, 3);
  EXPECT_EQ(target, (TBytes{0, 1, 2, 3}));
  EXPECT_THROW(ReadStreamBytes(m, target, 2, 3), plat::ERangeError);
  // The new stream holds the 2 bytes from index 1 and starts at position 0; a range past the
  // source throws.
  auto s = BytesRangeToStream(TBytes{9, 8, 7}, 1, 2);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(StreamToBytes(*s), (TBytes{8, 7}));
  EXPECT_THROW(BytesRangeToStream(TBytes{9}, 1, 2), plat::ERangeError);
}

TEST(ByteRoutines, Resources) {
  RegisterResource(u"theme.xml", TBytes{'<', '/', '>'});
  auto s = OpenResourceStream(u"theme.xml");
  EXPECT_EQ(s->Size(), 3);
  // The name with '_' in place of '.' also opens the registered resource; an unknown name raises
  // plat::Exception.
  EXPECT_NO_THROW(OpenResourceStream(u"theme_xml"));
  EXPECT_THROW(OpenResourceStream(u"missing.bin"), plat::Exception);
}

}  // namespace
}  // namespace dzv
