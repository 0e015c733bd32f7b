// The main of the bench programs that link the engine: they run with the
// engine started, as the program runs it (the core's own modules where only
// the core is linked).
#include <benchmark/benchmark.h>

#if defined(DVX_BENCH_ENGINE)
#include "engine/api/Engine.h"
#else
#include "engine/core/EngineModule.h"
#endif

int main(int argc, char** argv) {
#if defined(DVX_BENCH_ENGINE)
  const dzv::TEngineGuard engine;
#else
  dzv::StartEngineModules(dzv::CoreEngineModules());
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if !defined(DVX_BENCH_ENGINE)
  dzv::StopEngineModules(dzv::CoreEngineModules());
#endif
  return 0;
}
