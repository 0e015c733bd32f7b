#include "engine/drawing/BidiReference.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/BidiPBAReference.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

using BC = TBidiClass;

bool IsIsolateInitiator(BC c) { return c == BC::LRI || c == BC::RLI || c == BC::FSI; }

// The characters that rule X9 removes: embeddings, overrides, their pop and
// boundary neutrals.
bool IsRemovedByX9(BC c) {
  return c == BC::LRE || c == BC::RLE || c == BC::LRO || c == BC::RLO || c == BC::PDF || c == BC::BN;
}

// The characters that rule L1 sets to the paragraph level before a
// separator or a line end.
bool IsWhitespace(BC c) {
  switch (c) {
    case BC::LRE:
    case BC::RLE:
    case BC::LRO:
    case BC::RLO:
    case BC::PDF:
    case BC::LRI:
    case BC::RLI:
    case BC::FSI:
    case BC::PDI:
    case BC::BN:
    case BC::WS:
      return true;
    default:
      return false;
  }
}

BC TypeForLevel(uint8_t level) { return (level & 1) == 0 ? BC::L : BC::R; }

// Rule L2 on the levels of one line: from the highest level down to the
// lowest odd one, every run at that level or above is reversed.
std::vector<int32_t> ComputeReordering(std::span<const uint8_t> levels) {
  std::vector<int32_t> result(levels.size());
  for (size_t i = 0; i < result.size(); ++i) result[i] = static_cast<int32_t>(i);
  uint8_t highestLevel = 0, lowestOddLevel = BidiReference::kMaxDepth + 2;
  for (uint8_t level : levels) {
    highestLevel = std::max(highestLevel, level);
    if ((level & 1) != 0) lowestOddLevel = std::min(lowestOddLevel, level);
  }
  for (int32_t level = highestLevel; level >= lowestOddLevel; --level) {
    for (size_t i = 0; i < levels.size(); ++i) {
      if (levels[i] < level) continue;
      size_t limit = i + 1;
      while (limit < levels.size() && levels[limit] >= level) ++limit;
      std::reverse(result.begin() + static_cast<ptrdiff_t>(i), result.begin() + static_cast<ptrdiff_t>(limit));
      i = limit;
    }
  }
  return result;
}

}  // namespace

// The directional status stack of rules X1-X8: embedding level, override
// status (L, R or ON) and isolate flag of each open embedding, override or
// isolate.
class directionalStatusStack {
 public:
  void empty() { depth_ = 0; }
  void push(uint8_t level, BC overrideStatus, bool isolateStatus) {
    embeddingLevelStack_[depth_] = level;
    overrideStatusStack_[depth_] = overrideStatus;
    isolateStatusStack_[depth_] = isolateStatus;
    ++depth_;
  }
  void pop() { --depth_; }
  size_t depth() const { return depth_; }
  uint8_t lastEmbeddingLevel() const { return embeddingLevelStack_[depth_ - 1]; }
  BC lastDirectionalOverrideStatus() const { return overrideStatusStack_[depth_ - 1]; }
  bool lastDirectionalIsolateStatus() const { return isolateStatusStack_[depth_ - 1]; }

 private:
  static constexpr size_t kCapacity = BidiReference::kMaxDepth + 1;
  size_t depth_ = 0;
  uint8_t embeddingLevelStack_[kCapacity] = {};
  BC overrideStatusStack_[kCapacity] = {};
  bool isolateStatusStack_[kCapacity] = {};
};

// One isolating run sequence (BD13): level runs chained through matching
// isolate initiators and PDIs, resolved by rules W1-W7, N0-N2 and I1-I2.
class IsolatingRunSequence {
 public:
  IsolatingRunSequence(BidiReference& owner, std::vector<int32_t> indexes);

  void ResolveWeakTypes();
  // pba is the bracket resolver all sequences of a text share.
  void ResolvePairedBrackets(BidiPBAReference& pba);
  void ResolveNeutralTypes();
  void ResolveImplicitLevels();
  void ApplyLevelsAndTypes();

