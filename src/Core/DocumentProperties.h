#pragma once
// Custom document properties as the property-set readers fill them.

#include <cstdint>

#include "Core/DudoZovTypes.h"
#include "Core/DzvMath.h"
#include "Core/StrUtils.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TDocumentCustomProperty {
  plat::UString Name;
  plat::UString PropertySetId;
  int32_t PropertyId = 0;
  plat::UString Text1, Text2, Text3;  // the value in text form among them
  int32_t PropertyType = 5;

  static TDocumentCustomProperty Create(plat::UString name, plat::UString setId, int32_t id, plat::UString text1,
                                        plat::UString text2, int32_t type, plat::UString text3 = {}) {
    return TDocumentCustomProperty{std::move(name), std::move(setId), id, std::move(text1), std::move(text2),
                                   std::move(text3), type};
  }
  static TDocumentCustomProperty Empty() { return TDocumentCustomProperty(); }
};

// Property id, then property-set identifier (ordinal).
class TDocumentCustomPropertyComparer : public TRefCountObject {
 public:
  int32_t Compare(const TDocumentCustomProperty& a, const TDocumentCustomProperty& b) const {
    if (int32_t r = CompareInt(a.PropertyId, b.PropertyId)) return r;
    return StrCompare(a.PropertySetId, b.PropertySetId, 0);
  }
};

}  // namespace dzv
