#include "engine/core/EvalValues.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"

namespace dzv {

plat::UString TSumAndCount::ToString() const {
  if (Count == 0) return FormulaErrorText(ErrDiv0);
  return FormatFloatGeneral(Sum / static_cast<double>(Count), 15, GetFormatSettings().Active());
}

}  // namespace dzv
