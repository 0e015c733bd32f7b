#include "app/AppSettings.h"

namespace app {

plat::UString TAppSettings::Value(plat::UStringView section, plat::UStringView key, plat::UStringView def) {
  if (ini_.ValueExists(section, key)) return ini_.ReadString(section, key, def);
  ini_.WriteString(section, key, def);
  dirty_ = true;
  return plat::UString(def);
}

void TAppSettings::SetValue(plat::UStringView section, plat::UStringView key, plat::UStringView value) {
  ini_.WriteString(section, key, value);
  dirty_ = true;
}

void TAppSettings::Save() const {
  if (dirty_ || !std::filesystem::exists(ini_.FileName())) ini_.UpdateFile(0600);
}

}  // namespace app
