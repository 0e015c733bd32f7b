#pragma once
// The worksheet functions' shared objects: the aggregates made and the
// function tokens registered by function id, after the formula module's
// own start-up and before any formula is made.

namespace dzv {

class TEngineModule;
extern TEngineModule FunctionsModule;

namespace functions {

// Nested calls build once and free on the call that balances the first.
void initialize();
void finalize();

}  // namespace functions
}  // namespace dzv
