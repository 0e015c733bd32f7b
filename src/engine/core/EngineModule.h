#pragma once
// The engine's process-wide shared objects (comparers, format settings,
// vocabulary tables, factories, shared tokens) are built by explicit module
// steps at start-up and freed in reverse at shutdown; no global constructor
// builds them. Each module keeps a start counter, so nested starts build once
// and only the stop that balances the first start frees.

#include <cstdint>
#include <memory>
#include <span>

namespace dzv {

class TEngineModule {
 public:
  using TStep = void (*)();
  constexpr TEngineModule(const char* name, TStep build, TStep release)
      : name_(name), build_(build), release_(release) {}
  TEngineModule(const TEngineModule&) = delete;
  TEngineModule& operator=(const TEngineModule&) = delete;

  const char* Name() const { return name_; }
  bool Started() const { return counter_ < 0; }
  // Builds on the first start only; a build that fails leaves the module
  // stopped and passes the failure on.
  void Initialize();
  // Frees on the stop that balances the first start. A stop of a module that
  // is not started does nothing.
  void Finalize();

 private:
  const char* name_;
  TStep build_;
  TStep release_;
  int32_t counter_ = 0;
};

// Starts the modules in order. When one fails, those started before it are
// stopped in reverse order and the failure reaches the caller.
void StartEngineModules(std::span<TEngineModule* const> modules);
// Stops the modules in reverse order.
void StopEngineModules(std::span<TEngineModule* const> modules);

// Raised by the getters of shared objects whose module is not started.
[[noreturn]] void RaiseEngineNotStarted(const char* module);

// The object a module built, or the "not started" error.
template <typename T>
T& StartedObject(const std::unique_ptr<T>& object, const TEngineModule& module) {
  if (!object) RaiseEngineNotStarted(module.Name());
  return *object;
}

// The modules of the engine core and what each builds.
extern TEngineModule StringComparersModule;          // ordinal comparers (StringComparers.h)
extern TEngineModule FormatSettingsModule;           // invariant and system settings; frees the override
extern TEngineModule FormulaVocabularyModule;        // formula token and error texts (DzvMessages.h)
extern TEngineModule DateTimePatternsModule;         // date and time patterns (DateTimeText.h)
extern TEngineModule MessageLockModule;              // nothing: the message lock is constant-initialised
extern TEngineModule CryptographyModule;             // installs the OpenSSL encryption factory
extern TEngineModule CaseInsensitiveComparerModule;  // CaseInsensitiveStringComparer.h
extern TEngineModule XFCrcTableModule;               // the XFCRC table (XFRecordList.h)

// The modules of the engine core, in start-up order.
std::span<TEngineModule* const> CoreEngineModules();

}  // namespace dzv
