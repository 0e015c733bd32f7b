#pragma once
// The locale data every number/date/text conversion of the engine reads: the
// current settings for what users see and type, the invariant ones for what
// files store.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

class TDudoZovFormatSettings : public TDudoZovObject {
 public:
  // Copies the record; Lcid comes from the locale name ("" is invariant).
  TDudoZovFormatSettings(plat::UString localeName, const plat::TFormatSettings& settings,
                         int32_t twoDigitYearCenturyWindow = 50);

  const plat::UString& LocaleName() const { return localeName_; }
  int32_t Lcid() const { return lcid_; }
  const plat::TFormatSettings& Active() const { return own_; }
  int32_t TwoDigitYearCenturyWindow() const { return centuryWindow_; }

  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString localeName_;
  int32_t lcid_ = 0;
  plat::TFormatSettings own_;
  int32_t centuryWindow_ = 50;
};

using TFormatSettingsRef = std::shared_ptr<const TDudoZovFormatSettings>;

// The calling thread's override, else the process-wide override, else the
// system settings (English, United States: the machine's locale is never read).
const TDudoZovFormatSettings& GetFormatSettings();
const TDudoZovFormatSettings& GetInvariantFormatSettings();
const TDudoZovFormatSettings& GetSystemFormatSettings();
inline int32_t GetFormatSettingsLcid(const TDudoZovFormatSettings& s) { return s.Lcid(); }
void CopyFormatSettings(plat::TFormatSettings& out);
void CopyInvariantFormatSettings(plat::TFormatSettings& out);

// Installs (or, with null, removes) an override. Returns the previous one.
TFormatSettingsRef SetThreadFormatSettings(TFormatSettingsRef settings);
TFormatSettingsRef SetProcessFormatSettings(TFormatSettingsRef settings);

// Installs thread settings for a scope (tests, batch conversions).
class TThreadFormatSettingsScope {
 public:
  explicit TThreadFormatSettingsScope(TFormatSettingsRef settings)
      : previous_(SetThreadFormatSettings(std::move(settings))) {}
  ~TThreadFormatSettingsScope() { SetThreadFormatSettings(previous_); }
  TThreadFormatSettingsScope(const TThreadFormatSettingsScope&) = delete;
  TThreadFormatSettingsScope& operator=(const TThreadFormatSettingsScope&) = delete;

 private:
  TFormatSettingsRef previous_;
};

// Settings for kind 1 are the current ones; any other kind the invariant ones.
inline const TDudoZovFormatSettings& FormatSettingsForKind(int32_t kind) {
  return kind == 1 ? GetFormatSettings() : GetInvariantFormatSettings();
}

}  // namespace dzv
