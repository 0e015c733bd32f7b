#pragma once
// The formula module's shared objects: made once before any formula is
// evaluated, read-only afterwards, freed at shutdown.

namespace dzv {

class TEngineModule;
extern TEngineModule FormulaModule;

namespace formulas {

// Nested calls build once and free on the call that balances the first.
void initialize();
void finalize();

}  // namespace formulas
}  // namespace dzv
