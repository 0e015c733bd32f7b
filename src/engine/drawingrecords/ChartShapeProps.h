#pragma once
// The shapes drawn on an xlsx chart: one anchor of the chart's own drawing
// part each, with the Escher group that holds its shapes in the drawing the
// shapes were loaded into; and the group options by which an object
// description names that group.

#include <cstdint>
#include <memory>

#include "engine/core/MicroCollections.h"
#include "engine/drawing/ObjectProperties.h"

namespace dzv {

class TEscherOPTRecord;
class TEscherRecord;
class TEscherSpContainerRecord;
class TEscherSpgrContainerRecord;

// The options of an object description that stands for a group of the
// Escher tree (kind 5): the group container, not owned.
class TEscherGroupShapeOptions final : public TObjectShapeOptions {
 public:
  explicit TEscherGroupShapeOptions(TEscherSpgrContainerRecord* group) : Group(group) {}
  TEscherSpgrContainerRecord* Group = nullptr;
  int32_t GetKind() const override { return 5; }
  std::unique_ptr<TObjectShapeOptions> Clone() const override {
    return std::make_unique<TEscherGroupShapeOptions>(Group);
  }
};

// The Escher group container an object description stands for; null when it
// names none.
TEscherSpgrContainerRecord* EscherGroupOf(const TObjectProperties* objectProperties);

// The record as a group container or a shape container; null otherwise.
TEscherSpgrContainerRecord* AsEscherGroupContainer(TEscherRecord* record);
TEscherSpContainerRecord* AsEscherShapeContainer(TEscherRecord* record);

// One anchor of shapes on a chart: from and to points as fractions of the
// chart area, the extent, and whether the anchor has an absolute size.
class TChartShapeProps final : public TDudoZovObject {
 public:
  double FromX = 0, FromY = 0, ToX = 0, ToY = 0;
  double ExtCx = 0, ExtCy = 0;
  bool IsAbsSize = false;
  // Not owned.
  TEscherSpgrContainerRecord* ShapeGroup = nullptr;

  // The coordinates copied; the group is the one of the destination object.
  std::unique_ptr<TChartShapeProps> Clone(const TObjectProperties* objectProperties) const;
  // The property table of shape index of the anchor (a group child: its
  // first shape's); null past the children or without a group.
  TEscherOPTRecord* GetShapeOpt(int32_t index) const;
};

class TChartShapePropsList final : public TFVList<TChartShapeProps> {
 public:
  std::unique_ptr<TChartShapePropsList> Clone(const TObjectProperties* objectProperties) const;
};

}  // namespace dzv
