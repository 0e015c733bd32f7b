#pragma once
// The analysis pack: worksheet functions every workbook finds by name before
// its own user-defined functions, each made for a name and an internal name.
// The worksheet functions install the list when their module starts; the
// user-defined function lists take it in when theirs starts, and have none
// without it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TUserDefinedFunction;

using TAnalysisMaker =
    std::function<std::unique_ptr<TUserDefinedFunction>(const plat::UString& name, const plat::UString& internalName)>;

struct TAnalysisEntry {
  const char16_t* Name;
  TAnalysisMaker Make;
};

// The list outlives its installation; none uninstalls.
void SetAnalysisPack(const std::vector<TAnalysisEntry>* pack);

}  // namespace dzv
