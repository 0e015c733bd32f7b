/*
 * Wraps ICU's bidirectional algorithm: one call scans text for right-to-left characters, and the
 * other splits a line into runs of one direction in display order.
 */
#include "platform/rtl/Bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

namespace plat {

bool HasRightToLeft(UStringView text) {
  for (size_t i = 0; i < text.size(); i += CodeUnitCount(CodePointAt(text, i))) {
    switch (u_charDirection(static_cast<UChar32>(CodePointAt(text, i)))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_RIGHT_TO_LEFT_ISOLATE:
        return true;
      default:
        break;
    }
  }
  return false;
}

std::vector<TBidiRun> VisualRuns(UStringView line) {
  std::vector<TBidiRun> runs;
  if (line.empty()) return runs;
  UErrorCode status = U_ZERO_ERROR;
  // A run count of 0 lets ICU allocate run storage as needed, and the unique_ptr closes the object
  // on every return.
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(static_cast<int32_t>(line.size()), 0, &status),
                                                      ubidi_close);
  // UBIDI_DEFAULT_LTR takes the paragraph direction from the first strong character, or left to
  // right when there is none.
  if (U_SUCCESS(status))
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(line.data()), static_cast<int32_t>(line.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  // On any ICU failure, the whole line falls back to one left-to-right run.
  if (U_FAILURE(status) || count <= 0) return {TBidiRun{0, line.size(), false}};
  runs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    runs.push_back({static_cast<size_t>(start), static_cast<size_t>(length), direction == UBIDI_RTL});
  }
  return runs;
}

}  // namespace plat
