/*
 * Turns a running sum and count into text: the mean to 15 significant digits, or the division
 * error when the count is zero.
 */
#include "DirIvevide/functions/EvalValues.h"

#include "Core/DzvMessages.h"
#include "Core/FormatSettings.h"
#include "Core/NumberText.h"

namespace dzv {

plat::UString TSumAndCount::ToString() const {
  if (Count == 0) return FormulaErrorText(ErrDiv0);
  return FormatFloatGeneral(Sum / static_cast<double>(Count), 15, GetFormatSettings().Active());
}

}  // namespace dzv
