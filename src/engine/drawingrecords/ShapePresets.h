#pragma once
// The DrawingML preset shapes and the drawing shape types of xls files: the
// name of each shape type, the shape type of each preset name, the geometry
// of every preset (read once from the "PresetShapes_xml" resource) and the
// conversion of adjust values between DrawingML (1/100000) and drawing
// properties (1/21600).

#include <cstdint>
#include <span>

#include "engine/core/EngineModule.h"
#include "engine/core/MicroDictionary.h"
#include "engine/drawing/ShapeGeom.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Drawing shape type numbers 0 to 202, 1000 to 1047 for the presets only
// DrawingML has, and 4095.
using TShapeType = int32_t;
inline constexpr TShapeType kShapeTypeRightArrow = 13;
inline constexpr TShapeType kShapeTypeDrawingRightArrow = 1021;
inline constexpr TShapeType kShapeTypeNil = 4095;

// The preset name of a shape type; empty for a type without one.
plat::UString ShapeTypeToPresetName(TShapeType shapeType);
// The shape type of a preset name; 0 for an unknown name. "rightArrow" is
// 1021.
TShapeType PresetNameToShapeType(plat::UStringView name);

// The bytes of the deflated preset definitions the build embeds.
std::span<const uint8_t> EmbeddedPresetShapesXml();

using TShapeGeomTable = TFDictionary<plat::UString, TShapeGeomRef>;

class TShapePresets {
public:
  // Every preset's geometry by name: built on first use (the build runs
  // outside any lock; the first table published wins), never freed before
  // the module stops.
  static const TShapeGeomTable &ShapeList();
  // Builds a table from a deflated preset definitions stream (exposed for
  // checks of damaged resources).
  static std::unique_ptr<TShapeGeomTable>
  BuildShapeList(std::span<const uint8_t> deflated);

  // "adj" is 327 (0x0147), "adj1" .. "adj10" are 327 .. 336; the prefix is
  // compared without regard to case.
  static bool AdjustPropertyId(plat::UStringView guideName,
                               int32_t &propertyId);
  // value x 0.216 rounded half to even, cut to 21600 except for the second
  // adjust value of arrows; defaultValue is the shape type's default.
  static int32_t AdjustToEscher(int32_t propertyId, TShapeType shapeType,
                                int32_t &defaultValue, int64_t value);
  // value / 0.216, truncated.
  static int64_t AdjustFromEscher(int64_t value);
};

// Registers the preset resource; frees the geometry table at the end.
extern TEngineModule PresetShapesModule;

} // namespace dzv
