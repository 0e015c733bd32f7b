/*
 * Reads and writes little-endian integers inside spans. Every span accessor first passes Check, so
 * a value lying partly outside the span raises a range error. The stream helpers loop until the
 * whole count has moved. A process-wide map guarded by one mutex holds named resources, which
 * OpenResourceStream hands out as memory streams. The hash and comparison helpers at the end back
 * ByteArrayComparer, whose Equals and GetHashCode agree because both read every byte.
 */
#include "engine/core/ByteRoutines.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "engine/core/CoreHelpers.h"

namespace dzv {
namespace {

// Accepts only 0 <= position <= length and size <= length - position. Comparing size against the
// remainder, instead of adding position + size, keeps huge values from wrapping. With length 4,
// position 3 and size 2, the remainder is 1, so RangeError is raised.
void Check(size_t length, int64_t position, int64_t size) {
  if (position < 0 || size < 0 || static_cast<uint64_t>(position) > length ||
      static_cast<uint64_t>(size) > length - static_cast<uint64_t>(position))
    RangeError();
}

template <typename T>
T GetLE(const uint8_t* p) {
  return LoadLittleEndian<T>(p);
}

// Writes the least significant byte first: a uint16_t 0x1234 becomes 0x34 then 0x12.
template <typename T>
void PutLE(uint8_t* p, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <typename T>
TBytes ToBytes(T v) {
  TBytes b(sizeof(T));
  PutLE(b.data(), v);
  return b;
}

// Function-local statics are built on first call, so registration works whenever it happens; the
// mutex guards every access to the map.
std::mutex& ResourceLock() {
  static std::mutex m;
  return m;
}
std::map<plat::UString, TBytes>& Resources() {
  static std::map<plat::UString, TBytes> r;
  return r;
}
// Each '.' becomes '_', so "a.b" and "a_b" name the same resource.
plat::UString ResourceName(plat::UString name) {
  for (char16_t& c : name)
    if (c == u'.') c = u'_';
  return name;
}

class TByteArrayComparerImpl final : public IEqualityComparer<TBytes> {
 public:
  bool Equals(const TBytes& a, const TBytes& b) const override { return BytesEqual(a, b); }
  int32_t GetHashCode(const TBytes& key) const override { return ByteArrayHash(key); }
};

}  // namespace

uint16_t BytesGetUInt16(std::span<const uint8_t> a, int64_t position) {
  Check(a.size(), position, 2);
  return GetLE<uint16_t>(a.data() + position);
}
void BytesSetUInt16(std::span<uint8_t> a, int64_t position, uint32_t value) {
  Check(a.size(), position, 2);
  PutLE(a.data() + position, static_cast<uint16_t>(value));
}
// The 32-bit value comes back widened to uint64_t, so it is never negative.
uint64_t BytesGetUInt32(std::span<const uint8_t> a, int64_t position) {
  Check(a.size(), position, 4);
  return GetLE<uint32_t>(a.data() + position);
}
int32_t BytesGetInt32(std::span<const uint8_t> a, int64_t position) {
  Check(a.size(), position, 4);
  return static_cast<int32_t>(GetLE<uint32_t>(a.data() + position));
}
// The old value is 0 .. 2^32-1, so only a delta near the int64_t limits trips the overflow test.
// Any other sum is cut to its low 32 bits: 0xFFFFFFFF plus 1 stores 0, and 0 minus 1 stores
// 0xFFFFFFFF.
void BytesIncUInt32(std::span<uint8_t> a, int64_t position, int64_t delta) {
  int64_t sum;
  if (__builtin_add_overflow(static_cast<int64_t>(BytesGetUInt32(a, position)), delta, &sum))
    throw plat::EOverflow("Integer overflow");
  BytesSetUInt32(a, position, static_cast<uint64_t>(sum) & 0xFFFFFFFFu);
}

void BytesSetUInt32(std::span<uint8_t> a, int64_t position, uint64_t value) {
  Check(a.size(), position, 4);
  PutLE(a.data() + position, static_cast<uint32_t>(value));
}
void BytesSetInt64(std::span<uint8_t> a, int64_t position, int64_t value) {
  Check(a.size(), position, 8);
  PutLE(a.data() + position, static_cast<uint64_t>(value));
}

// memmove lets source and dest share one buffer with overlapping ranges. A negative count fails
// Check because size may not be below zero.
void BytesCopy(std::span<const uint8_t> source, int64_t sourceIndex, std::span<uint8_t> dest, int64_t count,
               int64_t destIndex) {
  if (count == 0) return;
  Check(source.size(), sourceIndex, count);
  Check(dest.size(), destIndex, count);
  std::memmove(dest.data() + destIndex, source.data() + sourceIndex, static_cast<size_t>(count));
}

// Only dest is range-checked; count bytes are read from memory + offset with no length test on the
// source.
void MemToBytes(const uint8_t* memory, int64_t offset, std::span<uint8_t> dest, int64_t count, int64_t destIndex) {
  if (count == 0) return;
  Check(dest.size(), destIndex, count);
  if (offset < 0) RangeError();
  std::memmove(dest.data() + destIndex, memory + offset, static_cast<size_t>(count));
}

TBytes Int16ToBytes(int16_t v) { return ToBytes(static_cast<uint16_t>(v)); }
TBytes UInt16ToBytes(uint16_t v) { return ToBytes(v); }
TBytes Int32ToBytes(int32_t v) { return ToBytes(static_cast<uint32_t>(v)); }
TBytes UInt32ToBytes(uint32_t v) { return ToBytes(v); }
TBytes Int64ToBytes(int64_t v) { return ToBytes(static_cast<uint64_t>(v)); }
TBytes UInt64ToBytes(uint64_t v) { return ToBytes(v); }
// memcpy takes the bit pattern of the double without aliasing it; the eight bytes then go out low
// byte first.
TBytes DoubleToBytes(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return ToBytes(u);
}

namespace {
// A lastIndex of 2 copies elements 0, 1 and 2; a lastIndex of -1 yields an empty vector without
// looking at source.
template <typename T>
std::vector<T> FirstElements(std::span<const T> source, int64_t lastIndex) {
  if (lastIndex < 0) return {};
  if (lastIndex >= static_cast<int64_t>(source.size())) RangeError();
  return std::vector<T>(source.begin(), source.begin() + lastIndex + 1);
}
}  // namespace

std::vector<int32_t> IntsFromMemory(std::span<const int32_t> source, int64_t lastIndex) {
  return FirstElements(source, lastIndex);
}

std::vector<plat::UString> StringsFromArray(std::span<const plat::UString> source, int64_t lastIndex) {
  return FirstElements(source, lastIndex);
}

// The empty test keeps memcmp from being called with the data pointers of empty spans.
bool ByteArraysEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// offset may equal b.size(), which leaves an empty remainder that only an empty a matches. An a
// longer than the rest of b gives false, not an error.
bool ByteArrayEqualsAt(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) > b.size()) RangeError();
  if (a.size() > b.size() - static_cast<size_t>(offset)) return false;
  return a.empty() || std::memcmp(a.data(), b.data() + offset, a.size()) == 0;
}

