#pragma once
// The chart part reader as the DrawingML loader reaches it from a graphic
// frame: the chart layer installs it when the engine starts; without it the
// chart frames of drawing parts are left out.

#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TBaseXlsxRecordLoader;
class TDzvChart;
class TOpenXmlReader;
class TXlsxDrawingLoader;
class TXlsxObjectExtension;
struct TPendingStructRef;

// Reads the chart part relId of the current part targets into a new chart
// space (an object extension of kind 1); the shapes drawn on the chart go
// to ownerChart's drawing (none: they are only anchored); the structured
// references of its formulas join pendingStructRefs. On a failure nothing
// is kept and the error passes on.
using TXlsxChartPartReader = std::unique_ptr<TXlsxObjectExtension> (*)(TXlsxDrawingLoader& loader,
                                                                       TOpenXmlReader& reader, IWorkbookApi* workbook,
                                                                       TBaseXlsxRecordLoader* recordLoader,
                                                                       TDzvChart* ownerChart,
                                                                       std::vector<TPendingStructRef>* pendingStructRefs,
                                                                       plat::UStringView relId);
void SetXlsxChartPartReader(TXlsxChartPartReader reader);
TXlsxChartPartReader XlsxChartPartReader();

}  // namespace dzv
