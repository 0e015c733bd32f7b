#pragma once
// Little-endian values in byte arrays and exact stream transfers. Every
// accessor of an array checks that the whole value lies inside it; the
// BytesTo* readers over raw memory check nothing and are only for buffers the
// caller has already measured.

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Comparers.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

using plat::TBytes;

// Raise ERangeError unless [position, position + size) lies inside the array.
uint16_t BytesGetUInt16(std::span<const uint8_t> a, int64_t position);
void BytesSetUInt16(std::span<uint8_t> a, int64_t position, uint32_t value);
uint64_t BytesGetUInt32(std::span<const uint8_t> a, int64_t position);
int32_t BytesGetInt32(std::span<const uint8_t> a, int64_t position);
void BytesSetUInt32(std::span<uint8_t> a, int64_t position, uint64_t value);
// Adds delta to the unsigned 32-bit value at position and stores the low 32
// bits back; a sum that does not fit in 64 bits raises EOverflow.
void BytesIncUInt32(std::span<uint8_t> a, int64_t position, int64_t delta);
void BytesSetInt64(std::span<uint8_t> a, int64_t position, int64_t value);

// Copies count bytes; a count of 0 does nothing and checks nothing.
void BytesCopy(std::span<const uint8_t> source, int64_t sourceIndex, std::span<uint8_t> dest, int64_t count,
               int64_t destIndex);
inline void BytesCopy2(std::span<const uint8_t> source, int64_t sourceIndex, std::span<uint8_t> dest, int64_t count,
                       int64_t destIndex) {
  BytesCopy(source, sourceIndex, dest, count, destIndex);
}
inline void BytesCopyTo(std::span<const uint8_t> source, std::span<uint8_t> dest, int64_t destIndex, int64_t count) {
  BytesCopy(source, 0, dest, count, destIndex);
}
inline void BytesCopyFromStart(std::span<const uint8_t> source, std::span<uint8_t> dest, int64_t count) {
  BytesCopy(source, 0, dest, count, 0);
}
inline void BytesCopyAll(std::span<const uint8_t> source, std::span<uint8_t> dest) {
  BytesCopy(source, 0, dest, static_cast<int64_t>(source.size()), 0);
}
// count bytes of a memory block the caller owns.
void MemToBytes(const uint8_t* memory, int64_t offset, std::span<uint8_t> dest, int64_t count, int64_t destIndex);

// Unchecked reads of measured memory, inline: the record loaders call them
// for every cell.
template <typename T>
inline T LoadLittleEndian(const uint8_t* p) {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | static_cast<T>(static_cast<T>(p[i]) << (8 * i)));
  }
  return v;
}
inline uint16_t BytesToUInt16(const uint8_t* p) { return LoadLittleEndian<uint16_t>(p); }
inline int16_t BytesToInt16(const uint8_t* p) { return static_cast<int16_t>(BytesToUInt16(p)); }
inline uint32_t BytesToUInt32(const uint8_t* p) { return LoadLittleEndian<uint32_t>(p); }
inline int32_t BytesToInt32(const uint8_t* p) { return static_cast<int32_t>(BytesToUInt32(p)); }
inline int64_t BytesToInt64(const uint8_t* p) { return static_cast<int64_t>(LoadLittleEndian<uint64_t>(p)); }
inline float BytesToSingle(const uint8_t* p) {
  const uint32_t v = LoadLittleEndian<uint32_t>(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
inline double BytesToDouble(const uint8_t* p) {
  const uint64_t v = LoadLittleEndian<uint64_t>(p);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

TBytes Int16ToBytes(int16_t v);
TBytes UInt16ToBytes(uint16_t v);
TBytes Int32ToBytes(int32_t v);
TBytes UInt32ToBytes(uint32_t v);
TBytes Int64ToBytes(int64_t v);
TBytes UInt64ToBytes(uint64_t v);
TBytes DoubleToBytes(double v);

inline TBytes BytesFromMemoryCount(const uint8_t* memory, int64_t count) {
  return count <= 0 ? TBytes() : TBytes(memory, memory + count);
}
inline TBytes BytesFromMemory(const uint8_t* memory, int64_t lastIndex) {
  return BytesFromMemoryCount(memory, lastIndex + 1);
}
// Copy the first lastIndex + 1 elements of an array (none when lastIndex < 0);
// an array shorter than that raises ERangeError.
std::vector<int32_t> IntsFromMemory(std::span<const int32_t> source, int64_t lastIndex);
std::vector<plat::UString> StringsFromArray(std::span<const plat::UString> source, int64_t lastIndex);
inline void CreateByteArray(int64_t length, TBytes& variable) { variable.assign(static_cast<size_t>(length), 0); }

bool ByteArraysEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);
inline bool ByteArraysEqualWrapper(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return ByteArraysEqual(a, b);
}
// a's bytes equal b's from offset (offset range-checked).
bool ByteArrayEqualsAt(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t offset);
bool MemEquals(const uint8_t* p, int64_t lengthP, const uint8_t* q, int64_t lengthQ);
// A missing array first, then the shorter, then bytes as unsigned: -1, 0, 1.
int32_t CompareByteArraysByLength(const uint8_t* a, int64_t lengthA, const uint8_t* b, int64_t lengthB);

uint32_t BooleansToBitMask(std::span<const bool> flags);
inline uint32_t BoolToBit(bool flag, int32_t bit) { return flag ? (uint32_t(1) << (bit & 31)) : 0; }
// value + offset, then capped at maximum, then raised to minimum.
int32_t AddClamped(int32_t value, int32_t offset, int32_t maximum, int32_t minimum);

// Reads until count bytes arrived; a read that brings nothing raises
// EReadError "Stream read error".
void StreamReadExact(plat::TStream& stream, void* buffer, int64_t count);
// Raises EWriteError "Stream write Error" when a write takes nothing.
void StreamWriteAll(plat::TStream& stream, const void* buffer, int64_t count);
// Exactly count bytes into the array at offset (offset range-checked).
void ReadStreamBytes(plat::TStream& stream, TBytes& array, int64_t offset, int64_t count);
void StreamWriteByte(plat::TStream& stream, uint8_t value);
std::unique_ptr<plat::TMemoryStream> BytesToStream(std::span<const uint8_t> array);
std::unique_ptr<plat::TMemoryStream> BytesRangeToStream(std::span<const uint8_t> array, int64_t index, int64_t count);
TBytes StreamToBytes(plat::TMemoryStream& stream);

// Resources the engine ships (themes, presets): registered by name at start
// and opened as read-only streams; "." in a name reads as "_".
void RegisterResource(const plat::UString& name, std::span<const uint8_t> data);
std::unique_ptr<plat::TStream> OpenResourceStream(const plat::UString& name);

bool FileDelete(const std::filesystem::path& fileName);

// Byte-array helpers of the reference module.
bool BytesEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);
bool BytesEqualAt(std::span<const uint8_t> a, int64_t offsetA, std::span<const uint8_t> b, int64_t offsetB,
                  int64_t count);
bool IntPairArraysEqual(std::span<const std::pair<int32_t, int32_t>> a, std::span<const std::pair<int32_t, int32_t>> b);
// Absent (null) arrays first, then shorter, then element-wise.
int32_t CompareByteArrays(const TBytes* a, const TBytes* b);
int32_t CompareStringArrays(const std::vector<plat::UString>* a, const std::vector<plat::UString>* b);
// hash = hash * 31 xor byte, from 0.
int32_t ByteArrayHash(std::span<const uint8_t> bytes);
// The comparer of dictionaries keyed by byte arrays.
TComparerRef<TBytes> ByteArrayComparer();

}  // namespace dzv
