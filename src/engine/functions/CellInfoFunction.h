#pragma once
// CELL: a fact about the first cell of a reference (address, row, column,
// contents, value type, label prefix, protection, width, file name).

namespace dzv::functions {

void RegisterCellInfoToken();
void UnregisterCellInfoToken();

}  // namespace dzv::functions
