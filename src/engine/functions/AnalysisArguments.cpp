/*
 * Implements the argument readers of the analysis functions over TUserDefinedFunction's
 * conversions.
 */
#include "engine/functions/AnalysisArguments.h"

#include "engine/core/DzvMessages.h"

namespace dzv::analysis {

bool ReadNumber(TSpreadsheet& book, const TArgs& args, size_t index, double& value, int32_t& error) {
  // An index past the arguments gives ErrNA rather than a default.
  if (index >= args.size()) {
    error = ErrNA;
    return false;
  }
  return TUserDefinedFunction::TryGetDouble(book, args[index], value, error);
}

bool ReadDate(TSpreadsheet& book, const TArgs& args, size_t index, int32_t& date, int32_t& error) {
  if (index >= args.size()) {
    error = ErrNA;
    return false;
  }
  double dateTime = 0;
  if (!TUserDefinedFunction::TryGetDate(book, args[index], true, dateTime, error)) return false;
  // The cast drops the time of day by truncating toward zero, so 45000.75 becomes day 45000.
  date = static_cast<int32_t>(dateTime);
  return true;
}

}  // namespace dzv::analysis
