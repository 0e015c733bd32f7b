/*
 * Answers bidirectional-text questions about single UTF-16 code units: the class, whether a
 * bracket opens or closes and its matching partner, the mirrored form, and whether a line starts
 * right-to-left. Class lookups go through a full table expanded once from run data, while bracket
 * and mirror lookups binary-search code pairs from bidi_tables sorted by code.
 */
#include "engine/drawing/BidiClass.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/BidiTables.h"

namespace dzv {

namespace {

using bidi_tables::TCodePair;

// One class per code unit, spread out of the run table on first use.
const std::array<TBidiClass, 0x10000>& ClassArray() {
  // Each run starts at its First and reaches the next run's First, the last one reaching 0xFFFF;
  // this needs runs sorted by First, and code units before the first run stay L. The lambda runs
  // once, under the thread-safe initialization of a function-local static.
  static const std::array<TBidiClass, 0x10000> classes = [] {
    std::array<TBidiClass, 0x10000> out{};
    out.fill(TBidiClass::L);
    for (size_t i = 0; i < bidi_tables::kClassRunCount; ++i) {
      const size_t first = bidi_tables::kClassRuns[i].First;
      const size_t limit = i + 1 < bidi_tables::kClassRunCount ? bidi_tables::kClassRuns[i + 1].First : out.size();
      std::fill(out.begin() + first, out.begin() + limit, bidi_tables::kClassRuns[i].Class);
    }
    return out;
  }();
  return classes;
}

// The pair whose code is c in a table sorted by code, or nullptr.
const TCodePair* FindPair(const TCodePair* table, size_t count, char16_t c) {
  const TCodePair* end = table + count;
  const TCodePair* found =
      std::lower_bound(table, end, c, [](const TCodePair& p, char16_t code) { return p.Code < code; });
  return found != end && found->Code == c ? found : nullptr;
}

const TCodePair* FindOpener(char16_t c) {
  return FindPair(bidi_tables::kBracketPairs, bidi_tables::kBracketPairCount, c);
}

bool IsCloser(char16_t c) {
  // The closing partners of every pair, collected and sorted once so each later lookup is a binary
  // search.
  static const std::vector<char16_t> closers = [] {
    std::vector<char16_t> out;
    for (size_t i = 0; i < bidi_tables::kBracketPairCount; ++i) out.push_back(bidi_tables::kBracketPairs[i].Partner);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return std::binary_search(closers.begin(), closers.end(), c);
}

// The canonical equivalents among brackets: U+3008 and U+3009 decompose to
// U+2329 and U+232A.
char16_t CanonicalBracket(char16_t c) {
  if (c == 0x3008) return 0x2329;
  if (c == 0x3009) return 0x232A;
  return c;
}

}  // namespace

TBidiClass BidiClassOf(char16_t c) { return ClassArray()[c]; }

TBidiPairType BidiPairTypeOf(char16_t c) {
  // Every bracket is an Other Neutral; the lookups run for those alone.
  if (BidiClassOf(c) != TBidiClass::ON) return TBidiPairType::None;
  if (FindOpener(c) != nullptr) return TBidiPairType::Open;
  return IsCloser(c) ? TBidiPairType::Close : TBidiPairType::None;
}

// An opener gives its partner and anything else gives itself; the result is then made canonical,
// so U+3009 and U+232A compare equal.
char16_t BidiPairValueOf(char16_t c) {
  const TCodePair* opener = FindOpener(c);
  return CanonicalBracket(opener != nullptr ? opener->Partner : c);
}

char16_t BidiOpeningBracketPartner(char16_t opener) {
  const TCodePair* pair = FindOpener(opener);
  // A code unit that is not an opener raises core error 0 instead of returning a partner.
  if (pair == nullptr) DzvRaiseCoreError(0);
  return pair->Partner;
}

char16_t BidiMirror(char16_t c, bool mirror) {
  if (!mirror) return c;
  const TCodePair* pair = FindPair(bidi_tables::kMirrorPairs, bidi_tables::kMirrorPairCount, c);
  return pair != nullptr ? pair->Partner : c;
}

// Only the first strongly typed code unit counts: L, LRE or LRO gives false, R, AL, RLE or RLO
// gives true, and weak or neutral ones are skipped. A newline, a form feed, or a vertical tab
// unless verticalTabInLine ends the line first and gives false, as does empty or all-neutral text.
bool IsRightToLeftText(plat::UStringView text, bool verticalTabInLine) {
  for (char16_t c : text) {
    if (c == u'\n' || c == u'\f' || (c == u'\v' && !verticalTabInLine)) return false;
    switch (BidiClassOf(c)) {
      case TBidiClass::L:
      case TBidiClass::LRE:
      case TBidiClass::LRO:
        return false;
      case TBidiClass::R:
      case TBidiClass::AL:
      case TBidiClass::RLE:
      case TBidiClass::RLO:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace dzv
