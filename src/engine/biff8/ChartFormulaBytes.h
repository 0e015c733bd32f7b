#pragma once
// The expression bytes of a chart's series and label formulas (the AI
// records), as the chart records keep them.

#include <optional>

#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaNameList;
class TParsedTokenList;

// The chart-kind expression of tokens, or nothing when they cannot be
// written as one (names may be null).
std::optional<plat::TBytes> EncodeChartFormula(IFormulaNameList* names, const TParsedTokenList& tokens);

}  // namespace dzv
