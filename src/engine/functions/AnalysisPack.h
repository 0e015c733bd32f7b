#pragma once
// The functions of the analysis pack by name, which the worksheet functions'
// module installs in the user-defined function lists.

#include <vector>

#include "engine/api/AnalysisPack.h"

namespace dzv {

const std::vector<TAnalysisEntry>& AnalysisPackEntries();

}  // namespace dzv
