#pragma once
// The trace channel: recoverable problems found while reading or drawing go
// to a listener as records instead of being raised.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TDudoZovErrorInfo : public TDudoZovObject {
 public:
  TDudoZovErrorInfo(int32_t errorType, plat::UString message) : ErrorType(errorType), FileName(std::move(message)) {}
  int32_t ErrorType;
  plat::UString FileName;  // the message of the record
};

class TPdfFontNotFoundError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 768;
  TPdfFontNotFoundError(plat::UString message, plat::UString requested, plat::UString actual)
      : TDudoZovErrorInfo(kType, std::move(message)), RequestedFont(std::move(requested)), ActualFont(std::move(actual)) {}
  plat::UString RequestedFont;
  plat::UString ActualFont;
};

class DudoZovTrace {
 public:
  using THandler = std::function<void(const TDudoZovErrorInfo&)>;
  static void SetEnabled(bool enabled);
  static void SetHandler(THandler handler);
  // Callers build a record only when this holds.
  static bool HasListener();
  // Hands the record to the listener when there is one; the record is
  // released in every case.
  static void Write(std::unique_ptr<TDudoZovErrorInfo> record);
};

}  // namespace dzv
