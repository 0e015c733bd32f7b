#pragma once
// The formula module's shared objects: made once before any formula is
// evaluated, read-only afterwards, freed at shutdown.

namespace dzv::formulas {

void initialize();
void finalize();

}  // namespace dzv::formulas