 private:
  // The end of the run from start whose classes are all in set.
  template <typename Pred>
  size_t FindRunLimit(size_t start, Pred inSet) const {
    size_t limit = start;
    while (limit < types_.size() && inSet(types_[limit])) ++limit;
    return limit;
  }
  void SetTypes(size_t start, size_t limit, BC type) {
    std::fill(types_.begin() + static_cast<ptrdiff_t>(start), types_.begin() + static_cast<ptrdiff_t>(limit), type);
  }

  BidiReference& owner_;
  std::vector<int32_t> indexes_;
  std::vector<BC> types_;
  std::vector<uint8_t> resolvedLevels_;
  uint8_t level_ = 0;
  BC sos_ = BC::L, eos_ = BC::L;
};

IsolatingRunSequence::IsolatingRunSequence(BidiReference& owner, std::vector<int32_t> indexes)
    : owner_(owner), indexes_(std::move(indexes)) {
  types_.reserve(indexes_.size());
  for (int32_t index : indexes_) types_.push_back(owner_.resultTypes_[static_cast<size_t>(index)]);
  level_ = owner_.resultLevels_[static_cast<size_t>(indexes_.front())];
  const auto& initial = owner_.initialTypes_;

  int32_t prevChar = indexes_.front() - 1;
  while (prevChar >= 0 && IsRemovedByX9(initial[static_cast<size_t>(prevChar)])) --prevChar;
  const uint8_t prevLevel =
      prevChar >= 0 ? owner_.resultLevels_[static_cast<size_t>(prevChar)] : owner_.paragraphEmbeddingLevel_;
  sos_ = TypeForLevel(std::max(prevLevel, level_));

  const int32_t last = indexes_.back();
  uint8_t succLevel = owner_.paragraphEmbeddingLevel_;
  // A sequence that ends on an isolate initiator (one without a matching
  // PDI) meets the paragraph level.
  if (!IsIsolateInitiator(initial[static_cast<size_t>(last)])) {
    int32_t limit = last + 1;
    while (limit < owner_.textLength_ && IsRemovedByX9(initial[static_cast<size_t>(limit)])) ++limit;
    if (limit < owner_.textLength_) succLevel = owner_.resultLevels_[static_cast<size_t>(limit)];
  }
  eos_ = TypeForLevel(std::max(succLevel, level_));
}

void IsolatingRunSequence::ResolveWeakTypes() {
  const size_t length = types_.size();
  // W1: a non-spacing mark takes the class before it (ON after an isolate
  // initiator or a PDI).
  BC preceding = sos_;
  for (size_t i = 0; i < length; ++i) {
    const BC t = types_[i];
    if (t == BC::NSM) {
      types_[i] = preceding;
    } else {
      preceding = IsIsolateInitiator(t) || t == BC::PDI ? BC::ON : t;
    }
  }
  // W2: a European number after an Arabic letter is an Arabic number.
  BC lastStrong = sos_;
  for (size_t i = 0; i < length; ++i) {
    const BC t = types_[i];
    if (t == BC::L || t == BC::R || t == BC::AL) lastStrong = t;
    if (t == BC::EN && lastStrong == BC::AL) types_[i] = BC::AN;
  }
  // W3: Arabic letters are right to left.
  for (BC& t : types_)
    if (t == BC::AL) t = BC::R;
  // W4: one separator between two numbers of a kind joins them.
  for (size_t i = 1; i + 1 < length; ++i) {
    if (types_[i] != BC::ES && types_[i] != BC::CS) continue;
    const BC prev = types_[i - 1], succ = types_[i + 1];
    if (prev == BC::EN && succ == BC::EN) {
      types_[i] = BC::EN;
    } else if (types_[i] == BC::CS && prev == BC::AN && succ == BC::AN) {
      types_[i] = BC::AN;
    }
  }
  // W5: terminators next to a European number join it.
  for (size_t i = 0; i < length; ++i) {
    if (types_[i] != BC::ET) continue;
    const size_t runStart = i;
    const size_t runLimit = FindRunLimit(runStart, [](BC c) { return c == BC::ET; });
    BC t = runStart == 0 ? sos_ : types_[runStart - 1];
    if (t != BC::EN) t = runLimit == length ? eos_ : types_[runLimit];
    if (t == BC::EN) SetTypes(runStart, runLimit, BC::EN);
    i = runLimit;
  }
  // W6: the separators and terminators left are neutral.
  for (BC& t : types_)
    if (t == BC::ES || t == BC::ET || t == BC::CS) t = BC::ON;
  // W7: a European number in left-to-right context is L.
  lastStrong = sos_;
  for (size_t i = 0; i < length; ++i) {
    const BC t = types_[i];
    if (t == BC::L || t == BC::R) lastStrong = t;
    if (t == BC::EN && lastStrong == BC::L) types_[i] = BC::L;
  }
}

