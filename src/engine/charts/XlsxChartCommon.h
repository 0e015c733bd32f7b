#pragma once
// What every record of an xlsx chart shares: shape properties held as a
// shared object description and copied deeply.

#include "engine/drawing/ObjectProperties.h"

namespace dzv {

// c:spPr of a chart record; null when absent.
using TChartSpPr = TObjectPropertiesRef;

// A copy that owns copies of what the source points to; null for null.
inline TChartSpPr CloneSpPr(const TChartSpPr& source) { return source ? source->CloneObject() : nullptr; }

}  // namespace dzv
