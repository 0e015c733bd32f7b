#pragma once
// Start-up and shutdown of the spreadsheet engine: one ordered list of the
// engine modules that own process-wide shared objects. startup() runs their
// initialize steps in order before any workbook exists, shutdown() their
// finalize steps in reverse. Both nest: a second startup() builds nothing and
// only the shutdown() that balances the first one frees.

#include <span>

namespace dzv {

class TEngineModule;

class Engine {
 public:
  // When a module fails to start, the modules started before it are stopped
  // in reverse order and the failure reaches the caller.
  static void startup();
  static void shutdown();
  // The modules in start-up order.
  static std::span<TEngineModule* const> Modules();
  // Every module of the list is started.
  static bool Started();
};

// Holds the engine started for its lifetime (main, test programs).
class TEngineGuard {
 public:
  TEngineGuard() { Engine::startup(); }
  ~TEngineGuard() { Engine::shutdown(); }
  TEngineGuard(const TEngineGuard&) = delete;
  TEngineGuard& operator=(const TEngineGuard&) = delete;
};

}  // namespace dzv