// Two equal lengths of zero or below compare equal without either pointer being read.
bool MemEquals(const uint8_t* p, int64_t lengthP, const uint8_t* q, int64_t lengthQ) {
  if (lengthP != lengthQ) return false;
  return lengthP <= 0 || std::memcmp(p, q, static_cast<size_t>(lengthP)) == 0;
}

// A null pointer counts as absent, and so does a length of zero or below when either pointer is
// null. Two absent arrays are equal, and an absent one sorts first. Otherwise the shorter array
// sorts first, and arrays of equal length fall to memcmp, reduced to -1, 0 or 1.
int32_t CompareByteArraysByLength(const uint8_t* a, int64_t lengthA, const uint8_t* b, int64_t lengthB) {
  if (a == nullptr || b == nullptr) {
    const bool aPresent = a != nullptr && lengthA > 0, bPresent = b != nullptr && lengthB > 0;
    if (!aPresent && bPresent) return -1;
    if (aPresent && !bPresent) return 1;
    if (!aPresent && !bPresent) return 0;
  }
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const int r = lengthA > 0 ? std::memcmp(a, b, static_cast<size_t>(lengthA)) : 0;
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Bit i mirrors flags[i]. Because BoolToBit masks the index with 31, flag 32 lands on bit 0 again.
uint32_t BooleansToBitMask(std::span<const bool> flags) {
  uint32_t mask = 0;
  for (size_t i = 0; i < flags.size(); ++i) mask |= BoolToBit(flags[i], static_cast<int32_t>(i));
  return mask;
}

// The sum is taken in 64 bits so it cannot wrap. A sum above maximum returns maximum at once:
// value 5, offset 10, maximum 12 and minimum 0 give 12.
int32_t AddClamped(int32_t value, int32_t offset, int32_t maximum, int32_t minimum) {
  const int64_t sum = static_cast<int64_t>(value) + offset;
  if (sum > maximum) return maximum;
  if (sum < minimum) return minimum;
  return static_cast<int32_t>(sum);
}

// Read may deliver fewer bytes than asked, so each pass continues where the last one ended; a
// count of zero or below reads nothing.
void StreamReadExact(plat::TStream& stream, void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = stream.Read(p, count);
    if (n <= 0) throw plat::EReadError(plat::kStreamReadError);
    p += n;
    count -= n;
  }
}

void StreamWriteAll(plat::TStream& stream, const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = stream.Write(p, count);
    if (n <= 0) throw plat::EWriteError("Stream write Error");
    p += n;
    count -= n;
  }
}

