#pragma once
// The frame of a chart element (a text box, the legend, the plot area, a
// drop bar): its outline and its fill, shared by reference.

#include <memory>

#include "engine/charts/ChartFillOptions.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

class IChartFrameOptions;
using TChartFrameOptionsRef = std::shared_ptr<IChartFrameOptions>;

class IChartFrameOptions : public TRefCountObject {
 public:
  // Copies of the line and the fill and the same inversion flag; the copy
  // never uses shape properties.
  virtual TChartFrameOptionsRef Clone() const = 0;
  // The owned fill and line themselves; each setter frees what it replaces.
  virtual TChartFillOptions* GetFill() const = 0;
  virtual void SetFill(std::unique_ptr<TChartFillOptions> value) = 0;
  virtual TChartLineOptions* GetLine() const = 0;
  virtual void SetLine(std::unique_ptr<TChartLineOptions> value) = 0;
  // The fInvertNeg bit of the frame's BIFF8 area format.
  virtual bool GetInvertIfNegative() const = 0;
  virtual void SetInvertIfNegative(bool value) = 0;
  // The frame was formatted from DrawingML shape properties.
  virtual bool GetUsesShapeProperties() const = 0;
  virtual void SetUsesShapeProperties(bool value) = 0;
};

class TChartFrameOptions final : public IChartFrameOptions {
 public:
  TChartFrameOptions(std::unique_ptr<TChartLineOptions> line, std::unique_ptr<TChartFillOptions> fill,
                     bool invertIfNegative)
      : line_(std::move(line)), fill_(std::move(fill)), invertIfNegative_(invertIfNegative) {}
  // Takes the line and the fill.
  static TChartFrameOptionsRef CreateIntf(std::unique_ptr<TChartLineOptions> line,
                                          std::unique_ptr<TChartFillOptions> fill, bool invertIfNegative);

  TChartFrameOptionsRef Clone() const override;
  TChartFillOptions* GetFill() const override { return fill_.get(); }
  void SetFill(std::unique_ptr<TChartFillOptions> value) override { fill_ = std::move(value); }
  TChartLineOptions* GetLine() const override { return line_.get(); }
  void SetLine(std::unique_ptr<TChartLineOptions> value) override { line_ = std::move(value); }
  bool GetInvertIfNegative() const override { return invertIfNegative_; }
  void SetInvertIfNegative(bool value) override { invertIfNegative_ = value; }
  bool GetUsesShapeProperties() const override { return usesShapeProperties_; }
  void SetUsesShapeProperties(bool value) override { usesShapeProperties_ = value; }

 private:
  std::unique_ptr<TChartLineOptions> line_;
  std::unique_ptr<TChartFillOptions> fill_;
  bool invertIfNegative_;
  bool usesShapeProperties_ = false;
};

}  // namespace dzv
