/*
 * ByteReader walks a non-owning span with a cursor and decodes little-endian integers, floats and
 * strings. ByteWriter appends the same encodings to a TBytes it holds by reference. Both assemble
 * and split values one byte at a time, so the byte order in the data never depends on the host. A
 * writer can keep a Position, write a placeholder and later patch a 16 or 32-bit value there once
 * it is known, as long as those bytes were already written.
 */
#pragma once
// Bounded little-endian readers and writers for binary formats. The reader
// never reads past its end: every read checks the bytes that remain and
// throws EReadError "Stream read error" on truncation.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

// Holds only a view: the bytes behind data_ must outlive the reader and every span or sub-reader
// it hands out.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  ByteReader(const uint8_t* data, size_t size) : data_(data, size) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Moving to exactly Size() is allowed and leaves the reader at its end. Moving backwards is
  // allowed too, and callers use it to unread a byte they peeked.
  void Seek(size_t pos) {
    if (pos > data_.size()) Fail();
    pos_ = pos;
  }
  void Skip(size_t count) {
    Require(count);
    pos_ += count;
  }
  // Throws unless count bytes remain.
  void Require(size_t count) const {
    // Comparing with Remaining() rather than adding count to pos_ keeps a huge count from wrapping
    // around. pos_ never exceeds the size, so Remaining() cannot wrap either.
    if (count > Remaining()) Fail();
  }

  uint8_t U8() { return Get<uint8_t>(); }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() { return Get<uint16_t>(); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() { return Get<uint32_t>(); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Get<uint64_t>(); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  // The 32 bits are copied unchanged into the float, so negative zero or a NaN payload comes
  // through as stored.
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  double F64() {
    uint64_t v = U64();
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }

  std::span<const uint8_t> Bytes(size_t count) {
    Require(count);
    auto s = data_.subspan(pos_, count);
    pos_ += count;
    return s;
  }
  // A sub-reader over the next count bytes, which this reader skips.
  ByteReader Sub(size_t count) { return ByteReader(Bytes(count)); }
  // count UTF-16LE code units.
  UString Utf16(size_t count) {
    // Halving what remains instead of doubling count avoids overflow. Checking before the string
    // is built keeps a bogus count from allocating anything.
    if (count > Remaining() / 2) Fail();
    UString s(count, u'\0');
    for (size_t i = 0; i < count; ++i) s[i] = static_cast<char16_t>(U16());
    return s;
  }
  // count 8-bit characters, widened as Latin-1.
  UString Latin1(size_t count) {
    auto b = Bytes(count);
    return FromLatin1(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  }

 private:
  template <typename T>
  T Get() {
    Require(sizeof(T));
    T v = 0;
    // Byte i lands at bit 8*i, so the bytes 34 12 read as U16 give 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(data_[pos_ + i]) << (8 * i));
    pos_ += sizeof(T);
    return v;
  }
  [[noreturn]] static void Fail() { throw EReadError(kStreamReadError); }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// The buffer must outlive the writer. Bytes are only appended to it or patched in place, so
// Position() is its size, the offset the next byte will take.
class ByteWriter {
 public:
  explicit ByteWriter(TBytes& out) : out_(out) {}

  size_t Position() const { return out_.size(); }
  void U8(uint8_t v) { out_.push_back(v); }
  void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16(uint16_t v) { Put(v); }
  void I16(int16_t v) { Put(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) { Put(v); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) { Put(v); }
  void I64(int64_t v) { Put(static_cast<uint64_t>(v)); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    U64(v);
  }
  void Bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Bytes(const void* p, size_t n) { Bytes(std::span<const uint8_t>(static_cast<const uint8_t*>(p), n)); }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  void Utf16(UStringView s) {
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
  }
  // Overwrites a value already written at pos.
  void PatchU16(size_t pos, uint16_t v) { Patch(pos, v); }
  void PatchU32(size_t pos, uint32_t v) { Patch(pos, v); }

 private:
  template <typename T>
  void Put(T v) {
    // Lowest byte first, the mirror of ByteReader::Get.
    for (size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  template <typename T>
  void Patch(size_t pos, T v) {
    // Only bytes already written can be patched: with 6 bytes written, PatchU32(3, v) needs 7 and
    // throws ERangeError.
    if (pos + sizeof(T) > out_.size()) throw ERangeError("Patch position out of range");
    for (size_t i = 0; i < sizeof(T); ++i) out_[pos + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  TBytes& out_;
};

}  // namespace plat
