#pragma once
// Format settings that tests inject in place of the current ones.

#include <memory>

#include "Core/FormatSettings.h"

namespace dzvtest {

// German-style numbers: decimal comma, thousands dot.
inline std::shared_ptr<dzv::TDudoZovFormatSettings> CommaDecimalSettings() {
  plat::TFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  return std::make_shared<dzv::TDudoZovFormatSettings>(u"de-DE", s);
}

}  // namespace dzvtest