void IsolatingRunSequence::ResolvePairedBrackets(BidiPBAReference& pba) {
  pba.ResolvePairedBrackets(indexes_, owner_.initialTypes_, types_, owner_.pairTypes_, owner_.pairValues_, sos_,
                            level_);
}

void IsolatingRunSequence::ResolveNeutralTypes() {
  const auto isNeutral = [](BC c) {
    return c == BC::WS || c == BC::ON || c == BC::B || c == BC::S || IsIsolateInitiator(c) || c == BC::PDI;
  };
  // Numbers count as right to left for the neutrals between them.
  const auto strong = [](BC c) { return c == BC::EN || c == BC::AN ? BC::R : c; };
  const size_t length = types_.size();
  for (size_t i = 0; i < length; ++i) {
    if (!isNeutral(types_[i])) continue;
    const size_t runStart = i;
    const size_t runLimit = FindRunLimit(runStart, isNeutral);
    const BC leading = runStart == 0 ? sos_ : strong(types_[runStart - 1]);
    const BC trailing = runLimit == length ? eos_ : strong(types_[runLimit]);
    // N1: neutrals between the same direction take it; N2: the others take
    // the embedding direction.
    SetTypes(runStart, runLimit, leading == trailing ? leading : TypeForLevel(level_));
    i = runLimit;
  }
}

void IsolatingRunSequence::ResolveImplicitLevels() {
  resolvedLevels_.assign(types_.size(), level_);
  for (size_t i = 0; i < types_.size(); ++i) {
    const BC t = types_[i];
    if ((level_ & 1) == 0) {
      if (t == BC::R) {
        resolvedLevels_[i] += 1;
      } else if (t == BC::AN || t == BC::EN) {
        resolvedLevels_[i] += 2;
      }
    } else if (t == BC::L || t == BC::EN || t == BC::AN) {
      resolvedLevels_[i] += 1;
    }
  }
}

void IsolatingRunSequence::ApplyLevelsAndTypes() {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    const size_t at = static_cast<size_t>(indexes_[i]);
    owner_.resultTypes_[at] = types_[i];
    owner_.resultLevels_[at] = resolvedLevels_[i];
  }
}

BidiReference::BidiReference(std::vector<TBidiClass> classes, std::vector<TBidiPairType> pairTypes,
                             std::vector<char16_t> pairValues, int32_t paragraphLevel)
    : initialTypes_(std::move(classes)), pairTypes_(std::move(pairTypes)), pairValues_(std::move(pairValues)) {
  if (paragraphLevel < 0 || paragraphLevel > kImplicitLevel)
    DzvRaiseCoreError(5, {TVarRec(u"paragraphLevel"), TVarRec(paragraphLevel), TVarRec(0), TVarRec(kImplicitLevel)});
  if (!pairTypes_.empty() && (pairTypes_.size() != initialTypes_.size() || pairValues_.size() != initialTypes_.size()))
    DzvRaiseCoreError(0);
  implicitLevel_ = paragraphLevel == kImplicitLevel;
  paragraphEmbeddingLevel_ = implicitLevel_ ? 0 : static_cast<uint8_t>(paragraphLevel);
  RunAlgorithm();
}

BidiReference BidiReference::Create(plat::UStringView text, int32_t paragraphLevel) {
  std::vector<TBidiClass> classes(text.size());
  std::vector<TBidiPairType> pairTypes(text.size());
  std::vector<char16_t> pairValues(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    classes[i] = BidiClassOf(text[i]);
    pairTypes[i] = BidiPairTypeOf(text[i]);
    pairValues[i] = pairTypes[i] == TBidiPairType::None ? text[i] : BidiPairValueOf(text[i]);
  }
  return BidiReference(std::move(classes), std::move(pairTypes), std::move(pairValues), paragraphLevel);
}

