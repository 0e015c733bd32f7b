/*
 * Groups three registration sets into one call. Unregistering runs in the reverse order of
 * registering, so the user-defined token goes first and the date-time tokens go last.
 */
#include "engine/functions/DateFinanceUdf.h"

#include "engine/functions/DateTimeFunctions.h"
#include "engine/functions/FinancialFunctions.h"
#include "engine/functions/UserDefinedFunctions.h"

namespace dzv {

void functions::RegisterDateFinanceUdfTokens() {
  RegisterDateTimeTokens();
  RegisterFinancialTokens();
  RegisterUserDefinedToken();
}

void functions::UnregisterDateFinanceUdfTokens() {
  UnregisterUserDefinedToken();
  UnregisterFinancialTokens();
  UnregisterDateTimeTokens();
}

}  // namespace dzv
