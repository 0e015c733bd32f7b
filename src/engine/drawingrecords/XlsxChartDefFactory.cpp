/*
 * Keeps one process-wide factory pointer, set by SetXlsxChartDefFactory and called by
 * CreateXlsxChartDef with its arguments unchanged; with no factory set or an empty chartSpace the
 * result is null and no factory runs.
 */
#include "engine/drawingrecords/XlsxChartDefFactory.h"

#include "engine/biff8/PassThroughParts.h"
#include "engine/drawing/ObjectProperties.h"

namespace dzv {

namespace {
TXlsxChartDefFactory xlsxChartDefFactory = nullptr;
}  // namespace

void SetXlsxChartDefFactory(TXlsxChartDefFactory factory) { xlsxChartDefFactory = factory; }

std::unique_ptr<TCoreChartDef> CreateXlsxChartDef(TWorkbookGlobals* globals, const TObjectProperties* properties,
                                                  std::unique_ptr<TXlsxObjectExtension>& chartSpace) {
  if (xlsxChartDefFactory == nullptr || !chartSpace) return nullptr;
  return xlsxChartDefFactory(globals, properties, chartSpace);
}

}  // namespace dzv
