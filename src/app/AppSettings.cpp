/*
 * Backs TAppSettings with an in-memory INI file and the desktop keyring. ProgramKeyring connects
 * to the keyring once per settings folder and caches it for the whole process. Plain values go to
 * the INI file, and a default is written there on first read. Secrets go to the keyring and are
 * moved out of the file when found there. The SecretStore=Keyring marker records that the keyring
 * holds secrets, and dirty_ decides whether Save writes the file.
 */
#include "app/AppSettings.h"

#include <map>
#include <memory>
#include <mutex>

#include "app/PairingCode.h"
#include "platform/crypto/SecretStore.h"
#include "platform/net/OAuth.h"
#include "platform/rtl/CaseMapping.h"
#include "platform/rtl/Exception.h"

namespace app {

// The mutex makes the lookup and insert atomic across threads. Whatever ConnectKeyring returns is
// cached, an empty result included, so a keyring that did not answer is not asked again for that
// folder.
plat::ISecretStore* ProgramKeyring(const std::filesystem::path& configDir) {
  static std::mutex lock;
  static std::map<std::filesystem::path, std::unique_ptr<plat::ISecretStore>> stores;
  std::lock_guard<std::mutex> guard(lock);
  auto it = stores.find(configDir);
  if (it == stores.end()) it = stores.emplace(configDir, plat::ConnectKeyring("dravix", configDir.string())).first;
  return it->second.get();
}

namespace {

// Adapts the keyring to the token store interface by converting UTF-8 names and values to and from
// UString.
class TKeyringTokenStore final : public plat::ITokenStore {
 public:
  explicit TKeyringTokenStore(plat::ISecretStore& keyring) : keyring_(keyring) {}
  std::optional<std::string> Lookup(const std::string& name) override {
    std::optional<plat::UString> v = keyring_.Lookup(plat::FromUtf8(name));
    if (!v) return std::nullopt;
    return plat::ToUtf8(*v);
  }
  bool Store(const std::string& name, const std::string& value) override {
    return keyring_.Store(plat::FromUtf8(name), plat::FromUtf8(value));
  }
  void Remove(const std::string& name) override { keyring_.Remove(plat::FromUtf8(name)); }

