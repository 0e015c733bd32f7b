/*
 * Applies rule N0 to one isolating run sequence per call, writing the results into the caller's
 * classes in place. ResolvePairedBrackets keeps spans over the caller's arrays, and LocateBrackets
 * pairs brackets using a stack of openers. Each pair, taken in order of its opening bracket, then
 * gets a class from its content or from the context before it. Later pairs see the classes set for
 * earlier ones, so the order of the pairs matters.
 */
#include "engine/drawing/BidiPBAReference.h"

#include <algorithm>

namespace dzv {

namespace {

// The strong direction a class counts as inside and before bracket pairs:
// numbers count as right to left.
TBidiClass StrongTypeN0(TBidiClass c) {
  switch (c) {
    case TBidiClass::L:
      return TBidiClass::L;
    case TBidiClass::R:
    case TBidiClass::AL:
    case TBidiClass::EN:
    case TBidiClass::AN:
      return TBidiClass::R;
    default:
      return TBidiClass::ON;
  }
}

}  // namespace

void BidiPBAReference::ResolvePairedBrackets(std::span<const int32_t> indexes,
                                             std::span<const TBidiClass> initialClasses,
                                             std::span<TBidiClass> classes, std::span<const TBidiPairType> pairTypes,
                                             std::span<const char16_t> pairValues, TBidiClass sos, uint8_t level) {
  indexes_ = indexes;
  codesIsolatedRun_ = classes;
  initialClasses_ = initialClasses;
  sos_ = sos;
  LocateBrackets(pairTypes, pairValues);
  // An odd level embeds right to left, so level 1 gives R and level 2 gives L.
  const TBidiClass dirEmbed = (level & 1) != 0 ? TBidiClass::R : TBidiClass::L;
  for (const auto& pair : pairPositions_) AssignBracketType(pair, dirEmbed);
}

void BidiPBAReference::LocateBrackets(std::span<const TBidiPairType> pairTypes, std::span<const char16_t> pairValues) {
  openers_.clear();
  pairPositions_.clear();
  // Without bracket data there are no pairs, and the pair list stays empty.
  if (pairTypes.empty()) return;
  for (size_t ich = 0; ich < indexes_.size(); ++ich) {
    const size_t at = static_cast<size_t>(indexes_[ich]);
    const TBidiPairType type = pairTypes[at];
    // Only brackets still classed ON are paired, so a bracket already classed by an override or a
    // weak rule is skipped.
    if (type == TBidiPairType::None || codesIsolatedRun_[ich] != TBidiClass::ON) continue;
    if (type == TBidiPairType::Open) {
      // Too deep a nesting ends the search; the pairs found so far stay.
      if (openers_.size() == kMaxPairingDepth) {
        openers_.clear();
        break;
      }
      openers_.push_back(static_cast<int32_t>(ich));
      continue;
    }
    // A closer pairs with the nearest opener that has the same pair value, and the openers above
    // that one are dropped. A closer with no match is skipped. In "(a[b)" the ")" passes over "["
    // and pairs with "(".
    for (size_t k = openers_.size(); k-- > 0;) {
      if (pairValues[static_cast<size_t>(indexes_[static_cast<size_t>(openers_[k])])] == pairValues[at]) {
        pairPositions_.emplace_back(openers_[k], static_cast<int32_t>(ich));
        openers_.resize(k);
        break;
      }
    }
  }
  // Pairs are found in closing order. Sorting them by opener lets each pair see the classes given
  // to the pairs before it.
  std::sort(pairPositions_.begin(), pairPositions_.end());
}

void BidiPBAReference::AssignBracketType(const std::pair<int32_t, int32_t>& pair, TBidiClass dirEmbed) {
  TBidiClass dirPair = ClassifyPairContent(pair, dirEmbed);
  // No strong direction inside: the brackets stay neutral.
  if (dirPair == TBidiClass::ON) return;
  if (dirPair != dirEmbed) {
    // Only the opposite direction inside: it holds when the context before
    // the pair has it too, else the embedding direction does.
    dirPair = ClassBeforePair(pair);
    // Example: the embedding is L and only R is inside. An R before the pair makes it R; an L, or
    // no strong class before it with sos L, makes it L.
    if (dirPair == dirEmbed || dirPair == TBidiClass::ON) dirPair = dirEmbed;
  }
  SetBracketsToType(pair, dirPair);
}

TBidiClass BidiPBAReference::ClassifyPairContent(const std::pair<int32_t, int32_t>& pair, TBidiClass dirEmbed) const {
  TBidiClass dirOpposite = TBidiClass::ON;
  for (int32_t ich = pair.first + 1; ich < pair.second; ++ich) {
    const TBidiClass dir = StrongTypeN0(codesIsolatedRun_[static_cast<size_t>(ich)]);
    if (dir == TBidiClass::ON) continue;
    // The embedding direction wins as soon as it is found anywhere inside the pair.
    if (dir == dirEmbed) return dir;
    dirOpposite = dir;
  }
  return dirOpposite;
}

TBidiClass BidiPBAReference::ClassBeforePair(const std::pair<int32_t, int32_t>& pair) const {
  for (int32_t ich = pair.first - 1; ich >= 0; --ich) {
    const TBidiClass dir = StrongTypeN0(codesIsolatedRun_[static_cast<size_t>(ich)]);
    if (dir != TBidiClass::ON) return dir;
  }
  return sos_;
}

void BidiPBAReference::SetBracketsToType(const std::pair<int32_t, int32_t>& pair, TBidiClass dirPair) {
  codesIsolatedRun_[static_cast<size_t>(pair.first)] = dirPair;
  codesIsolatedRun_[static_cast<size_t>(pair.second)] = dirPair;
  // Non-spacing marks on a bracket follow it.
  const auto followMarks = [&](int32_t from) {
    for (size_t i = static_cast<size_t>(from) + 1; i < indexes_.size(); ++i) {
      // Marks are found by their class before the weak rules, because W1 has already given them
      // the class of the character before them.
      if (initialClasses_[static_cast<size_t>(indexes_[i])] != TBidiClass::NSM) break;
      codesIsolatedRun_[i] = dirPair;
    }
  };
  followMarks(pair.first);
  followMarks(pair.second);
}

}  // namespace dzv
