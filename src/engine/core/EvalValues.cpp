/*
 * Combines partial averages and renders them as text, raising EOverflow when a combined count does
 * not fit in int64.
 */
#include "engine/core/EvalValues.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"
#include "platform/rtl/Exception.h"

namespace dzv {

TAverageValue TAverageValue::Add(const TAverageValue& other) const {
  int64_t count = 0;
  if (__builtin_add_overflow(Count, other.Count, &count)) throw plat::EOverflow("Integer overflow");
  return TAverageValue{Sum + other.Sum, count};
}

TAverageValue TAverageValue::Multiply(const TAverageValue& other) const {
  // A count of 0 marks an empty record, which leaves the other unchanged; for example, {5,0} with
  // {3,2} gives {3,2}.
  if (other.Count == 0) return *this;
  if (Count == 0) return other;
  int64_t count = 0;
  if (__builtin_add_overflow(Count, other.Count, &count)) throw plat::EOverflow("Integer overflow");
  return TAverageValue{Sum * other.Sum, count};
}

plat::UString TAverageValue::ToString() const {
  // No values means no mean, so the division-by-zero error text is returned.
  if (Count == 0) return FormulaErrorText(ErrDiv0);
  return plat::FormatFloatGeneral(Sum / static_cast<double>(Count), 15, GetFormatSettings().Active());
}

}  // namespace dzv
