#pragma once
// An editor control for the layout, painting and hit-testing tests: a fixed
// size, the caret shown, and a paint into a bitmap.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextMeasurer.h"
#include "richedit/DvxRichEditor.h"

namespace richedit::test {

class ViewEditor : public TDvxRichEditor {
 public:
  // Without a measurer the installed fonts measure.
  explicit ViewEditor(plat::ITextMeasurer* measurer, float width = 400, float height = 200)
      : TDvxRichEditor(measurer), measurer_(measurer) {
    plat::EnsureGuiApplication();
    AlwaysFocus = true;
    SetSize(width, height);
  }
  using TDvxRichEditor::MeasureLine;
  using TDvxRichEditor::CalcContentSize;
  using TDvxRichEditor::CurrentLines;
  using TDvxRichEditor::TopOf;

  plat::TBitmap PaintImage() {
    plat::TBitmap b(static_cast<int>(Scroller().Width()), static_cast<int>(Scroller().Height()));
    b.Clear(0xFFFFFFFF);
    plat::TCanvas canvas(b, measurer_);
    Paint(canvas);
    return b;
  }

 private:
  plat::ITextMeasurer* measurer_;
};

inline bool IsBlueish(plat::TAlphaColor c) {
  return plat::BlueOf(c) > 180 && plat::RedOf(c) < 90 && plat::GreenOf(c) < 90;
}
inline bool IsReddish(plat::TAlphaColor c) {
  return plat::RedOf(c) > 180 && plat::GreenOf(c) < 100 && plat::BlueOf(c) < 100;
}

// Pixels of `pred` in the rectangle [x0, x1) x [y0, y1).
template <class Pred>
int CountPixels(const plat::TBitmap& b, int x0, int y0, int x1, int y1, Pred pred) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(y1, b.Height()); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, b.Width()); ++x)
      if (pred(b.Pixel(x, y))) ++n;
  return n;
}

}  // namespace richedit::test
