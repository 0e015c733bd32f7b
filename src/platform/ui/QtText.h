#pragma once
// UTF-16 text between the system's strings and Qt's.

#include <QString>

#include "platform/rtl/UString.h"

namespace plat {

inline QString ToQString(UStringView s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline UString FromQString(const QString& s) {
  return UString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

}  // namespace plat
