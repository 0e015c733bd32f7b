#pragma once
// Reference-counted services found by interface identifier. A service is held
// by std::shared_ptr; SupportsInterface tells whether it implements the
// interface of an identifier, and QueryInterface<T> gives that interface.

#include <memory>
#include <string_view>

namespace pdf {

class IInterface {
 public:
  virtual ~IInterface() = default;
  virtual bool SupportsInterface(std::string_view iid) const = 0;
};

// The interface T (with its static IID) of obj, or nullptr.
template <class T>
std::shared_ptr<T> QueryInterface(const std::shared_ptr<IInterface>& obj) {
  if (!obj || !obj->SupportsInterface(T::IID)) return nullptr;
  return std::dynamic_pointer_cast<T>(obj);
}

}  // namespace pdf
