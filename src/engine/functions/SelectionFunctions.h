#pragma once
// Registration of the functions that choose, look up and select by
// criteria: the choice functions, the lookup and reference functions, the
// conditional aggregates and the database functions.

namespace dzv::functions {

void RegisterSelectionTokens();
void UnregisterSelectionTokens();

}  // namespace dzv::functions
