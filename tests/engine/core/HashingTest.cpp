/*
 * Tests for the engine's hashing and string comparers. A reference MurmurHash3 x86_32 written here
 * checks StrSwitchHash on random UTF-16 strings, each hashed as its code units' little-endian
 * bytes. Fixed expected values pin down the byte hash, the short switch codes built from low
 * bytes, the integer, double and variant-record combiners, and the case-insensitive and ordinal
 * comparers, including the ordinal comparer's low-byte-first order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/core/Hashing.h"
#include "engine/core/StringComparers.h"

namespace dzv {
namespace {

// MurmurHash3 x86_32 written from the published reference, independent of
// the engine's version (bytes, not code units).
uint32_t ReferenceMurmur(const std::vector<uint8_t>& data, uint32_t seed) {
  // Rotates left by r bits. It is only called with 13 and 15, so the right shift by 32 - r is
  // always in range.
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  uint32_t h1 = seed;
  // Whole 4-byte blocks are mixed first, and the 1 to 3 leftover bytes are handled after the loop.
  const size_t nblocks = data.size() / 4;
  for (size_t i = 0; i < nblocks; ++i) {
    uint32_t k1;
    std::memcpy(&k1, data.data() + i * 4, 4);  // little-endian host
    k1 *= c1;
    k1 = rotl(k1, 15);
    k1 *= c2;
    h1 ^= k1;
    h1 = rotl(h1, 13);
    h1 = h1 * 5 + 0xe6546b64;
  }
  const uint8_t* tail = data.data() + nblocks * 4;
  uint32_t k1 = 0;
  // The cases fall through so the tail bytes build up in k1 from the highest down, and the tail is
  // mixed only once.
  switch (data.size() & 3) {
    case 3: k1 ^= tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= tail[1] << 8; [[fallthrough]];
    case 1:
      k1 ^= tail[0];
      k1 *= c1;
      k1 = rotl(k1, 15);
      k1 *= c2;
      h1 ^= k1;
  }
  // The length is folded in before the final avalanche, so inputs that differ only in length hash
  // differently.
  h1 ^= static_cast<uint32_t>(data.size());
  h1 ^= h1 >> 16;
  h1 *= 0x85ebca6b;
  h1 ^= h1 >> 13;
  h1 *= 0xc2b2ae35;
  h1 ^= h1 >> 16;
  return h1;
}

TEST(Hashing, PublishedMurmurVectors) {
  struct Case {
    const char* text;
    size_t len;
    uint32_t seed, expected;
  } cases[] = {
      {"", 0, 0, 0},
      {"", 0, 1, 0x514E28B7},
      {"\0\0\0\0", 4, 0, 0x2362F9DE},
      {"aaaa", 4, 0x9747b28c, 0x5A97808A},
      {"Hello, world!", 13, 0x9747b28c, 0x24884CBA},
      {"The quick brown fox jumps over the lazy dog", 43, 0x9747b28c, 0x2FA826CD},
  };
  // The length is passed explicitly, so the four zero bytes count even though the text starts with
  // a null.
  for (const auto& c : cases) EXPECT_EQ(MurmurHash3Bytes(c.text, c.len, c.seed), c.expected) << c.text;
}

TEST(Hashing, SwitchHashOfReaderKeys) {
  // The empty string hashes to 0.
  EXPECT_EQ(StrSwitchHash(u""), 0);
  EXPECT_EQ(static_cast<uint32_t>(StrSwitchHash(u"c")), 0xF9921901u);
  EXPECT_EQ(static_cast<uint32_t>(StrSwitchHash(u"row")), 0xE8FB06A4u);
  EXPECT_EQ(static_cast<uint32_t>(StrSwitchHash(u"sheetData")), 0x112AC6F0u);
}

TEST(Hashing, SwitchHashAgreesWithReferenceOnGeneratedStrings) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> len(0, 40);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int n = 0; n < 200; ++n) {
    plat::UString s;
    const int l = len(rng);
    for (int i = 0; i < l; ++i) {
      const int p = pick(rng);
      // Mostly ASCII names, some Latin-1, CJK and surrogate halves.
      char16_t c = p < 6 ? char16_t(u'a' + rng() % 26) : p < 8 ? char16_t(0xA0 + rng() % 0x60)
                                                         : p < 9 ? char16_t(0x4E00 + rng() % 0x500)
                                                                 : char16_t(0xD800 + rng() % 0x800);
      s += c;
    }
    std::vector<uint8_t> bytes;
    // Each code unit is laid out low byte first, the byte order StrSwitchHash is expected to hash.
    for (char16_t c : s) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The empty string is expected to give 0, so no reference hash is computed for it.
    const uint32_t expected = s.empty() ? 0 : ReferenceMurmur(bytes, 0);
    EXPECT_EQ(static_cast<uint32_t>(StrSwitchHash(s)), expected) << n;
    // HashString must agree with StrSwitchHash on every generated string.
    EXPECT_EQ(HashString(s), StrSwitchHash(s));
  }
}

TEST(Hashing, SwitchCodes) {
  EXPECT_EQ(StrSwitchCode(u"pt"), 28788u);
  EXPECT_EQ(StrSwitchCode(u"md"), 28004u);
  // Up to four characters, each low byte is packed with the first character highest, so "abcd"
  // gives 0x61626364.
  EXPECT_EQ(StrSwitchCode(u"abcd"), 0x61626364u);
  EXPECT_EQ(StrSwitchCode(u"abcde"), 0x626364C6u);
  EXPECT_EQ(StrSwitchCode(u"abcdefgh"), 0xC6C8CACCu);
  // Characters after the eighth do not change the code.
  EXPECT_EQ(StrSwitchCode(u"abcdefghij"), StrSwitchCode(u"abcdefgh"));
  EXPECT_EQ(StrSwitchCode(u"\u0170t"), StrSwitchCode(u"pt"));  // only low bytes count
  EXPECT_EQ(StrSwitchChar(u"x"), u'x');
  // StrSwitchChar gives the only character of a one-character string, 0xFFFF for longer ones, and
  // throws on an empty one.
  EXPECT_EQ(StrSwitchChar(u"xy"), char16_t(0xFFFF));
  EXPECT_THROW(StrSwitchChar(u""), plat::ERangeError);
}

TEST(Hashing, CombinationsAndValues) {
  // Combining nothing gives the starting value 17.
  EXPECT_EQ(HashCombineInts({}), 17);
  // Negative and positive zero hash the same.
  EXPECT_EQ(HashDouble(-0.0), HashDouble(0.0));
  EXPECT_NE(HashDouble(1.0), HashDouble(2.0));
  // A 64-bit value hashes as its two halves, low first.
  EXPECT_EQ(HashVarRec(TVarRec(int64_t(0x0000000500000007))), HashTwoInts(7, 5));
  // A 32-bit integer hashes to itself, and a character hashes like the one-character string.
  EXPECT_EQ(HashVarRec(TVarRec(int32_t(42))), 42);
  EXPECT_EQ(HashVarRec(TVarRec(u'a')), HashString(u"a"));
  // The array hash folds each element into 17 in order, with true counting as 1.
  EXPECT_EQ(HashVarRecArray({int32_t(1), true}), HashCombine(HashCombine(17, 1), 1));
  // No bytes hash to 0.
  EXPECT_EQ(HashBytes({}), 0);
  EXPECT_EQ(HashStringIgnoreCase(u"ABC"), HashStringIgnoreCase(u"abc"));
}

TEST(StringComparer, CaseAndByteOrder) {
  const auto ci = GetCaseInsensitiveComparer();
  const auto cs = GetOrdinalComparer();
  EXPECT_TRUE(ci->Equals(u"ABC", u"abc"));
  EXPECT_EQ(ci->GetHashCode(u"ABC"), ci->GetHashCode(u"abc"));
  EXPECT_FALSE(cs->Equals(u"ABC", u"abc"));
  // Low byte first: U+0100 (00 01) sorts before U+00FF (FF 00).
  EXPECT_LT(cs->Compare(u"\u0100", u"\u00FF"), 0);
  // A string that is a prefix of another sorts before it.
  EXPECT_EQ(cs->Compare(u"ab", u"abc"), -1);
  EXPECT_EQ(cs->Compare(u"abc", u"abc"), 0);
  // After case folding, "abd" is greater than "abc".
  EXPECT_EQ(ci->Compare(u"ABd", u"abc"), 1);
}

}  // namespace
}  // namespace dzv
