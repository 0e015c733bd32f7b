#pragma once
// The 3-D view of a chart, the fill and line of a 3-D wall or floor, and the
// chart style number.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFillOptions.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

class IChart3DOptions;
using TChart3DOptionsRef = std::shared_ptr<IChart3DOptions>;

// In BIFF8 the CHART3D anRot, anElev, pcHeight, pcDepth and pcDist.
class IChart3DOptions : public TRefCountObject {
 public:
  // Degrees around the vertical axis, 0 to 360.
  virtual double GetRotation() const = 0;
  virtual void SetRotation(double value) = 0;
  // Degrees, -90 to 90.
  virtual double GetElevation() const = 0;
  virtual void SetElevation(double value) = 0;
  // The height and the depth of the plot in percent of its base.
  virtual double GetHeightPercent() const = 0;
  virtual void SetHeightPercent(double value) = 0;
  virtual double GetDepthPercent() const = 0;
  virtual void SetDepthPercent(double value) = 0;
  // The perspective angle.
  virtual double GetPerspective() const = 0;
  virtual void SetPerspective(double value) = 0;
};

class TChart3DOptions final : public IChart3DOptions {
 public:
  TChart3DOptions(double rotation, double elevation, double heightPercent, double depthPercent, double perspective)
      : rotation_(rotation), elevation_(elevation), heightPercent_(heightPercent), depthPercent_(depthPercent),
        perspective_(perspective) {}
  static TChart3DOptionsRef CreateIntf(double rotation, double elevation, double heightPercent, double depthPercent,
                                       double perspective) {
    return std::make_shared<TChart3DOptions>(rotation, elevation, heightPercent, depthPercent, perspective);
  }

  double GetRotation() const override { return rotation_; }
  void SetRotation(double value) override { rotation_ = value; }
  double GetElevation() const override { return elevation_; }
  void SetElevation(double value) override { elevation_ = value; }
  double GetHeightPercent() const override { return heightPercent_; }
  void SetHeightPercent(double value) override { heightPercent_ = value; }
  double GetDepthPercent() const override { return depthPercent_; }
  void SetDepthPercent(double value) override { depthPercent_ = value; }
  double GetPerspective() const override { return perspective_; }
  void SetPerspective(double value) override { perspective_ = value; }

 private:
  double rotation_, elevation_, heightPercent_, depthPercent_, perspective_;
};

// The fill and line of a 3-D wall or floor, each owned and none for the
// automatic one.
class TChartWallOptions : public TDudoZovObject {
 public:
  TChartWallOptions(std::unique_ptr<TChartFillOptions> fill, std::unique_ptr<TChartLineOptions> line)
      : fill_(std::move(fill)), line_(std::move(line)) {}
  // Takes the fill and the line.
  static std::unique_ptr<TChartWallOptions> Create(std::unique_ptr<TChartFillOptions> fill,
                                                   std::unique_ptr<TChartLineOptions> line) {
    return std::make_unique<TChartWallOptions>(std::move(fill), std::move(line));
  }
  TChartWallOptions(const TChartWallOptions&) = delete;
  TChartWallOptions& operator=(const TChartWallOptions&) = delete;

  TChartFillOptions* GetFill() const { return fill_.get(); }
  TChartLineOptions* GetLine() const { return line_.get(); }
  // Each frees what it replaces.
  void SetFill(std::unique_ptr<TChartFillOptions> value) { fill_ = std::move(value); }
  void SetLine(std::unique_ptr<TChartLineOptions> value) { line_ = std::move(value); }

 private:
  std::unique_ptr<TChartFillOptions> fill_;
  std::unique_ptr<TChartLineOptions> line_;
};

// One of the 48 chart styles, stored as its index (1 to 48) or as 100 +
// index, the 2010 extension form of the xlsx chart part and of the BIFF8
// CRTMLFRT record.
struct ChartStyle {
  int32_t Number = 2;

  // The number when it is 1 to 48 or 101 to 148; 2 for any other.
  static ChartStyle Create(int32_t number) {
    const bool valid = (number >= 1 && number <= 48) || (number >= 101 && number <= 148);
    return ChartStyle{valid ? number : 2};
  }
  // 1 to 48.
  int32_t GetIndex() const {
    if (Number >= 1 && Number <= 48) return Number;
    if (Number >= 101 && Number <= 148) return Number - 100;
    return 2;
  }
  bool UsesExtension() const { return Number >= 100; }

  friend bool operator==(const ChartStyle&, const ChartStyle&) = default;
};

}  // namespace dzv
