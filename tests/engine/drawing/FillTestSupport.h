#pragma once
// Fills the style tests build.

#include <cstdint>

#include "engine/drawing/FillStyle.h"

// A solid fill of an RGB color.
inline dzv::TFillStyleRef Solid(uint8_t r, uint8_t g, uint8_t b) {
  return dzv::TSolidFill::CreateIntf(dzv::TDrawingColor::FromRgb(r, g, b));
}