 private:
  plat::ISecretStore& keyring_;
};

}  // namespace

// The store refers to the cached keyring, which stays alive for the process. A null result lets
// callers fall back to the token files.
std::shared_ptr<plat::ITokenStore> ProgramTokenStore(const std::filesystem::path& configDir) {
  plat::ISecretStore* keyring = ProgramKeyring(configDir);
  if (!keyring) return nullptr;
  return std::make_shared<TKeyringTokenStore>(*keyring);
}

namespace {

// Keyring entries are named section/key, e.g. Passwords and PairingPassword give
// "Passwords/PairingPassword".
plat::UString SecretName(plat::UStringView section, plat::UStringView key) {
  return plat::UString(section) + u"/" + plat::UString(key);
}

}  // namespace

plat::UString KeyringMissingMessage() {
  return u"The desktop keyring that holds this program's passwords, keys and LAN pairing code does not answer: "
         u"they cannot be read or changed until it does, and nothing was changed.";
}

plat::UString KeyringLockedMessage() {
  return u"The desktop keyring that holds this program's passwords, keys and LAN pairing code is locked: they "
         u"are not read, changed or kept anywhere else until it is unlocked.";
}

// The keyring is looked up for the folder that holds the file. keyringMissing_ is set only when no
// keyring answers but the file says (case-insensitively) that secrets were moved to one.
TAppSettings::TAppSettings(std::filesystem::path file)
    : ini_(file), keyring_(ProgramKeyring(file.parent_path())) {
  // A repaired pairing code line has to be written back, so its result starts dirty_.
  dirty_ = KeepDamagedPairingCode(ini_);
  keyringMissing_ = !keyring_ && plat::SameTextAscii(ini_.ReadString(kPasswordsSection, kSecretStoreKey, u""), u"Keyring");
}

bool TAppSettings::KeyringLocked() const { return keyring_ && keyring_->Locked(); }

void TAppSettings::MarkKeyring() {
  // The marker is written once, so repeated calls do not mark the file dirty again.
  if (plat::SameTextAscii(ini_.ReadString(kPasswordsSection, kSecretStoreKey, u""), u"Keyring")) return;
  ini_.WriteString(kPasswordsSection, kSecretStoreKey, u"Keyring");
  dirty_ = true;
}

void TAppSettings::UseFileStore() {
  // Only does something with no keyring and a marker present. Removing the marker clears
  // keyringMissing_, so Secret and SetSecret use the file again.
  if (keyring_ || !ini_.ValueExists(kPasswordsSection, kSecretStoreKey)) return;
  ini_.DeleteKey(kPasswordsSection, kSecretStoreKey);
  keyringMissing_ = false;
  dirty_ = true;
}

plat::UString TAppSettings::Value(plat::UStringView section, plat::UStringView key, plat::UStringView def) {
  // An existing key is read even if empty. An absent key gets def written, so the user finds it in
  // the file after Save.
  if (ini_.ValueExists(section, key)) return ini_.ReadString(section, key, def);
  ini_.WriteString(section, key, def);
  dirty_ = true;
  return plat::UString(def);
}

void TAppSettings::SetValue(plat::UStringView section, plat::UStringView key, plat::UStringView value) {
  ini_.WriteString(section, key, value);
  dirty_ = true;
}

plat::UString TAppSettings::Secret(plat::UStringView section, plat::UStringView key, plat::UStringView def) {
  if (keyring_) {
    const plat::UString name = SecretName(section, key);
    const bool inFile = ini_.ValueExists(section, key);
    // A keyring entry wins over any copy in the file, and that copy is deleted.
    if (std::optional<plat::UString> stored = keyring_->Lookup(name)) {
      MarkKeyring();
      if (inFile) {
        ini_.DeleteKey(section, key);
        dirty_ = true;
      }
      return *stored;
    }
    // Locked() is checked only after the lookup misses, so a locked keyring falls through to the
    // file read below.
    if (!keyring_->Locked()) {
      if (inFile) {
        // Moved into the keyring; kept in the file only if the keyring refuses it.
        const plat::UString value = ini_.ReadString(section, key, def);
        // If Store refuses the value, it stays in the file and is still returned.
        if (keyring_->Store(name, value)) {
          MarkKeyring();
          ini_.DeleteKey(section, key);
          dirty_ = true;
        }
        return value;
      }
      // An empty default means "not set": nothing is stored anywhere.
      if (def.empty()) return {};
      // A non-empty default goes into the keyring, not the file. If Store refuses it, the file
      // read below gives def without writing it.
      if (keyring_->Store(name, def)) {
        MarkKeyring();
        return plat::UString(def);
      }
    }
    // A locked keyring: what the file already holds, else the default, and
    // nothing written into the file in its place.
    return ini_.ReadString(section, key, def);
  }
  // A missing keyring: what the file holds (a secret the keyring refused),
  // and a default that is not written beside the secrets it cannot reach.
  if (def.empty() || keyringMissing_) return ini_.ReadString(section, key, def);
  // With no keyring and no marker, secrets behave like plain values, and the default is written
  // into the 0600 file.
  return Value(section, key, def);
}

void TAppSettings::SetSecret(plat::UStringView section, plat::UStringView key, plat::UStringView value) {
  // Throws before anything is touched, so neither the keyring nor the file changes.
  if (keyringMissing_) throw plat::Exception(KeyringMissingMessage());
  const plat::UString name = SecretName(section, key);
  if (keyring_) {
    // An empty value removes the entry. A refused Store throws before the file copy below is
    // deleted.
    if (value.empty()) keyring_->Remove(name);
    else if (!keyring_->Store(name, value)) throw plat::Exception(KeyringLockedMessage());
    else MarkKeyring();
  }
  // Any copy in the file is removed in every case. A keyring that took the value leaves the file
  // with none.
  if (ini_.ValueExists(section, key)) {
    ini_.DeleteKey(section, key);
    dirty_ = true;
  }
  // Only without a keyring is a non-empty value written to the file.
  if (keyring_ || value.empty()) return;
  ini_.WriteString(section, key, value);
  dirty_ = true;
}

void TAppSettings::Save() const {
  // A missing file is written even when nothing changed, so the first run creates it. UpdateFile
  // is given mode 0600.
  if (dirty_ || !std::filesystem::exists(ini_.FileName())) ini_.UpdateFile(0600);
}

}  // namespace app
