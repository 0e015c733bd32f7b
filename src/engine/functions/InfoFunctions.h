#pragma once
// The worksheet functions that inspect a value or a reference: the IS
// family, ERROR.TYPE, TYPE, NA, ISREF, ISFORMULA, SHEET and SHEETS.

namespace dzv::functions {

void RegisterInfoTokens();
void UnregisterInfoTokens();

}  // namespace dzv::functions
