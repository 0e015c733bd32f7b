/*
 * Copies a state with its data-table substitution, but clears the per-calculation flags and the
 * offer.
 */
#include "engine/formulas/CalcState.h"

namespace dzv {

TCalcState TCalcState::Clone() const {
  TCalcState c = *this;
  c.NoCache = false;
  c.Circular = false;
  c.InsideRangeFunction = false;
  c.ReferenceArray = false;
  c.ArrayOffer = nullptr;
  return c;
}

}  // namespace dzv
