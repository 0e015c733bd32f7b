#pragma once
// Trace records of the workbook readers: problems they recover from and report
// instead of raising.

#include "engine/core/DudoZovTrace.h"

namespace dzv {

// A number format text the reader kept although it is too long.
class TRecoveryInvalidFormat : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 1538;
  TRecoveryInvalidFormat(plat::UString message, plat::UString formatText, plat::UString sourceReference)
      : TDudoZovErrorInfo(kType, std::move(message)),
        FormatText(std::move(formatText)),
        SourceReference(std::move(sourceReference)) {}
  plat::UString FormatText;
  plat::UString SourceReference;
};

}  // namespace dzv