BidiReference BidiReference::CreateFromClasses(std::vector<TBidiClass> classes, std::vector<TBidiPairType> pairTypes,
                                               std::vector<char16_t> pairValues, int32_t paragraphLevel) {
  return BidiReference(std::move(classes), std::move(pairTypes), std::move(pairValues), paragraphLevel);
}

void BidiReference::RunAlgorithm() {
  textLength_ = static_cast<int32_t>(initialTypes_.size());
  resultTypes_ = initialTypes_;
  DetermineMatchingIsolates();
  // P2, P3
  if (implicitLevel_) paragraphEmbeddingLevel_ = DetermineParagraphEmbeddingLevel(0, textLength_);
  resultLevels_.assign(initialTypes_.size(), paragraphEmbeddingLevel_);
  // X1-X8
  DetermineExplicitEmbeddingLevels();
  // X9, X10 and the rules of each sequence
  BidiPBAReference pba;
  for (IsolatingRunSequence& sequence : DetermineIsolatingRunSequences()) {
    sequence.ResolveWeakTypes();
    sequence.ResolvePairedBrackets(pba);
    sequence.ResolveNeutralTypes();
    sequence.ResolveImplicitLevels();
    sequence.ApplyLevelsAndTypes();
  }
  AssignLevelsToCharactersRemovedByX9();
}

void BidiReference::DetermineMatchingIsolates() {
  matchingPDI_.assign(initialTypes_.size(), -1);
  matchingIsolateInitiator_.assign(initialTypes_.size(), -1);
  // BD9: an isolate initiator matches the PDI that closes as many isolates
  // as were opened after it, before the paragraph separator that ends
  // them all; without one it runs to the end of the text.
  std::vector<int32_t> open;
  for (int32_t i = 0; i < textLength_; ++i) {
    const BC t = resultTypes_[static_cast<size_t>(i)];
    if (t == BC::B) {
      for (int32_t unmatched : open) matchingPDI_[static_cast<size_t>(unmatched)] = textLength_;
      open.clear();
    } else if (IsIsolateInitiator(t)) {
      open.push_back(i);
    } else if (t == BC::PDI && !open.empty()) {
      matchingPDI_[static_cast<size_t>(open.back())] = i;
      matchingIsolateInitiator_[static_cast<size_t>(i)] = open.back();
      open.pop_back();
    }
  }
  for (int32_t i : open) matchingPDI_[static_cast<size_t>(i)] = textLength_;
}

uint8_t BidiReference::DetermineParagraphEmbeddingLevel(int32_t start, int32_t end) const {
  // The first strong character outside isolates decides.
  for (int32_t i = start; i < end; ++i) {
    const BC t = resultTypes_[static_cast<size_t>(i)];
    if (t == BC::R || t == BC::AL) return 1;
    if (t == BC::L) return 0;
    if (IsIsolateInitiator(t)) i = matchingPDI_[static_cast<size_t>(i)];
  }
  return 0;
}

