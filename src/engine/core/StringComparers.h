#pragma once
// The engine's string comparer: ordinal over the UTF-16 bytes, optionally on
// lower-cased texts. Two shared instances serve the whole engine.

#include <cstdint>
#include <memory>

#include "engine/core/Comparers.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TDzvOrdinalStringComparer final : public IEqualityComparer<plat::UString> {
 public:
  explicit TDzvOrdinalStringComparer(bool caseSensitive) : caseSensitive_(caseSensitive) {}

  bool CaseSensitive() const { return caseSensitive_; }
  // Byte order of the UTF-16LE forms (low byte of each unit first): the
  // first differing byte decides, then the length.
  int32_t Compare(plat::UStringView a, plat::UStringView b) const;
  bool Equals(const plat::UString& a, const plat::UString& b) const override;
  int32_t GetHashCode(const plat::UString& key) const override;

 private:
  bool caseSensitive_;
};

using TStringComparerRef = std::shared_ptr<const TDzvOrdinalStringComparer>;

TStringComparerRef GetOrdinalComparer();            // case-sensitive
TStringComparerRef GetOrdinalIgnoreCaseComparer();  // case-insensitive
TStringComparerRef GetCaseInsensitiveComparer();

}  // namespace dzv
