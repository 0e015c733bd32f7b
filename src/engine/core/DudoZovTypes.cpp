/*
 * Gives the engine's root object an identity hash and a display name without namespaces, and gives
 * the cell key its hash.
 */
#include "engine/core/DudoZovTypes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/Hashing.h"

namespace dzv {

int32_t TDudoZovObject::GetHashCode() const {
  // The hash is taken from the object's address, so it agrees with the identity test of the
  // default Equals.
  return HashInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)));
}

plat::UString TDudoZovObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangled text is malloc'd and freed below; if demangling fails the mangled name is used,
  // and free of null does nothing. For example, "dzv::TRefCountObject" becomes "TRefCountObject".
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  const auto colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return plat::FromUtf8(name);
}

int32_t TCellRowAndCol::GetHashCode() const { return HashTwoInts(Row, Col); }

}  // namespace dzv
