#pragma once
// The chart definition of an object that carries an xlsx chart space: the
// chart layer installs the factory when the engine starts; without it such
// objects cannot be built.

#include <memory>

namespace dzv {

class TCoreChartDef;
class TObjectProperties;
class TWorkbookGlobals;
class TXlsxObjectExtension;

// Takes chartSpace (a chart space extension); properties (may be null)
// give the frame properties of a chart sheet's frame.
using TXlsxChartDefFactory = std::unique_ptr<TCoreChartDef> (*)(TWorkbookGlobals* globals,
                                                               const TObjectProperties* properties,
                                                               std::unique_ptr<TXlsxObjectExtension>& chartSpace);
void SetXlsxChartDefFactory(TXlsxChartDefFactory factory);
// Null without a factory, or for an extension that is no chart space.
std::unique_ptr<TCoreChartDef> CreateXlsxChartDef(TWorkbookGlobals* globals, const TObjectProperties* properties,
                                                  std::unique_ptr<TXlsxObjectExtension>& chartSpace);

}  // namespace dzv
