#pragma once
// Font runs as BIFF8 stores them: 4 bytes per run, the 16-bit first
// character and the 16-bit index into the workbook's font list.

#include <cstdint>
#include <span>

#include "engine/core/RichString.h"
#include "platform/rtl/UString.h"

namespace dzv {

// What run arrays need of a workbook's font list.
class IFontList {
 public:
  virtual ~IFontList() = default;
  virtual TDzvFont GetFont(int32_t index) = 0;
  // The index of an equal font, adding it when missing.
  virtual int32_t AddFont(const TDzvFont& font) = 0;
};

// Orders runs by first character.
struct RTFFirstCharComparer {
  bool operator()(const TRTFRun& a, const TRTFRun& b) const { return a.FirstChar < b.FirstChar; }
};

TFList<TRTFRun> RTFRunsFromArray(const TRTFRunArray& runs);
// Sorted by first character; of several runs at one character the last given stays.
plat::TBytes RunsToBiff8(IFontList& fonts, const TRTFRunArray& runs);
TRTFRunArray Biff8ToRuns(IFontList& fonts, std::span<const uint8_t> block);
TRichString RichStringFromBiff8Runs(plat::UString text, std::span<const uint8_t> block, IFontList& fonts);

}  // namespace dzv
