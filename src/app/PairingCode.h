#pragma once
// The code that LAN pairing proves: random for each install, changed in the
// options window. A secret: kept in the desktop keyring when one answers,
// otherwise as PairingPassword in the [Passwords] section of Settings.ini
// (mode 0600); these functions are the only ones that read or write it.

#include <filesystem>

#include "platform/rtl/UString.h"

namespace plat {
class TMemIniFile;
}

namespace app {

inline constexpr size_t kPairingCodeLength = 10;
// A code the user sets may be longer than a made one, never shorter.
inline constexpr size_t kMinPairingCodeLength = kPairingCodeLength;

struct TPairingCode {
  plat::UString Code;     // empty: pairing is off
  plat::UString Problem;  // why pairing is off, naming the setting
  plat::UString Notice;   // what the user is told once: a kept code was replaced
  // The code is in a desktop keyring that does not answer: pairing is off
  // and nothing was written (see TAppSettings::KeyringMissing).
  bool KeyringMissing = false;
  // The keyring that holds the code is locked: pairing is off, no code was
  // made and nothing was written (see TAppSettings::KeyringLocked).
  bool KeyringLocked = false;
};

// A new code of kPairingCodeLength characters from an alphabet without
// look-alikes (no 0/O, 1/I/L), from OpenSSL's random bytes.
plat::UString NewPairingCode();

// Why a code the user typed cannot be used; empty when it can.
plat::UString PairingCodeFault(plat::UStringView code);

// The code of this install. Without the setting a new code is made and
// written; a setting that is present but empty or damaged gives no code and
// the reason, and is never replaced by another value. A stored code that is
// the old built-in one, or shorter than a made one, is guessed too easily:
// it is replaced by a new code and Notice says so (once: the new code is
// kept from then on).
TPairingCode ReadPairingCode(const std::filesystem::path& settingsFile);

// When the file has a line of the setting that was not read as one (no
// "=", say), records the setting as empty in ini, so that a rewrite of the
// file keeps pairing off instead of dropping the line and making a new code.
// True when it did.
bool KeepDamagedPairingCode(plat::TMemIniFile& ini);

// Gives up the secrets of a missing keyring: from now on they are kept in
// the 0600 settings file (the user agreed to it).
void UseFileStoreForSecrets(const std::filesystem::path& settingsFile);

// Stores a code (checked with PairingCodeFault first).
void StorePairingCode(const std::filesystem::path& settingsFile, plat::UStringView code);

}  // namespace app
