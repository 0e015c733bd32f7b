/*
 * Packs rich-text runs into the BIFF8 run block and unpacks it. On write, an IFontList turns each
 * run's font into an index. On read, it turns each stored index back into a font.
 * RichStringFromBiff8Runs joins a decoded block to its text.
 */
#include "engine/core/FontRuns.h"

#include <algorithm>

#include "engine/core/ByteRoutines.h"

namespace dzv {

TFList<TRTFRun> RTFRunsFromArray(const TRTFRunArray& runs) {
  TFList<TRTFRun> list;
  for (const TRTFRun& r : runs) list.Add(r);
  return list;
}

plat::TBytes RunsToBiff8(IFontList& fonts, const TRTFRunArray& runs) {
  TRTFRunArray sorted = runs;
  // The stable sort keeps runs at the same first character in the order given, and the backward
  // walk then erases the earlier run of each equal pair. For example, runs at 0, 3, 3 leave 0 and
  // the second 3.
  std::stable_sort(sorted.begin(), sorted.end(), RTFFirstCharComparer());
  for (size_t i = sorted.size(); i-- > 1;)
    if (sorted[i - 1].FirstChar == sorted[i].FirstChar) sorted.erase(sorted.begin() + static_cast<ptrdiff_t>(i - 1));
  plat::TBytes block(sorted.size() * 4);
  for (size_t i = 0; i < sorted.size(); ++i) {
    BytesSetUInt16(block, static_cast<int64_t>(4 * i), static_cast<uint32_t>(sorted[i].FirstChar) & 0xFFFF);
    BytesSetUInt16(block, static_cast<int64_t>(4 * i + 2), static_cast<uint32_t>(fonts.AddFont(sorted[i].Font)) & 0xFFFF);
  }
  return block;
}

TRTFRunArray Biff8ToRuns(IFontList& fonts, std::span<const uint8_t> block) {
  TRTFRunArray runs;
  // Bytes left after the last whole 4-byte run are not read.
  const size_t count = block.size() / 4;
  runs.reserve(count);
  for (size_t i = 0; i < count; ++i)
    runs.push_back(TRTFRun::Create(BytesGetUInt16(block, static_cast<int64_t>(4 * i)),
                                   fonts.GetFont(BytesGetUInt16(block, static_cast<int64_t>(4 * i + 2)))));
  return runs;
}

TRichString RichStringFromBiff8Runs(plat::UString text, std::span<const uint8_t> block, IFontList& fonts) {
  return TRichString::CreateWithRuns(std::move(text), Biff8ToRuns(fonts, block));
}

}  // namespace dzv
