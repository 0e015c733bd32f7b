#pragma once
// The worksheet functions that cut, search, compare, change and join texts.
// Positions and lengths count UTF-16 code units.

namespace dzv::functions {

void RegisterTextTokens();
void UnregisterTextTokens();

}  // namespace dzv::functions
