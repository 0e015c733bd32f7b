#pragma once
// Settings.ini in the settings folder: the keys and passwords the program
// would otherwise carry built in. Each has a default, the value the program
// has always used, written into the file the first time it is read so the
// user can see and change it; the LAN pairing code has no such default (it is
// made at random for each install, see PairingCode.h). The file is kept with
// mode 0600; its values are never logged or shown.

#include <filesystem>

#include "platform/rtl/IniFile.h"

namespace app {

class TAppSettings {
 public:
  // A damaged pairing code line is kept as an empty value, so writing the
  // file does not drop it (see PairingCode.h).
  explicit TAppSettings(std::filesystem::path file);

  // The value, or def (recorded for Save) when the key is absent.
  plat::UString Value(plat::UStringView section, plat::UStringView key, plat::UStringView def);
  // The same, for a value that is never logged or shown.
  plat::UString Secret(plat::UStringView section, plat::UStringView key, plat::UStringView def) {
    return Value(section, key, def);
  }
  // Writes the file when a default was recorded or it does not exist.
  void Save() const;

 private:
  plat::TMemIniFile ini_;
  bool dirty_ = false;
};

inline constexpr char16_t kPasswordsSection[] = u"Passwords";
inline constexpr char16_t kScrambleTableKey[] = u"ScrambleTable";
inline constexpr char16_t kPairingPasswordKey[] = u"PairingPassword";

}  // namespace app
