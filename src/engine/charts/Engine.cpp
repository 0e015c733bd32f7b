#include "engine/api/Engine.h"

#include <algorithm>

#include "engine/api/ApiModules.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/XlsChart.h"
#include "engine/charts/XlsxChart.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/Zip.h"
#include "engine/core/CaseInsensitiveStringComparer.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "engine/core/StringComparers.h"
#include "engine/core/XFRecordList.h"
#include "engine/api/MeasuringRenderFactory.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/functions/FunctionsModule.h"
#include "engine/xlsx/XlsxModule.h"

namespace dzv {

namespace {

// Comparers and format settings come before everything else, the shared
// tokens before the function tables' users, the factories before the first
// workbook. A module added later takes its place in this order.
TEngineModule* const kModules[] = {
    &StringComparersModule,          // ordinal comparers, case-sensitive and not
    &FormatSettingsModule,           // invariant and system format settings
    &FormulaVocabularyModule,        // formula token texts and error texts
    &DateTimePatternsModule,         // date and time parsing patterns
    &MessageLockModule,              // the lock around message texts
    &CryptographyModule,             // the encryption factory
    &FormulaModule,                  // shared aggregates, function tables, operator and attribute tokens
    &CaseInsensitiveComparerModule,  // the case-insensitive string comparer
    &FunctionsModule,                // range aggregates and their function tokens
    &GraphicsModule,                 // the engine's graphics binding
    &RenderFactoryModule,            // text measuring for autofit, page breaks
    &PackageNamesModule,             // package part names and namespace tables
    &ZipNamesModule,                 // the encoding of zip entry names
    &XFCrcTableModule,               // the XF checksum table
    &XlsxModule,                     // the xlsx rich text reader hook, loaders, decryption
    &EmptyFilesModule,               // the empty workbooks new files and sheets come from
    &DrawingRecordsModule,           // the drawing groups and sheet drawings of the record model
    &ChartRecordsModule,             // the chart definitions of sheets and the chart record classes
    &XlsChartObjectsModule,          // the chart objects the workbook hands out for .xls charts
    &XlsxChartObjectsModule,         // the chart objects the workbook hands out for charts read from .xlsx
    &PresetShapesModule,             // the preset shape definitions and their geometry
    &XlsxDrawingWriterModule,        // the drawing part writer behind the xlsx writer, shape geometry texts
    &HyperLinkFactoryModule,         // the hyperlink factory of the lower layers
    &UserDefinedFunctionsModule,     // the analysis pack and the process-wide function list
};

}  // namespace

void Engine::startup() { StartEngineModules(kModules); }

void Engine::shutdown() { StopEngineModules(kModules); }

std::span<TEngineModule* const> Engine::Modules() { return kModules; }

bool Engine::Started() {
  return std::all_of(std::begin(kModules), std::end(kModules), [](const TEngineModule* m) { return m->Started(); });
}

}  // namespace dzv
