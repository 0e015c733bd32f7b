#pragma once
// Registers the date and time functions, the financial functions and the
// user-defined function call together.

namespace dzv::functions {
void RegisterDateFinanceUdfTokens();
void UnregisterDateFinanceUdfTokens();
}  // namespace dzv::functions
