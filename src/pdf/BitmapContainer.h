#pragma once
// Named pictures that drawing code can refer to by name.

#include <map>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/UString.h"

namespace pdf {

class TDvxBitmapContainer {
 public:
  // Adds or replaces the picture of a name (names compare without case).
  void AddBitmap(const plat::UString& name, const plat::TBitmap& bitmap) { FItems[plat::UpperCase(name)] = bitmap; }
  // The picture of a name, or nullptr.
  const plat::TBitmap* FindBitmap(const plat::UString& name) const {
    auto it = FItems.find(plat::UpperCase(name));
    return it == FItems.end() ? nullptr : &it->second;
  }
  void Clear() { FItems.clear(); }

 private:
  std::map<plat::UString, plat::TBitmap> FItems;
};

}  // namespace pdf
