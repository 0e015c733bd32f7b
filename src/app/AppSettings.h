#pragma once
// Settings.ini in the settings folder: addresses, switches, and the keys and
// passwords the program would otherwise carry built in. A plain value with a
// default is written into the file the first time it is read so the user can
// see and change it. The file is kept with mode 0600.
//
// Secrets (passwords, keys) live in the desktop keyring when one answers: a
// secret found in the file is moved there, and the file then holds none.
// Without a keyring they stay in the 0600 file. They are never logged or shown.
// Once a secret has gone to the keyring the file says so (SecretStore=Keyring
// in [Passwords]): a later run that finds no keyring then reads no secret,
// stores none in the file and makes none anew, until the user chooses to
// keep secrets in the file from then on (UseFileStore).
// A keyring that answers but is locked (its reads and writes fail) is
// treated alike for the time it stays locked: the file gets no secret in its
// place.
// The LAN pairing code is one of them; it has no default (it is made at random
// for each install, see PairingCode.h).

#include <filesystem>
#include <memory>

#include "platform/rtl/IniFile.h"

namespace plat {
class ISecretStore;
class ITokenStore;
}

namespace app {

// The desktop keyring of the program whose settings are in configDir, or
// nullptr when no keyring answers. Asked once per folder and process.
plat::ISecretStore* ProgramKeyring(const std::filesystem::path& configDir);
// The same keyring as the store of the cloud services' sign-in tokens, or
// nullptr when no keyring answers (the 0600 token files keep them then).
std::shared_ptr<plat::ITokenStore> ProgramTokenStore(const std::filesystem::path& configDir);

class TAppSettings {
 public:
  // A damaged pairing code line is kept as an empty value, so writing the
  // file does not drop it (see PairingCode.h).
  explicit TAppSettings(std::filesystem::path file);

  // The value, or def (recorded for Save) when the key is absent.
  plat::UString Value(plat::UStringView section, plat::UStringView key, plat::UStringView def);
  // True when the file itself holds the key (a secret not yet moved, or any
  // value while there is no keyring).
  bool InFile(plat::UStringView section, plat::UStringView key) const { return ini_.ValueExists(section, key); }
  // Sets a value that is not secret.
  void SetValue(plat::UStringView section, plat::UStringView key, plat::UStringView value);
  // A secret: from the keyring (moved there from the file first) or, with no
  // keyring, from the file. A non-empty def is recorded like Value's; an
  // empty one means "not set" and records nothing.
  plat::UString Secret(plat::UStringView section, plat::UStringView key, plat::UStringView def);
  // Sets a secret; an empty value removes it. Throws plat::Exception (and
  // changes nothing) while the keyring that holds the secrets is missing or
  // refuses it (locked).
  void SetSecret(plat::UStringView section, plat::UStringView key, plat::UStringView value);
  // True when secrets go to the desktop keyring.
  bool UsesKeyring() const { return keyring_ != nullptr; }
  // True when the secrets are in a desktop keyring that does not answer now.
  bool KeyringMissing() const { return keyringMissing_; }
  // True when the keyring answers but refused the latest read or write (it
  // is locked): Secret then gives what the file holds or the default and
  // writes nothing, and SetSecret throws.
  bool KeyringLocked() const;
  // Secrets are kept in the file from now on (the ones in the keyring are
  // given up); recorded by Save.
  void UseFileStore();
  const std::filesystem::path& FileName() const { return ini_.FileName(); }
  // Writes the file when something changed or it does not exist.
  void Save() const;

 private:
  void MarkKeyring();
  plat::TMemIniFile ini_;
  plat::ISecretStore* keyring_;
  bool keyringMissing_ = false;
  bool dirty_ = false;
};

// What the user is told when the keyring that holds the secrets is missing.
plat::UString KeyringMissingMessage();
// What the user is told (once) when the keyring is locked.
plat::UString KeyringLockedMessage();

inline constexpr char16_t kPasswordsSection[] = u"Passwords";
inline constexpr char16_t kScrambleTableKey[] = u"ScrambleTable";
inline constexpr char16_t kPairingPasswordKey[] = u"PairingPassword";
// Where the secrets are: "Keyring" once one went to the desktop keyring.
inline constexpr char16_t kSecretStoreKey[] = u"SecretStore";

}  // namespace app
