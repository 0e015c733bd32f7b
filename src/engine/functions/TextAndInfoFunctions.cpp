/*
 * Registers the text, text-conversion, information and cell-information function tokens as one
 * group, and removes them in the reverse order of their registration.
 */
#include "engine/functions/TextAndInfoFunctions.h"

#include "engine/functions/CellInfoFunction.h"
#include "engine/functions/InfoFunctions.h"
#include "engine/functions/TextConversionFunctions.h"
#include "engine/functions/TextFunctions.h"

namespace dzv {

void functions::RegisterTextAndInfoTokens() {
  RegisterTextTokens();
  RegisterTextConversionTokens();
  RegisterInfoTokens();
  RegisterCellInfoToken();
}

void functions::UnregisterTextAndInfoTokens() {
  UnregisterCellInfoToken();
  UnregisterInfoTokens();
  UnregisterTextConversionTokens();
  UnregisterTextTokens();
}

}  // namespace dzv
