#pragma once
// The worksheet functions that turn numbers into texts and texts into
// numbers: TEXT, VALUE, DOLLAR, FIXED, CODE, CHAR, T, N, ROMAN, ARABIC,
// BASE and DECIMAL.

namespace dzv::functions {

void RegisterTextConversionTokens();
void UnregisterTextConversionTokens();

}  // namespace dzv::functions
