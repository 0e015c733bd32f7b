#pragma once
// The table of built-in worksheet functions and macro-sheet commands: by
// name for the parser, by BIFF id for the BIFF8 reader and writer. Built by
// the formula module's initialize(), read-only afterwards but for the rows
// of unlisted ids, which are added under a lock.

#include <cstdint>

#include "engine/formulas/FunctionData.h"

namespace dzv {

class TXlsFunction {
 public:
  static constexpr int32_t kFunctionIdCount = 624;     // worksheet ids 0 to 623
  static constexpr int32_t kMacroCommandCount = 809;  // command ids 32768 to 32768 + 808
  static constexpr int32_t kMacroFlag = 0x8000;

  // The row of an upper-case name without "_xlfn.", or null.
  static const TCellFunctionData* FindFunctionByName(plat::UStringView name);
  // A worksheet id 0..623, or a command with bit 0x8000 set; null for an
  // empty slot or an id outside the tables.
  static const TCellFunctionData* TryGetFunctionById(int32_t id);
  // As TryGetFunctionById; a missing row raises core error 5 naming
  // "Function id" and the range 0 - 623.
  static const TCellFunctionData& GetFunctionById(int32_t id);
  // The row of an id the table does not list, made once ("Unknown400": any
  // number of value arguments) so that a formula using it survives a load
  // and a save. It never enters the id table. Safe from any thread.
  static const TCellFunctionData& GetOrAddUnknownFunction(int32_t id);
};

namespace formulas {
// The table's part of the module's start-up and shutdown; a duplicate name
// or id in the rows raises the dictionary's duplicate-key error.
void InitializeFunctionTable();
void FinalizeFunctionTable();
}  // namespace formulas

}  // namespace dzv
