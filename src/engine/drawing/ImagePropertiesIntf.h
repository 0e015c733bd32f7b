#pragma once
// A picture's description as the workbook API hands it out: where it is
// anchored, its shape name and its alternative text. The caller owns what it
// receives (a shared pointer); the picture model implements it.

#include "engine/core/ClientAnchor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IImageProperties {
 public:
  virtual ~IImageProperties() = default;
  virtual TClientAnchor GetAnchor() const = 0;
  virtual plat::UString GetShapeName() const = 0;
  virtual plat::UString GetAltText() const = 0;
};

}  // namespace dzv
