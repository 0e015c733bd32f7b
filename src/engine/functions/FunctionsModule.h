#pragma once
// The worksheet functions' shared objects: the aggregates made and the
// function tokens registered by function id, after the formula module's
// own start-up and before any formula is made.

namespace dzv::functions {

void initialize();
void finalize();

}  // namespace dzv::functions
