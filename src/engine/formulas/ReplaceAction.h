#pragma once
// One replacement of a search and replace, handed to the replace handler:
// the handler may change the value and format, apply the change itself, or
// cancel it. Either of the last two leaves the cell to the handler.

#include <cstdint>

#include "engine/core/CellValue.h"

namespace dzv {

struct TReplaceAction {
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t CellFormat = 0;       // in and out
  int32_t ReplacementNumber = 0;  // 1-based running number
  TCellValue Value;             // in and out
  bool Applied = false;         // the handler applied the change itself
  bool Cancel = false;          // the handler refused the change
};

class IReplaceHandler {
 public:
  virtual ~IReplaceHandler() = default;
  virtual void DoReplace(TReplaceAction& action) = 0;
};

}  // namespace dzv
