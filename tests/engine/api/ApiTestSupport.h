#pragma once
// The workbook object saved into a test folder and read back by a python
// script (openpyxl, xlrd).

#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"

namespace dzv::testing {

// Saves book as dir/name in the given format and runs script with the saved
// file as its argument.
inline CommandResult RunPythonOnSaved(TDzvSpreadsheet& book, const TempDir& dir, const std::string& name,
                                      TFileFormats format, const std::string& script) {
  const auto path = dir / name;
  book.SaveToFile(plat::FromUtf8(path.string()), format, u'\t', nullptr);
  return RunPython(dir, script, Quote(path));
}

}  // namespace dzv::testing
