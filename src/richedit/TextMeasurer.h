#pragma once
// How the editor measures text. The layout layer supplies the real one;
// without one, text measures as nothing.
#include "richedit/Font.h"
#include "richedit/REElement.h"

namespace richedit {

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  // Width and height of the text's bounding box in pixels, rounded.
  virtual TSize MeasureText(const TFont& font, plat::UStringView text) = 0;
};

}  // namespace richedit
