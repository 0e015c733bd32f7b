/*
 * Holds one process-wide reader pointer; the setter replaces it and the getter returns it as is,
 * null until a reader is set.
 */
#include "engine/drawingrecords/XlsxChartPartHook.h"

namespace dzv {

namespace {
TXlsxChartPartReader chartPartReader = nullptr;
}  // namespace

void SetXlsxChartPartReader(TXlsxChartPartReader reader) { chartPartReader = reader; }
TXlsxChartPartReader XlsxChartPartReader() { return chartPartReader; }

}  // namespace dzv
