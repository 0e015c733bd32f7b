/*
 * Implements a 32-bit MurmurHash3 and builds each typed hash on it: strings hash their UTF-16
 * code-unit bytes, integers and doubles their little-endian byte images, and HashCombine chains
 * values by using the running hash as the seed for the next. HashVarRec dispatches on the
 * variant's alternative to these helpers. StrSwitchCode and StrSwitchChar are separate keys for
 * switching on short strings that use no hash.
 */
#include "engine/core/Hashing.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Multipliers Mix applies to each block and the tail; changing either changes every hash value.
constexpr uint32_t kC1 = 0xcc9e2d51;
constexpr uint32_t kC2 = 0x1b873593;

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t Mix(uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  return k * kC2;
}

// Strings hash as their UTF-16LE bytes, read straight from memory.
static_assert(std::endian::native == std::endian::little, "string hashes read code units as little-endian bytes");

inline uint32_t HashU32(uint32_t v, uint32_t seed) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return MurmurHash3Bytes(b, 4, seed);
}

}  // namespace

uint32_t MurmurHash3Bytes(const void* data, size_t length, uint32_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t h = seed;
  const size_t blocks = length / 4;
  // Blocks are assembled byte by byte in little-endian order, so the data needs no alignment; e.g.
  // length 7 gives one block and three tail bytes.
  for (size_t i = 0; i < blocks; ++i) {
    const uint8_t* b = p + 4 * i;
    uint32_t k = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                 (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    h ^= Mix(k);
    h = Rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t* tail = p + 4 * blocks;
  uint32_t k = 0;
  // Only the 1 to 3 bytes past the last whole block reach here; when length is a multiple of 4 the
  // switch does nothing.
  switch (length & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      h ^= Mix(k);
  }
  // Folding in the length makes inputs that differ only by trailing zero tail bytes hash
  // differently, since a zero tail leaves h unchanged.
  h ^= static_cast<uint32_t>(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

int32_t StrSwitchHash(plat::UStringView text) {
  if (text.empty()) return 0;
  // Each char16_t gives two bytes, so "ab" hashes the four bytes 61 00 62 00.
  return static_cast<int32_t>(MurmurHash3Bytes(text.data(), text.size() * 2, 0));
}

int32_t HashStringSwitch(plat::UStringView text) { return StrSwitchHash(text); }
int32_t HashString(plat::UStringView text) { return StrSwitchHash(text); }

int32_t HashStringIgnoreCase(plat::UStringView text) {
  if (text.empty()) return 0;
  return StrSwitchHash(plat::LowerCase(text));
}

int32_t HashTwoInts(int32_t a, int32_t b) {
  const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  uint8_t bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(ua >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(ub >> (8 * i));
  }
  return static_cast<int32_t>(MurmurHash3Bytes(bytes, 8, 0));
}

int32_t HashInt64(int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  // Low word first, then high, so HashInt64(v) equals HashTwoInts(low, high); in HashVarRec an
  // int64 therefore hashes differently from an int32 of the same value, which hashes as itself.
  return HashTwoInts(static_cast<int32_t>(static_cast<uint32_t>(u)), static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

int32_t HashCombine(int32_t h, int32_t v) {
  return static_cast<int32_t>(HashU32(static_cast<uint32_t>(v), static_cast<uint32_t>(h)));
}

int32_t HashCombineInts(std::span<const int32_t> values) {
  int32_t h = 17;
  for (int32_t v : values) h = HashCombine(h, v);
  return h;
}

int32_t HashDouble(double x) {
  int e = 0;
  // frexp splits x into a mantissa in [0.5, 1) and a power of two; e.g. 8.0 gives 0.5 and 4, and
  // zero gives a signed zero mantissa.
  double m = std::frexp(x, &e);
  if (m == 0) m = 0.0;  // -0 hashes as +0
  // For infinities and NaN frexp leaves the exponent unspecified, so it is pinned to 0 to keep the
  // hash repeatable.
  if (!std::isfinite(x)) e = 0;
  uint8_t mb[8];
  std::memcpy(mb, &m, 8);
  const uint32_t h = MurmurHash3Bytes(mb, 8, 0);
  return static_cast<int32_t>(HashU32(static_cast<uint32_t>(e), h));
}

int32_t HashBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  return static_cast<int32_t>(MurmurHash3Bytes(bytes.data(), bytes.size(), 0));
}

int32_t HashVarRec(const TVarRec& value) {
  struct Visitor {
    int32_t operator()(std::monostate) const { return 0; }
    int32_t operator()(int32_t v) const { return v; }
    int32_t operator()(bool v) const { return HashBoolean(v); }
    // Wrapped as a one-unit string, the character hashes the same as the equal one-character
    // UString.
    int32_t operator()(char16_t v) const { return HashString(plat::UStringView(&v, 1)); }
    int32_t operator()(double v) const { return HashDouble(v); }
    int32_t operator()(const plat::UString& v) const { return HashString(v); }
    int32_t operator()(const TDudoZovObject* v) const { return v ? v->GetHashCode() : 0; }
    int32_t operator()(int64_t v) const { return HashInt64(v); }
  };
  return std::visit(Visitor{}, value.Get());
}

int32_t HashVarRecArray(std::span<const TVarRec> values) {
  int32_t h = 17;
  for (const TVarRec& v : values) h = HashCombine(h, HashVarRec(v));
  return h;
}

int32_t HashVarRecArray(std::initializer_list<TVarRec> values) {
  return HashVarRecArray(std::span<const TVarRec>(values.begin(), values.size()));
}

uint32_t StrSwitchCode(plat::UStringView text) {
  const size_t len = text.size() < 8 ? text.size() : 8;
  uint32_t key = 0;
  for (size_t i = 0; i < len; ++i) {
    // From the fifth character the shift wraps, so with 8 characters characters 0 and 4 both land
    // at shift 24, and since values are added, overlapping bytes can carry; e.g. "ab" gives
    // 0x6162.
    const uint32_t shift = static_cast<uint32_t>(((len - 1 - i) * 8) % 32);
    // Only the low byte of each code unit counts, so characters equal in that byte give the same
    // key.
    key += static_cast<uint32_t>(text[i] & 0xFF) << shift;
  }
  return key;
}

char16_t StrSwitchChar(plat::UStringView text) {
  if (text.empty()) throw plat::ERangeError("Range check error");
  return text.size() == 1 ? text[0] : char16_t(0xFFFF);
}

}  // namespace dzv
