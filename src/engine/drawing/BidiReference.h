#pragma once
// The Unicode Bidirectional Algorithm (UAX #9: explicit embeddings, overrides
// and isolates to depth 125, weak and neutral types, paired brackets,
// implicit levels, then per line the trailing white space and the visual
// order) over the text of one cell. The whole text is one paragraph.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/drawing/BidiClass.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IsolatingRunSequence;

class BidiReference {
 public:
  // The deepest explicit embedding level.
  static constexpr uint8_t kMaxDepth = 125;
  // The paragraph level that asks for the level of the text's first strong
  // character.
  static constexpr int32_t kImplicitLevel = 2;

  // Runs the algorithm over text at paragraphLevel 0 (left to right), 1
  // (right to left) or 2 (from the text). Any other level raises.
  static BidiReference Create(plat::UStringView text, int32_t paragraphLevel);
  // The same over a text given as classes; pairTypes and pairValues give its
  // brackets position by position, or are both empty for none.
  static BidiReference CreateFromClasses(std::vector<TBidiClass> classes, std::vector<TBidiPairType> pairTypes,
                                         std::vector<char16_t> pairValues, int32_t paragraphLevel);

  // The level of each code unit for lines ending at linebreaks (strictly
  // increasing, the last at the text length): separators and the white
  // space before them and at line ends take the paragraph level.
  std::vector<uint8_t> GetLevels(std::span<const int32_t> linebreaks) const;
  // For each visual position of each line, from the left, the logical index
  // of the code unit shown there.
  std::vector<int32_t> GetReordering(std::span<const int32_t> linebreaks) const;
  // The classes after the weak, bracket and neutral rules and overrides.
  const std::vector<TBidiClass>& ResolvedClasses() const { return resultTypes_; }
  uint8_t GetParagraphEmbeddingLevel() const { return paragraphEmbeddingLevel_; }
  int32_t GetTextLength() const { return textLength_; }

 private:
  friend class IsolatingRunSequence;

  BidiReference(std::vector<TBidiClass> classes, std::vector<TBidiPairType> pairTypes,
                std::vector<char16_t> pairValues, int32_t paragraphLevel);
  void RunAlgorithm();
  void DetermineMatchingIsolates();
  uint8_t DetermineParagraphEmbeddingLevel(int32_t start, int32_t end) const;
  void DetermineExplicitEmbeddingLevels();
  struct TLevelRuns;
  TLevelRuns DetermineLevelRuns() const;
  std::vector<IsolatingRunSequence> DetermineIsolatingRunSequences();
  void AssignLevelsToCharactersRemovedByX9();
  void ValidateLineBreaks(std::span<const int32_t> linebreaks) const;

  std::vector<TBidiClass> initialTypes_;
  uint8_t paragraphEmbeddingLevel_ = 0;
  bool implicitLevel_ = false;
  int32_t textLength_ = 0;
  std::vector<int32_t> matchingPDI_;
  std::vector<int32_t> matchingIsolateInitiator_;
  std::vector<TBidiClass> resultTypes_;
  std::vector<uint8_t> resultLevels_;
  std::vector<TBidiPairType> pairTypes_;
  std::vector<char16_t> pairValues_;
};

}  // namespace dzv
