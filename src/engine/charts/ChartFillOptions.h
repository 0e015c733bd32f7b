#pragma once
// The fill and the line of a chart element as the chart API hands them out:
// a shape fill or shape line of the drawing model (shared by reference), and
// for a series the flags that say whether its automatic format is used.

#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIColor.h"

namespace dzv {

class IShapeFill;
class IShapeLine;

class TChartFillOptions : public TDudoZovObject {
 public:
  // None when no fill is given: the element is painted with its automatic
  // fill.
  std::shared_ptr<IShapeFill> ShapeFill;

  TChartFillOptions() = default;
  explicit TChartFillOptions(std::shared_ptr<IShapeFill> shapeFill);
  // Keeps the fill it is given.
  static std::unique_ptr<TChartFillOptions> Create(std::shared_ptr<IShapeFill> shapeFill);
  // A solid fill of the colour with its alpha forced to 255.
  static std::unique_ptr<TChartFillOptions> CreateFromColor(TUIColor color, bool hasFill);

  // A copy of the fill, or none.
  std::shared_ptr<IShapeFill> GetShapeFill() const;
  // A new object holding a copy of the fill.
  virtual std::unique_ptr<TChartFillOptions> Clone() const;
};

class TChartSeriesFillOptions : public TChartFillOptions {
 public:
  // The automatic series fill is used.
  bool AutomaticFill = false;
  // Negative values are painted with NegativeFill.
  bool InvertIfNegative = false;
  std::shared_ptr<IShapeFill> NegativeFill;

  TChartSeriesFillOptions() = default;
  static std::unique_ptr<TChartSeriesFillOptions> Create(std::shared_ptr<IShapeFill> shapeFill,
                                                         std::shared_ptr<IShapeFill> negativeFill,
                                                         bool automaticFill, bool invertIfNegative);
  // A solid fill as TChartFillOptions::CreateFromColor, no negative fill.
  static std::unique_ptr<TChartSeriesFillOptions> CreateFromColor(TUIColor color, bool hasFill, bool automaticFill,
                                                                  bool invertIfNegative);

  // A copy of the negative fill, or none.
  std::shared_ptr<IShapeFill> GetNegativeFill() const;
  // Copies of both fills and the flags.
  std::unique_ptr<TChartFillOptions> Clone() const override;
};

class TChartLineOptions : public TDudoZovObject {
 public:
  // None when no line is given.
  std::shared_ptr<IShapeLine> ShapeLine;

  TChartLineOptions() = default;
  explicit TChartLineOptions(std::shared_ptr<IShapeLine> shapeLine);
  static std::unique_ptr<TChartLineOptions> Create(std::shared_ptr<IShapeLine> shapeLine);

  // A new object holding a copy of the line.
  virtual std::unique_ptr<TChartLineOptions> Clone() const;
};

class TChartSeriesLineOptions : public TChartLineOptions {
 public:
  bool AutomaticLine = false;

  TChartSeriesLineOptions() = default;
  static std::unique_ptr<TChartSeriesLineOptions> Create(std::shared_ptr<IShapeLine> shapeLine, bool automaticLine);

  std::unique_ptr<TChartLineOptions> Clone() const override;
};

}  // namespace dzv
