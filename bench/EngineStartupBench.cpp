// bench-libs: dzv
// bench-engine: own
// Start-up and shutdown of the engine's shared objects, each on its own and
// as a pair, and the heap they hold while the engine is started.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "engine/api/Engine.h"

namespace {

using dzv::Engine;

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_EngineStartupShutdown(benchmark::State& state) {
  for (auto _ : state) {
    Engine::startup();
    Engine::shutdown();
  }
}
BENCHMARK(BM_EngineStartupShutdown);

void BM_EngineStartup(benchmark::State& state) {
  for (auto _ : state) {
    Engine::startup();
    state.PauseTiming();
    Engine::shutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EngineStartup);

void BM_EngineShutdown(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Engine::startup();
    state.ResumeTiming();
    Engine::shutdown();
  }
}
BENCHMARK(BM_EngineShutdown);

// The heap the shared objects hold: in use while started, less in use
// before (the first start also makes the allocator's own tables, so the
// figure is taken on a later start).
void BM_EngineSharedObjectsHeap(benchmark::State& state) {
  Engine::startup();
  Engine::shutdown();
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    Engine::startup();
    held = HeapInUse() - before;
    Engine::shutdown();
  }
  state.counters["heap_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_EngineSharedObjectsHeap)->Iterations(5);

}  // namespace