// Both checks run before any byte is read, so a bad range leaves the stream untouched.
void ReadStreamBytes(plat::TStream& stream, TBytes& array, int64_t offset, int64_t count) {
  if (count == 0) return;
  Check(array.size(), offset, 0);
  Check(array.size(), offset, count);
  StreamReadExact(stream, array.data() + offset, count);
}

void StreamWriteByte(plat::TStream& stream, uint8_t value) { StreamWriteAll(stream, &value, 1); }

std::unique_ptr<plat::TMemoryStream> BytesToStream(std::span<const uint8_t> array) {
  return BytesRangeToStream(array, 0, static_cast<int64_t>(array.size()));
}

// The range is copied into a new vector. The position is reset to 0 so the caller reads from its
// first byte.
std::unique_ptr<plat::TMemoryStream> BytesRangeToStream(std::span<const uint8_t> array, int64_t index, int64_t count) {
  Check(array.size(), index, count);
  auto stream = std::make_unique<plat::TMemoryStream>(
      TBytes(array.begin() + index, array.begin() + index + count));
  stream->SetPosition(0);
  return stream;
}

TBytes StreamToBytes(plat::TMemoryStream& stream) { return stream.Bytes(); }

// Registering a name again replaces its bytes.
void RegisterResource(const plat::UString& name, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(ResourceLock());
  Resources()[ResourceName(name)] = TBytes(data.begin(), data.end());
}

// The key is normalised before the lock is taken, so the lock covers only the lookup. An unknown
// name raises an exception quoting the normalised key.
std::unique_ptr<plat::TStream> OpenResourceStream(const plat::UString& name) {
  const plat::UString key = ResourceName(name);
  std::lock_guard<std::mutex> lock(ResourceLock());
  const auto it = Resources().find(key);
  if (it == Resources().end()) throw plat::Exception(u"Resource " + key + u" not found");
  return std::make_unique<plat::TMemoryStream>(it->second);
}

// The error_code overload reports failure through the result instead of throwing; false also
// covers a path that did not exist.
bool FileDelete(const std::filesystem::path& fileName) {
  std::error_code ec;
  return std::filesystem::remove(fileName, ec);
}

bool BytesEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) { return ByteArraysEqual(a, b); }

// An offset or count outside either span yields false instead of raising. A zero count with valid
// offsets is true.
bool BytesEqualAt(std::span<const uint8_t> a, int64_t offsetA, std::span<const uint8_t> b, int64_t offsetB,
                  int64_t count) {
  auto inside = [count](std::span<const uint8_t> s, int64_t offset) {
    return offset >= 0 && count >= 0 && static_cast<uint64_t>(offset) <= s.size() &&
           static_cast<uint64_t>(count) <= s.size() - static_cast<uint64_t>(offset);
  };
  if (!inside(a, offsetA) || !inside(b, offsetB)) return false;
  return count == 0 || std::memcmp(a.data() + offsetA, b.data() + offsetB, static_cast<size_t>(count)) == 0;
}

// The four-iterator std::equal also requires equal lengths.
bool IntPairArraysEqual(std::span<const std::pair<int32_t, int32_t>> a,
                        std::span<const std::pair<int32_t, int32_t>> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

namespace {
// A null vector sorts before a present one, then a shorter one before a longer one, then the first
// unequal element decides, folded to -1 or 1.
template <typename T, typename Cmp>
int32_t CompareArrays(const std::vector<T>* a, const std::vector<T>* b, Cmp cmp) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  if (a->size() != b->size()) return a->size() < b->size() ? -1 : 1;
  for (size_t i = 0; i < a->size(); ++i) {
    const int32_t r = cmp((*a)[i], (*b)[i]);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  return 0;
}
}  // namespace

int32_t CompareByteArrays(const TBytes* a, const TBytes* b) {
  return CompareArrays(a, b, [](uint8_t x, uint8_t y) { return int32_t(x) - int32_t(y); });
}

int32_t CompareStringArrays(const std::vector<plat::UString>* a, const std::vector<plat::UString>* b) {
  return CompareArrays(a, b, [](const plat::UString& x, const plat::UString& y) { return plat::CompareStr(x, y); });
}

// Starting from h = 0, each byte does h = h * 31 xor byte: the bytes 1, 2 give 1, then 31 xor 2 =
// 29.
int32_t ByteArrayHash(std::span<const uint8_t> bytes) {
  uint32_t h = 0;
  for (uint8_t b : bytes) h = (h * 31) ^ b;
  return static_cast<int32_t>(h);
}

// Every caller gets the same instance, built once on first call.
TComparerRef<TBytes> ByteArrayComparer() {
  static const TComparerRef<TBytes> instance = std::make_shared<TByteArrayComparerImpl>();
  return instance;
}

}  // namespace dzv
