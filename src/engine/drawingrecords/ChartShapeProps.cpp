// Shapes drawn on an xlsx chart.

#include "engine/drawingrecords/ChartShapeProps.h"

#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {

// Returns null when there is no object description or its shape options are not group options; a
// dynamic_cast of a null options pointer also gives null.
TEscherSpgrContainerRecord* EscherGroupOf(const TObjectProperties* objectProperties) {
  if (objectProperties == nullptr) return nullptr;
  const auto* options = dynamic_cast<const TEscherGroupShapeOptions*>(objectProperties->ShapeOptions.get());
  return options ? options->Group : nullptr;
}

TEscherSpgrContainerRecord* AsEscherGroupContainer(TEscherRecord* record) {
  return dynamic_cast<TEscherSpgrContainerRecord*>(record);
}

TEscherSpContainerRecord* AsEscherShapeContainer(TEscherRecord* record) {
  return dynamic_cast<TEscherSpContainerRecord*>(record);
}

// The anchor coordinates are copied as they are. The group is not carried over: it is looked up on
// the destination object, so the copy points into the destination drawing's tree, or at null when
// that object names no group.
std::unique_ptr<TChartShapeProps> TChartShapeProps::Clone(const TObjectProperties* objectProperties) const {
  auto copy = std::make_unique<TChartShapeProps>();
  copy->FromX = FromX;
  copy->FromY = FromY;
  copy->ToX = ToX;
  copy->ToY = ToY;
  copy->ExtCx = ExtCx;
  copy->ExtCy = ExtCy;
  copy->IsAbsSize = IsAbsSize;
  copy->ShapeGroup = EscherGroupOf(objectProperties);
  return copy;
}

namespace {

// Null for a null shape, and null when the shape's property record is not an OPT record.
TEscherOPTRecord* ShapeTable(TEscherSpContainerRecord* shape) {
  return shape ? dynamic_cast<TEscherOPTRecord*>(shape->OPT) : nullptr;
}

}  // namespace

// Returns null for a negative index or one at or past the group's child count. A child that is a
// shape container gives its own table. A child that is a group gives the table of its first child,
// and only when that first child is a shape container. Any other child gives null.
TEscherOPTRecord* TChartShapeProps::GetShapeOpt(int32_t index) const {
  TEscherSpgrContainerRecord* group = AsEscherGroupContainer(ShapeGroup);
  if (group == nullptr || index < 0 || index >= group->ContainedRecords.Count()) return nullptr;
  TEscherRecord* child = group->ContainedRecords.GetItem(index);
  if (TEscherSpContainerRecord* shape = AsEscherShapeContainer(child)) return ShapeTable(shape);
  TEscherSpgrContainerRecord* inner = AsEscherGroupContainer(child);
  if (inner == nullptr || inner->ContainedRecords.Count() < 1) return nullptr;
  return ShapeTable(AsEscherShapeContainer(inner->ContainedRecords.GetItem(0)));
}

// A null item is cloned as a null entry, so each copy keeps the index of its original.
std::unique_ptr<TChartShapePropsList> TChartShapePropsList::Clone(const TObjectProperties* objectProperties) const {
  auto copy = std::make_unique<TChartShapePropsList>();
  for (int32_t i = 0; i < Count(); ++i) {
    const TChartShapeProps* item = GetItem(i);
    copy->Add(item ? item->Clone(objectProperties) : nullptr);
  }
  return copy;
}

}  // namespace dzv