void BidiReference::DetermineExplicitEmbeddingLevels() {
  directionalStatusStack stack;
  int32_t overflowIsolateCount = 0, overflowEmbeddingCount = 0, validIsolateCount = 0;
  stack.push(paragraphEmbeddingLevel_, BC::ON, false);
  for (int32_t i = 0; i < textLength_; ++i) {
    const size_t at = static_cast<size_t>(i);
    const BC t = resultTypes_[at];
    switch (t) {
      case BC::RLI:
      case BC::LRI:
      case BC::FSI:
      case BC::RLE:
      case BC::LRE:
      case BC::RLO:
      case BC::LRO: {
        const bool isIsolate = IsIsolateInitiator(t);
        bool isRtl = t == BC::RLE || t == BC::RLO || t == BC::RLI;
        // X5c: a first-strong isolate takes the direction of its content.
        if (t == BC::FSI) isRtl = DetermineParagraphEmbeddingLevel(i + 1, matchingPDI_[at]) == 1;
        if (isIsolate) {
          resultLevels_[at] = stack.lastEmbeddingLevel();
          if (stack.lastDirectionalOverrideStatus() != BC::ON) resultTypes_[at] = stack.lastDirectionalOverrideStatus();
        }
        const int32_t last = stack.lastEmbeddingLevel();
        const int32_t newLevel = isRtl ? (last + 1) | 1 : (last + 2) & ~1;
        if (newLevel <= kMaxDepth && overflowIsolateCount == 0 && overflowEmbeddingCount == 0) {
          if (isIsolate) ++validIsolateCount;
          const BC overrideStatus = t == BC::LRO ? BC::L : t == BC::RLO ? BC::R : BC::ON;
          stack.push(static_cast<uint8_t>(newLevel), overrideStatus, isIsolate);
          // Embeddings and overrides are removed by X9; their level is set
          // again from the character before them.
          if (!isIsolate) resultLevels_[at] = static_cast<uint8_t>(newLevel);
        } else if (isIsolate) {
          ++overflowIsolateCount;
        } else if (overflowIsolateCount == 0) {
          ++overflowEmbeddingCount;
        }
        break;
      }
      case BC::PDI:
        if (overflowIsolateCount > 0) {
          --overflowIsolateCount;
        } else if (validIsolateCount > 0) {
          overflowEmbeddingCount = 0;
          while (!stack.lastDirectionalIsolateStatus()) stack.pop();
          stack.pop();
          --validIsolateCount;
        }
        resultLevels_[at] = stack.lastEmbeddingLevel();
        if (stack.lastDirectionalOverrideStatus() != BC::ON) resultTypes_[at] = stack.lastDirectionalOverrideStatus();
        break;
      case BC::PDF:
        resultLevels_[at] = stack.lastEmbeddingLevel();
        if (overflowIsolateCount > 0) {
          // An overflow isolate is open: nothing to pop.
        } else if (overflowEmbeddingCount > 0) {
          --overflowEmbeddingCount;
        } else if (!stack.lastDirectionalIsolateStatus() && stack.depth() >= 2) {
          stack.pop();
        }
        break;
      case BC::B:
        // X8: a paragraph separator ends every embedding, override and
        // isolate, and stands at the paragraph level. The text keeps one
        // paragraph level.
        stack.empty();
        overflowIsolateCount = overflowEmbeddingCount = validIsolateCount = 0;
        stack.push(paragraphEmbeddingLevel_, BC::ON, false);
        resultLevels_[at] = paragraphEmbeddingLevel_;
        break;
      default:
        resultLevels_[at] = stack.lastEmbeddingLevel();
        if (stack.lastDirectionalOverrideStatus() != BC::ON) resultTypes_[at] = stack.lastDirectionalOverrideStatus();
        break;
    }
  }
}

// The level runs (BD7) of the characters X9 keeps, one after the other: run
// k holds Indexes[Starts[k]] up to Indexes[Starts[k + 1]].
struct BidiReference::TLevelRuns {
  std::vector<int32_t> Indexes;
  std::vector<size_t> Starts;
  size_t Count() const { return Starts.size() - 1; }
  std::span<const int32_t> Run(size_t k) const {
    return std::span<const int32_t>(Indexes).subspan(Starts[k], Starts[k + 1] - Starts[k]);
  }
};

BidiReference::TLevelRuns BidiReference::DetermineLevelRuns() const {
  TLevelRuns runs;
  runs.Indexes.reserve(initialTypes_.size());
  int32_t currentLevel = -1;
  for (int32_t i = 0; i < textLength_; ++i) {
    const size_t at = static_cast<size_t>(i);
    if (IsRemovedByX9(initialTypes_[at])) continue;
    if (resultLevels_[at] != currentLevel) {
      runs.Starts.push_back(runs.Indexes.size());
      currentLevel = resultLevels_[at];
    }
    runs.Indexes.push_back(i);
  }
  runs.Starts.push_back(runs.Indexes.size());
  return runs;
}

