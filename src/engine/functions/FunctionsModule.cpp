/*
 * Builds and tears down the worksheet functions as one engine module. The start-up lambda makes
 * the range aggregates, registers each family of function tokens and then installs the analysis
 * pack entries. The shutdown lambda undoes these same steps in exactly the reverse order.
 */
#include "engine/functions/FunctionsModule.h"

#include "engine/core/EngineModule.h"
#include "engine/functions/AnalysisPack.h"
#include "engine/functions/DateFinanceUdf.h"
#include "engine/functions/Distributions.h"
#include "engine/functions/MathFunctions.h"
#include "engine/functions/PairedStatFunctions.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/RangeParsedToken.h"
#include "engine/functions/SelectionFunctions.h"
#include "engine/functions/StatFunctions.h"
#include "engine/functions/SubtotalFunctions.h"
#include "engine/functions/TextAndInfoFunctions.h"

namespace dzv {

TEngineModule FunctionsModule{"worksheet functions",
                              [] {
                                // The aggregates are made before any token family registers and
                                // are freed only after every family has unregistered, so they
                                // exist for as long as any family is registered.
                                functions::InitializeRangeAggregates();
                                functions::RegisterRangeTokens();
                                functions::RegisterSelectionTokens();
                                functions::RegisterTextAndInfoTokens();
                                functions::RegisterMathTokens();
                                functions::RegisterStatTokens();
                                functions::RegisterPairedStatTokens();
                                functions::RegisterDistributionTokens();
                                functions::RegisterSubtotalTokens();
                                functions::RegisterDateFinanceUdfTokens();
                                // Set after all the registrations, so the entries are in place
                                // only once every family is.
                                SetAnalysisPack(&AnalysisPackEntries());
                              },
                              [] {
                                // Cleared before any family unregisters, mirroring its place as
                                // the last start-up step.
                                SetAnalysisPack(nullptr);
                                functions::UnregisterDateFinanceUdfTokens();
                                functions::UnregisterSubtotalTokens();
                                functions::UnregisterDistributionTokens();
                                functions::UnregisterPairedStatTokens();
                                functions::UnregisterStatTokens();
                                functions::UnregisterMathTokens();
                                functions::UnregisterTextAndInfoTokens();
                                functions::UnregisterSelectionTokens();
                                functions::UnregisterRangeTokens();
                                functions::FinalizeRangeAggregates();
                              }};

// Both entry points only forward to the module object; neither calls the register functions
// itself.
void functions::initialize() { FunctionsModule.Initialize(); }
void functions::finalize() { FunctionsModule.Finalize(); }

}  // namespace dzv
