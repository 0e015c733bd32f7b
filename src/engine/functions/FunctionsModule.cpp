#include "engine/functions/FunctionsModule.h"

#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/functions/MathFunctions.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/RangeParsedToken.h"
#include "engine/functions/StatFunctions.h"
#include "engine/functions/SubtotalFunctions.h"

namespace dzv {

namespace {
constexpr int32_t kRangeFunctionIds[] = {0, 4, 5, 6, 7, 36, 37, 169, 183, 321, 347, 361, 362, 363, 571};
}  // namespace

void functions::initialize() {
  InitializeRangeAggregates();
  RegisterRangeTokens();
  RegisterMathTokens();
  RegisterStatTokens();
  RegisterSubtotalTokens();
}

void functions::finalize() {
  UnregisterMathTokens();
  UnregisterStatTokens();
  UnregisterSubtotalTokens();
  for (const int32_t id : kRangeFunctionIds) UnregisterFunctionTokenMaker(id);
  FinalizeRangeAggregates();
}

}  // namespace dzv
