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
  // The secret stored under name, if there is one. Nothing also when the
  // store could not be read (then Locked is true).
  virtual std::optional<UString> Lookup(UStringView name) = 0;
  // Stores value under name, replacing an older one; false when the store
  // refused it (then Locked is true).
  virtual bool Store(UStringView name, UStringView value) = 0;
  virtual void Remove(UStringView name) = 0;
  // True while the store answers but refuses reads and writes (a locked
  // keyring whose unlocking was declined or could not be asked): the latest
  // Lookup or Store that could tell failed. Each call tries again, so it
  // clears once the store is unlocked; a Lookup that finds nothing leaves it.
  virtual bool Locked() const = 0;
};

// The desktop keyring for the profile, or nullptr when no Secret Service
// answers on the session bus.
std::unique_ptr<ISecretStore> ConnectKeyring(std::string_view application, std::string_view profile);

}  // namespace plat
