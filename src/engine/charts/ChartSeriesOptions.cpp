/*
 * Constructs and copies chart formatting for series and single points: pie explosion, markers,
 * misc flags, and a TChartSeriesOptions bundle holding one part of each kind for the point in
 * PointIndex. Copy constructors and Clone pass owned sub-objects through CloneOwned, while a
 * marker's fill is a shared pointer held by both copies. Create takes borrowed parts and clones
 * them, whereas CreateOwning takes ownership of the parts it is given. TSeriesOptionsList stores
 * bundles under their point index.
 */
#include "engine/charts/ChartSeriesOptions.h"

#include "engine/charts/ChartClone.h"
#include "engine/drawing/FillStyle.h"

namespace dzv {

// The clone is built from Explosion alone, and nothing else of this object is passed to it.
std::unique_ptr<TChartSeriesPieOptions> TChartSeriesPieOptions::Clone() const {
  return std::make_unique<TChartSeriesPieOptions>(Explosion);
}

// The border is taken over as a unique pointer. The fill is a shared pointer, so other owners may
// hold the same fill object.
TChartSeriesMarkerOptions::TChartSeriesMarkerOptions(std::unique_ptr<TChartLineOptions> border,
                                                     std::shared_ptr<IFillStyle> fill, TChartMarkerType markerType,
                                                     bool automaticBorder, bool automaticFill, bool automaticMarker,
                                                     int32_t size, TUISize pictureSize)
    : Fill(std::move(fill)), MarkerType(markerType), AutomaticBorder(automaticBorder), AutomaticFill(automaticFill),
      AutomaticMarker(automaticMarker), Size(size), PictureSize(pictureSize), border_(std::move(border)) {}

// Copying the fill shared pointer makes the original and the copy refer to one fill object. Only
// the border is passed through CloneOwned.
TChartSeriesMarkerOptions::TChartSeriesMarkerOptions(const TChartSeriesMarkerOptions& other)
    : TDudoZovObject(other), Fill(other.Fill), MarkerType(other.MarkerType), AutomaticBorder(other.AutomaticBorder),
      AutomaticFill(other.AutomaticFill), AutomaticMarker(other.AutomaticMarker), Size(other.Size),
      PictureSize(other.PictureSize), border_(CloneOwned(other.border_)) {}

// Uses the copy constructor above, so the clone gets its own border through CloneOwned but shares
// the fill.
std::unique_ptr<TChartSeriesMarkerOptions> TChartSeriesMarkerOptions::Clone() const {
  return std::make_unique<TChartSeriesMarkerOptions>(*this);
}

// The clone is built from the three flags Smooth, Bubbles3D and Shadow only.
std::unique_ptr<TChartSeriesMiscOptions> TChartSeriesMiscOptions::Clone() const {
  return std::make_unique<TChartSeriesMiscOptions>(Smooth, Bubbles3D, Shadow);
}

TChartSeriesOptions::TChartSeriesOptions(int32_t pointIndex, std::unique_ptr<TChartSeriesFillOptions> fill,
                                         std::unique_ptr<TChartSeriesLineOptions> line,
                                         std::unique_ptr<TChartSeriesPieOptions> pie,
                                         std::unique_ptr<TChartSeriesMarkerOptions> marker,
                                         std::unique_ptr<TChartSeriesMiscOptions> misc, bool usesShapeProperties)
    : PointIndex(pointIndex), UsesShapeProperties(usesShapeProperties), fill_(std::move(fill)),
      line_(std::move(line)), pie_(std::move(pie)), marker_(std::move(marker)), misc_(std::move(misc)) {}

// Each of the five parts is passed through CloneOwned. PointIndex and UsesShapeProperties are
// copied as plain values.
TChartSeriesOptions::TChartSeriesOptions(const TChartSeriesOptions& other)
    : TDudoZovObject(other), PointIndex(other.PointIndex), UsesShapeProperties(other.UsesShapeProperties),
      fill_(CloneOwned(other.fill_)), line_(CloneOwned(other.line_)), pie_(CloneOwned(other.pie_)),
      marker_(CloneOwned(other.marker_)), misc_(CloneOwned(other.misc_)) {}

// The caller keeps its parts, because each pointer is passed through CloneOwned before the result
// reaches CreateOwning.
std::unique_ptr<TChartSeriesOptions> TChartSeriesOptions::Create(int32_t pointIndex,
                                                                 const TChartSeriesFillOptions* fill,
                                                                 const TChartSeriesLineOptions* line,
                                                                 const TChartSeriesPieOptions* pie,
                                                                 const TChartSeriesMarkerOptions* marker,
                                                                 const TChartSeriesMiscOptions* misc,
                                                                 bool usesShapeProperties) {
  return CreateOwning(pointIndex, CloneOwned(fill), CloneOwned(line), CloneOwned(pie), CloneOwned(marker),
                      CloneOwned(misc), usesShapeProperties);
}

// The parts are moved in unchanged, without copying, and the bundle owns them from then on.
std::unique_ptr<TChartSeriesOptions> TChartSeriesOptions::CreateOwning(
    int32_t pointIndex, std::unique_ptr<TChartSeriesFillOptions> fill, std::unique_ptr<TChartSeriesLineOptions> line,
    std::unique_ptr<TChartSeriesPieOptions> pie, std::unique_ptr<TChartSeriesMarkerOptions> marker,
    std::unique_ptr<TChartSeriesMiscOptions> misc, bool usesShapeProperties) {
  return std::make_unique<TChartSeriesOptions>(pointIndex, std::move(fill), std::move(line), std::move(pie),
                                               std::move(marker), std::move(misc), usesShapeProperties);
}

std::unique_ptr<TChartSeriesOptions> TChartSeriesOptions::Clone() const {
  return std::make_unique<TChartSeriesOptions>(*this);
}

// Null options are ignored. PointIndex is read into key before the call because the move into
// Store's argument may happen before a read of options->PointIndex in the same call.
void TSeriesOptionsList::Add(std::unique_ptr<TChartSeriesOptions> options) {
  if (!options) return;
  const int32_t key = options->PointIndex;
  Store(key, std::move(options));
}

// A fresh list is filled by CopyFrom, so its entries come from this list.
std::unique_ptr<TSeriesOptionsList> TSeriesOptionsList::Clone() const {
  auto result = std::make_unique<TSeriesOptionsList>();
  result->CopyFrom(*this);
  return result;
}

}  // namespace dzv
