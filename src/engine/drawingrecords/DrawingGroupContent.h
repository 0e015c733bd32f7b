#pragma once
// The record tree of a workbook's drawing group, built from the drawing
// group records the workbook keeps, and the engine module that lets the
// workbook model build it.

#include <memory>

#include "engine/biff8/PassThroughParts.h"
#include "engine/drawingrecords/EscherLoader.h"

namespace dzv {

class TEngineModule;

class TDrawingGroupContent final : public IDrawingContent {
 public:
  explicit TDrawingGroupContent(int32_t recordId) : Stream(recordId, true) {}
  TEscherDrawingStream Stream;
};

// Loads the tree from copies of group's records; the records are left as
// they are.
std::unique_ptr<TDrawingGroupContent> BuildDrawingGroupContent(const TDrawingGroup& group);

// The drawing group content of a workbook's drawing groups.
extern TEngineModule DrawingRecordsModule;

}  // namespace dzv