std::vector<IsolatingRunSequence> BidiReference::DetermineIsolatingRunSequences() {
  const TLevelRuns levelRuns = DetermineLevelRuns();
  std::vector<int32_t> runForCharacter(initialTypes_.size(), -1);
  for (size_t run = 0; run < levelRuns.Count(); ++run)
    for (int32_t index : levelRuns.Run(run)) runForCharacter[static_cast<size_t>(index)] = static_cast<int32_t>(run);

  std::vector<IsolatingRunSequence> sequences;
  sequences.reserve(levelRuns.Count());
  for (size_t start = 0; start < levelRuns.Count(); ++start) {
    const size_t first = static_cast<size_t>(levelRuns.Run(start).front());
    // A run that begins with a matched PDI continues the sequence of its
    // isolate initiator.
    if (initialTypes_[first] == BC::PDI && matchingIsolateInitiator_[first] != -1) continue;
    std::vector<int32_t> currentRunSequence;
    std::span<const int32_t> run = levelRuns.Run(start);
    while (true) {
      currentRunSequence.insert(currentRunSequence.end(), run.begin(), run.end());
      const size_t last = static_cast<size_t>(currentRunSequence.back());
      if (!IsIsolateInitiator(initialTypes_[last]) || matchingPDI_[last] == textLength_) break;
      run = levelRuns.Run(static_cast<size_t>(runForCharacter[static_cast<size_t>(matchingPDI_[last])]));
    }
    sequences.emplace_back(*this, std::move(currentRunSequence));
  }
  return sequences;
}

void BidiReference::AssignLevelsToCharactersRemovedByX9() {
  // A removed character takes the level of the character before it (the
  // paragraph level at the start) and keeps its class.
  for (size_t i = 0; i < initialTypes_.size(); ++i) {
    if (!IsRemovedByX9(initialTypes_[i])) continue;
    resultTypes_[i] = initialTypes_[i];
    resultLevels_[i] = i == 0 ? paragraphEmbeddingLevel_ : resultLevels_[i - 1];
  }
}

void BidiReference::ValidateLineBreaks(std::span<const int32_t> linebreaks) const {
  int32_t prev = 0;
  for (size_t i = 0; i < linebreaks.size(); ++i) {
    const int32_t next = linebreaks[i];
    if (next <= prev)
      throw plat::Exception("bad linebreak: " + std::to_string(next) + " at index: " + std::to_string(i));
    prev = next;
  }
  if (prev != textLength_) throw plat::Exception("last linebreak must be at " + std::to_string(textLength_));
}

std::vector<uint8_t> BidiReference::GetLevels(std::span<const int32_t> linebreaks) const {
  ValidateLineBreaks(linebreaks);
  std::vector<uint8_t> result = resultLevels_;
  // L1: separators, the white space before them and the white space at the
  // end of each line take the paragraph level.
  const auto resetWhitespaceBefore = [&](size_t end, size_t start) {
    for (size_t j = end; j > start && IsWhitespace(initialTypes_[j - 1]); --j)
      result[j - 1] = paragraphEmbeddingLevel_;
  };
  for (size_t i = 0; i < result.size(); ++i) {
    const BC t = initialTypes_[i];
    if (t == BC::B || t == BC::S) {
      result[i] = paragraphEmbeddingLevel_;
      resetWhitespaceBefore(i, 0);
    }
  }
  size_t start = 0;
  for (int32_t limit : linebreaks) {
    resetWhitespaceBefore(static_cast<size_t>(limit), start);
    start = static_cast<size_t>(limit);
  }
  return result;
}

std::vector<int32_t> BidiReference::GetReordering(std::span<const int32_t> linebreaks) const {
  const std::vector<uint8_t> levels = GetLevels(linebreaks);
  std::vector<int32_t> result(levels.size());
  size_t start = 0;
  for (int32_t breakAt : linebreaks) {
    const size_t limit = static_cast<size_t>(breakAt);
    const std::vector<int32_t> order =
        ComputeReordering(std::span<const uint8_t>(levels).subspan(start, limit - start));
    for (size_t j = 0; j < order.size(); ++j) result[start + j] = order[j] + static_cast<int32_t>(start);
    start = limit;
  }
  return result;
}

}  // namespace dzv
