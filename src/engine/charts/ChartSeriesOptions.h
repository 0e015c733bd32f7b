#pragma once
// The format of a whole chart series or of one of its data points: fill,
// line, pie explosion, marker and the smoothing, 3-D bubble and shadow
// flags; and the list of those formats by point index that a series owns.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/ChartFillOptions.h"
#include "engine/charts/OwningIntDictionary.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

class IFillStyle;

// The BIFF8 marker codes.
enum class TChartMarkerType : int32_t {
  None = 0,
  Square = 1,
  Diamond = 2,
  Triangle = 3,
  X = 4,
  Star = 5,
  ShortBar = 6,
  LongBar = 7,
  Circle = 8,
  Plus = 9,
  Picture = 10,
};

class TChartSeriesPieOptions : public TDudoZovObject {
 public:
  // Distance of the slice from the centre in percent of the radius; 0 is
  // not exploded.
  int32_t Explosion = 0;

  TChartSeriesPieOptions() = default;
  explicit TChartSeriesPieOptions(int32_t explosion) : Explosion(explosion) {}
  std::unique_ptr<TChartSeriesPieOptions> Clone() const;
};

class TChartSeriesMarkerOptions : public TDudoZovObject {
 public:
  // The interior; none for the automatic one. Shared: fill styles never
  // change.
  std::shared_ptr<IFillStyle> Fill;
  TChartMarkerType MarkerType = TChartMarkerType::None;
  bool AutomaticBorder = false;
  bool AutomaticFill = false;
  bool AutomaticMarker = false;
  // In twips.
  int32_t Size = 0;
  // The size of a picture marker; zero without one.
  TUISize PictureSize;

  TChartSeriesMarkerOptions() = default;
  TChartSeriesMarkerOptions(std::unique_ptr<TChartLineOptions> border, std::shared_ptr<IFillStyle> fill,
                            TChartMarkerType markerType, bool automaticBorder, bool automaticFill,
                            bool automaticMarker, int32_t size, TUISize pictureSize);
  // Copies the border.
  TChartSeriesMarkerOptions(const TChartSeriesMarkerOptions& other);
  TChartSeriesMarkerOptions& operator=(const TChartSeriesMarkerOptions&) = delete;

  // The outline of the marker, owned; none for the automatic one.
  TChartLineOptions* GetBorder() const { return border_.get(); }
  // Frees the outline it replaces.
  void SetBorder(std::unique_ptr<TChartLineOptions> value) { border_ = std::move(value); }
  std::unique_ptr<TChartSeriesMarkerOptions> Clone() const;

 private:
  std::unique_ptr<TChartLineOptions> border_;
};

class TChartSeriesMiscOptions : public TDudoZovObject {
 public:
  bool Smooth = false;
  bool Bubbles3D = false;
  bool Shadow = false;

  TChartSeriesMiscOptions() = default;
  TChartSeriesMiscOptions(bool smooth, bool bubbles3D, bool shadow)
      : Smooth(smooth), Bubbles3D(bubbles3D), Shadow(shadow) {}
  std::unique_ptr<TChartSeriesMiscOptions> Clone() const;
};

// The format of a series (PointIndex -1) or of one data point. Each part is
// owned and may be none: the element keeps its automatic format.
class TChartSeriesOptions : public TDudoZovObject {
 public:
  int32_t PointIndex = -1;
  // The format was given as DrawingML shape properties.
  bool UsesShapeProperties = false;

  // Takes the parts.
  TChartSeriesOptions(int32_t pointIndex, std::unique_ptr<TChartSeriesFillOptions> fill,
                      std::unique_ptr<TChartSeriesLineOptions> line, std::unique_ptr<TChartSeriesPieOptions> pie,
                      std::unique_ptr<TChartSeriesMarkerOptions> marker, std::unique_ptr<TChartSeriesMiscOptions> misc,
                      bool usesShapeProperties);
  // Copies every part.
  TChartSeriesOptions(const TChartSeriesOptions& other);
  TChartSeriesOptions& operator=(const TChartSeriesOptions&) = delete;

  // Stores copies of the parts given; none stays none.
  static std::unique_ptr<TChartSeriesOptions> Create(int32_t pointIndex, const TChartSeriesFillOptions* fill,
                                                     const TChartSeriesLineOptions* line,
                                                     const TChartSeriesPieOptions* pie,
                                                     const TChartSeriesMarkerOptions* marker,
                                                     const TChartSeriesMiscOptions* misc, bool usesShapeProperties);
  // Takes the parts without copying them.
  static std::unique_ptr<TChartSeriesOptions> CreateOwning(int32_t pointIndex,
                                                           std::unique_ptr<TChartSeriesFillOptions> fill,
                                                           std::unique_ptr<TChartSeriesLineOptions> line,
                                                           std::unique_ptr<TChartSeriesPieOptions> pie,
                                                           std::unique_ptr<TChartSeriesMarkerOptions> marker,
                                                           std::unique_ptr<TChartSeriesMiscOptions> misc,
                                                           bool usesShapeProperties);

  // The parts themselves, owned by this object.
  TChartSeriesFillOptions* GetFill() const { return fill_.get(); }
  TChartSeriesLineOptions* GetLine() const { return line_.get(); }
  TChartSeriesPieOptions* GetPie() const { return pie_.get(); }
  TChartSeriesMarkerOptions* GetMarker() const { return marker_.get(); }
  TChartSeriesMiscOptions* GetMisc() const { return misc_.get(); }
  // Each frees the part it replaces.
  void SetFill(std::unique_ptr<TChartSeriesFillOptions> value) { fill_ = std::move(value); }
  void SetLine(std::unique_ptr<TChartSeriesLineOptions> value) { line_ = std::move(value); }
  void SetPie(std::unique_ptr<TChartSeriesPieOptions> value) { pie_ = std::move(value); }
  void SetMarker(std::unique_ptr<TChartSeriesMarkerOptions> value) { marker_ = std::move(value); }
  void SetMisc(std::unique_ptr<TChartSeriesMiscOptions> value) { misc_ = std::move(value); }

  std::unique_ptr<TChartSeriesOptions> Clone() const;

 private:
  std::unique_ptr<TChartSeriesFillOptions> fill_;
  std::unique_ptr<TChartSeriesLineOptions> line_;
  std::unique_ptr<TChartSeriesPieOptions> pie_;
  std::unique_ptr<TChartSeriesMarkerOptions> marker_;
  std::unique_ptr<TChartSeriesMiscOptions> misc_;
};

// The formats of a series by point index: the series-wide format under -1,
// the formats of single points under their index. Owns its entries; an
// entry that is replaced is freed.
class TSeriesOptionsList : public TDudoZovObject, public TOwningIntDictionary<TChartSeriesOptions> {
 public:
  // Under the options' own PointIndex; none is ignored.
  void Add(std::unique_ptr<TChartSeriesOptions> options);
  // Under the key given; none is ignored.
  void SetOptions(int32_t key, std::unique_ptr<TChartSeriesOptions> options) { Store(key, std::move(options)); }
  // The entry itself, or none.
  TChartSeriesOptions* GetOptions(int32_t key) const { return Find(key); }

  // Copies of every entry under the same keys.
  std::unique_ptr<TSeriesOptionsList> Clone() const;
};

}  // namespace dzv
