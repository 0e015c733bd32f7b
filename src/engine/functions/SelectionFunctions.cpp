/*
 * Registers the choice, lookup, conditional aggregate and database token makers as one group;
 * unregistering runs the same four groups in the reverse order.
 */
#include "engine/functions/SelectionFunctions.h"

#include "engine/functions/ChoiceFunctions.h"
#include "engine/functions/ConditionalAggregates.h"
#include "engine/functions/DatabaseFunctions.h"
#include "engine/functions/LookupFunctions.h"

namespace dzv {

void functions::RegisterSelectionTokens() {
  RegisterChoiceTokens();
  RegisterLookupTokens();
  RegisterRangeIfTokens();
  RegisterDatabaseTokens();
}

void functions::UnregisterSelectionTokens() {
  UnregisterDatabaseTokens();
  UnregisterRangeIfTokens();
  UnregisterLookupTokens();
  UnregisterChoiceTokens();
}

}  // namespace dzv
