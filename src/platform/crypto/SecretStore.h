#pragma once
// Where passwords and keys are kept: one small interface, with the desktop's
// keyring (the Secret Service over D-Bus, through libsecret) behind it. Every
// secret has a name; the items of one program profile carry that profile, so
// two installs on one desktop keep apart.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/rtl/UString.h"

namespace plat {

class ISecretStore {
 public:
  virtual ~ISecretStore() = default;
  // The secret stored under name, if there is one.
  virtual std::optional<UString> Lookup(UStringView name) = 0;
  // Stores value under name, replacing an older one; false when the store
  // refused it (a locked keyring), so the caller keeps it elsewhere.
  virtual bool Store(UStringView name, UStringView value) = 0;
  virtual void Remove(UStringView name) = 0;
};

// The desktop keyring for the profile, or nullptr when no Secret Service
// answers on the session bus.
std::unique_ptr<ISecretStore> ConnectKeyring(std::string_view application, std::string_view profile);

}  // namespace plat
