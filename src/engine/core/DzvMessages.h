#pragma once
// Engine errors and the code-indexed message table: texts with "{0}"-style
// placeholders filled from an argument list. Also the spelling of formula
// error values and formula syntax tokens.

#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>

#include "engine/core/VarRec.h"
#include "platform/rtl/Exception.h"

namespace dzv {

class EDudoZovException : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

class EDudoZovCoreException : public EDudoZovException {
 public:
  explicit EDudoZovCoreException(plat::UString message, int32_t errorCode = 0)
      : EDudoZovException(std::move(message)), ErrorCode(errorCode) {}
  int32_t ErrorCode;
};

inline constexpr int32_t kCoreMessageCount = 208;
using TArgs = std::span<const TVarRec>;

// The message text of a code; with no arguments it keeps its placeholders.
plat::UString DzvGetMessage(int32_t code, TArgs args = {});
plat::UString DzvGetMessage(int32_t code, std::initializer_list<TVarRec> args);
[[noreturn]] void DzvRaiseCoreError(int32_t code, TArgs args = {});
[[noreturn]] void DzvRaiseCoreError(int32_t code, std::initializer_list<TVarRec> args);

// The refusal of an open that ran out of memory, naming the file ("the
// file" when it has no name): every reader of workbooks gives this one.
[[noreturn]] void DzvRaiseNoMemoryToOpen(plat::UStringView fileName);

// Runs a read of a workbook: memory that runs out on the way, in the open or
// after it, ends in the refusal of the open.
template <typename TRead>
void DzvOpenRefusingLackOfMemory(plat::UStringView fileName, TRead&& read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    DzvRaiseNoMemoryToOpen(fileName);
  }
}

// 0 "Custom", 1 "Series", 2 "AM", 3 "PM".
plat::UString DzvGetLabel(int32_t index);
plat::UString DzvGetCondFmtMessage(int32_t index);
[[noreturn]] void DzvRaiseCondFmtError(int32_t index);

// Fill placeholders: floating-point arguments with the current format
// settings, or with the invariant ones.
plat::UString FormatMessageArgs(plat::UStringView text, TArgs args);
plat::UString FormatMessageArgsInvariant(plat::UStringView text, TArgs args);
plat::UString FormatMessageText(plat::UStringView text, TArgs args, bool invariant);

// The argument names that argument errors quote: 0 "ActiveSheet" ..
// 26 "Position"; "" for other indexes.
plat::UString DzvParamName(int32_t index);

// "TRUE" or "FALSE".
const plat::UString& BoolArgText(bool value);

// The BIFF8 error codes of formula values.
enum TDzvFormulaErrorValue : uint8_t {
  ErrNull = 0,
  ErrDiv0 = 7,
  ErrValue = 15,
  ErrRef = 23,
  ErrName = 29,
  ErrNum = 36,
  ErrNA = 42,
  ErrGettingData = 43,
};

bool IsFormulaErrorCode(int32_t code);
// "#N/A" for codes outside 0..43; "" for codes inside that are no error.
const plat::UString& FormulaErrorText(int32_t code);
// Exact match; unknown texts give 42, or raise core error 105 when asked.
int32_t FormulaErrorFromText(plat::UStringView text, bool raiseOnUnknown);

inline constexpr int32_t kFormulaTokenCount = 39;
// Index outside 0..38 raises ERangeError.
const plat::UString& FormulaTokenText(int32_t index);
char16_t FormulaTokenChar(int32_t index);

}  // namespace dzv
