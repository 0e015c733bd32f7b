#pragma once
// The engine modules of the workbook API, started in the engine's order.

namespace dzv {

class TEngineModule;
// Registers the hyperlink factory.
extern TEngineModule HyperLinkFactoryModule;
// Builds the analysis pack and the process-wide list of user-defined
// functions.
extern TEngineModule UserDefinedFunctionsModule;

}  // namespace dzv
