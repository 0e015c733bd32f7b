#pragma once
// Right-to-left text: the Unicode bidirectional algorithm (ICU) over one line.

#include <cstddef>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

struct TBidiRun {
  size_t Start = 0, Length = 0;  // code units of the line
  bool RightToLeft = false;
};

// True when the text holds a character of a right-to-left script (Hebrew,
// Arabic, Syriac, Thaana ...) or a right-to-left embedding or override.
bool HasRightToLeft(UStringView text);

// The runs of one direction of a line, in visual order (left to right as
// displayed). The paragraph direction is that of the first strong character.
// A right-to-left run is displayed with its characters reversed.
std::vector<TBidiRun> VisualRuns(UStringView line);

}  // namespace plat
