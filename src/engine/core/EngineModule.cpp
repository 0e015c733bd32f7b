/*
 * Drives the start counters of engine modules and the ordered start and stop of a module list.
 * counter_ is 0 when stopped and drops by one per start, so -1 means one start; the build runs
 * only on the step from 0 to -1, and stops walk the counter back up, releasing at 0.
 */
#include "engine/core/EngineModule.h"

#include <string>

#include "engine/core/CaseInsensitiveStringComparer.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "engine/core/StringComparers.h"
#include "engine/core/XFRecordList.h"

#include "platform/rtl/Exception.h"

namespace dzv {

void TEngineModule::Initialize() {
  --counter_;
  if (counter_ != -1) return;
  try {
    build_();
  } catch (...) {
    // Free what the failed build made before the failure, then report it.
    release_();
    // Reset so that a later start tries the build again.
    counter_ = 0;
    throw;
  }
}

void TEngineModule::Finalize() {
  if (counter_ >= 0) return;
  ++counter_;
  // For example, two starts reach -2; the first stop gives -1, and the second gives 0 and
  // releases.
  if (counter_ == 0) release_();
}

void StartEngineModules(std::span<TEngineModule* const> modules) {
  size_t started = 0;
  try {
    for (; started < modules.size(); ++started) modules[started]->Initialize();
  } catch (...) {
    while (started > 0) modules[--started]->Finalize();
    throw;
  }
}

void StopEngineModules(std::span<TEngineModule* const> modules) {
  for (size_t i = modules.size(); i > 0; --i) modules[i - 1]->Finalize();
}

void RaiseEngineNotStarted(const char* module) {
  throw plat::EInvalidOperation(std::string("The engine is not started: the ") + module +
                                " module has not been initialized.");
}

std::span<TEngineModule* const> CoreEngineModules() {
  static TEngineModule* const modules[] = {
      &StringComparersModule,   &FormatSettingsModule, &FormulaVocabularyModule,       &DateTimePatternsModule,
      &MessageLockModule,       &CryptographyModule,   &CaseInsensitiveComparerModule, &XFCrcTableModule,
  };
  return modules;
}

}  // namespace dzv
