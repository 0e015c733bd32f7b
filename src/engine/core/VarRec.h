#pragma once
// A tagged argument value: the items of message argument lists and of the
// field lists that value classes hash.

#include <cstdint>
#include <variant>

#include "platform/rtl/UString.h"

namespace dzv {

class TDudoZovObject;

class TVarRec {
 public:
  using Value = std::variant<std::monostate, int32_t, bool, char16_t, double, plat::UString,
                             const TDudoZovObject*, int64_t>;

  TVarRec() = default;
  TVarRec(int32_t v) : v_(v) {}
  TVarRec(uint32_t v) : v_(static_cast<int64_t>(v)) {}
  TVarRec(int64_t v) : v_(v) {}
  TVarRec(bool v) : v_(v) {}
  TVarRec(char16_t v) : v_(v) {}
  TVarRec(double v) : v_(v) {}
  TVarRec(const char16_t* v) : v_(plat::UString(v)) {}
  TVarRec(plat::UStringView v) : v_(plat::UString(v)) {}
  TVarRec(plat::UString v) : v_(std::move(v)) {}
  TVarRec(const TDudoZovObject* v) : v_(v) {}

  const Value& Get() const { return v_; }

 private:
  Value v_;
};

}  // namespace dzv
