// The members of TTextAndUnicodeInfo (declared with the render factory in
// biff8), beside the class table its direction test reads.

#include <algorithm>

#include "engine/biff8/RenderFactory.h"
#include "engine/drawing/BidiClass.h"

namespace dzv {

int32_t TTextAndUnicodeInfo::GetDirection() const {
  if (explicitDirection_ == 1 || explicitDirection_ == 2) return explicitDirection_;
  if (direction_ == 0) direction_ = IsRightToLeftText(text_.GetValue(), false) ? 2 : 1;
  return direction_;
}

TTextAndUnicodeInfo TTextAndUnicodeInfo::Substring(int32_t start, int32_t count) const {
  return TTextAndUnicodeInfo(text_.Substring(start, count), explicitDirection_);
}

void TTextAndUnicodeInfo::EnumerateRuns(const TDzvFont& defaultFont, const TRunCallback& onRun) const {
  const plat::UStringView text = text_.GetValue();
  const int32_t length = text_.GetLength();
  const TRTFRunArray& runs = text_.GetRuns();
  // A piece from start to the next run's start (kept within the text and
  // never before the piece before it).
  int32_t start = 0;
  const auto hand = [&](int32_t limit, const TDzvFont& font) {
    limit = std::clamp(limit, start, length);
    if (limit > start) onRun(text.substr(static_cast<size_t>(start), static_cast<size_t>(limit - start)), font);
    start = limit;
  };
  const TDzvFont* font = &defaultFont;
  for (const TRTFRun& run : runs) {
    hand(run.FirstChar, *font);
    font = &run.Font;
  }
  hand(length, *font);
}

}  // namespace dzv
