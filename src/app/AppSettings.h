#pragma once
// Settings.ini in the settings folder: the keys and passwords the program
// would otherwise carry built in. Each has a default, the value the program
// has always used, written into the file the first time it is read so the
// user can see and change it. The file is kept with mode 0600; its values are
// never logged or shown.

#include <filesystem>

#include "platform/rtl/IniFile.h"

namespace app {

class TAppSettings {
 public:
  explicit TAppSettings(std::filesystem::path file) : ini_(std::move(file)) {}

  // The value, or def (recorded for Save) when the key is absent.
  plat::UString Value(plat::UStringView section, plat::UStringView key, plat::UStringView def);
  // The same, for a value that is never logged or shown.
  plat::UString Secret(plat::UStringView section, plat::UStringView key, plat::UStringView def) {
    return Value(section, key, def);
  }
  // Sets a value that is not secret.
  void SetValue(plat::UStringView section, plat::UStringView key, plat::UStringView value);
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
