#pragma once
// Rule N0 of the bidirectional algorithm: paired brackets of one isolating
// run sequence found (at most 63 open at once) and given the direction of
// what they enclose or, failing that, of what precedes them.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/drawing/BidiClass.h"

namespace dzv {

class BidiPBAReference {
 public:
  static constexpr size_t kMaxPairingDepth = 63;

  // indexes are the text positions of the sequence, classes its classes
  // after the weak rules (changed in place); initialClasses, pairTypes and
  // pairValues are indexed by text position.
  void ResolvePairedBrackets(std::span<const int32_t> indexes, std::span<const TBidiClass> initialClasses,
                             std::span<TBidiClass> classes, std::span<const TBidiPairType> pairTypes,
                             std::span<const char16_t> pairValues, TBidiClass sos, uint8_t level);

  // The pairs found by the last call, as sequence positions of the opening
  // and the closing bracket, by opening bracket.
  const std::vector<std::pair<int32_t, int32_t>>& PairPositions() const { return pairPositions_; }

 private:
  void LocateBrackets(std::span<const TBidiPairType> pairTypes, std::span<const char16_t> pairValues);
  void AssignBracketType(const std::pair<int32_t, int32_t>& pair, TBidiClass dirEmbed);
  TBidiClass ClassifyPairContent(const std::pair<int32_t, int32_t>& pair, TBidiClass dirEmbed) const;
  TBidiClass ClassBeforePair(const std::pair<int32_t, int32_t>& pair) const;
  void SetBracketsToType(const std::pair<int32_t, int32_t>& pair, TBidiClass dirPair);

  std::span<const int32_t> indexes_;
  std::span<TBidiClass> codesIsolatedRun_;
  std::span<const TBidiClass> initialClasses_;
  TBidiClass sos_ = TBidiClass::L;
  std::vector<int32_t> openers_;
  std::vector<std::pair<int32_t, int32_t>> pairPositions_;
};

}  // namespace dzv
