/*
 * Supplies the active format settings in this order: a thread-local override, then a process-wide
 * override kept under a mutex, then the shared system settings. The invariant and system objects
 * live in a module-owned struct reached through StartedObject. Replaced process overrides go to a
 * retired list, so references handed out earlier stay valid. The module's stop clears the
 * overrides before it frees the shared struct.
 */
#include "engine/core/FormatSettings.h"

#include <unicode/uloc.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// ICU expects underscores, so en-US becomes en_US before uloc_getLCID. An empty name gives 127
// without calling ICU.
int32_t LcidOf(const plat::UString& localeName) {
  if (localeName.empty()) return 127;  // the invariant locale
  std::string name = plat::ToUtf8(localeName);
  for (char& c : name)
    if (c == '-') c = '_';
  const uint32_t lcid = uloc_getLCID(name.c_str());
  return static_cast<int32_t>(lcid);
}

plat::TFormatSettings InvariantRecord() {
  plat::TFormatSettings s;  // English names, "/" ":" "," "," "."
  s.CurrencyString = u"\u00A4";
  s.ShortDateFormat = u"MM/dd/yyyy";
  s.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
  s.ShortTimeFormat = u"HH:mm";
  s.LongTimeFormat = u"HH:mm:ss";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  return s;
}

std::mutex& OverrideLock() {
  static std::mutex m;
  return m;
}
TFormatSettingsRef& ProcessOverride() {
  static TFormatSettingsRef slot;
  return slot;
}
std::vector<TFormatSettingsRef>& RetiredOverrides() {
  static std::vector<TFormatSettingsRef> retired;
  return retired;
}
// Lets GetFormatSettings skip the mutex when no process override is set. The slot is written under
// the lock before the flag is stored with release, and the flag is read with acquire.
thread_local TFormatSettingsRef threadOverride;
std::atomic<bool> processOverrideSet{false};

}  // namespace

// lcid_ is computed from localeName_ after the name is moved in, so localeName_ must stay declared
// before lcid_.
TDudoZovFormatSettings::TDudoZovFormatSettings(plat::UString localeName, const plat::TFormatSettings& settings,
                                               int32_t twoDigitYearCenturyWindow)
    : localeName_(std::move(localeName)), lcid_(LcidOf(localeName_)), own_(settings),
      centuryWindow_(twoDigitYearCenturyWindow) {}

bool TDudoZovFormatSettings::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDudoZovFormatSettings*>(other);
  if (!o) return false;
  const plat::TFormatSettings &a = own_, &b = o->own_;
  return localeName_ == o->localeName_ && lcid_ == o->lcid_ && a.CurrencyString == b.CurrencyString &&
         a.CurrencyFormat == b.CurrencyFormat && a.CurrencyDecimals == b.CurrencyDecimals &&
         a.DateSeparator == b.DateSeparator && a.TimeSeparator == b.TimeSeparator &&
         a.ListSeparator == b.ListSeparator && a.ShortDateFormat == b.ShortDateFormat &&
         a.LongDateFormat == b.LongDateFormat && a.TimeAMString == b.TimeAMString &&
         a.TimePMString == b.TimePMString && a.ShortTimeFormat == b.ShortTimeFormat &&
         a.LongTimeFormat == b.LongTimeFormat && a.ShortMonthNames == b.ShortMonthNames &&
         a.LongMonthNames == b.LongMonthNames && a.ShortDayNames == b.ShortDayNames &&
         a.LongDayNames == b.LongDayNames && a.ThousandSeparator == b.ThousandSeparator &&
         a.DecimalSeparator == b.DecimalSeparator && centuryWindow_ == o->centuryWindow_ &&
         a.NegCurrFormat == b.NegCurrFormat;
}

// Leaves out lcid_ and the name arrays that Equals compares, so equal objects still hash alike.
int32_t TDudoZovFormatSettings::GetHashCode() const {
  const plat::TFormatSettings& a = own_;
  return HashVarRecArray({localeName_, a.CurrencyString, int32_t(a.CurrencyFormat), int32_t(a.CurrencyDecimals),
                          a.DateSeparator, a.TimeSeparator, a.ListSeparator, a.ShortDateFormat, a.LongDateFormat,
                          a.TimeAMString, a.TimePMString, a.ShortTimeFormat, a.LongTimeFormat, a.ThousandSeparator,
                          a.DecimalSeparator, centuryWindow_, int32_t(a.NegCurrFormat)});
}

namespace {
struct TSharedFormatSettings {
  TDudoZovFormatSettings Invariant{u"", InvariantRecord()};
  TDudoZovFormatSettings System{u"en-US", plat::TFormatSettings::Invariant()};
};
std::unique_ptr<TSharedFormatSettings> sharedSettings;
}  // namespace

TEngineModule FormatSettingsModule{"format settings",
                                   [] { sharedSettings = std::make_unique<TSharedFormatSettings>(); },
                                   [] {
                                     // SetProcessFormatSettings takes the lock itself, so it runs
                                     // before the scoped lock. It also moves the current override
                                     // onto the retired list, which is then emptied.
                                     SetProcessFormatSettings(nullptr);
                                     {
                                       std::lock_guard<std::mutex> lock(OverrideLock());
                                       RetiredOverrides().clear();
                                     }
                                     sharedSettings.reset();
                                   }};

const TDudoZovFormatSettings& GetInvariantFormatSettings() {
  return StartedObject(sharedSettings, FormatSettingsModule).Invariant;
}

const TDudoZovFormatSettings& GetSystemFormatSettings() {
  return StartedObject(sharedSettings, FormatSettingsModule).System;
}

const TDudoZovFormatSettings& GetFormatSettings() {
  if (threadOverride) return *threadOverride;
  // The slot is checked again under the lock, because another thread may clear it after the flag
  // was read.
  if (processOverrideSet.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(OverrideLock());
    if (ProcessOverride()) return *ProcessOverride();
  }
  return GetSystemFormatSettings();
}

void CopyFormatSettings(plat::TFormatSettings& out) { out = GetFormatSettings().Active(); }
void CopyInvariantFormatSettings(plat::TFormatSettings& out) { out = GetInvariantFormatSettings().Active(); }

// Per-thread, without a lock. The previous handle is returned so the caller can put it back later.
TFormatSettingsRef SetThreadFormatSettings(TFormatSettingsRef settings) {
  TFormatSettingsRef previous = std::move(threadOverride);
  threadOverride = std::move(settings);
  return previous;
}

TFormatSettingsRef SetProcessFormatSettings(TFormatSettingsRef settings) {
  std::lock_guard<std::mutex> lock(OverrideLock());
  TFormatSettingsRef previous = ProcessOverride();
  // References handed out by GetFormatSettings may still be in use on other
  // threads: replaced settings stay alive until the process ends.
  if (previous) RetiredOverrides().push_back(previous);
  ProcessOverride() = std::move(settings);
  // Passing null clears the flag, which turns the lock-free path back on.
  processOverrideSet.store(ProcessOverride() != nullptr, std::memory_order_release);
  return previous;
}

}  // namespace dzv

