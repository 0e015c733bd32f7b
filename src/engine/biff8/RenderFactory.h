#pragma once
// The text-layout service autofit measures with: one process-wide factory
// that makes a drawing surface and line lists, gives text angles and breaks
// text into lines. The concrete factory over the font layer is assigned at
// start-up; the engine only knows this abstract form.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"
#include "engine/core/UIFont.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

// A text to lay out with the reading order of its cell (0 context, 1 left
// to right, 2 right to left).
struct TTextAndUnicodeInfo {
  TRichString Text;
  int32_t ReadingOrder = 0;
};

// A drawing surface that makes fonts.
class TCoreGraphicCanvas {
 public:
  virtual ~TCoreGraphicCanvas() = default;
  // The font at sizeAdj times its size.
  virtual std::unique_ptr<TUIFont> GetFont(const TDzvFont& font, double sizeAdj) = 0;
};

// The lines of a laid-out text, extents in points.
class TCoreXRichStringList {
 public:
  virtual ~TCoreXRichStringList() = default;
  virtual int32_t GetCount() const = 0;
  virtual double XExtent(int32_t index) const = 0;
  virtual double YExtent(int32_t index) const = 0;
};

class TRenderFactory {
 public:
  virtual ~TRenderFactory() = default;

  virtual std::unique_ptr<TCoreGraphicCanvas> CreateGraphicCanvas() = 0;
  // A new, empty line list.
  virtual std::unique_ptr<TCoreXRichStringList> CreateTXRichStringList() = 0;
  // The text angle in degrees of an XF rotation code; vertical tells
  // whether the text is stacked.
  virtual double CalcAngle(int32_t excelRotation, bool& vertical, bool sheetIsRightToLeft) = 0;
  // Breaks text into lines no wider than w points, one entry per line in
  // textLines, and gives the size of them all.
  virtual void SplitText(TCoreGraphicCanvas& canvas, double zoom100, const TTextAndUnicodeInfo& text,
                         const TUIFont& font, double w, TCoreXRichStringList& textLines, TUISize& textExtent,
                         bool vertical, std::vector<double>& maxDescent) = 0;

  // Frees the factory held so far and keeps factory.
  static void AssignFactory(std::unique_ptr<TRenderFactory> factory);
  static void ReleaseFactory();
  // Raises when none is assigned.
  static TRenderFactory& GetFactory();
};

}  // namespace dzv
