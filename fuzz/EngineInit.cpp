// Under libFuzzer the targets run with the engine started, as the program
// runs them; it stays started until the process ends.
#include "engine/api/Engine.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  dzv::Engine::startup();
  return 0;
}
